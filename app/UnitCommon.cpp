#include "UnitCommon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "BookEncoding.h"
#include "CjkLineBreak.h"
#include "platform/CodePages.h"
#include "platform/Text.h"

namespace {

constexpr uint32_t kCpUtf16LE = 1200;
constexpr uint32_t kCpUtf16BE = 1201;
constexpr uint32_t kCp1252 = 1252;

// The buffer offsets of TLineList are 32-bit.
constexpr size_t kMaxTextUnits = std::numeric_limits<uint32_t>::max() - 4;

struct FileCloser {
    int fd;
    ~FileCloser() {
        if (fd >= 0) ::close(fd);
    }
};

std::string OpenErrorText(const std::string& name, int err) {
    return "Cannot open file \"" + name + "\". " + std::strerror(err);
}

// UTF-8 to UTF-16 in one pass. With stopAtError it gives up at the first malformed
// sequence (detection wants a yes or no, quickly); otherwise each byte of a malformed
// sequence becomes U+FFFD. Returns whether the input was well-formed.
bool Utf8ToWide(std::string_view in, std::u16string* out, bool stopAtError) {
    const auto* s = reinterpret_cast<const uint8_t*>(in.data());
    const size_t n = in.size();
    if (out) {
        out->clear();
        out->reserve(n);
    }
    bool valid = true;
    size_t i = 0;
    while (i < n) {
        uint8_t b = s[i];
        if (b < 0x80) {
            // Runs of ASCII are the common case in every book.
            size_t j = i;
            while (j < n && s[j] < 0x80) ++j;
            if (out) out->append(s + i, s + j);
            i = j;
            continue;
        }
        uint32_t cp = 0;
        size_t len = 0;
        uint32_t min = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F, len = 2, min = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F, len = 3, min = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07, len = 4, min = 0x10000;
        }
        bool ok = len != 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        ok = ok && cp >= min && cp <= 0x10FFFF && !platform::IsSurrogate(cp);
        if (!ok) {
            valid = false;
            if (stopAtError) return false;
            if (out) out->push_back(char16_t{0xFFFD});
            ++i;
            continue;
        }
        if (out) platform::AppendUtf16(*out, cp);
        i += len;
    }
    return valid;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

const std::string_view kUtf8Bom = "\xEF\xBB\xBF";
const std::string_view kUtf16LEBom = "\xFF\xFE";
const std::string_view kUtf16BEBom = "\xFE\xFF";

// The converter gives a buffer of one unit per input byte, twice what double-byte text
// needs; converting a megabyte at a time keeps a large book's peak memory near the size
// of its text. A piece ends after a byte below 0x40, which no ANSI code page uses inside
// a multi-byte character, so the pieces decode exactly as the whole would.
void AnsiToWide(uint32_t codePage, std::string_view bytes, std::u16string& out) {
    constexpr size_t kPiece = 1 << 20;
    out.clear();
    while (!bytes.empty()) {
        size_t cut = bytes.size();
        if (cut > kPiece) {
            cut = kPiece;
            while (cut > 0 && static_cast<uint8_t>(bytes[cut - 1]) >= 0x40) --cut;
            if (cut == 0) cut = bytes.size();
        }
        out += platform::MultiByteToWide(codePage, bytes.substr(0, cut));
        bytes.remove_prefix(cut);
    }
}

// No text encoding but UTF-16 puts NUL bytes into text; UTF-16 is told by its byte order
// mark. A NUL in the first few kilobytes of anything else means the file is not a book,
// and converting it would only fill pages with the stand-in glyph.
constexpr size_t kBinarySniffBytes = 8192;
constexpr const char* kBinaryFileText =
    "The file looks like a binary file; give its encoding to convert it anyway";

}  // namespace

bool LooksBinary(std::string_view Bytes) {
    if (StartsWith(Bytes, kUtf16LEBom) || StartsWith(Bytes, kUtf16BEBom)) return false;
    return Bytes.substr(0, kBinarySniffBytes).find('\0') != std::string_view::npos;
}

void RefuseBinaryText(std::string_view Bytes) {
    if (LooksBinary(Bytes)) throw std::runtime_error(kBinaryFileText);
}

