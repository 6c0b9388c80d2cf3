/*
 * Gives a page a drawing canvas, made only when first asked for, that records into a metafile
 * sized to the page in reference-device pixels and replays that recording under the page's content
 * when the page closes. The canvas lives in an underlay attached to the page. PageCanvas finds an
 * existing underlay by its type, so repeated calls for one page return the same canvas until
 * Resized rebuilds it at the page's new size. Close ends the recording and draws the recorded
 * picture below the page's content.
 */
#include "metafile/replay/PageCanvas.h"

#include <cmath>
#include <memory>

#include "metafile/replay/EMWParser.h"
#include "pdf/PDFPage.h"

namespace {

// Reference-device pixels of a length in points.
int Pixels(int32_t points, int pixelsPerInch) {
    // Points are 1/72 inch, so 612 points at 96 pixels per inch give 612 * 96 / 72 = 816 pixels;
    // llround takes the nearest whole pixel, halves away from zero.
    return static_cast<int>(std::llround(static_cast<double>(points) * pixelsPerInch / 72));
}

class TCanvasUnderlay final : public TPDFPageUnderlay {
  public:
    // dc_ is declared before metafile_, so it is built first and its pixel densities are ready
    // when the metafile's size is worked out.
    explicit TCanvasUnderlay(const TPDFPage& page)
        : metafile_(Pixels(page.Width(), dc_.LogPixelsX), Pixels(page.Height(), dc_.LogPixelsY)),
          canvas_(std::make_unique<platform::Canvas>(metafile_, dc_)) {}

    platform::Canvas& Canvas() { return *canvas_; }

    void Resized(TPDFPage& page) override {
        metafile_.SetHeight(Pixels(page.Height(), dc_.LogPixelsY));
        metafile_.SetWidth(Pixels(page.Width(), dc_.LogPixelsX));
        canvas_ = std::make_unique<platform::Canvas>(metafile_, dc_);
    }

    void Close(TPDFPage& page) override {
        // The canvas is dropped before the metafile is serialized, so nothing is drawn into the
        // metafile after its bytes are taken.
        canvas_.reset();
        TEMWParser parser(page);
        parser.SetMetafile(metafile_.Serialize());
        int32_t width = 0, height = 0;
        parser.GetPictureSize(width, height);
        // A picture with empty bounds holds nothing to replay; the content stays as it is.
        if (width >= 1 && height >= 1) page.DrawBelow([&] { parser.Execute(); });
    }

  private:
    const platform::ReferenceDC dc_;
    platform::Metafile metafile_;
    std::unique_ptr<platform::Canvas> canvas_;
};

}  // namespace

platform::Canvas& PageCanvas(TPDFPage& page) {
    // Only an underlay of this type is reused; with any other underlay, or none, a new one is made
    // and attached.
    if (auto* underlay = dynamic_cast<TCanvasUnderlay*>(page.Underlay())) return underlay->Canvas();
    auto underlay = std::make_unique<TCanvasUnderlay>(page);
    // The reference is taken before the move; the underlay keeps its address once the page owns
    // it, so the reference stays good.
    platform::Canvas& canvas = underlay->Canvas();
    page.AttachUnderlay(std::move(underlay));
    return canvas;
}
