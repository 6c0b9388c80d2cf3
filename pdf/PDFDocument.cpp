#include "pdf/PDFDocument.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "pdf/PDFActions.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFForm.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFNames.h"
#include "pdf/PDFOutlines.h"
#include "pdf/PDFPage.h"
#include "pdf/codecs/pdfDeflate.h"
#include "pdf/codecs/pdfMD5.h"
#include "platform/Random.h"
#include "platform/ReplacingFile.h"
#include "platform/Shell.h"
#include "platform/WorkerPool.h"

// The output: a file or a memory buffer, counting every byte so that object offsets come
// from the count and are never recomputed. The file is written beside FileName and takes
// its name only when complete, so a previous file of that name survives every failure.
class TPDFDocument::Output {
  public:
    explicit Output(const std::string& fileName) {
        try {
            file_ = std::make_unique<platform::ReplacingFile>(fileName);
        } catch (const std::runtime_error& e) {
            throw TPDFException(e.what());
        }
    }
    Output() = default;  // in memory

    void Write(const void* data, size_t size) {
        if (size == 0) return;
        if (file_) {
            if (!file_->Write(data, size))
                throw TPDFException(std::string("Cannot write the PDF file: ") +
                                    std::strerror(errno));
        } else {
            memory_.append(static_cast<const char*>(data), size);
        }
        position_ += size;
    }
    uint64_t Position() const { return position_; }
    const std::string& Memory() const { return memory_; }
    // Puts the finished file in place; throws when it cannot, leaving the old one.
    void Commit() {
        if (!file_) return;
        try {
            file_->Commit();
        } catch (const std::runtime_error& e) {
            throw TPDFException(e.what());
        }
    }

  private:
    // Discards the unfinished file when the output goes away uncommitted.
    std::unique_ptr<platform::ReplacingFile> file_;
    std::string memory_;
    uint64_t position_ = 0;
};

void TPDFDocInfo::AssignFrom(const TPDFDocInfo& other) {
    Creator = other.Creator;
    CreationDate = other.CreationDate;
    Author = other.Author;
    Title = other.Title;
    Subject = other.Subject;
    Keywords = other.Keywords;
}

TPDFPages::~TPDFPages() = default;

TPDFPage* TPDFPages::Add() {
    auto page = std::make_unique<TPDFPage>(Document);
    page->IsFormPage = FormFlag != 0;
    List.push_back(std::move(page));
    return List.back().get();
}

void TPDFPages::Clear() { List.clear(); }

int TPDFPages::IndexOf(const TPDFPage* page) const {
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].get() == page) return static_cast<int>(i);
    return -1;
}

TPDFDocument::TPDFDocument()
    : pages_(std::make_unique<TPDFPages>(this, 0)),
      formPages_(std::make_unique<TPDFPages>(this, 1)),
      fonts_(std::make_unique<TPDFFonts>(this)),
      images_(std::make_unique<TPDFImages>(this)),
      actions_(std::make_unique<TPDFActions>(this)),
      acroForm_(std::make_unique<TPDFAcroForm>(this)),
      outlines_(std::make_unique<TPDFOutlines>(this)),
      names_(std::make_unique<TPDFNames>(this)),
      workers_(platform::CoreCount()) {
    docInfo_.CreationDate = platform::Now();
}

TPDFDocument::~TPDFDocument() {
    // A document destroyed while generating leaves no half-written file behind.
    if (generating_) {
        try {
            Abort();
        } catch (...) {
        }
    }
    pages_->Clear();
    formPages_->Clear();
}

void TPDFDocument::RefuseWhileGenerating() const {
    if (generating_) throw TPDFException("Generation PDF file in progress");
}

