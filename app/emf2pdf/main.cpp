// emf2pdf: converts enhanced metafiles (.emf) to PDF, one page per metafile sized to the
// picture's frame, the drawing replayed as vector paths.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/PDF.h"
#include "pdf/PDFPageLimits.h"
#include "pdf/emf/EMWParser.h"
#include "platform/EmfReader.h"
#include "platform/ReplacingFile.h"

namespace {

struct TEmf2PdfSettings {
    std::string Output;     // one PDF for every file
    std::string OutputDir;  // one PDF per file, in this folder
    std::vector<std::string> Files;
    bool Verbose = false;
};

// A frame in hundredths of a millimetre at least a point wide and high.
bool FrameUsable(const platform::EmfHeader& h) {
    return (double(h.rclFrame.right) - h.rclFrame.left) * 72 / 2540 >= 1 &&
           (double(h.rclFrame.bottom) - h.rclFrame.top) * 72 / 2540 >= 1;
}

// The page size in points: the frame's, or, when the frame is unusable, the picture size
// from the bounds measured from the device origin.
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

std::string Counted(const std::map<uint32_t, size_t>& counts) {
    std::string text;
    for (const auto& [type, n] : counts)
        text +=
            (text.empty() ? "" : ", ") + platform::EmfRecordName(type) + " x" + std::to_string(n);
    return text;
}

void Describe(const std::string& input, const TEMWStats& s) {
    std::fprintf(stderr, "emf2pdf: %s: %zu records\n", input.c_str(), s.Records);
    if (!s.Unsupported.empty())
        std::fprintf(stderr, "emf2pdf: %s: records without effect: %s\n", input.c_str(),
                     Counted(s.Unsupported).c_str());
    if (!s.Damaged.empty())
        std::fprintf(stderr, "emf2pdf: %s: damaged records skipped: %s\n", input.c_str(),
                     Counted(s.Damaged).c_str());
    if (!s.Problem.empty())
        std::fprintf(stderr, "emf2pdf: %s: the records end early: %s\n", input.c_str(),
                     s.Problem.c_str());
}

// Writes one PDF holding a page for each input. The metafiles are all read before any
// byte is written, and the file appears under its name only when complete. Returns "" or
// what went wrong.
std::string Convert(const std::vector<std::string>& inputs, const std::string& output,
                    bool verbose) {
    std::vector<platform::EmfFile> files;
    for (const std::string& input : inputs) files.push_back(platform::EmfFile::Load(input));

    TPDFDocument doc;
    doc.SetCompression(ctFlate);
    if (inputs.size() == 1)
        doc.DocumentInfo().Title = std::filesystem::path(inputs[0]).filename().string();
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
            return inputs[i] + " has neither a frame nor bounds to size a page by";
        }
        page.SetWidth(width);
        page.SetHeight(height);
        parser.Execute();
        if (verbose) Describe(inputs[i], parser.Stats());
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

std::string OutputNameFor(const std::string& outputDir, const std::string& input) {
    std::filesystem::path name = std::filesystem::path(input).filename();
    name.replace_extension(".pdf");
    if (outputDir.empty()) return (std::filesystem::path(input).parent_path() / name).string();
    return (std::filesystem::path(outputDir) / name).string();
}

bool Report(const std::string& what, const std::string& output, size_t pages,
            const std::string& error) {
    if (!error.empty()) {
        std::fprintf(stderr, "emf2pdf: %s was not converted: %s\n", what.c_str(), error.c_str());
        return false;
    }
    std::printf("%s: %zu page%s\n", output.c_str(), pages, pages == 1 ? "" : "s");
    std::fflush(stdout);
    return true;
}

std::string Guarded(const std::vector<std::string>& inputs, const std::string& output,
                    bool verbose) {
    try {
        return Convert(inputs, output, verbose);
    } catch (const std::exception& e) {
        // The reader names the file itself; the line names it once.
        std::string message = e.what();
        const std::string prefix = inputs.size() == 1 ? inputs[0] + ": " : "";
        if (!prefix.empty() && message.starts_with(prefix)) message.erase(0, prefix.size());
        return message;
    }
}

}  // namespace

int main(int argc, char** argv) {
    TEmf2PdfSettings settings;
    CLI::App app{
        "emf2pdf converts Windows enhanced metafiles (.emf) to PDF.\n"
        "Each metafile becomes one page the size of the picture's frame, so a chart 10 cm\n"
        "wide is 10 cm wide in the PDF (a frame of the drawing's size that misses the\n"
        "drawing gives way to the drawing); lines, shapes, paths, fills and clipping are drawn\n"
        "as vector graphics, text as text in embedded fonts (it can be searched and\n"
        "copied), bitmaps as images.\n"
        "Without -o, FILE.emf becomes FILE.pdf beside it (or in --output-dir).",
        "emf2pdf"};
    app.footer(
        "Examples:\n"
        "  emf2pdf chart.emf                     writes chart.pdf\n"
        "  emf2pdf -o report.pdf a.emf b.emf     one PDF, a page for each metafile\n"
        "  emf2pdf --output-dir pdf *.emf        pdf/NAME.pdf for each metafile\n"
        "\n"
        "Exit status: 0 when every file was converted, 1 when a file failed, 2 for bad\n"
        "settings. A PDF is written whole or not at all.");
    auto* output = app.add_option("-o,--output", settings.Output,
                                  "One PDF with a page for each metafile, in the order given")
                       ->type_name("OUT.pdf");
    app.add_option("--output-dir", settings.OutputDir,
                   "Folder for one PDF per metafile; created when missing")
        ->type_name("DIR")
        ->excludes(output);
    app.add_flag("--verbose", settings.Verbose,
                 "Say for each metafile how many records it has and which were not drawn");
    app.add_option("files", settings.Files, "Enhanced metafiles to convert")
        ->required()
        ->type_name("FILE.emf");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }

    if (!settings.OutputDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(settings.OutputDir, ec);
        if (ec) {
            std::fprintf(stderr, "emf2pdf: cannot create the output folder \"%s\": %s\n",
                         settings.OutputDir.c_str(), ec.message().c_str());
            return 1;
        }
    }
    platform::RemoveTemporariesOnSignals();

    if (!settings.Output.empty()) {
        const std::string error = Guarded(settings.Files, settings.Output, settings.Verbose);
        const std::string what = settings.Files.size() == 1 ? settings.Files[0] : settings.Output;
        return Report(what, settings.Output, settings.Files.size(), error) ? 0 : 1;
    }
    int failed = 0;
    std::set<std::string> written;
    for (const std::string& input : settings.Files) {
        const std::string out = OutputNameFor(settings.OutputDir, input);
        std::string error;
        if (!written.insert(std::filesystem::absolute(out).lexically_normal().string()).second)
            error = "its output " + out + " is that of an earlier file";
        else
            error = Guarded({input}, out, settings.Verbose);
        if (!Report(input, out, 1, error)) ++failed;
    }
    if (failed > 0 && settings.Files.size() > 1)
        std::fprintf(stderr, "emf2pdf: %d of %zu files were not converted\n", failed,
                     settings.Files.size());
    return failed == 0 ? 0 : 1;
}
