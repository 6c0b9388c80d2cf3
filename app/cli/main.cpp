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

#include "BatchRun.h"
#include "BookCover.h"
#include "ConvertSettings.h"
#include "Profiles.h"
#include "ProtectionOptions.h"
#include "platform/ReplacingFile.h"
#include "platform/Text.h"
#include "platform/WorkerPool.h"

namespace {

// The window's settings for every file, its output folder and the files.
struct TCliSettings {
    TConvertSettings Convert;
    std::string OutputDir = kDefaultOutputDir;
    std::vector<std::string> Files;
    bool TitleGiven = false;           // --title, even empty, keeps the file name out of the title
    bool Verbose = false;              // say what encoding each book was read in
    int Jobs = platform::CoreCount();  // books converted at once
};

// The title a book gets when none is given: its file name without ".txt", as the window
// fills it in with its "file name as title" box.
std::string TitleFromFileName(const std::string& inputFile) {
    std::string name = std::filesystem::path(inputFile).filename().string();
    constexpr std::string_view kTxt = ".txt";
    if (name.size() > kTxt.size() &&
        platform::AsciiEqualNoCase(std::string_view(name).substr(name.size() - kTxt.size()), kTxt))
        name.resize(name.size() - kTxt.size());
    return name;
}

// The window's output name: the folder, the text file's name with its extension, ".pdf".
std::string OutputNameFor(const std::string& outputDir, const std::string& inputFile) {
    const std::string name = std::filesystem::path(inputFile).filename().string() + ".pdf";
    if (outputDir.empty()) return name;
    if (outputDir.back() == '/') return outputDir + name;
    return outputDir + "/" + name;
}

// The outputs of one batch, by the file they reach, so that a second input that would
// overwrite an earlier one's PDF is refused instead.
class TBatchOutputs {
  public:
    // "" when Output is new to the batch, else the input that writes it already.
    std::string Claim(const std::string& output, const std::string& input) {
        std::error_code ec;
        std::filesystem::path key = std::filesystem::weakly_canonical(output, ec);
        if (ec) key = std::filesystem::absolute(output).lexically_normal();
        const auto [at, added] = writers_.emplace(key.string(), input);
        return added ? "" : at->second;
    }