void TPDFDocument::SetFileName(const std::string& v) {
    RefuseWhileGenerating();
    fileName_ = v;
}
void TPDFDocument::SetProtectionEnabled(bool v) {
    RefuseWhileGenerating();
    protectionEnabled_ = v;
}
void TPDFDocument::SetProtectionOptions(TPDFCryptoOptions v) {
    RefuseWhileGenerating();
    protectionOptions_ = v;
}
void TPDFDocument::SetOwnerPassword(const std::string& v) {
    RefuseWhileGenerating();
    ownerPassword_ = v;
}
void TPDFDocument::SetUserPassword(const std::string& v) {
    RefuseWhileGenerating();
    userPassword_ = v;
}
void TPDFDocument::SetOnePass(bool v) {
    RefuseWhileGenerating();
    onePass_ = v;
}
void TPDFDocument::SetWorkers(int v) {
    RefuseWhileGenerating();
    workers_ = v < 1 ? 1 : v;
    if (pool_ && pool_->Threads() != workers_ - 1) pool_.reset();
}
void TPDFDocument::SetVersion(TPDFVersion v) {
    version_ = v;
    if (v == v13) keyLength_ = kl40;
}
void TPDFDocument::SetProtectionKeyLength(TPDFKeyLength v) {
    if (v == keyLength_) return;
    if (generating_) throw TPDFException("Cannot change this value");
    keyLength_ = v;
    if (v == kl128 && version_ == v13) version_ = v14;
}
void TPDFDocument::SetEmulateStandardFont(bool v) {
    if (v == emulateStandardFont_) return;
    if (generating_) throw TPDFException("Cannot change this value");
    emulateStandardFont_ = v;
}

int TPDFDocument::AllocObjectNumber() {
    ++objectCounter_;
    offsets_.push_back(0);
    return objectCounter_;
}

void TPDFDocument::WriteBytes(const void* data, size_t size) {
    if (!output_) throw TPDFException("Generation PDF file not activated");
    output_->Write(data, size);
}

void TPDFDocument::WriteString(std::string_view text, bool lineEnd) {
    WriteBytes(text.data(), text.size());
    if (lineEnd) WriteBytes("\r\n", 2);
}

void TPDFDocument::StartObj(int& number) {
    FinishPendingPage();
    if (number < 1) number = AllocObjectNumber();
    if (number > objectCounter_) throw TPDFException("Out of range");
    if (!output_) throw TPDFException("Generation PDF file not activated");
    offsets_[number - 1] = static_cast<uint32_t>(output_->Position());
    WriteString(std::to_string(number) + " 0 obj", true);
    WriteString("<<");
}

TPDFAction* TPDFDocument::RegisterAction(std::unique_ptr<TPDFAction> action) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    TPDFAction* a = actions_->Add(std::move(action));
    if (a->ObjectNumber < 1) a->ObjectNumber = AllocObjectNumber();
    return a;
}

void TPDFDocument::RegisterAction(TPDFAction* action) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    if (actions_->IndexOf(action) >= 0) return;
    TPDFAction* a = actions_->AdoptHeld(action);
    // Nobody the document knows owns it, so it could be neither kept nor freed.
    if (!a) throw TPDFException("Action must be handed over to the document to be registered");
    if (a->ObjectNumber < 1) a->ObjectNumber = AllocObjectNumber();
}

// Numbers every action and registers the actions they chain to; the count is read on
// every pass, so the chained actions appended meanwhile are visited as well.
void TPDFDocument::PrepareActions() {
    for (int i = 0; i < actions_->Count(); ++i) {
        TPDFAction* a = actions_->Items(i);
        if (a->ObjectNumber <= 0) a->ObjectNumber = AllocObjectNumber();
        if (a->Next()) RegisterAction(a->Next());
    }
}

void TPDFDocument::SetOpenAction(std::unique_ptr<TPDFAction> action) {
    openAction_ = action ? RegisterAction(std::move(action)) : nullptr;
}

void TPDFDocument::SetOpenAction(TPDFAction* action) {
    if (action) RegisterAction(action);
    openAction_ = action;
}

