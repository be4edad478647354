#pragma once
// The styled presentation of an edit: the style ("editstyle" or the edit's StyleLookup) draws the
// frame; its "content" part holds the text, "prompt" shows the prompt text while the edit is
// empty, and the brush objects "foreground", "selection" and "caret" colour the editor.

#include "toolkit/FMX.Edit.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.TextEditor.h"

namespace tk {

class TStyledEdit : public TStyledControl, public IEditModelObserver {
  public:
    TK_CLASS(TStyledEdit)
    explicit TStyledEdit(TCustomEdit& edit);
    ~TStyledEdit() override;
    TCustomEdit& Edit() const { return FEdit; }
    TCustomEditModel& Model() const { return *FEdit.Model(); }
    // Made on first use by CreateEditor.
    TTextEditor& Editor();
    std::string GetDefaultStyleLookupName() const override { return FEdit.GetDefaultStyleLookupName(); }
    void ModelChanged(TEditModelChange change) override;

    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseMove(TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) override;
    // The "prompt" part of the style (nullptr without one).
    TText* PromptObject() const { return FPrompt; }

    // The factory that registers this presentation for "Edit-Styled", and its removal.
    static void RegisterPresentation();
    static void UnregisterPresentation();

  protected:
    virtual TTextEditor* CreateEditor() { return new TTextEditor(*this, Model()); }
    TFmxObject* GetStyleObject() override;
    void ApplyStyle() override;
    void FreeStyle() override;
    void DoRealign() override;
    void AfterPaint() override;
    // Places the editor in the style's content part.
    virtual void RealignContent();
    // What the model told: the first showing, a new prompt text, a new text.
    virtual void DoInit();
    virtual void DoPromptTextChanged();
    virtual void DoTextChanged();

  private:
    void UpdatePrompt();
    TCustomEdit& FEdit;
    std::unique_ptr<TTextEditor> FEditor;
    TControl* FContent = nullptr;
    TText* FPrompt = nullptr;
};

} // namespace tk
