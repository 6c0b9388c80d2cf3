#include "BookEncoding.h"

#include <uchardet/uchardet.h>

#include <memory>

#include "platform/CodePages.h"
#include "platform/Text.h"

namespace {

// A code unit that plain text in UTF-16 does not hold.
bool OutsideText(char16_t u) {
    if (u < 0x20) return u != u'\t' && u != u'\n' && u != u'\f' && u != u'\r';
    return (u >= 0xE000 && u <= 0xF8FF) || u == 0xFFFE || u == 0xFFFF;
}

// True when the bytes read as UTF-16 in that byte order hold nothing plain text does not.
bool ReadsAsUtf16(std::string_view bytes, bool bigEndian) {
    const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
    bool highSurrogate = false;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = bigEndian ? static_cast<char16_t>(s[i] << 8 | s[i + 1])
                                     : static_cast<char16_t>(s[i + 1] << 8 | s[i]);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (OutsideText(u) || (low && !highSurrogate) || (highSurrogate && !low)) return false;
        highSurrogate = high;
    }
    return !highSurrogate;
}

// TEncodingGuess::Encoding of UTF-16 without a byte order mark, or Auto when the bytes
// are not that; the reasoning is in the header. Read the wrong way round, Chinese text
// turns into surrogates and private-use characters; English text does not, and there
// the side its zero bytes stand on decides.
TTextEncoding Utf16WithoutBom(std::string_view bytes) {
    const size_t n = bytes.size();
    if (n < 2 || n % 2 != 0) return TTextEncoding::Auto;
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t i = 0; i < n; ++i)
        if (bytes[i] == 0) ++(i % 2 == 0 ? zeroEven : zeroOdd);
    if (zeroEven + zeroOdd == 0) return TTextEncoding::Auto;
    const bool le = ReadsAsUtf16(bytes, false);
    const bool be = ReadsAsUtf16(bytes, true);
    if (le && be) {
        if (zeroOdd > 3 * zeroEven) return TTextEncoding::Utf16LE;  // 41 00: 'A' in LE
        if (zeroEven > 3 * zeroOdd) return TTextEncoding::Utf16BE;
        return TTextEncoding::Auto;
    }
    if (le) return TTextEncoding::Utf16LE;
    if (be) return TTextEncoding::Utf16BE;
    return TTextEncoding::Auto;
}

// What uchardet names the bytes; "" when it has no answer.
std::string AskUchardet(std::string_view bytes) {
    std::unique_ptr<uchardet, void (*)(uchardet_t)> detector(uchardet_new(), uchardet_delete);
    if (!detector) return "";
    // Real text settles uchardet within a few kilobytes, after which it reads no further;
    // text it cannot settle (a list of unrelated characters) it reads to the end of the
    // sample at under 2 MB/s. So the sample is 64 KB, or less when it holds 16 KB of bytes
    // above 0x7F (some 8,000 Chinese characters) before: a book that opens with a long
    // ASCII preface still gives uchardet text to judge. The answer is checked against the
    // whole text below in any case.
    constexpr size_t kSample = 64 * 1024;
    constexpr size_t kHighBytes = 16 * 1024;
    size_t end = 0, high = 0;
    while (end < bytes.size() && end < kSample && high < kHighBytes)
        high += static_cast<uint8_t>(bytes[end++]) >> 7;
    const std::string_view sample = bytes.substr(0, end);
    if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return "";
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name ? name : "";
}

// The encoding of a name uchardet gives, Auto for one this program does not read.
TTextEncoding FromUchardet(const std::string& name) {
    const std::string n = platform::AsciiLower(name);
    if (n == "gb18030" || n == "gb2312" || n == "gbk") return TTextEncoding::Gb18030;
    if (n == "big5") return TTextEncoding::Big5;
    if (n == "shift_jis") return TTextEncoding::ShiftJis;
    if (n == "euc-kr" || n == "uhc") return TTextEncoding::EucKr;
    if (n == "windows-1252" || n == "iso-8859-1" || n == "iso-8859-15")
        return TTextEncoding::Cp1252;
    if (n == "utf-8") return TTextEncoding::Utf8;
    return TTextEncoding::Auto;
}

// The whole text as detection decoded it, kept so that reading it need not decode again.
struct TDecodedText {
    uint32_t CodePage = 0;
    std::u16string Text;
};

