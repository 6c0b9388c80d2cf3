#include "pdf/fonts/pdfcff.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H

#include <hb-subset.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Errors.h"
#include "platform/FontFileBytes.h"

namespace cff {

namespace {

constexpr const char* kNoData = "Cannot recieve data from font";

template <typename T, void (*Destroy)(T*)>
struct HbDeleter {
    void operator()(T* p) const { Destroy(p); }
};
using Blob = std::unique_ptr<hb_blob_t, HbDeleter<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, HbDeleter<hb_face_t, hb_face_destroy>>;
using Input =
    std::unique_ptr<hb_subset_input_t, HbDeleter<hb_subset_input_t, hb_subset_input_destroy>>;

// Only the CFF table is taken from the cut face: the others are dropped before HarfBuzz
// spends time on them (the layout tables of a CJK face are large).
constexpr hb_tag_t kDroppedTables[] = {
    HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
    HB_TAG('B', 'A', 'S', 'E'), HB_TAG('J', 'S', 'T', 'F'), HB_TAG('M', 'A', 'T', 'H'),
    HB_TAG('v', 'h', 'e', 'a'), HB_TAG('v', 'm', 't', 'x'), HB_TAG('V', 'O', 'R', 'G'),
    HB_TAG('h', 'h', 'e', 'a'), HB_TAG('h', 'm', 't', 'x'), HB_TAG('c', 'm', 'a', 'p'),
    HB_TAG('n', 'a', 'm', 'e'), HB_TAG('p', 'o', 's', 't'), HB_TAG('O', 'S', '/', '2'),
    HB_TAG('k', 'e', 'r', 'n'), HB_TAG('D', 'S', 'I', 'G'), HB_TAG('S', 'T', 'A', 'T'),
    HB_TAG('m', 'o', 'r', 'x'), HB_TAG('C', 'O', 'L', 'R'), HB_TAG('C', 'P', 'A', 'L'),
};

// The font file as HarfBuzz reads it: a share of the process's mapping of it, else (a file
// that cannot be mapped) read by HarfBuzz itself.
hb_blob_t* FileBlob(const std::string& file) {
    std::optional<platform::FontBytes> mapped = platform::MapFontFile(file);
    if (!mapped || mapped->size() > UINT32_MAX)
        return hb_blob_create_from_file_or_fail(file.c_str());
    auto* kept = new platform::FontBytes(std::move(*mapped));
    return hb_blob_create_or_fail(
        reinterpret_cast<const char*>(kept->data()), static_cast<unsigned>(kept->size()),
        HB_MEMORY_MODE_READONLY, kept,
        [](void* user) { delete static_cast<platform::FontBytes*>(user); });
}

}  // namespace

std::string SubsetProgram(const std::string& file, int faceIndex,
                          const std::vector<uint16_t>& glyphs) {
    Blob blob(FileBlob(file));
    if (!blob || faceIndex < 0) throw EVellaryError(kNoData);
    Face face(hb_face_create(blob.get(), static_cast<unsigned>(faceIndex)));
    Input input(hb_subset_input_create_or_fail());
    if (!face || !input) throw EVellaryError(kNoData);
    hb_subset_input_set_flags(input.get(),
                              HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_set_t* kept = hb_subset_input_glyph_set(input.get());
    hb_set_add(kept, 0);
    for (uint16_t g : glyphs) hb_set_add(kept, g);
    hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (hb_tag_t tag : kDroppedTables) hb_set_add(dropped, tag);

    Face cut(hb_subset_or_fail(face.get(), input.get()));
    if (!cut) throw EVellaryError(kNoData);
    Blob table(hb_face_reference_table(cut.get(), HB_TAG('C', 'F', 'F', ' ')));
    unsigned length = 0;
    const char* data = hb_blob_get_data(table.get(), &length);
    if (!data || length == 0) throw EVellaryError(kNoData);
    return std::string(data, length);
}

std::vector<uint16_t> GlyphCids(const std::string& file, int faceIndex) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) throw EVellaryError(kNoData);
    struct Done {
        FT_Library library;
        FT_Face face = nullptr;
        ~Done() {
            if (face) FT_Done_Face(face);
            FT_Done_FreeType(library);
        }
    } done{library};
    if (FT_New_Face(library, file.c_str(), faceIndex, &done.face) != 0)
        throw EVellaryError(kNoData);
    FT_Bool cidKeyed = 0;
    if (FT_Get_CID_Is_Internally_CID_Keyed(done.face, &cidKeyed) != 0 || !cidKeyed) return {};
    const FT_Long count = done.face->num_glyphs;
    std::vector<uint16_t> cids(static_cast<size_t>(count > 0 ? count : 0));
    bool identity = true;
    for (FT_Long g = 0; g < count; ++g) {
        FT_UInt cid = 0;
        // A glyph the charset gives no CID (or one beyond 16 bits) is selected by CID 0.
        if (FT_Get_CID_From_Glyph_Index(done.face, FT_UInt(g), &cid) != 0 || cid > 0xFFFF) cid = 0;
        cids[size_t(g)] = uint16_t(cid);
        identity = identity && cid == FT_UInt(g);
    }
    if (identity) cids.clear();
    return cids;
}

}  // namespace cff