int TPDFDocument::AddImage(const TPDFPicture& picture, TImageCompression compression,
                           int32_t maskIndex, bool isMask, int32_t transparentColor) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    images_->Add(picture, compression, maskIndex, isMask, transparentColor);
    return images_->Count() - 1;
}

TPDFRadioField* TPDFDocument::CreateRadioField(const std::string& name) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    radioFields_.push_back(std::make_unique<TPDFRadioField>(this, name));
    return radioFields_.back().get();
}

void TPDFDocument::EndDict() { WriteString(">>", true); }
void TPDFDocument::EndObj() { WriteString("endobj", true); }
void TPDFDocument::StartStream() { WriteString("stream", true); }

void TPDFDocument::WriteStreamData(int objectNumber, std::string data) {
    StartStream();
    EncryptStream(Encrypting(), EncryptionKey(), EncryptionKeyLength(), data, objectNumber);
    WriteString(data);
    WriteString("", true);
    EndStream();
    EndObj();
}
void TPDFDocument::EndStream() { WriteString("endstream", true); }

platform::TWorkerPool* TPDFDocument::Pool() {
    if (workers_ < 2) return nullptr;
    if (!pool_) pool_ = std::make_unique<platform::TWorkerPool>(workers_ - 1);
    return pool_.get();
}

std::string TPDFDocument::DeflateStream(std::string_view data, TCompressionLevel level) {
    // BeginDoc made the pool; a worker thread calling this only reads it.
    return DeflateStreamData(data, level, workers_ > 1 ? pool_.get() : nullptr);
}

std::future<void> TPDFDocument::SubmitWork(std::function<void()> task) {
    platform::TWorkerPool* pool = Pool();
    if (!pool) throw TPDFException("No worker to run the task");
    return pool->Submit(std::move(task));
}

void TPDFDocument::SaveInTurn(TPDFPage& page) {
    FinishPendingPage();
    page.BeginSave(compression_ == ctFlate && workers_ > 1);
    pendingPage_ = &page;
}

void TPDFDocument::FinishPendingPage() {
    if (!pendingPage_) return;
    TPDFPage* page = pendingPage_;
    pendingPage_ = nullptr;  // its own objects start here too
    page->FinishSave();
}

void TPDFDocument::Reset() {
    if (pendingPage_) {
        pendingPage_->DropPendingContent();
        pendingPage_ = nullptr;
    }
    objectCounter_ = 0;
    docInfo_.ObjectNumber = 0;
    pagesObjectNumber_ = 0;
    catalogObjectNumber_ = 0;
    encryptObjectNumber_ = 0;
    offsets_.clear();
    radioFields_.clear();
    // The outline items hold actions of the action list, so they go first.
    outlines_->Clear();
    names_->Clear();
    openAction_ = nullptr;
    fonts_->Clear();
    images_->Clear();
    pages_->Clear();
    formPages_->Clear();
    actions_->Clear();
    acroForm_->Clear();
    currentPage_ = nullptr;
    output_.reset();
}

void TPDFDocument::ComputeFileID() {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    platform::LocalTime t = platform::Now();
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%s %02d-%02d-%04d %02d:%02d:%02d.%03d",
                  kDays[(t.DayOfWeek % 7 + 7) % 7], t.Day, t.Month, t.Year, t.Hour, t.Minute,
                  t.Second, t.Millisecond);
    std::string input = fileName_ + stamp;
    // The identifier enters the file key: two protected files written under one name in
    // the same millisecond with the same passwords would otherwise share their RC4 key
    // streams, and XOR-ing the two files would lay their texts bare.
    if (protectionEnabled_)
        for (int byte : platform::RandomNumbers(16, 0, 255))
            input.push_back(static_cast<char>(byte));
    fileID_ = MD5Hex(MD5Digest(input));
}

