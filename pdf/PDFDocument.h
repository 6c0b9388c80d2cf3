// TPDFDocument: the component that produces one PDF file at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "pdf/PDFImages.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFSecurity.h"
#include "pdf/PDFTypes.h"
#include "pdf/PDFWriter.h"
#include "pdf/codecs/pdfZLib.h"
#include "platform/Clock.h"

class TPDFFonts;
class TPDFAction;
class TPDFActions;
class TPDFAcroForm;
class TPDFRadioField;
class TPDFOutlines;
class TPDFNames;
namespace platform {
class TWorkerPool;
}

class TPDFDocInfo {
  public:
    std::string Producer = "Vellary 3.x";
    int ObjectNumber = 0;
    std::string Keywords = "Vellary";
    std::string Title = "No Title";
    std::string Creator = "Vellary program";
    std::string Author = "Windows 9x/NT/2000/XP User";
    std::string Subject = "None";
    platform::LocalTime CreationDate;

    // Copies what assigning DocumentInfo copies (everything but Producer).
    void AssignFrom(const TPDFDocInfo& other);
};

// The pages from FirstPage (an index in the document's Pages, from 0) up to the next range
// are labelled in Style, the first of them with the number Start.
struct TPDFPageLabelRange {
    int FirstPage = 0;
    TPageLabelStyle Style = lsDecimal;
    int Start = 1;
    bool operator==(const TPDFPageLabelRange&) const = default;
};

class TPDFPages {
  public:
    TPDFPages(TPDFDocument* doc, int formFlag) : Document(doc), FormFlag(formFlag) {}
    ~TPDFPages();
    TPDFPage* Add();
    void Clear();
    int Count() const { return static_cast<int>(List.size()); }
    TPDFPage* Items(int index) const { return List.at(index).get(); }
    int IndexOf(const TPDFPage* page) const;

    TPDFDocument* Document;
    int FormFlag;
    std::vector<std::unique_ptr<TPDFPage>> List;
};

class TPDFDocument {
  public:
    TPDFDocument();
    ~TPDFDocument();
    TPDFDocument(const TPDFDocument&) = delete;
    TPDFDocument& operator=(const TPDFDocument&) = delete;

    void BeginDoc();
    void NewPage();
    // In one pass, keeps the current page open past the next NewPage instead of writing it
    // there: it stays in its place in the page list, can still be drawn on, and is written
    // at EndDoc. For a page whose text is known only once the pages after it are laid out
    // (a table of contents). Without one pass every page is kept anyway. Refused while idle.
    void HoldPage();
    void EndDoc();
    void Abort();

