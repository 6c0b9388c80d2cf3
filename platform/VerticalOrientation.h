// How a character stands in a vertical line, after Unicode's Vertical_Orientation property
// (UAX #50), and the vertical presentation forms that stand in for punctuation a face has no
// vertical alternate of.
#pragma once

#include <cstdint>

namespace platform {

enum class TVerticalOrientation : uint8_t {
    U,   // upright, as in the code charts
    R,   // turned 90 degrees clockwise
    Tu,  // a vertical form of its own, else upright
    Tr,  // a vertical form of its own, else turned
};

// The property of c; R for anything beyond Unicode.
TVerticalOrientation VerticalOrientation(char32_t c);

// Whether c stands upright in a vertical line when the face has no vertical form for it.
inline bool UprightWithoutForm(TVerticalOrientation o) {
    return o == TVerticalOrientation::U || o == TVerticalOrientation::Tu;
}

// The character of the Vertical Forms (U+FE10..FE19) or CJK Compatibility Forms
// (U+FE30..FE4F) blocks that shows c in a vertical line: U+FE10 for '，', U+FE41 for '「';
// 0 when there is none.
char32_t VerticalPresentationForm(char32_t c);

}  // namespace platform
