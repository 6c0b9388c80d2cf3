#include "metafile/convert/ConvertMetafiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <utility>

#include "pdf/PDF.h"
#include "pdf/PDFPageLimits.h"
#include "platform/OutputPath.h"
#include "platform/ReplacingFile.h"
#include "platform/WorkerPool.h"

namespace metafile {

bool FrameUsable(const platform::EmfHeader& h) {
    return (double(h.rclFrame.right) - h.rclFrame.left) * 72 / 2540 >= 1 &&
           (double(h.rclFrame.bottom) - h.rclFrame.top) * 72 / 2540 >= 1;
}

bool PageSize(const platform::EmfHeader& h, const TEMWParser& parser, int32_t& width,
              int32_t& height) {
    double w = 0, hh = 0;
    if (FrameUsable(h)) {
        const platform::RectL frame = TEMWParser::DisplayFrame(h);
        w = (double(frame.right) - frame.left) * 72 / 2540;
        hh = (double(frame.bottom) - frame.top) * 72 / 2540;
    } else {
        int32_t bw = 0, bh = 0;
        parser.GetPictureSize(bw, bh);
        w = bw, hh = bh;
    }
    if (!(w >= 1) || !(hh >= 1)) return false;
    width = static_cast<int32_t>(std::lround(std::min<double>(w, kMaxPageSide)));
    height = static_cast<int32_t>(std::lround(std::min<double>(hh, kMaxPageSide)));
    return true;
}

std::string OutputNameFor(const std::string& outputDir, const std::string& input) {
    std::filesystem::path name = std::filesystem::path(input).filename();
    name.replace_extension(".pdf");
    if (outputDir.empty()) return (std::filesystem::path(input).parent_path() / name).string();
    return (std::filesystem::path(outputDir) / name).string();
}

namespace {

// Writes one PDF holding a page for each of `outcomes`' files, counting their records
// into them when `verbose`. The metafiles are all read before any byte is written, and
// the file appears under its name only when complete. Returns "" or what went wrong.
std::string Convert(std::vector<TMetafileOutcome>& outcomes, const std::string& output,
                    bool verbose) {
    std::vector<platform::EmfFile> files;
    for (const TMetafileOutcome& o : outcomes) files.push_back(platform::EmfFile::Load(o.File));

    TPDFDocument doc;
    doc.SetCompression(ctFlate);
    if (outcomes.size() == 1)
        doc.DocumentInfo().Title = std::filesystem::path(outcomes[0].File).filename().string();
    std::ostringstream out;
    doc.OutputStream = &out;
    doc.BeginDoc();
    for (size_t i = 0; i < files.size(); ++i) {
        if (i > 0) doc.NewPage();
        TPDFPage& page = *doc.CurrentPage();
        const platform::EmfHeader& header = files[i].Header();
        TEMWParser parser(page, {.FrameAtTopLeft = FrameUsable(header)});
        parser.SetMetafile(files[i]);
        int32_t width = 0, height = 0;
        if (!PageSize(header, parser, width, height)) {
            doc.Abort();
            return outcomes[i].File + ": it has neither a frame nor bounds to size a page by";
        }
        page.SetWidth(width);
        page.SetHeight(height);
        parser.Execute();
        if (verbose) {
            outcomes[i].Counted = true;
            outcomes[i].Stats = parser.Stats();
        }
    }
    doc.EndDoc();
    doc.OutputStream = nullptr;

    const std::string bytes = out.str();
    platform::ReplacingFile file(output);
    if (!file.Write(bytes.data(), bytes.size()))
        return "cannot write " + output + ": " + std::strerror(errno);
    file.Commit();
    return "";
}

// Convert, its refusals turned into the message of every outcome. `refusal` is why the
// output may not be written ("" when it may), and nothing is converted then.
void Guarded(std::vector<TMetafileOutcome>& outcomes, const std::string& output, bool verbose,
             const std::string& refusal) {
    std::string message = refusal;
    try {
        if (message.empty()) message = Convert(outcomes, output, verbose);
    } catch (const std::exception& e) {
        message = e.what();
    }
    // The reader and the page sizing name the file themselves; the line that reports a
    // single file names it already, and names it once.
    const std::string prefix = outcomes.size() == 1 ? outcomes[0].File + ": " : "";
    if (!prefix.empty() && message.starts_with(prefix)) message.erase(0, prefix.size());
    for (TMetafileOutcome& o : outcomes) {
        o.Ok = message.empty();
        o.Message = message;
    }
}

}  // namespace

TConvertMetafilesResult ConvertMetafiles(const TConvertMetafilesSettings& settings) {
    TConvertMetafilesResult result;
    if (!settings.OutputDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(settings.OutputDir, ec);
        if (ec) {
            result.Problem =
                "cannot create the output folder \"" + settings.OutputDir + "\": " + ec.message();
            return result;
        }
    }
    const auto told = [&](const TMetafileOutcome& o) {
        if (settings.OnOutcome) settings.OnOutcome(o);
    };

    platform::OutputClaims claims(settings.Files);
    if (!settings.Output.empty()) {
        for (const std::string& input : settings.Files) {
            TMetafileOutcome& o = result.Files.emplace_back();
            o.File = input;
            o.Output = settings.Output;
        }
        const std::string refusal =
            settings.Files.empty() ? "" : claims.Claim(settings.Output, settings.Files[0]);
        Guarded(result.Files, settings.Output, settings.Verbose, refusal);
        for (const TMetafileOutcome& o : result.Files) told(o);
        return result;
    }
    // The outputs are claimed in the order of the files, so that of two files with the
    // same output the first one writes it, however many run at once.
    const size_t count = settings.Files.size();
    std::vector<std::string> refusals(count);
    result.Files.resize(count);
    for (size_t i = 0; i < count; ++i) {
        TMetafileOutcome& o = result.Files[i];
        o.File = settings.Files[i];
        o.Output = OutputNameFor(settings.OutputDir, o.File);
        refusals[i] = claims.Claim(o.Output, o.File);
    }
    // Each outcome is told once every earlier one has been.
    std::mutex telling;
    std::vector<bool> done(count, false);
    size_t toldUpTo = 0;
    const auto convertOne = [&](size_t i) {
        std::vector<TMetafileOutcome> one(1);
        one[0].File = result.Files[i].File;
        one[0].Output = result.Files[i].Output;
        Guarded(one, one[0].Output, settings.Verbose, refusals[i]);
        const std::lock_guard<std::mutex> lock(telling);
        result.Files[i] = std::move(one[0]);
        done[i] = true;
        for (; toldUpTo < count && done[toldUpTo]; ++toldUpTo) told(result.Files[toldUpTo]);
    };
    const size_t threads = std::min<size_t>(std::max(settings.Jobs, 1), count);
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) convertOne(i);
    } else {
        platform::TWorkerPool pool(static_cast<int>(threads) - 1);
        platform::ParallelFor(&pool, count, convertOne);
    }
    return result;
}

}  // namespace metafile
