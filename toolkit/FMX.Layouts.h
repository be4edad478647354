#pragma once
// Containers: the styled panel and the frame (a control with a layout of its own).

#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.EventHandlers.h"

namespace tk {

// A styled container; its default style is "panelstyle".
class TPanel : public TStyledControl {
  public:
    TK_CLASS(TPanel)
    explicit TPanel(TFmxObject* owner);
    TSizeF GetDefaultSize() const override { return TSizeF(120, 100); }
};

// A reusable piece of window: reads its own layout and clips its children.
class TFrame : public TControl, public IEventHandlerRoot {
  public:
    TK_CLASS(TFrame)
    explicit TFrame(TFmxObject* owner);
    // Reads a layout in the text format into this frame (properties and child objects); its event
    // lines bind the handlers registered here beforehand.
    void LoadLayout(const std::string& text);
    TSizeF GetDefaultSize() const override { return TSizeF(320, 240); }
    TEventHandlers& EventHandlers() override { return FEventHandlers; }

  private:
    TEventHandlers FEventHandlers;
};

} // namespace tk
