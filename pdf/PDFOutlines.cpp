/*
 * Keeps a document's bookmarks as items owned by one flat vector in the outline object. Each item
 * links to its parent and to its previous and next siblings, and holds a non-owning list of its
 * children. Items are created only through Append, which links the new item after the last one at
 * its level, and removed only through Delete, which unlinks a whole subtree and then asks the
 * owner to free each item. The heading helpers add an item and attach a go-to action, deleting the
 * item again if that fails. Save numbers the root and every item before writing anything, so each
 * dictionary can refer to its parent, siblings and children regardless of the order they are
 * written in.
 */
#include "pdf/PDFOutlines.h"

#include "pdf/PDFActions.h"
#include "pdf/PDFDocument.h"
#include "pdf/PDFHelpers.h"
#include "pdf/PDFPage.h"
#include "pdf/PDFWriter.h"
#include "platform/Text.h"

// ---------------------------------------------------------------------------------------
// Items

void TPDFOutlineItem::SetTitle(std::string_view title, uint8_t charset) {
    // Clearing the wide title matters because Save checks wideTitle_ first; the UTF-16 overload in
    // turn clears the byte title and the charset.
    title_ = title;
    charset_ = charset;
    wideTitle_.clear();
}

void TPDFOutlineItem::SetTitle(std::u16string_view title) {
    title_.clear();
    charset_ = 0;
    wideTitle_ = title;
}

void TPDFOutlineItem::SetAction(std::unique_ptr<TPDFAction> action) {
    // The document takes ownership and the item keeps only a raw pointer; a null action clears the
    // item's action.
    action_ = action ? owner_->Document->RegisterAction(std::move(action)) : nullptr;
}

void TPDFOutlineItem::SetAction(TPDFAction* action) {
    // A null pointer clears the action without involving the document.
    if (action) owner_->Document->RegisterAction(action);
    action_ = action;
}

TPDFOutlineItem* TPDFOutlineItem::FirstChild() const {
    // The first child is found as the one without a previous sibling, by a linear scan; the result
    // is null when there are no children.
    for (TPDFOutlineItem* c : children_)
        if (!c->prev_) return c;
    return nullptr;
}

TPDFOutlineItem* TPDFOutlineItem::LastChild() const {
    for (TPDFOutlineItem* c : children_)
        if (!c->next_) return c;
    return nullptr;
}

TPDFOutlineItem* TPDFOutlineItem::AddChild(std::string_view title, uint8_t charset) {
    TPDFOutlineItem* item = owner_->Append(this);
    item->SetTitle(title, charset);
    return item;
}

TPDFOutlineItem* TPDFOutlineItem::AddChild(std::u16string_view title) {
    TPDFOutlineItem* item = owner_->Append(this);
    item->SetTitle(title);
    return item;
}

void TPDFOutlineItem::Delete() {
    while (!children_.empty()) children_.front()->Delete();
    // The neighbours are relinked around the item: deleting B from A, B, C leaves A.next = C and
    // C.prev = A.
    if (prev_) prev_->next_ = next_;
    if (next_) next_->prev_ = prev_;
    if (parent_) std::erase(parent_->children_, this);
    owner_->Remove(this);  // frees this item: nothing may follow
}

int TPDFOutlineItem::VisibleDescendants() const {
    int n = 0;
    // An item whose children are c1, open with 2 children, and c2, closed with 3 children, yields
    // (1 + 2) + (1 + 0) = 4.
    for (const TPDFOutlineItem* c : children_) n += 1 + (c->Expanded ? c->VisibleDescendants() : 0);
    return n;
}

