// Set-up, the walk over the records, dispatch, and the counts of what was not replayed.
#include "metafile/replay/EMWParser.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "pdf/PDFPage.h"

using namespace platform;

namespace {

bool IsTextRecord(uint32_t t) {
    // The three record types that draw text.
    return t == EMR_EXTTEXTOUTA || t == EMR_EXTTEXTOUTW || t == EMR_SMALLTEXTOUT;
}

// The records that keep the text colour in the fill colour: text itself and the state
// records that come between two pieces of text.
bool KeepsTextColor(uint32_t t) {
    // Dispatch leaves the text colour on every record outside this list. A run of text broken only
    // by these records therefore keeps the text colour in the fill without writing it again.
    switch (t) {
        case EMR_SETBKMODE:
        case EMR_SETTEXTALIGN:
        case EMR_SETTEXTCOLOR:
        case EMR_SETBKCOLOR:
        case EMR_MOVETOEX:
        case EMR_SAVEDC:
        case EMR_RESTOREDC:
        case EMR_SELECTOBJECT:
        case EMR_CREATEPEN:
        case EMR_CREATEBRUSHINDIRECT:
        case EMR_DELETEOBJECT:
        case EMR_BITBLT:
        case EMR_EXTCREATEFONTINDIRECTW:
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
        case EMR_SMALLTEXTOUT:
            return true;
        default:
            return false;
    }
}

// Pixels per inch of the device the picture was recorded on; the reference context's 96
// when the header does not say.
double DevicePixelsPerInch(const EmfHeader& h, bool horizontal) {
    const double px = horizontal ? h.szlDevice.cx : h.szlDevice.cy;
    const double um = horizontal ? h.szlMicrometers.cx : h.szlMicrometers.cy;
    const double mm = horizontal ? h.szlMillimeters.cx : h.szlMillimeters.cy;
    // Micrometres (header extension 2) are tried before whole millimetres, because they are finer.
    // For example, 1920 pixels over 508 mm gives 1920 × 25.4 / 508 = 96.
    if (px > 0 && h.hasExtension2 && um > 0) return px * 25400.0 / um;
    if (px > 0 && mm > 0) return px * 25.4 / mm;
    return 96;
}

}  // namespace

TEMWParser::TEMWParser(TPDFPage& page, TEMWSettings settings) : Page(page), settings_(settings) {}

void TEMWParser::SetMetafile(const EmfFile& file) {
    // Only a pointer is kept, so a file passed in must stay alive while the parser uses it.
    metafile_ = &file;
    const EmfHeader& h = file.Header();
    const double ppiX = DevicePixelsPerInch(h, true), ppiY = DevicePixelsPerInch(h, false);
    // Page device units per metafile device pixel. For example, a page resolution of 72 against 96
    // ppi gives 0.75.
    UnitX = Page.Resolution / ppiX;
    UnitY = Page.Resolution / ppiY;
    originX_ = originY_ = 0;
    if (settings_.FrameAtTopLeft) {
        // The frame is in hundredths of a millimetre.
        const RectL frame = DisplayFrame(h);
        // Converted to device pixels. For example, 2540 (one inch) at 96 ppi is 96 pixels, which
        // SizeX and SizeY then subtract.
        originX_ = frame.left * ppiX / 2540.0;
        originY_ = frame.top * ppiY / 2540.0;
    }
}

void TEMWParser::SetMetafile(std::vector<uint8_t> bytes) {
    // The parser keeps the file itself, so the pointer stays valid; a later call replaces both
    // together.
    ownedFile_.emplace(EmfFile::FromMemory(std::move(bytes), "metafile"));
    SetMetafile(*ownedFile_);
}

