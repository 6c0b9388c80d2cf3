#include "pdf/fonts/pdfMisc.h"

#include <utility>

#include "platform/Fonts.h"

namespace {

// Windows-1252 positions 128..159; 0 marks the five positions the code page leaves open.
constexpr uint16_t kWin1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 128..135
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 136..143
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 144..151
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 152..159
};

}  // namespace

uint16_t WinAnsiToUnicode(uint8_t b) {
    if (b < 128 || b > 159) return b;
    uint16_t u = kWin1252High[b - 128];
    return u != 0 ? u : b;
}

void SortWords(uint16_t* Words, int LastIndex) {
    // Hoare partition around the middle element. The smaller part is sorted by recursion
    // and the larger one by the loop, so the stack stays logarithmic whatever the input.
    int lo = 0;
    int hi = LastIndex;
    while (lo < hi) {
        int i = lo;
        int j = hi;
        const uint16_t pivot = Words[lo + (hi - lo) / 2];
        do {
            while (Words[i] < pivot) ++i;
            while (Words[j] > pivot) --j;
            if (i <= j) {
                std::swap(Words[i], Words[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j) SortWords(Words + lo, j - lo);
            lo = i;
        } else {
            if (i < hi) SortWords(Words + i, hi - i);
            hi = j;
        }
    }
}

void SwapIntegers(int32_t& a, int32_t& b) { std::swap(a, b); }

void SwapExtended(long double& a, long double& b) { std::swap(a, b); }

int32_t IfThenInt(bool condition, int32_t a, int32_t b) { return condition ? a : b; }

std::string IfThenStr(bool condition, const std::string& a, const std::string& b) {
    return condition ? a : b;
}

std::string FindCharsetFont(uint8_t Charset) { return platform::FindCharsetFont(Charset); }

bool TrueTypeFontExists(const std::string& Name, uint8_t Charset) {
    if (Name.empty()) return false;
    return platform::TrueTypeFontExists(Name, Charset);
}
