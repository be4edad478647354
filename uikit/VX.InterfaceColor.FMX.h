#pragma once
// The process-wide interface colour (light or dark, main thread only), the application appearance it
// drives, and a component whose property switches the colour for a whole form.

#include "toolkit/FMX.Types.h"
#include "uikit/VX.InterfaceColorType.h"
#include "uikit/VX.Messages.FMX.h"

#include <string>

namespace vx {

// Stores the colour and its name and sets the appearance; broadcasts nothing.
void SetInterfaceColor(TvxInterfaceColorType color);
// Sends TvxInterfaceColorChangedMessage from `sender`: style resources and forms follow the colour set.
void BroadcastInterfaceColorChanged(const void* sender = nullptr);
TvxInterfaceColorType GetInterfaceColor();
// "dark" for icDark, "light" otherwise.
std::string GetInterfaceColorName();
// Every styled control below root (not root itself) looks its style up again before its next paint.
void ReapplyStyles(tk::TFmxObject* root);

class TvxInterfaceColor {
  public:
    // There is no AppKit here: the appearance name is only recorded; the style book gives the looks.
    static void SetAppearance(TvxInterfaceColorType color);
    // The last appearance set ("NSAppearanceNameAqua" or "NSAppearanceNameDarkAqua"), empty before.
    static const std::string& Appearance();
};

// Reads and writes the process-wide colour; a change made outside loading is broadcast and
// restyles the selector's form.
class TvxInterfaceColorSelector : public tk::TFmxObject {
  public:
    TK_CLASS(TvxInterfaceColorSelector)
    using TFmxObject::TFmxObject;
    TvxInterfaceColorType ActiveColor() const { return GetInterfaceColor(); }
    void SetActiveColor(TvxInterfaceColorType value);

  protected:
    void Loaded() override;
};

// Program start: light, with its name; the selector enters the class registry.
void InitializeInterfaceColor();
void FinalizeInterfaceColor();

} // namespace vx
