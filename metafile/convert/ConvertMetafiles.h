// Enhanced metafiles to PDF files: one page per metafile, sized by its frame, the drawing
// replayed onto it. The run reports an outcome per file and prints nothing; emf2pdf and
// the tests decide what to say about it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "metafile/records/EmfReader.h"
#include "metafile/replay/EMWParser.h"

namespace metafile {

struct TMetafileOutcome {
    std::string File;    // the metafile as named in the settings
    std::string Output;  // the PDF it went into
    bool Ok = false;
    std::string Message;  // why the PDF was not written, when !Ok
    // The records walked and those not drawn; filled when Verbose asked for them and the
    // metafile was replayed (a file refused before its replay has none).
    bool Counted = false;
    TEMWStats Stats;
};

struct TConvertMetafilesSettings {
    std::vector<std::string> Files;
    std::string Output;     // one PDF with a page for every file, in the order given
    std::string OutputDir;  // else one PDF per file in this folder (created when missing),
                            // or beside the file when empty
    bool Verbose = false;   // count the records of every file into its outcome
    // With a PDF per file: how many files are converted at once (at least 1). The PDFs
    // are the same bytes whatever the number.
    int Jobs = 1;
    // Called with each outcome as soon as it is known, in the order of Files, so that a
    // long run can be followed; with Output all outcomes are known at the end.
    std::function<void(const TMetafileOutcome&)> OnOutcome;
};

struct TConvertMetafilesResult {
    // Why nothing was tried ("" when the run went ahead), e.g. an output folder that
    // cannot be made.
    std::string Problem;
    // One per file in Files. With Output they share Ok and Message: the PDF is written
    // whole or not at all.
    std::vector<TMetafileOutcome> Files;
};

TConvertMetafilesResult ConvertMetafiles(const TConvertMetafilesSettings& settings);

// The PDF written for `input` when each file has a PDF of its own.
std::string OutputNameFor(const std::string& outputDir, const std::string& input);

// A frame in hundredths of a millimetre at least a point wide and high.
bool FrameUsable(const platform::EmfHeader& h);

// The page size in points: the frame's, or, when the frame is unusable, the picture size
// from the bounds measured from the device origin; no side beyond kMaxPageSide. false
// when neither gives a page a point wide and high.
bool PageSize(const platform::EmfHeader& h, const TEMWParser& parser, int32_t& width,
              int32_t& height);

}  // namespace metafile
