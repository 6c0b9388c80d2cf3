/*
 * Builds the radio-button part of an interactive PDF form and writes the form dictionary. Create
 * checks a button's page, field and export value, hands the button to its page and lists it in its
 * field's Controls. A button's Save writes its widget with a /Parent reference, giving the field
 * an object number if it has none, then its on and off appearance streams. The field's Save writes
 * /Kids, value and flags and adds the field to the document's AcroForm, whose Save writes a font
 * resource dictionary and then the form dictionary with /Fields, /DR and the calculation order
 * /CO.
 */
#include "pdf/PDFForm.h"

#include <algorithm>
#include <array>

#include "pdf/PDFActions.h"
#include "pdf/PDFContent.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFTypes.h"
#include "pdf/PDFWriter.h"

namespace {

// Field flags of a radio group.
constexpr int kFfReadOnly = 1;
constexpr int kFfRequired = 2;
constexpr int kFfNoToggleToOff = 16384;
constexpr int kFfRadio = 32768;

// A circle of radius r around (cx, cy) as four Bezier quarters.
void CirclePath(TPDFContentLines& out, double cx, double cy, double r) {
    const double k = 0.5523 * r;  // control distance of a quarter circle
    // The path starts at angle 0 and runs counterclockwise through the top, left and bottom
    // points; each c segment ends on the next axis point, so the path closes where it began.
    out.Op("m", {cx + r, cy});
    out.Op("c", {cx + r, cy + k, cx + k, cy + r, cx, cy + r});
    out.Op("c", {cx - k, cy + r, cx - r, cy + k, cx - r, cy});
    out.Op("c", {cx - r, cy - k, cx - k, cy - r, cx, cy - r});
    out.Op("c", {cx + k, cy - r, cx + r, cy - k, cx + r, cy});
}

}  // namespace

TPDFFormControl::TPDFFormControl(CreateKey key, TPDFPage* page) : TPDFCustomAnnotation(key, page) {}

// ---------------------------------------------------------------------------------------
// Radio buttons

TPDFRadioButton::TPDFRadioButton(CreateKey key, TPDFPage* page, TPDFRadioField* field)
    : TPDFFormControl(key, page), Field(field) {
    // A new button is flagged for printing only, and Color 0 is what RGBOperands gets when the
    // appearance is drawn.
    Flags = SetOf(afPrint);
    Color = 0;
}

TPDFRadioButton* TPDFRadioButton::Create(TPDFPage* page, TPDFRadioField* field,
                                         const TPDFRect& rect, const std::string& exportValue) {
    if (!page) throw TPDFException("Annotation must have TPDFPage as owner");
    // A form XObject has no annotations: a widget there would never be shown.
    if (page->IsFormPage) throw TPDFException("Cannot create form control on watermark");
    if (!field) throw TPDFException("Radio button must have TPDFRadioField as parent");
    // "Off" is the name /AS uses for the unchecked state, so a button exporting it could not be
    // told apart from off.
    if (exportValue.empty() || exportValue == "Off")
        throw TPDFException("Invalid export value of radio button");
    // The raw pointer is taken before the unique_ptr moves into AddToPage, which passes ownership
    // to the page; the field only lists the button afterwards and never owns it.
    auto button = std::make_unique<TPDFRadioButton>(CreateKey(), page, field);
    TPDFRadioButton* result = button.get();
    button->ExportValue = exportValue;
    button->SetRect(rect);
    AddToPage(std::move(button));
    field->Controls.Add(result);
    return result;
}

void TPDFRadioButton::Save(TPDFWriter& w) {
    // The widget names its parent before the field itself is written at EndDoc.
    if (Field->ObjectNumber < 1) Field->ObjectNumber = w.NewObjectNumber();
    // Both appearance numbers are reserved before the widget is written so that its /AP dictionary
    // can refer to them; the two streams follow right after EndObject.
    int onNumber = w.NewObjectNumber();
    int offNumber = w.NewObjectNumber();
    std::string name = TPDFWriter::Name(ExportValue);
    // Only the field's first checked button is drawn on, so if several buttons have Checked set,
    // the later ones still show /Off and the group keeps one value.
    bool on = Field->SelectedButton() == this;
    w.BeginObject(ObjectNumber);
    w.Line("/Type /Annot");
    w.Line("/Subtype /Widget");
    w.Line("/F " + TPDFWriter::Integer(FlagsValue()));
    w.Line("/Rect " + RectArray());
    w.Line("/P " + TPDFWriter::Ref(Page->ObjectNumber));
    w.Line("/Parent " + TPDFWriter::Ref(Field->ObjectNumber));
    w.Line("/AS " + (on ? name : std::string("/Off")));
    w.Line("/AP <</N <<" + name + " " + TPDFWriter::Ref(onNumber) + " /Off " +
           TPDFWriter::Ref(offNumber) + ">> >>");
    w.EndObject();
    WriteAppearance(w, onNumber, true);
    WriteAppearance(w, offNumber, false);
}

