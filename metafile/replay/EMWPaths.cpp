// Path brackets and their painting, clipping, and regions.
#include "metafile/replay/EMWParser.h"
#include "pdf/PDFPage.h"

using namespace platform;

bool TEMWParser::HandlePath(const EmfRecord& rec) {
    switch (rec.iType) {
        case EMR_BEGINPATH: {
            InPath = true;
            Page.NewPath();
            const TPDFPoint p = Point(CurrentPos());
            Page.MoveTo(p.x, p.y);
            return true;
        }
        case EMR_ENDPATH:
            InPath = false;  // the path stays for the record that uses it
            return true;
        case EMR_CLOSEFIGURE:
            Page.ClosePath();
            return true;
        case EMR_FILLPATH:
            InPath = false;
            // The path is filled by the polygon fill mode in effect, as a polygon is.
            if (!HollowBrush()) EvenOddFill() ? Page.EoFill() : Page.Fill();
            Page.NewPath();
            return true;
        case EMR_STROKEANDFILLPATH:
            InPath = false;
            PaintFigure();
            Page.NewPath();
            return true;
        case EMR_STROKEPATH:
            InPath = false;
            StrokeFigure();
            Page.NewPath();
            return true;
        case EMR_ABORTPATH:
            Page.NewPath();
            InPath = false;
            return true;
        case EMR_INTERSECTCLIPRECT:
            IntersectClipRect(rec);
            return true;
        case EMR_SELECTCLIPPATH:
            SelectClipPath();
            return true;
        case EMR_EXTSELECTCLIPRGN:
            ExtSelectClipRgn(rec);
            return true;
        case EMR_FILLRGN:
            FillRgn(rec);
            return true;
        default:
            return false;
    }
}

// A "Q" brings back the colours and line width of before the clip's "q"; the converter's
// own record of them must hold again.
void TEMWParser::RestoreAfterClip() {
    Page.GRestore();
    ClipPushed = false;
    FontDirty = true;
    ApplyPenColor();
    ApplyBrushColor(true);
    WriteLineWidth();
}

void TEMWParser::IntersectClipRect(const EmfRecord& rec) {
    const RectL r = EmfRectParam(rec);
    if (ClipPushed) RestoreAfterClip();
    Page.GSave();
    ClipPushed = true;
    Page.NewPath();
    BoxPath(r);
    const TPDFPoint a = Point(r.left, r.top), b = Point(r.right, r.bottom);
    ClipRectValid = true;
    ClipRect[0] = a.x, ClipRect[1] = a.y, ClipRect[2] = b.x, ClipRect[3] = b.y;
    Page.Clip();
    Page.NewPath();
}

void TEMWParser::SelectClipPath() {
    if (ClipPushed) RestoreAfterClip();
    Page.GSave();
    ClipPushed = true;
    Page.Clip();
    ClipRectValid = false;
    Page.NewPath();
    InPath = false;
}

void TEMWParser::RegionPath(const EmfRegion& rgn) {
    for (const RectL& r : rgn.rects)
        Page.Rectangle(SizeX(r.left), SizeY(r.top), SizeX(r.right), SizeY(r.bottom));
}

void TEMWParser::ExtSelectClipRgn(const EmfRecord& rec) {
    const std::optional<EmfRegion> rgn = ReadEmfRegion(rec);
    if (ClipPushed) RestoreAfterClip();
    if (!rgn) return;  // no region: the clip is removed
    Page.GSave();
    Page.NewPath();
    ClipPushed = true;
    ClipRectValid = false;
    RegionPath(*rgn);
    Page.Clip();
    Page.NewPath();
}

void TEMWParser::FillRgn(const EmfRecord& rec) {
    const std::optional<EmfRegion> rgn = ReadEmfRegion(rec);
    if (!rgn) return;
    Page.NewPath();
    RegionPath(*rgn);
    if (!HollowBrush()) Page.Fill();
    Page.NewPath();
}
