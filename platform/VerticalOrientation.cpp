#include "platform/VerticalOrientation.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace platform {

namespace {

struct TOrientationRange {
    char32_t First, Last;
    TVerticalOrientation Value;
};

// Every code point not in a range is R.
constexpr TOrientationRange kRanges[] = {
#include "platform/VerticalOrientationTable.inc"
};

struct TFormPair {
    char16_t Character, Form;
};

// From the decompositions of the presentation forms (<vertical> mappings), with the
// full-width characters Chinese text uses in place of the ASCII ones they name.
constexpr TFormPair kForms[] = {
    {u'\u2013', u'\uFE32'}, {u'\u2025', u'\uFE30'}, {u'\u3001', u'\uFE11'}, {u'\u3002', u'\uFE12'},
    {u'\u3008', u'\uFE3F'}, {u'\u3009', u'\uFE40'}, {u'\u300A', u'\uFE3D'}, {u'\u300B', u'\uFE3E'},
    {u'\u300C', u'\uFE41'}, {u'\u300D', u'\uFE42'}, {u'\u300E', u'\uFE43'}, {u'\u300F', u'\uFE44'},
    {u'\u3010', u'\uFE3B'}, {u'\u3011', u'\uFE3C'}, {u'\u3014', u'\uFE39'}, {u'\u3015', u'\uFE3A'},
    {u'\u3016', u'\uFE17'}, {u'\u3017', u'\uFE18'}, {u'\uFF01', u'\uFE15'}, {u'\uFF08', u'\uFE35'},
    {u'\uFF09', u'\uFE36'}, {u'\uFF0C', u'\uFE10'}, {u'\uFF1A', u'\uFE13'}, {u'\uFF1B', u'\uFE14'},
    {u'\uFF1F', u'\uFE16'}, {u'\uFF3B', u'\uFE47'}, {u'\uFF3D', u'\uFE48'}, {u'\uFF3F', u'\uFE33'},
    {u'\uFF5B', u'\uFE37'}, {u'\uFF5D', u'\uFE38'},
};

static_assert(std::is_sorted(std::begin(kForms), std::end(kForms),
                             [](const TFormPair& a, const TFormPair& b) {
                                 return a.Character < b.Character;
                             }));

}  // namespace

TVerticalOrientation VerticalOrientation(char32_t c) {
    const auto* it =
        std::upper_bound(std::begin(kRanges), std::end(kRanges), c,
                         [](char32_t v, const TOrientationRange& r) { return v < r.First; });
    if (it == std::begin(kRanges)) return TVerticalOrientation::R;
    --it;
    return c <= it->Last ? it->Value : TVerticalOrientation::R;
}

char32_t VerticalPresentationForm(char32_t c) {
    const auto* it =
        std::lower_bound(std::begin(kForms), std::end(kForms), c,
                         [](const TFormPair& p, char32_t v) { return char32_t(p.Character) < v; });
    return it != std::end(kForms) && it->Character == c ? it->Form : 0;
}

}  // namespace platform
