#pragma once
// Capabilities that controls offer to code that does not know their class (queried with dynamic_cast).

#include "toolkit/FMX.Geometry.h"

#include <string>

namespace tk {

class TFmxObject;
class TTextSettings;

// A control with a checked state (check boxes, stays-pressed buttons).
class IIsChecked {
  public:
    virtual ~IIsChecked() = default;
    virtual bool GetIsChecked() const = 0;
    virtual void SetIsChecked(bool value) = 0;
};

// A control that belongs to a group of which at most one is checked.
class IGroupName {
  public:
    virtual ~IGroupName() = default;
    virtual std::string GetGroupName() const = 0;
    virtual void SetGroupName(const std::string& name) = 0;
};

// An object whose text is drawn with settings of its own (TText and the text controls).
class ITextSettings {
  public:
    virtual ~ITextSettings() = default;
    virtual TTextSettings* GetTextSettings() const = 0;
};

// The room an object offers its children.
class IContainerSize {
  public:
    virtual ~IContainerSize() = default;
    virtual TSizeF GetContainerSize() const = 0;
};

// The object that holds a control's content (a scroll box's content, a list's items).
class IContent {
  public:
    virtual ~IContent() = default;
    // The control the content belongs to.
    virtual TFmxObject* GetContentParent() const = 0;
    virtual TFmxObject* GetContentObject() const = 0;
    virtual int GetContentChildCount() const = 0;
    virtual void ContentChanged() = 0;
};

// A control made of a list of items (list boxes, menus, tab controls).
class IItemsContainer {
  public:
    virtual ~IItemsContainer() = default;
    virtual int GetItemsCount() const = 0;
    virtual TFmxObject* GetItem(int index) const = 0;
    virtual TFmxObject* GetObject() = 0;
};

} // namespace tk