// True when the bytes read in the code page without a byte sequence it rejects; the text
// then goes to `keep` when one is given.
bool DecodesCleanly(std::string_view bytes, uint32_t codePage, TDecodedText* keep) {
    std::u16string text = platform::MultiByteToWide(codePage, bytes);
    if (text.find(char16_t{0xFFFD}) != std::u16string::npos) return false;
    if (keep) *keep = {codePage, std::move(text)};
    return true;
}

TEncodingGuess Detect(std::string_view Bytes, TTextEncoding SingleByte, TDecodedText* keep) {
    TEncodingGuess guess;
    guess.Sure = true;
    if (Bytes.starts_with("\xEF\xBB\xBF")) {
        guess.Encoding = TTextEncoding::Utf8;
        guess.Source = "byte order mark";
    } else if (Bytes.starts_with("\xFF\xFE") || Bytes.starts_with("\xFE\xFF")) {
        guess.Encoding = Bytes[0] == '\xFF' ? TTextEncoding::Utf16LE : TTextEncoding::Utf16BE;
        guess.Source = "byte order mark";
    } else if (const TTextEncoding utf16 = Utf16WithoutBom(Bytes); utf16 != TTextEncoding::Auto) {
        guess.Encoding = utf16;
        guess.Source = "zero bytes of UTF-16 text without a byte order mark";
    } else if (platform::IsAscii(Bytes)) {
        guess.Encoding = SingleByte;
        guess.Source = "plain ASCII";
    } else if (IsValidUtf8(Bytes)) {
        guess.Encoding = TTextEncoding::Utf8;
        guess.Source = "valid UTF-8";
    } else {
        const std::string answer = AskUchardet(Bytes);
        TTextEncoding found = FromUchardet(answer);
        guess.Source = answer.empty() ? "uchardet (no answer)" : "uchardet (" + answer + ")";
        // The run's own code page keeps a book that it holds laid out exactly as before.
        if (found == TTextEncoding::Gb18030 && platform::SystemAnsiCodePage() == 936 &&
            DecodesCleanly(Bytes, 936, keep))
            found = TTextEncoding::AnsiCodePage;
        if (found == TTextEncoding::Cp1252 && SingleByte == TTextEncoding::AnsiCodePage &&
            DecodesCleanly(Bytes, platform::SystemAnsiCodePage(), keep) &&
            platform::SystemAnsiCodePage() != 1252) {
            // uchardet takes short double-byte text for Latin letters now and then; text that
            // the ANSI code page reads as it stands is not taken away from it.
            found = TTextEncoding::Auto;
        }
        if (found == TTextEncoding::Auto || found == TTextEncoding::Utf8 ||
            (found != TTextEncoding::AnsiCodePage &&
             !DecodesCleanly(Bytes, EncodingCodePage(found), keep))) {
            guess.Encoding = SingleByte;
            guess.Sure = false;
        } else {
            guess.Encoding = found;
        }
    }
    return guess;
}

}  // namespace

TEncodingGuess DetectBookEncoding(std::string_view Bytes, TTextEncoding SingleByte) {
    return Detect(Bytes, SingleByte, nullptr);
}

TBookText ReadBookText(std::string_view Bytes, TTextEncoding Encoding, TTextEncoding SingleByte,
                       TEncodingGuess* Guess) {
    TEncodingGuess guess;
    TDecodedText decoded;
    if (Encoding == TTextEncoding::Auto) {
        guess = Detect(Bytes, SingleByte, &decoded);
        // UTF-16 is full of NUL bytes; anything else that holds them early is no book.
        if (guess.Encoding != TTextEncoding::Utf16LE && guess.Encoding != TTextEncoding::Utf16BE)
            RefuseBinaryText(Bytes);
    } else {
        guess.Encoding = Encoding;
        guess.Source = "named";
        guess.Sure = true;
    }
    if (Guess) *Guess = guess;
    // Detection decodes only in a multi-byte code page or 1252, which DecodeBookText reads
    // whole (or in pieces that decode exactly as the whole does), so its text is the same.
    if (!decoded.Text.empty() && decoded.CodePage == EncodingCodePage(guess.Encoding))
        return TBookText{std::move(decoded.Text), guess.Encoding};
    return DecodeBookText(Bytes, guess.Encoding, SingleByte);
}

std::string DescribeGuess(const TEncodingGuess& Guess) {
    const uint32_t codePage = EncodingCodePage(Guess.Encoding);
    std::string text = std::string("encoding ") + EncodingName(Guess.Encoding) + " (code page " +
                       std::to_string(codePage) + "), ";
    if (Guess.Source == "named") return text + "as named";
    text += "found by " + Guess.Source;
    text += Guess.Sure ? "; sure" : "; not sure, so the default was taken";
    return text;
}
