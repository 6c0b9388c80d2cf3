// The metafile reader: the header, the walk over records, and the typed views, on
// metafiles built byte by byte, sound and damaged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "EmfBuilder.h"
#include "TestUtil.h"
#include "metafile/records/EmfReader.h"
#include "metafile/records/EmfRecords.h"

using namespace platform;
using emftest::EmfBuilder;
using emftest::F;
using emftest::I;

namespace {

// Packs each value as four little-endian bytes, in order, so a test can hand-build a whole record
// for Raw(). For example, Le32({EMR_SAVEDC, 8}) is eight bytes: the type word, then a size of 8.
std::string Le32(std::initializer_list<uint32_t> values) {
    std::string s;
    for (uint32_t v : values) PutU32LE(s, v);
    return s;
}

// Returns the first record of the given type. When there is none it throws, so the test fails with
// the record's name instead of reading past the end of the list.
const EmfRecord& Only(const EmfFile& f, uint32_t type) {
    for (const EmfRecord& r : f.Records())
        if (r.iType == type) return r;
    throw std::runtime_error("no record " + EmfRecordName(type));
}

TEST(EmfReader, HeaderFieldsAndExtensionsComeBackAsWritten) {
    EmfBuilder b;
    b.bounds = {-5, 10, 300, 200};
    b.frame = {0, 0, 7938, 5292};
    b.nHandles = 12;
    b.device = {1280, 1024};
    b.millimeters = {320, 240};
    // The explicit length of 13 keeps both embedded zero terminators; built from the literal
    // alone, the string would stop after "Chart".
    b.description = std::u16string(u"Chart\0Sheet1\0", 13);
    b.Record(EMR_SETMAPMODE, {7});
    const EmfFile f = EmfFile::FromMemory(b.Bytes(), "chart.emf");
    const EmfHeader& h = f.Header();
    EXPECT_EQ(h.rclBounds, (RectL{-5, 10, 300, 200}));
    EXPECT_EQ(h.rclFrame, (RectL{0, 0, 7938, 5292}));
    EXPECT_EQ(h.dSignature, ENHMETA_SIGNATURE);
    EXPECT_EQ(h.nVersion, 0x10000u);
    EXPECT_EQ(h.nBytes, f.Data().size());
    EXPECT_EQ(h.nHandles, 12);
    EXPECT_EQ(h.szlDevice, (SizeL{1280, 1024}));
    EXPECT_EQ(h.szlMillimeters, (SizeL{320, 240}));
    EXPECT_EQ(h.nDescription, 13u);
    // 108 is the 88-byte base header plus the 12 bytes of the first extension and the 8 of the
    // second. The description therefore starts right after the extended header.
    EXPECT_EQ(h.offDescription, 108u);
    EXPECT_EQ(h.description, std::u16string(u"Chart\0Sheet1\0", 13));
    EXPECT_TRUE(h.hasExtension1);
    EXPECT_TRUE(h.hasExtension2);
    // The micrometre size is derived from the millimetre size: 320 mm × 1000 = 320000.
    EXPECT_EQ(h.szlMicrometers, (SizeL{320000, 240000}));
    // Three records: the header, the one SETMAPMODE, and the EMR_EOF that Bytes() closes the data
    // with.
    ASSERT_EQ(f.Records().size(), 3u);
    EXPECT_EQ(f.Records()[0].iType, EMR_HEADER);
    EXPECT_EQ(f.Records()[1].iType, EMR_SETMAPMODE);
    // Offsets count from the start of the data, so the second record starts exactly where the
    // header record ends.
    EXPECT_EQ(f.Records()[1].Offset, f.Records()[0].Size());
    EXPECT_EQ(f.Records()[2].iType, EMR_EOF);
    EXPECT_EQ(f.Problem(), "");
}

TEST(EmfReader, ABaseHeaderHasNoExtensionsAndADescriptionOutsideItIsDropped) {
    std::vector<uint8_t> bytes = EmfBuilder().Bytes();
    // Cut the header to the 88-byte base form: the description offset (0) and the
    // extension fields go with it.
    bytes.erase(bytes.begin() + 88, bytes.begin() + 108);
    // Byte 4 is the low byte of the header record's size. The builder's 108 fits in one byte, so
    // writing 88 shortens the record to the base form.
    bytes[4] = 88;
    // Byte 60 is nDescription. 200 UTF-16 characters at offset 80 would need 400 bytes past an
    // 88-byte record, so the reader must drop the description rather than read into the next
    // record.
    bytes[60] = 200;  // nDescription beyond the record
    bytes[64] = 80;
    const EmfFile f = EmfFile::FromMemory(bytes);
    EXPECT_FALSE(f.Header().hasExtension1);
    EXPECT_FALSE(f.Header().hasExtension2);
    EXPECT_EQ(f.Header().description, u"");
    // The header is still usable: its record and EMR_EOF make up the two records.
    EXPECT_EQ(f.Records().size(), 2u);
}

TEST(EmfReader, DataThatIsNotAMetafileIsRefusedWithTheFileName) {
    std::vector<uint8_t> good = EmfBuilder().Bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The empty buffer and five bytes of text are both shorter than any header.
    std::vector<Case> cases = {{"empty", {}}, {"text", {'h', 'e', 'l', 'l', 'o'}}};
    auto damaged = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = good;
        b[at] = v;
        return b;
    };
    // The first record must be EMR_HEADER, whose type is 1; a type of 2 is refused.
    cases.push_back({"first record type", damaged(0, 2)});
    cases.push_back({"signature", damaged(40, 'X')});
    cases.push_back({"header size not a multiple of 4", damaged(4, 109)});
    cases.push_back({"header size below 88", damaged(4, 84)});
    // Byte 5 is the second byte of the header size: 0x40 turns 108 (0x6C) into 0x406C = 16492
    // bytes, far beyond the data.
    cases.push_back({"header size beyond the data", damaged(5, 0x40)});
    // Sixty bytes hold the record type and size but end before the 88-byte base header does.
    cases.push_back(
        {"cut inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 60)});
    for (const Case& c : cases) {
        try {
            EmfFile::FromMemory(c.bytes, "picture.emf");
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const EMetafileError& e) {
            // Every case is refused with the same message, prefixed by the name passed to
            // FromMemory.
            EXPECT_NE(std::string(e.what()).find("picture.emf: not an enhanced metafile"),
                      std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(EmfReader, LoadNamesTheFileItCannotReadOrUse) {
    const std::filesystem::path dir = testutil::TempDir("emf-load");
    const std::string missing = (dir / "missing.emf").string();
    EXPECT_THROW(
        {
            try {
                EmfFile::Load(missing);
            } catch (const EMetafileError& e) {
                EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
                // Rethrown so that EXPECT_THROW also sees that the error type is EMetafileError.
                throw;
            }
        },
        EMetafileError);
    const std::string text = (dir / "notes.emf").string();
    // Its first four bytes are ASCII letters, so the first record type is not EMR_HEADER.
    std::ofstream(text) << "not a picture at all, only words and more words to fill a header";
    try {
        EmfFile::Load(text);
        ADD_FAILURE() << "a text file was accepted";
    } catch (const EMetafileError& e) {
        EXPECT_NE(std::string(e.what()).find(text + ": not an enhanced metafile"),
                  std::string::npos);
    }
    const std::string good = (dir / "good.emf").string();
    // The header, the SAVEDC and the closing EMR_EOF give the three records counted below.
    const std::vector<uint8_t> bytes = EmfBuilder().Record(EMR_SAVEDC, {}).Bytes();
    // Binary mode writes the bytes unchanged.
    std::ofstream(good, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_EQ(EmfFile::Load(good).Records().size(), 3u);
}

// A record whose size cannot be trusted ends the walk: what came before it stays.
TEST(EmfReader, ADamagedRecordSizeEndsTheWalkThere) {
    struct Case {
        const char* what;
        std::string record;
        const char* problem;
    };
    // The damaged record sits between a good SETMAPMODE and a good SETBKMODE. 0xFFFFFFFC is a size
    // whose addition to any offset would pass 2^32 in 32-bit arithmetic.
    const Case cases[] = {
        {"size not a multiple of 4", Le32({EMR_SETBKMODE, 10, 1}), "EMR_SETBKMODE at"},
        {"size below 8", Le32({EMR_SAVEDC, 4, 0}), "EMR_SAVEDC at"},
        {"size 0", Le32({EMR_SAVEDC, 0}), "damaged size 0"},
        {"size beyond the data", Le32({EMR_SETBKMODE, 0x1000, 1}), "damaged size 4096"},
        {"size near 4 GiB", Le32({EMR_SETBKMODE, 0xFFFFFFFC, 1}), "damaged size 4294967292"},
    };
    for (const Case& c : cases) {
        EmfBuilder b;
        b.Record(EMR_SETMAPMODE, {8}).Raw(c.record).Record(EMR_SETBKMODE, {2});
        const EmfFile f = EmfFile::FromMemory(b.Bytes());
        // Only the header and SETMAPMODE survive: the damaged record, the SETBKMODE after it and
        // EMR_EOF are all lost.
        ASSERT_EQ(f.Records().size(), 2u) << c.what;
        EXPECT_EQ(f.Records()[1].iType, EMR_SETMAPMODE) << c.what;
        // The problem text either names the record type and its offset, or gives the damaged size
        // in decimal.
        EXPECT_NE(f.Problem().find(c.problem), std::string::npos) << c.what << ": " << f.Problem();
    }
    // Bytes(false) leaves out EMR_EOF. The three trailing bytes are too few to hold a record's
    // type and size, which must be reported as data cut short.
    std::vector<uint8_t> cut = EmfBuilder().Record(EMR_SETMAPMODE, {8}).Bytes(false);
    cut.insert(cut.end(), {0x11, 0, 0});
    const EmfFile f = EmfFile::FromMemory(cut);
    EXPECT_EQ(f.Records().size(), 2u);
    EXPECT_NE(f.Problem().find("cut short"), std::string::npos) << f.Problem();
}

TEST(EmfReader, TheWalkStopsAtEofAndReportsAMissingOne) {
    std::vector<uint8_t> bytes = EmfBuilder().Record(EMR_SAVEDC, {}).Bytes();
    // Two well-formed SAVEDC records placed after EMR_EOF must be ignored: they are neither
    // counted nor reported.
    const std::string junk = Le32({EMR_SAVEDC, 8, EMR_SAVEDC, 8});
    bytes.insert(bytes.end(), junk.begin(), junk.end());
    const EmfFile f = EmfFile::FromMemory(bytes);
    EXPECT_EQ(f.Records().size(), 3u);
    EXPECT_EQ(f.Problem(), "");
    // Without EMR_EOF the walk still keeps every whole record, here the header and SAVEDC, and
    // names what is missing.
    const EmfFile open = EmfFile::FromMemory(EmfBuilder().Record(EMR_SAVEDC, {}).Bytes(false));
    EXPECT_EQ(open.Records().size(), 2u);
    EXPECT_EQ(open.Problem(), "no EMR_EOF record before the end of the data");
}

TEST(EmfRecords, PolyPointsOfBothWidthsAreCheckedAgainstTheRecord) {
    EmfBuilder b;
    // After the four bounds values come a count of 2 and two 32-bit points, (-3, 4) and (5, -6).
    b.Record(EMR_POLYLINE, {0, 0, 10, 10, 2, I(-3), 4, 5, I(-6)});
    // Each 16-bit point packs x in the low half and y in the high half: 0xFFFD and 4 give (-3, 4),
    // 5 and 0xFFFA give (5, -6), and the lone 7 gives (7, 0).
    b.Record(EMR_POLYGON16, {0, 0, 10, 10, 3, (4u << 16) | 0xFFFDu, (0xFFFAu << 16) | 5, 7});
    b.Record(EMR_POLYBEZIER, {0, 0, 10, 10, 3, 1, 2});           // 3 points claimed, 1 present
    b.Record(EMR_POLYLINE16, {0, 0, 10, 10, 0xFFFFFFFF, 1, 2});  // a count that would wrap
    b.Record(EMR_POLYLINETO, {0, 0, 10});                        // no count at all
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    const auto& recs = f.Records();
    const EmfPoly line = ReadEmfPoly(recs[1]);
    EXPECT_EQ(line.rclBounds, (RectL{0, 0, 10, 10}));
    EXPECT_EQ(line.points, (std::vector<PointL>{{-3, 4}, {5, -6}}));
    const EmfPoly poly16 = ReadEmfPoly(recs[2]);
    EXPECT_EQ(poly16.points, (std::vector<PointL>{{-3, 4}, {5, -6}, {7, 0}}));
    EXPECT_THROW(ReadEmfPoly(recs[3]), EReadError);
    EXPECT_THROW(ReadEmfPoly(recs[4]), EReadError);
    EXPECT_THROW(ReadEmfPoly(recs[5]), EReadError);
}

TEST(EmfRecords, PolyPolygonCountsMustFitThePointsPresent) {
    EmfBuilder b;
    // Two polygons of 2 and 1 points.
    b.Record(EMR_POLYPOLYGON, {0, 0, 9, 9, 2, 3, 2, 1, 1, 1, 2, 2, 3, 3});
    // The counts claim 5 points of the 3 present.
    b.Record(EMR_POLYPOLYLINE, {0, 0, 9, 9, 2, 3, 4, 1, 1, 1, 2, 2, 3, 3});
    // Counts that add up past 2^32 must not wrap to a small total.
    b.Record(EMR_POLYPOLYLINE16, {0, 0, 9, 9, 2, 1, 0xFFFFFFFF, 2, 0});
    // A polygon count far beyond the record.
    b.Record(EMR_POLYPOLYGON16, {0, 0, 9, 9, 0x40000000, 0});
    // Layout after the bounds: the polygon count, the total point count, one count per polygon,
    // then the points. The first record gives 2 + 1 = 3, matching its total. In the third record,
    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits, the very total it claims, so the check must add in
    // wider arithmetic. The fourth would need 4 GiB of counts.
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    const EmfPolyPoly pp = ReadEmfPolyPoly(f.Records()[1]);
    EXPECT_EQ(pp.counts, (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(pp.points, (std::vector<PointL>{{1, 1}, {2, 2}, {3, 3}}));
    for (size_t i = 2; i <= 4; ++i) EXPECT_THROW(ReadEmfPolyPoly(f.Records()[i]), EReadError) << i;
}

TEST(EmfRecords, PolyDrawNeedsATypeBytePerPoint) {
    EmfBuilder b;
    // After the count of 2 and the points, the type bytes 6 and 2 come packed low byte first into
    // 0x00000206; the two zero bytes pad to a word.
    b.Record(EMR_POLYDRAW, {0, 0, 9, 9, 2, 1, 2, 3, 4, 0x00000206});
    // Two 16-bit points, (1, 2) and (3, 4), fill the record, leaving no room for their two type
    // bytes.
    b.Record(EMR_POLYDRAW16, {0, 0, 9, 9, 2, 0x00020001, 0x00040003});  // the types are missing
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    const EmfPolyDraw pd = ReadEmfPolyDraw(f.Records()[1]);
    EXPECT_EQ(pd.points, (std::vector<PointL>{{1, 2}, {3, 4}}));
    EXPECT_EQ(pd.types, (std::vector<uint8_t>{6, 2}));
    EXPECT_THROW(ReadEmfPolyDraw(f.Records()[2]), EReadError);
}

TEST(EmfRecords, ObjectCreationRecords) {
    EmfBuilder b;
    // The handle index, style, width (x, then an unused y), and colour: read as LogPen{2, 5,
    // 0xFF}.
    b.Record(EMR_CREATEPEN, {3, 2, 5, 0, 0x0000FF});
    // The handle, four zero bitmap offsets and sizes, then style, width, brush style, colour and
    // hatch. Last comes a count of 2 dash entries, 6 and 2.
    b.Record(EMR_EXTCREATEPEN, {4, 0, 0, 0, 0, 0x00010207, 7, 0, 0x00FF00, 0, 2, 6, 2});
    b.Record(EMR_EXTCREATEPEN, {4, 0, 0, 0, 0, 0x00010207, 7, 0, 0x00FF00, 0, 1000});
    b.Record(EMR_CREATEBRUSHINDIRECT, {5, 2, 0x123456, 3});
    // The font's handle index is 6 and its height is -24.
    b.Font(6, -24, 700, u"Times New Roman");
    b.Record(EMR_CREATEBRUSHINDIRECT, {5, 2});  // cut short
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    const auto& r = f.Records();
    const EmfCreatePen pen = ReadEmfCreatePen(r[1]);
    EXPECT_EQ(pen.ihPen, 3u);
    EXPECT_EQ(pen.pen, (LogPen{2, 5, 0xFF}));
    const EmfCreatePen ext = ReadEmfCreatePen(r[2]);
    EXPECT_EQ(ext.ihPen, 4u);
    EXPECT_EQ(ext.pen, (LogPen{0x00010207, 7, 0x00FF00}));
    EXPECT_EQ(ext.styleEntries, (std::vector<uint32_t>{6, 2}));
    EXPECT_THROW(ReadEmfCreatePen(r[3]), EReadError);  // 1000 dash entries claimed
    const EmfCreateBrush brush = ReadEmfCreateBrush(r[4]);
    EXPECT_EQ(brush.ihBrush, 5u);
    EXPECT_EQ(brush.brush, (LogBrush{2, 0x123456, 3}));
    const EmfCreateFont font = ReadEmfCreateFont(r[5]);
    EXPECT_EQ(font.ihFont, 6u);
    EXPECT_EQ(font.font.lfHeight, -24);
    EXPECT_EQ(font.font.lfWeight, 700);
    EXPECT_EQ(font.font.lfFaceName, u"Times New Roman");
    EXPECT_THROW(ReadEmfCreateBrush(r[6]), EReadError);
}

// An EMR_STRETCHDIBITS with a 2×2 24-bit bitmap whose header and bits sit at the given
// offsets.
std::string StretchDibits(uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
                          int32_t height = 2) {
    // The fixed part is 20 words (80 bytes), with the bitmap header at 80 and the bits at 120. A
    // 2-pixel 24-bit row is 6 bytes padded to 8, so two rows take 16 bytes and the record is 136.
    std::string r =
        Le32({EMR_STRETCHDIBITS, 80 + 40 + 16, 0, 0,        1, 1, 0, 0, 0, 0, 2, 2, offBmi, cbBmi,
              offBits,           cbBits,       0, 0xCC0020, 2, 2});
    // The bitmap header: its size of 40, width 2, the height, one plane and 24 bits per pixel in a
    // single word, then 16 as the image size.
    r += Le32({40, 2, I(height), (24u << 16) | 1, 0, 16, 0, 0, 0, 0});
    r += std::string(16, '\x7F');
    return r;
}

TEST(EmfRecords, BitmapHeadersAndBitsMustLieInsideTheRecord) {
    EmfBuilder b;
    b.Raw(StretchDibits(80, 40, 120, 16));
    b.Raw(StretchDibits(80, 40, 120, 8));           // half the scan lines
    b.Raw(StretchDibits(80, 40, 120, 17));          // bits run past the record
    b.Raw(StretchDibits(0xFFFFFFF0, 40, 120, 16));  // header offset that would wrap
    b.Raw(StretchDibits(80, 20, 120, 16));          // header shorter than its own size
    // A height of INT32_MIN has no positive counterpart in 32 bits, so the reader returns a view
    // but must not call its bits complete.
    b.Raw(StretchDibits(80, 40, 120, 16, INT32_MIN));
    b.Record(EMR_BITBLT,
             {0, 0, 9, 9, 0, 0, 9, 9, 0xF00021, 0, 0, 0,
              0, 0, 0, 0, 0, 0, 0, 0, 0,        0, 0});  // pattern copy, no source bitmap
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    const auto& r = f.Records();
    const std::optional<EmfDib> dib = ReadEmfDib(r[1]);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->biWidth, 2);
    EXPECT_EQ(dib->biHeight, 2);
    EXPECT_EQ(dib->biBitCount, 24);
    EXPECT_EQ(dib->bmi.size(), 40u);
    EXPECT_EQ(dib->bits.size(), 16u);
    EXPECT_TRUE(dib->bitsComplete);
    // Eight bytes of bits are still inside the record, so the view is returned; only the
    // completeness flag tells that half the rows are missing.
    EXPECT_FALSE(ReadEmfDib(r[2])->bitsComplete);
    EXPECT_THROW(ReadEmfDib(r[3]), EReadError);
    EXPECT_THROW(ReadEmfDib(r[4]), EReadError);
    EXPECT_THROW(ReadEmfDib(r[5]), EReadError);
    EXPECT_FALSE(ReadEmfDib(r[6])->bitsComplete);
    EXPECT_FALSE(ReadEmfDib(r[7]).has_value());
}

TEST(EmfRecords, TextAndAdvancesMustLieInsideTheRecord) {
    // "Hi" in UTF-16 at 76, two advances at 80.
    const std::string good =
        Le32({EMR_EXTTEXTOUTW, 88, 0, 0, 9, 9, 1, F(1), F(1), 10, 20, 2, 76, 0, 0, 0, 0, 0, 80,
              0x00690048,      7,  8});
    // Seven characters need 14 bytes from offset 76, which runs past the 88-byte record.
    const std::string badString =
        Le32({EMR_EXTTEXTOUTW, 88, 0, 0, 9, 9, 1, F(1), F(1), 10, 20, 7, 76, 0, 0, 0, 0, 0, 80,
              0x00690048,      7,  8});
    // The advances start at 84, where only 4 bytes remain. Two characters need two advances, or
    // four under the 0x2000 option flag, which is 16 bytes.
    const std::string badDx =
        Le32({EMR_EXTTEXTOUTA, 88, 0, 0, 9, 9,  1,      F(1), F(1), 10, 20, 2, 76,
              0x2000,          0,  0, 0, 0, 84, 0x6948, 7,    8});
    const EmfFile f = EmfFile::FromMemory(EmfBuilder().Raw(good).Raw(badString).Raw(badDx).Bytes());
    const EmfExtTextOut t = ReadEmfExtTextOut(f.Records()[1]);
    EXPECT_EQ(t.ptlReference, (PointL{10, 20}));
    EXPECT_EQ(t.nChars, 2u);
    // The text comes back as raw bytes: two UTF-16 characters are four bytes, with each letter in
    // the even byte.
    ASSERT_EQ(t.text.size(), 4u);
    EXPECT_EQ(t.text[0], 'H');
    EXPECT_EQ(t.text[2], 'i');
    EXPECT_EQ(t.dx, (std::vector<int32_t>{7, 8}));
    EXPECT_THROW(ReadEmfExtTextOut(f.Records()[2]), EReadError);
    EXPECT_THROW(ReadEmfExtTextOut(f.Records()[3]), EReadError);  // ETO_PDY doubles the advances
}

TEST(EmfRecords, RegionRectanglesAreCountedAgainstTheRegionData) {
    EmfBuilder b;
    // The region data size of 48, the mode, then a 32-byte header (its size, type, one rectangle,
    // a zero region size and the bounds) and the one rectangle 1,2,3,4.
    b.Record(EMR_EXTSELECTCLIPRGN, {48, 5, 32, 1, 1, 0, 0, 0, 9, 9, 1, 2, 3, 4});
    b.Record(EMR_EXTSELECTCLIPRGN, {0, 5});  // no region: removes the clip
    // The header claims 2 rectangles, which need 32 + 32 = 64 bytes of the 48 given.
    b.Record(EMR_FILLRGN, {0, 0, 9, 9, 48, 1, 32, 1, 2, 0, 0, 0, 9, 9, 1, 2, 3, 4});  // 2 claimed
    b.Record(EMR_FILLRGN, {0, 0, 9, 9, 4096, 1, 32});  // data beyond the record
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    const std::optional<EmfRegion> rgn = ReadEmfRegion(f.Records()[1]);
    ASSERT_TRUE(rgn);
    EXPECT_EQ(rgn->rects, (std::vector<RectL>{{1, 2, 3, 4}}));
    EXPECT_FALSE(ReadEmfRegion(f.Records()[2]).has_value());
    EXPECT_THROW(ReadEmfRegion(f.Records()[3]), EReadError);
    EXPECT_THROW(ReadEmfRegion(f.Records()[4]), EReadError);
}

TEST(EmfRecords, FixedPartsAreCheckedBeforeAnyField) {
    // Each record is only its type and size: every view must refuse it.
    const uint32_t types[] = {EMR_SETMAPMODE,
                              EMR_MOVETOEX,
                              EMR_RECTANGLE,
                              EMR_SCALEWINDOWEXTEX,
                              EMR_SETWORLDTRANSFORM,
                              EMR_MODIFYWORLDTRANSFORM,
                              EMR_ARC,
                              EMR_ROUNDRECT,
                              EMR_ANGLEARC,
                              EMR_SETPIXELV};
    EmfBuilder b;
    // With no parameters, each record is 8 bytes: only its type and size.
    for (uint32_t t : types) b.Record(t, {});
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    const auto& r = f.Records();
    EXPECT_THROW(EmfU32Param(r[1]), EReadError);
    EXPECT_THROW(EmfPointParam(r[2]), EReadError);
    EXPECT_THROW(EmfRectParam(r[3]), EReadError);
    EXPECT_THROW(ReadEmfScale(r[4]), EReadError);
    EXPECT_THROW(ReadEmfTransform(r[5]), EReadError);
    EXPECT_THROW(ReadEmfTransform(r[6]), EReadError);
    EXPECT_THROW(ReadEmfBoxPoints(r[7]), EReadError);
    EXPECT_THROW(ReadEmfBoxPoints(r[8]), EReadError);
    EXPECT_THROW(ReadEmfAngleArc(r[9]), EReadError);
    EXPECT_THROW(ReadEmfPixel(r[10]), EReadError);
}

TEST(EmfRecords, TransformsAndArcsReadTheirFloats) {
    EmfBuilder b;
    // Six floats for the matrix, then a mode of 3.
    b.Record(EMR_MODIFYWORLDTRANSFORM, {F(0.5f), F(-1), F(1), F(0.5f), F(10), F(-20), 3});
    b.Record(EMR_ANGLEARC, {5, 6, 7, F(30), F(-90)});
    b.Record(EMR_ARC, {0, 0, 10, 20, 1, 2, 3, 4});
    const EmfFile f = EmfFile::FromMemory(b.Bytes());
    const EmfTransform t = ReadEmfTransform(Only(f, EMR_MODIFYWORLDTRANSFORM));
    EXPECT_EQ(t.xform, (XForm{0.5f, -1, 1, 0.5f, 10, -20}));
    EXPECT_EQ(t.iMode, 3u);
    const EmfAngleArc a = ReadEmfAngleArc(Only(f, EMR_ANGLEARC));
    EXPECT_EQ(a.ptlCenter, (PointL{5, 6}));
    EXPECT_EQ(a.nRadius, 7u);
    EXPECT_EQ(a.eStartAngle, 30.f);
    EXPECT_EQ(a.eSweepAngle, -90.f);
    const EmfBoxPoints arc = ReadEmfBoxPoints(Only(f, EMR_ARC));
    EXPECT_EQ(arc.rclBox, (RectL{0, 0, 10, 20}));
    EXPECT_EQ(arc.ptlStart, (PointL{1, 2}));
    EXPECT_EQ(arc.ptlEnd, (PointL{3, 4}));
}

TEST(EmfReader, RecordNames) {
    EXPECT_EQ(EmfRecordName(EMR_HEADER), "EMR_HEADER");
    EXPECT_EQ(EmfRecordName(EMR_POLYPOLYGON16), "EMR_POLYPOLYGON16");
    EXPECT_EQ(EmfRecordName(EMR_CREATECOLORSPACEW), "EMR_CREATECOLORSPACEW");
    // A type missing from the name table comes back as EMR_# followed by the number in decimal, up
    // to the full 32-bit range.
    EXPECT_EQ(EmfRecordName(69), "EMR_#69");
    EXPECT_EQ(EmfRecordName(0xFFFFFFFF), "EMR_#4294967295");
}

}  // namespace
