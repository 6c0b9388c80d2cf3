/*
 * Typed readers turn one EmfRecord's bytes into structs for each record family. Every offset
 * counts from the start of the record, with the type at 0, the size at 4 and the parameters from
 * 8. Each reader first checks its fixed part with NeedSize, then each variable array, located by
 * counts and offsets read from the record itself, with NeedArray, before reading it. A failed
 * check throws EReadError naming the record type. A few helpers convert text between UTF-16 units
 * and little-endian bytes.
 */
#include "metafile/records/EmfRecords.h"

namespace platform {

namespace {

// The check compares against the record's own size, not the file's. For example, a 12-byte
// EMR_LINETO throws "EMR_LINETO of 12 bytes is shorter than its 16-byte fixed part".
void NeedSize(const EmfRecord& rec, uint32_t fixed) {
    if (rec.Size() < fixed)
        throw EReadError(EmfRecordName(rec.iType) + " of " + std::to_string(rec.Size()) +
                         " bytes is shorter than its " + std::to_string(fixed) +
                         "-byte fixed part");
}

// `count` items of `itemSize` bytes from `off` must lie inside the record; the product is
// taken in 64 bits so that no count wraps around.
void NeedArray(const EmfRecord& rec, uint64_t off, uint64_t count, uint64_t itemSize,
               const char* what) {
    // off is tested first so that Size() - off cannot wrap. The product is then compared with the
    // space left after off rather than off plus the product. For example, 1000 points of 8 bytes
    // at 28 in a 100-byte record need 8000 bytes, but 72 remain, so it throws.
    if (off > rec.Size() || count * itemSize > rec.Size() - off)
        throw EReadError(EmfRecordName(rec.iType) + ": " + std::to_string(count) + " " + what +
                         " at " + std::to_string(off) + " do not fit in the record of " +
                         std::to_string(rec.Size()) + " bytes");
}

RectL RectAt(const LEReader& r, size_t off) {
    return {r.S32At(off), r.S32At(off + 4), r.S32At(off + 8), r.S32At(off + 12)};
}
PointL PointAt(const LEReader& r, size_t off) { return {r.S32At(off), r.S32At(off + 4)}; }

// The check comes before the vector is sized, so a claimed count cannot allocate more points than
// the record holds. The 16-bit form stores two signed 16-bit values per 4-byte point, widened to
// PointL; the other form stores two 32-bit values in 8 bytes.
std::vector<PointL> ReadPoints(const EmfRecord& rec, size_t off, uint32_t count, bool small) {
    NeedArray(rec, off, count, small ? 4 : 8, "points");
    const LEReader r = rec.Reader();
    std::vector<PointL> points(count);
    for (uint32_t i = 0; i < count; ++i)
        points[i] = small ? PointL{r.S16At(off + 4 * i), r.S16At(off + 4 * i + 2)}
                          : PointAt(r, off + 8 * size_t(i));
    return points;
}

// Only these four types share the poly-poly layout, and ReadEmfPolyPoly refuses any other.
bool IsPolyPoly(uint32_t t) {
    return t == EMR_POLYPOLYLINE || t == EMR_POLYPOLYGON || t == EMR_POLYPOLYLINE16 ||
           t == EMR_POLYPOLYGON16;
}

}  // namespace

// A single 32-bit parameter at offset 8, so the record needs 12 bytes.
uint32_t EmfU32Param(const EmfRecord& rec) {
    NeedSize(rec, 12);
    return rec.Reader().U32At(8);
}

// The x and y values sit at 8 and 12.
PointL EmfPointParam(const EmfRecord& rec) {
    NeedSize(rec, 16);
    return PointAt(rec.Reader(), 8);
}

RectL EmfRectParam(const EmfRecord& rec) {
    NeedSize(rec, 24);
    return RectAt(rec.Reader(), 8);
}

// Four signed 32-bit values, taken in record order from 8 to 20.
EmfScale ReadEmfScale(const EmfRecord& rec) {
    NeedSize(rec, 24);
    const LEReader r = rec.Reader();
    return {r.S32At(8), r.S32At(12), r.S32At(16), r.S32At(20)};
}

// The modify record adds a 32-bit mode at 32 after the 24-byte matrix, so it needs 36 bytes rather
// than 32. The six floats are read eM11, eM12, eM21, eM22, eDx, eDy from offset 8.
EmfTransform ReadEmfTransform(const EmfRecord& rec) {
    const bool modify = rec.iType == EMR_MODIFYWORLDTRANSFORM;
    NeedSize(rec, modify ? 36 : 32);
    const LEReader r = rec.Reader();
    EmfTransform t;
    t.xform = {r.F32At(8), r.F32At(12), r.F32At(16), r.F32At(20), r.F32At(24), r.F32At(28)};
    if (modify) t.iMode = r.U32At(32);
    return t;
}

// A round rectangle carries a box and one size-like point at 24, and its third member keeps its
// default. Every other type is read as a box with two points at 24 and 32.
EmfBoxPoints ReadEmfBoxPoints(const EmfRecord& rec) {
    const LEReader r = rec.Reader();
    if (rec.iType == EMR_ROUNDRECT) {
        NeedSize(rec, 32);
        return {RectAt(r, 8), PointAt(r, 24), {}};
    }
    NeedSize(rec, 40);
    return {RectAt(r, 8), PointAt(r, 24), PointAt(r, 32)};
}

// A point at 8, an unsigned value at 16 and two floats at 20 and 24.
EmfAngleArc ReadEmfAngleArc(const EmfRecord& rec) {
    NeedSize(rec, 28);
    const LEReader r = rec.Reader();
    return {PointAt(r, 8), r.U32At(16), r.F32At(20), r.F32At(24)};
}

EmfPixel ReadEmfPixel(const EmfRecord& rec) {
    NeedSize(rec, 20);
    const LEReader r = rec.Reader();
    return {PointAt(r, 8), r.U32At(16)};
}

// This relies on the enum numbering: types 85 to 92 are exactly the 16-bit poly records, the
// poly-poly and poly-draw forms included.
bool IsEmfPoly16(uint32_t iType) { return iType >= EMR_POLYBEZIER16 && iType <= EMR_POLYDRAW16; }

// Bounds at 8, the point count at 24 and the points from 28.
EmfPoly ReadEmfPoly(const EmfRecord& rec) {
    NeedSize(rec, 28);
    const LEReader r = rec.Reader();
    return {RectAt(r, 8), ReadPoints(rec, 28, r.U32At(24), IsEmfPoly16(rec.iType))};
}

// The layout is bounds, the polygon count at 24, the total point count at 28, the per-polygon
// counts from 32, then the points. For example, with 2 polygons of 3 and 4 points and cptl 7, the
// counts fill 32 to 39 and the points start at 40.
EmfPolyPoly ReadEmfPolyPoly(const EmfRecord& rec) {
    if (!IsPolyPoly(rec.iType))
        throw EReadError(EmfRecordName(rec.iType) + " is not a poly-poly record");
    NeedSize(rec, 32);
    const LEReader r = rec.Reader();
    EmfPolyPoly pp;
    pp.rclBounds = RectAt(r, 8);
    const uint32_t nPolys = r.U32At(24);
    const uint32_t cptl = r.U32At(28);
    NeedArray(rec, 32, nPolys, 4, "point counts");
    pp.counts.resize(nPolys);
    // The sum is kept in 64 bits, so even 2^32 counts of the largest value cannot wrap. A total
    // below cptl is accepted; only one above it is refused.
    uint64_t total = 0;
    for (uint32_t i = 0; i < nPolys; ++i) {
        pp.counts[i] = r.U32At(32 + 4 * size_t(i));
        total += pp.counts[i];
    }
    if (total > cptl)
        throw EReadError(EmfRecordName(rec.iType) + ": the polygons claim " +
                         std::to_string(total) + " points of " + std::to_string(cptl));
    pp.points = ReadPoints(rec, 32 + 4 * uint64_t(nPolys), cptl, IsEmfPoly16(rec.iType));
    return pp;
}

// One type byte per point follows the points. For example, 3 points of 8 bytes put the types at 28
// + 24 = 52.
EmfPolyDraw ReadEmfPolyDraw(const EmfRecord& rec) {
    NeedSize(rec, 28);
    const LEReader r = rec.Reader();
    EmfPolyDraw pd;
    pd.rclBounds = RectAt(r, 8);
    const uint32_t count = r.U32At(24);
    const bool small = rec.iType == EMR_POLYDRAW16;
    pd.points = ReadPoints(rec, 28, count, small);
    // ReadPoints has already proved the points fit, so this product stays within the record.
    const size_t typesAt = 28 + size_t(count) * (small ? 4 : 8);
    NeedArray(rec, typesAt, count, 1, "point types");
    const std::span<const uint8_t> types = r.BytesAt(typesAt, count);
    pd.types.assign(types.begin(), types.end());
    return pd;
}

EmfCreatePen ReadEmfCreatePen(const EmfRecord& rec) {
    const LEReader r = rec.Reader();
    EmfCreatePen p;
    // The extended pen keeps its slot at 8 and its bitmap fields at 12 to 27. The pen values come
    // from 28, 32 and 40, with 36 and 44 stored apart, and the style-entry count at 48 followed by
    // the entries.
    if (rec.iType == EMR_EXTCREATEPEN) {
        NeedSize(rec, 52);
        p.ihPen = r.U32At(8);
        p.pen = {r.U32At(28), r.S32At(32), r.U32At(40)};
        p.elpBrushStyle = r.U32At(36);
        p.elpHatch = r.U32At(44);
        const uint32_t entries = r.U32At(48);
        NeedArray(rec, 52, entries, 4, "style entries");
        p.styleEntries.resize(entries);
        for (uint32_t i = 0; i < entries; ++i) p.styleEntries[i] = r.U32At(52 + 4 * size_t(i));
        return p;
    }
    // The plain pen stores its three values at 12, 16 and 24; the 32-bit value at 20 is skipped.
    NeedSize(rec, 28);
    p.ihPen = r.U32At(8);
    p.pen = {r.U32At(12), r.S32At(16), r.U32At(24)};
    return p;
}

// The slot at 8, then three 32-bit values at 12, 16 and 20.
EmfCreateBrush ReadEmfCreateBrush(const EmfRecord& rec) {
    NeedSize(rec, 24);
    const LEReader r = rec.Reader();
    return {r.U32At(8), {r.U32At(12), r.U32At(16), r.U32At(20)}};
}

EmfCreateFont ReadEmfCreateFont(const EmfRecord& rec) {
    // The slot and a LOGFONTW; writers may append the full-name fields after it.
    NeedSize(rec, 104);
    const LEReader r = rec.Reader();
    EmfCreateFont f;
    f.ihFont = r.U32At(8);
    LogFontW& lf = f.font;
    lf.lfHeight = r.S32At(12);
    lf.lfWidth = r.S32At(16);
    lf.lfEscapement = r.S32At(20);
    lf.lfOrientation = r.S32At(24);
    lf.lfWeight = r.S32At(28);
    lf.lfItalic = r.U8At(32);
    lf.lfUnderline = r.U8At(33);
    lf.lfStrikeOut = r.U8At(34);
    lf.lfCharSet = r.U8At(35);
    lf.lfOutPrecision = r.U8At(36);
    lf.lfClipPrecision = r.U8At(37);
    lf.lfQuality = r.U8At(38);
    lf.lfPitchAndFamily = r.U8At(39);
    // The name stops at its first zero unit; a name filling all 32 units has no terminator and
    // keeps every unit.
    for (size_t i = 0; i < 32; ++i) {
        const char16_t c = static_cast<char16_t>(r.U16At(40 + 2 * i));
        if (c == 0) break;
        lf.lfFaceName.push_back(c);
    }
    return f;
}

namespace {

// The bitmap whose offBmi, cbBmi, offBits and cbBits stand at `at` in a record of at least
// `fixed` bytes.
std::optional<EmfDib> DibAt(const EmfRecord& rec, size_t at, uint32_t fixed) {
    NeedSize(rec, fixed);
    const LEReader r = rec.Reader();
    const uint32_t offBmi = r.U32At(at), cbBmi = r.U32At(at + 4);
    const uint32_t offBits = r.U32At(at + 8), cbBits = r.U32At(at + 12);
    // A zero header size means the record has no bitmap; the other three fields are then not
    // checked.
    if (cbBmi == 0) return std::nullopt;
    NeedArray(rec, offBmi, cbBmi, 1, "bytes of bitmap header");
    NeedArray(rec, offBits, cbBits, 1, "bytes of bitmap bits");
    EmfDib dib;
    dib.bmi = r.BytesAt(offBmi, cbBmi);
    dib.bits = r.BytesAt(offBits, cbBits);
    const LEReader h(dib.bmi);
    dib.biSize = h.U32At(0);
    // The 12-byte core header holds a 16-bit width and height and the bit count at 10. Other
    // headers must be at least 40 bytes and no larger than cbBmi, with 32-bit signed dimensions.
    if (dib.biSize == 12) {  // BITMAPCOREHEADER
        dib.biWidth = h.U16At(4);
        dib.biHeight = h.U16At(6);
        dib.biBitCount = h.U16At(10);
    } else if (dib.biSize >= 40 && dib.biSize <= cbBmi) {
        dib.biWidth = h.S32At(4);
        dib.biHeight = h.S32At(8);
        dib.biBitCount = h.U16At(14);
        dib.biCompression = h.U32At(16);
    } else {
        throw EReadError(EmfRecordName(rec.iType) + ": bitmap header size " +
                         std::to_string(dib.biSize) + " is damaged");
    }
    // BI_RGB and BI_BITFIELDS have scan lines of a known length, padded to 32 bits.
    if ((dib.biCompression == 0 || dib.biCompression == 3) && dib.biWidth > 0 &&
        dib.biHeight != 0) {
        // Each line is rounded up to whole 32-bit words, computed in 64 bits. For example, a width
        // of 10 at 24 bits gives (240 + 31) / 32 * 4 = 32 bytes per line.
        const uint64_t stride = (uint64_t(dib.biWidth) * dib.biBitCount + 31) / 32 * 4;
        const int64_t h64 = dib.biHeight;
        // A negative height describes a top-down bitmap; its magnitude is taken in 64 bits, so
        // INT32_MIN negates without overflow.
        const uint64_t lines = static_cast<uint64_t>(h64 < 0 ? -h64 : h64);
        // This is set here only for uncompressed or bitfield data of positive width and non-zero
        // height, and only true when a bit count is given and cbBits covers every line.
        dib.bitsComplete = dib.biBitCount != 0 && stride * lines <= cbBits;
    }
    return dib;
}

}  // namespace

std::optional<EmfDib> ReadEmfDib(const EmfRecord& rec) {
    // Where each record keeps offBmi, cbBmi, offBits and cbBits, and its fixed size.
    struct Layout {
        uint32_t iType, at, fixed;
    };
    // For the extended pen the four bitmap fields follow the slot at 12, as ReadEmfCreatePen skips
    // them.
    static constexpr Layout kLayouts[] = {
        {EMR_BITBLT, 84, 100},           {EMR_STRETCHBLT, 84, 108},
        {EMR_TRANSPARENTBLT, 84, 108},   {EMR_ALPHABLEND, 84, 108},
        {EMR_MASKBLT, 84, 128},          {EMR_STRETCHDIBITS, 48, 80},
        {EMR_SETDIBITSTODEVICE, 48, 76}, {EMR_CREATEDIBPATTERNBRUSHPT, 16, 32},
        {EMR_CREATEMONOBRUSH, 16, 32},   {EMR_EXTCREATEPEN, 12, 52},
    };
    const Layout* layout = nullptr;
    // The loop does not stop early; each type appears once in the table, so the single match is
    // the one kept.
    for (const Layout& l : kLayouts)
        if (l.iType == rec.iType) layout = &l;
    if (!layout) throw EReadError(EmfRecordName(rec.iType) + " carries no bitmap");
    return DibAt(rec, layout->at, layout->fixed);
}

std::optional<EmfDib> ReadEmfMaskDib(const EmfRecord& rec) {
    if (rec.iType != EMR_MASKBLT) throw EReadError(EmfRecordName(rec.iType) + " carries no mask");
    // A mask blit's second set of bitmap fields sits at 112, inside the same 128-byte fixed part.
    return DibAt(rec, 112, 128);
}

EmfExtTextOut ReadEmfExtTextOut(const EmfRecord& rec) {
    // The 76 bytes are 36 for the header, bounds, graphics mode and two scales, plus 40 for the
    // text block starting at 36. offString and offDx count from the start of the record.
    NeedSize(rec, 76);
    const LEReader r = rec.Reader();
    EmfExtTextOut t;
    t.rclBounds = RectAt(r, 8);
    t.iGraphicsMode = r.U32At(24);
    t.exScale = r.F32At(28);
    t.eyScale = r.F32At(32);
    t.ptlReference = PointAt(r, 36);
    t.nChars = r.U32At(44);
    const uint32_t offString = r.U32At(48);
    t.fOptions = r.U32At(52);
    t.rcl = RectAt(r, 56);
    const uint32_t offDx = r.U32At(72);
    const uint32_t unit = rec.iType == EMR_EXTTEXTOUTW ? 2 : 1;
    NeedArray(rec, offString, t.nChars, unit, "characters");
    t.text = r.BytesAt(offString, size_t(t.nChars) * unit);
    // With no advance offset or no characters, dx stays empty. For example, 5 characters with the
    // vertical flag need 10 advances, or 40 bytes at offDx.
    if (offDx != 0 && t.nChars != 0) {
        // ETO_PDY: a vertical advance follows every horizontal one.
        const uint64_t n = uint64_t(t.nChars) * ((t.fOptions & 0x2000) ? 2 : 1);
        NeedArray(rec, offDx, n, 4, "advances");
        t.dx.resize(n);
        for (uint64_t i = 0; i < n; ++i) t.dx[i] = r.S32At(offDx + 4 * i);
    }
    return t;
}

std::vector<uint8_t> Utf16LeBytes(std::u16string_view text) {
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t u : text) {
        // The low byte is written first, the reverse of Utf16LeUnits.
        bytes.push_back(static_cast<uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<uint8_t>(u >> 8));
    }
    return bytes;
}

