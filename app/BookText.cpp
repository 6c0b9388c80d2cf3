#include "BookText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/CodePages.h"
#include "platform/ProcessMemory.h"
#include "platform/Text.h"

namespace {

constexpr uint32_t kCpUtf16LE = 1200;
constexpr uint32_t kCpUtf16BE = 1201;
constexpr uint32_t kCp1252 = 1252;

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
        platform::AdviseHugePages(out->data(), out->capacity() * sizeof(char16_t));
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

// The converter takes room for one unit per input byte, twice what double-byte text
// needs; converting a megabyte at a time into room reserved for the whole keeps a large
// book's peak memory near the size of its text. A piece ends after a byte below 0x40,
// which no ANSI code page uses inside a multi-byte character, so the pieces decode
// exactly as the whole would.
void AnsiToWide(uint32_t codePage, std::string_view bytes, std::u16string& out) {
    constexpr size_t kPiece = 1 << 20;
    out.clear();
    // Room for what the text will most likely need: a unit for each byte below 0x80 and
    // one for each two above, as double-byte characters have them, and the converter's
    // room for the last piece. Growing a large book's text by doubling would copy it over
    // and over.
    size_t high = 0;
    for (const char c : bytes) high += static_cast<uint8_t>(c) >> 7;
    out.reserve(bytes.size() - high + high / 2 + std::min(bytes.size(), kPiece) + 16);
    platform::AdviseHugePages(out.data(), out.capacity() * sizeof(char16_t));
    while (!bytes.empty()) {
        size_t cut = bytes.size();
        if (cut > kPiece) {
            cut = kPiece;
            while (cut > 0 && static_cast<uint8_t>(bytes[cut - 1]) >= 0x40) --cut;
            if (cut == 0) cut = bytes.size();
        }
        platform::AppendMultiByteToWide(codePage, bytes.substr(0, cut), out);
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
    if (LooksBinary(Bytes)) throw EVellaryError(kBinaryFileText);
}

std::string ReadWholeFile(const std::string& FileName) {
    FileCloser f{::open(FileName.c_str(), O_RDONLY | O_CLOEXEC)};
    if (f.fd < 0) throw EFOpenError(OpenErrorText(FileName, errno));
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) throw EFOpenError(OpenErrorText(FileName, errno));
    if (S_ISDIR(st.st_mode)) throw EFOpenError(OpenErrorText(FileName, EISDIR));
    // Read straight into the string: a regular file's size is known, and the string grows
    // for a file that grows meanwhile or for a pipe.
    std::string data;
    size_t used = 0;
    data.reserve(S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1
                                                       : size_t{1} << 16);
    platform::AdviseHugePages(data.data(), data.capacity());
    data.resize(data.capacity());
    for (;;) {
        if (used == data.size()) data.resize(data.size() * 2);
        ssize_t got = ::read(f.fd, data.data() + used, data.size() - used);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw EFOpenError("Cannot read file \"" + FileName + "\". " + std::strerror(errno));
        }
        used += static_cast<size_t>(got);
    }
    data.resize(used);
    return data;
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
        } else if (!platform::IsAscii(Bytes) && Utf8ToWide(Bytes, &book.Text, true)) {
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

const char* EncodingName(TTextEncoding Encoding) {
    switch (Encoding) {
        case TTextEncoding::Auto:
            return "auto";
        case TTextEncoding::AnsiCodePage:
            return "GBK";
        case TTextEncoding::Utf8:
            return "UTF-8";
        case TTextEncoding::Utf16LE:
            return "UTF-16LE";
        case TTextEncoding::Utf16BE:
            return "UTF-16BE";
        case TTextEncoding::Cp1252:
            return "cp1252";
        case TTextEncoding::Gb18030:
            return "GB18030";
        case TTextEncoding::Big5:
            return "Big5";
        case TTextEncoding::ShiftJis:
            return "Shift_JIS";
        case TTextEncoding::EucKr:
            return "EUC-KR";
    }
    return "auto";
}

uint32_t EncodingCodePage(TTextEncoding Encoding) {
    switch (Encoding) {
        case TTextEncoding::Utf8:
            return 65001;
        case TTextEncoding::Utf16LE:
            return 1200;
        case TTextEncoding::Utf16BE:
            return 1201;
        case TTextEncoding::Cp1252:
            return 1252;
        case TTextEncoding::Gb18030:
            return 54936;
        case TTextEncoding::Big5:
            return 950;
        case TTextEncoding::ShiftJis:
            return 932;
        case TTextEncoding::EucKr:
            return 949;  // UHC, which holds all of EUC-KR
        case TTextEncoding::Auto:
        case TTextEncoding::AnsiCodePage:
            break;
    }
    return platform::SystemAnsiCodePage();
}
