/*
 * Loads an enhanced metafile's bytes from a file or from memory and indexes them. Parse checks
 * that the data starts with a sound header record and fills EmfHeader, throwing EMetafileError
 * otherwise. Walk then lists every record by type, offset and span into the owned bytes, and
 * records a problem message instead of throwing. FromMemory always runs Parse before Walk. The
 * record spans point into bytes_; moving a vector keeps its buffer, so they stay valid when the
 * EmfFile is moved, and copying is disabled.
 */
#include "metafile/records/EmfReader.h"

#include <fstream>
#include <iterator>

#include "platform/OutputPath.h"

namespace platform {

namespace {

// The fixed part of the header record; the first and second extensions end at 100 and 108.
constexpr uint32_t kHeaderSize = 88;
constexpr uint32_t kHeaderExtension1Size = 100;
constexpr uint32_t kHeaderExtension2Size = 108;

// Indexed by record type. The null entries stand at 0, 69, 107 and 117, where the enum defines no
// type, so EmfRecordName falls back to the numbered form for them.
const char* const kRecordNames[] = {
    nullptr,
    "EMR_HEADER",
    "EMR_POLYBEZIER",
    "EMR_POLYGON",
    "EMR_POLYLINE",
    "EMR_POLYBEZIERTO",
    "EMR_POLYLINETO",
    "EMR_POLYPOLYLINE",
    "EMR_POLYPOLYGON",
    "EMR_SETWINDOWEXTEX",
    "EMR_SETWINDOWORGEX",
    "EMR_SETVIEWPORTEXTEX",
    "EMR_SETVIEWPORTORGEX",
    "EMR_SETBRUSHORGEX",
    "EMR_EOF",
    "EMR_SETPIXELV",
    "EMR_SETMAPPERFLAGS",
    "EMR_SETMAPMODE",
    "EMR_SETBKMODE",
    "EMR_SETPOLYFILLMODE",
    "EMR_SETROP2",
    "EMR_SETSTRETCHBLTMODE",
    "EMR_SETTEXTALIGN",
    "EMR_SETCOLORADJUSTMENT",
    "EMR_SETTEXTCOLOR",
    "EMR_SETBKCOLOR",
    "EMR_OFFSETCLIPRGN",
    "EMR_MOVETOEX",
    "EMR_SETMETARGN",
    "EMR_EXCLUDECLIPRECT",
    "EMR_INTERSECTCLIPRECT",
    "EMR_SCALEVIEWPORTEXTEX",
    "EMR_SCALEWINDOWEXTEX",
    "EMR_SAVEDC",
    "EMR_RESTOREDC",
    "EMR_SETWORLDTRANSFORM",
    "EMR_MODIFYWORLDTRANSFORM",
    "EMR_SELECTOBJECT",
    "EMR_CREATEPEN",
    "EMR_CREATEBRUSHINDIRECT",
    "EMR_DELETEOBJECT",
    "EMR_ANGLEARC",
    "EMR_ELLIPSE",
    "EMR_RECTANGLE",
    "EMR_ROUNDRECT",
    "EMR_ARC",
    "EMR_CHORD",
    "EMR_PIE",
    "EMR_SELECTPALETTE",
    "EMR_CREATEPALETTE",
    "EMR_SETPALETTEENTRIES",
    "EMR_RESIZEPALETTE",
    "EMR_REALIZEPALETTE",
    "EMR_EXTFLOODFILL",
    "EMR_LINETO",
    "EMR_ARCTO",
    "EMR_POLYDRAW",
    "EMR_SETARCDIRECTION",
    "EMR_SETMITERLIMIT",
    "EMR_BEGINPATH",
    "EMR_ENDPATH",
    "EMR_CLOSEFIGURE",
    "EMR_FILLPATH",
    "EMR_STROKEANDFILLPATH",
    "EMR_STROKEPATH",
    "EMR_FLATTENPATH",
    "EMR_WIDENPATH",
    "EMR_SELECTCLIPPATH",
    "EMR_ABORTPATH",
    nullptr,
    "EMR_GDICOMMENT",
    "EMR_FILLRGN",
    "EMR_FRAMERGN",
    "EMR_INVERTRGN",
    "EMR_PAINTRGN",
    "EMR_EXTSELECTCLIPRGN",
    "EMR_BITBLT",
    "EMR_STRETCHBLT",
    "EMR_MASKBLT",
    "EMR_PLGBLT",
    "EMR_SETDIBITSTODEVICE",
    "EMR_STRETCHDIBITS",
    "EMR_EXTCREATEFONTINDIRECTW",
    "EMR_EXTTEXTOUTA",
    "EMR_EXTTEXTOUTW",
    "EMR_POLYBEZIER16",
    "EMR_POLYGON16",
    "EMR_POLYLINE16",
    "EMR_POLYBEZIERTO16",
    "EMR_POLYLINETO16",
    "EMR_POLYPOLYLINE16",
    "EMR_POLYPOLYGON16",
    "EMR_POLYDRAW16",
    "EMR_CREATEMONOBRUSH",
    "EMR_CREATEDIBPATTERNBRUSHPT",
    "EMR_EXTCREATEPEN",
    "EMR_POLYTEXTOUTA",
    "EMR_POLYTEXTOUTW",
    "EMR_SETICMMODE",
    "EMR_CREATECOLORSPACE",
    "EMR_SETCOLORSPACE",
    "EMR_DELETECOLORSPACE",
    "EMR_GLSRECORD",
    "EMR_GLSBOUNDEDRECORD",
    "EMR_PIXELFORMAT",
    "EMR_DRAWESCAPE",
    "EMR_EXTESCAPE",
    nullptr,
    "EMR_SMALLTEXTOUT",
    "EMR_FORCEUFIMAPPING",
    "EMR_NAMEDESCAPE",
    "EMR_COLORCORRECTPALETTE",
    "EMR_SETICMPROFILEA",
    "EMR_SETICMPROFILEW",
    "EMR_ALPHABLEND",
    "EMR_SETLAYOUT",
    "EMR_TRANSPARENTBLT",
    nullptr,
    "EMR_GRADIENTFILL",
    "EMR_SETLINKEDUFIS",
    "EMR_SETTEXTJUSTIFICATION",
    "EMR_COLORMATCHTOTARGETW",
    "EMR_CREATECOLORSPACEW",
};

// The four signed 32-bit fields are read in the order left, top, right, bottom.
RectL ReadRect(const LEReader& r, size_t off) {
    return {r.S32At(off), r.S32At(off + 4), r.S32At(off + 8), r.S32At(off + 12)};
}
SizeL ReadSize(const LEReader& r, size_t off) { return {r.S32At(off), r.S32At(off + 4)}; }

}  // namespace

// The bounds test keeps an unknown type from reading past the table. For example, 69 hits a null
// entry and 200 is out of range, giving "EMR_#69" and "EMR_#200".
std::string EmfRecordName(uint32_t iType) {
    if (iType < std::size(kRecordNames) && kRecordNames[iType]) return kRecordNames[iType];
    return "EMR_#" + std::to_string(iType);
}

EmfFile EmfFile::FromMemory(std::vector<uint8_t> bytes, const std::string& name) {
    EmfFile f;
    f.name_ = name;
    f.bytes_ = std::move(bytes);
    f.Parse();
    f.Walk();
    return f;
}

// The folder check runs before opening the file; a non-empty result is the message that refuses
// the path.
EmfFile EmfFile::Load(const std::string& path) {
    const std::string folder =
        platform::FolderGivenAsFile(path, "an enhanced metafile", "metafiles", ".emf");
    if (!folder.empty()) throw EMetafileError(path + ": " + folder);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw EMetafileError(path + ": cannot open the file");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Reading to the end sets eofbit, so only bad() counts as a read failure; an empty file
    // reaches Parse and is refused there.
    if (in.bad()) throw EMetafileError(path + ": cannot read the file");
    return FromMemory(std::move(bytes), path);
}

void EmfFile::Parse() {
    const LEReader r(bytes_);
    auto refuse = [this](const std::string& why) {
        throw EMetafileError(name_ + ": not an enhanced metafile (" + why + ")");
    };
    // The length is checked before any field is read, so every fixed-header offset below lies
    // inside the data.
    if (bytes_.size() < kHeaderSize) refuse("shorter than a header record");
    if (r.U32At(0) != EMR_HEADER) refuse("first record is not a header");
    const uint32_t nSize = r.U32At(4);
    // The size must cover the fixed part, be a multiple of 4 and fit in the data. The offset and
    // extension checks below all measure against this size.
    if (nSize < kHeaderSize || nSize % 4 != 0 || nSize > bytes_.size())
        refuse("header record size " + std::to_string(nSize) + " is damaged");
    EmfHeader& h = header_;
    h.dSignature = r.U32At(40);
    if (h.dSignature != ENHMETA_SIGNATURE) refuse("no \" EMF\" signature");
    h.rclBounds = ReadRect(r, 8);
    h.rclFrame = ReadRect(r, 24);
    h.nVersion = r.U32At(44);
    h.nBytes = r.U32At(48);
    h.nRecords = r.U32At(52);
    // nHandles is only 16 bits at 56; the two bytes after it are not read.
    h.nHandles = r.U16At(56);
    h.nDescription = r.U32At(60);
    h.offDescription = r.U32At(64);
    h.nPalEntries = r.U32At(68);
    h.szlDevice = ReadSize(r, 72);
    h.szlMillimeters = ReadSize(r, 80);

    // The record's size tells which extensions follow the fixed part; a description
    // placed inside that space means the writer did not have them.
    const bool hasDescription = h.nDescription != 0 && h.offDescription != 0;
    // An extension counts as present only when the record reaches its end and any description
    // starts at or after that end. For example, nSize 108 with a description at 88 gives no
    // extension 1, since the bytes at 88 are description text.
    auto extensionFits = [&](uint32_t end) {
        return nSize >= end && (!hasDescription || h.offDescription >= end);
    };
    if (extensionFits(kHeaderExtension1Size)) {
        h.hasExtension1 = true;
        h.cbPixelFormat = r.U32At(88);
        h.offPixelFormat = r.U32At(92);
        h.bOpenGL = r.U32At(96);
        // A pixel format outside the header record is not there at all.
        if (h.offPixelFormat > nSize || h.cbPixelFormat > nSize - h.offPixelFormat)
            h.cbPixelFormat = h.offPixelFormat = 0;
    }
    // Extension 2 is read only after extension 1, since its field follows that one.
    if (h.hasExtension1 && extensionFits(kHeaderExtension2Size)) {
        h.hasExtension2 = true;
        h.szlMicrometers = ReadSize(r, 100);
    }
    // nDescription counts UTF-16 units of 2 bytes; dividing the remaining space avoids overflowing
    // 2 * nDescription. For example, nSize 108 with the offset at 100 allows at most 4 units.
    if (hasDescription && h.offDescription <= nSize &&
        h.nDescription <= (nSize - h.offDescription) / 2) {
        h.description.reserve(h.nDescription);
        for (uint32_t i = 0; i < h.nDescription; ++i)
            h.description.push_back(static_cast<char16_t>(r.U16At(h.offDescription + 2 * i)));
    }
}

// The walk starts at 0, so the header that Parse validated becomes records_[0].
void EmfFile::Walk() {
    const LEReader r(bytes_);
    size_t pos = 0;
    while (pos < bytes_.size()) {
        // Fewer than 8 bytes cannot hold both a type and a size.
        if (bytes_.size() - pos < 8) {
            problem_ = "record at " + std::to_string(pos) + " is cut short";
            return;
        }
        const uint32_t iType = r.U32At(pos);
        const uint32_t nSize = r.U32At(pos + 4);
        // Comparing against the bytes left after pos, rather than pos + nSize, avoids overflow.
        // The size-8 minimum guarantees that pos always advances.
        if (nSize < 8 || nSize % 4 != 0 || nSize > bytes_.size() - pos) {
            // Without a trustworthy size the next record cannot be found: stop here.
            problem_ = EmfRecordName(iType) + " at " + std::to_string(pos) +
                       " has a damaged size " + std::to_string(nSize);
            return;
        }
        records_.push_back({iType, r.BytesAt(pos, nSize), pos});
        pos += nSize;
        // Any bytes after EMR_EOF are ignored and leave problem_ empty.
        if (iType == EMR_EOF) return;
    }
    // Reached only when the records end exactly at the end of the data with no EMR_EOF among them.
    problem_ = "no EMR_EOF record before the end of the data";
}

}  // namespace platform