std::string ReadWholeFile(const std::string& FileName) {
    FileCloser f{::open(FileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) throw EFOpenError(OpenErrorText(FileName, errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw EFOpenError(OpenErrorText(FileName, errno));
    if (S_ISDIR(st.st_mode)) throw EFOpenError(OpenErrorText(FileName, EISDIR));
    std::string data;
    if (S_ISREG(st.st_mode) && st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t got = ::read(f.fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EFOpenError("Cannot read file \"" + FileName + "\". " + std::strerror(errno));
        }
        data.append(buffer, static_cast<size_t>(got));
    }
    return data;
}

bool IsAscii(std::string_view Bytes) {
    for (char c : Bytes)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

bool IsValidUtf8(std::string_view Bytes) { return Utf8ToWide(Bytes, nullptr, true); }

TBookText DecodeBookText(std::string_view Bytes, TTextEncoding Encoding, TTextEncoding SingleByte) {
    TBookText book;
    if (Encoding == TTextEncoding::Auto) {
        RefuseBinaryText(Bytes);
        if (StartsWith(Bytes, kUtf8Bom)) {
            Encoding = TTextEncoding::Utf8;
        } else if (StartsWith(Bytes, kUtf16LEBom)) {
            Encoding = TTextEncoding::Utf16LE;
        } else if (StartsWith(Bytes, kUtf16BEBom)) {
            Encoding = TTextEncoding::Utf16BE;
        } else if (!IsAscii(Bytes) && Utf8ToWide(Bytes, &book.Text, true)) {
            book.Encoding = TTextEncoding::Utf8;
            return book;
        } else {
            Encoding = SingleByte == TTextEncoding::Cp1252 ? TTextEncoding::Cp1252
                                                           : TTextEncoding::AnsiCodePage;
        }
    }
    book.Encoding = Encoding;
    switch (Encoding) {
        case TTextEncoding::Utf8:
            if (StartsWith(Bytes, kUtf8Bom)) Bytes.remove_prefix(kUtf8Bom.size());
            Utf8ToWide(Bytes, &book.Text, false);
            break;
        case TTextEncoding::Utf16LE:
            if (StartsWith(Bytes, kUtf16LEBom)) Bytes.remove_prefix(kUtf16LEBom.size());
            book.Text = platform::MultiByteToWide(kCpUtf16LE, Bytes);
            break;
        case TTextEncoding::Utf16BE:
            if (StartsWith(Bytes, kUtf16BEBom)) Bytes.remove_prefix(kUtf16BEBom.size());
            book.Text = platform::MultiByteToWide(kCpUtf16BE, Bytes);
            break;
        case TTextEncoding::Cp1252:
            book.Text = platform::MultiByteToWide(kCp1252, Bytes);
            break;
        case TTextEncoding::Gb18030:
        case TTextEncoding::Big5:
        case TTextEncoding::ShiftJis:
        case TTextEncoding::EucKr:
            // Whole: the four-byte characters of GB18030 hold bytes below 0x40, so the
            // pieces of AnsiToWide could cut one.
            book.Text = platform::MultiByteToWide(EncodingCodePage(Encoding), Bytes);
            break;
        case TTextEncoding::Auto:
        case TTextEncoding::AnsiCodePage:
            book.Encoding = TTextEncoding::AnsiCodePage;
            AnsiToWide(platform::SystemAnsiCodePage(), Bytes, book.Text);
            break;
    }
    return book;
}

// ---------------------------------------------------------------------------------------
// Byte counts of a code page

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

void WrapBookText(TBookText Book, TLineList& List, int ByteLimit, bool CJKRules) {
    List.Text = std::move(Book.Text);
    List.Lines.clear();
    List.Encoding = Book.Encoding;
    std::u16string& text = List.Text;

    // A NUL is no character of a book: it is dropped, as the English run drops it, and the
    // text after it is kept.
    std::erase(text, u'\0');
    if (text.size() > kMaxTextUnits) throw std::runtime_error("The text file is too large");

    const TAnsiByteCounts& counts = TAnsiByteCounts::For(platform::SystemAnsiCodePage());
    if (Book.Encoding == TTextEncoding::AnsiCodePage) {
        for (char16_t& c : text)
            if (counts[c] == 0) c = u'?';
    }

    List.Lines.reserve(text.size() / 16 + 1);
    const std::u16string_view all(text);
    ForEachTextLine(all, [&](size_t start, size_t length) {
        auto wrap = CJKRules ? WrapLineByBytesCJK : WrapLineByBytes;
        wrap(ByteLimit, all.substr(start, length), static_cast<uint32_t>(start), counts,
             List.Lines);
    });
}

void LoadWrappedLines(const std::string& FileName, TLineList& List, int ByteLimit,
                      TTextEncoding Encoding) {
    std::string bytes = ReadWholeFile(FileName);
    TBookText book = ReadBookText(bytes, Encoding, TTextEncoding::AnsiCodePage);
    std::string().swap(bytes);  // the raw bytes are not needed while wrapping
    WrapBookText(std::move(book), List, ByteLimit);
}

// ---------------------------------------------------------------------------------------
// Settings

std::string CheckLayoutSettings(bool English, int PageHeight, int PageWidth, int FontSize,
                                int LineSpacing) {
    const int64_t pitch = int64_t{FontSize} + LineSpacing;
    if (FontSize < 1)
        return "The font size must be at least 1 (it is " + std::to_string(FontSize) + ")";
    if (pitch < 1)
        return "The font size plus the line spacing must be at least 1 (it is " +
               std::to_string(pitch) + ")";
    if (PageHeight < pitch)
        return "The page height " + std::to_string(PageHeight) +
               " is less than one line (font size plus line spacing, " + std::to_string(pitch) +
               ")";
    for (const auto& [side, size] : {std::pair{"height", PageHeight}, {"width", PageWidth}})
        if (size > kMaxPageSize)
            return std::string("The page ") + side + " " + std::to_string(size) +
                   " is more than a PDF page can be (" + std::to_string(kMaxPageSize) + ")";
    // Characters per line is (width - 1) div font size; with none, every page is blank.
    if (!English && PageWidth <= FontSize)
        return "The page width " + std::to_string(PageWidth) +
               " leaves no room for a character: it must be greater than the font size, " +
               std::to_string(FontSize);
    if (English && int64_t{PageWidth} <= 20 + int64_t{FontSize})
        return "The page width " + std::to_string(PageWidth) +
               " leaves no room for a character: it must be greater than 20 (the margins) "
               "plus the font size, " +
               std::to_string(20 + int64_t{FontSize});
    return "";
}
