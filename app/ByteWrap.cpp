#include "ByteWrap.h"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include "BookEncoding.h"
#include "CjkLineBreak.h"
#include "platform/CodePages.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"

namespace {

// The buffer offsets of TLineList are 32-bit.
constexpr size_t kMaxTextUnits = std::numeric_limits<uint32_t>::max() - 4;

}  // namespace

const TAnsiByteCounts& TAnsiByteCounts::For(uint32_t CodePage) {
    static std::mutex mutex;
    static std::map<uint32_t, std::unique_ptr<TAnsiByteCounts>> tables;
    std::lock_guard<std::mutex> lock(mutex);
    auto& slot = tables[CodePage];
    if (!slot) slot = std::make_unique<TAnsiByteCounts>(CodePage);
    return *slot;
}

void TAnsiByteCounts::FillBlock(size_t blockIndex) const {
    // The block's characters go through the converter at once, each followed by a LF: no
    // byte of a multi-byte character of an ANSI code page is a LF, so the LFs mark where
    // each character's bytes end, and a character the code page lacks comes back as "?".
    // Small blocks because iconv's recovery from a character it cannot convert costs time
    // in proportion to the text it was given, and most of the plane is such.
    const uint32_t first = static_cast<uint32_t>(blockIndex * kBlock);
    std::u16string block;
    block.reserve(2 * kBlock);
    for (uint32_t c = first; c < first + kBlock; ++c) {
        if (c == u'\n' || platform::IsSurrogate(c)) continue;
        block.push_back(static_cast<char16_t>(c));
        block.push_back(u'\n');
    }
    const std::string bytes = platform::WideToMultiByte(codePage_, block);
    bool parsed = true;
    size_t pos = 0;
    for (size_t k = 0; k < block.size(); k += 2) {
        const char16_t c = block[k];
        const size_t end = bytes.find('\n', pos);
        if (end == std::string::npos || end == pos || end - pos > 4) {
            parsed = false;
            break;
        }
        const size_t len = end - pos;
        const bool replaced = len == 1 && bytes[pos] == '?' && c != u'?';
        counts_[c] = replaced ? 0 : static_cast<uint8_t>(len);
        pos = end + 1;
    }
    parsed = parsed && pos == bytes.size();
    if (!parsed) {
        // A code page that did not keep to one LF per character: ask character by character.
        for (uint32_t c = first; c < first + kBlock; ++c) {
            if (platform::IsSurrogate(c)) continue;
            const char16_t ch = static_cast<char16_t>(c);
            bool lossless = false;
            const std::string one =
                platform::WideToMultiByte(codePage_, std::u16string_view(&ch, 1), &lossless);
            counts_[c] = lossless ? static_cast<uint8_t>(std::min<size_t>(one.size(), 4)) : 0;
        }
    }
    if (first == 0) counts_[u'\n'] = 1;
}

// ---------------------------------------------------------------------------------------
// Wrapping

void WrapLineByBytes(int ByteLimit, std::u16string_view Line, uint32_t Offset,
                     const TAnsiByteCounts& Counts, std::vector<TLineSpan>& Pieces) {
    const int64_t limit = ByteLimit;
    const size_t n = Line.size();
    int64_t bytes = 0;
    size_t start = 0;
    size_t i = 0;
    while (i < n) {
        const char16_t c = Line[i];
        size_t units = 1;
        int weight;
        if (platform::IsSurrogatePairAt(Line, i)) {
            units = 2;
            weight = 2;
        } else {
            weight = Counts[c];
            if (weight == 0) weight = 2;
        }
        if (bytes + 1 > limit) {
            Pieces.push_back(
                {Offset + static_cast<uint32_t>(start), static_cast<uint32_t>(i - start)});
            start = i;
            bytes = weight;
        } else {
            bytes += weight;
        }
        i += units;
    }
    Pieces.push_back({Offset + static_cast<uint32_t>(start), static_cast<uint32_t>(n - start)});
}