void TPDFDocument::BeginDoc() {
    RefuseWhileGenerating();
    Reset();
    ComputeFileID();
    Pool();
    permissionFlags_ = PermissionFlagsFor(protectionOptions_, keyLength_);
    if (protectionEnabled_) {
        ownerEntry_ = OwnerEntryFor(ownerPassword_, userPassword_, keyLength_);
        encryptionKey_ =
            FileKeyFor(userPassword_, ownerEntry_, permissionFlags_, fileID_, keyLength_);
    }
    output_ = OutputStream ? std::make_unique<Output>() : std::make_unique<Output>(fileName_);
    static const char* const kHeaders[] = {"%PDF-1.3", "%PDF-1.4", "%PDF-1.5", "%PDF-1.6"};
    WriteString(kHeaders[version_], true);
    static const unsigned char kBinary[] = {0x25, 0xD2, 0xE5, 0xD1, 0xF2};
    WriteBytes(kBinary, sizeof kBinary);
    WriteString("", true);
    generating_ = true;
    aborted_ = false;
    pagesObjectNumber_ = AllocObjectNumber();
    currentPage_ = pages_->Add();
}

void TPDFDocument::NewPage() {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    currentPage_->CloseUnderlay();
    if (onePass_) SaveInTurn(*currentPage_);
    currentPage_ = pages_->Add();
}

void TPDFDocument::EndDoc() {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    try {
        Save();
        if (OutputStream) {
            const std::string& data = output_->Memory();
            OutputStream->write(data.data(), static_cast<std::streamsize>(data.size()));
            if (!*OutputStream)
                throw TPDFException("Cannot write the PDF data to the output stream");
        }
        output_->Commit();
    } catch (...) {
        Abort();
        throw;
    }
    Reset();
    generating_ = false;
    aborted_ = false;
    if (!OutputStream && autoLaunch_) platform::OpenWithDesktop(fileName_);
}

void TPDFDocument::Abort() {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    // Dropping the output removes the unfinished file; what FileName held stays.
    Reset();
    aborted_ = true;
    generating_ = false;
}

void TPDFDocument::Save() {
    currentPage_->CloseUnderlay();
    FinishPendingPage();
    if (onePass_) currentPage_->SavePage();
    WriteInfo();
    PrepareActions();
    for (auto& page : formPages_->List) page->CloseUnderlay();
    for (auto& page : formPages_->List) page->SavePage();
    WritePageTree();
    if (!onePass_)
        for (auto& page : pages_->List) page->SavePage();
    for (int i = 0, n = actions_->Count(); i < n; ++i) actions_->Items(i)->Save();
    if (outlines_->Count() > 0) outlines_->Save();
    for (auto& field : radioFields_) field->Save();
    if (!acroForm_->IsEmpty()) acroForm_->Save();
    int destsTree = names_->WriteNamedDests();
    int filesTree = names_->WriteEmbeddedFiles();
    int namesObjectNumber = 0;
    WriteCatalog(namesObjectNumber);
    if (namesObjectNumber != 0)
        names_->WriteNamesDictionary(namesObjectNumber, destsTree, filesTree);
    if (protectionEnabled_) WriteEncryptDictionary();
    for (int i = 0; i < fonts_->Count(); ++i) fonts_->Items(i)->WriteFontObjects(*this);
    // In one pass an image no page showed is left out; otherwise every image is written.
    if (!onePass_)
        for (int i = 0; i < images_->Count(); ++i) images_->Items(i)->Save(*this);
    WriteXRefAndTrailer();
}

void TPDFDocument::WriteInfo() {
    int n = docInfo_.ObjectNumber;
    StartObj(n);
    docInfo_.ObjectNumber = n;
    const platform::LocalTime& d = docInfo_.CreationDate;
    char date[32];
    std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02d", d.Year, d.Month, d.Day, d.Hour,
                  d.Minute, d.Second);
    auto entry = [&](const char* key, const std::string& value) {
        std::string enc = EncryptString(Encrypting(), EncryptionKey(), EncryptionKeyLength(), n,
                                        PdfTextString(value));
        WriteString(std::string(key) + " (" + EscapeSpecialChars(enc) + ")", true);
    };
    entry("/Creator", docInfo_.Creator);
    entry("/CreationDate", date);
    entry("/Producer", docInfo_.Producer);
    entry("/Author", docInfo_.Author);
    entry("/Title", docInfo_.Title);
    entry("/Subject", docInfo_.Subject);
    entry("/Keywords", docInfo_.Keywords);
    EndDict();
    EndObj();
}