void TPDFOutlineItem::Save(TPDFWriter& w) {
    w.BeginObject(ObjectNumber);
    // The title form is chosen in this order: a UTF-16 title, then a byte title that has a charset
    // or non-ASCII bytes (written as Unicode hex), then a plain literal.
    if (!wideTitle_.empty()) {
        w.Line("/Title " + w.Hex(UnicodeHex(wideTitle_)));
    } else if (charset_ != 0 || !platform::IsAscii(title_)) {
        // Readers take the bytes of a literal title as PDFDocEncoding, which differs from
        // the ANSI set above 127 (curly quotes, dashes, the euro sign): such a title goes
        // out as Unicode as well.
        w.Line("/Title " + w.Hex(UnicodeHexText(title_, charset_)));
    } else {
        w.Line("/Title " + w.Literal(title_));
    }
    // Colour and style entries came with PDF 1.4; older readers would not know them.
    if (owner_->Document->Version() >= v14) {
        // Red comes from the low byte, green from the next and blue from the third, each scaled to
        // 0..1; 0x0000FF gives red 1, green 0, blue 0.
        if (Color != 0)
            w.Line("/C [" + TPDFWriter::Number((Color & 0xFF) / 255.0) + " " +
                   TPDFWriter::Number((Color >> 8 & 0xFF) / 255.0) + " " +
                   TPDFWriter::Number((Color >> 16 & 0xFF) / 255.0) + " ]");
        // Bold counts 2 and italic 1, so bold italic writes /F 3.
        int flags = ((Style & fsBold) ? 2 : 0) + ((Style & fsItalic) ? 1 : 0);
        if (flags != 0) w.Line("/F " + TPDFWriter::Integer(flags));
    }
    if (!children_.empty()) {
        // Readers take /Count as the number of items shown under this one when it is
        // open, open grandchildren included; negative when it is closed.
        int shown = VisibleDescendants();
        // A closed item that would show 4 items writes /Count -4; open grandchildren under it are
        // still included in the 4.
        w.Line("/Count " + TPDFWriter::Integer(Expanded ? shown : -shown));
        w.Line("/First " + TPDFWriter::Ref(FirstChild()->ObjectNumber));
        w.Line("/Last " + TPDFWriter::Ref(LastChild()->ObjectNumber));
    }
    // Top-level items name the outline root as their parent; its number was assigned in Save
    // before any item is written.
    w.Line("/Parent " + TPDFWriter::Ref(parent_ ? parent_->ObjectNumber : owner_->ObjectNumber));
    if (next_) w.Line("/Next " + TPDFWriter::Ref(next_->ObjectNumber));
    if (prev_) w.Line("/Prev " + TPDFWriter::Ref(prev_->ObjectNumber));
    if (action_) w.Line("/A " + TPDFWriter::Ref(action_->ObjectNumber));
    w.EndObject();
}

// ---------------------------------------------------------------------------------------
// The list

TPDFOutlines::~TPDFOutlines() { Clear(); }

void TPDFOutlines::Clear() {
    while (!items_.empty()) items_.front()->Delete();
}

int TPDFOutlines::IndexOf(const TPDFOutlineItem* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item) return static_cast<int>(i);
    return -1;
}

TPDFOutlineItem* TPDFOutlines::Append(TPDFOutlineItem* parent) {
    // The check comes before anything is allocated or linked, so a refused call changes nothing.
    if (!Document->Generating()) throw TPDFException("Generation PDF file not activated");
    // The last item at the new item's level: among the parent's children, or among the
    // top-level items, the one without a next sibling.
    TPDFOutlineItem* last = nullptr;
    if (parent) {
        last = parent->LastChild();
    } else {
        // At the top level only one item lacks both a parent and a next sibling, and it is the
        // current last.
        for (auto& i : items_)
            if (!i->parent_ && !i->next_) last = i.get();
    }
    // The new item is stored and owned before it is linked, so it exists in items_ even while its
    // sibling links are being set.
    items_.push_back(std::make_unique<TPDFOutlineItem>(this, parent));
    TPDFOutlineItem* item = items_.back().get();
    if (parent) parent->children_.push_back(item);
    if (last) {
        last->next_ = item;
        item->prev_ = last;
    }
    return item;
}

