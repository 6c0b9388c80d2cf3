/*
 * Drives the making of one PDF file from BeginDoc to EndDoc. BeginDoc resets the previous run,
 * derives the file identifier and the encryption keys, opens the writer (a file, or memory when
 * OutputStream is set) and writes the header. NewPage adds pages; in one pass each finished page
 * goes through SaveInTurn, so its content can be deflated while the next is laid out, and the
 * writer's before-object hook finishes it ahead of any other object. EndDoc runs Save, which
 * writes the remaining objects, the catalog, the fonts and the trailer; a failure anywhere leads
 * to Abort, which drops the output through Reset.
 */
#include "pdf/PDFDocument.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <memory>
#include <vector>

#include "pdf/PDFActions.h"
#include "pdf/PDFFonts.h"
#include "pdf/PDFForm.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFNames.h"
#include "pdf/PDFOutlines.h"
#include "pdf/PDFPage.h"
#include "pdf/codecs/pdfMD5.h"
#include "platform/Random.h"
#include "platform/Shell.h"
#include "platform/WorkerPool.h"

// ObjectNumber is not copied either, so a number already given to the info dictionary stays.
void TPDFDocInfo::AssignFrom(const TPDFDocInfo& other) {
    Creator = other.Creator;
    CreationDate = other.CreationDate;
    Author = other.Author;
    Title = other.Title;
    Subject = other.Subject;
    Keywords = other.Keywords;
}

TPDFPages::~TPDFPages() = default;

// The flag comes from the owning list, so formPages_ (flag 1) makes form pages and pages_ (flag 0)
// ordinary ones; the returned pointer stays valid until Clear, as the list owns each page through
// a unique_ptr.
TPDFPage* TPDFPages::Add() {
    auto page = std::make_unique<TPDFPage>(Document);
    page->IsFormPage = FormFlag != 0;
    List.push_back(std::move(page));
    return List.back().get();
}

void TPDFPages::Clear() { List.clear(); }

// Matches by address; a page of the other list, or null, gives -1.
int TPDFPages::IndexOf(const TPDFPage* page) const {
    for (size_t i = 0; i < List.size(); ++i)
        if (List[i].get() == page) return static_cast<int>(i);
    return -1;
}

// The worker pool is not made here: Pool builds it on first use from workers_, which starts at the
// core count.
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
    // Stamped once per document object, not at BeginDoc, so files made one after another by the
    // same document share this date unless the caller sets it.
    docInfo_.CreationDate = platform::Now();
    // A page held back in one pass comes before any other object.
    writer_.SetBeforeObject([this] { FinishPendingPage(); });
}

// Destructors must not throw, so a failure while dropping the output is swallowed.
TPDFDocument::~TPDFDocument() {
    // A document destroyed while generating leaves no half-written file behind.
    if (generating_) {
        try {
            Abort();
        } catch (...) {
        }
    }
    // Clears the pages while fonts_, images_ and the other registries still exist; left to member
    // destruction, pages_ and formPages_ would be destroyed after them.
    pages_->Clear();
    formPages_->Clear();
}

// Guards the settings that BeginDoc reads to open the file, derive keys or size the pool.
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
    // The pool holds workers_ - 1 threads, the caller's own thread being the other one:
    // SetWorkers(4) wants a pool of 3. A pool of another size is dropped here and rebuilt lazily
    // by Pool.
    workers_ = v < 1 ? 1 : v;
    if (pool_ && pool_->Threads() != workers_ - 1) pool_.reset();
}
void TPDFDocument::SetCompressionEffort(TCompressionEffort v) {
    RefuseWhileGenerating();
    // Enumerators past ceFast are refused, so ceFast must stay the last valid effort.
    if (v > ceFast) throw TPDFException("Out of range");
    effort_ = v;
}

namespace {
// Indexed by TPDFVersion, so this order must follow the enum from v13 to v20.
const char* const kVersionNames[] = {"1.3", "1.4", "1.5", "1.6", "2.0"};
}  // namespace

// While idle the version only ever rises, so the next header carries it; during generation only
// featureVersion_ grows, and WriteCatalog writes /Version when it exceeds headerVersion_.
void TPDFDocument::NeedVersion(TPDFVersion v) {
    if (!generating_) {
        if (v > version_) SetVersion(v);
        return;
    }
    featureVersion_ = std::max(featureVersion_, v);
}