  private:
    std::map<std::string, std::string> writers_;
};

// Converts one book whose output the batch has claimed; says nothing itself, so that books
// converted side by side do not mix their lines.
TBookOutcome ConvertOne(const TCliSettings& settings, const std::string& input, TProgress* progress,
                        int workers) {
    TConvertSettings file = settings.Convert;
    file.InputFile = input;
    if (!settings.TitleGiven) file.Title = TitleFromFileName(input);
    file.OutputFile = OutputNameFor(settings.OutputDir, input);
    file.Workers = workers;
    // The run's own failure line would say it a second time, without our name.
    file.FailureLineOnStdout = false;
    const std::string& output = file.OutputFile;
    TConvertResult result;
    try {
        result = RunConversion(file, progress);
    } catch (const std::exception& e) {
        result.Ok = false;
        result.Message = e.what();
    }
    TBookOutcome outcome;
    if (settings.Verbose && !result.Encoding.Source.empty())
        outcome.Err += "folimer-cli: " + input + ": " + DescribeGuess(result.Encoding) + "\n";
    if (!result.Ok) {
        outcome.Err += "folimer-cli: " + input + " was not converted: " + result.Message + "\n";
        return outcome;
    }
    for (const std::string& w : result.Warnings)
        outcome.Err += "folimer-cli: warning: " + input + ": " + w + "\n";
    outcome.Out = output + ": " + std::to_string(result.Pages) + " page" +
                  (result.Pages == 1 ? "" : "s") + "\n";
    outcome.Ok = true;
    return outcome;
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
    const TProfileFields f = LoadProfile(OpenProfile(folder, name));
    if (!f.Error.empty()) {
        std::fprintf(stderr, "folimer-cli: profile \"%s\" (%s): %s; profiles: %s\n", name.c_str(),
                     ProfileFile(folder, name).c_str(), f.Error.c_str(), known.c_str());
        return false;
    }
    TConvertSettings profile = settings.Convert;
    ApplyProfileFields(f, profile);
    TConvertSettings& s = settings.Convert;
    auto given = [&](const char* option) { return app.count(option) > 0; };
    if (!given("--output-dir")) settings.OutputDir = *f.OutputDir;
    if (!given("--english")) s.English = profile.English;
    if (!given("--height")) s.PageHeight = profile.PageHeight;
    if (!given("--width")) s.PageWidth = profile.PageWidth;
    if (!given("--font")) s.FontName = profile.FontName;
    if (!given("--font-size")) s.FontSize = profile.FontSize;
    if (!given("--cjk-rules")) s.CJKRules = profile.CJKRules;
    if (!given("--cover")) s.Cover = profile.Cover;
    if (!given("--bookmarks")) s.Bookmarks = profile.Bookmarks;
    if (!given("--unwrap")) s.Unwrap = profile.Unwrap;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    TCliSettings settings;
    TConvertSettings& convert = settings.Convert;
    std::string encodingName = "auto";

    CLI::App app{
        "folimer-cli turns plain-text books (.txt) into PDF e-books sized for reading devices.\n"
        "Each FILE becomes OUTPUT-DIR/FILE-NAME.pdf, e.g. book.txt -> ebook/book.txt.pdf.\n"
        "Chinese books are laid out by counting bytes (a Chinese character counts two), a\n"
        "fixed number of lines per page; with --english, lines are word-wrapped by width.\n"
        "The text may be GBK (the default), UTF-8 or UTF-16 with a byte order mark; it is\n"
        "detected unless --encoding names it.",
        "folimer-cli"};
    app.footer(
        "Examples:\n"
        "  folimer-cli novel.txt                        writes ebook/novel.txt.pdf\n"
        "  folimer-cli --height 480 --width 320 --font-size 16 a.txt b.txt\n"
        "  folimer-cli --english --font \"Liberation Serif\" --output-dir out book.txt\n"
        "  folimer-cli --profile Phone --font-size 20 novel.txt\n"
        "\n"
        "Exit status: 0 when every file was converted, 1 when a file failed, 2 for bad\n"
        "settings. The settings are checked before any file is written.");

    app.add_option("--output-dir", settings.OutputDir,
                   "Folder for the PDF files; created when missing")
        ->capture_default_str()
        ->type_name("DIR");
    std::string profileName;
    app.add_option("--profile", profileName,
                   "Profile of the \"setting\" folder beside the program, as the window lists "
                   "it; the options given here override its fields")
        ->type_name("NAME");
    app.add_flag("--english,!--no-english", convert.English,
                 "English book: word-wrap by measured width (text without a byte order mark "
                 "or UTF-8 is then read as code page 1252)");
    app.add_option("--font", convert.FontName,
                   "Font face to draw and embed; Windows names such as 宋体 or 黑体 map to "
                   "installed faces")
        ->capture_default_str()
        ->type_name("NAME");
    app.add_option("--font-size", convert.FontSize, "Font size in points")
        ->capture_default_str()
        ->type_name("N");
    app.add_option("--height", convert.PageHeight, "Page height in points (1/72 inch)")
        ->capture_default_str()
        ->type_name("N");
    app.add_option("--width", convert.PageWidth, "Page width in points")
        ->capture_default_str()
        ->type_name("N");
    app.add_option("--line-spacing", convert.LineSpacing, "Extra space between lines, in points")
        ->capture_default_str()
        ->type_name("N");
    app.add_option("--title", convert.Title,
                   "Document title (default: the file name without \".txt\"; \"\" for none)")
        ->type_name("TEXT");
    app.add_option("--author", convert.Author, "Document author")
        ->capture_default_str()
        ->type_name("TEXT");
    const std::vector<std::pair<std::string, TTextEncoding>> encodings{
        {"auto", TTextEncoding::Auto},          {"gbk", TTextEncoding::AnsiCodePage},
        {"utf-8", TTextEncoding::Utf8},         {"utf-16le", TTextEncoding::Utf16LE},
        {"utf-16be", TTextEncoding::Utf16BE},   {"cp1252", TTextEncoding::Cp1252},
        {"gb18030", TTextEncoding::Gb18030},    {"big5", TTextEncoding::Big5},
        {"shift_jis", TTextEncoding::ShiftJis}, {"euc-kr", TTextEncoding::EucKr}};
    std::vector<std::string> encodingNames;
    std::string encodingList;
    for (const auto& [name, encoding] : encodings) {
        encodingNames.push_back(name);
        encodingList += (encodingList.empty() ? "" : "|") + name;
    }
    app.add_option("--encoding", encodingName,
                   "Text encoding of the files: auto detects a byte order mark, UTF-8, UTF-16 "
                   "and, with uchardet, GBK/GB18030, Big5, Shift_JIS, EUC-KR and cp1252; "
                   "otherwise GBK (cp1252 with --english)")
        ->capture_default_str()
        ->type_name(encodingList)
        ->transform(CLI::IsMember(encodingNames, CLI::ignore_case).description(""));
    app.add_flag("--cjk-rules,!--no-cjk-rules", convert.CJKRules,
                 "Chinese line-break rules: no line starts with closing punctuation (，。」 ...) "
                 "or ends with opening punctuation (（「 ...)");
    app.add_option("--cover", convert.Cover,
                   "JPEG or PNG picture shown alone on a first page, scaled to fit; a JPEG "
                   "goes in unchanged, PNG transparency is kept")
        ->type_name("FILE");
    app.add_flag("--bookmarks,!--no-bookmarks", convert.Bookmarks,
                 "A bookmark for every chapter heading (第一回 ..., CHAPTER I., PROLOGUE ...); "
                 "on by default, and a book without headings gets none");
    std::string unwrapName = UnwrapModeName(convert.Unwrap);
    app.add_option("--unwrap", unwrapName,
                   "Join the lines of hard-wrapped paragraphs before layout: on, or auto "
                   "when most lines end near one column (the EnglishBook profile uses auto)")
        ->capture_default_str()
        ->type_name("off|auto|on")
        ->check(
            [](const std::string& value) -> std::string {
                TUnwrapMode mode{};
                return ParseUnwrapMode(value, mode) ? "" : "'" + value + "' is not off, auto or on";
            },
            "");
    app.add_flag("--verbose", settings.Verbose,
                 "Say for each file which encoding it was read in and how sure detection was");
    app.add_option("--jobs", settings.Jobs,
                   "Books converted at once (default: the number of cores); each PDF is the "
                   "same as one converted alone")
        ->capture_default_str()
        ->check(CLI::PositiveNumber)
        ->type_name("N");
    TCliProtection protection;
    protection.AddTo(app);
    app.add_option("files", settings.Files, "Text files to convert")->required()->type_name("FILE");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 prints the message; its own codes (104 to 109) are not what we document.
        return app.exit(e) == 0 ? 0 : 2;
    }
    for (const auto& [name, encoding] : encodings)
        if (name == encodingName) convert.Encoding = encoding;
    ParseUnwrapMode(unwrapName, convert.Unwrap);
    settings.TitleGiven = app.count("--title") > 0;
    if (app.count("--profile") > 0 && !ApplyProfile(profileName, app, settings)) return 2;

