// Writing a page's objects: its resources, its content stream and the page (or form
// XObject) itself.
#include "pdf/PDFDocument.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFImages.h"
#include "pdf/PDFPage.h"

// Takes the content text out of the page and, when the document compresses, deflates it:
// here, or on the document's worker while the caller goes on with the next page.
void TPDFPage::StartContent(bool onWorker) {
    TPDFDocument& doc = *Document;
    contentData_ = content_.Text();
    content_.Clear();
    if (doc.Compression() != ctFlate) return;
    if (onWorker) {
        contentReady_ = doc.SubmitWork([this, &doc] {
            contentData_ = doc.DeflateStream(contentData_, TCompressionLevel::clDefault);
        });
    } else {
        contentData_ = doc.DeflateStream(contentData_, TCompressionLevel::clDefault);
    }
}

void TPDFPage::WriteContentStream(int number) {
    TPDFDocument& doc = *Document;
    if (contentReady_.valid()) contentReady_.get();  // raises what the worker raised
    std::string data = std::move(contentData_);
    contentData_.clear();
    doc.WriteString("/Length " + std::to_string(data.size()), true);
    if (doc.Compression() == ctFlate) doc.WriteString("/Filter /FlateDecode", true);
    doc.EndDict();
    doc.WriteStreamData(number, std::move(data));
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
    for (int i = saveDepth_; i > 1; --i) GRestore();

    for (TPDFFont* font : fonts_)
        if (font->Used && font->ObjectNumber == -1) font->ObjectNumber = doc.AllocObjectNumber();
    for (TPDFImage* image : images_) image->Save(doc);
    for (auto& a : Annotations)
        if (a->ObjectNumber <= 0) a->ObjectNumber = doc.AllocObjectNumber();

    resourcesObjectNumber_ = doc.AllocObjectNumber();
    if (!IsFormPage) contentObjectNumber_ = doc.AllocObjectNumber();

    EndText();
    Op("Q");
    saveDepth_ = 1;
    savedDashes_.clear();
    savedTextStates_.clear();

    for (auto& a : Annotations) a->Save();

    int n = resourcesObjectNumber_;
    doc.StartObj(n);
    std::string procSet = " /ProcSet [/PDF ";
    if (procSetText_) procSet += "/Text ";
    if (procSetImageB_) procSet += "/ImageB ";
    if (procSetImageC_) procSet += "/ImageC ";
    doc.WriteString(procSet + "]", true);
    if (!fonts_.empty()) {
        doc.WriteString("/Font <<", true);
        for (TPDFFont* font : fonts_)
            if (font->Used)
                doc.WriteString(
                    "/" + font->ResourceName + " " + std::to_string(font->ObjectNumber) + " 0 R",
                    true);
        doc.WriteString(">>", true);
    }
    if (!images_.empty()) {
        doc.WriteString(" /XObject <<", true);
        for (TPDFImage* image : images_)
            doc.WriteString("/" + image->Name + " " + std::to_string(image->ObjectNumber) + " 0 R",
                            true);
        doc.WriteString(">>", true);
    }
    doc.EndDict();
    doc.EndObj();
    StartContent(onWorker);
}

void TPDFPage::FinishSave() {
    TPDFDocument& doc = *Document;
    if (IsFormPage) {
        int on = ObjectNumber;
        doc.StartObj(on);
        doc.WriteString("/Type /XObject", true);
        doc.WriteString("/Subtype /Form", true);
        doc.WriteString("/Resources " + std::to_string(resourcesObjectNumber_) + " 0 R", true);
        doc.WriteString("/Matrix [1 0 0 1 0 0 ]", true);
        doc.WriteString(
            "/BBox [0 0 " + std::to_string(width_) + " " + std::to_string(height_) + "]", true);
        WriteContentStream(ObjectNumber);
        return;
    }

    int cn = contentObjectNumber_;
    doc.StartObj(cn);
    WriteContentStream(contentObjectNumber_);

    int on = ObjectNumber;
    doc.StartObj(on);
    doc.WriteString("/Type /Page", true);
    doc.WriteString("/Parent " + std::to_string(doc.PagesObjectNumber()) + " 0 R", true);
    doc.WriteString("/Resources " + std::to_string(resourcesObjectNumber_) + " 0 R", true);
    doc.WriteString("/Contents [" + std::to_string(contentObjectNumber_) + " 0 R]", true);
    doc.WriteString(
        "/MediaBox [0 0 " + std::to_string(width_) + " " + std::to_string(height_) + "]", true);
    if (!Annotations.empty()) {
        doc.WriteString("/Annots [", true);
        for (auto& a : Annotations) doc.WriteString(std::to_string(a->ObjectNumber) + " 0 R", true);
        doc.WriteString("]", true);
    }
    doc.EndDict();
    doc.EndObj();
}
