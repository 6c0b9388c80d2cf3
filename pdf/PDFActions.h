// Actions run by links, outline items and other actions, and the document's list of them.
//
// Ownership: an action belongs to whoever made it until it is handed to the document
// (TPDFDocument::RegisterAction, or an annotation's SetAction); from then on the document's
// action list owns it and frees it at the document's reset. An action handed to another
// action as its unregistered next one is held by that action until EndDoc registers it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TPDFDocument;
class TPDFWriter;
class TPDFPage;

class TPDFAction {
  public:
    TPDFAction() = default;
    virtual ~TPDFAction();
    TPDFAction(const TPDFAction&) = delete;
    TPDFAction& operator=(const TPDFAction&) = delete;

    // Writes the action object; only registered actions are written.
    virtual void Save(TPDFWriter& w) = 0;

    TPDFDocument* Document = nullptr;  // set when registered
    int ObjectNumber = 0;              // 0 until registered

    TPDFAction* Next() const { return next_; }
    // Chains an action that is not registered yet; this action holds it until it is.
    void SetNext(std::unique_ptr<TPDFAction> next);
    // Chains an action the document already owns. Refused for an unregistered action,
    // since nobody would own it.
    void SetNext(TPDFAction* next);

  private:
    friend class TPDFActions;

    TPDFAction* next_ = nullptr;
    std::unique_ptr<TPDFAction> heldNext_;  // next_ while it is not registered
};

// Opens a URI.
class TPDFURLAction : public TPDFAction {
  public:
    const std::string& URL() const { return url_; }
    void SetURL(const std::string& text);
    void Save(TPDFWriter& w) override;

  private:
    std::string url_;
};

// Sends the reader to a page of this document. The page is named by its index in the
// document's page list, so an action may point at a page that is not made yet; a page
// that does not exist when the action is written fails EndDoc. Positions are in the
// page's PDF coordinates (points, origin bottom-left).
enum TPDFDestinationFit : uint8_t {
    dfXYZ,  // /XYZ left top zoom: the point (Left, Top) at the window's upper-left corner
    dfFit   // /Fit: the whole page in the window
};

class TPDFGoToPageAction : public TPDFAction {
  public:
    explicit TPDFGoToPageAction(int pageIndex = 0) : PageIndex(pageIndex) {}
    // The line at device y of the page goes to the top of the window; the horizontal
    // position and the zoom stay as the reader has them. Refused for a page that is not
    // in the document's page list.
    static std::unique_ptr<TPDFGoToPageAction> AtDeviceY(TPDFPage& page, double deviceY);
    // The point (device x, device y) of the page goes to the window's upper-left corner: a
    // column of a vertical page at the window's left edge, its top at the top.
    static std::unique_ptr<TPDFGoToPageAction> AtDevicePoint(TPDFPage& page, double deviceX,
                                                             double deviceY);

    void Save(TPDFWriter& w) override;
    // The destination array, e.g. "[5 0 R /XYZ null 700 null]".
    std::string DestinationArray() const;

    int PageIndex;  // in the document's Pages, from 0
    TPDFDestinationFit Fit = dfXYZ;
    std::optional<double> Left, Top;  // unset: kept as the reader has it (null)
    double Zoom = 0;                  // 0 or less: kept as the reader has it (null)
};

// The document's registered actions, numbered and written at EndDoc. Owns them.
class TPDFActions {
  public:
    explicit TPDFActions(TPDFDocument* document) : Document(document) {}
    ~TPDFActions();

    // Appends the action and makes it the document's.
    TPDFAction* Add(std::unique_ptr<TPDFAction> action);
    // Moves an action that a listed action holds as its unregistered next one into the
    // list; nullptr when no listed action holds it.
    TPDFAction* AdoptHeld(TPDFAction* action);
    int IndexOf(const TPDFAction* action) const;
    int Count() const { return static_cast<int>(List.size()); }
    TPDFAction* Items(int index) const { return List.at(index).get(); }
    void Clear() { List.clear(); }

    TPDFDocument* Document;
    std::vector<std::unique_ptr<TPDFAction>> List;
};