    const std::string protectionRefusal = protection.Finish(app, convert.Protection);
    if (!protectionRefusal.empty()) {
        std::fprintf(stderr, "folimer-cli: %s; nothing was converted.\n",
                     protectionRefusal.c_str());
        return 2;
    }

    const std::string refusal = CheckLayoutSettings(convert);
    if (!refusal.empty()) {
        std::fprintf(stderr, "folimer-cli: %s; nothing was converted.\n", refusal.c_str());
        return 2;
    }
    // A cover named here is the same picture for every book: taken from the current
    // folder, and checked once before anything is written.
    if (app.count("--cover") > 0 && !convert.Cover.empty()) {
        convert.Cover = std::filesystem::absolute(convert.Cover).string();
        try {
            TBookCover::Load(convert.Cover);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "folimer-cli: %s; nothing was converted.\n", e.what());
            return 2;
        }
    }

    if (!settings.OutputDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(settings.OutputDir, ec);
        if (ec) {
            std::fprintf(stderr, "folimer-cli: cannot create the output folder \"%s\": %s\n",
                         settings.OutputDir.c_str(), ec.message().c_str());
            return 1;
        }
    }

    platform::RemoveTemporariesOnSignals();
    // Outputs are claimed in the order given, so which of two clashing books is refused
    // does not depend on which one a job reached first.
    int failed = 0;
    TBatchOutputs outputs;
    std::vector<std::string> books;
    for (const std::string& input : settings.Files) {
        const std::string output = OutputNameFor(settings.OutputDir, input);
        const std::string earlier = outputs.Claim(output, input);
        if (earlier.empty()) {
            books.push_back(input);
            continue;
        }
        std::fprintf(stderr, "folimer-cli: %s was not converted: its output %s is that of %s\n",
                     input.c_str(), output.c_str(), earlier.c_str());
        ++failed;
    }
    failed += RunBatch(books.size(), settings.Jobs, ::isatty(STDERR_FILENO) == 1, books,
                       [&](size_t i, TProgress* progress, int workers) {
                           return ConvertOne(settings, books[i], progress, workers);
                       });
    if (failed > 0 && settings.Files.size() > 1)
        std::fprintf(stderr, "folimer-cli: %d of %zu files were not converted\n", failed,
                     settings.Files.size());
    return failed == 0 ? 0 : 1;
}
