// The scratch device context the metafile converter replays state records on: mapping
// mode, window and viewport, world transform, selected pen, brush and font, colours and
// modes, kept as one value that SaveDC/RestoreDC save and restore as a whole. The object
// table holds what the metafile creates, by slot. Every setter follows the system's rule
// for refusing a value (false, nothing changed), so the converter can ask afterwards what
// the state really is.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

#include "metafile/records/EmfRecords.h"

namespace platform {

enum : uint32_t {
    MM_TEXT = 1,
    MM_LOMETRIC = 2,
    MM_HIMETRIC = 3,
    MM_LOENGLISH = 4,
    MM_HIENGLISH = 5,
    MM_TWIPS = 6,
    MM_ISOTROPIC = 7,
    MM_ANISOTROPIC = 8,
};
enum : uint32_t { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum : uint32_t { MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4 };
enum : uint32_t { TRANSPARENT = 1, OPAQUE = 2 };
enum : uint32_t { ALTERNATE = 1, WINDING = 2 };
enum : uint32_t { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
enum : uint32_t { PS_SOLID = 0, PS_NULL = 5, BS_SOLID = 0, BS_NULL = 1 };
// Stock objects, selected with the index's high bit set.
enum : uint32_t {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
    WHITE_PEN = 6,
    BLACK_PEN = 7,
    NULL_PEN = 8,
    OEM_FIXED_FONT = 10,
    ANSI_FIXED_FONT = 11,
    ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13,
    DEVICE_DEFAULT_FONT = 14,
    DEFAULT_PALETTE = 15,
    SYSTEM_FIXED_FONT = 16,
    DEFAULT_GUI_FONT = 17,
    DC_BRUSH = 18,
    DC_PEN = 19,
};
constexpr uint32_t ENHMETA_STOCK_OBJECT = 0x80000000;
// The colours (0x00BBGGRR) of the stock brushes WHITE_BRUSH .. BLACK_BRUSH, as Windows
// paints them.
constexpr uint32_t kStockBrushColors[] = {0xFFFFFF, 0xC0C0C0, 0x808080, 0x404040, 0};
// The twenty entries of the stock DEFAULT_PALETTE (0x00BBGGRR): what a palette index of a
// colour reference or of a DIB_PAL_COLORS colour table stands for.
constexpr uint32_t kDefaultPaletteColors[20] = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
    0xC0C0C0, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF, 0xA4A0A0, 0x808080, 0x0000FF,
    0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// The device the fixed mapping modes measure against: its size in pixels and millimetres.
// The default is the reference device context, 96 pixels per inch.
struct DeviceMetrics {
    SizeL pixels{1920, 1440};
    SizeL millimeters{508, 381};
    // The recording device of a metafile's header; the default when the header's sizes
    // are not positive.
    static DeviceMetrics FromHeader(const EmfHeader& h);
};

// A 2-D affine map in the format's row-vector convention: x' = x·eM11 + y·eM21 + eDx.
struct Matrix {
    double eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
    static Matrix From(const XForm& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
    // This map, then `next`.
    Matrix Then(const Matrix& next) const;
    double X(double x, double y) const { return x * eM11 + y * eM21 + eDx; }
    double Y(double x, double y) const { return x * eM12 + y * eM22 + eDy; }
};

enum class GdiObjectKind { None, Pen, Brush, Font };

// Text metrics of a logical font, in logical units.
struct FontTextMetrics {
    int32_t tmHeight = 0;  // ascent + descent: the cell height
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmInternalLeading = 0;  // cell height minus the em height
    int32_t tmAveCharWidth = 0;     // weighted average of Latin text, lfWidth not applied
};

struct DCState {
    uint32_t mapMode = MM_TEXT;
    PointL windowOrg, viewportOrg;
    SizeL windowExt{1, 1}, viewportExt{1, 1};
    uint32_t graphicsMode = GM_COMPATIBLE;
    XForm world;
    LogPen pen;                             // black pen
    LogBrush brush{BS_SOLID, 0xFFFFFF, 0};  // white brush
    LogFontW font;                          // the system font
    uint32_t textAlign = 0;
    uint32_t textColor = 0;
    uint32_t bkColor = 0xFFFFFF;
    uint32_t bkMode = OPAQUE;
    uint32_t polyFillMode = ALTERNATE;
    uint32_t arcDirection = AD_COUNTERCLOCKWISE;
    uint32_t stretchBltMode = 1;
    uint32_t rop2 = 13;  // R2_COPYPEN
    float miterLimit = 10;
    PointL currentPos;
};

class DeviceContext {
  public:
    // Saved states beyond this depth are refused, so a file cannot grow the stack without
    // limit.
    static constexpr size_t kMaxSaveDepth = 1 << 14;

