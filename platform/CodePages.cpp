// Code page conversion over glibc's iconv. The conversion runs call this once per line of
// books that are megabytes long, so each thread keeps its iconv descriptors open (one per
// code page and direction) and converts straight into the result's storage. Code page
// 1252 and UTF-16 are converted by table here: 1252 because the system maps its five
// unassigned bytes to themselves where iconv refuses them.
#include "platform/CodePages.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/Text.h"

namespace platform {

namespace {

constexpr char16_t kReplacementChar = kReplacementCharacter;
constexpr char kDefaultChar = '?';

// Windows-1252 bytes 0x80..0x9F; the unassigned ones map to themselves.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr uint32_t kCpUtf16LE = 1200;
constexpr uint32_t kCpUtf16BE = 1201;
constexpr uint32_t kCpWindows1252 = 1252;
constexpr uint32_t kCpUtf8 = 65001;

// UTF-16 in the machine's byte order, so iconv reads and writes char16_t storage directly.
constexpr const char* kNativeUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

std::string IconvName(uint32_t codePage) {
    switch (codePage) {
        case 874:
            return "CP874";
        case 932:
            return "CP932";
        case 936:
            return "CP936";
        case 949:
            return "CP949";
        case 950:
            return "CP950";
        case 1361:
            return "JOHAB";
        case 10000:
            return "MACINTOSH";
        case 12000:
            return "UTF-32LE";
        case 12001:
            return "UTF-32BE";
        case 20127:
            return "ASCII";
        case 20866:
            return "KOI8-R";
        case 21866:
            return "KOI8-U";
        case 20932:
        case 51932:
            return "EUC-JP";
        case 51936:
            return "EUC-CN";
        case 51949:
            return "EUC-KR";
        case 50220:
        case 50221:
        case 50222:
            return "ISO-2022-JP";
        case 50225:
            return "ISO-2022-KR";
        case 54936:
            return "GB18030";
        case kCpUtf8:
            return "UTF-8";
        default:
            break;
    }
    if (codePage >= 28591 && codePage <= 28606)
        return "ISO-8859-" + std::to_string(codePage - 28590);
    return "CP" + std::to_string(codePage);  // 1250..1258 and the OEM pages (437, 850, 866 ...)
}

// The descriptors of one thread, opened on first use and closed with the thread.
class ConverterCache {
  public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache() {
        for (auto& [key, cd] : converters_)
            if (cd != kNoConverter) iconv_close(cd);
    }

    // kNoConverter when iconv does not know the code page (remembered, not retried).
    iconv_t Get(uint32_t codePage, bool toWide) {
        const uint64_t key = (uint64_t(codePage) << 1) | (toWide ? 1 : 0);
        auto it = converters_.find(key);
        if (it != converters_.end()) return it->second;
        const std::string name = IconvName(codePage);
        iconv_t cd = toWide ? iconv_open(kNativeUtf16, name.c_str())
                            : iconv_open(name.c_str(), kNativeUtf16);
        converters_.emplace(key, cd);
        return cd;
    }

  private:
    std::unordered_map<uint64_t, iconv_t> converters_;
};

thread_local ConverterCache t_converters;

std::atomic<uint32_t> g_ansiCodePage{936};
std::atomic<uint8_t> g_defaultCharset{134};

std::u16string Utf16BytesToWide(std::string_view text, bool bigEndian) {
    std::u16string out;
    out.reserve(text.size() / 2 + 1);
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        const auto b0 = static_cast<uint8_t>(text[i]), b1 = static_cast<uint8_t>(text[i + 1]);
        out.push_back(static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0));
    }
    if (text.size() % 2) out.push_back(kReplacementChar);  // a lone trailing byte
    return out;
}

std::string WideToUtf16Bytes(std::u16string_view text, bool bigEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

std::u16string Cp1252ToWide(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = Cp1252ToUnicode(static_cast<uint8_t>(text[i]));
    return out;
}

std::string WideToCp1252(std::u16string_view text, bool& lossless) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const int b = UnicodeToCp1252(text[i]);
        if (b >= 0) {
            out.push_back(static_cast<char>(b));
            continue;
        }
        out.push_back(kDefaultChar);
        lossless = false;
        if (IsSurrogatePairAt(text, i)) ++i;
    }
    return out;
}

// UTF-8 as the system writes it: a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text, bool& lossless) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size();) {
        const TCodePoint c = CodePointAt(text, i);
        if (c.Units == 1 && IsSurrogate(text[i])) lossless = false;  // a lone half
        AppendUtf8(out, c.Value);
        i += c.Units;
    }
    return out;
}

}  // namespace

// The Symbol font's encoding from 0x20 on; 0 where it has no character (0x7F to 0x9F,
// 0xF0 and 0xFF). 0xA0 is the euro sign, as the system's Symbol face has it.
constexpr char16_t kSymbolEncoding[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x20AC, 0x03D2, 0x2032, 0x2264,
    0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193,
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229,
    0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9,
    0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3,
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA, 0x0000, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F,
    0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0x0000,
};

char16_t SymbolToUnicode(uint8_t code) { return code < 0x20 ? 0 : kSymbolEncoding[code - 0x20]; }

