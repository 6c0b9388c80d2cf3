// The chief header of the Vellary PDF library.
#pragma once

#include "pdf/PDFActions.h"
#include "pdf/PDFAnnotations.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFForm.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFImages.h"
#include "pdf/PDFNames.h"
#include "pdf/PDFOutlines.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFTypes.h"
#include "pdf/PDFWriter.h"