    explicit DeviceContext(DeviceMetrics device = {}, uint32_t nHandles = 0);

    const DCState& State() const { return state_; }
    const DeviceMetrics& Device() const { return device_; }

    // Mapping.
    bool SetMapMode(uint32_t mode);
    bool SetWindowOrg(int32_t x, int32_t y);
    bool SetViewportOrg(int32_t x, int32_t y);
    bool SetWindowExt(int32_t cx, int32_t cy);
    bool SetViewportExt(int32_t cx, int32_t cy);
    bool ScaleWindowExt(const EmfScale& s);
    bool ScaleViewportExt(const EmfScale& s);
    // Page space to device units: the window and viewport.
    Matrix PageToDevice() const;
    // Logical units to device units: the world transform, then the window and viewport.
    Matrix LogicalToDevice() const;

    // World transform (advanced graphics mode only).
    bool SetGraphicsMode(uint32_t mode);
    bool SetWorldTransform(const XForm& x);
    bool ModifyWorldTransform(const XForm& x, uint32_t mode);

    // The whole state; SaveDC returns the new level (0 when refused). RestoreDC takes a
    // level counted from 1, or a negative number of levels back from the newest.
    int SaveDC();
    bool RestoreDC(int32_t n);
    int SaveLevel() const { return static_cast<int>(saved_.size()); }

    // The object table of nHandles slots; slot 0 is reserved.
    void ResetObjectTable(uint32_t nHandles);
    uint32_t HandleCount() const { return static_cast<uint32_t>(objects_.size()); }
    bool CreatePen(uint32_t slot, const LogPen& pen);
    bool CreateBrush(uint32_t slot, const LogBrush& brush);
    bool CreateFont(uint32_t slot, const LogFontW& font);
    // A slot, or a stock object with the high bit set. false for an empty slot, a slot
    // beyond the table, or a stock object that is not a pen, brush, font or palette.
    bool SelectObject(uint32_t index);
    // Stock objects cannot be deleted; the selected copy of a deleted object stays in use.
    bool DeleteObject(uint32_t index);
    GdiObjectKind ObjectKind(uint32_t slot) const;

    // Simple state.
    bool SetTextAlign(uint32_t flags);
    bool SetTextColor(uint32_t color);
    bool SetBkColor(uint32_t color);
    bool SetBkMode(uint32_t mode);
    bool SetPolyFillMode(uint32_t mode);
    bool SetArcDirection(uint32_t dir);
    bool SetStretchBltMode(uint32_t mode);
    bool SetROP2(uint32_t rop);
    bool SetMiterLimit(float limit);
    void MoveTo(PointL p) { state_.currentPos = p; }

    // Metrics of the selected font in logical units, through the system's font services
    // (the substitutes table included; a face it does not have is measured as Arial).
    // false when no face can be found at all.
    bool GetTextMetrics(FontTextMetrics& tm) const;
    // Advance width of single-byte (code page 1252) text in the selected font.
    bool GetTextExtent(std::string_view text, int32_t& width) const;

    // Replays one metafile record's effect on the state. false for records that change
    // nothing here and for refused values; EReadError when the record is damaged.
    bool Play(const EmfRecord& rec);

  private:
    void FixIsotropic();
    bool ValidSlot(uint32_t slot) const { return slot != 0 && slot < objects_.size(); }

    using GdiObject = std::variant<std::monostate, LogPen, LogBrush, LogFontW>;

    DeviceMetrics device_;
    DCState state_;
    std::vector<DCState> saved_;
    std::vector<GdiObject> objects_;
};

// The logical fonts of the stock font objects (SYSTEM_FONT and the others).
LogFontW StockFont(uint32_t stock);

}  // namespace platform
