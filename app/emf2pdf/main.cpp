// emf2pdf: converts enhanced metafiles (.emf) to PDF, one page per metafile
// sized to the picture's frame, the drawing replayed as vector paths.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "app/cli/JobsOption.h"
#include "metafile/convert/ConvertMetafiles.h"
#include "metafile/records/EmfReader.h"
#include "platform/ProcessMemory.h"
#include "platform/ReplacingFile.h"
#include "platform/WorkerPool.h"

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemory();
    metafile::TConvertMetafilesSettings settings;
    CLI::App app{
        "emf2pdf converts Windows enhanced metafiles (.emf) to PDF.\n"
        "Each metafile becomes one page the size of the picture's frame, so a "
        "chart 10 cm\n"
        "wide is 10 cm wide in the PDF (a frame of the drawing's size that "
        "misses the\n"
        "drawing gives way to the drawing); lines, shapes, paths, fills and "
        "clipping are drawn\n"
        "as vector graphics, text as text in embedded fonts (it can be searched "
        "and\n"
        "copied), bitmaps as images.\n"
        "Without -o, FILE.emf becomes FILE.pdf beside it (or in --output-dir).",
        "emf2pdf"};
    app.set_version_flag("--version", std::string("emf2pdf ") + FOLIMER_VERSION);
    app.footer(
        "Examples:\n"
        "  emf2pdf chart.emf                     writes chart.pdf\n"
        "  emf2pdf -o report.pdf a.emf b.emf     one PDF, a page for each "
        "metafile\n"
        "  emf2pdf --output-dir pdf *.emf        pdf/NAME.pdf for each metafile\n"
        "\n"
        "Exit status: 0 when every file was converted, 1 when a file failed, 2 "
        "for bad\n"
        "settings. A PDF is written whole or not at all.");
    auto* output = app.add_option("-o,--output", settings.Output,
                                  "One PDF with a page for each metafile, in the order given")
                       ->type_name("OUT.pdf");
    app.add_option("--output-dir", settings.OutputDir,
                   "Folder for one PDF per metafile; created when missing")
        ->type_name("DIR")
        ->excludes(output);
    settings.Jobs = platform::CoreCount();
    AddJobsOption(app, settings.Jobs,
                  "Metafiles converted at once, each to a PDF of its own (default: the number "
                  "of cores); the PDFs are the same whatever the number");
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

    platform::RemoveTemporariesOnSignals();
    const bool oneOutput = !settings.Output.empty();
    // Each file is reported as soon as it is done; with one PDF for all, the PDF
    // is.
    settings.OnOutcome = [&](const metafile::TMetafileOutcome& o) {
        if (o.Counted) Describe(o.File, o.Stats);
        if (!oneOutput) Report(o.File, o.Output, 1, o.Message);
    };
    const metafile::TConvertMetafilesResult result = metafile::ConvertMetafiles(settings);
    if (!result.Problem.empty()) {
        std::fprintf(stderr, "emf2pdf: %s\n", result.Problem.c_str());
        return 1;
    }

    if (oneOutput) {
        const std::string what = settings.Files.size() == 1 ? settings.Files[0] : settings.Output;
        const std::string error = result.Files.empty() ? "" : result.Files[0].Message;
        return Report(what, settings.Output, settings.Files.size(), error) ? 0 : 1;
    }
    const auto failed = std::count_if(result.Files.begin(), result.Files.end(),
                                      [](const metafile::TMetafileOutcome& o) { return !o.Ok; });
    if (failed > 0 && settings.Files.size() > 1)
        std::fprintf(stderr, "emf2pdf: %d of %zu files were not converted\n",
                     static_cast<int>(failed), settings.Files.size());
    return failed == 0 ? 0 : 1;
}
