// The metafile conversion as a library call: what it reports for each file, what it
// writes, and the size it gives each page.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "EmfBuilder.h"
#include "TestUtil.h"
#include "metafile/convert/ConvertMetafiles.h"
#include "metafile/dc/DeviceContext.h"
#include "metafile/records/EmfWriter.h"
#include "pdf/PDF.h"
#include "pdf/PDFPageLimits.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    testutil::WriteFile(p, std::string(bytes.begin(), bytes.end()));
}

// A good, a missing and a damaged file, each to a PDF of its own: the good one is written
// and counted, the others are refused with a message and leave nothing behind.
TEST(ConvertMetafiles, OutcomePerFile) {
    const fs::path dir = testutil::TempDir("convert-metafiles-each");
    emftest::EmfBuilder b;
    b.Record(EMR_SETICMMODE, {1});
    WriteBytes(dir / "good.emf", b.Bytes());
    testutil::WriteFile(dir / "damaged.emf", "this is text, not a picture\n");

    metafile::TConvertMetafilesSettings s;
    s.Files = {(dir / "good.emf").string(), (dir / "missing.emf").string(),
               (dir / "damaged.emf").string()};
    s.OutputDir = (dir / "out").string();
    s.Verbose = true;
    std::vector<std::string> told;
    s.OnOutcome = [&](const metafile::TMetafileOutcome& o) { told.push_back(o.File); };
    const metafile::TConvertMetafilesResult r = metafile::ConvertMetafiles(s);

    EXPECT_EQ(r.Problem, "");
    EXPECT_EQ(told, s.Files);
    ASSERT_EQ(r.Files.size(), 3u);
    const metafile::TMetafileOutcome& good = r.Files[0];
    EXPECT_TRUE(good.Ok) << good.Message;
    EXPECT_EQ(good.Message, "");
    EXPECT_EQ(good.Output, (dir / "out" / "good.pdf").string());
    EXPECT_TRUE(fs::exists(good.Output));
    EXPECT_TRUE(good.Counted);
    EXPECT_EQ(good.Stats.Records, 3u);  // the header, the record, the end
    EXPECT_EQ(good.Stats.Unsupported.count(EMR_SETICMMODE), 1u);
    for (size_t i : {1u, 2u}) {
        const metafile::TMetafileOutcome& o = r.Files[i];
        SCOPED_TRACE(o.File);
        EXPECT_FALSE(o.Ok);
        EXPECT_NE(o.Message, "");
        EXPECT_FALSE(o.Counted);
        EXPECT_FALSE(fs::exists(o.Output));
    }
}

// One PDF for all is written whole or not at all: a damaged file refuses every page.
TEST(ConvertMetafiles, OneOutputForAllFailsTogether) {
    const fs::path dir = testutil::TempDir("convert-metafiles-one");
    WriteBytes(dir / "good.emf", emftest::EmfBuilder().Bytes());
    testutil::WriteFile(dir / "damaged.emf", "not a picture");
    metafile::TConvertMetafilesSettings s;
    s.Files = {(dir / "good.emf").string(), (dir / "damaged.emf").string()};
    s.Output = (dir / "all.pdf").string();
    metafile::TConvertMetafilesResult r = metafile::ConvertMetafiles(s);
    ASSERT_EQ(r.Files.size(), 2u);
    for (const metafile::TMetafileOutcome& o : r.Files) {
        EXPECT_FALSE(o.Ok);
        EXPECT_NE(o.Message.find("damaged.emf"), std::string::npos) << o.Message;
        EXPECT_EQ(o.Output, s.Output);
    }
    EXPECT_FALSE(fs::exists(dir / "all.pdf"));

    s.Files.pop_back();
    r = metafile::ConvertMetafiles(s);
    ASSERT_EQ(r.Files.size(), 1u);
    EXPECT_TRUE(r.Files[0].Ok) << r.Files[0].Message;
    EXPECT_FALSE(r.Files[0].Counted);  // not asked to count
    EXPECT_TRUE(fs::exists(dir / "all.pdf"));
}

// Two files of one name would write one PDF twice; the second is refused.
TEST(ConvertMetafiles, SecondFileOfOneOutputIsRefused) {
    const fs::path dir = testutil::TempDir("convert-metafiles-twice");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    WriteBytes(dir / "a" / "x.emf", emftest::EmfBuilder().Bytes());
    WriteBytes(dir / "b" / "x.emf", emftest::EmfBuilder().Bytes());
    metafile::TConvertMetafilesSettings s;
    s.Files = {(dir / "a" / "x.emf").string(), (dir / "b" / "x.emf").string()};
    s.OutputDir = dir.string();
    const metafile::TConvertMetafilesResult r = metafile::ConvertMetafiles(s);
    ASSERT_EQ(r.Files.size(), 2u);
    EXPECT_TRUE(r.Files[0].Ok) << r.Files[0].Message;
    EXPECT_FALSE(r.Files[1].Ok);
    EXPECT_EQ(r.Files[1].Message,
              "its output " + (dir / "x.pdf").string() + " is that of " + s.Files[0]);
}

