// Writing a page's objects: its resources, its content stream and the page (or form
// XObject) itself.
#include "pdf/PDFDocument.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFImages.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFWriter.h"
#include "platform/WorkerPool.h"

// Takes the content text out of the page and, when the document compresses, deflates it:
// here, or on the document's worker while the caller goes on with the next page.
void TPDFPage::StartContent(bool onWorker) {
    TPDFDocument& doc = *Document;
    contentData_ = content_.TakeText();
    if (doc.Compression() != ctFlate) return;
    const TPDFWriter& w = doc.Writer();
    if (onWorker) {
        contentReady_ = doc.SubmitWork(
            [this, &w] { contentData_ = w.Deflate(contentData_, TPDFStreamKind::Content); });
    } else {
        contentData_ = w.Deflate(contentData_, TPDFStreamKind::Content);
    }
}

// Writes the content stream as the object number, with the entries before /Length.
void TPDFPage::WriteContentStream(int number, const std::function<void(TPDFWriter&)>& entries) {
    TPDFDocument& doc = *Document;
    TPDFWriter& w = doc.Writer();
    platform::AwaitTask(contentReady_);  // raises what the worker raised
    std::string data = std::move(contentData_);
    contentData_.clear();
    const bool deflated = doc.Compression() == ctFlate;
    w.WriteStream(number, std::move(data), [&](const std::string& length) {
        if (entries) entries(w);
        w.Line(length);
        if (deflated) w.Line("/Filter /FlateDecode");
    });
}

void TPDFPage::DropPendingContent() {
    if (contentReady_.valid()) {
        try {
            contentReady_.get();
        } catch (...) {
            // The document is being abandoned; what failed no longer matters.
        }
    }
    std::string().swap(contentData_);
}

void TPDFPage::SavePage() {
    BeginSave(false);
    FinishSave();
}

void TPDFPage::BeginSave(bool onWorker) {
    TPDFDocument& doc = *Document;
    TPDFWriter& w = doc.Writer();
    for (int i = saveDepth_; i > 1; --i) GRestore();

    for (TPDFFont* font : fonts_)
        if (font->Used && font->ObjectNumber == -1) font->ObjectNumber = w.NewObjectNumber();
    for (TPDFImage* image : images_) image->Save(w);
    for (auto& a : Annotations)
        if (a->ObjectNumber <= 0) a->ObjectNumber = w.NewObjectNumber();

    resourcesObjectNumber_ = w.NewObjectNumber();
    if (!IsFormPage) contentObjectNumber_ = w.NewObjectNumber();

    EndText();
    Op("Q");
    saveDepth_ = 1;
    savedDashes_.clear();
    savedTextStates_.clear();

    for (auto& a : Annotations) a->Save(w);

    w.BeginObject(resourcesObjectNumber_);
    std::string procSet = " /ProcSet [/PDF ";
    if (procSetText_) procSet += "/Text ";
    if (procSetImageB_) procSet += "/ImageB ";
    if (procSetImageC_) procSet += "/ImageC ";
    w.Line(procSet + "]");
    if (!fonts_.empty()) {
        w.Line("/Font <<");
        for (TPDFFont* font : fonts_)
            if (font->Used)
                w.Line("/" + font->ResourceName + " " + TPDFWriter::Ref(font->ObjectNumber));
        w.Line(">>");
    }
    if (blendModes_ != 0) {
        static const char* const kModes[] = {"/Normal", "/Multiply", "/Screen", "/Difference"};
        w.Line("/ExtGState <<");
        for (uint8_t m = bmMultiply; m <= bmDifference; ++m)
            if (blendModes_ & (1u << m))
                w.Line("/" + BlendStateName(TPDFBlendMode(m)) + " << /Type /ExtGState /BM " +
                       kModes[m] + " >>");
        w.Line(">>");
    }
    if (!images_.empty()) {
        w.Line(" /XObject <<");
        for (TPDFImage* image : images_)
            w.Line("/" + image->Name + " " + TPDFWriter::Ref(image->ObjectNumber));
        w.Line(">>");
    }
    w.EndObject();
    StartContent(onWorker);
}

void TPDFPage::FinishSave() {
    TPDFDocument& doc = *Document;
    TPDFWriter& w = doc.Writer();
    const std::string box =
        "[0 0 " + TPDFWriter::Integer(width_) + " " + TPDFWriter::Integer(height_) + "]";
    const std::string resources = "/Resources " + TPDFWriter::Ref(resourcesObjectNumber_);
    if (IsFormPage) {
        WriteContentStream(ObjectNumber, [&](TPDFWriter& form) {
            form.Line("/Type /XObject");
            form.Line("/Subtype /Form");
            form.Line(resources);
            form.Line("/Matrix [1 0 0 1 0 0 ]");
            form.Line("/BBox " + box);
        });
        return;
    }

    WriteContentStream(contentObjectNumber_, nullptr);

    w.BeginObject(ObjectNumber);
    w.Line("/Type /Page");
    w.Line("/Parent " + TPDFWriter::Ref(doc.PagesObjectNumber()));
    w.Line(resources);
    w.Line("/Contents [" + TPDFWriter::Ref(contentObjectNumber_) + "]");
    w.Line("/MediaBox " + box);
    if (!Annotations.empty()) {
        w.Line("/Annots [");
        for (auto& a : Annotations) w.Line(TPDFWriter::Ref(a->ObjectNumber));
        w.Line("]");
    }
    w.EndObject();
}
