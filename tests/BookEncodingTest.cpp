// Books in the encodings readers get them in: what detection finds, and that the text
// comes back whole from the PDF, judged by pdftotext.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "BookEncoding.h"
#include "ConvertSettings.h"
#include "TestUtil.h"
#include "platform/CodePages.h"

namespace fs = std::filesystem;

namespace {

const char kTraditional[] =
    "第一回　宴桃園豪傑三結義　斬黃巾英雄首立功\n\n"
    "話說天下大勢，分久必合，合久必分。周末七國分爭，並入於秦。及秦滅之後，楚、漢分爭，又並入於"
    "漢。漢朝自高祖斬白蛇而起義，一統天下，後來光武中興，傳至獻帝，遂分為三國。\n"
    "推其致亂之由，殆始於桓、靈二帝。桓帝禁錮善類，崇信宦官。\n";
const char kJapanese[] =
    "吾輩は猫である。名前はまだ無い。\n"
    "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけ"
    "は記憶している。吾輩はここで始めて人間というものを見た。\n";
const char kKorean[] =
    "대한민국은 민주공화국이다. 대한민국의 주권은 국민에게 있고, 모든 권력은 국민으로부터 "
    "나온다.\n모든 국민은 인간으로서의 존엄과 가치를 가지며, 행복을 추구할 권리를 가진다.\n";
const char kSimplified[] = "话说天下大势，分久必合，合久必分。\n";
const char kEnglish[] =
    "It is a truth universally acknowledged, that a single man in possession\n"
    "of a good fortune, must be in want of a wife.\n";

// The bytes of UTF-8 text in another encoding, made by the iconv program.
std::string Iconv(const fs::path& dir, const std::string& utf8, const char* to) {
    const fs::path in = dir / "iconv-in.txt";
    testutil::WriteFile(in, utf8);
    const testutil::CommandResult r =
        testutil::Run({"iconv", "-f", "UTF-8", "-t", to, in.string()});
    EXPECT_EQ(r.status, 0) << to << ": " << r.err;
    return r.out;
}

// The non-space characters of UTF-8 text, counted; the ideographic space is layout to
// pdftotext.
std::map<char32_t, size_t> Characters(const std::string& utf8) {
    std::map<char32_t, size_t> counts;
    const std::u16string wide = platform::MultiByteToWide(65001, utf8);
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        }
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == 0x3000) continue;
        ++counts[c];
    }
    return counts;
}

// The share of the source's non-space characters that the extracted text holds.
double Recall(const std::string& source, const std::string& extracted) {
    const auto want = Characters(source);
    const auto got = Characters(extracted);
    size_t total = 0, found = 0;
    for (const auto& [c, n] : want) {
        total += n;
        const auto it = got.find(c);
        if (it != got.end()) found += std::min(n, it->second);
    }
    return total == 0 ? 1.0 : static_cast<double>(found) / static_cast<double>(total);
}

struct EncodingCase {
    std::string name;
    std::string utf8;     // the text
    const char* iconvTo;  // how the file holds it
    bool english;         // the English run
    TTextEncoding expected;
};

class BookEncodings : public testing::Test {
  protected:
    void SetUp() override { dir_ = testutil::TempDir("book-encodings"); }

    // Converts the bytes, returns the recall of the text and what was detected.
    double ConvertedRecall(const EncodingCase& c, const std::string& bytes, TEncodingGuess& guess) {
        const fs::path txt = dir_ / (c.name + ".txt");
        const fs::path pdf = dir_ / (c.name + ".pdf");
        testutil::WriteFile(txt, bytes);
        TConvertSettings s;
        s.English = c.english;
        if (c.english) s.FontName = "Liberation Serif";
        s.InputFile = txt.string();
        s.OutputFile = pdf.string();
        testing::internal::CaptureStdout();
        const TConvertOutcome r = RunConversion(s);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.Ok) << c.name << ": " << r.Message;
        EXPECT_EQ(testutil::QpdfProblems(pdf), "") << c.name;
        guess = r.Encoding;
        return Recall(c.utf8,
                      testutil::Run({"pdftotext", "-raw", "-enc", "UTF-8", pdf.string(), "-"}).out);
    }
    fs::path dir_;
};

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The text of a corpus book up to the first line end after `bytes`.
std::string CorpusHead(const char* file, size_t bytes) {
    const std::string all = testutil::ReadFile(testutil::CorpusDir() / "txt" / file);
    const size_t end = all.find('\n', bytes);
    return end == std::string::npos ? all : all.substr(0, end + 1);
}

