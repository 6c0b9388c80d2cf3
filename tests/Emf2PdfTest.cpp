// emf2pdf as a user runs it: page size from the frame, messages and exit status, no
// partial output, and the real metafiles of the shared corpus.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "EmfBuilder.h"
#include "TestUtil.h"
#include "metafile/dc/DeviceContext.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

fs::path Emf2Pdf() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "app/emf2pdf/emf2pdf";
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    testutil::WriteFile(p, std::string(bytes.begin(), bytes.end()));
}

std::vector<fs::path> Emfs(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".emf") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Leftover temporaries of the replacing writer ("NAME.tmp-XXXXXX").
bool HasTemporaries(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) return true;
    return false;
}

struct Emf2PdfTest : ::testing::Test {
    void SetUp() override { ASSERT_TRUE(fs::exists(Emf2Pdf())) << "emf2pdf not built"; }
};

TEST_F(Emf2PdfTest, PageHasThePhysicalSizeOfTheFrame) {
    const fs::path dir = testutil::TempDir("emf2pdf-size");
    emftest::EmfBuilder b;
    b.frame = {1000, 500, 11000, 5500};  // 10 cm by 5 cm, 1 cm from the device's left edge
    b.bounds = {38, 19, 415, 207};
    b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | BLACK_BRUSH});
    // The frame's top-left corner in 96-dpi pixels is (37.8, 18.9): the page's corner.
    b.Record(EMR_RECTANGLE, {38, 19, 80, 60});
    WriteBytes(dir / "chart.emf", b.Bytes());
    const auto r = testutil::Run({Emf2Pdf().string(), (dir / "chart.emf").string()});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.out, (dir / "chart.pdf").string() + ": 1 page\n");
    EXPECT_EQ(testutil::QpdfProblems(dir / "chart.pdf"), "");
    const std::string info = testutil::Run({"pdfinfo", (dir / "chart.pdf").string()}).out;
    EXPECT_NE(info.find(" 283 x 142 pts"), std::string::npos) << info;
    testutil::Run({"pdftoppm", "-r", "72", "-aa", "no", "-aaVector", "no", "-singlefile",
                   (dir / "chart.pdf").string(), (dir / "chart").string()});
    const std::string ppm = testutil::ReadFile(dir / "chart.ppm");
    EXPECT_LT(testutil::PpmPixel(ppm, 2, 2).r, 100);    // drawn from the page's corner
    EXPECT_GT(testutil::PpmPixel(ppm, 40, 40).r, 200);  // and no further than drawn
}

// A frame of the drawing's own size that the drawing lies outside of (some writers put it
// at the origin while drawing above it) gives way to the drawing's bounds; a frame of
// another size is a crop of the drawing and stays.
TEST_F(Emf2PdfTest, DisplacedFrameFollowsTheDrawing) {
    struct Case {
        const char* name;
        RectL frame;
        const char* size;
        bool cornerDrawn;
    };
    // The drawing: 400 by 200 pixels at 96 dpi above the origin, a black square at its
    // top-left corner.
    for (const Case& c : {Case{"displaced", {0, 0, 10583, 5292}, " 300 x 150 pts", true},
                          Case{"crop", {0, 0, 5292, 2646}, " 150 x 75 pts", false}}) {
        SCOPED_TRACE(c.name);
        const fs::path dir = testutil::TempDir(std::string("emf2pdf-frame-") + c.name);
        emftest::EmfBuilder b;
        b.frame = c.frame;
        b.bounds = {0, -199, 399, 0};
        b.Record(EMR_SELECTOBJECT, {ENHMETA_STOCK_OBJECT | BLACK_BRUSH});
        b.Record(EMR_RECTANGLE, {0, emftest::I(-199), 40, emftest::I(-160)});
        WriteBytes(dir / "d.emf", b.Bytes());
        const auto r = testutil::Run({Emf2Pdf().string(), (dir / "d.emf").string()});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string info = testutil::Run({"pdfinfo", (dir / "d.pdf").string()}).out;
        EXPECT_NE(info.find(c.size), std::string::npos) << info;
        testutil::Run({"pdftoppm", "-r", "72", "-aa", "no", "-aaVector", "no", "-singlefile",
                       (dir / "d.pdf").string(), (dir / "d").string()});
        const std::string ppm = testutil::ReadFile(dir / "d.ppm");
        EXPECT_EQ(testutil::PpmPixel(ppm, 2, 2).r < 100, c.cornerDrawn);
    }
}

