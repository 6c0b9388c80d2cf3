// Font files read in place: the shared mapping, the table-by-table reading kept for files
// that cannot be mapped, and a file that changes while the process holds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "TestUtil.h"
#include "pdf/fonts/pdfttfcodes.h"
#include "platform/Errors.h"
#include "platform/FontFile.h"
#include "platform/FontFileBytes.h"
#include "platform/Fonts.h"

namespace {

using platform::FaceOnDisk;
using platform::FontBytes;
using platform::SfntTag;

std::string SourceFile(const std::string& relative) {
    return std::string(FOLIMER_SOURCE_DIR) + "/" + relative;
}

// Both ways of reading a face give what the directory parser finds in the whole file:
// the same faces, the same tables, the same bytes. Damaged files are refused alike.
TEST(FontFileBytes, MappedAndReadFacesAgreeWithTheWholeFile) {
    const std::vector<std::string> files = {
        "/usr/share/fonts/truetype/arphic/uming.ttc",  // a collection: later faces too
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        SourceFile("fuzz/corpus/ansisubset/test2048-cut-half.ttf"),
        SourceFile("fuzz/corpus/ansisubset/test2048-cut-directory.ttf"),
        SourceFile("fuzz/corpus/ansisubset/test256-flipped.ttf"),
    };
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const std::vector<uint8_t> whole = fonttest::ReadBinary(path);
        ASSERT_FALSE(whole.empty());
        for (int index = 0; index < std::max(platform::SfntFaceCount(whole), 1) + 1; ++index) {
            SCOPED_TRACE(index);
            const std::optional<platform::SfntFace> parsed =
                platform::SfntFace::Parse(whole, index);
            const std::optional<FaceOnDisk> mapped = FaceOnDisk::Open(path, index);
            const std::optional<FaceOnDisk> read = FaceOnDisk::Read(path, index);
            ASSERT_EQ(mapped.has_value(), parsed.has_value());
            ASSERT_EQ(read.has_value(), parsed.has_value());
            if (!parsed) continue;
            EXPECT_TRUE(mapped->Mapped());
            EXPECT_FALSE(read->Mapped());
            ASSERT_EQ(mapped->Tables().size(), parsed->Tables().size());
            ASSERT_EQ(read->Tables().size(), parsed->Tables().size());
            for (const platform::SfntTableRecord& rec : parsed->Tables()) {
                const std::span<const uint8_t> expected = parsed->Table(rec.tableTag);
                FontBytes fromMap, fromRead;
                ASSERT_TRUE(mapped->Table(rec.tableTag, fromMap));
                ASSERT_TRUE(read->Table(rec.tableTag, fromRead));
                EXPECT_TRUE(std::ranges::equal(fromMap, expected)) << rec.tableTag;
                EXPECT_TRUE(std::ranges::equal(fromRead, expected)) << rec.tableTag;
            }
            FontBytes none;
            EXPECT_FALSE(mapped->Table(SfntTag("zzzz"), none));
            EXPECT_FALSE(read->Table(SfntTag("zzzz"), none));
        }
    }
    EXPECT_FALSE(FaceOnDisk::Open("/nonexistent/font.ttf", 0));
    EXPECT_FALSE(FaceOnDisk::Open("/usr/share/fonts", 0));  // a folder
}

// Every face and every document of the process reads one mapping of a file; the tables of
// a face are views into it, not copies.
TEST(FontFileBytes, OneMappingPerFileSharedByFacesAndTables) {
    const std::string path = "/usr/share/fonts/truetype/arphic/uming.ttc";
    const std::optional<FontBytes> first = platform::MapFontFile(path);
    const std::optional<FontBytes> second = platform::MapFontFile(path);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data(), second->data());
    EXPECT_EQ(first->size(), std::filesystem::file_size(path));

    const std::optional<FaceOnDisk> face0 = FaceOnDisk::Open(path, 0),
                                    face1 = FaceOnDisk::Open(path, 1);
    ASSERT_TRUE(face0 && face1);
    EXPECT_EQ(face0->Mapped()->data(), first->data());
    EXPECT_EQ(face1->Mapped()->data(), first->data());
    FontBytes glyf;
    ASSERT_TRUE(face1->Table(SfntTag("glyf"), glyf));
    EXPECT_EQ(glyf.data(), first->data() + face1->Find(SfntTag("glyf"))->offset);

    // The selected face of a family goes the same way.
    FontBytes cmap;
    ASSERT_TRUE(platform::GetFontData("AR PL UMing CN", 0, SfntTag("cmap"), cmap));
    EXPECT_GE(cmap.data(), first->data());
    EXPECT_LE(cmap.data() + cmap.size(), first->data() + first->size());
}

