#pragma once
// The single-line edit: the control (TCustomEdit, TEdit), its model (text, selection, caret, limits,
// change notifications) and the registry of presentations that show a model. The styled
// presentation (FMX.Edit.Style.h) is the standard one.

#include "toolkit/FMX.Controls.h"
#include "toolkit/FMX.Graphics.h"

#include <functional>
#include <memory>

namespace tk {

class TCustomEdit;

// What a model tells its presentation.
enum class TEditModelChange { Init, Text, TextPrompt, ReadOnly, MaxLength, Selection, TextSettings };

class IEditModelObserver {
  public:
    virtual ~IEditModelObserver() = default;
    virtual void ModelChanged(TEditModelChange change) = 0;
};

// Positions (caret, selection) count UTF-16 code units of the text, as the text layout does.
class TCustomEditModel : public TPersistent {
  public:
    TK_CLASS(TCustomEditModel)
    TCustomEditModel();
    ~TCustomEditModel() override;

    std::string Text() const { return FText; }
    // Line breaks and control characters are dropped and the text is cut at MaxLength; a change
    // fires change tracking and the committed change.
    void SetText(const std::string& text);
    std::string TextPrompt() const { return FTextPrompt; }
    void SetTextPrompt(const std::string& text);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool v);
    int MaxLength() const { return FMaxLength; } // 0: no limit
    void SetMaxLength(int v);
    // A text too long for the field shows its start and its end around an ellipsis while the
    // field is not focused (a path keeps its file name in view); Text stays whole.
    bool ElidesMiddle() const { return FElidesMiddle; }
    void SetElidesMiddle(bool v);
    TTextSettings* TextSettings() const { return FTextSettings.get(); }
    int TextLength() const; // in UTF-16 code units

    int CaretPosition() const { return FCaretPosition; }
    int SelStart() const { return FSelStart; }
    int SelLength() const { return FSelLength; }
    // The selection runs from `anchor` to `caret` (either order); the caret ends at `caret`.
    void SetSelection(int anchor, int caret);
    void SetCaretPosition(int position) { SetSelection(position, position); }
    int SelectionAnchor() const { return FCaretPosition == FSelStart ? FSelStart + FSelLength : FSelStart; }
    std::string SelText() const;

    // The user's edits: the selection becomes `text` (as much as MaxLength leaves room for) and the
    // caret follows it; nothing in a read-only model. A change marks the model changed and fires
    // change tracking; Change commits, firing OnChange once for all changes since the last one.
    // Consecutive typing (`typing`) is one change for Undo.
    void ReplaceSelection(const std::string& text, bool typing = false);
    // Takes back the last change (a second Undo takes back the Undo); false when there is none.
    bool Undo();
    bool CanUndo() const { return FUndo.Valid; }
    void Change();
    bool Changed() const { return FChanged; }

    void SetObserver(IEditModelObserver* observer) { FObserver = observer; }
    TNotifyEvent OnChange, OnChangeTracking;
    // The owner passed as the sender of the events.
    TFmxObject* Owner() const { return FOwner; }
    void SetOwner(TFmxObject* owner) { FOwner = owner; }

  protected:
    virtual void DoChangeTracking();
    virtual void DoChange();
    void MarkChanged() { FChanged = true; }
    void Notify(TEditModelChange change);
    // Every text on its way in passes here: SetText hands over the whole new text (it replaces
    // [0, TextLength())), ReplaceSelection the text that replaces the selection [start, start +
    // length), in UTF-16 units of the current text. The toolkit drops line breaks and control
    // characters and cuts what MaxLength leaves no room for; a subclass may filter further or keep
    // state of its own in step with the text.
    virtual std::string FilterText(const std::string& text, int start, int length);

  private:
    struct TSnapshot {
        std::string Text;
        int Anchor = 0, Caret = 0;
        bool Valid = false;
    };
    void ApplyEdit(const std::string& text, int anchor, int caret);
    TSnapshot FUndo;
    bool FTyping = false; // the last change was typing, ending at FTypingEnd
    int FTypingEnd = 0;
    std::string FText, FTextPrompt;
    bool FReadOnly = false, FChanged = false, FElidesMiddle = false;
    int FMaxLength = 0;
    int FCaretPosition = 0, FSelStart = 0, FSelLength = 0;
    std::unique_ptr<TTextSettings> FTextSettings;
    IEditModelObserver* FObserver = nullptr;
    TFmxObject* FOwner = nullptr;
};

