// folimer-cli as a user runs it: exit status, messages, output names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SettingsTable.h"
#include "TestUtil.h"

namespace fs = std::filesystem;

namespace {

// Each test runs the built program with the working directory set to dir_, so relative output
// folders such as "ebook", "out" or "plain" are created under dir_ and can be checked there.
class CliRun : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal ASSERT in SetUp stops the test before its body runs, so no test tries to start a
        // program that was not built.
        cli_ = testutil::CliPath();
        ASSERT_TRUE(fs::exists(cli_)) << "folimer-cli not built at " << cli_;
        dir_ = testutil::TempDir("cli");
        samples_ = fs::path(FOLIMER_SOURCE_DIR) / "samples";
    }
    // Takes args by value so the program path can be put in front without touching the caller's
    // vector; the tests that need FOLIMER_ variables call testutil::Run themselves instead.
    testutil::CommandResult Cli(std::vector<std::string> args) const {
        args.insert(args.begin(), cli_.string());
        return testutil::Run(args, {.workDir = dir_, .env = {}});
    }
    // Samples are named by full path into the source tree, so they are found even though the
    // program runs in dir_.
    std::string Sample(const char* name) const { return (samples_ / name).string(); }
    fs::path cli_, dir_, samples_;
};

TEST_F(CliRun, HelpNamesEveryOption) {
    const auto r = Cli({"--help"});
    EXPECT_EQ(r.status, 0);
    // Each option only has to appear somewhere in the combined output, not on a line of its own.
    for (const char* option :
         {"--output-dir", "--english", "--font", "--font-size", "--height", "--width",
          "--line-spacing", "--title", "--author", "--encoding", "--no-bookmarks", "--compression"})
        EXPECT_NE(r.output.find(option), std::string::npos) << option;
}

// Each option shows the default the settings really start with, in its own entry (its line
// and, for a name too long for the column, the description lines under it): a value after
// "=", a switch as "(default: on)" or "(default: off)"; a negated switch's "{false}" would
// read as a default and is not shown.
TEST_F(CliRun, HelpShowsTheRealDefaults) {
    const auto r = Cli({"--help"});
    ASSERT_EQ(r.status, 0);
    // Only stdout is searched, so a '{' written to stderr would not fail this check.
    EXPECT_EQ(r.out.find('{'), std::string::npos) << r.out;
    // A default-constructed TConvertSettings is the reference: the help text must match the values
    // the settings really start with.
    const TConvertSettings defaults;
    for (const TSettingRow& row : SettingRows()) {
        // Rows with no command-line option are not listed in the help, so they are skipped.
        if (row.Option.empty()) continue;
        const std::string name(OptionName(row));
        // The entry is found by its name indented by two spaces, and the first such match is used.
        const size_t at = r.out.find("  " + name);
        ASSERT_NE(at, std::string::npos) << name;
        // The entry runs up to the next line that starts with "  -". For the last option find
        // returns npos, npos - at is huge, and substr then stops at the end of the text.
        const std::string line = r.out.substr(at, r.out.find("\n  -", at) - at);
        const std::string value = SettingText(row, defaults);
        // Rows whose field is a bool member are switches. A default text of "true" must show
        // "(default: on)", and anything else "(default: off)".
        if (std::holds_alternative<bool TConvertSettings::*>(row.Field)) {
            EXPECT_NE(line.find(value == "true" ? "(default: on)" : "(default: off)"),
                      std::string::npos)
                << line;
        } else if (!value.empty()) {
            // A default whose text is empty has no "=value" to look for, so only non-empty
            // defaults are checked.
            EXPECT_NE(line.find("=" + value), std::string::npos) << line;
        }
    }
    // The bookmarks switch lists both spellings in one entry and starts on.
    EXPECT_NE(r.out.find("--bookmarks,--no-bookmarks"), std::string::npos);
    EXPECT_NE(r.out.find("(default: on)"), std::string::npos);
}