// A file replaced by another (as a package update does) is mapped anew for later readers,
// while those that hold the old one keep reading its old bytes. One cut short in place is
// refused from then on, by the faces opened before and after alike.
TEST(FontFileBytes, FileChangedWhileHeld) {
    const std::filesystem::path dir = testutil::TempDir("font-bytes");
    const std::filesystem::path gen = fonttest::GeneratedFontDir();
    ASSERT_FALSE(gen.empty());
    const std::string path = (dir / "face.ttf").string();
    std::filesystem::copy_file(gen / "test2048.ttf", path);
    const std::vector<uint8_t> before = fonttest::ReadBinary(path);

    const std::optional<FaceOnDisk> old = FaceOnDisk::Open(path, 0);
    ASSERT_TRUE(old);
    FontBytes oldHead;
    ASSERT_TRUE(old->Table(SfntTag("head"), oldHead));

    // Replaced: a new file renamed over the old name.
    std::filesystem::copy_file(gen / "test256.ttf", dir / "new.ttf");
    std::filesystem::rename(dir / "new.ttf", path);
    const std::vector<uint8_t> after = fonttest::ReadBinary(path);
    const std::optional<FaceOnDisk> fresh = FaceOnDisk::Open(path, 0);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->Mapped()->data(), old->Mapped()->data());
    EXPECT_TRUE(std::ranges::equal(*fresh->Mapped(), after));
    EXPECT_TRUE(std::ranges::equal(*old->Mapped(), before));
    FontBytes glyf;
    EXPECT_TRUE(old->Table(SfntTag("glyf"), glyf));
    EXPECT_TRUE(
        std::ranges::equal(oldHead, platform::SfntFace::Parse(before)->Table(SfntTag("head"))));

    // Cut short in place: the mapping of it must not be read past the new end.
    std::filesystem::resize_file(path, after.size() / 2);
    EXPECT_FALSE(fresh->Table(SfntTag("glyf"), glyf));
    EXPECT_FALSE(fresh->Table(SfntTag("head"), glyf));
    EXPECT_FALSE(FaceOnDisk::Open(path, 0));         // its directory now points past the end
    EXPECT_TRUE(old->Table(SfntTag("glyf"), glyf));  // the replaced file is whole
    std::filesystem::remove_all(dir);
}

// A font file cut short while a document uses it: writing the font program ends in the
// font error, not in a fault reading the mapping.
TEST(FontFileBytes, FontCutShortBeforeTheProgramIsWritten) {
    const std::filesystem::path dir = testutil::TempDir("font-bytes-cut");
    const std::filesystem::path gen = fonttest::GeneratedFontDir();
    ASSERT_FALSE(gen.empty());
    const std::string path = (dir / "test2048.ttf").string();
    std::filesystem::copy_file(gen / "test2048.ttf", path);
    ASSERT_TRUE(platform::AddFontResource(path));
    struct Registered {
        std::string path;
        ~Registered() { EXPECT_TRUE(platform::RemoveFontResource(path)); }
    } registered{path};

    TTTFData font("Test2048", 0);
    font.UseCodePoint(U'A');
    std::string whole;
    TTTFData("Test2048", 0).WriteSubset(whole);  // the face as it was can be written
    EXPECT_FALSE(whole.empty());
    std::filesystem::resize_file(path, 100);
    std::string program;
    try {
        font.WriteSubset(program);
        ADD_FAILURE() << "the program of a font cut short was written";
    } catch (const EVellaryError& e) {
        EXPECT_STREQ(e.what(), "Cannot recieve data from font");
    }
}

}  // namespace
