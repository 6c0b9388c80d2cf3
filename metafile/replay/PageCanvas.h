// The canvas of a page: GDI-like drawing recorded into a metafile the size of the page and
// replayed below the page's own content when the page closes.
#pragma once

#include "metafile/canvas/Canvas.h"

class TPDFPage;

// The page's canvas, made the first time it is asked for, so that a page nobody draws on
// this way records and replays nothing. Throws TPDFException once the page has closed.
// A new size of the page makes a new canvas that goes on with the state drawn so far.
platform::Canvas& PageCanvas(TPDFPage& page);
