// The part of a conversion run that owns the PDF document: both runs set it up the same
// way, and both must leave no half-written file behind when something fails.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ConvertSettings.h"

class TPDFDocument;
class TPDFPage;

// Creates the document for the settings' OutputFile (Flate, one pass, no launching,
// protected as the settings say), begins it, puts the cover picture on a first page of its
// own (PageHeight x PageWidth), lets Draw fill the pages and ends it. Whatever fails after
// the document was begun aborts it, which leaves OutputFile as it was, and comes back as
// the failed outcome. A book that converted carries the warnings below.
TConvertOutcome WriteDocument(const TConvertSettings& Settings,
                              const std::function<void(TPDFDocument&)>& Draw);

// The decoded text as both runs lay it out: turned into the other script (Chinese), the
// lines of hard-wrapped paragraphs joined (Unwrap), then the paragraphs tidied (Tidy, with
// the run's indent), as the settings ask.
void PrepareBookText(std::u16string& Text, const TConvertSettings& Settings);

// "" when the face is installed (or named by the substitutes table); else one line that
// names it and the faces the pages used instead.
std::string FontWarning(const std::string& FontName, const std::vector<std::string>& UsedFaces);

// "" when every character had a face; else one line with how many characters were shown
// as stand-in boxes and which.
std::string MissingCharactersWarning(const std::map<char32_t, size_t>& Missing);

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