void TPDFDocument::SetVersion(TPDFVersion v) {
    version_ = v;
    // PDF 1.3 takes 40-bit keys only; SetProtectionKeyLength raises v13 to v14 for the opposite
    // change.
    if (v == v13) keyLength_ = kl40;
}
void TPDFDocument::SetProtectionKeyLength(TPDFKeyLength v) {
    // An unchanged value returns before the generating check, so re-setting the current length
    // during generation does not throw.
    if (v == keyLength_) return;
    if (generating_) throw TPDFException("Cannot change this value");
    keyLength_ = v;
    if (v == kl128 && version_ == v13) version_ = v14;
}
void TPDFDocument::SetProtectionEncryption(TPDFEncryption v) {
    if (v == encryption_) return;
    if (generating_) throw TPDFException("Cannot change this value");
    encryption_ = v;
    // Choosing RC4 later leaves the raised version as it is; nothing here lowers it.
    if (v == enAES128 && version_ < v16) version_ = v16;
    if (v == enAES256) version_ = v20;
}
void TPDFDocument::SetEmulateStandardFont(bool v) {
    if (v == emulateStandardFont_) return;
    if (generating_) throw TPDFException("Cannot change this value");
    emulateStandardFont_ = v;
}

TPDFAction* TPDFDocument::RegisterAction(std::unique_ptr<TPDFAction> action) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    TPDFAction* a = actions_->Add(std::move(action));
    // Numbers come from the open writer, which is why registering while idle is refused; an action
    // already numbered keeps its number.
    if (a->ObjectNumber < 1) a->ObjectNumber = writer_.NewObjectNumber();
    return a;
}

void TPDFDocument::RegisterAction(TPDFAction* action) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    // An action already in the list returns at once, which is what makes registering twice change
    // nothing.
    if (actions_->IndexOf(action) >= 0) return;
    TPDFAction* a = actions_->AdoptHeld(action);
    // Nobody the document knows owns it, so it could be neither kept nor freed.
    if (!a) throw TPDFException("Action must be handed over to the document to be registered");
    if (a->ObjectNumber < 1) a->ObjectNumber = writer_.NewObjectNumber();
}

// Numbers every action and registers the actions they chain to; the count is read on
// every pass, so the chained actions appended meanwhile are visited as well.
void TPDFDocument::PrepareActions() {
    for (int i = 0; i < actions_->Count(); ++i) {
        TPDFAction* a = actions_->Items(i);
        if (a->ObjectNumber <= 0) a->ObjectNumber = writer_.NewObjectNumber();
        // Because an action already listed returns early, a chain that loops back to an earlier
        // action ends instead of growing the list forever.
        if (a->Next()) RegisterAction(a->Next());
    }
}

void TPDFDocument::SetOpenAction(std::unique_ptr<TPDFAction> action) {
    // A null action clears the open action without registering anything.
    openAction_ = action ? RegisterAction(std::move(action)) : nullptr;
}

void TPDFDocument::SetOpenAction(TPDFAction* action) {
    // Registration comes first: an action the document cannot adopt throws and openAction_ keeps
    // its old value.
    if (action) RegisterAction(action);
    openAction_ = action;
}

int TPDFDocument::AddImage(const TPDFPicture& picture, TImageCompression compression,
                           int32_t maskIndex, bool isMask, int32_t transparentColor) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    images_->Add(picture, compression, maskIndex, isMask, transparentColor);
    // The index is the position Add appended at: the third image added gets 2.
    return images_->Count() - 1;
}

TPDFRadioField* TPDFDocument::CreateRadioField(const std::string& name) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    // Owned by radioFields_; Reset clears them, so the pointer lives until the next BeginDoc,
    // EndDoc or Abort.
    radioFields_.push_back(std::make_unique<TPDFRadioField>(this, name));
    return radioFields_.back().get();
}

platform::TWorkerPool* TPDFDocument::Pool() {
    // Null with fewer than two workers, so callers do the work on their own thread instead.
    if (workers_ < 2) return nullptr;
    if (!pool_) pool_ = std::make_unique<platform::TWorkerPool>(workers_ - 1);
    return pool_.get();
}

std::future<void> TPDFDocument::SubmitWork(std::function<void()> task) {
    platform::TWorkerPool* pool = Pool();
    if (!pool) throw TPDFException("No worker to run the task");
    return pool->Submit(std::move(task));
}