TEST_F(CliRun, ConvertsIntoTheWindowsOutputNames) {
    const auto r = Cli({Sample("chinese-sample.txt")});
    EXPECT_EQ(r.status, 0) << r.output;
    // With no --output-dir, output goes to "ebook" under the working directory, and the name keeps
    // ".txt" with ".pdf" added.
    EXPECT_NE(r.output.find("ebook/chinese-sample.txt.pdf"), std::string::npos) << r.output;
    EXPECT_EQ(testutil::QpdfProblems(dir_ / "ebook/chinese-sample.txt.pdf"), "");
    // Not a terminal: no progress bar in the output.
    EXPECT_EQ(r.output.find('\r'), std::string::npos);

    // A nested output folder, "out/en", is created as needed.
    const auto en = Cli({"--english", "--output-dir", "out/en", Sample("english-sample.txt")});
    EXPECT_EQ(en.status, 0) << en.output;
    const std::string text = testutil::PdfToText(dir_ / "out/en/english-sample.txt.pdf");
    EXPECT_NE(text.find("“Paper keeps a diary of its own,”"), std::string::npos) << text;
}

TEST_F(CliRun, RefusedSettingsWriteNothing) {
    const std::vector<std::vector<std::string>> refused = {{"--font-size", "0"},
                                                           {"--height", "20"},
                                                           {"--english", "--width", "40"},
                                                           {"--line-spacing", "-30"}};
    for (std::vector<std::string> args : refused) {
        // Names the case by its first and last words, for example "--english 40" for the
        // three-word case.
        const std::string shown = args.front() + " " + args.back();
        args.insert(args.end(), {"--output-dir", "out", Sample("chinese-sample.txt")});
        const auto r = Cli(args);
        // Every refused setting must exit with 2 and create no output folder, not even an empty
        // one.
        EXPECT_EQ(r.status, 2) << shown << ": " << r.output;
        EXPECT_NE(r.output.find("nothing was converted"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "out")) << shown;
    }
    // These three only have to exit with a nonzero status. The exact code is not checked.
    EXPECT_NE(Cli({"--encoding", "latin9", "x.txt"}).status, 0);
    EXPECT_NE(Cli({"--compression", "zip", "x.txt"}).status, 0);
    EXPECT_NE(Cli({}).status, 0);
}

// The title pdfinfo reads from the file, "" when it shows none.
std::string PdfTitle(const fs::path& pdf) {
    const std::string info = testutil::Run({"pdfinfo", pdf.string()}).out;
    // Returns "" when pdfinfo prints no "Title:" line.
    const size_t at = info.find("Title:");
    if (at == std::string::npos) return "";
    // at + 6 skips the six characters of "Title:", and then the padding spaces.
    size_t start = info.find_first_not_of(' ', at + 6);
    const size_t end = info.find('\n', at);
    // If nothing but spaces follows "Title:" on its line, start lands past that line's '\n' and
    // the title is "".
    if (start == std::string::npos || start > end) return "";
    return info.substr(start, end - start);
}

TEST_F(CliRun, TitleIsTheFileNameUnlessGiven) {
    struct Case {
        std::string file;
        std::vector<std::string> options;
        std::string title;
    };
    // ".txt" is dropped whatever its case, while ".text" stays in the title. An explicit --title
    // wins, even when it is empty. The PDF name is always the full file name plus ".pdf", for
    // example "三国演义.TXT.pdf".
    const std::vector<Case> cases = {
        {"Pride and Prejudice.txt", {}, "Pride and Prejudice"},
        {"三国演义.TXT", {}, "三国演义"},
        {"notes.text", {}, "notes.text"},
        {"named.txt", {"--title", "红楼梦"}, "红楼梦"},
        {"untitled.txt", {"--title", ""}, ""},
    };
    for (const Case& c : cases) {
        // Each file is written into dir_ and passed by its bare name, which works because the
        // program runs in dir_.
        testutil::WriteFile(dir_ / c.file, "Chapter 1\n");
        std::vector<std::string> args = c.options;
        args.push_back(c.file);
        const auto r = Cli(args);
        ASSERT_EQ(r.status, 0) << c.file << ": " << r.output;
        EXPECT_EQ(PdfTitle(dir_ / "ebook" / (c.file + ".pdf")), c.title) << c.file;
    }
}