TEST_F(Emf2PdfTest, RefusesWhatIsNotAMetafileAndWritesNothing) {
    const fs::path dir = testutil::TempDir("emf2pdf-refuse");
    testutil::WriteFile(dir / "notes.emf", "this is text, not a picture\n");
    WriteBytes(dir / "good.emf", emftest::EmfBuilder().Bytes());
    auto r = testutil::Run({Emf2Pdf().string(), "-o", (dir / "all.pdf").string(),
                            (dir / "good.emf").string(), (dir / "notes.emf").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("emf2pdf: " + (dir / "all.pdf").string() + " was not converted: "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("notes.emf"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "all.pdf"));
    EXPECT_FALSE(HasTemporaries(dir));

    r = testutil::Run({Emf2Pdf().string(), (dir / "missing.emf").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.emf"), std::string::npos) << r.err;

    r = testutil::Run({Emf2Pdf().string(), "-o", "a.pdf", "--output-dir", "d", "x.emf"});
    EXPECT_EQ(r.status, 2) << r.output;
    r = testutil::Run({Emf2Pdf().string(), "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--output-dir"), std::string::npos);
}

// An output that is no regular file, or that is one of the inputs under any name, is
// refused with its reason, and it and the inputs stay as they were. A FIFO used to be
// replaced by a regular file and "-o a.emf a.emf" wrote the PDF over the metafile.
TEST_F(Emf2PdfTest, AnOutputThatIsNoRegularFileOrAnInputIsRefused) {
    const fs::path dir = testutil::TempDir("emf2pdf-outputs");
    const std::vector<uint8_t> metafile = emftest::EmfBuilder().Bytes();
    WriteBytes(dir / "a.emf", metafile);
    WriteBytes(dir / "x.emf", metafile);
    fs::create_symlink("a.emf", dir / "soft.emf");
    fs::create_hard_link(dir / "a.emf", dir / "hard.emf");
    ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((dir / "x.pdf").c_str(), 0644), 0);
    fs::create_directories(dir / "folder.pdf");
    const std::string same =
        " is the same file as the input a.emf; the output must be a file "
        "other than the inputs\n";
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"-o", "a.emf", "a.emf"}, "a.emf was not converted: its output a.emf" + same},
        {{"-o", "soft.emf", "a.emf"}, "a.emf was not converted: its output soft.emf" + same},
        {{"-o", "hard.emf", "a.emf"}, "a.emf was not converted: its output hard.emf" + same},
        // Several files into one PDF: the PDF is named as the one not written.
        {{"-o", "a.emf", "x.emf", "a.emf"}, "a.emf was not converted: its output a.emf" + same},
        {{"-o", "pipe.pdf", "a.emf"},
         "a.emf was not converted: its output pipe.pdf is a FIFO (named pipe), not a regular "
         "file\n"},
        {{"x.emf"},
         "x.emf was not converted: its output x.pdf is a FIFO (named pipe), not a regular "
         "file\n"},
        {{"-o", "folder.pdf", "a.emf"},
         "a.emf was not converted: its output folder.pdf is a folder, not a regular file\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), Emf2Pdf().string());
        SCOPED_TRACE(testing::PrintToString(c.args));
        const auto r = testutil::Run(args, {.workDir = dir, .env = {}});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "emf2pdf: " + c.said);
    }
    const std::string bytes(metafile.begin(), metafile.end());
    EXPECT_EQ(testutil::ReadFile(dir / "a.emf"), bytes);
    EXPECT_TRUE(fs::is_symlink(dir / "soft.emf"));
    EXPECT_EQ(fs::status(dir / "pipe.pdf").type(), fs::file_type::fifo);
    EXPECT_EQ(fs::status(dir / "x.pdf").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_empty(dir / "folder.pdf"));
    EXPECT_FALSE(HasTemporaries(dir));

    // A link is written at the file it names and stays a link; it used to be replaced.
    fs::create_directories(dir / "pdf");
    testutil::WriteFile(dir / "pdf/real.pdf", "old");
    fs::create_symlink("pdf/real.pdf", dir / "out.pdf");
    const auto r =
        testutil::Run({Emf2Pdf().string(), "-o", "out.pdf", "a.emf"}, {.workDir = dir, .env = {}});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.out, "out.pdf: 1 page\n");
    EXPECT_TRUE(fs::is_symlink(dir / "out.pdf"));
    EXPECT_EQ(testutil::QpdfProblems(dir / "pdf/real.pdf"), "");
    EXPECT_FALSE(HasTemporaries(dir / "pdf"));
}

