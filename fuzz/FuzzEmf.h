// The metafile reader, the device context and the converter under arbitrary input: every
// record goes through its typed view and is replayed on a context built from the header,
// then the whole metafile is converted into a page of a document generated in memory.
// Shared by the libFuzzer target fuzz_emf, the replay of fuzz/corpus/emf and the corpus
// walk in the tests.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <vector>

#include "metafile/dc/DeviceContext.h"
#include "metafile/records/EmfReader.h"
#include "metafile/records/EmfRecords.h"
#include "metafile/replay/EMWParser.h"
#include "pdf/PDF.h"

struct EmfReplayCounts {
    std::map<uint32_t, size_t> records;  // by record type
    size_t refused = 0;                  // records whose typed view threw EReadError
};

// The typed view of one record, for the families that have one.
inline void ReadEmfRecordView(const platform::EmfRecord& rec) {
    using namespace platform;
    switch (rec.iType) {
        case EMR_POLYBEZIER:
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIER16:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYBEZIERTO16:
        case EMR_POLYLINETO16:
            ReadEmfPoly(rec);
            break;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16:
            ReadEmfPolyPoly(rec);
            break;
        case EMR_POLYDRAW:
        case EMR_POLYDRAW16:
            ReadEmfPolyDraw(rec);
            break;
        case EMR_RECTANGLE:
        case EMR_ELLIPSE:
        case EMR_INTERSECTCLIPRECT:
        case EMR_EXCLUDECLIPRECT:
            EmfRectParam(rec);
            break;
        case EMR_ROUNDRECT:
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE:
        case EMR_ARCTO:
            ReadEmfBoxPoints(rec);
            break;
        case EMR_ANGLEARC:
            ReadEmfAngleArc(rec);
            break;
        case EMR_SETPIXELV:
            ReadEmfPixel(rec);
            break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_MASKBLT:
        case EMR_TRANSPARENTBLT:
        case EMR_ALPHABLEND:
        case EMR_STRETCHDIBITS:
        case EMR_SETDIBITSTODEVICE:
        case EMR_CREATEDIBPATTERNBRUSHPT:
        case EMR_CREATEMONOBRUSH:
            ReadEmfDib(rec);
            break;
        case EMR_EXTCREATEPEN:
            ReadEmfDib(rec);
            ReadEmfCreatePen(rec);
            break;
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
            ReadEmfExtTextOut(rec);
            break;
        case EMR_FILLRGN:
        case EMR_FRAMERGN:
        case EMR_INVERTRGN:
        case EMR_PAINTRGN:
        case EMR_EXTSELECTCLIPRGN:
            ReadEmfRegion(rec);
            break;
        default:
            break;
    }
}

// Walks the metafile through the views and the context. 0 unless an invariant breaks:
// every record lies inside the data in file order, the extents never become 0 (the
// mapping divides by them) and the save stack stays within its limit.
inline int ReplayEmf(const platform::EmfFile& file, EmfReplayCounts* counts = nullptr) {
    using namespace platform;
    DeviceContext dc(DeviceMetrics::FromHeader(file.Header()), file.Header().nHandles);
    dc.SetGraphicsMode(GM_ADVANCED);
    const std::span<const uint8_t> data = file.Data();
    size_t next = 0;
    for (const EmfRecord& rec : file.Records()) {
        if (rec.Offset != next || rec.Bytes.data() != data.data() + rec.Offset ||
            rec.Size() > data.size() - rec.Offset || rec.Size() < 8 || rec.Size() % 4 != 0)
            return 1;
        next = rec.Offset + rec.Size();
        if (counts) ++counts->records[rec.iType];
        try {
            ReadEmfRecordView(rec);
            dc.Play(rec);
        } catch (const EReadError&) {
            if (counts) ++counts->refused;
        }
        const DCState& s = dc.State();
        if (s.windowExt.cx == 0 || s.windowExt.cy == 0 || s.viewportExt.cx == 0 ||
            s.viewportExt.cy == 0)
            return 2;
        if (size_t(dc.SaveLevel()) > DeviceContext::kMaxSaveDepth) return 3;
        const Matrix m = dc.LogicalToDevice();
        (void)m.X(1, 1);
    }
    return 0;
}

// Converts the metafile into the first page of a document written to memory, as emf2pdf
// does. 0 unless the document comes out empty or without its end; an exception escaping
// the converter is a finding of its own.
inline int ConvertEmf(const platform::EmfFile& file) {
    TPDFDocument doc;
    std::ostringstream out;
    doc.OutputStream = &out;
    doc.BeginDoc();
    TEMWParser parser(*doc.CurrentPage(), {.FrameAtTopLeft = true});
    parser.SetMetafile(file);
    parser.Execute();
    doc.EndDoc();
    const std::string pdf = out.str();
    return pdf.size() > 6 && pdf.compare(pdf.size() - 7, 7, "%%EOF\r\n") == 0 ? 0 : 4;
}

inline int FuzzEmf(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 20)) return 0;
    try {
        const platform::EmfFile file =
            platform::EmfFile::FromMemory(std::vector<uint8_t>(data, data + size), "fuzz input");
        if (const int r = ReplayEmf(file); r != 0) return r;
        return ConvertEmf(file);
    } catch (const platform::EMetafileError&) {
        return 0;  // not a metafile: refused as a whole
    }
}