platform::RectL TEMWParser::DisplayFrame(const EmfHeader& h) {
    const RectL& f = h.rclFrame;
    const RectL& b = h.rclBounds;
    // Inverted bounds or an empty frame leave the header's frame as it is.
    if (b.right < b.left || b.bottom < b.top || f.right <= f.left || f.bottom <= f.top) return f;
    const double toX = 2540 / DevicePixelsPerInch(h, true),
                 toY = 2540 / DevicePixelsPerInch(h, false);
    const double left = b.left * toX, top = b.top * toY;
    // The bounds are inclusive pixels, hence the +1 on right and bottom before converting to
    // hundredths of a millimetre.
    const double right = (double(b.right) + 1) * toX, bottom = (double(b.bottom) + 1) * toY;
    const double width = right - left, height = bottom - top;
    const double frameWidth = double(f.right) - f.left, frameHeight = double(f.bottom) - f.top;
    // The drawing's own size, give or take 5 % or two pixels.
    auto near = [](double x, double y, double pixel) {
        // For example, widths 10000 and 10400 differ by 400, within 5 % of 10400 (520), so they
        // count as near.
        return std::fabs(x - y) <= std::max(2 * pixel, 0.05 * std::max(x, y));
    };
    if (!near(width, frameWidth, toX) || !near(height, frameHeight, toY)) return f;
    const double inX =
        std::max(0.0, std::min(right, double(f.right)) - std::max(left, double(f.left)));
    const double inY =
        std::max(0.0, std::min(bottom, double(f.bottom)) - std::max(top, double(f.top)));
    // The header frame stays when at least half the drawing's area lies inside it.
    if (inX * inY >= width * height / 2) return f;
    auto at = [](double v) {
        // The clamp keeps the cast inside the int32 range.
        return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2e9, 2e9));
    };
    return {at(left), at(top), at(right), at(bottom)};
}

void TEMWParser::GetPictureSize(int32_t& width, int32_t& height) const {
    width = height = 0;
    if (!metafile_) return;
    const RectL& b = metafile_->Header().rclBounds;
    auto size = [](double v) {
        // The bounds are inclusive, hence the +1; a non-finite or out-of-range size becomes 0. For
        // example, right 99 with UnitX 0.75 gives 74.25, which rounds to 74 and becomes 75.
        const double r = std::nearbyint(v) + 1;
        return std::isfinite(r) && r > -2e9 && r < 2e9 ? static_cast<int32_t>(r) : 0;
    };
    width = size(SizeX(b.right));
    height = size(SizeY(b.bottom));
}

void TEMWParser::Execute() {
    if (!metafile_) return;
    const EmfHeader& header = metafile_->Header();
    // The statistics start over on each run; Problem is what the reader reported.
    stats_ = {};
    stats_.Problem = metafile_->Problem();

    // Set-up: a fresh scratch context with the metafile's object table.
    HandleCount = header.nHandles;
    // A fresh context each run, so repeating Execute replays from the same state.
    RefDC = DeviceContext(DeviceMetrics::FromHeader(header), HandleCount);
    // True only when the settings allow it and the context accepts advanced mode and an identity
    // transform; otherwise transforms fall back to the parser's own stack.
    WorldTransformOk = settings_.WorldTransformOnRefDC && RefDC.SetGraphicsMode(GM_ADVANCED) &&
                       RefDC.SetWorldTransform(XForm{});
    FallbackTransform = XForm{};
    TransformStack.clear();
    LogFont = RefDC.State().font;

    Page.SetHorizontalScaling(100);
    Page.SetCharacterSpacing(0);
    Page.SetWordSpacing(0);
    // Cap style 1 is the default that PolyDraw's 16-bit variant restores.
    Page.SetLineCap(1);

    // The caches of what the page was last given start over for this run.
    PenStyle = 0;
    PenColor = 0;
    BrushColor = 0;
    FontDirty = true;
    SymbolFont = false;
    SymbolText = false;
    FillColorCache = 0;
    TextColorActive = false;
    InPath = false;
    ClipPushed = false;
    ClipRectValid = false;
    RecordCount = 0;
    // The default pen is a cosmetic one: one device pixel wide, whatever the mapping.
    PenWidth = 1;
    WriteLineWidth();
    // The paper goes down before any record, so blends have a backdrop.
    if (BlendsWithTheBackdrop()) PaintPaper();

    for (const EmfRecord& rec : metafile_->Records()) {
        ++RecordCount;
        // An exception loses only its record: its type is counted in Damaged and the walk goes on.
        try {
            Dispatch(rec);
        } catch (const std::exception&) {
            // One damaged record costs that record only; what it wrote so far stays.
            ++stats_.Damaged[rec.iType];
        }
    }
    stats_.Records = RecordCount;

    // Afterwards the object table and transform stack are emptied, and the page's text state is
    // put back, so later content on the page is unaffected.
    RefDC.ResetObjectTable(0);
    TransformStack.clear();
    Page.SetBaselineText(false);
    Page.SetHorizontalScaling(100);
    Page.SetCharacterSpacing(0);
    Page.SetWordSpacing(0);
}