std::u16string Utf16LeUnits(std::span<const uint8_t> bytes) {
    // An odd trailing byte is dropped: the bytes 41 00 42 give the single unit 0x0041.
    std::u16string units(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return units;
}

EmfSmallTextOut ReadEmfSmallTextOut(const EmfRecord& rec) {
    // Without the first flag a 16-byte clip rectangle precedes the text, moving it from 36 to 52.
    // The second flag stores one byte per character instead of two.
    constexpr uint32_t kNoRect = 0x100, kSmallChars = 0x200;
    NeedSize(rec, 36);
    const LEReader r = rec.Reader();
    EmfSmallTextOut t;
    t.ptlReference = PointAt(r, 8);
    t.nChars = r.U32At(16);
    t.fOptions = r.U32At(20);
    t.iGraphicsMode = r.U32At(24);
    t.exScale = r.F32At(28);
    t.eyScale = r.F32At(32);
    size_t textAt = 36;
    if (!(t.fOptions & kNoRect)) {
        NeedSize(rec, 52);
        t.rcl = RectAt(r, 36);
        textAt = 52;
    }
    const uint32_t unit = (t.fOptions & kSmallChars) ? 1 : 2;
    NeedArray(rec, textAt, t.nChars, unit, "characters");
    t.text = r.BytesAt(textAt, size_t(t.nChars) * unit);
    return t;
}

std::optional<EmfRegion> ReadEmfRegion(const EmfRecord& rec) {
    // Each region type places its byte count and data at its own offsets. The count sits at 24
    // unless set otherwise; for example, a fill record keeps it at 24 with the data at 32.
    size_t sizeAt = 24, dataAt = 0;
    switch (rec.iType) {
        case EMR_EXTSELECTCLIPRGN:
            sizeAt = 8, dataAt = 16;
            break;
        case EMR_FILLRGN:
            dataAt = 32;
            break;
        case EMR_FRAMERGN:
            dataAt = 40;
            break;
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
            dataAt = 28;
            break;
        default:
            throw EReadError(EmfRecordName(rec.iType) + " carries no region");
    }
    // In every layout the count's 4 bytes end at or before dataAt, so this size check also covers
    // it.
    NeedSize(rec, static_cast<uint32_t>(dataAt));
    const LEReader r = rec.Reader();
    const uint32_t cbRgnData = r.U32At(sizeAt);
    // A zero count means the record carries no region, which is reported as an empty optional
    // rather than an error.
    if (cbRgnData == 0) return std::nullopt;
    NeedArray(rec, dataAt, cbRgnData, 1, "bytes of region data");
    // The region data starts with a 32-byte header: the rectangle count at 8 and the bounds at 16,
    // with the rectangles after it.
    if (cbRgnData < 32) throw EReadError(EmfRecordName(rec.iType) + ": region header cut short");
    EmfRegion rgn;
    const uint32_t nCount = r.U32At(dataAt + 8);
    rgn.rclBounds = RectAt(r, dataAt + 16);
    // Each rectangle takes 16 bytes after the header, and the product is taken in 64 bits. For
    // example, 64 bytes of data leave room for at most 2 rectangles.
    if (uint64_t(nCount) * 16 > cbRgnData - 32)
        throw EReadError(EmfRecordName(rec.iType) + ": " + std::to_string(nCount) +
                         " region rectangles do not fit in " + std::to_string(cbRgnData) +
                         " bytes");
    rgn.rects.resize(nCount);
    for (uint32_t i = 0; i < nCount; ++i) rgn.rects[i] = RectAt(r, dataAt + 32 + 16 * size_t(i));
    return rgn;
}

}  // namespace platform
