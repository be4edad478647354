/*
 * Supplies the kit's edit presentation. Registration maps the presentation name to a factory that
 * makes TvxStyledEdit. Each instance forwards the base class's style, layout, init and text-change
 * steps to the kit's text editor. Key presses pass through one translator, shared by all
 * instances, before the base KeyDown sees them.
 */
#include "uikit/VX.Edit.Style.FMX.h"

#include "uikit/VXctrl.Edit.FMX.h"

namespace vx {

using namespace tk;

namespace {

// The name TvxEdit asks for: "vx" and the toolkit's name for a styled edit.
constexpr const char* vxEditStyledPresentation = "vxEdit-Styled";

// A function-local static, empty until SetKeyTranslator stores one, and replaced for every edit at
// once.
TKeyTranslator& KeyTranslator() {
    static TKeyTranslator translator;
    return translator;
}

// Used while no translator is set: it answers true and changes nothing, so every key reaches the
// base KeyDown as pressed.
bool PassUnchanged(uint16_t&, char32_t&, TShiftState&) {
    return true;
}

} // namespace

const TMetaClass& TvxStyledEdit::StaticClass() {
    static const TMetaClass meta("TvxStyledEdit", &TStyledEdit::StaticClass());
    return meta;
}

void TvxStyledEdit::SetKeyTranslator(TKeyTranslator translator) {
    KeyTranslator() = std::move(translator);
}

void TvxStyledEdit::RegisterPresentation() {
    TPresentationProxyFactory::Register(vxEditStyledPresentation,
                                        [](TCustomEdit& edit) { return new TvxStyledEdit(edit); });
}

void TvxStyledEdit::UnregisterPresentation() {
    TPresentationProxyFactory::Unregister(vxEditStyledPresentation);
}

// DoInit is virtual, but called from this constructor it resolves to this class's override, so the
// kit editor's Init runs right after the base init.
TvxStyledEdit::TvxStyledEdit(TCustomEdit& edit) : TStyledEdit(edit) {
    DoInit();
}

void TvxStyledEdit::KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) {
    // An empty translator is swapped for PassUnchanged, so CallWithTranslatedKey always gets a
    // callable. Whatever the base KeyDown leaves untouched is restored to the key as it was
    // pressed.
    const TKeyTranslator& translate = KeyTranslator() ? KeyTranslator() : TKeyTranslator(PassUnchanged);
    CallWithTranslatedKey(key, keyChar, shift, translate, [this](uint16_t& k, char32_t& c, TShiftState& s) {
        TStyledEdit::KeyDown(k, c, s);
    });
}

void TvxStyledEdit::ApplyStyle() {
    // Each override from here on runs the base step first and then the matching step on the kit
    // editor. TextEditor relies on CreateEditor having made a TvxTextEditor.
    TStyledEdit::ApplyStyle();
    TextEditor().ApplyStyle();
}

void TvxStyledEdit::FreeStyle() {
    TStyledEdit::FreeStyle();
    TextEditor().FreeStyle();
}

void TvxStyledEdit::RealignContent() {
    TStyledEdit::RealignContent();
    TextEditor().LayoutPrompt();
}

void TvxStyledEdit::DoInit() {
    TStyledEdit::DoInit();
    TextEditor().Init();
}

void TvxStyledEdit::DoPromptTextChanged() {
    TStyledEdit::DoPromptTextChanged();
    TextEditor().PromptTextChanged();
}

void TvxStyledEdit::DoTextChanged() {
    TStyledEdit::DoTextChanged();
    TextEditor().TextChanged();
}

} // namespace vx
