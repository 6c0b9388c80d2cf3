/*
 * Builds link annotations and writes them as PDF objects. An annotation can only be made through a
 * Create operation, which takes an object number from the document's writer and puts the
 * annotation in its page's list. The page converts its rectangle from device to PDF coordinates.
 * Its action goes to the document's RegisterAction, so the /A entry refers to an object numbered
 * by the document.
 */
#include "pdf/PDFAnnotations.h"

#include <array>
#include <cmath>

#include "pdf/PDFActions.h"
#include "pdf/PDFContent.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFTypes.h"
#include "pdf/PDFWriter.h"

TPDFCustomAnnotation::TPDFCustomAnnotation(CreateKey, TPDFPage* page) : Page(page) {
    if (!page) throw TPDFException("Annotation must have TPDFPage as owner");
    // The page's Document must already be set, since the object number comes from its writer.
    ObjectNumber = page->Document->Writer().NewObjectNumber();
}

TPDFCustomAnnotation::~TPDFCustomAnnotation() = default;

void TPDFCustomAnnotation::AddToPage(std::unique_ptr<TPDFCustomAnnotation> annotation) {
    TPDFPage* page = annotation->Page;
    page->Annotations.push_back(std::move(annotation));
}

void TPDFCustomAnnotation::SetRect(const TPDFRect& rect) {
    int32_t left = rect.Left, top = rect.Top, right = rect.Right, bottom = rect.Bottom;
    // Corners may come in any order; they are put in order here, before the conversion.
    NormalizeRect(left, top, right, bottom);
    // Device y grows downwards, so the device top becomes the larger PDF y. Each edge goes
    // to the nearest whole point, halves to even.
    Rect.Left = ClampToInt32(std::nearbyint(Page->ToPdfX(left)));
    Rect.Top = ClampToInt32(std::nearbyint(Page->ToPdfY(top)));
    Rect.Right = ClampToInt32(std::nearbyint(Page->ToPdfX(right)));
    Rect.Bottom = ClampToInt32(std::nearbyint(Page->ToPdfY(bottom)));
}

std::string TPDFCustomAnnotation::RectArray() const {
    // A PDF /Rect lists the lower-left corner, then the upper-right, so Bottom comes before Right
    // and Top comes last: Left 72, Top 720, Right 144, Bottom 700 give 72, 700, 144, 720.
    return TPDFWriter::Array(
        std::array<std::string, 4>{TPDFWriter::Integer(Rect.Left), TPDFWriter::Integer(Rect.Bottom),
                                   TPDFWriter::Integer(Rect.Right), TPDFWriter::Integer(Rect.Top)});
}

TPDFActionAnnotation* TPDFActionAnnotation::Create(TPDFPage* page) {
    auto annotation = std::make_unique<TPDFActionAnnotation>(CreateKey(), page);
    // The pointer is taken before ownership moves to the page; the annotation keeps its address.
    TPDFActionAnnotation* result = annotation.get();
    AddToPage(std::move(annotation));
    return result;
}

void TPDFActionAnnotation::SetAction(std::unique_ptr<TPDFAction> action) {
    Action = Page->Document->RegisterAction(std::move(action));
}

void TPDFActionAnnotation::SetAction(TPDFAction* action) {
    // A null action clears the link without calling the document.
    if (action) Page->Document->RegisterAction(action);
    Action = action;
}

void TPDFActionAnnotation::Save(TPDFWriter& w) {
    w.BeginObject(ObjectNumber);
    w.Line("/Type /Annot");
    w.Line("/Subtype /Link");
    w.Line("/Border " + Border);
    // Only the seven defined flag bits are kept; afPrint alone (bit 2) writes 4.
    w.Line("/F " + TPDFWriter::Integer(FlagsValue()));
    // The default Color of 65535 has red and green at 255 and blue at 0, giving the values 1, 1
    // and 0.
    w.Line("/C [" + JoinOperands(RGBOperands(Color)) + " ]");
    w.Line("/Rect " + RectArray());
    // A link given no action is still a valid (inert) link; "0 0 R" would not be.
    if (Action) w.Line("/A " + TPDFWriter::Ref(Action->ObjectNumber));
    w.EndObject();
}