TEST_F(BookEncodings, CorpusBooksDetectedAndReadWhole) {
    const fs::path corpus = testutil::CorpusDir() / "txt";
    FOLIMER_NEED_CORPUS_FILE(corpus / "sanguoyanyi.utf8.txt");
    FOLIMER_NEED_CORPUS_FILE(corpus / "pride_and_prejudice.utf8.txt");
    const std::string sanguo = CorpusHead("sanguoyanyi.utf8.txt", 60000);
    const std::string pride = CorpusHead("pride_and_prejudice.utf8.txt", 40000);
    using E = TTextEncoding;
    const std::vector<EncodingCase> cases = {
        {"sanguo-gbk", sanguo, "GBK", false, E::AnsiCodePage},
        {"sanguo-utf8", sanguo, "UTF-8", false, E::Utf8},
        {"sanguo-utf16le", sanguo, "UTF-16LE", false, E::Utf16LE},
        {"sanguo-utf16be", sanguo, "UTF-16BE", false, E::Utf16BE},
        {"sanguo-gb18030", sanguo + "㐀㐁 are beyond GBK\n", "GB18030", false, E::Gb18030},
        {"pride-cp1252", pride, "CP1252", true, E::Cp1252},
        {"pride-cp1252-chinese-run", pride, "CP1252", false, E::Cp1252},
        {"pride-utf16le", pride, "UTF-16LE", true, E::Utf16LE},
        {"pride-utf16be", pride, "UTF-16BE", true, E::Utf16BE},
        {"traditional-big5", Repeat(kTraditional, 3), "BIG5", false, E::Big5},
        {"japanese-sjis", Repeat(kJapanese, 3), "SHIFT_JIS", false, E::ShiftJis},
        {"korean-euckr", Repeat(kKorean, 3), "EUC-KR", false, E::EucKr},
        {"short-big5", "話說天下大勢，分久必合。\n", "BIG5", false, E::Big5},
        // A long ASCII preface: detection reads on until it has text to judge.
        {"big5-after-preface", Repeat(kEnglish, 400) + Repeat(kTraditional, 60), "BIG5", false,
         E::Big5},
        {"short-sjis", "吾輩は猫である。\n", "SHIFT_JIS", false, E::ShiftJis},
        {"short-gbk", kSimplified, "GBK", false, E::AnsiCodePage},
        {"short-utf16le", kSimplified, "UTF-16LE", false, E::Utf16LE},
        {"short-utf16be-english", kEnglish, "UTF-16BE", true, E::Utf16BE},
        {"ascii", kEnglish, "ASCII", false, E::AnsiCodePage},
        {"ascii-english-run", kEnglish, "ASCII", true, E::Cp1252},
    };
    for (const EncodingCase& c : cases) {
        const std::string bytes = Iconv(dir_, c.utf8, c.iconvTo);
        const TEncodingGuess direct =
            DetectBookEncoding(bytes, c.english ? E::Cp1252 : E::AnsiCodePage);
        TEncodingGuess guess;
        const double recall = ConvertedRecall(c, bytes, guess);
        EXPECT_EQ(EncodingName(guess.Encoding), std::string(EncodingName(c.expected)))
            << c.name << ": " << DescribeGuess(guess);
        EXPECT_EQ(guess.Encoding, direct.Encoding) << c.name;
        // Reading reuses the text detection decoded; it must be what decoding gives.
        const TTextEncoding single = c.english ? E::Cp1252 : E::AnsiCodePage;
        const TBookText read = ReadBookText(bytes, E::Auto, single);
        const TBookText decoded = DecodeBookText(bytes, direct.Encoding, single);
        EXPECT_EQ(read.Encoding, decoded.Encoding) << c.name;
        EXPECT_TRUE(read.Text == decoded.Text) << c.name;
        EXPECT_TRUE(guess.Sure) << c.name << ": " << DescribeGuess(guess);
        EXPECT_EQ(recall, 1.0) << c.name << ": " << DescribeGuess(guess);
        std::printf("  %-26s %-10s %-8s recall %.4f  (%s)\n", c.name.c_str(), c.iconvTo,
                    EncodingName(guess.Encoding), recall * 100, DescribeGuess(guess).c_str());
    }
}

// A named encoding is taken as it is, and text that fits no detection is read in the
// run's own code page, without a crash and without losing the bytes that code page reads.
TEST_F(BookEncodings, NamedOverridesAndUnsureFallsBack) {
    const std::string big5 = Iconv(dir_, Repeat(kTraditional, 2), "BIG5");
    const TBookText named =
        ReadBookText(big5, TTextEncoding::AnsiCodePage, TTextEncoding::AnsiCodePage);
    EXPECT_EQ(named.Encoding, TTextEncoding::AnsiCodePage);

    // Bytes that are no text at all.
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise.push_back(static_cast<char>((i * 7919 + i / 3) & 0xFF));
    const TEncodingGuess guess = DetectBookEncoding(noise, TTextEncoding::AnsiCodePage);
    EXPECT_EQ(guess.Encoding, TTextEncoding::AnsiCodePage) << DescribeGuess(guess);
    EXPECT_FALSE(guess.Sure) << DescribeGuess(guess);
    EXPECT_NE(DescribeGuess(guess).find("not sure"), std::string::npos);

    // An odd number of bytes is never UTF-16, and text with stray NULs not either.
    const std::string odd = Iconv(dir_, kEnglish, "UTF-16LE") + "x";
    EXPECT_NE(DetectBookEncoding(odd).Encoding, TTextEncoding::Utf16LE);
    std::string gbkWithNul = Iconv(dir_, Repeat(kSimplified, 10), "GBK");
    gbkWithNul.insert(gbkWithNul.size() / 2 & ~size_t{1}, 2, '\0');
    EXPECT_EQ(DetectBookEncoding(gbkWithNul).Encoding, TTextEncoding::AnsiCodePage);
}

}  // namespace