TEST_F(CliRun, ChapterBookmarksUnlessTurnedOff) {
    // The headings are given as raw bytes with CRLF line ends, and no --encoding is passed, yet
    // the outline must show them as the Chinese headings noted beside them.
    testutil::WriteFile(dir_ / "book.txt",
                        "\xB5\xDA\xD2\xBB\xBB\xD8\r\ntext\r\n"    // 第一回
                        "\xB5\xDA\xB6\xFE\xBB\xD8\r\ntext\r\n");  // 第二回
    for (const bool on : {true, false}) {
        // The on and off runs write to separate folders, so the second run cannot overwrite the
        // first one's file.
        std::vector<std::string> args = {"--output-dir", on ? "on" : "off", "book.txt"};
        // --no-bookmarks is put before the other arguments.
        if (!on) args.insert(args.begin(), "--no-bookmarks");
        ASSERT_EQ(Cli(args).status, 0);
        const fs::path pdf = dir_ / (on ? "on" : "off") / "book.txt.pdf";
        EXPECT_EQ(testutil::QpdfProblems(pdf), "");
        // mutool prints nothing for a file with no outline, which is why the off case expects "".
        const auto outline = testutil::Run({"mutool", "show", pdf.string(), "outline"});
        EXPECT_EQ(outline.status, 0) << outline.output;
        // MuPDF shows the target as the top of the heading's line, from the page's top.
        EXPECT_EQ(outline.out, on ? "|\t\"第一回\"\t#page=1&zoom=nan,nan,1\n"
                                    "|\t\"第二回\"\t#page=1&zoom=nan,nan,63\n"
                                  : "")
            << outline.output;
    }
}

TEST_F(CliRun, AMissingFileFailsAloneAndSetsTheStatus) {
    const auto r = Cli({"missing.txt", Sample("chinese-sample.txt")});
    // A missing input gives status 1, unlike the 2 of refused settings. The other file is still
    // converted.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("missing.txt was not converted"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "ebook/chinese-sample.txt.pdf"));
    EXPECT_FALSE(fs::exists(dir_ / "ebook/missing.txt.pdf"));
}

TEST_F(CliRun, HelpSaysWhatProtectionIsWorth) {
    const auto r = Cli({"--help"});
    EXPECT_EQ(r.status, 0);
    // Each of these strings only has to appear somewhere in the help output.
    for (const char* text :
         {"--user-password", "--owner-password", "--key-length", "--allow", "FOLIMER_USER_PASSWORD",
          "FOLIMER_OWNER_PASSWORD", "keeps honest readers honest", "NOT strong", "print-high",
          "--encryption", "aes-256|aes-128|rc4-128|rc4-40", "AES-256 (PDF 2.0)", "random"})
        EXPECT_NE(r.output.find(text), std::string::npos) << text;
}

