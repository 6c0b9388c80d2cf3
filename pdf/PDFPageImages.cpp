// Showing the document's images on a page.
#include <algorithm>
#include <cmath>

#include "pdf/PDFDocument.h"
#include "pdf/PDFImages.h"
#include "pdf/PDFPage.h"

void TPDFPage::ShowImage(int index, double x, double y, double w, double h, double angle,
                         TPDFBlendMode blend) {
    if (w == 0 || h == 0) return;
    const double pw = w / UnitFactor, ph = h / UnitFactor;
    DrawImagePdf(index, ToPdfX(x), ToPdfY(y) - ph, pw, ph, angle, blend);
}

void TPDFPage::SetBlendMode(TPDFBlendMode blend) {
    if (blend == bmNormal) return;
    Op("gs", {TPDFOperand::Name(BlendStateName(blend))});
    blendModes_ |= static_cast<uint8_t>(1u << blend);
    Document->NeedVersion(v14);
}

void TPDFPage::DrawImagePdf(int index, double x, double y, double w, double h, double angle,
                            TPDFBlendMode blend) {
    TPDFImages& images = Document->Images();
    if (index < 0 || index > images.Count() - 1) throw TPDFException("Out of range");
    TPDFImage* image = images.Items(index);
    if (image->BitsPerComponent == 1 || image->Grayscale)
        procSetImageB_ = true;
    else
        procSetImageC_ = true;
    GSave();
    SetBlendMode(blend);  // lasts until the Q below
    Translate(x, y);
    if (std::fabs(angle) > 0.001) Rotate(angle);
    Concat(w, 0, 0, h, 0, 0);
    Op("Do", {TPDFOperand::Name(image->Name)});
    GRestore();
    if (std::find(images_.begin(), images_.end(), image) == images_.end()) images_.push_back(image);
}