void TPDFDocument::SaveInTurn(TPDFPage& page) {
    // Finishing the earlier page first keeps at most one page pending at a time.
    FinishPendingPage();
    // The page is told to deflate in parallel only when streams are flate-compressed and a pool
    // can exist.
    page.BeginSave(compression_ == ctFlate && workers_ > 1);
    pendingPage_ = &page;
}

void TPDFDocument::FinishPendingPage() {
    if (!pendingPage_) return;
    TPDFPage* page = pendingPage_;
    // FinishSave writes objects, and each one fires the before-object hook, which calls back here;
    // clearing the pointer first turns that call into a no-op instead of finishing the same page
    // again.
    pendingPage_ = nullptr;  // its own objects start here too
    page->FinishSave();
}

void TPDFDocument::Reset() {
    if (pendingPage_) {
        // The pending page's content is dropped before pages_ is cleared below, which destroys
        // that page.
        pendingPage_->DropPendingContent();
        pendingPage_ = nullptr;
    }
    docInfo_.ObjectNumber = 0;
    pagesObjectNumber_ = 0;
    catalogObjectNumber_ = 0;
    encryptObjectNumber_ = 0;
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
    heldPages_.clear();
    pageLabels_.clear();
    // Drops the output, and with it an unfinished file.
    writer_.Close();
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
    // Stored as the hex of the MD5 digest; FileKeyFor and UserEntryFor take it, and the trailer
    // carries it.
    fileID_ = MD5Hex(MD5Digest(input));
}

void TPDFDocument::BeginDoc() {
    RefuseWhileGenerating();
    // Reset and the file ID come first because FileKeyFor below takes fileID_ as input.
    Reset();
    ComputeFileID();
    // The writer's deflate reads the pool from worker threads too, so it is made here.
    writer_.SetPool(Pool());
    writer_.SetEffort(effort_);
    // AES keys are 128 bits or more: their permission words are those of 128-bit keys.
    const TPDFKeyLength keyLength = encryption_ == enRC4 ? keyLength_ : kl128;
    permissionFlags_ = PermissionFlagsFor(protectionOptions_, keyLength);
    // With an output stream the file is built in memory and copied to the stream at EndDoc.
    if (OutputStream)
        writer_.OpenMemory();
    else
        writer_.OpenFile(fileName_);
    if (protectionEnabled_ && encryption_ == enAES256) {
        aes256_ = Aes256EntriesFor(ownerPassword_, userPassword_, permissionFlags_);
        writer_.SetEncryption(aes256_.FileKey.data(), 32, enAES256);
    } else if (protectionEnabled_) {
        ownerEntry_ = OwnerEntryFor(ownerPassword_, userPassword_, keyLength);
        encryptionKey_ =
            FileKeyFor(userPassword_, ownerEntry_, permissionFlags_, fileID_, keyLength);
        writer_.SetEncryption(encryptionKey_.data(), FileKeyBytes(keyLength), encryption_);
    }
    // The AES crypt filters came with PDF 1.6 (AES-128) and 2.0 (AES-256).
    TPDFVersion version = version_;
    if (protectionEnabled_ && encryption_ == enAES128) version = std::max(version, v16);
    if (protectionEnabled_ && encryption_ == enAES256) version = v20;
    writer_.WriteHeader(kVersionNames[version]);
    // Both start at the header's version, so only features needing more than the header says lead
    // to a /Version entry.
    headerVersion_ = featureVersion_ = version;
    generating_ = true;
    aborted_ = false;
    // Reserved now so the page tree's number (PagesObjectNumber) is known long before
    // WritePageTree writes it near the end of Save.
    pagesObjectNumber_ = writer_.NewObjectNumber();
    // A first page exists at once, so currentPage_ is never null while generating.
    currentPage_ = pages_->Add();
}

void TPDFDocument::NewPage() {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    currentPage_->CloseUnderlay();
    // The underlay is closed before the page is handed over; a held page is left open and saved by
    // Save.
    if (onePass_ && !Held(currentPage_)) SaveInTurn(*currentPage_);
    currentPage_ = pages_->Add();
}

void TPDFDocument::HoldPage() {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    // Holding the same page twice keeps one entry.
    if (!Held(currentPage_)) heldPages_.push_back(currentPage_);
}

bool TPDFDocument::Held(const TPDFPage* page) const {
    return std::find(heldPages_.begin(), heldPages_.end(), page) != heldPages_.end();
}