// A failed file is named once on its line, with what to do about a folder; the name used
// to come twice when a metafile had nothing to size its page by.
TEST_F(Emf2PdfTest, AFailedFileIsNamedOnce) {
    const fs::path dir = testutil::TempDir("emf2pdf-named-once");
    emftest::EmfBuilder b;
    b.frame = {0, 0, 0, 0};
    b.bounds = {0, 0, -5, -5};
    WriteBytes(dir / "empty.emf", b.Bytes());
    fs::create_directories(dir / "charts");
    struct Case {
        std::vector<std::string> args;
        const char* said;
    };
    const Case cases[] = {
        {{"empty.emf"},
         "emf2pdf: empty.emf was not converted: it has neither a frame nor bounds to size a "
         "page by\n"},
        {{"-o", "one.pdf", "empty.emf"},
         "emf2pdf: empty.emf was not converted: it has neither a frame nor bounds to size a "
         "page by\n"},
        {{"charts/"},
         "emf2pdf: charts/ was not converted: it is a folder, not an enhanced metafile; name "
         "the metafiles in it, e.g. charts/*.emf\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), Emf2Pdf().string());
        SCOPED_TRACE(c.said);
        const auto r = testutil::Run(args, {.workDir = dir, .env = {}});
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_EQ(r.err, c.said);
    }
    EXPECT_FALSE(HasTemporaries(dir));
}

TEST_F(Emf2PdfTest, VerboseNamesWhatWasNotDrawn) {
    const fs::path dir = testutil::TempDir("emf2pdf-verbose");
    emftest::EmfBuilder b;
    b.Record(EMR_EXTTEXTOUTW, {0, 0, 0, 0}).Record(EMR_EXTTEXTOUTW, {0, 0, 0, 0});
    b.Record(EMR_SETICMMODE, {1});
    WriteBytes(dir / "t.emf", b.Bytes());
    const auto r = testutil::Run({Emf2Pdf().string(), "--verbose", (dir / "t.emf").string()});
    EXPECT_EQ(r.status, 0) << r.output;
    // Four bytes short of the text record's fixed part.
    EXPECT_NE(r.err.find("damaged records skipped: EMR_EXTTEXTOUTW x2"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("records without effect: EMR_SETICMMODE x1"), std::string::npos) << r.err;
}

// Every real metafile converts and every PDF passes qpdf; the damaged ones either convert
// or are refused with a message naming them, and never leave a partial file.
TEST_F(Emf2PdfTest, ConvertsTheCorpus) {
    const fs::path root = testutil::CorpusDir() / "emf";
    FOLIMER_NEED_CORPUS_FILE(root / "emf");
    const fs::path out = testutil::TempDir("emf2pdf-corpus");
    for (const char* folder : {"emf", "emf-ea", "emf-corrupted"}) {
        SCOPED_TRACE(folder);
        const bool damaged = std::string(folder) == "emf-corrupted";
        const std::vector<fs::path> files = Emfs(root / folder);
        ASSERT_FALSE(files.empty());
        const fs::path dir = out / folder;
        std::vector<std::string> args = {Emf2Pdf().string(), "--output-dir", dir.string()};
        for (const fs::path& f : files) args.push_back(f.string());
        const auto r = testutil::Run(args);
        ASSERT_NE(r.status, -1) << "emf2pdf crashed or was killed: " << r.output;
        if (!damaged) {
            EXPECT_EQ(r.status, 0) << r.err;
        }
        size_t converted = 0;
        for (const fs::path& f : files) {
            const fs::path pdf = dir / f.filename().replace_extension(".pdf");
            if (fs::exists(pdf)) {
                ++converted;
                EXPECT_EQ(testutil::QpdfProblems(pdf), "") << f;
            } else {
                EXPECT_TRUE(damaged) << f << " was not converted";
                EXPECT_NE(r.err.find(f.string() + " was not converted: "), std::string::npos)
                    << r.err;
            }
        }
        EXPECT_FALSE(HasTemporaries(dir));
        if (!damaged) {
            EXPECT_EQ(converted, files.size());
        }
        std::cout << "[ CORPUS   ] " << folder << ": " << converted << " of " << files.size()
                  << " converted\n";
    }
}

}  // namespace
