// The interactive form: its terminal fields (controls, each with its widget annotation on a
// page), the radio-button groups, and the form dictionary written at EndDoc.
#pragma once

#include <string>
#include <vector>

#include "pdf/PDFAnnotations.h"

class TPDFDocument;
class TPDFWriter;
class TPDFFont;
class TPDFAction;
class TPDFRadioField;

// A terminal field of the form and its widget: a page annotation, owned by its page.
class TPDFFormControl : public TPDFCustomAnnotation {
  public:
    bool ReadOnly = false;
    bool Required = false;
    // The computation of a calculable control's value, owned by the document's action list.
    TPDFAction* OnCalculate = nullptr;

    // Kinds whose value is computed from other fields take part in the calculation order.
    virtual bool Calculable() const { return false; }

  protected:
    TPDFFormControl(CreateKey key, TPDFPage* page);
};

// A list of controls that does not own them.
class TPDFControls {
  public:
    void Add(TPDFFormControl* control) { list_.push_back(control); }
    int Count() const { return static_cast<int>(list_.size()); }
    TPDFFormControl* Items(int index) const { return list_.at(index); }
    void Clear() { list_.clear(); }

  private:
    std::vector<TPDFFormControl*> list_;
};

// One button of a radio group; its group is the field that carries the value.
class TPDFRadioButton : public TPDFFormControl {
  public:
    TPDFRadioButton(CreateKey key, TPDFPage* page, TPDFRadioField* field);

    // A button of the group on the page over rect (device units). The export value is the
    // group's value while this button is on; it may be neither empty nor "Off", the name
    // of the off state.
    static TPDFRadioButton* Create(TPDFPage* page, TPDFRadioField* field, const TPDFRect& rect,
                                   const std::string& exportValue);

    // Writes the widget and its two appearances (on and off).
    void Save(TPDFWriter& w) override;

    TPDFRadioField* Field;
    std::string ExportValue;
    bool Checked = false;

  private:
    void WriteAppearance(TPDFWriter& w, int number, bool on);
};

// The parent field of a radio group. The document owns its radio fields.
class TPDFRadioField {
  public:
    TPDFRadioField(TPDFDocument* document, std::string name)
        : Document(document), Name(std::move(name)) {}

    // The first checked button, which gives the group its value; none when no button is on.
    TPDFRadioButton* SelectedButton() const;
    // Writes the field and adds it to the form. A group that never got a button is not a
    // field and is left out.
    void Save(TPDFWriter& w);

    TPDFControls Controls;
    TPDFDocument* Document;
    int ObjectNumber = 0;
    std::string Name;
};

class TPDFAcroForm {
  public:
    explicit TPDFAcroForm(TPDFDocument* document) : Document(document) {}

    // Fonts for the controls' text, each listed once in the form's resources.
    void AddFont(TPDFFont* font);
    void Clear();
    bool IsEmpty() const { return Controls.Count() == 0 && RadioFields.empty(); }
    void Save(TPDFWriter& w);

    int ObjectNumber = 0;
    TPDFDocument* Document;
    TPDFControls Controls;
    std::vector<TPDFFont*> Fonts;
    std::vector<TPDFRadioField*> RadioFields;
};