void TPDFDocument::SetPageLabels(std::vector<TPDFPageLabelRange> ranges) {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    // Example: first pages 0 and 3 pass; 0 and 0 fail, since each must be strictly greater than
    // the one before; a first range at 1 fails, as does Start 0.
    for (size_t i = 0; i < ranges.size(); ++i) {
        const bool ordered =
            i == 0 ? ranges[i].FirstPage == 0 : ranges[i].FirstPage > ranges[i - 1].FirstPage;
        if (!ordered || ranges[i].Start < 1) throw TPDFException("Out of range");
    }
    // Checked in full before assigning, so refused ranges leave the previous labels in place.
    pageLabels_ = std::move(ranges);
}

void TPDFDocument::EndDoc() {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    // Any failure, including a stream that refuses the bytes, aborts and rethrows, so generating_
    // ends false and the output is dropped.
    try {
        Save();
        if (OutputStream) {
            const std::string& data = writer_.Memory();
            OutputStream->write(data.data(), static_cast<std::streamsize>(data.size()));
            if (!*OutputStream)
                throw TPDFException("Cannot write the PDF data to the output stream");
        }
        // Commit comes after the copy to the stream, so a failed copy still lands in Abort.
        writer_.Commit();
    } catch (...) {
        Abort();
        throw;
    }
    Reset();
    generating_ = false;
    aborted_ = false;
    // Launching applies only to a file on disk, after Reset has closed the writer.
    if (!OutputStream && autoLaunch_) platform::OpenWithDesktop(fileName_);
}

void TPDFDocument::Abort() {
    if (!generating_) throw TPDFException("Generation PDF file not activated");
    // Dropping the output removes the unfinished file; what FileName held stays.
    Reset();
    aborted_ = true;
    generating_ = false;
}

// Save's order matters: the pending page first, then in one pass the current page and the held
// pages in the order they were held; actions are numbered before any page or form is saved, and
// the catalog precedes the names dictionary whose number it makes.
void TPDFDocument::Save() {
    TPDFWriter& w = writer_;
    currentPage_->CloseUnderlay();
    FinishPendingPage();
    if (onePass_) {
        if (!Held(currentPage_)) currentPage_->SavePage();
        for (TPDFPage* page : heldPages_) {
            page->CloseUnderlay();
            page->SavePage();
        }
    }
    WriteInfo();
    PrepareActions();
    // Every underlay is closed before any form page is written.
    for (auto& page : formPages_->List) page->CloseUnderlay();
    for (auto& page : formPages_->List) page->SavePage();
    WritePageTree();
    // Without one pass the pages are written only here, after the page tree.
    if (!onePass_)
        for (auto& page : pages_->List) page->SavePage();
    // The count is read once: PrepareActions has already registered every chained action.
    for (int i = 0, n = actions_->Count(); i < n; ++i) actions_->Items(i)->Save(w);
    if (outlines_->Count() > 0) outlines_->Save(w);
    for (auto& field : radioFields_) field->Save(w);
    if (!acroForm_->IsEmpty()) acroForm_->Save(w);
    // The name trees are written ahead of the catalog so their numbers exist for the names
    // dictionary written after it.
    int destsTree = names_->WriteNamedDests(w);
    int filesTree = names_->WriteEmbeddedFiles(w);
    int namesObjectNumber = 0;
    WriteCatalog(namesObjectNumber);
    if (namesObjectNumber != 0)
        names_->WriteNamesDictionary(w, namesObjectNumber, destsTree, filesTree);
    if (protectionEnabled_) WriteEncryptDictionary();
    PrepareFontPrograms();
    for (int i = 0; i < fonts_->Count(); ++i) fonts_->Items(i)->WriteFontObjects(w, subsetTags_);
    // In one pass an image no page showed is left out; otherwise every image is written.
    if (!onePass_)
        for (int i = 0; i < images_->Count(); ++i) images_->Items(i)->Save(w);
    // A zero encrypt number leaves the encryption reference out when the file is unprotected.
    w.WriteXRefAndTrailer(catalogObjectNumber_, docInfo_.ObjectNumber,
                          protectionEnabled_ ? encryptObjectNumber_ : 0, fileID_);
}

