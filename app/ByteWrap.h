// The byte wrapping of double-byte text: how many bytes each character takes in the ANSI
// code page, and lines split by those counts, as the window's layout always counted.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "BookText.h"

namespace platform {
class TWorkerPool;
}
// How many bytes each character of the Basic Multilingual Plane takes in a code page;
// 0 when the code page cannot hold it. Built once per code page from the code page
// converter itself, so the wrap counts exactly what the conversion would give.
// The plane is asked for in blocks of 64 characters, each the first time one of its
// characters is looked up: a book touches a few hundred of the 1,024 blocks, and the
// converter is slow on the rest. Safe to share between threads.
class TAnsiByteCounts {
  public:
    static const TAnsiByteCounts& For(uint32_t CodePage);
    explicit TAnsiByteCounts(uint32_t CodePage) : codePage_(CodePage) {}
    uint8_t operator[](char16_t c) const {
        const size_t block = c / kBlock;
        // Asked for every character of a book: a filled block costs one load.
        if (!ready_[block].load(std::memory_order_acquire)) {
            std::call_once(filled_[block], [this, block] { FillBlock(block); });
            ready_[block].store(true, std::memory_order_release);
        }
        return counts_[c];
    }
    uint32_t CodePage() const { return codePage_; }

  private:
    static constexpr size_t kBlock = 64;
    void FillBlock(size_t block) const;

    uint32_t codePage_;
    mutable std::array<uint8_t, 65536> counts_{};
    mutable std::array<std::once_flag, 65536 / kBlock> filled_;
    mutable std::array<std::atomic<bool>, 65536 / kBlock> ready_{};
};

// One entry of the wrapped text: a stretch of TLineList::Text.
struct TLineSpan {
    uint32_t Start = 0;
    uint32_t Length = 0;
};

// The string list of wrapped lines. The entries are stretches of one buffer, so a book
// of a million lines costs two allocations rather than a million.
struct TLineList {
    std::u16string Text;
    std::vector<TLineSpan> Lines;
    TTextEncoding Encoding = TTextEncoding::AnsiCodePage;

    size_t Count() const { return Lines.size(); }
    std::u16string_view operator[](size_t i) const {
        return std::u16string_view(Text).substr(Lines[i].Start, Lines[i].Length);
    }
};

// Splits one line into pieces of at most ByteLimit bytes of the code page, counted the
// way the window's layout always counted: a new piece starts when the current one's
// bytes plus one pass the limit, so a two-byte character arriving at ByteLimit - 1 makes
// a piece one byte over. A character the code page cannot hold counts two bytes; a
// surrogate pair is one such character and is never split. An empty line gives one empty
// piece; with ByteLimit 0 or less the first piece is empty and every character gets its
// own. Line is Text[Offset, Offset + Line.size()) of the list's buffer; the pieces are
// appended to Pieces.
void WrapLineByBytes(int ByteLimit, std::u16string_view Line, uint32_t Offset,
                     const TAnsiByteCounts& Counts, std::vector<TLineSpan>& Pieces);

// Fills List from text already in memory: lines end at CR LF, a lone CR or a lone LF; NUL
// characters are dropped; a line end at the very end adds no empty line; every line
// is then split by WrapLineByBytes with the ANSI code page's counts. Text read in the
// ANSI code page shows what that code page gives back for it, so a byte sequence that
// did not decode becomes "?".
// With CJKRules the lines are split by WrapLineByBytesCJK (CjkLineBreak.h) instead.
// With a pool, stretches of lines are wrapped on its threads as well; the lines are the same.
void WrapBookText(TBookText Book, TLineList& List, int ByteLimit, bool CJKRules = false,
                  platform::TWorkerPool* Pool = nullptr);

// WrapBookText in two steps, for a caller that reads the text between them: the first
// takes the text into List and changes it as the wrap does (NULs dropped, "?" for what
// the code page lacks), leaving List without lines; the second wraps it.
void TakeBookText(TBookText Book, TLineList& List, platform::TWorkerPool* Pool = nullptr);
void WrapTakenText(TLineList& List, int ByteLimit, bool CJKRules = false,
                   platform::TWorkerPool* Pool = nullptr);

// Reads the file (EFOpenError when it cannot) and fills List as WrapBookText does.
void LoadWrappedLines(const std::string& FileName, TLineList& List, int ByteLimit,
                      TTextEncoding Encoding = TTextEncoding::Auto);
