/*
 * Keeps the process-wide light or dark colour in a function-local static, and every change goes
 * through SetInterfaceColor. That function also refreshes the active colour name that pictures
 * compare, and records the appearance name. Broadcasting the change message and restyling a form
 * are separate steps. The selector component takes them only when it is not loading, and it
 * re-syncs the name once loading ends. InitializeInterfaceColor resets the colour to light and
 * registers the selector class. FinalizeInterfaceColor unregisters the class and then releases the
 * name.
 */
#include "uikit/VX.InterfaceColor.FMX.h"

#include "toolkit/FMX.Dialogs.h"
#include "toolkit/FMX.Styles.h"
#include "uikit/VX.WindowUtils.FMX.h"

namespace vx {

namespace {

// The static is created on first call, so code in other units can read the colour during their own
// start-up.
TvxInterfaceColorType& CurrentColor() {
    static TvxInterfaceColorType color = TvxInterfaceColorType::icLight;
    return color;
}

std::string& AppearanceName() {
    static std::string name;
    return name;
}

} // namespace

void SetInterfaceColor(TvxInterfaceColorType color) {
    CurrentColor() = color;
    // This reads the colour assigned just above, so it must come after that assignment.
    SetActiveColorName(GetInterfaceColorName());
    TvxInterfaceColor::SetAppearance(color);
}

void BroadcastInterfaceColorChanged(const void* sender) {
    tk::TMessageManager::DefaultManager().SendMessage(sender,
                                                      std::make_unique<TvxInterfaceColorChangedMessage>());
}

TvxInterfaceColorType GetInterfaceColor() {
    return CurrentColor();
}

std::string GetInterfaceColorName() {
    return CurrentColor() == TvxInterfaceColorType::icDark ? "dark" : "light";
}

void ReapplyStyles(tk::TFmxObject* root) {
    if (root) tk::ReapplyStylesBelow(root);
}

void TvxInterfaceColor::SetAppearance(TvxInterfaceColorType color) {
    // icLight maps to the Aqua name and any other value maps to the dark one. The platform call
    // gets true only for icDark.
    AppearanceName() =
        color == TvxInterfaceColorType::icLight ? "NSAppearanceNameAqua" : "NSAppearanceNameDarkAqua";
    tk::SetPlatformAppearance(color == TvxInterfaceColorType::icDark);
}

const std::string& TvxInterfaceColor::Appearance() {
    return AppearanceName();
}

const tk::TMetaClass& TvxInterfaceColorSelector::StaticClass() {
    // The metaclass is built once. The enum names are listed in declaration order, so a streamed
    // "icDark" maps to the second value.
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TvxInterfaceColorSelector", &tk::TFmxObject::StaticClass(),
                         [](tk::TFmxObject* o) { return new TvxInterfaceColorSelector(o); });
        m.AddEnum<TvxInterfaceColorSelector, TvxInterfaceColorType>(
            "ActiveColor", &TvxInterfaceColorSelector::ActiveColor,
            &TvxInterfaceColorSelector::SetActiveColor, {"icLight", "icDark"});
        return m;
    }();
    return meta;
}

void TvxInterfaceColorSelector::SetActiveColor(TvxInterfaceColorType value) {
    // Setting the current colour again returns here, with no broadcast and no restyle.
    if (value == GetInterfaceColor()) return;
    SetInterfaceColor(value);
    // While loading, the colour is still stored, but no message goes out and no form is restyled.
    if (IsLoading()) return;
    BroadcastInterfaceColorChanged();
    // Only the selector's own form is restyled here. Other forms must react to the broadcast.
    if (tk::TCustomForm* form = GetParentForm(this)) ReapplyStyles(form);
}

void TvxInterfaceColorSelector::Loaded() {
    TFmxObject::Loaded();
    // Runs after streaming, so the name matches the colour even when SetActiveColor returned
    // early.
    SetActiveColorName(GetInterfaceColorName());
}

void InitializeInterfaceColor() {
    CurrentColor() = TvxInterfaceColorType::icLight;
    SetActiveColorName(GetInterfaceColorName());
    tk::RegisterFmxClass(TvxInterfaceColorSelector::StaticClass());
}

void FinalizeInterfaceColor() {
    tk::UnregisterFmxClass(TvxInterfaceColorSelector::StaticClass());
    FinalizeInterfaceColorType();
}

} // namespace vx
