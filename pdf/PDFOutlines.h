// The outline (bookmark tree) of a document.
//
// TPDFOutlines, owned by the document, keeps every item of every level in one flat list
// in the order of addition and owns them; each item also knows its parent, its siblings
// and its children. Nothing is written while pages are drawn: EndDoc numbers the root and
// the items, writes one dictionary per item and then the root. Items are added only
// between BeginDoc and EndDoc (the document's reset empties the list) and only through
// the Add operations below, which keep the links consistent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/PDFTypes.h"

class TPDFDocument;
class TPDFWriter;
class TPDFPage;
class TPDFAction;
class TPDFOutlines;

class TPDFOutlineItem {
  public:
    TPDFOutlineItem(TPDFOutlines* owner, TPDFOutlineItem* parent)
        : owner_(owner), parent_(parent) {}
    TPDFOutlineItem(const TPDFOutlineItem&) = delete;
    TPDFOutlineItem& operator=(const TPDFOutlineItem&) = delete;

    // The text shown for the item: single-byte text in the code page of Charset (0: the
    // ANSI set, 1252), or UTF-16 when WideTitle is not empty.
    void SetTitle(std::string_view title, uint8_t charset = 0);
    void SetTitle(std::u16string_view title);
    const std::string& Title() const { return title_; }
    uint8_t Charset() const { return charset_; }
    const std::u16string& WideTitle() const { return wideTitle_; }

    // Hands a new action to the document and runs it when the item is chosen.
    void SetAction(std::unique_ptr<TPDFAction> action);
    // Runs an action the document already owns when the item is chosen.
    void SetAction(TPDFAction* action);
    TPDFAction* Action() const { return action_; }

    uint32_t Color = 0;     // red in the low byte; 0 (black) writes no colour
    TFontStyles Style = 0;  // fsBold and fsItalic count; the other styles are not shown
    bool Expanded = false;  // children shown open
    int ObjectNumber = 0;   // given at EndDoc

    TPDFOutlines* Owner() const { return owner_; }
    TPDFOutlineItem* Parent() const { return parent_; }
    TPDFOutlineItem* Prev() const { return prev_; }
    TPDFOutlineItem* Next() const { return next_; }
    const std::vector<TPDFOutlineItem*>& Children() const { return children_; }
    TPDFOutlineItem* FirstChild() const;
    TPDFOutlineItem* LastChild() const;

    // Adds a child after the last one.
    TPDFOutlineItem* AddChild(std::string_view title, uint8_t charset = 0);
    TPDFOutlineItem* AddChild(std::u16string_view title);
    // Removes the item and its whole subtree; the item is freed.
    void Delete();
    // Writes the item's dictionary; called by the outline's Save.
    void Save(TPDFWriter& w);
    // Items shown under this one when it is open: its children and, for each open
    // child, what that child shows in turn.
    int VisibleDescendants() const;

  private:
    friend class TPDFOutlines;

    TPDFOutlines* owner_;
    TPDFOutlineItem* parent_;
    TPDFOutlineItem* prev_ = nullptr;
    TPDFOutlineItem* next_ = nullptr;
    std::vector<TPDFOutlineItem*> children_;  // not owned
    std::string title_;
    uint8_t charset_ = 0;
    std::u16string wideTitle_;
    TPDFAction* action_ = nullptr;  // owned by the document's action list
};

class TPDFOutlines {
  public:
    explicit TPDFOutlines(TPDFDocument* document) : Document(document) {}
    ~TPDFOutlines();
    TPDFOutlines(const TPDFOutlines&) = delete;
    TPDFOutlines& operator=(const TPDFOutlines&) = delete;

    // Adds a top-level item after the last one. Refused with "Generation PDF file not
    // activated" while the document is idle, since its reset would drop the item.
    TPDFOutlineItem* Add(std::string_view title, uint8_t charset = 0);
    TPDFOutlineItem* Add(std::u16string_view title);
    // Adds an item after the last one at the level of `sibling`.
    TPDFOutlineItem* AddSibling(TPDFOutlineItem* sibling, std::string_view title,
                                uint8_t charset = 0);

    // A bookmark for a heading line drawn at device y of the page: an item titled with the
    // heading (under `parent`, or at the top level) that sends the reader to that line.
    // The document then opens with the outline shown (its PageMode becomes pmUseOutlines,
    // a property that stays for later files). The page's height must be set already.
    TPDFOutlineItem* AddHeading(TPDFPage& page, double deviceY, std::string_view title,
                                uint8_t charset, TPDFOutlineItem* parent = nullptr);
    TPDFOutlineItem* AddHeading(TPDFPage& page, double deviceY, std::u16string_view title,
                                TPDFOutlineItem* parent = nullptr);
    // The same for a heading in a vertical column whose left edge is at device x: the
    // reader is sent to that column's left edge and the top of the text.
    TPDFOutlineItem* AddColumnHeading(TPDFPage& page, double deviceX, double deviceY,
                                      std::u16string_view title);

    void Clear();
    // All items, every level.
    int Count() const { return static_cast<int>(items_.size()); }
    TPDFOutlineItem* Items(int index) const { return items_.at(index).get(); }
    int IndexOf(const TPDFOutlineItem* item) const;

    // Numbers the root and the items, writes every item and then the root; EndDoc calls it
    // when there is at least one item.
    void Save(TPDFWriter& w);

    TPDFDocument* Document;
    int ObjectNumber = 0;  // the root's, given at EndDoc

  private:
    friend class TPDFOutlineItem;

    TPDFOutlineItem* Append(TPDFOutlineItem* parent);
    TPDFOutlineItem* AttachHeading(TPDFOutlineItem* item, TPDFPage& page, double deviceY,
                                   std::optional<double> deviceX = {});
    void Remove(TPDFOutlineItem* item);

    std::vector<std::unique_ptr<TPDFOutlineItem>> items_;
};