// A protected book gives poppler the same text as the unprotected one, with the password
// only; no password reaches the program's output.
TEST_F(CliRun, ProtectedBooksOpenOnlyWithTheirPasswords) {
    const fs::path book = samples_ / "chinese-sample.txt";
    // The unprotected conversion gives the reference text. The size check makes sure a real text
    // is compared, not an empty one.
    ASSERT_EQ(Cli({"--output-dir", "plain", book.string()}).status, 0);
    const std::string text = testutil::PdfToText(dir_ / "plain/chinese-sample.txt.pdf");
    ASSERT_GT(text.size(), 100u);

    // user and owner are the passwords that must open the file; when no owner password is given,
    // owner repeats user. version is the file's first 8 bytes, and revision the "R = n" that qpdf
    // reports.
    struct Case {
        std::vector<std::string> args, env;
        std::string user, owner, version, revision;
    };
    // Only a user password gives %PDF-2.0 with R = 6. Key length 128 gives 1.4 with R = 3, aes-128
    // gives 1.6 with R = 4, and key length 40 gives 1.3 with R = 2.
    const Case cases[] = {
        {{"--user-password", "Reader1"}, {}, "Reader1", "Reader1", "%PDF-2.0", "R = 6"},
        {{"--key-length", "128", "--user-password", "Reader5"},
         {},
         "Reader5",
         "Reader5",
         "%PDF-1.4",
         "R = 3"},
        {{"--encryption", "aes-128", "--user-password", "Reader6"},
         {},
         "Reader6",
         "Reader6",
         "%PDF-1.6",
         "R = 4"},
        {{"--key-length", "40", "--owner-password", "Keeper2", "--allow", "print,COPY"},
         {"FOLIMER_USER_PASSWORD=Reader3"},
         "Reader3",
         "Keeper2",
         "%PDF-1.3",
         "R = 2"},
        {{"--allow", "fill, extract,print-high"},
         {"FOLIMER_USER_PASSWORD=Reader4", "FOLIMER_OWNER_PASSWORD=Keeper4"},
         "Reader4",
         "Keeper4",
         "%PDF-2.0",
         "R = 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        // The folder is removed so that each case checks a newly written file.
        fs::remove_all(dir_ / "out");
        std::vector<std::string> args = {cli_.string(), "--output-dir", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(book.string());
        const auto r = testutil::Run(args, {.workDir = dir_, .env = c.env});
        ASSERT_EQ(r.status, 0) << r.output;
        // Neither password may appear anywhere in the program's output, stdout or stderr.
        EXPECT_EQ(r.output.find(c.user), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find(c.owner), std::string::npos) << r.output;
        const fs::path pdf = dir_ / "out/chinese-sample.txt.pdf";
        // substr(0, 8) takes the header, for example "%PDF-2.0".
        EXPECT_EQ(testutil::ReadFile(pdf).substr(0, 8), c.version);
        // Both passwords must let qpdf check the file and must give the expected revision.
        for (const std::string& password : {c.user, c.owner}) {
            const auto check =
                testutil::Run({"qpdf", "--check", "--password=" + password, pdf.string()});
            EXPECT_EQ(check.status, 0) << check.output;
            EXPECT_NE(check.output.find("No syntax or stream encoding errors found"),
                      std::string::npos)
                << check.output;
            const auto shown = testutil::Run(
                {"qpdf", "--show-encryption", "--password=" + password, pdf.string()});
            EXPECT_NE(shown.output.find(c.revision), std::string::npos) << shown.output;
        }
        // The decrypted text must match the unprotected reference text exactly, both with -upw and
        // with -opw.
        EXPECT_EQ(
            testutil::Run({"pdftotext", "-enc", "UTF-8", "-upw", c.user, pdf.string(), "-"}).out,
            text);
        EXPECT_EQ(
            testutil::Run({"pdftotext", "-enc", "UTF-8", "-opw", c.owner, pdf.string(), "-"}).out,
            text);
        // Without a password, both pdftotext and qpdf must fail.
        EXPECT_NE(testutil::Run({"pdftotext", pdf.string(), "-"}).status, 0);
        EXPECT_NE(testutil::Run({"qpdf", "--check", pdf.string()}).status, 0);
    }
    // The permissions of --allow, as qpdf reads them with the user password.
    const auto shown = testutil::Run({"qpdf", "--show-encryption", "--password=Reader4",
                                      (dir_ / "out/chinese-sample.txt.pdf").string()});
    // After the loop the file is the last case's. -3904 + 256 + 512 + 2048 + 4 = -1084. This adds
    // to the base -3904 the PDF permission bits for fill-in forms (256), extract for accessibility
    // (512), high-quality print (2048) and print (4).
    EXPECT_NE(shown.output.find("P = " + std::to_string(-3904 + 256 + 512 + 2048 + 4) + "\n"),
              std::string::npos)
        << shown.output;
}

TEST_F(CliRun, ProtectionOptionsThatCannotWorkAreRefused) {
    // The cases give a user password equal to the owner password, the unknown word "scan", and two
    // runs with no password at all.
    const std::vector<std::string> cases[] = {
        {"--allow", "print", "--user-password", "Reader9", "--owner-password", "Reader9"},
        {"--allow", "print,scan", "--owner-password", "Keeper9"},
        {"--key-length", "40"},  // no password to protect with
        {"--allow", "none"},
    };
    for (const std::vector<std::string>& caseArgs : cases) {
        std::vector<std::string> args = caseArgs;
        args.insert(args.end(),
                    {"--output-dir", "out", (samples_ / "chinese-sample.txt").string()});
        // For example "--allow print". caseArgs[1] exists because every case has at least two
        // words.
        const std::string shown = caseArgs.front() + " " + caseArgs[1];
        const auto r = Cli(args);
        EXPECT_EQ(r.status, 2) << shown << ": " << r.output;
        EXPECT_NE(r.output.find("nothing was converted"), std::string::npos) << r.output;
        // Even a refusal must not echo a password.
        EXPECT_EQ(r.output.find("Reader9"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Keeper9"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "out")) << shown;
    }
    // 64 is not an accepted key length. Here only a nonzero status is required.
    const auto r = Cli(
        {"--key-length", "64", "--user-password", "x", (samples_ / "chinese-sample.txt").string()});
    EXPECT_NE(r.status, 0);
    // The refusal of "print,scan" has to name the word it does not know.
    EXPECT_NE(
        Cli({"--allow", "print,scan", "--owner-password", "Keeper9", "x.txt"}).output.find("scan"),
        std::string::npos);
}

// A password is what the user typed, never nothing: an empty one, from the option or the
// environment, stops the run before anything is written, and one the cipher cannot hold is
// refused with the reason.
TEST_F(CliRun, PasswordsThatCannotProtectAreRefusedWithTheirReason) {
    struct Case {
        std::vector<std::string> args, env;
        std::string reason;
    };
    const Case cases[] = {
        {{"--user-password", ""}, {}, "--user-password is empty"},
        {{"--owner-password", "", "--user-password", "Reader8"}, {}, "--owner-password is empty"},
        {{}, {"FOLIMER_USER_PASSWORD="}, "FOLIMER_USER_PASSWORD is set but empty"},
        {{"--owner-password", "Keeper8"}, {"FOLIMER_USER_PASSWORD="}, "set but empty"},
        // An empty option overrides the variable rather than falling back on it.
        {{"--user-password", ""}, {"FOLIMER_USER_PASSWORD=Reader8"}, "--user-password is empty"},
        {{"--key-length", "128", "--user-password", "密码"}, {}, "PDFDocEncoding"},
        {{"--encryption", "aes-128", "--user-password", "密码"}, {}, "PDFDocEncoding"},
        {{"--key-length", "40", "--user-password", std::string(33, 'r')}, {}, "at most 32"},
        {{"--encryption", "aes-256", "--user-password", "bell\x07"}, {}, "SASLprep"},
        {{"--key-length", "40", "--user-password", "Reader8", "--allow", "print-high"},
         {},
         "40-bit RC4 cannot express \"print-high\""},
        {{"--encryption", "rc4-40", "--user-password", "Reader8", "--owner-password", "Keeper8",
          "--allow", "print,assemble"},
         {},
         "40-bit RC4 cannot express \"assemble\""},
        {{"--encryption", "aes-128", "--key-length", "128", "--user-password", "Reader8"},
         {},
         "give either it or --encryption"},
        {{"--encryption", "aes-128"}, {}, "need a password"},
    };
    // Every case must stop with status 2 before any output folder exists, and its message must
    // contain the expected reason.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        std::vector<std::string> args = {cli_.string(), "--output-dir", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back((samples_ / "chinese-sample.txt").string());
        // The env entries are how an empty FOLIMER_USER_PASSWORD is set for a case.
        const auto r = testutil::Run(args, {.workDir = dir_, .env = c.env});
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("nothing was converted"), std::string::npos) << r.output;
        // The program must never echo the password, even when it explains why it is refused.
        EXPECT_EQ(r.output.find("Reader8"), std::string::npos) << r.output;
        EXPECT_FALSE(fs::exists(dir_ / "out"));
    }
}

// --allow without an owner password makes one nobody knows, says so once, and the
// restrictions hold: the user password opens the file as the user's, not the owner's.
// The permissions are exactly the words given, print-high with printing.
TEST_F(CliRun, AllowGivesExactlyItsPermissionsAndMakesAnOwnerPassword) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> allowed, denied;
    };
    // The names are the permission labels that qpdf --show-encryption prints, each followed by ":
    // allowed" or ": not allowed".
    const Case cases[] = {
        {{"--allow", "print"},
         {"print low resolution"},
         {"print high resolution", "modify other", "extract for any purpose"}},
        {{"--allow", "print-high"},
         {"print low resolution", "print high resolution"},
         {"modify annotations", "modify forms"}},
        {{"--allow", "copy,fill", "--encryption", "aes-128"},
         {"extract for any purpose", "modify forms"},
         {"print low resolution", "modify other", "modify document assembly"}},
        {{"--allow", "assemble,extract", "--key-length", "128"},
         {"modify document assembly", "extract for accessibility"},
         {"print low resolution", "extract for any purpose"}},
        {{"--allow", "modify,annotate", "--key-length", "40"},
         {"modify other", "modify annotations"},
         {"print low resolution", "extract for any purpose"}},
        {{"--allow", "none"}, {}, {"print low resolution", "modify other", "modify forms"}},
    };
    for (const Case& c : cases) {
        // c.args[1] is the --allow value, for example "copy,fill".
        SCOPED_TRACE(c.args[1]);
        fs::remove_all(dir_ / "out");
        std::vector<std::string> args = {cli_.string(), "--output-dir", "out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back((samples_ / "chinese-sample.txt").string());
        // The user password comes only from the environment and no owner password is given, so the
        // program has to make one.
        const auto r =
            testutil::Run(args, {.workDir = dir_, .env = {"FOLIMER_USER_PASSWORD=secret"}});
        ASSERT_EQ(r.status, 0) << r.output;
        const size_t notice = r.err.find("a random one was made");
        EXPECT_NE(notice, std::string::npos) << r.err;
        // Searching again from notice + 1 must find nothing, so the notice is written exactly
        // once.
        EXPECT_EQ(r.err.find("a random one was made", notice + 1), std::string::npos) << r.err;
        const std::string pdf = (dir_ / "out/chinese-sample.txt.pdf").string();
        const auto shown = testutil::Run({"qpdf", "--show-encryption", "--password=secret", pdf});
        EXPECT_NE(shown.output.find("Supplied password is user password"), std::string::npos)
            << shown.output;
        // "owner password" must be absent from the output, so "secret" opens the file as the user
        // and not as the owner.
        EXPECT_EQ(shown.output.find("owner password"), std::string::npos) << shown.output;
        for (const std::string& name : c.allowed)
            EXPECT_NE(shown.output.find(name + ": allowed"), std::string::npos) << name << "\n"
                                                                                << shown.output;
        for (const std::string& name : c.denied)
            EXPECT_NE(shown.output.find(name + ": not allowed"), std::string::npos) << name << "\n"
                                                                                    << shown.output;
    }
}

// RC4 and AES-128 passwords are written in PDFDocEncoding: qpdf and MuPDF open the file with
// what the user typed, poppler and pikepdf (which take the password's bytes as they are)
// with its Latin-1 bytes.
TEST_F(CliRun, AccentedRc4PasswordsAreWrittenInPdfDocEncoding) {
    // The same accented password is tried with both ciphers, each into a fresh "out" folder.
    for (const char* method : {"rc4-128", "aes-128"}) {
        SCOPED_TRACE(method);
        fs::remove_all(dir_ / "out");
        const auto r = Cli({"--output-dir", "out", "--encryption", method, "--user-password",
                            "pässwörd", (samples_ / "chinese-sample.txt").string()});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string pdf = (dir_ / "out/chinese-sample.txt.pdf").string();
        // qpdf and mutool are given the password exactly as typed, in UTF-8.
        EXPECT_EQ(testutil::Run({"qpdf", "--check", "--password=pässwörd", pdf}).status, 0);
        EXPECT_EQ(
            testutil::Run({"mutool", "draw", "-q", "-F", "txt", "-o", "-", "-p", "pässwörd", pdf})
                .status,
            0);
        // pdftotext is given the Latin-1 bytes, with 0xE4 for ä and 0xF6 for ö.
        EXPECT_EQ(testutil::Run({"pdftotext", "-upw", "p\xE4ssw\xF6rd", pdf, "-"}).status, 0);
        EXPECT_NE(testutil::Run({"pdftotext", pdf, "-"}).status, 0);
    }
}

}  // namespace
