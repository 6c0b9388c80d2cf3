// The catalog's layout entries, the names dictionary (named destinations, document
// JavaScript, embedded files) and go-to-page actions, read back by outside readers.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "MemoryDocument.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "pdf/PDF.h"

namespace {

using testutil::ObjectText;
using testutil::Reference;

// Returns the catalog's body from "/Type /Catalog" up to the first ">>\r\nendobj" after it,
// without the closing ">>", so the expected strings in the tests end with the last entry's "\r\n".
// The PDF must hold a catalog: if the find fails, `at` is npos and substr throws
// std::out_of_range.
std::string Catalog(const std::string& pdf) {
    size_t at = pdf.find("/Type /Catalog");
    return pdf.substr(at, pdf.find(">>\r\nendobj", at) - at);
}

// Each test gets its own temporary folder in `dir`. Check and Walk default to the same file name,
// so Walk and the direct qpdf runs read whatever Check last wrote, and Check must run first.
struct ExtrasFixture : MemoryDocumentFixture {
    std::filesystem::path dir;
    void SetUp() override { dir = testutil::TempDir("extras"); }
    // Writes the file and returns qpdf's complaints ("" when clean).
    std::string Check(const std::string& pdf, const std::string& name = "extras.pdf") {
        testutil::WriteFile(dir / name, pdf);
        return testutil::QpdfProblems(dir / name);
    }
    std::string Walk(const std::string& what, const std::string& name = "extras.pdf") {
        // Runs the walk script in the given mode ("actions" or "names") over the written file. A
        // nonzero status is recorded as a failure, but the output is still returned so the
        // caller's comparison shows what the script printed.
        auto r = testutil::PdfCheck({"qpdf_walk.py", what, (dir / name).string()});
        EXPECT_EQ(r.status, 0) << r.output;
        return r.output;
    }
    // A document written to a file that must not survive a failed EndDoc.
    void BeginFile(const std::string& name) {
        doc.SetFileName((dir / name).string());
        doc.BeginDoc();
        page = doc.CurrentPage();
    }
};

// A document with no layout, mode, preferences or names must keep the two default entries and
// nothing else.
TEST_F(ExtrasFixture, DefaultCatalogIsUnchanged) {
    Begin();
    std::string pdf = End();
    EXPECT_EQ(
        Catalog(pdf),
        "/Type /Catalog\r\n /Pages 1 0 R\r\n/PageLayout /SinglePage\r\n/PageMode /UseNone\r\n");
    // With no destination, function or file added, no names dictionary may appear anywhere in the
    // file.
    EXPECT_EQ(pdf.find("/Names"), std::string::npos);
}

TEST_F(ExtrasFixture, LayoutsModesAndViewerPreferences) {
    const char* layouts[] = {"/PageLayout /SinglePage", "/PageLayout /OneColumn",
                             "/PageLayout /TwoColumnLeft", "/PageLayout /TwoColumnRight"};
    const char* modes[] = {"/PageMode /UseNone", "/PageMode /UseOutlines", "/PageMode /UseThumbs",
                           "/PageMode /FullScreen"};
    // Layout i is paired with mode 3 - i, so every layout and every mode is written once in a
    // different pairing: for example i = 1 writes OneColumn with UseThumbs. The casts rely on the
    // enumerators being in the same order as the two arrays.
    for (int i = 0; i < 4; ++i) {
        // A fresh document in each round keeps one round's settings from carrying into the next.
        TPDFDocument d;
        d.SetPageLayout(static_cast<TPageLayout>(i));
        d.SetPageMode(static_cast<TPageMode>(3 - i));
        EXPECT_EQ(Catalog(GenerateInMemory(d, [](TPDFDocument&) {})),
                  std::string("/Type /Catalog\r\n /Pages 1 0 R\r\n") + layouts[i] + "\r\n" +
                      modes[3 - i] + "\r\n");
    }
    // Each set is paired with the lines it must produce. Output lines follow the fixed order
    // HideToolbar, HideMenubar, HideWindowUI, FitWindow, CenterWindow whatever order the flags
    // were combined in. 0x1F sets the five low bits and yields all five lines.
    struct Case {
        TViewerPreferences set;
        const char* lines;
    } cases[] = {
        {SetOf(vpCenterWindow) | SetOf(vpHideToolBar),
         "/HideToolbar true\r\n/CenterWindow true\r\n"},
        {0x1F,
         "/HideToolbar true\r\n/HideMenubar true\r\n/HideWindowUI true\r\n/FitWindow true\r\n"
         "/CenterWindow true\r\n"},
    };
    for (const Case& c : cases) {
        TPDFDocument d;
        d.SetViewerPreferences(c.set);
        std::string pdf = GenerateInMemory(d, [](TPDFDocument&) {});
        // The preferences dictionary sits between the layout and the mode.
        EXPECT_EQ(Catalog(pdf), std::string("/Type /Catalog\r\n /Pages 1 0 R\r\n"
                                            "/PageLayout /SinglePage\r\n"
                                            "/ViewerPreferences <<\r\n") +
                                    c.lines + ">>\r\n/PageMode /UseNone\r\n");
        // Check writes extras.pdf, which the qpdf JSON run below then reads. Both cases set
        // CenterWindow, so the same search applies to each.
        ASSERT_EQ(Check(pdf), "");
        auto json =
            testutil::Run({"qpdf", "--json=2", "--json-key=qpdf", (dir / "extras.pdf").string()});
        EXPECT_NE(json.output.find("\"/CenterWindow\": true"), std::string::npos) << json.output;
    }
}

// Every entry at once, in the order readers of the old files saw them.
TEST_F(ExtrasFixture, CatalogEntriesInOrder) {
    // These settings are made while idle, before Begin.
    doc.SetPageLayout(plTwoColumnLeft);
    doc.SetViewerPreferences(SetOf(vpFitWindow));
    doc.SetPageMode(pmUseOutlines);
    Begin();
    doc.NewPage();
    // Page index 1 is the second page; the walk reports it as "open page 2".
    auto open = std::make_unique<TPDFGoToPageAction>(1);
    open->Fit = dfFit;
    doc.SetOpenAction(std::move(open));
    doc.Outlines().Add("Start");
    // A radio field with a button on the page is what brings an /AcroForm entry into the catalog.
    doc.CreateRadioField("r");
    TPDFRadioButton::Create(page, doc.RadioFields(0), {10, 10, 20, 20}, "on");
    doc.Names().AddJSFunction("f", "", "");
    std::string pdf = End();
    std::string catalog = Catalog(pdf);
    // Each key must be found strictly after the one before it. Starting `last` at 0 works because
    // the catalog text begins with "/Type /Catalog", so the first key is always found past offset
    // 0.
    size_t last = 0;
    for (const char* key :
         {"/PageLayout /TwoColumnLeft", "/ViewerPreferences <<\r\n/FitWindow true\r\n>>",
          "/PageMode /UseOutlines", "/OpenAction ", "/Outlines ", "/AcroForm ", "/Names "}) {
        size_t at = catalog.find(key);
        ASSERT_NE(at, std::string::npos) << key << "\n" << catalog;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    ASSERT_EQ(Check(pdf), "");
    EXPECT_EQ(Walk("actions"), "open page 2 /Fit\n");
}

TEST_F(ExtrasFixture, NamedDestinationsResolveToTheirPages) {
    // With 96 passed here, a destination offset of 96 comes out as 72 points, as the tops in the
    // walk below show.
    Begin(96);
    doc.NewPage();
    doc.NewPage();
    TPDFNames& names = doc.Names();
    // The arguments are the name, a zero-based page index and the offset from the page top.
    names.AddNamedDest("ch(2)", 1, 96);  // one inch down: 842 - 72
    names.AddNamedDest("back\\slash", 0, 0);
    // 1000 units are 750 points, which puts the top at 92 on the third page.
    names.AddNamedDest("end", 2, 1000);  // 842 - 750
    names.AddNamedDest("Zz", 2, 1);      // 842 - 0.75 rounds to 841
    std::string pdf = End();

    // Follows the catalog's /Names reference to the names dictionary, then its /Dests reference to
    // the tree object.
    int tree = Reference(ObjectText(pdf, Reference(Catalog(pdf), "/Names ")), "/Dests ");
    std::string text = ObjectText(pdf, tree);
    // Keys in byte order, the limits the first and the last of them.
    EXPECT_EQ(text.substr(0, text.find("/Names")),
              std::to_string(tree) + " 0 obj\r\n<</Limits [ (Zz) \r\n (end) \r\n]\r\n");
    // The backslash and the parentheses are escaped inside the literal strings, and "back..."
    // sorts before "ch...".
    EXPECT_LT(text.find("(back\\\\slash)"), text.find("(ch\\(2\\))"));

    ASSERT_EQ(Check(pdf), "");
    // The walk prints the names unescaped and the pages counted from 1.
    EXPECT_EQ(Walk("names"),
              "dest Zz|page 3 /FitH 841\n"
              "dest back\\slash|page 1 /FitH 842\n"
              "dest ch(2)|page 2 /FitH 770\n"
              "dest end|page 3 /FitH 92\n");
    // Poppler finds each destination on its page.
    auto dests = testutil::Run({"pdfinfo", "-dests", (dir / "extras.pdf").string()});
    ASSERT_EQ(dests.status, 0) << dests.output;
    for (const char* line : {"   2 [ FitH  770 ", "\"ch(2)\"", "   1 [ FitH  842 ",
                             "\"back\\slash\"", "   3 [ FitH   92 ", "\"end\""})
        EXPECT_NE(dests.output.find(line), std::string::npos) << line << "\n" << dests.output;
}

// Adding names or an open action while idle is refused at once. While generating, duplicate or
// empty names and a negative page index are refused when added, and each refusal leaves the stored
// entries unchanged.
TEST_F(ExtrasFixture, CallerOperationsRefuseWhatCannotBeWritten) {
    EXPECT_THROW(doc.Names().AddNamedDest("a", 0, 0), TPDFException);  // idle
    EXPECT_THROW(doc.SetOpenAction(std::make_unique<TPDFGoToPageAction>(0)), TPDFException);
    Begin();
    TPDFNames& names = doc.Names();
    names.AddNamedDest("a", 0, 0);
    names.AddJSFunction("f", "", "");
    // Adding a file only records its path; it is read at EndDoc, where an unreadable path fails,
    // as FailuresAbortTheDocument shows.
    names.AddEmbeddedFile("e", "/dev/null");
    struct Case {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { names.AddNamedDest("a", 1, 0); }, "Named destination \"a\" is already defined"},
        {[&] { names.AddNamedDest("", 0, 0); }, "Named destination must have a name"},
        {[&] { names.AddNamedDest("b", -1, 0); }, "Named destination \"b\" names no page"},
        {[&] { names.AddJSFunction("f", "x", ""); },
         "JavaScript function \"f\" is already defined"},
        {[&] { names.AddJSFunction("", "", ""); }, "JavaScript function must have a name"},
        {[&] { names.AddEmbeddedFile("e", "/etc/hostname"); },
         "Embedded file \"e\" is already defined"},
        {[&] { names.AddEmbeddedFile("", "/dev/null"); }, "Embedded file must have a name"},
    };
    // Each call must throw with exactly its message. An accepted call is recorded as a failure,
    // and the loop still goes on to the remaining cases.
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const TPDFException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The refused calls added nothing: one entry of each kind remains.
    EXPECT_EQ(names.NamedDests().size(), 1u);
    EXPECT_EQ(names.JSFunctions().Count(), 1);
    EXPECT_EQ(names.EmbeddedFiles().size(), 1u);
    End();
    // End clears the names and the open action, so a reused document starts without them.
    EXPECT_TRUE(doc.Names().IsEmpty());
    EXPECT_EQ(doc.OpenAction(), nullptr);
}

// A destination or go-to action that names no page, and an embedded file that cannot be
// read, fail EndDoc with a message that says which; no file is left behind.
TEST_F(ExtrasFixture, FailuresAbortTheDocument) {
    auto missing = (dir / "missing.bin").string();
    struct Case {
        std::function<void(TPDFDocument&)> add;
        std::string message;
    } cases[] = {
        {[](TPDFDocument& d) { d.Names().AddNamedDest("far", 2, 0); },
         "Named destination \"far\" names page 3, but the document has 2 pages"},
        {[](TPDFDocument& d) {
             // Index 5 is reported as page 6. An action on an outline entry is checked in the same
             // way.
             d.Outlines().Add("x")->SetAction(std::make_unique<TPDFGoToPageAction>(5));
         },
         "Go-to action names page 6, but the document has 2 pages"},
        {[&](TPDFDocument& d) { d.Names().AddEmbeddedFile("m", missing); },
         "Cannot read embedded file \"" + missing + "\": No such file or directory"},
        {[&](TPDFDocument& d) { d.Names().AddEmbeddedFile("d", dir.string()); },
         "Cannot read embedded file \"" + dir.string() + "\": Is a directory"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        TPDFDocument d;
        // Each case writes to its own file, so a file left by one case cannot be mistaken for
        // another's.
        std::string name = "failed" + std::to_string(i) + ".pdf";
        d.SetFileName((dir / name).string());
        d.BeginDoc();
        d.NewPage();
        cases[i].add(d);
        try {
            d.EndDoc();
            ADD_FAILURE() << "EndDoc succeeded in case " << i;
        } catch (const TPDFException& e) {
            EXPECT_EQ(e.what(), cases[i].message);
        }
        EXPECT_TRUE(d.Aborted());
        // The failure must leave no file under the document's name.
        EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    }
    // Into a caller's stream nothing arrives.
    Begin();
    // Here the add succeeds, and the missing file only makes EndDoc throw.
    doc.Names().AddEmbeddedFile("m", missing);
    EXPECT_THROW(doc.EndDoc(), TPDFException);
    // Nothing may have reached the caller's stream before the failure.
    EXPECT_EQ(out.str(), "");
}

TEST_F(ExtrasFixture, DocumentJavaScript) {
    Begin();
    // The body holds an escaped backslash pair and a newline; the walk shows them unchanged inside
    // "function zeta(x){...}".
    doc.Names().AddJSFunction("zeta", "x", "return (x) + \"\\\\\";\nsecond(line);");
    doc.Names().AddJSFunction("alpha", "", "app.alert('hi');");
    std::string pdf = End();
    int names = Reference(Catalog(pdf), "/Names ");
    std::string dict = ObjectText(pdf, names);
    int tree = Reference(dict, "/JavaScript ");
    // With only functions added, the names dictionary holds the /JavaScript entry alone.
    EXPECT_EQ(dict, std::to_string(names) + " 0 obj\r\n<</JavaScript " + std::to_string(tree) +
                        " 0 R\r\n>>\r\n");
    // The functions are numbered as added, right after the tree; the tree lists them by name.
    EXPECT_EQ(ObjectText(pdf, tree), std::to_string(tree) + " 0 obj\r\n<</Names [ (alpha) " +
                                         std::to_string(tree + 2) + " 0 R (zeta) " +
                                         std::to_string(tree + 1) + " 0 R]\r\n>>\r\n");
    ASSERT_EQ(Check(pdf), "");
    EXPECT_EQ(Walk("names"),
              "js alpha|function alpha(){app.alert('hi');}\n"
              "js zeta|function zeta(x){return (x) + \"\\\\\";\nsecond(line);}\n");
}

TEST_F(ExtrasFixture, EmbeddedFilesExtractByteForByte) {
    // The generator is seeded, so the data is the same on every run. About one draw in seven
    // yields a zero byte, and a round uses one draw or two.
    std::string binary;
    std::mt19937 random(11);
    for (int i = 0; i < 300000; ++i)
        binary.push_back(static_cast<char>(random() % 7 ? random() : 0));
    // All 256 byte values follow, for 300000 + 256 = 300256 bytes, the size the walk reports.
    for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
    testutil::WriteFile(dir / "data.bin", binary);
    testutil::WriteFile(dir / "empty.txt", "");
    // The name has non-ASCII characters and parentheses; the content is 8 bytes, the size the walk
    // reports.
    testutil::WriteFile(dir / "三国演义 (上).txt", "\xB5\xDA\xD2\xBB\xBB\xD8\r\n");
    Begin();
    doc.Names().AddEmbeddedFile("data", (dir / "data.bin").string());
    doc.Names().AddEmbeddedFile("book (1)", (dir / "三国演义 (上).txt").string());
    doc.Names().AddEmbeddedFile("Empty", (dir / "empty.txt").string());
    std::string pdf = End();
    ASSERT_EQ(Check(pdf), "");
    // Keys come out in byte order, 'E' before 'b' before 'd'. For the two ASCII names the third
    // field is "-", and for the non-ASCII name it is the name itself, while the second field gives
    // that name's bytes in hex.
    EXPECT_EQ(Walk("names"),
              "file Empty|empty.txt|-|0\n"
              // /F holds the bytes of the name, /UF the text that readers show.
              "file book (1)|b:e4b889e59bbde6bc94e4b9892028e4b88a292e747874|三国演义 (上).txt|8\n"
              "file data|data.bin|-|300256\n");
    auto list = testutil::Run({"qpdf", "--list-attachments", (dir / "extras.pdf").string()});
    // qpdf lists the attachment under its key, parentheses included.
    EXPECT_NE(list.output.find("book (1) -> "), std::string::npos) << list.output;
    struct Case {
        const char* key;
        std::string file;
    } cases[] = {{"data", "data.bin"}, {"book (1)", "三国演义 (上).txt"}, {"Empty", "empty.txt"}};
    // Each attachment, the empty one included, must extract to exactly the bytes of its source
    // file.
    for (const Case& c : cases) {
        auto got = testutil::Run(
            {"qpdf", std::string("--show-attachment=") + c.key, (dir / "extras.pdf").string()});
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_EQ(got.out, testutil::ReadFile(dir / c.file)) << c.key;
    }
}

TEST_F(ExtrasFixture, NamesDictionaryOrderAndLinks) {
    Begin();
    doc.NewPage();
    testutil::WriteFile(dir / "a.txt", "a");
    doc.Names().AddEmbeddedFile("a", (dir / "a.txt").string());
    doc.Names().AddJSFunction("f", "", "");
    doc.Names().AddNamedDest("d", 1, 0);
    // A link that sends the reader to a place on another page.
    TPDFActionAnnotation* link = TPDFActionAnnotation::Create(page);
    link->SetRect({10, 10, 100, 30});
    // Index 1 is page 2.
    auto go = std::make_unique<TPDFGoToPageAction>(1);
    go->Left = 10;
    go->Top = 700.5;
    go->Zoom = 1.5;
    link->SetAction(std::move(go));
    std::string pdf = End();
    std::string catalog = Catalog(pdf);
    int names = Reference(catalog, "/Names ");
    std::string dict = ObjectText(pdf, names);
    int dests = Reference(dict, "/Dests "), js = Reference(dict, "/JavaScript "),
        files = Reference(dict, "/EmbeddedFiles ");
    // Both trees come before the catalog, the JavaScript tree right after the dictionary.
    EXPECT_LT(dests, files);
    // The leading "\r\n" anchors the whole object number, so "5 0 obj" cannot match inside "15 0
    // obj".
    EXPECT_LT(pdf.find("\r\n" + std::to_string(files) + " 0 obj"), pdf.find("/Type /Catalog"));
    EXPECT_EQ(js, names + 1);
    EXPECT_LT(dict.find("/Dests"), dict.find("/JavaScript"));
    EXPECT_LT(dict.find("/JavaScript"), dict.find("/EmbeddedFiles"));
    ASSERT_EQ(Check(pdf), "");
    EXPECT_EQ(Walk("actions"), "link 1 page 2 /XYZ 10 700.5 1.5\n");
}

}  // namespace

// In one pass a held page keeps its place in the page tree while later pages are written,
// and what is drawn on it afterwards is on it; the labels number the pages as given.
TEST_F(ExtrasFixture, HeldPageIsDrawnLaterInItsPlaceAndLabelsNumberThePages) {
    doc.SetOnePass(true);
    Begin();
    page->SetActiveFont("Arial", 0, 12, 0);
    page->TextOut(10, 10, 0, "cover");
    doc.NewPage();
    TPDFPage* held = doc.CurrentPage();
    // In one pass the held page is not written when NewPage moves on, so text can still be drawn
    // on it.
    doc.HoldPage();
    doc.NewPage();
    doc.CurrentPage()->SetActiveFont("Arial", 0, 12, 0);
    doc.CurrentPage()->TextOut(10, 10, 0, "first text page");
    doc.NewPage();
    doc.CurrentPage()->SetActiveFont("Arial", 0, 12, 0);
    doc.CurrentPage()->TextOut(10, 10, 0, "second text page");
    held->SetActiveFont("Arial", 0, 12, 0);
    held->TextOut(10, 10, 0, "contents drawn last");
    // The first range must start at page index 0, and two ranges may not start on the same page.
    EXPECT_THROW(doc.SetPageLabels({{1, lsDecimal, 1}}), TPDFException);  // not from page 0
    EXPECT_THROW(doc.SetPageLabels({{0, lsLowerRoman, 1}, {0, lsDecimal, 1}}), TPDFException);
    // Pages 0 and 1 get lowercase roman numerals from 1, and pages 2 on get decimals from 1,
    // giving i, ii, 1, 2.
    doc.SetPageLabels({{0, lsLowerRoman, 1}, {2, lsDecimal, 1}});
    const std::string pdf = End();
    ASSERT_EQ(Check(pdf), "");
    EXPECT_NE(Catalog(pdf).find("/PageLabels << /Nums [\r\n0 << /S /r >>\r\n2 << /S /D >>\r\n] >>"),
              std::string::npos)
        << Catalog(pdf);
    // Extracts the text of page n alone to standard output ("-").
    const auto text = [&](int n) {
        return testutil::Run({"pdftotext", "-f", std::to_string(n), "-l", std::to_string(n),
                              (dir / "extras.pdf").string(), "-"})
            .out;
    };
    EXPECT_NE(text(1).find("cover"), std::string::npos);
    // The held page's late text is found on page 2, the place it held, not after the pages written
    // later.
    EXPECT_NE(text(2).find("contents drawn last"), std::string::npos);
    EXPECT_NE(text(3).find("first text page"), std::string::npos);
    EXPECT_NE(text(4).find("second text page"), std::string::npos);
    const auto labels =
        testutil::PdfCheck({"book_pages.py", "labels", (dir / "extras.pdf").string()});
    EXPECT_EQ(labels.out, "label 1 i\nlabel 2 ii\nlabel 3 1\nlabel 4 2\n");
}