void TPDFOutlines::Remove(TPDFOutlineItem* item) {
    // Erasing the unique_ptr frees the item itself.
    std::erase_if(items_, [item](const auto& p) { return p.get() == item; });
}

TPDFOutlineItem* TPDFOutlines::Add(std::string_view title, uint8_t charset) {
    TPDFOutlineItem* item = Append(nullptr);
    item->SetTitle(title, charset);
    return item;
}

TPDFOutlineItem* TPDFOutlines::Add(std::u16string_view title) {
    TPDFOutlineItem* item = Append(nullptr);
    item->SetTitle(title);
    return item;
}

TPDFOutlineItem* TPDFOutlines::AddSibling(TPDFOutlineItem* sibling, std::string_view title,
                                          uint8_t charset) {
    // A null sibling places the new item at the top level.
    TPDFOutlineItem* item = Append(sibling ? sibling->parent_ : nullptr);
    item->SetTitle(title, charset);
    return item;
}

TPDFOutlineItem* TPDFOutlines::AttachHeading(TPDFOutlineItem* item, TPDFPage& page, double deviceY,
                                             std::optional<double> deviceX) {
    // Both the page check and the action's creation are inside the try, so a failure in either
    // removes the new item before the exception is rethrown.
    try {
        if (page.Document != Document)
            throw TPDFException("Heading bookmark: the page is not a page of this document");
        item->SetAction(deviceX ? TPDFGoToPageAction::AtDevicePoint(page, *deviceX, deviceY)
                                : TPDFGoToPageAction::AtDeviceY(page, deviceY));
    } catch (...) {
        item->Delete();  // no bookmark that leads nowhere
        throw;
    }
    // The page mode changes only once the bookmark has its action.
    Document->SetPageMode(pmUseOutlines);
    return item;
}

TPDFOutlineItem* TPDFOutlines::AddHeading(TPDFPage& page, double deviceY, std::string_view title,
                                          uint8_t charset, TPDFOutlineItem* parent) {
    TPDFOutlineItem* item = Append(parent);
    item->SetTitle(title, charset);
    return AttachHeading(item, page, deviceY);
}

TPDFOutlineItem* TPDFOutlines::AddHeading(TPDFPage& page, double deviceY, std::u16string_view title,
                                          TPDFOutlineItem* parent) {
    TPDFOutlineItem* item = Append(parent);
    item->SetTitle(title);
    return AttachHeading(item, page, deviceY);
}

TPDFOutlineItem* TPDFOutlines::AddColumnHeading(TPDFPage& page, double deviceX, double deviceY,
                                                std::u16string_view title) {
    TPDFOutlineItem* item = Append(nullptr);
    item->SetTitle(title);
    return AttachHeading(item, page, deviceY, deviceX);
}

void TPDFOutlines::Save(TPDFWriter& w) {
    // The root is numbered first, then the items in addition order, which is also the order their
    // dictionaries are written in.
    ObjectNumber = w.NewObjectNumber();
    for (auto& item : items_) item->ObjectNumber = w.NewObjectNumber();
    for (auto& item : items_) item->Save(w);

    w.BeginObject(ObjectNumber);
    w.Line("/Type /Outlines");
    // The items shown when the outline is first displayed: the top level and whatever the
    // open items show below them.
    int shown = 0;
    // This is the same formula as VisibleDescendants, applied to the top-level items; every
    // top-level item counts, open or not.
    for (auto& item : items_)
        if (!item->parent_) shown += 1 + (item->Expanded ? item->VisibleDescendants() : 0);
    w.Line("/Count " + TPDFWriter::Integer(shown));
    for (auto& item : items_) {
        if (item->parent_) continue;
        // The ends of the top level are the items that lack a previous or a next sibling.
        if (!item->prev_) w.Line("/First " + TPDFWriter::Ref(item->ObjectNumber));
        if (!item->next_) w.Line("/Last " + TPDFWriter::Ref(item->ObjectNumber));
    }
    w.EndObject();
}
