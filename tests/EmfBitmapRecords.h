// Bitmap records of a metafile for the tests, and their replay into a PDF rendered by
// pdftoppm at one pixel per metafile pixel.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "EmfBuilder.h"
#include "ImageFixtures.h"
#include "MemoryDocument.h"
#include "TestUtil.h"
#include "metafile/records/EmfWriter.h"
#include "metafile/replay/BitmapStretch.h"
#include "metafile/replay/EMWParser.h"

namespace emfbitmap {

using namespace platform;
using emftest::EmfBuilder;

inline std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A bitmap record of the blit family (EMR_BITBLT, EMR_STRETCHBLT, EMR_MASKBLT,
// EMR_TRANSPARENTBLT, EMR_ALPHABLEND): the fixed part, then header and bits.
struct BlitRecord {
    uint32_t type = EMR_BITBLT;
    RectL bounds;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t rop = SRCCOPY;  // the blend function or transparent colour where the type says
    int32_t srcX = 0, srcY = 0;
    uint32_t usage = DIB_RGB_COLORS;
    int32_t srcWidth = 0, srcHeight = 0;
    std::string bmi, bits;
    std::string maskBmi, maskBits;  // EMR_MASKBLT's mask, at (0, 0) of it
};

inline std::string Encode(const BlitRecord& b) {
    const uint32_t fixed = b.type == EMR_BITBLT ? 100 : b.type == EMR_MASKBLT ? 128 : 108;
    const uint32_t bmiAt = b.bmi.empty() ? 0 : fixed;
    const uint32_t bitsAt = b.bits.empty() ? 0 : fixed + EmfPaddedSize(b.bmi.size());
    EmfRecordWriter w(b.type);
    w.Rect(b.bounds).S32(b.x).S32(b.y).S32(b.width).S32(b.height).U32(b.rop);
    w.S32(b.srcX).S32(b.srcY).Form(XForm{}).U32(0xFFFFFF).U32(b.usage);
    w.U32(bmiAt).U32(uint32_t(b.bmi.size())).U32(bitsAt).U32(uint32_t(b.bits.size()));
    if (b.type == EMR_MASKBLT) {
        const uint32_t maskAt = bitsAt == 0 ? fixed : bitsAt + EmfPaddedSize(b.bits.size());
        const uint32_t maskBitsAt = maskAt + EmfPaddedSize(b.maskBmi.size());
        w.S32(0).S32(0).U32(DIB_RGB_COLORS);
        w.U32(b.maskBmi.empty() ? 0 : maskAt).U32(uint32_t(b.maskBmi.size()));
        w.U32(b.maskBits.empty() ? 0 : maskBitsAt).U32(uint32_t(b.maskBits.size()));
    } else if (b.type != EMR_BITBLT) {
        w.S32(b.srcWidth).S32(b.srcHeight);
    }
    w.Bytes(imagefixture::Bytes(b.bmi)).Pad4().Bytes(imagefixture::Bytes(b.bits)).Pad4();
    w.Bytes(imagefixture::Bytes(b.maskBmi)).Pad4().Bytes(imagefixture::Bytes(b.maskBits));
    return Str(w.Finish());
}

// EMR_SETDIBITSTODEVICE.
inline std::string EncodeSetDIBits(const RectL& bounds, int32_t x, int32_t y, int32_t srcX,
                                   int32_t srcY, int32_t width, int32_t height, uint32_t startScan,
                                   uint32_t scans, const std::string& bmi,
                                   const std::string& bits) {
    EmfRecordWriter w(EMR_SETDIBITSTODEVICE);
    w.Rect(bounds).S32(x).S32(y).S32(srcX).S32(srcY).S32(width).S32(height);
    w.U32(76).U32(uint32_t(bmi.size())).U32(76 + EmfPaddedSize(bmi.size()));
    w.U32(uint32_t(bits.size())).U32(DIB_RGB_COLORS).U32(startScan).U32(scans);
    w.Bytes(imagefixture::Bytes(bmi)).Pad4().Bytes(imagefixture::Bytes(bits));
    return Str(w.Finish());
}

// EMR_STRETCHDIBITS of the whole layout at (x, y), `scale` pixels per source pixel.
inline std::string StretchRecord(const std::string& bmi, const std::string& bits, int32_t w,
                                 int32_t h, int32_t x, int32_t y, int32_t scale, PixelRect src = {},
                                 uint32_t usage = DIB_RGB_COLORS) {
    EmfStretchDib d;
    d.bounds = {x, y, x + w * scale - 1, y + h * scale - 1};
    d.xDest = x, d.yDest = y, d.cxDest = w * scale, d.cyDest = h * scale;
    if (src.width == 0) src = {0, 0, w, h};
    d.xSrc = src.x, d.ySrc = src.y, d.cxSrc = src.width, d.cySrc = src.height;
    d.usage = usage;
    d.bmi = imagefixture::Bytes(bmi);
    d.bits = imagefixture::Bytes(bits);
    return Str(EncodeEmfStretchDIBits(d));
}

// 0x00RRGGBB of a rendered pixel.
inline uint32_t RGB(const testutil::Pixel& p) {
    return uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | uint32_t(p.b);
}

inline bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// A replay on a page at 96 device units per inch, where one metafile pixel is one page
// unit and pdftoppm at 96 dpi renders it as one pixel.
struct Replayed {
    TEMWStats stats;
    std::string pdf, ppm;
    std::filesystem::path dir;
    int images = 0;                    // registered in the document
    std::vector<std::string> content;  // the page's lines after the set-up

    uint32_t At(int x, int y) const { return RGB(testutil::PpmPixel(ppm, x, y)); }
    // The encodings pdfimages lists, in order.
    std::vector<std::string> Encodings() const {
        const auto r = testutil::Run({"pdfimages", "-list", (dir / "b.pdf").string()});
        std::vector<std::string> enc;
        std::istringstream in(r.out);
        std::string line;
        for (int n = 0; std::getline(in, line);)
            if (++n > 2) {
                std::istringstream f(line);
                std::string col;
                for (int i = 0; i < 9 && f >> col;) ++i;
                enc.push_back(col);
            }
        return enc;
    }
};

inline Replayed Replay(const EmfBuilder& b, bool jpeg = false) {
    Replayed r;
    TPDFDocument doc;
    doc.SetResolution(96);
    doc.SetEMFImageAsJpeg(jpeg);
    r.pdf = GenerateInMemory(doc, [&](TPDFDocument& d) {
        TPDFPage& page = *d.CurrentPage();
        const size_t before = page.Content().size();
        TEMWParser parser(page, {});
        parser.SetMetafile(b.Bytes());
        parser.Execute();
        r.stats = parser.Stats();
        r.images = d.Images().Count();
        r.content.assign(page.Content().begin() + long(before) + 2, page.Content().end());
    });
    r.dir = testutil::TempDir("emfbitmap");
    testutil::WriteFile(r.dir / "b.pdf", r.pdf);
    EXPECT_EQ(testutil::QpdfProblems(r.dir / "b.pdf"), "");
    const auto run = testutil::Run({"pdftoppm", "-r", "96", "-singlefile",
                                    (r.dir / "b.pdf").string(), (r.dir / "b").string()});
    EXPECT_EQ(run.status, 0) << run.output;
    r.ppm = testutil::ReadFile(r.dir / "b.ppm");
    return r;
}

}  // namespace emfbitmap
