// Replaying a metafile's state records on the device context, as the system does when
// it plays a record on a context of its own.
#include "metafile/dc/DeviceContext.h"

namespace platform {

namespace {

// The position a drawing record leaves as current: the last of its points.
bool LastPoint(const std::vector<PointL>& points, PointL& last) {
    // An empty point list leaves no position to take; the callers then return false without
    // calling MoveTo, so the current position stays where it was.
    if (points.empty()) return false;
    last = points.back();
    return true;
}

}  // namespace

// Damaged records make the Read* and Emf*Param helpers throw EReadError, which passes out of Play
// uncaught. Each handled record's result is its setter's own result. Drawing records only move the
// current position here, and any type without a case returns false.
bool DeviceContext::Play(const EmfRecord& rec) {
    switch (rec.iType) {
        case EMR_HEADER: {
            // A header in the middle of the data is not a fresh start.
            return false;
        }
        // EMR_SETWINDOWEXTEX through EMR_SETVIEWPORTORGEX are 9 to 12, so subtracting 9 indexes
        // kSetters: EMR_SETVIEWPORTEXTEX (11) gives 2, SetViewportExt. Reordering either the enum
        // or the table would call the wrong setter.
        case EMR_SETWINDOWEXTEX:
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETVIEWPORTORGEX: {
            // The four records are numbered in this order.
            using Setter = bool (DeviceContext::*)(int32_t, int32_t);
            static constexpr Setter kSetters[] = {
                &DeviceContext::SetWindowExt, &DeviceContext::SetWindowOrg,
                &DeviceContext::SetViewportExt, &DeviceContext::SetViewportOrg};
            // The x and y pair sits at offsets 8 and 12 and is passed as two separate values.
            const PointL p = EmfPointParam(rec);
            return (this->*kSetters[rec.iType - EMR_SETWINDOWEXTEX])(p.x, p.y);
        }
        case EMR_SCALEWINDOWEXTEX:
            return ScaleWindowExt(ReadEmfScale(rec));
        case EMR_SCALEVIEWPORTEXTEX:
            return ScaleViewportExt(ReadEmfScale(rec));
        case EMR_SETMAPMODE:
            return SetMapMode(EmfU32Param(rec));
        case EMR_SETBKMODE:
            return SetBkMode(EmfU32Param(rec));
        case EMR_SETPOLYFILLMODE:
            return SetPolyFillMode(EmfU32Param(rec));
        case EMR_SETROP2:
            return SetROP2(EmfU32Param(rec));
        case EMR_SETSTRETCHBLTMODE:
            return SetStretchBltMode(EmfU32Param(rec));
        case EMR_SETTEXTALIGN:
            return SetTextAlign(EmfU32Param(rec));
        case EMR_SETTEXTCOLOR:
            return SetTextColor(EmfU32Param(rec));
        case EMR_SETBKCOLOR:
            return SetBkColor(EmfU32Param(rec));
        case EMR_SETARCDIRECTION:
            return SetArcDirection(EmfU32Param(rec));
        case EMR_SETMITERLIMIT:
            // The limit is a 32-bit float at offset 8, right after the type and size fields, not
            // an integer parameter.
            return SetMiterLimit(rec.Reader().F32At(8));
        case EMR_SAVEDC:
            // A SaveDC result of 0 counts as failure.
            return SaveDC() != 0;
        case EMR_RESTOREDC:
            // The saved-state parameter is read unsigned and reinterpreted as signed, so a stored
            // 0xFFFFFFFF reaches RestoreDC as -1.
            return RestoreDC(static_cast<int32_t>(EmfU32Param(rec)));
        case EMR_SETWORLDTRANSFORM:
            return SetWorldTransform(ReadEmfTransform(rec).xform);
        case EMR_MODIFYWORLDTRANSFORM: {
            const EmfTransform t = ReadEmfTransform(rec);
            // Only the modify record carries a mode; the set record's transform is used alone.
            return ModifyWorldTransform(t.xform, t.iMode);
        }
        case EMR_SELECTOBJECT:
            return SelectObject(EmfU32Param(rec));
        case EMR_DELETEOBJECT:
            return DeleteObject(EmfU32Param(rec));
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN: {
            const EmfCreatePen p = ReadEmfCreatePen(rec);
            return CreatePen(p.ihPen, p.pen);
        }
        case EMR_CREATEBRUSHINDIRECT: {
            const EmfCreateBrush b = ReadEmfCreateBrush(rec);
            return CreateBrush(b.ihBrush, b.brush);
        }
        case EMR_EXTCREATEFONTINDIRECTW: {
            const EmfCreateFont f = ReadEmfCreateFont(rec);
            return CreateFont(f.ihFont, f.font);
        }
        // A line-to has no drawing effect here: its end point simply becomes the current position,
        // as a move-to's point does.
        case EMR_MOVETOEX:
        case EMR_LINETO:
            MoveTo(EmfPointParam(rec));
            return true;
        case EMR_POLYLINETO:
        case EMR_POLYBEZIERTO:
        case EMR_POLYLINETO16:
        case EMR_POLYBEZIERTO16: {
            PointL last;
            if (!LastPoint(ReadEmfPoly(rec).points, last)) return false;
            MoveTo(last);
            return true;
        }
        // The point-type bytes are read and checked along with the points, but only the last point
        // is used.
        case EMR_POLYDRAW:
        case EMR_POLYDRAW16: {
            PointL last;
            if (!LastPoint(ReadEmfPolyDraw(rec).points, last)) return false;
            MoveTo(last);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace platform