char16_t Cp1252ToUnicode(uint8_t b) { return (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b; }

int UnicodeToCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    // Nothing above the trade mark sign is in the code page; a Chinese book asks this for
    // every character it draws.
    if (c > 0x2122) return -1;
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

std::u16string MultiByteToWide(uint32_t codePage, std::string_view text) {
    std::u16string out;
    AppendMultiByteToWide(codePage, text, out);
    return out;
}

void AppendMultiByteToWide(uint32_t codePage, std::string_view text, std::u16string& out) {
    if (text.empty()) return;
    switch (codePage) {
        case kCpWindows1252:
            out += Cp1252ToWide(text);
            return;
        case kCpUtf16LE:
            out += Utf16BytesToWide(text, false);
            return;
        case kCpUtf16BE:
            out += Utf16BytesToWide(text, true);
            return;
        default:
            break;
    }
    iconv_t cd = t_converters.Get(codePage, true);
    if (cd == kNoConverter) return;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);

    // One byte never gives more than one UTF-16 unit except in UTF-8 (four bytes, two
    // units) and the rare decomposing pages; E2BIG grows the buffer for those.
    size_t used = out.size();  // units written
    out.resize(used + text.size() + 8);
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    for (;;) {
        char* base = reinterpret_cast<char*>(out.data());
        char* outPtr = base + used * 2;
        size_t outLeft = (out.size() - used) * 2;
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int err = errno;
        used = static_cast<size_t>(outPtr - base) / 2;
        if (r != static_cast<size_t>(-1)) {
            // End of input: let a stateful code page (ISO-2022) write what it holds back.
            if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1) &&
                errno == E2BIG) {
                out.resize(out.size() + 16);
                continue;
            }
            used = static_cast<size_t>(outPtr - base) / 2;
            break;
        }
        if (err == E2BIG) {
            out.resize(out.size() * 2 + 16);
            continue;
        }
        // EILSEQ (an invalid sequence) or EINVAL (a sequence cut off at the end): the byte
        // becomes U+FFFD and conversion resumes with the next one.
        if (used == out.size()) out.resize(out.size() * 2 + 16);
        out[used++] = kReplacementChar;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
}

std::u16string MultiByteToWideByChar(uint32_t codePage, std::string_view text,
                                     std::vector<uint8_t>& unitBytes) {
    // No Windows code page spends more than four bytes on one character.
    constexpr size_t kLongest = 4;
    std::u16string out;
    unitBytes.clear();
    for (size_t p = 0; p < text.size();) {
        std::u16string one;
        size_t length = 0;
        for (size_t n = 1; n <= std::min(kLongest, text.size() - p); ++n) {
            one = MultiByteToWide(codePage, text.substr(p, n));
            // A sequence cut short comes back as U+FFFD; a longer one may complete it.
            if (!one.empty() && one.find(kReplacementChar) == std::u16string::npos) {
                length = n;
                break;
            }
        }
        if (length == 0) {  // no character starts here: the byte is replaced, as a whole
            length = 1;     // conversion replaces it
            one = MultiByteToWide(codePage, text.substr(p, 1));
            if (one.empty()) {  // a code page the system does not know
                unitBytes.clear();
                return {};
            }
        }
        for (size_t i = 0; i < one.size(); ++i) unitBytes.push_back(i == 0 ? uint8_t(length) : 0);
        out += one;
        p += length;
    }
    return out;
}

std::string WideToMultiByte(uint32_t codePage, std::u16string_view text, bool* lossless) {
    bool exact = true;
    std::string result;
    switch (codePage) {
        case kCpWindows1252:
            result = WideToCp1252(text, exact);
            break;
        case kCpUtf16LE:
            result = WideToUtf16Bytes(text, false);
            break;
        case kCpUtf16BE:
            result = WideToUtf16Bytes(text, true);
            break;
        case kCpUtf8:
            result = WideToUtf8(text, exact);
            break;
        default: {
            if (text.empty()) break;
            iconv_t cd = t_converters.Get(codePage, false);
            if (cd == kNoConverter) {
                exact = false;
                break;
            }
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            std::string out(text.size() * 2 + 8, '\0');
            size_t used = 0;
            char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
            size_t inLeft = text.size() * 2;
            for (;;) {
                char* outPtr = out.data() + used;
                size_t outLeft = out.size() - used;
                size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
                const int err = errno;
                used = static_cast<size_t>(outPtr - out.data());
                if (r != static_cast<size_t>(-1)) {
                    if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1) &&
                        errno == E2BIG) {
                        out.resize(out.size() + 16);
                        continue;
                    }
                    used = static_cast<size_t>(outPtr - out.data());
                    break;
                }
                if (err == E2BIG) {
                    out.resize(out.size() * 2 + 16);
                    continue;
                }
                // A character the code page lacks (or a lone surrogate) becomes '?'; a
                // surrogate pair is one character.
                if (used == out.size()) out.resize(out.size() * 2 + 16);
                out[used++] = kDefaultChar;
                exact = false;
                char16_t unit = 0, next = 0;
                std::memcpy(&unit, in, 2);
                size_t skip = 2;
                if (inLeft >= 4) {
                    std::memcpy(&next, in + 2, 2);
                    if (IsHighSurrogate(unit) && IsLowSurrogate(next)) skip = 4;
                }
                skip = std::min(skip, inLeft);
                in += skip;
                inLeft -= skip;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
            out.resize(used);
            result = std::move(out);
            break;
        }
    }
    if (lossless) *lossless = exact;
    return result;
}

bool CodePageSupported(uint32_t codePage) {
    switch (codePage) {
        case kCpWindows1252:
        case kCpUtf16LE:
        case kCpUtf16BE:
        case kCpUtf8:
            return true;
        default:
            break;
    }
    return t_converters.Get(codePage, true) != kNoConverter &&
           t_converters.Get(codePage, false) != kNoConverter;
}

uint32_t SystemAnsiCodePage() { return g_ansiCodePage.load(std::memory_order_relaxed); }
uint8_t DefaultCharset() { return g_defaultCharset.load(std::memory_order_relaxed); }

void SetSystemLocale(uint32_t ansiCodePage, uint8_t defaultCharset) {
    g_ansiCodePage.store(ansiCodePage, std::memory_order_relaxed);
    g_defaultCharset.store(defaultCharset, std::memory_order_relaxed);
}

}  // namespace platform
