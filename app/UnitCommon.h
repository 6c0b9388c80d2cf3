// What both conversion runs share: reading a book, telling its encoding, the byte
// wrapping of double-byte text, and the checks on the layout settings.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Text encoding of the input file: detected (BookEncoding.h) unless named. The code pages
// after Cp1252 are books from elsewhere: Traditional Chinese, Japanese, Korean, and
// Simplified Chinese beyond what the ANSI code page holds.
enum class TTextEncoding {
    Auto,
    AnsiCodePage,
    Utf8,
    Utf16LE,
    Utf16BE,
    Cp1252,
    Gb18030,
    Big5,
    ShiftJis,
    EucKr
};

// An input file that cannot be opened or read. The runs let it reach their caller, which
// stops a batch on it; every later failure is reported in the run's result instead.
class EFOpenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The whole file as bytes.
std::string ReadWholeFile(const std::string& FileName);

// A book as UTF-16, with the encoding it was read in (never Auto).
struct TBookText {
    std::u16string Text;
    TTextEncoding Encoding = TTextEncoding::AnsiCodePage;
};

// A NUL byte in the first kilobytes of text without a UTF-16 byte order mark: the file is
// not a book. RefuseBinaryText raises "The file looks like a binary file; ..." for it.
bool LooksBinary(std::string_view Bytes);
void RefuseBinaryText(std::string_view Bytes);

// Auto: a byte order mark, else valid UTF-8 that is not plain ASCII, else SingleByte
// (the run's own code page: the ANSI code page for Chinese, 1252 for English books).
// Auto also refuses a file with NUL bytes in its first 8 KB and no UTF-16 byte order mark
// ("looks like a binary file"); a named encoding reads it anyway.
// A byte order mark that matches the named encoding is dropped. Bytes that do not
// decode become U+FFFD; nothing else is lost.
TBookText DecodeBookText(std::string_view Bytes, TTextEncoding Encoding,
                         TTextEncoding SingleByte = TTextEncoding::AnsiCodePage);

// True when every byte is below 0x80.
bool IsAscii(std::string_view Bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF).
bool IsValidUtf8(std::string_view Bytes);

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
        std::call_once(filled_[block], [this, block] { FillBlock(block); });
        return counts_[c];
    }
    uint32_t CodePage() const { return codePage_; }

  private:
    static constexpr size_t kBlock = 64;
    void FillBlock(size_t block) const;

    uint32_t codePage_;
    mutable std::array<uint8_t, 65536> counts_{};
    mutable std::array<std::once_flag, 65536 / kBlock> filled_;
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

// Calls Visit(Start, Length) for each line of Text, in order: lines end at CR LF, a lone
// CR or a lone LF, and a line end at the very end adds no empty line.
template <class F>
void ForEachTextLine(std::u16string_view Text, F&& Visit) {
    const size_t n = Text.size();
    size_t i = 0;
    while (i < n) {
        const size_t start = i;
        while (i < n && Text[i] != u'\r' && Text[i] != u'\n') ++i;
        Visit(start, i - start);
        if (i < n) i += (Text[i] == u'\r' && i + 1 < n && Text[i + 1] == u'\n') ? 2 : 1;
    }
}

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
void WrapBookText(TBookText Book, TLineList& List, int ByteLimit, bool CJKRules = false);

// Reads the file (EFOpenError when it cannot) and fills List as WrapBookText does.
void LoadWrappedLines(const std::string& FileName, TLineList& List, int ByteLimit,
                      TTextEncoding Encoding = TTextEncoding::Auto);

// The largest page side a PDF viewer must accept, in units of 1/72 inch.
inline constexpr int kMaxPageSize = 14400;

// "" when a run can place lines with these settings, else why it cannot: a line must fit
// the page height, one character the width (English books between two margins of 10
// units), and neither side may pass kMaxPageSize.
std::string CheckLayoutSettings(bool English, int PageHeight, int PageWidth, int FontSize,
                                int LineSpacing);
