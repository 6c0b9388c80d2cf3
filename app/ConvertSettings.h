// The settings of one conversion: what the window's fields hold when Convert is pressed.
// The defaults are the window's initial values, in this one place; the command line, the
// tests and the benchmark start from them too, and a profile changes what it carries. How
// each setting is named in a profile and on the command line is in SettingsTable.h.
// Options of the runs go here rather than into the runs' parameter lists.
#pragma once

#include <string>

#include "BookText.h"
#include "ConvertOutcome.h"
#include "DocumentProtection.h"
#include "PageLayout.h"
#include "Progress.h"
#include "ScriptConversion.h"
#include "Unwrap.h"

// What the band at the top of each text page shows: nothing (no band), the book's title,
// or the heading of the chapter in force on the page (the last one begun on or before it;
// the title before the first).
enum class TRunningHead { None, Title, Chapter };

// How hard the PDF's streams are compressed: Max is the smallest file (and the bytes every
// earlier version wrote); Default stays within 1 % of its size several times faster; Fast
// is quicker still for a few percent more.
enum class TCompression { Fast, Default, Max };

// The output folder when no profile names one.
inline constexpr const char* kDefaultOutputDir = "ebook";

struct TConvertSettings {
    std::string InputFile;
    std::string OutputFile;
    // Where the window and the command line put the PDF of a book; the runs write
    // OutputFile.
    std::string OutputDir = kDefaultOutputDir;
    // Empty: the run's own face (BookFace).
    std::string FontName;
    std::string Author = "Folimer by Kestovar";
    std::string Title;  // the window's title field starts empty
    // The document's subject and keywords; empty ones are written empty.
    std::string Subject;
    std::string Keywords;
    int PageHeight = kDefaultPageHeight;
    int PageWidth = kDefaultPageWidth;
    int FontSize = 30;
    int LineSpacing = 1;
    bool English = false;  // word-wrapped by measured width instead of counted bytes
    TTextEncoding Encoding = TTextEncoding::Auto;
    TProtectionSettings Protection;  // none unless a password or restriction is set
    // The cipher of a protected file (nothing changes for a file without a password).
    TProtectionMethod Encryption = TProtectionMethod::Aes256;
    // Double-byte run: no line starts with closing or ends with opening punctuation.
    bool CJKRules = false;
    // The cover picture (JPEG or PNG) for a first page of its own; a relative path is
    // taken from the book's folder. None when empty. A picture that cannot be read fails
    // the run before the output file is made.
    std::string Cover;
    // A bookmark for every chapter heading of the book; the document then opens with them
    // shown.
    bool Bookmarks = true;
    // The embedded font subsets carry the subset tag in their names (ABCDEF+Name).
    bool SubsetTags = false;
    // Both runs: the lines of hard-wrapped paragraphs are joined before layout.
    TUnwrapMode Unwrap = TUnwrapMode::Off;
    // Both runs: the decoded text turned from simplified to traditional characters or
    // back, before anything else reads it (headings, bookmarks).
    TChineseConversion Chinese = TChineseConversion::None;
    // Both runs: every paragraph begins with the run's one indent and blank-line runs
    // shrink to one blank line (TidyText.h).
    bool Tidy = false;
    // The page's margins, when given; else each run's own placement (PageLayout.h).
    TPageMargins Margins;
    // Threads that compress while the book is written (0: one per core); the PDF is the
    // same whatever the number.
    int Workers = 0;
    TCompression Compression = TCompression::Max;
    // A contents page after the cover: the chapter headings the bookmarks use, each with its
    // page number and a link to it. Page labels then give the numbers a viewer shows.
    bool Contents = false;
    // The page number centred in a band at the foot of every page but the cover.
    bool PageNumbers = false;
    TRunningHead Header = TRunningHead::None;
    // Both runs: lines become columns read top to bottom, the first at the right of the
    // page (VerticalColumns.h); the document reads right to left.
    bool Vertical = false;
    // Curly quotes become the corner brackets vertical Chinese books use (「」『』).
    bool CornerQuotes = false;
};

// The faces a book is drawn in when no face is named: the Song face Chinese readers know,
// and for English books a Latin serif face rather than the Latin letters of a Chinese face.
inline constexpr const char* kDefaultChineseFace = "宋体";
inline constexpr const char* kDefaultEnglishFace = "Liberation Serif";
// The face the settings' run draws with: FontName, else the run's default face.
std::string BookFace(const TConvertSettings& Settings);

// The title a book gets from its file: the file name without ".txt".
std::string TitleFromFileName(const std::string& InputFile);

// ConvertRunEn for an English book, else ConvertRun, with the settings; failures as those
// runs report them (EFOpenError for an input that cannot be read).
TConvertOutcome RunConversion(const TConvertSettings& Settings, TProgress* Progress = nullptr);