void TPDFDocument::PrepareFontPrograms() {
    // A book's own face carries most of the glyphs and its fallback faces a few: the
    // largest program is made here, the others on the workers meanwhile, which then help
    // deflate the largest one's blocks. The programs are written in the fonts' order.
    std::vector<TPDFFont*> fonts;
    for (int i = 0; i < fonts_->Count(); ++i)
        if (fonts_->Items(i)->HasProgram()) fonts.push_back(fonts_->Items(i));
    // With one program, or no pool, nothing is made here: each program is made when
    // WriteFontObjects writes it.
    if (fonts.size() < 2 || !Pool()) return;  // each is made as it is written
    // Heaviest first, and stable, so fonts of equal weight keep their registry order.
    std::stable_sort(fonts.begin(), fonts.end(), [](const TPDFFont* a, const TPDFFont* b) {
        return a->ProgramWeight() > b->ProgramWeight();
    });
    std::vector<std::future<void>> others;
    // Whatever happens here, no worker is left making a program after this returns.
    struct TAwaitAll {
        std::vector<std::future<void>>& tasks;
        ~TAwaitAll() {
            for (auto& t : tasks)
                if (t.valid()) t.wait();
        }
    } awaitAll{others};
    for (size_t i = 1; i < fonts.size(); ++i)
        others.push_back(SubmitWork([font = fonts[i], this] { font->PrepareProgram(writer_); }));
    // The largest program is made on the caller's thread while the workers make the rest.
    fonts.front()->PrepareProgram(writer_);
    for (auto& task : others) platform::AwaitTask(task);
}

void TPDFDocument::WriteInfo() {
    TPDFWriter& w = writer_;
    w.BeginObject(docInfo_.ObjectNumber);
    const platform::LocalTime& d = docInfo_.CreationDate;
    char date[32];
    // The date takes the form D:YYYYMMDDHHmmSS, with no time-zone part.
    std::snprintf(date, sizeof date, "D:%04d%02d%02d%02d%02d%02d", d.Year, d.Month, d.Day, d.Hour,
                  d.Minute, d.Second);
    auto entry = [&](const char* key, const std::string& value) {
        // Each value goes through PdfTextString and then Literal.
        w.Line(std::string(key) + " " + w.Literal(PdfTextString(value)));
    };
    entry("/Creator", docInfo_.Creator);
    entry("/CreationDate", date);
    entry("/Producer", docInfo_.Producer);
    entry("/Author", docInfo_.Author);
    entry("/Title", docInfo_.Title);
    entry("/Subject", docInfo_.Subject);
    entry("/Keywords", docInfo_.Keywords);
    w.EndObject();
}

void TPDFDocument::WritePageTree() {
    TPDFWriter& w = writer_;
    w.BeginObject(pagesObjectNumber_);
    w.Line("/Type /Pages");
    w.Line("/Kids [");
    // Kids follow the list order, so a held page keeps its place; form pages are not in the tree
    // and /Count leaves them out.
    for (auto& page : pages_->List) w.Line(TPDFWriter::Ref(page->ObjectNumber));
    w.Line("]");
    w.Line("/Count " + TPDFWriter::Integer(pages_->Count()));
    w.EndObject();
}

// Gives namesObjectNumber a number when the document has name trees to refer to.
void TPDFDocument::WriteCatalog(int& namesObjectNumber) {
    TPDFWriter& w = writer_;
    w.BeginObject(catalogObjectNumber_);
    w.Line("/Type /Catalog");
    w.Line(" /Pages " + TPDFWriter::Ref(pagesObjectNumber_));
    // Keys are case-sensitive: "/PageLayout" for every layout, or readers ignore it.
    static const char* const kLayouts[] = {"/SinglePage", "/OneColumn", "/TwoColumnLeft",
                                           "/TwoColumnRight"};
    w.Line(std::string("/PageLayout ") + kLayouts[pageLayout_]);
    // The preferences dictionary is written when any preference bit is set or the book reads right
    // to left.
    if (viewerPreferences_ != 0 || rightToLeft_) {
        static const char* const kPreferences[] = {"/HideToolbar", "/HideMenubar", "/HideWindowUI",
                                                   "/FitWindow", "/CenterWindow"};
        w.Line("/ViewerPreferences <<");
        // kPreferences is indexed by the enumerator itself, so vpHideToolBar through
        // vpCenterWindow must run 0 to 4 in this order.
        for (int i = vpHideToolBar; i <= vpCenterWindow; ++i)
            if (viewerPreferences_ & SetOf(static_cast<TViewerPreference>(i)))
                w.Line(std::string(kPreferences[i]) + " " + TPDFWriter::Bool(true));
        if (rightToLeft_) w.Line("/Direction /R2L");
        w.Line(">>");
    }
    static const char* const kModes[] = {"/UseNone", "/UseOutlines", "/UseThumbs", "/FullScreen"};
    w.Line(std::string("/PageMode ") + kModes[pageMode_]);
    if (featureVersion_ > headerVersion_)
        w.Line(std::string("/Version /") + kVersionNames[featureVersion_]);
    if (openAction_) w.Line("/OpenAction " + TPDFWriter::Ref(openAction_->ObjectNumber));
    if (!pageLabels_.empty()) WritePageLabels();
    if (outlines_->Count() > 0) w.Line("/Outlines " + TPDFWriter::Ref(outlines_->ObjectNumber));
    if (!acroForm_->IsEmpty()) w.Line("/AcroForm " + TPDFWriter::Ref(acroForm_->ObjectNumber));
    if (!names_->IsEmpty()) {
        // The number is made only when some name tree exists; the caller writes the dictionary
        // once the catalog is closed.
        namesObjectNumber = w.NewObjectNumber();
        w.Line("/Names " + TPDFWriter::Ref(namesObjectNumber));
    }
    w.EndObject();
}