    // Published properties.
    bool AutoLaunch() const { return autoLaunch_; }
    void SetAutoLaunch(bool v) { autoLaunch_ = v; }
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& v);
    TCompressionType Compression() const { return compression_; }
    void SetCompression(TCompressionType v) { compression_ = v; }
    // How hard the flate streams are squeezed (ceMax unless set); refused while generating.
    TCompressionEffort CompressionEffort() const { return effort_; }
    void SetCompressionEffort(TCompressionEffort v);
    const TPDFDocInfo& DocumentInfo() const { return docInfo_; }
    TPDFDocInfo& DocumentInfo() { return docInfo_; }
    void SetDocumentInfo(const TPDFDocInfo& v) { docInfo_.AssignFrom(v); }
    TPageLayout PageLayout() const { return pageLayout_; }
    void SetPageLayout(TPageLayout v) { pageLayout_ = v; }
    TPageMode PageMode() const { return pageMode_; }
    void SetPageMode(TPageMode v) { pageMode_ = v; }
    bool ProtectionEnabled() const { return protectionEnabled_; }
    void SetProtectionEnabled(bool v);
    TPDFCryptoOptions ProtectionOptions() const { return protectionOptions_; }
    void SetProtectionOptions(TPDFCryptoOptions v);
    const std::string& OwnerPassword() const { return ownerPassword_; }
    void SetOwnerPassword(const std::string& v);
    const std::string& UserPassword() const { return userPassword_; }
    void SetUserPassword(const std::string& v);
    const std::vector<std::string>& NonEmbeddedFont() const { return nonEmbeddedFont_; }
    void SetNonEmbeddedFont(const std::vector<std::string>& v) { nonEmbeddedFont_ = v; }
    int JPEGQuality() const { return jpegQuality_; }
    void SetJPEGQuality(int v) { jpegQuality_ = v; }
    int Resolution() const { return resolution_; }
    void SetResolution(int v) { resolution_ = v; }
    TViewerPreferences ViewerPreferences() const { return viewerPreferences_; }
    void SetViewerPreferences(TViewerPreferences v) { viewerPreferences_ = v; }
    // The book reads from right to left (vertical lines, the first at the right): viewers
    // are told so (/Direction /R2L), and lay facing pages out that way.
    bool RightToLeft() const { return rightToLeft_; }
    void SetRightToLeft(bool v) { rightToLeft_ = v; }
    bool AutoCreateURL() const { return autoCreateURL_; }
    void SetAutoCreateURL(bool v) { autoCreateURL_ = v; }
    bool OnePass() const { return onePass_; }
    void SetOnePass(bool v);
    TPDFVersion Version() const { return version_; }
    void SetVersion(TPDFVersion v);
    // A page drew with a feature of version v: before BeginDoc the header says so, later
    // the catalog's /Version does (the header is written by then).
    void NeedVersion(TPDFVersion v);
    bool EMFImageAsJpeg() const { return emfImageAsJpeg_; }
    void SetEMFImageAsJpeg(bool v) { emfImageAsJpeg_ = v; }
    TPDFKeyLength ProtectionKeyLength() const { return keyLength_; }
    void SetProtectionKeyLength(TPDFKeyLength v);
    // The cipher (RC4 by default, whose key length ProtectionKeyLength gives). AES-128
    // raises Version to PDF 1.6, AES-256 to PDF 2.0; refused while generating when it
    // changes ("Cannot change this value"). AES-256 takes the passwords as UTF-8 text.
    TPDFEncryption ProtectionEncryption() const { return encryption_; }
    void SetProtectionEncryption(TPDFEncryption v);
    bool EmulateStandardFont() const { return emulateStandardFont_; }
    void SetEmulateStandardFont(bool v);
    // Subset faces carry the six-letter subset tag in their names ("ABCDEF+Name"), as
    // readers and font lists know subsets by. Off by default; faces with CFF outlines
    // carry it whatever the setting.
    bool SubsetTags() const { return subsetTags_; }
    void SetSubsetTags(bool v) { subsetTags_ = v; }
    // Threads that may compress for this document, the caller's own included: with 2 or
    // more, one-pass pages have their contents deflated while the next page is laid out
    // and large streams are deflated in blocks side by side. The file's bytes are the same
    // for every value. Defaults to the number of cores; refused while generating.
    int Workers() const { return workers_; }
    void SetWorkers(int v);

    // Public state.
    bool Generating() const { return generating_; }
    bool Aborted() const { return aborted_; }
    TPDFPage* CurrentPage() const { return currentPage_; }
    // Caller-owned; when set the finished file is copied into it and no file is written.
    std::ostream* OutputStream = nullptr;

    // Everything reaches the file through the writer, which also hands out the object
    // numbers; it is open between BeginDoc and EndDoc.
    TPDFWriter& Writer() { return writer_; }
    // Runs the task on a worker thread (there is one whenever Workers() > 1).
    std::future<void> SubmitWork(std::function<void()> task);
    int PagesObjectNumber() const { return pagesObjectNumber_; }
    const std::string& FileID() const { return fileID_; }

    // The file key of the file being generated (its first 5 bytes only for kl40, 32 bytes
    // for AES-256).
    const uint8_t* EncryptionKey() const {
        return encryption_ == enAES256 ? aes256_.FileKey.data() : encryptionKey_.data();
    }
    // /P of the file being generated, computed at every BeginDoc.
    int32_t PermissionFlags() const { return permissionFlags_; }

    TPDFPages& Pages() { return *pages_; }
    TPDFPages& FormPages() { return *formPages_; }
    TPDFFonts& Fonts() { return *fonts_; }
    TPDFImages& Images() { return *images_; }

    // Adds a picture to the image registry (TPDFImages::Add) and returns its index, which
    // pages show it by. Refused with "Generation PDF file not activated" while idle.
    int AddImage(const TPDFPicture& picture, TImageCompression compression, int32_t maskIndex = -1,
                 bool isMask = false, int32_t transparentColor = -1);

    // Actions: only registered actions are numbered and written. Both refuse with
    // "Generation PDF file not activated" while idle.
    // Takes the action over; the document's action list owns it from now on.
    TPDFAction* RegisterAction(std::unique_ptr<TPDFAction> action);
    // For an action the document already owns, or one that a registered action holds as
    // its next one; registering twice changes nothing.
    void RegisterAction(TPDFAction* action);
    TPDFActions& Actions() { return *actions_; }

    // The action run when the file is opened, e.g. a TPDFGoToPageAction; none by default
    // and again after every BeginDoc. Both refuse while idle, as RegisterAction does.
    TPDFAction* OpenAction() const { return openAction_; }
    void SetOpenAction(std::unique_ptr<TPDFAction> action);
    void SetOpenAction(TPDFAction* action);  // one the document already owns

    // The bookmark tree and the name trees (named destinations, JavaScript, embedded
    // files), filled between BeginDoc and EndDoc.
    TPDFOutlines& Outlines() { return *outlines_; }
    TPDFNames& Names() { return *names_; }

    // The numbers a reader shows for the pages (/PageLabels), when they should be other
    // than 1, 2, 3 … from the first page: ranges in the order of their first pages, the
    // first one starting at page 0, each Start at least 1. None by default and again after
    // every BeginDoc; refused while idle and for ranges out of order. A range that begins
    // past the last page fails EndDoc.
    const std::vector<TPDFPageLabelRange>& PageLabels() const { return pageLabels_; }
    void SetPageLabels(std::vector<TPDFPageLabelRange> ranges);

    // The interactive form and the radio groups, which the document owns.
    TPDFAcroForm& AcroForm() { return *acroForm_; }
    TPDFRadioField* CreateRadioField(const std::string& name);
    int RadioFieldCount() const { return static_cast<int>(radioFields_.size()); }
    TPDFRadioField* RadioFields(int index) const { return radioFields_.at(index).get(); }

  private:
    void Reset();
    void Save();
    void ComputeFileID();
    // The font programs made ahead of the font objects, side by side (see Save).
    void PrepareFontPrograms();
    void WriteInfo();
    void WritePageTree();
    void PrepareActions();
    void WriteCatalog(int& namesObjectNumber);
    void WritePageLabels();
    void WriteEncryptDictionary();
    void RefuseWhileGenerating() const;
    void SaveInTurn(TPDFPage& page);
    bool Held(const TPDFPage* page) const;
    void FinishPendingPage();
    platform::TWorkerPool* Pool();

    bool autoLaunch_ = false;
    std::string fileName_;
    TCompressionType compression_ = ctNone;
    TCompressionEffort effort_ = ceMax;
    TPDFDocInfo docInfo_;
    TPageLayout pageLayout_ = plSinglePage;
    TPageMode pageMode_ = pmUseNone;
    bool protectionEnabled_ = false;
    TPDFCryptoOptions protectionOptions_ = 0;
    std::string ownerPassword_, userPassword_;
    std::vector<std::string> nonEmbeddedFont_;
    int jpegQuality_ = 80;
    int resolution_ = 72;
    TViewerPreferences viewerPreferences_ = 0;
    bool rightToLeft_ = false;
    bool autoCreateURL_ = true;
    bool onePass_ = false;
    TPDFVersion version_ = v13;
    TPDFVersion headerVersion_ = v13;   // what the header of the file being made says
    TPDFVersion featureVersion_ = v13;  // what its pages need
    bool emfImageAsJpeg_ = false;
    TPDFKeyLength keyLength_ = kl40;
    TPDFEncryption encryption_ = enRC4;
    bool emulateStandardFont_ = false;
    bool subsetTags_ = false;

    bool generating_ = false;
    bool aborted_ = false;
    TPDFPage* currentPage_ = nullptr;

    int pagesObjectNumber_ = 0;
    int catalogObjectNumber_ = 0;
    int encryptObjectNumber_ = 0;
    TPDFWriter writer_;
    std::unique_ptr<TPDFPages> pages_;
    std::unique_ptr<TPDFPages> formPages_;
    std::unique_ptr<TPDFFonts> fonts_;
    std::unique_ptr<TPDFImages> images_;
    std::unique_ptr<TPDFActions> actions_;
    std::unique_ptr<TPDFAcroForm> acroForm_;
    std::unique_ptr<TPDFOutlines> outlines_;
    std::unique_ptr<TPDFNames> names_;
    TPDFAction* openAction_ = nullptr;  // owned by the action list
    std::vector<std::unique_ptr<TPDFRadioField>> radioFields_;
    std::string fileID_;
    int32_t permissionFlags_ = 0;
    TPDFOwnerEntry ownerEntry_{};
    TPDFFileKey encryptionKey_{};
    TPDFAes256Entries aes256_{};
    int workers_;
    // One-pass pages kept open by HoldPage, written at EndDoc.
    std::vector<TPDFPage*> heldPages_;
    std::vector<TPDFPageLabelRange> pageLabels_;
    // A one-pass page whose content stream and page object are still to be written; they
    // come before any other object.
    TPDFPage* pendingPage_ = nullptr;
    // Last, so that it goes first: its threads end before what their tasks touch.
    std::unique_ptr<platform::TWorkerPool> pool_;
};