void TPDFDocument::WritePageTree() {
    StartObj(pagesObjectNumber_);
    WriteString("/Type /Pages", true);
    WriteString("/Kids [", true);
    for (auto& page : pages_->List) WriteString(std::to_string(page->ObjectNumber) + " 0 R", true);
    WriteString("]", true);
    WriteString("/Count " + std::to_string(pages_->Count()), true);
    EndDict();
    EndObj();
}

// Gives namesObjectNumber a number when the document has name trees to refer to.
void TPDFDocument::WriteCatalog(int& namesObjectNumber) {
    StartObj(catalogObjectNumber_);
    WriteString("/Type /Catalog", true);
    WriteString(" /Pages " + std::to_string(pagesObjectNumber_) + " 0 R", true);
    // Keys are case-sensitive: "/PageLayout" for every layout, or readers ignore it.
    static const char* const kLayouts[] = {"/SinglePage", "/OneColumn", "/TwoColumnLeft",
                                           "/TwoColumnRight"};
    WriteString(std::string("/PageLayout ") + kLayouts[pageLayout_], true);
    if (viewerPreferences_ != 0) {
        static const char* const kPreferences[] = {"/HideToolbar true", "/HideMenubar true",
                                                   "/HideWindowUI true", "/FitWindow true",
                                                   "/CenterWindow true"};
        WriteString("/ViewerPreferences <<", true);
        for (int i = vpHideToolBar; i <= vpCenterWindow; ++i)
            if (viewerPreferences_ & SetOf(static_cast<TViewerPreference>(i)))
                WriteString(kPreferences[i], true);
        WriteString(">>", true);
    }
    static const char* const kModes[] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen"};
    WriteString(std::string("/PageMode ") + kModes[pageMode_], true);
    if (openAction_)
        WriteString("/OpenAction " + std::to_string(openAction_->ObjectNumber) + " 0 R", true);
    if (outlines_->Count() > 0)
        WriteString("/Outlines " + std::to_string(outlines_->ObjectNumber) + " 0 R", true);
    if (!acroForm_->IsEmpty())
        WriteString("/AcroForm " + std::to_string(acroForm_->ObjectNumber) + " 0 R", true);
    if (!names_->IsEmpty()) {
        namesObjectNumber = AllocObjectNumber();
        WriteString("/Names " + std::to_string(namesObjectNumber) + " 0 R", true);
    }
    EndDict();
    EndObj();
}

void TPDFDocument::WriteXRefAndTrailer() {
    xrefOffset_ = output_->Position();
    WriteString("xref", true);
    WriteString("0 " + std::to_string(objectCounter_ + 1), true);
    WriteString("0000000000 65535 f", true);
    for (int i = 0; i < objectCounter_; ++i)
        WriteString(ZeroPad(offsets_[i], 10) + " " + ZeroPad(0, 5) + " n", true);
    WriteString("trailer", true);
    WriteString("<<", true);
    WriteString("/Size " + std::to_string(objectCounter_ + 1), true);
    WriteString("/Root " + std::to_string(catalogObjectNumber_) + " 0 R", true);
    WriteString("/Info " + std::to_string(docInfo_.ObjectNumber) + " 0 R", true);
    if (protectionEnabled_)
        WriteString("/Encrypt " + std::to_string(encryptObjectNumber_) + " 0 R", true);
    WriteString("/ID [<" + fileID_ + "><" + fileID_ + ">]", true);
    WriteString(">>", true);
    WriteString("startxref", true);
    WriteString(std::to_string(xrefOffset_), true);
    WriteString("%%EOF", true);
}
