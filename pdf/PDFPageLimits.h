// How large a page may be. The e-book runs refuse a larger page, the metafile converter
// shrinks a larger picture to it.
#pragma once

// The largest page side a PDF viewer must accept (200 inches), in units of 1/72 inch.
inline constexpr int kMaxPageSide = 14400;