void TEMWParser::Dispatch(const EmfRecord& rec) {
    const uint32_t type = rec.iType;
    // Text is no part of a path: the system leaves it out of the path and draws nothing.
    if (InPath && IsTextRecord(type)) return;
    // Leaving comes before the handler, so the record's own colour writes are not overwritten.
    if (TextColorActive && !KeepsTextColor(type)) LeaveTextColor();
    if (IsTextRecord(type) && !TextColorActive) EnterTextColor();

    // Handlers are tried in this order and the first to claim the type wins. Any type unclaimed,
    // apart from the header and end records, counts as unsupported.
    if (HandleState(rec) || HandleDrawing(rec) || HandlePath(rec) || HandleText(rec) ||
        HandleBitmap(rec))
        return;
    if (type != EMR_HEADER && type != EMR_EOF) ++stats_.Unsupported[type];
}

bool TEMWParser::HandleState(const EmfRecord& rec) {
    switch (rec.iType) {
        case EMR_SETWINDOWEXTEX:
        case EMR_SETWINDOWORGEX:
        case EMR_SETVIEWPORTEXTEX:
        case EMR_SETVIEWPORTORGEX:
        case EMR_SCALEVIEWPORTEXTEX:
        case EMR_SCALEWINDOWEXTEX:
            // The pen's device width depends on the mapping, so it is re-synced after each change.
            RefDC.Play(rec);
            SyncPenWidth();
            return true;
        case EMR_SETMAPMODE:
            RefDC.Play(rec);
            // The font's page size depends on the mapping mode, so the font is marked for
            // rewriting.
            FontDirty = true;
            SyncPenWidth();
            return true;
        // Modes the system does not know count as the one the replay draws by default.
        case EMR_SETBKMODE:
            RefDC.SetBkMode(EmfU32Param(rec) == TRANSPARENT ? TRANSPARENT : OPAQUE);
            return true;
        case EMR_SETPOLYFILLMODE:
            // Any mode other than ALTERNATE counts as WINDING, and likewise below any direction
            // other than counter-clockwise.
            RefDC.SetPolyFillMode(EmfU32Param(rec) == ALTERNATE ? ALTERNATE : WINDING);
            return true;
        case EMR_SETARCDIRECTION:
            RefDC.SetArcDirection(EmfU32Param(rec) == AD_COUNTERCLOCKWISE ? AD_COUNTERCLOCKWISE
                                                                          : AD_CLOCKWISE);
            return true;
        case EMR_SETTEXTALIGN:
            SetTextAlign(EmfU32Param(rec));
            return true;
        case EMR_SETTEXTCOLOR:
            RefDC.Play(rec);
            // While text colour fills, the new colour reaches the page at once.
            if (TextColorActive) ApplyTextColor();
            return true;
        case EMR_SETBKCOLOR:
        case EMR_SETSTRETCHBLTMODE:
        case EMR_SETMITERLIMIT:
        case EMR_SETROP2:
            RefDC.Play(rec);
            return true;
        case EMR_SETTEXTJUSTIFICATION:
            // Claimed without effect, so it is not counted as unsupported.
            return true;
        case EMR_SAVEDC:
            SaveDC();
            return true;
        case EMR_RESTOREDC:
            RestoreDC(rec);
            return true;
        case EMR_SETWORLDTRANSFORM:
            SetWorldTransform(rec);
            return true;
        case EMR_MODIFYWORLDTRANSFORM:
            ModifyWorldTransform(rec);
            return true;
        case EMR_SELECTOBJECT:
            SelectObject(rec);
            return true;
        case EMR_CREATEPEN:
        case EMR_EXTCREATEPEN:
            CreatePen(rec);
            return true;
        case EMR_CREATEBRUSHINDIRECT:
            CreateBrush(rec);
            return true;
        case EMR_EXTCREATEFONTINDIRECTW:
            CreateFont(rec);
            return true;
        case EMR_DELETEOBJECT:
            DeleteObject(rec);
            return true;
        default:
            return false;
    }
}

TEMWStats ReplayMetafile(TPDFPage& page, const std::vector<uint8_t>& emfBytes,
                         const TEMWSettings& settings) {
    // SetMetafile throws on bytes that are not a metafile. An empty picture returns empty
    // statistics without Execute running.
    TEMWParser parser(page, settings);
    parser.SetMetafile(emfBytes);
    int32_t width = 0, height = 0;
    parser.GetPictureSize(width, height);
    if (width < 1 || height < 1) return {};
    parser.Execute();
    return parser.Stats();
}