namespace {

// Stretches of at least this many units, each ending after a LF, are wrapped side by side.
constexpr size_t kWrapStretch = size_t{1} << 18;

// Where the text is cut into stretches: after a LF, so that no CR LF is split and every
// stretch starts a line, as it would in a pass over the whole.
std::vector<size_t> StretchEnds(std::u16string_view text) {
    std::vector<size_t> ends;
    size_t from = 0;
    while (text.size() - from > kWrapStretch) {
        const size_t lf = text.find(u'\n', from + kWrapStretch);
        if (lf == std::u16string_view::npos) break;
        from = lf + 1;
        ends.push_back(from);
    }
    ends.push_back(text.size());
    return ends;
}

}  // namespace

void TakeBookText(TBookText Book, TLineList& List, platform::TWorkerPool* Pool) {
    List.Text = std::move(Book.Text);
    List.Lines.clear();
    List.Encoding = Book.Encoding;
    std::u16string& text = List.Text;

    // A NUL is no character of a book: it is dropped, as the English run drops it, and the
    // text after it is kept.
    if (text.find(u'\0') != std::u16string::npos) std::erase(text, u'\0');
    if (text.size() > kMaxTextUnits) throw EVellaryError("The text file is too large");

    if (Book.Encoding == TTextEncoding::AnsiCodePage) {
        const TAnsiByteCounts& counts = TAnsiByteCounts::For(platform::SystemAnsiCodePage());
        const size_t pieces = text.size() / kWrapStretch + 1;
        platform::ParallelFor(Pool, pieces, [&](size_t k) {
            const size_t end = std::min(text.size(), (k + 1) * kWrapStretch);
            for (size_t i = k * kWrapStretch; i < end; ++i)
                if (counts[text[i]] == 0) text[i] = u'?';
        });
    }
}

void WrapTakenText(TLineList& List, int ByteLimit, bool CJKRules, platform::TWorkerPool* Pool) {
    const TAnsiByteCounts& counts = TAnsiByteCounts::For(platform::SystemAnsiCodePage());
    const auto wrap = CJKRules ? WrapLineByBytesCJK : WrapLineByBytes;
    const std::u16string_view all(List.Text);
    const std::vector<size_t> ends = StretchEnds(all);
    std::vector<std::vector<TLineSpan>> stretches(ends.size());
    platform::ParallelFor(Pool, ends.size(), [&](size_t k) {
        const size_t from = k == 0 ? 0 : ends[k - 1];
        const std::u16string_view stretch = all.substr(from, ends[k] - from);
        std::vector<TLineSpan>& lines = stretches[k];
        lines.reserve(stretch.size() / 16 + 1);
        platform::ForEachTextLine(stretch, [&](size_t start, size_t length) {
            wrap(ByteLimit, stretch.substr(start, length), static_cast<uint32_t>(from + start),
                 counts, lines);
        });
    });
    if (stretches.size() == 1) {
        List.Lines = std::move(stretches.front());
        return;
    }
    size_t count = 0;
    for (const auto& lines : stretches) count += lines.size();
    List.Lines.clear();
    List.Lines.reserve(count);
    for (const auto& lines : stretches)
        List.Lines.insert(List.Lines.end(), lines.begin(), lines.end());
}

void WrapBookText(TBookText Book, TLineList& List, int ByteLimit, bool CJKRules,
                  platform::TWorkerPool* Pool) {
    TakeBookText(std::move(Book), List, Pool);
    WrapTakenText(List, ByteLimit, CJKRules, Pool);
}

void LoadWrappedLines(const std::string& FileName, TLineList& List, int ByteLimit,
                      TTextEncoding Encoding) {
    std::string bytes = ReadWholeFile(FileName);
    TBookText book = ReadBookText(bytes, Encoding, TTextEncoding::AnsiCodePage);
    std::string().swap(bytes);  // the raw bytes are not needed while wrapping
    WrapBookText(std::move(book), List, ByteLimit);
}