void TPDFRadioButton::WriteAppearance(TPDFWriter& w, int number, bool on) {
    int width = Rect.Right - Rect.Left, height = Rect.Top - Rect.Bottom;
    // Example: a 12 by 10 box gives r = 10/2 - 0.5 = 4.5 around (6, 5), which keeps the 1-point
    // stroke inside the box; the on dot gets r/2 = 2.25.
    double r = std::min(width, height) / 2.0 - 0.5;  // inside the box with a 1-point line
    TPDFContentLines lines;
    // A box 1 point or less across gives r <= 0; the stream is still written, empty, so both /AP
    // references resolve.
    if (r > 0) {
        const std::array<TPDFOperand, 3> rgb = RGBOperands(Color);
        lines.Op("q");
        lines.Op("RG", rgb);
        lines.Op("w", {1});
        CirclePath(lines, width / 2.0, height / 2.0, r);
        lines.Op("S");
        if (on) {
            lines.Op("rg", rgb);
            CirclePath(lines, width / 2.0, height / 2.0, r / 2);
            lines.Op("f");
        }
        lines.Op("Q");
    }
    // BBox starts at the origin, which matches the centre computed in box coordinates rather than
    // page coordinates.
    w.WriteStream(number, lines.Text(), [&](const std::string& length) {
        w.Line("/Type /XObject");
        w.Line("/Subtype /Form");
        w.Line("/BBox [0 0 " + TPDFWriter::Integer(width) + " " + TPDFWriter::Integer(height) +
               "]");
        w.Line("/Resources <<>>");
        w.Line(length);
    });
}

// ---------------------------------------------------------------------------------------
// Radio fields

TPDFRadioButton* TPDFRadioField::SelectedButton() const {
    // dynamic_cast skips any control in the list that is not a radio button, and the search stops
    // at the first checked one.
    for (int i = 0; i < Controls.Count(); ++i) {
        auto* button = dynamic_cast<TPDFRadioButton*>(Controls.Items(i));
        if (button && button->Checked) return button;
    }
    return nullptr;
}

void TPDFRadioField::Save(TPDFWriter& w) {
    if (Controls.Count() == 0) return;
    // The form reads RadioFields when it writes /Fields, so every field must be saved before
    // TPDFAcroForm::Save runs.
    Document->AcroForm().RadioFields.push_back(this);
    w.BeginObject(ObjectNumber);
    w.Line("/FT /Btn");
    w.Line("/T " + w.Literal(Name));
    // /V and /DV are left out when no button is checked, so the group starts with no value.
    if (TPDFRadioButton* selected = SelectedButton()) {
        std::string value = TPDFWriter::Name(selected->ExportValue);
        w.Line("/V " + value);
        w.Line("/DV " + value);
    }
    w.Write("/Kids [");
    for (int i = 0; i < Controls.Count(); ++i)
        w.Write(TPDFWriter::Ref(Controls.Items(i)->ObjectNumber) + " ");
    w.Line("]");
    // Read-only and required come from the first button only. Example: for two buttons with the
    // first required, ff = 32768 + 2 + 16384 = 49154.
    const TPDFFormControl* first = Controls.Items(0);
    int ff = kFfRadio;
    if (first->ReadOnly) ff += kFfReadOnly;
    if (first->Required) ff += kFfRequired;
    // A group of a single button leaves NoToggleToOff unset, so that button can be clicked off
    // again; larger groups always keep one button on.
    if (Controls.Count() > 1) ff += kFfNoToggleToOff;
    w.Line("/Ff " + TPDFWriter::Integer(ff));
    w.EndObject();
}

// ---------------------------------------------------------------------------------------
// The form

void TPDFAcroForm::AddFont(TPDFFont* font) {
    // A linear search keeps each font once and in the order of first addition.
    if (std::find(Fonts.begin(), Fonts.end(), font) == Fonts.end()) Fonts.push_back(font);
}

void TPDFAcroForm::Clear() {
    Controls.Clear();
    Fonts.clear();
    RadioFields.clear();
    ObjectNumber = 0;
}

void TPDFAcroForm::Save(TPDFWriter& w) {
    // resources starts at 0, and the same variable later gives the /DR reference.
    int resources = 0;
    w.BeginObject(resources);
    w.Write("/Font <<");
    for (TPDFFont* font : Fonts) {
        // A font only the form uses has no number from a page yet; the registry writes it
        // later under this one.
        if (font->ObjectNumber < 1) font->ObjectNumber = w.NewObjectNumber();
        font->Used = true;
        w.Write("/" + font->ResourceName + " " + TPDFWriter::Ref(font->ObjectNumber) + " ");
    }
    w.Line(">>");
    w.EndObject();
    w.BeginObject(ObjectNumber);
    w.Write("/Fields [");
    // /Fields lists the controls first and then each registered radio group.
    for (int i = 0; i < Controls.Count(); ++i)
        w.Write(TPDFWriter::Ref(Controls.Items(i)->ObjectNumber) + " ");
    for (TPDFRadioField* field : RadioFields) w.Write(TPDFWriter::Ref(field->ObjectNumber) + " ");
    w.Write("]");
    w.Line("/DR " + TPDFWriter::Ref(resources));
    w.Write("/CO [");
    // Only controls that are calculable and have an OnCalculate action enter /CO, in the order of
    // Controls.
    for (int i = 0; i < Controls.Count(); ++i) {
        const TPDFFormControl* control = Controls.Items(i);
        if (control->Calculable() && control->OnCalculate)
            w.Write(TPDFWriter::Ref(control->ObjectNumber) + " ");
    }
    w.Write("]");
    w.EndObject();
}