TEST(ConvertMetafiles, OutputFolderThatCannotBeMadeStopsTheRun) {
    const fs::path dir = testutil::TempDir("convert-metafiles-folder");
    testutil::WriteFile(dir / "file", "");
    metafile::TConvertMetafilesSettings s;
    s.Files = {(dir / "x.emf").string()};
    s.OutputDir = (dir / "file" / "out").string();
    const metafile::TConvertMetafilesResult r = metafile::ConvertMetafiles(s);
    EXPECT_NE(r.Problem.find("cannot create the output folder \"" + s.OutputDir + "\": "),
              std::string::npos)
        << r.Problem;
    EXPECT_TRUE(r.Files.empty());
}

// The page is the frame's size, the drawing's when the frame is unusable or displaced
// from it, never above the largest page side; nothing to size a page by refuses it.
TEST(ConvertMetafiles, PageSizeRule) {
    struct Case {
        const char* name;
        RectL frame;   // hundredths of a millimetre
        RectL bounds;  // 96-dpi pixels
        bool sized;
        int32_t width, height;
    };
    const int32_t kMax = int32_t{kMaxPageSide};
    const Case cases[] = {
        {"frame 10 by 5 cm", {1000, 500, 11000, 5500}, {38, 19, 415, 207}, true, 283, 142},
        {"frame displaced from the drawing",
         {0, 0, 10583, 5292},
         {0, -199, 399, 0},
         true,
         300,
         150},
        {"frame cropping the drawing", {0, 0, 5292, 2646}, {0, -199, 399, 0}, true, 150, 75},
        {"frame under a point wide", {0, 0, 35, 2646}, {0, 0, 99, 49}, true, 75, 38},
        {"no frame", {0, 0, 0, 0}, {0, 0, 99, 49}, true, 75, 38},
        {"frame beyond the largest page",
         {0, 0, 1000000, 600000},
         {0, 0, 99, 49},
         true,
         kMax,
         kMax},
        {"neither frame nor bounds", {0, 0, 0, 0}, {0, 0, -1, -1}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emftest::EmfBuilder b;
        b.frame = c.frame;
        b.bounds = c.bounds;
        const EmfFile file = EmfFile::FromMemory(b.Bytes());
        TPDFDocument doc;
        std::ostringstream out;
        doc.OutputStream = &out;
        doc.BeginDoc();
        TEMWParser parser(*doc.CurrentPage(),
                          {.FrameAtTopLeft = metafile::FrameUsable(file.Header())});
        parser.SetMetafile(file);
        int32_t width = 0, height = 0;
        EXPECT_EQ(metafile::PageSize(file.Header(), parser, width, height), c.sized);
        if (c.sized) {
            EXPECT_EQ(width, c.width);
            EXPECT_EQ(height, c.height);
        }
        doc.Abort();
    }
}

}  // namespace

namespace {

// The file's bytes without the creation and change dates and the file identifier, which
// follow the clock.
std::string WithoutDates(std::string pdf) {
    static const std::regex dated(
        R"(/(CreationDate|ModDate) \([^)]*\)|/ID \[<[0-9A-Fa-f]*> ?<[0-9A-Fa-f]*>\])");
    return std::regex_replace(pdf, dated, "");
}

}  // namespace

// Several files at once: each PDF is what a run of one at a time writes, a missing file
// among them is refused alone, and the outcomes are told in the order of the files.
TEST(ConvertMetafiles, FilesSideBySideOnWorkers) {
    const fs::path dir = testutil::TempDir("convert-metafiles-jobs");
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        emftest::EmfBuilder b;
        b.Font(1, -20 - 4 * i, 400, u"DejaVu Sans");
        b.Record(EMR_SELECTOBJECT, {1});
        const std::vector<uint8_t> text =
            Utf16LeBytes(u"File " + std::u16string(1, static_cast<char16_t>(u'A' + i)));
        EmfExtTextOut t;
        t.ptlReference = {10, 10 + 5 * i};
        t.nChars = static_cast<uint32_t>(text.size() / 2);
        t.text = text;
        const std::vector<uint8_t> record = EncodeEmfExtTextOutW(t);
        b.Raw(std::string(record.begin(), record.end()));
        b.Record(EMR_RECTANGLE, {uint32_t(5 * i), 40, 90, 90});
        files.push_back((dir / ("f" + std::to_string(i) + ".emf")).string());
        WriteBytes(files.back(), b.Bytes());
    }
    files.insert(files.begin() + 3, (dir / "missing.emf").string());

    std::vector<std::string> written[2];
    for (int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        fs::remove_all(dir / "out");
        metafile::TConvertMetafilesSettings s;
        s.Files = files;
        s.OutputDir = (dir / "out").string();
        s.Jobs = jobs;
        std::vector<std::string> told;
        s.OnOutcome = [&](const metafile::TMetafileOutcome& o) { told.push_back(o.File); };
        const metafile::TConvertMetafilesResult r = metafile::ConvertMetafiles(s);
        EXPECT_EQ(told, files);
        ASSERT_EQ(r.Files.size(), files.size());
        for (size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(r.Files[i].Ok, i != 3) << r.Files[i].File << ": " << r.Files[i].Message;
            if (r.Files[i].Ok)
                written[jobs == 1 ? 0 : 1].push_back(
                    WithoutDates(testutil::ReadFile(r.Files[i].Output)));
        }
    }
    ASSERT_EQ(written[0].size(), 6u);
    EXPECT_EQ(written[0], written[1]);
    EXPECT_NE(written[0][0], written[0][1]);
}