// Presentations by name ("Edit-Styled"): the control asks for the one its
// DefinePresentationName gives.
using TEditPresentationFactory = std::function<TControl*(TCustomEdit& edit)>;
class TPresentationProxyFactory {
  public:
    static void Register(const std::string& name, TEditPresentationFactory factory);
    static void Unregister(const std::string& name);
    static bool Registered(const std::string& name);
    // nullptr when no presentation has the name.
    static TControl* Create(const std::string& name, TCustomEdit& edit);
};

enum class TControlType { Styled, Platform };

class TCustomEdit : public TStyledControl {
  public:
    TK_CLASS(TCustomEdit)
    explicit TCustomEdit(TFmxObject* owner);
    ~TCustomEdit() override;
    TSizeF GetDefaultSize() const override { return DefaultEditSize(); }
    // The size a new edit takes, also for controls that size themselves like one.
    static TSizeF DefaultEditSize() { return TSizeF(100, 22); }
    std::string GetDefaultStyleLookupName() const override { return "editstyle"; }

    // Made on first use by CreateModel, so subclasses choose the model's class.
    TCustomEditModel* Model() const;
    // The child control that shows the model (made on first paint or input).
    TControl* Presentation() const { return FPresentation; }
    TControl* EnsurePresentation();
    TControlType ControlType() const { return TControlType::Styled; }

    std::string Text() const { return Model()->Text(); }
    void SetText(const std::string& text) { Model()->SetText(text); }
    std::string TextPrompt() const { return Model()->TextPrompt(); }
    void SetTextPrompt(const std::string& text) { Model()->SetTextPrompt(text); }
    bool ReadOnly() const { return Model()->ReadOnly(); }
    void SetReadOnly(bool v) { Model()->SetReadOnly(v); }
    int MaxLength() const { return Model()->MaxLength(); }
    void SetMaxLength(int v) { Model()->SetMaxLength(v); }
    bool ElidesMiddle() const { return Model()->ElidesMiddle(); }
    void SetElidesMiddle(bool v) { Model()->SetElidesMiddle(v); }
    TTextSettings* TextSettings() const { return Model()->TextSettings(); }
    int CaretPosition() const { return Model()->CaretPosition(); }
    void SetCaretPosition(int p) { Model()->SetCaretPosition(p); }
    int SelStart() const { return Model()->SelStart(); }
    void SetSelStart(int v) { Model()->SetSelection(v, v + Model()->SelLength()); }
    int SelLength() const { return Model()->SelLength(); }
    void SetSelLength(int v) { Model()->SetSelection(Model()->SelStart(), Model()->SelStart() + v); }
    std::string SelText() const { return Model()->SelText(); }
    void SelectAll() { Model()->SetSelection(0, Model()->TextLength()); }
    void ClearSelection(); // deletes the selected text (not in a read-only edit)
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();

    TNotifyEvent OnChange, OnChangeTracking;

    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseMove(TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void KeyDown(uint16_t& key, char32_t& keyChar, TShiftState shift) override;
    void PrepareForPaint() override;
    // The presentation carries the style: a new StyleLookup reaches it.
    void NeedStyleLookup() override;

  protected:
    virtual TCustomEditModel* CreateModel() { return new TCustomEditModel(); }
    // "Edit-" and the control type's name ("Styled").
    virtual std::string DefinePresentationName() const;
    TFmxObject* GetStyleObject() override { return nullptr; } // the presentation carries the style
    void DoEnter() override;
    void DoExit() override;

  private:
    mutable std::unique_ptr<TCustomEditModel> FModel;
    TControl* FPresentation = nullptr;
};

class TEdit : public TCustomEdit {
  public:
    TK_CLASS(TEdit)
    using TCustomEdit::TCustomEdit;
};

// Clipboard text through the platform (Qt).
void SetClipboardText(const std::string& text);
std::string ClipboardText();

} // namespace tk