// A number tree of one node, written into the catalog.
void TPDFDocument::WritePageLabels() {
    TPDFWriter& w = writer_;
    static const char* const kStyles[] = {"/D", "/r"};
    w.Line("/PageLabels << /Nums [");
    for (const TPDFPageLabelRange& r : pageLabels_) {
        // Checked here rather than in SetPageLabels, since pages can still be added after the
        // labels are set.
        if (r.FirstPage >= pages_->Count())
            throw TPDFException("Page label range beyond the last page");
        std::string label = TPDFWriter::Integer(r.FirstPage) + " << /S " + kStyles[r.Style];
        // Example: FirstPage 0, lsDecimal, Start 5 gives "0 << /S /D /St 5 >>"; Start 1 is left
        // out, as readers count from 1 by default.
        if (r.Start != 1) label += " /St " + TPDFWriter::Integer(r.Start);
        w.Line(label + " >>");
    }
    w.Line("] >>");
}

// The strings of this dictionary are the only ones never encrypted: readers need them to
// find the key.
void TPDFDocument::WriteEncryptDictionary() {
    TPDFWriter& w = writer_;
    w.BeginObject(encryptObjectNumber_);
    w.Line("/Filter /Standard");
    const auto text = [](const auto& bytes) {
        return TPDFWriter::PlainLiteral(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    };
    // AES is a crypt filter that strings and streams name by default.
    const auto cryptFilter = [&](const char* method, int bytes) {
        w.Line("/CF << /StdCF << /CFM " + std::string(method) + " /AuthEvent /DocOpen /Length " +
               TPDFWriter::Integer(bytes) + " >> >>");
        w.Line("/StmF /StdCF");
        w.Line("/StrF /StdCF");
    };
    if (encryption_ == enAES256) {
        w.Line("/V 5");
        w.Line("/R 6");
        w.Line("/Length 256");
        cryptFilter("/AESV3", 32);
        w.Line("/P " + TPDFWriter::Integer(permissionFlags_));
        w.Line("/O " + text(aes256_.Owner));
        w.Line("/U " + text(aes256_.User));
        w.Line("/OE " + text(aes256_.OwnerKey));
        w.Line("/UE " + text(aes256_.UserKey));
        w.Line("/Perms " + text(aes256_.Perms));
        w.EndObject();
        return;
    }
    // Derived as BeginDoc derived it, so /V, /R and /U match the key the file was encrypted with:
    // RC4 at kl40 gives /V 1 /R 2 with no /Length.
    const TPDFKeyLength keyLength = encryption_ == enRC4 ? keyLength_ : kl128;
    if (encryption_ == enAES128) {
        w.Line("/V 4");
        w.Line("/R 4");
        w.Line("/Length 128");
        cryptFilter("/AESV2", 16);
    } else if (keyLength == kl40) {
        w.Line("/V 1");
        w.Line("/R 2");
    } else {
        w.Line("/V 2");
        w.Line("/R 3");
        w.Line("/Length 128");
    }
    w.Line("/P " + TPDFWriter::Integer(permissionFlags_));
    w.Line("/O " + text(ownerEntry_));
    // The user entry is computed here from the file key and identifier, not stored like the owner
    // entry.
    w.Line("/U " + text(UserEntryFor(encryptionKey_, fileID_, keyLength)));
    w.EndObject();
}
