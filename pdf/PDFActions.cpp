/*
 * Implements action chaining, the output of URI and go-to-page actions, and the document's owning
 * list of actions. The next link is a raw pointer, with a second, owning pointer kept only while
 * that next action is unregistered. TPDFActions::Add sets the action's document, which is what
 * SetNext(TPDFAction*) checks. AdoptHeld moves a held next action into the list while the raw link
 * stays. Go-to actions keep a page index and turn it into a page reference only when written, so
 * that page must exist by then.
 */
#include "pdf/PDFActions.h"

#include <array>

#include "pdf/PDFDocument.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFTypes.h"
#include "pdf/PDFWriter.h"

TPDFAction::~TPDFAction() = default;

// next_ and the owning pointer name the same action; a null argument clears both.
void TPDFAction::SetNext(std::unique_ptr<TPDFAction> next) {
    next_ = next.get();
    heldNext_ = std::move(next);
}

void TPDFAction::SetNext(TPDFAction* next) {
    if (next && !next->Document) throw TPDFException("Action is not registered with the document");
    // Dropping the owning pointer frees any unregistered next action held so far, before the link
    // moves to the registered one.
    heldNext_.reset();
    next_ = next;
}

void TPDFURLAction::SetURL(const std::string& text) {
    if (text.empty()) throw TPDFException("URL cannot be empty");
    url_ = text;
}

void TPDFURLAction::Save(TPDFWriter& w) {
    w.BeginObject(ObjectNumber);
    w.Line("/S /URI /URI " + w.Literal(url_));
    if (Next()) w.Line("/Next " + TPDFWriter::Ref(Next()->ObjectNumber));
    w.EndObject();
}

std::unique_ptr<TPDFGoToPageAction> TPDFGoToPageAction::AtDeviceY(TPDFPage& page, double deviceY) {
    // IndexOf gives -1 for a page missing from the list, which is refused; the action keeps only
    // the index.
    int index = page.Document->Pages().IndexOf(&page);
    if (index < 0) throw TPDFException("Go-to action: the page is not a page of the document");
    auto action = std::make_unique<TPDFGoToPageAction>(index);
    action->Top = page.ToPdfY(deviceY);
    return action;
}

std::unique_ptr<TPDFGoToPageAction> TPDFGoToPageAction::AtDevicePoint(TPDFPage& page,
                                                                      double deviceX,
                                                                      double deviceY) {
    std::unique_ptr<TPDFGoToPageAction> action = AtDeviceY(page, deviceY);
    action->Left = page.ToPdfX(deviceX);
    return action;
}

std::string TPDFGoToPageAction::DestinationArray() const {
    TPDFPages& pages = Document->Pages();
    // Checked when written, not when made: with 5 pages, PageIndex 5 fails with "names page 6, but
    // the document has 5 pages".
    if (PageIndex < 0 || PageIndex >= pages.Count())
        throw TPDFException("Go-to action names page " + std::to_string(PageIndex + 1) +
                            ", but the document has " + std::to_string(pages.Count()) + " pages");
    const std::string page = TPDFWriter::Ref(pages.Items(PageIndex)->ObjectNumber);
    if (Fit == dfFit) return TPDFWriter::Array(std::array<std::string, 2>{page, "/Fit"});
    auto value = [](const std::optional<double>& v) {
        return v ? TPDFWriter::Number(*v) : TPDFWriter::Null();
    };
    // An unset Left or Top, and a zoom of 0 or less, become null, giving a page reference, /XYZ,
    // null, 700, null when only Top is set to 700.
    return TPDFWriter::Array(
        std::array<std::string, 5>{page, "/XYZ", value(Left), value(Top),
                                   Zoom > 0 ? TPDFWriter::Number(Zoom) : TPDFWriter::Null()});
}

void TPDFGoToPageAction::Save(TPDFWriter& w) {
    // Built before the object is opened, so a bad page index throws before any of the object is
    // written.
    std::string dest = DestinationArray();
    w.BeginObject(ObjectNumber);
    w.Line("/S /GoTo /D " + dest);
    if (Next()) w.Line("/Next " + TPDFWriter::Ref(Next()->ObjectNumber));
    w.EndObject();
}

TPDFActions::~TPDFActions() = default;

TPDFAction* TPDFActions::Add(std::unique_ptr<TPDFAction> action) {
    // Setting Document is what makes SetNext(TPDFAction*) accept this action later.
    action->Document = Document;
    List.push_back(std::move(action));
    // The returned pointer stays valid as the vector grows, since the list holds unique_ptrs.
    return List.back().get();
}

TPDFAction* TPDFActions::AdoptHeld(TPDFAction* action) {
    // The holder may itself still be held further up a chain, so every chain is walked.
    for (size_t i = 0; i < List.size(); ++i) {
        for (TPDFAction* holder = List[i].get(); holder->heldNext_;
             holder = holder->heldNext_.get()) {
            // Ownership moves from the holder into the list, and the holder's next_ still points
            // at the same action, so the chain is unchanged. Returning at once keeps the loop from
            // going on over the list that Add has just grown.
            if (holder->heldNext_.get() == action) return Add(std::move(holder->heldNext_));
        }
    }
    return nullptr;
}

int TPDFActions::IndexOf(const TPDFAction* action) const {
    // A linear search by address; -1 when the action is not listed.
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].get() == action) return static_cast<int>(i);
    return -1;
}
