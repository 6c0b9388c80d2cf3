// The chief header of the Vellary PDF library.
#pragma once

#include "pdf/PDFDocument.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFTypes.h"
