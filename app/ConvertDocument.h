// The part of a conversion run that owns the PDF document: both runs set it up the same
// way, and both must leave no half-written file behind when something fails.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "RunTypes.h"

class TPDFDocument;
class TPDFPage;

// Writes the failure as the run's one line on the standard output, when Options ask for
// it, and returns it.
TConvertResult ReportFailure(const std::string& Message, const TConvertOptions& Options);

// Creates the document for OutputFile (Flate, one pass, no launching, protected as the
// options say), begins it, puts the options' cover picture on a first page of its own
// (PageHeight x PageWidth), lets Draw fill the pages and ends it. Whatever fails after the
// document was begun aborts it, which leaves OutputFile as it was, and is reported with
// ReportFailure.
TConvertResult WriteDocument(const std::string& OutputFile, const std::string& Author,
                             const std::string& Title, int PageHeight, int PageWidth,
                             const TConvertOptions& Options,
                             const std::function<void(TPDFDocument&)>& Draw);

// "" when the face is installed (or named by the substitutes table); else one line that
// names it and the faces the pages show instead.
std::string FontWarning(const std::string& FontName);

class TAnsiByteCounts;

// Draws one line as UTF-16, showing control characters as spaces the way the page shows
// them in single-byte text. Scratch is reused between lines.
//
// With Ansi given, a line that holds a web, FTP or mail address and that the code page can
// hold entirely is drawn as code page text instead: the page finds addresses in code page
// text byte by byte but in UTF-16 text by the low byte of each unit, and the links of a
// book must not depend on the encoding its file happened to be in.
void DrawLine(TPDFPage& Page, double X, double Y, std::u16string_view Line, std::u16string& Scratch,
              const TAnsiByteCounts* Ansi = nullptr);
