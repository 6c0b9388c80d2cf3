#include "platform/CharacterPlacement.h"

#include <hb.h>

#include <cmath>
#include <cstdlib>
#include <list>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Fonts.h"

namespace platform {

namespace {

struct FontDeleter {
    void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
using FontPtr = std::unique_ptr<hb_font_t, FontDeleter>;

struct BufferDeleter {
    void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// The face file is read once for a few faces in turn; a HarfBuzz font is immutable once
// made and may be shared by threads.
struct CachedFont {
    std::string name;
    uint8_t style = 0;
    std::shared_ptr<hb_font_t> font;  // null when the face could not be had
    unsigned upem = 0;
};
constexpr size_t kCachedFonts = 4;
std::mutex cacheMutex;
std::list<CachedFont> cache;

CachedFont LoadFont(const std::string& name, uint8_t style) {
    CachedFont entry{name, style, nullptr, 0};
    FontBytes bytes;
    if (!GetFontData(name, style, 0, bytes) || bytes.empty() ||
        bytes.size() > static_cast<size_t>(UINT32_MAX))
        return entry;
    // The blob holds a share of the bytes (the font file's mapping) until HarfBuzz lets go.
    auto* data = new FontBytes(std::move(bytes));
    hb_blob_t* blob = hb_blob_create(
        reinterpret_cast<const char*>(data->data()), static_cast<unsigned>(data->size()),
        HB_MEMORY_MODE_READONLY, data, [](void* user) { delete static_cast<FontBytes*>(user); });
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    entry.upem = hb_face_get_upem(face);
    hb_font_t* font = hb_font_create(face);
    hb_face_destroy(face);
    if (entry.upem == 0) {
        hb_font_destroy(font);
        return entry;
    }
    hb_font_set_scale(font, static_cast<int>(entry.upem), static_cast<int>(entry.upem));
    hb_font_make_immutable(font);
    entry.font.reset(font, FontDeleter{});
    return entry;
}

CachedFont FontFor(const std::string& name, uint8_t style) {
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = cache.begin(); it != cache.end(); ++it)
        if (it->name == name && it->style == style) {
            cache.splice(cache.begin(), cache, it);
            return cache.front();
        }
    cache.push_front(LoadFont(name, style));
    if (cache.size() > kCachedFonts) cache.pop_back();
    return cache.front();
}

}  // namespace

bool HasCombiningMark(std::u16string_view text) {
    for (char16_t u : text)
        if (u >= 0x0300 && u <= 0x036F) return true;
    return false;
}

std::vector<PlacedGlyph> PlaceCharacters(const std::string& name, uint8_t style,
                                         std::u16string_view text) {
    std::vector<PlacedGlyph> out;
    if (text.empty() || text.size() > static_cast<size_t>(INT32_MAX)) return out;
    const CachedFont font = FontFor(name, style);
    if (!font.font) return out;

    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    hb_buffer_add_utf16(buffer.get(), reinterpret_cast<const uint16_t*>(text.data()),
                        static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer.get());
    hb_shape(font.font.get(), buffer.get(), nullptr, 0);

    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
    if (!info || !pos) return out;
    const double scale = 1000.0 / font.upem;
    out.resize(count);
    // Each glyph's origin is its pen position plus its own offset; the advance given to a
    // glyph runs to the next one's origin, and the last one's to the end of the pen.
    double pen = 0;
    std::vector<double> origin(count);
    for (unsigned i = 0; i < count; ++i) {
        origin[i] = pen + pos[i].x_offset;
        pen += pos[i].x_advance;
    }
    for (unsigned i = 0; i < count; ++i) {
        out[i].Glyph = static_cast<uint16_t>(info[i].codepoint > 0xFFFF ? 0 : info[i].codepoint);
        out[i].Cluster = info[i].cluster;
        const double next = i + 1 < count ? origin[i + 1] : pen;
        out[i].Advance = (next - origin[i]) * scale;
    }
    return out;
}

uint16_t VerticalAlternate(const std::string& name, uint8_t style, char32_t c) {
    const CachedFont font = FontFor(name, style);
    if (!font.font) return 0;
    hb_codepoint_t nominal = 0;
    if (!hb_font_get_nominal_glyph(font.font.get(), c, &nominal)) return 0;
    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    hb_buffer_add_codepoints(buffer.get(), reinterpret_cast<const hb_codepoint_t*>(&c), 1, 0, 1);
    hb_buffer_set_direction(buffer.get(), HB_DIRECTION_TTB);
    hb_buffer_set_script(buffer.get(), HB_SCRIPT_HAN);
    hb_buffer_set_language(buffer.get(), hb_language_from_string("zh", -1));
    hb_shape(font.font.get(), buffer.get(), nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
    if (count != 1 || info[0].codepoint == nominal || info[0].codepoint == 0 ||
        info[0].codepoint > 0xFFFF)
        return 0;
    return static_cast<uint16_t>(info[0].codepoint);
}

namespace {

bool HasTable(hb_font_t* font, hb_tag_t tag) {
    hb_blob_t* blob = hb_face_reference_table(hb_font_get_face(font), tag);
    const bool has = hb_blob_get_length(blob) > 0;
    hb_blob_destroy(blob);
    return has;
}

VerticalGlyphMetrics MetricsOf(const CachedFont& font, hb_codepoint_t glyph) {
    const double scale = 1000.0 / font.upem;
    hb_position_t x = 0, y = 0;
    hb_font_get_glyph_v_origin(font.font.get(), glyph, &x, &y);
    const hb_position_t advance = hb_font_get_glyph_v_advance(font.font.get(), glyph);
    return {static_cast<int>(std::lround(std::abs(advance) * scale)),
            static_cast<int>(std::lround(y * scale))};
}

}  // namespace

bool HasUsableVerticalMetrics(const std::string& name, uint8_t style) {
    const CachedFont font = FontFor(name, style);
    if (!font.font || !HasTable(font.font.get(), HB_TAG('v', 'h', 'e', 'a')) ||
        !HasTable(font.font.get(), HB_TAG('v', 'm', 't', 'x')))
        return false;
    // Ideographs of a flat shape (一) and a full one (中): a face that puts the origin at the
    // top side bearing added to the glyph's top twice over gets the first one right only.
    for (const char32_t c : {U'\u4E00', U'\u4E2D'}) {
        hb_codepoint_t glyph = 0;
        if (!hb_font_get_nominal_glyph(font.font.get(), c, &glyph)) return false;
        const VerticalGlyphMetrics m = MetricsOf(font, glyph);
        if (m.Advance < 900 || m.Advance > 1100 || m.OriginY < 500 || m.OriginY > 1100)
            return false;
    }
    return true;
}

VerticalGlyphMetrics GlyphVerticalMetrics(const std::string& name, uint8_t style, uint16_t glyph) {
    const CachedFont font = FontFor(name, style);
    if (!font.font) return {};
    return MetricsOf(font, glyph);
}

}  // namespace platform
