// The interactive form: radio groups, the form dictionary and its place in the catalog.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "MemoryDocument.h"
#include "PdfReadBack.h"
#include "TestUtil.h"
#include "pdf/PDF.h"

namespace {

using testutil::ObjectText;
using testutil::Reference;

struct FormFixture : MemoryDocumentFixture {
    void SetUp() override { Begin(); }
    TPDFRadioButton* Button(TPDFRadioField* field, int index, const std::string& value) {
        return TPDFRadioButton::Create(page, field, {20, 20 + 30 * index, 36, 36 + 30 * index},
                                       value);
    }
};

// A calculable control, enough for the form's calculation order.
struct CalculatedControl : TPDFFormControl {
    CalculatedControl(TPDFPage* page, bool calculable)
        : TPDFFormControl(CreateKey(), page), calculable_(calculable) {}
    static CalculatedControl* Make(TPDFPage* page, bool calculable) {
        auto control = std::make_unique<CalculatedControl>(page, calculable);
        CalculatedControl* result = control.get();
        AddToPage(std::move(control));
        return result;
    }
    bool Calculable() const override { return calculable_; }
    void Save(TPDFWriter& w) override {
        w.BeginObject(ObjectNumber);
        w.Line("/Type /Annot /Subtype /Widget /FT /Tx /T (c" + std::to_string(ObjectNumber) +
               ") /Rect " + RectArray());
        w.EndObject();
    }
    bool calculable_;
};

}  // namespace

TEST_F(FormFixture, RadioFieldFlags) {
    struct Case {
        int buttons;
        bool readOnly, required;
        int ff;
    } cases[] = {
        {1, false, false, 32768}, {1, true, false, 32769}, {1, false, true, 32770},
        {2, false, false, 49152}, {3, true, true, 49155},
    };
    std::vector<TPDFRadioField*> fields;
    for (const Case& c : cases) {
        TPDFRadioField* field = doc.CreateRadioField("group" + std::to_string(fields.size()));
        for (int i = 0; i < c.buttons; ++i) Button(field, i, "v" + std::to_string(i));
        field->Controls.Items(0)->ReadOnly = c.readOnly;
        field->Controls.Items(0)->Required = c.required;
        fields.push_back(field);
    }
    std::string pdf = End();
    for (size_t i = 0; i < fields.size(); ++i) {
        // The fields were freed at the end of EndDoc; find each by its name.
        size_t at = pdf.find("/T (group" + std::to_string(i) + ")");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(pdf.substr(pdf.find("/Ff ", at), 4 + std::to_string(cases[i].ff).size() + 2),
                  "/Ff " + std::to_string(cases[i].ff) + "\r\n")
            << "case " << i;
    }
}

