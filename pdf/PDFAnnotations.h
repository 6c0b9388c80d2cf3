// Annotations: rectangles on a page. A page owns its annotations and writes them when it is
// written; an annotation takes its object number when it is created.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TPDFPage;
class TPDFAction;
class TPDFWriter;

// Left, top, right, bottom. In device units when given to a page; in PDF units (top the
// larger y) once stored in an annotation.
struct TPDFRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TPDFRect&) const = default;
};

// In the order of the PDF annotation flags; bit n of the set has the value 2^n in /F.
enum TPDFAnnotationFlag : uint8_t {
    afInvisible,
    afHidden,
    afPrint,
    afNoZoom,
    afNoRotate,
    afNoView,
    afReadOnly
};
using TPDFAnnotationFlags = uint8_t;  // a set: bit n = value n

class TPDFCustomAnnotation {
  public:
    virtual ~TPDFCustomAnnotation();
    TPDFCustomAnnotation(const TPDFCustomAnnotation&) = delete;
    TPDFCustomAnnotation& operator=(const TPDFCustomAnnotation&) = delete;

    virtual void Save(TPDFWriter& w) = 0;

    // The rectangle in the page's device coordinates, corners in any order.
    void SetRect(const TPDFRect& rect);

    TPDFPage* Page;
    int ObjectNumber = 0;
    TPDFRect Rect;
    TPDFAnnotationFlags Flags = 0;
    std::string Border = "[0 0 1]";
    uint32_t Color = 65535;  // red in the low byte: yellow

  protected:
    // Only the Create operations of descendants can make one, so that every annotation
    // lives in its page's list and is written with it.
    struct CreateKey {
        explicit CreateKey() = default;
    };
    TPDFCustomAnnotation(CreateKey, TPDFPage* page);

    // Hands a new annotation to its page, which owns it from then on.
    static void AddToPage(std::unique_ptr<TPDFCustomAnnotation> annotation);

    // "/F " entry value and the "/Rect [...]" array, lower-left corner first.
    int FlagsValue() const { return Flags & 0x7F; }
    std::string RectArray() const;
};

// A link: runs its action when clicked.
class TPDFActionAnnotation : public TPDFCustomAnnotation {
  public:
    TPDFActionAnnotation(CreateKey key, TPDFPage* page) : TPDFCustomAnnotation(key, page) {}

    // Refused with "Annotation must have TPDFPage as owner" without a page.
    static TPDFActionAnnotation* Create(TPDFPage* page);

    // Hands a new action to the document and runs it on a click.
    void SetAction(std::unique_ptr<TPDFAction> action);
    // Runs an action the document already owns on a click.
    void SetAction(TPDFAction* action);
    void Save(TPDFWriter& w) override;

    TPDFAction* Action = nullptr;  // owned by the document's action list
};
