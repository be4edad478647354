#include "toolkit/FMX.Controls.h"

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Guards.h"
#include "toolkit/FMX.Styles.h"

#include "runtime/Utf.h"

namespace tk {

// ---------------------------------------------------------------- TStyledControl

const TMetaClass& TStyledControl::StaticClass() {
    static const TMetaClass meta = [] {
        TMetaClass m("TStyledControl", &TControl::StaticClass(),
                     [](TFmxObject* o) { return new TStyledControl(o); });
        m.AddString<TStyledControl>("StyleLookup", &TStyledControl::StyleLookup,
                                    &TStyledControl::SetStyleLookup);
        return m;
    }();
    return meta;
}

TStyledControl::TStyledControl(TFmxObject* owner) : TControl(owner) {}

void TStyledControl::SetStyleLookup(const std::string& name) {
    if (name == FStyleLookup) return;
    FStyleLookup = name;
    NeedStyleLookup();
}

std::string TStyledControl::GetDefaultStyleLookupName() const {
    std::string name = ClassName();
    if (!name.empty() && (name[0] == 'T' || name[0] == 't')) name.erase(0, 1);
    return vx::AsciiLower(name) + "style";
}

void TStyledControl::NeedStyleLookup() {
    FNeedStyleLookup = true;
    Repaint();
}

TFmxObject* TStyledControl::GetStyleObject() {
    if (!FStyleLookup.empty())
        if (TFmxObject* found = FindStyleObject(this, FStyleLookup)) return found;
    return FindStyleObject(this, GetDefaultStyleLookupName());
}

namespace {

// Style parts paint for their control and leave the mouse to it, except those a style marks
// "HitTest = True" (a scroll bar or button inside the style).
void LockStyleTree(TFmxObject* object) {
    object->SetStored(false);
    if (auto* c = ClassCast<TControl>(object)) c->SetLocked(!(c->HitTestSet() && c->HitTest()));
    for (TFmxObject* child : object->Children())
        LockStyleTree(child);
}

void StopRunningAnimations(TFmxObject* object) {
    if (auto* animation = ClassCast<TAnimation>(object); animation && animation->Running()) animation->Stop();
    for (TFmxObject* child : object->Children())
        StopRunningAnimations(child);
}

} // namespace

void SettleStyleTriggers(TStyledControl& control, std::initializer_list<const char*> properties) {
    TControl* style = control.ResourceLink();
    if (!style) return;
    for (const char* property : properties)
        if (ValueAsBool(GetPropertyValue(&control, property)))
            StartTriggerAnimation(style, &control, property);
    StopRunningAnimations(style);
}

void TStyledControl::ApplyStyleLookup() {
    if (!FNeedStyleLookup || FApplyingStyle || IsLoading() || IsDestroying()) return;
    TFlagGuard guard(FApplyingStyle);
    FNeedStyleLookup = false;
    FreeStyle();
    TFmxObject* style = GetStyleObject();
    if (!style) return;
    TFmxObject* copy = style->Clone(nullptr);
    auto* root = dynamic_cast<TControl*>(copy);
    if (!root) {
        delete copy;
        return;
    }
    LockStyleTree(root);
    root->SetAlign(TAlignLayout::Contents);
    root->Position()->SetPoint({0, 0});
    InsertObject(0, root);
    FResourceLink = root;
    Realign();
    ApplyStyle();
    // A style applied while the control holds the focus (its first paint came after the focus, or it
    // was styled again) starts in the unfocused look: it shows the focus all the same.
    SettleStyleTriggers(*this, {"IsFocused"});
    Repaint();
}

void TStyledControl::FreeStyle() {
    if (!FResourceLink) return;
    TControl* link = FResourceLink;
    FResourceLink = nullptr;
    delete link;
}

TFmxObject* TStyledControl::FindStyleResource(const std::string& styleName) const {
    // The style applies on first need: the first paint or the first request for a part.
    if (FNeedStyleLookup && !FApplyingStyle) const_cast<TStyledControl*>(this)->ApplyStyleLookup();
    if (!FResourceLink) return nullptr;
    if (vx::SameTextAscii(FResourceLink->StyleName(), styleName)) return FResourceLink;
    return FResourceLink->FindStyleResource(styleName);
}

void TStyledControl::PrepareForPaint() {
    ApplyStyleLookup();
}

} // namespace tk
