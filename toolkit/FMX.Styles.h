#pragma once
// The layout and style-book text format, its reader, style books and style lookup.
//
//   object Name: TClass          (also "inherited Name: TClass" to reach an existing child)
//     Property = value           numbers, True/False, 'strings' ('' is a quote, #13 a code, + joins),
//     Sub.Property = value       identifiers (enumerations, colours), [set, members],
//                                {hex bytes, over several lines if need be}
//     Items = <                  a collection: items with their properties
//       item
//         Property = value
//       end>
//     OnClick = HandlerName      an event bound to a handler registered with the form or frame
//     object Child: TClass
//     end
//   end

#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.Messages.h"
#include "toolkit/FMX.Objects.h"

#include <memory>
#include <string>
#include <vector>

namespace tk {

class TCommonCustomForm;

// Raised by the reader with the line of the fault: "Line 12: ...".
class EParserError : public Exception {
  public:
    EParserError(int line, const std::string& message);
    int Line() const { return FLine; }

  private:
    int FLine;
};

// Reads the text's single top-level object into `root` (its properties and children); objects are
// owned by `root`, events bind the handlers of `root` when it is a form or frame. Runs Loaded on the
// whole tree at the end.
void ReadLayout(const std::string& text, TFmxObject& root);
// Creates the text's top-level objects (owned by `owner`, parented to `parent` when given); events
// bind the handlers of `owner` when it is a form or frame.
std::vector<TFmxObject*> ReadObjects(const std::string& text, TFmxObject* owner,
                                     TFmxObject* parent = nullptr);

// The global style-resource pool: named style objects found without cloning.
class TStyleResourcePool {
  public:
    // Keeps objects that sit at the top of a style container or at most two levels below an
    // object styled "_vx.resources"; the latest registration of a name wins.
    static void Add(TFmxObject* object);
    static void Remove(TFmxObject* object);
    static TFmxObject* Find(const std::string& styleName); // case-insensitive
    static void Clear();
};

// Marks an object whose direct children are top-level styles (the style book's container).
class IStyleContainer {
  public:
    virtual ~IStyleContainer() = default;
};

// The parent of a style book's top-level styles; their style names enter the resource pool.
class TStyleContainer : public TLayout, public IStyleContainer {
  public:
    TK_CLASS(TStyleContainer)
    using TLayout::TLayout;
};

// Sent when a style book's styles changed (loaded or cleared); the value is the book.
class TStyleChangedMessage : public TMessage<class TStyleBook*> {
    using TMessage::TMessage;
};

class TStyleBook : public TFmxObject {
  public:
    TK_CLASS(TStyleBook)
    explicit TStyleBook(TFmxObject* owner);
    ~TStyleBook() override;
    // Replaces the styles by those of the text (top-level objects, or one TStyleContainer).
    void LoadFromText(const std::string& text);
    void LoadFromFile(const std::string& path);
    void Clear();
    TStyleContainer* Style() const { return FContainer; }
    // The top-level style with this style name (case-insensitive), nullptr when none.
    TFmxObject* FindStyle(const std::string& styleName) const;
    // Makes this book the style of its owning form (if the owner is a form).
    bool UseStyleManager() const { return FUseStyleManager; }
    void SetUseStyleManager(bool v) { FUseStyleManager = v; }

  protected:
    // A book read from a layout holds its styles as child objects: they become its styles.
    void Loaded() override;

  private:
    void StyleChanged();
    void AdoptStyles(TFmxObject* from, std::unique_ptr<TStyleContainer>& container);
    TStyleContainer* FContainer = nullptr;
    bool FUseStyleManager = false;
};

class TStyleManager {
  public:
    // The book used by forms without a style book of their own.
    static void SetActiveStyleBook(TStyleBook* book);
    static TStyleBook* ActiveStyleBook();
};

// The style object for a control: its form's style book, else the active book, else the pool.
TFmxObject* FindStyleObject(const TControl* control, const std::string& styleName);
// Every styled control below root (not root itself) looks its style up again before painting.
void ReapplyStylesBelow(TFmxObject* root);

} // namespace tk
