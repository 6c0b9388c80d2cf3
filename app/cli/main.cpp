// folimer-cli: converts text files to PDF e-books with the settings the window would pass.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "BatchReport.h"
#include "BatchRun.h"
#include "BookCover.h"
#include "ConvertSettings.h"
#include "JobsOption.h"
#include "Profiles.h"
#include "ProtectionOptions.h"
#include "SettingOptions.h"
#include "platform/OutputPath.h"
#include "platform/ProcessMemory.h"
#include "platform/ReplacingFile.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"

namespace {

// The window's settings for every file, its output folder and the files.
struct TCliSettings {
    TConvertSettings Convert;
    std::vector<std::string> Files;
    bool TitleGiven = false;           // --title, even empty, keeps the file name out of the title
    bool Verbose = false;              // say what encoding each book was read in
    int Jobs = platform::CoreCount();  // books converted at once
};

// The window's output name: the folder, the text file's name with its extension, ".pdf".
std::string OutputNameFor(const std::string& outputDir, const std::string& inputFile) {
    const std::string name = std::filesystem::path(inputFile).filename().string() + ".pdf";
    if (outputDir.empty()) return name;
    if (outputDir.back() == '/') return outputDir + name;
    return outputDir + "/" + name;
}

// Converts one book whose output the batch has claimed; says nothing itself, so that books
// converted side by side do not mix their lines.
TConvertOutcome ConvertOne(const TCliSettings& settings, const std::string& input,
                           TProgress* progress, int workers) {
    TConvertSettings file = settings.Convert;
    file.InputFile = input;
    if (!settings.TitleGiven) {
        file.Title = TitleFromFileName(input);
        ConvertChineseScript(file.Title, file.Chinese);
    }
    file.OutputFile = OutputNameFor(file.OutputDir, input);
    file.Workers = workers;
    return RunConversion(file, progress);
}

// Fills what a profile carries, as the window loads it, except the fields given on the
// command line. false, with the reason on stderr, when the profile does not load.
bool ApplyProfile(const std::string& name, const CLI::App& app, TCliSettings& settings) {
    const std::filesystem::path folder = SettingFolder(ProgramFolder());
    std::string known;
    for (const std::string& n : ListProfiles(folder)) known += (known.empty() ? "" : ", ") + n;
    if (known.empty()) known = "none";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ProfileFile(folder, name), ec)) {
        std::fprintf(stderr, "folimer-cli: there is no profile \"%s\" in %s; profiles: %s\n",
                     name.c_str(), folder.string().c_str(), known.c_str());
        return false;
    }
    const TProfileFields f = LoadProfile(OpenProfile(folder, name), settings.Convert);
    if (!f.Error.empty()) {
        std::fprintf(stderr, "folimer-cli: profile \"%s\" (%s): %s; profiles: %s\n", name.c_str(),
                     ProfileFile(folder, name).c_str(), f.Error.c_str(), known.c_str());
        return false;
    }
    TCliSettingOptions::ApplyProfile(app, f, settings.Convert);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    platform::KeepFreedMemory();
    TCliSettings settings;
    TConvertSettings& convert = settings.Convert;

    CLI::App app{
        "folimer-cli turns plain-text books (.txt) into PDF e-books sized for reading devices.\n"
        "Each FILE becomes OUTPUT-DIR/FILE-NAME.pdf, e.g. book.txt -> ebook/book.txt.pdf.\n"
        "Chinese books are laid out by counting bytes (a Chinese character counts two), a\n"
        "fixed number of lines per page; with --english, lines are word-wrapped by width.\n"
        "The text may be GBK (the default), UTF-8 or UTF-16 with a byte order mark; it is\n"
        "detected unless --encoding names it.",
        "folimer-cli"};
    app.formatter(std::make_shared<TCliFormatter>());
    app.set_version_flag("--version", std::string("folimer-cli ") + FOLIMER_VERSION);
    app.footer(
        "Examples:\n"
        "  folimer-cli novel.txt                        writes ebook/novel.txt.pdf\n"
        "  folimer-cli --height 480 --width 320 --font-size 16 a.txt b.txt\n"
        "  folimer-cli --english --font \"Liberation Serif\" --output-dir out book.txt\n"
        "  folimer-cli --profile Phone --font-size 20 novel.txt\n"
        "\n"
        "Exit status: 0 when every file was converted, 1 when a file failed, 2 for bad\n"
        "settings. The settings are checked before any file is written.");

    std::string profileName;
    app.add_option("--profile", profileName,
                   "Profile of the \"setting\" folder beside the program, as the window lists "
                   "it; the options given here override its fields")
        ->type_name("NAME");
    TCliSettingOptions options;
    options.AddTo(app, convert);
    app.add_flag("--verbose", settings.Verbose,
                 "Say for each file which encoding it was read in and how sure detection was");
    AddJobsOption(app, settings.Jobs,
                  "Books converted at once (default: the number of cores); each PDF is the "
                  "same as one converted alone");
    TCliProtection protection;
    protection.AddTo(app);
    app.add_option("files", settings.Files, "Text files to convert")->required()->type_name("FILE");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 prints the message; its own codes (104 to 109) are not what we document.
        return app.exit(e) == 0 ? 0 : 2;
    }
    options.Finish(convert);
    settings.TitleGiven = app.count("--title") > 0;
    if (app.count("--profile") > 0 && !ApplyProfile(profileName, app, settings)) return 2;

    const std::string protectionRefusal = protection.Finish(app, convert);
    if (!protectionRefusal.empty()) {
        std::fprintf(stderr, "folimer-cli: %s; nothing was converted.\n",
                     protectionRefusal.c_str());
        return 2;
    }
    if (!protection.Notice().empty())
        std::fprintf(stderr, "folimer-cli: %s.\n", protection.Notice().c_str());

    const std::string refusal = CheckLayoutSettings(convert);
    if (!refusal.empty()) {
        std::fprintf(stderr, "folimer-cli: %s; nothing was converted.\n", refusal.c_str());
        return 2;
    }
    try {
        CheckChineseConversion(convert.Chinese);
    } catch (const EScriptConversionError& e) {
        std::fprintf(stderr, "folimer-cli: %s; nothing was converted.\n", e.what());
        return 2;
    }
    // A cover named here is the same picture for every book: taken from the current
    // folder, and checked once before anything is written. The reading is kept for the
    // books.
    const TCoverBatch covers;
    if (app.count("--cover") > 0 && !convert.Cover.empty()) {
        convert.Cover = std::filesystem::absolute(convert.Cover).string();
        try {
            SharedCover(convert.Cover, convert.PageHeight, convert.PageWidth);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "folimer-cli: %s; nothing was converted.\n", e.what());
            return 2;
        }
    }

    if (!convert.OutputDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(convert.OutputDir, ec);
        if (ec) {
            std::fprintf(stderr, "folimer-cli: cannot create the output folder \"%s\": %s\n",
                         convert.OutputDir.c_str(), ec.message().c_str());
            return 1;
        }
    }

    platform::RemoveTemporariesOnSignals();
    // Outputs are claimed in the order given, so which of two clashing books is refused
    // does not depend on which one a job reached first.
    int failed = 0;
    platform::OutputClaims outputs(settings.Files);
    std::vector<std::string> books;
    for (const std::string& input : settings.Files) {
        std::string why = platform::FolderGivenAsFile(input, "a text file", "books", ".txt");
        if (why.empty()) why = outputs.Claim(OutputNameFor(convert.OutputDir, input), input);
        if (why.empty()) {
            books.push_back(input);
            continue;
        }
        std::fprintf(stderr, "folimer-cli: %s was not converted: %s\n", input.c_str(), why.c_str());
        ++failed;
    }
    {
        TCliBatchReport report(
            books, BatchThreads(books.size(), settings.Jobs), ::isatty(STDERR_FILENO) == 1,
            settings.Verbose,
            [&](const std::string& input) { return OutputNameFor(convert.OutputDir, input); });
        const std::vector<TConvertOutcome> outcomes = RunBatch(
            books, settings.Jobs,
            [&](size_t i, TProgress* progress, int workers) {
                return ConvertOne(settings, books[i], progress, workers);
            },
            &report);
        for (const TConvertOutcome& outcome : outcomes)
            if (!outcome.Ok) ++failed;
    }
    if (failed > 0 && settings.Files.size() > 1)
        std::fprintf(stderr, "folimer-cli: %d of %zu files were not converted\n", failed,
                     settings.Files.size());
    return failed == 0 ? 0 : 1;
}