TEST_F(FormFixture, RadioGroupIsWrittenEndToEnd) {
    TPDFRadioField* field = doc.CreateRadioField("Size (cup)");
    TPDFRadioButton* small = Button(field, 0, "Small");
    TPDFRadioButton* large = Button(field, 1, "Extra large");
    TPDFRadioButton* late = Button(field, 2, "Late");
    large->Checked = true;
    late->Checked = true;  // only the first checked button counts
    TPDFRadioField* none = doc.CreateRadioField("None");
    TPDFRadioButton* lone = Button(none, 3, "A");
    TPDFRadioField* empty = doc.CreateRadioField("Empty");
    (void)empty;
    doc.AcroForm().AddFont(doc.Fonts().GetFont("Helvetica", 0, 0));
    doc.AcroForm().AddFont(doc.Fonts().GetFont("Helvetica", 0, 0));
    int s = small->ObjectNumber, l = large->ObjectNumber, t = late->ObjectNumber,
        a = lone->ObjectNumber;
    std::string pdf = End();

    auto dir = testutil::TempDir("form");
    testutil::WriteFile(dir / "form.pdf", pdf);
    ASSERT_EQ(testutil::QpdfProblems(dir / "form.pdf"), "");

    size_t catalogAt = pdf.find("/Type /Catalog");
    std::string catalog = pdf.substr(catalogAt, pdf.find(">>", catalogAt) - catalogAt);
    EXPECT_NE(catalog.find("/PageMode /UseNone\r\n/AcroForm "), std::string::npos) << catalog;
    int form = Reference(catalog, "/AcroForm ");
    std::string formText = ObjectText(pdf, form);
    int resources = Reference(formText, "/DR ");
    int group = Reference(ObjectText(pdf, s), "/Parent ");
    int noneGroup = Reference(ObjectText(pdf, a), "/Parent ");
    // The empty group is no field; the two others are the form's fields.
    EXPECT_EQ(formText, std::to_string(form) + " 0 obj\r\n<</Fields [" + std::to_string(group) +
                            " 0 R " + std::to_string(noneGroup) + " 0 R ]/DR " +
                            std::to_string(resources) + " 0 R\r\n/CO []>>\r\n");
    EXPECT_EQ(pdf.find("/T (Empty)"), std::string::npos);
    // The font is listed once and written, under the number given here.
    std::string res = ObjectText(pdf, resources);
    int font = Reference(res, "/F0 ");
    EXPECT_EQ(res, std::to_string(resources) + " 0 obj\r\n<</Font <</F0 " + std::to_string(font) +
                       " 0 R >>\r\n>>\r\n");
    EXPECT_NE(ObjectText(pdf, font).find("/BaseFont /Helvetica"), std::string::npos);

    EXPECT_EQ(ObjectText(pdf, group),
              std::to_string(group) +
                  " 0 obj\r\n<</FT /Btn\r\n/T (Size \\(cup\\))\r\n/V /Extra#20large\r\n" +
                  "/DV /Extra#20large\r\n/Kids [" + std::to_string(s) + " 0 R " +
                  std::to_string(l) + " 0 R " + std::to_string(t) +
                  " 0 R ]\r\n/Ff 49152\r\n>>\r\n");
    std::string noneText = ObjectText(pdf, noneGroup);
    EXPECT_EQ(noneText.find("/V "), std::string::npos);
    EXPECT_EQ(noneText.find("/DV "), std::string::npos);

    // Each widget shows its own state; only the group's value is on.
    EXPECT_NE(ObjectText(pdf, l).find("/AS /Extra#20large\r\n"), std::string::npos);
    EXPECT_NE(ObjectText(pdf, t).find("/AS /Off\r\n"), std::string::npos);
    EXPECT_NE(ObjectText(pdf, s).find("/Rect [20 806 36 822]\r\n/P 2 0 R\r\n"), std::string::npos);
    EXPECT_NE(pdf.find("/Annots [\r\n" + std::to_string(s) + " 0 R\r\n"), std::string::npos);
}

TEST_F(FormFixture, CalculationOrderListsCalculatedControlsWithACalculation) {
    auto* withCalc = CalculatedControl::Make(page, true);
    auto* noCalc = CalculatedControl::Make(page, true);
    auto* notCalculable = CalculatedControl::Make(page, false);
    withCalc->OnCalculate = notCalculable->OnCalculate = doc.RegisterAction([] {
        auto a = std::make_unique<TPDFURLAction>();
        a->SetURL("http://calc");
        return a;
    }());
    for (auto* c : {withCalc, noCalc, notCalculable}) doc.AcroForm().Controls.Add(c);
    int n = withCalc->ObjectNumber;
    std::string pdf = End();
    EXPECT_NE(pdf.find("/CO [" + std::to_string(n) + " 0 R ]>>"), std::string::npos);
}

TEST_F(FormFixture, NoControlsNoForm) {
    doc.CreateRadioField("never given a button");
    std::string pdf = End();
    EXPECT_EQ(pdf.find("/AcroForm"), std::string::npos);
    EXPECT_EQ(pdf.find("/Fields"), std::string::npos);
    EXPECT_EQ(pdf.find("/Font <<>>"), std::string::npos);
    EXPECT_EQ(pdf.find("/FT"), std::string::npos);
}

TEST_F(FormFixture, RadioButtonRefusals) {
    TPDFRadioField* field = doc.CreateRadioField("f");
    EXPECT_THROW(Button(field, 0, ""), TPDFException);
    EXPECT_THROW(Button(field, 0, "Off"), TPDFException);
    EXPECT_THROW(Button(nullptr, 0, "A"), TPDFException);
    EXPECT_THROW(TPDFRadioButton::Create(doc.FormPages().Add(), field, {0, 0, 9, 9}, "A"),
                 TPDFException);
    EXPECT_EQ(field->Controls.Count(), 0);
    EXPECT_TRUE(page->Annotations.empty());
    End();
    EXPECT_THROW(doc.CreateRadioField("idle"), TPDFException);
}
