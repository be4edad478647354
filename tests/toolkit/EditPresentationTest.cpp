// What a subclass of the styled edit's presentation relies on: its own editor class from the first
// use on, and a new StyleLookup of the edit reaching the presentation that carries the style.

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Edit.Style.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tk;
using vx::test::AddChild;

namespace {

// Counts its Paint calls before delegating, so a test can tell both that this editor class was the
// one built and that it was the one painted.
class TCountingEditor : public TTextEditor {
  public:
    using TTextEditor::TTextEditor;
    void Paint(TCanvas& canvas, float opacity) override {
        ++Paints;
        TTextEditor::Paint(canvas, opacity);
    }
    int Paints = 0;
};

class TOwnEditorPresentation : public TStyledEdit {
  public:
    using TStyledEdit::TStyledEdit;

  protected:
    // Builds the counting editor on this presentation and its model; the first test asserts that
    // this override, not a base-class default, supplied the editor.
    TTextEditor* CreateEditor() override { return new TCountingEditor(*this, Model()); }
};

class TOwnEditorEdit : public TEdit {
  public:
    using TEdit::TEdit;

  protected:
    // Names the presentation that the fixture registers, so the factory builds
    // TOwnEditorPresentation for this edit.
    std::string DefinePresentationName() const override { return "Edit-OwnEditor"; }
};

// A style named 'wide.edit.style' whose content layout has a left margin of 20; after the edit
// switches to it, the editor's content should begin at x 20.
const char* const Styles = R"(
object wide: TLayout
  StyleName = 'wide.edit.style'
  object content: TLayout
    StyleName = 'content'
    Align = Client
    Margins.Left = 20
  end
end
)";

struct PresentationFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        // Registered before the edit is added, so the edit's first EnsurePresentation finds the
        // factory under its name.
        TPresentationProxyFactory::Register(
            "Edit-OwnEditor", [](TCustomEdit& edit) { return new TOwnEditorPresentation(edit); });
        Book.LoadFromText(Styles);
        Form->SetStyleBook(&Book);
        Form->SetClientSize({300, 60});
        Edit = AddChild<TOwnEditorEdit>(Form.get(), {10, 10, 200, 24});
    }
    void TearDown() override {
        // The form, and with it the edit and its presentation, is destroyed before the factory
        // entry is removed.
        Form.reset();
        TPresentationProxyFactory::Unregister("Edit-OwnEditor");
    }
    // EnsurePresentation creates the presentation on first use and returns it afterwards.
    TStyledEdit& Presentation() { return *dynamic_cast<TStyledEdit*>(Edit->EnsurePresentation()); }
    TStyleBook Book{nullptr};
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TOwnEditorEdit* Edit = nullptr;
    TBitmap Shot;
};

} // namespace

TEST_F(PresentationFixture, ASubclassesEditorIsTheOneMadeAndPainted) {
    Edit->SetText("text");
    Form->PaintTo(Shot);
    auto* editor = dynamic_cast<TCountingEditor*>(&Presentation().Editor());
    ASSERT_TRUE(editor) << "made by the subclass's CreateEditor, not during the base construction";
    EXPECT_EQ(editor->Paints, 1);
    EXPECT_GT(editor->ContentRect().Width(), 100) << "placed in the content when made";
}

TEST_F(PresentationFixture, ANewStyleLookupReachesThePresentation) {
    Form->PaintTo(Shot);
    // The content's left edge under the default style, kept to show that the new style changed it.
    const float standardLeft = Presentation().Editor().ContentRect().Left;
    Edit->SetStyleLookup("wide.edit.style");
    Form->PaintTo(Shot);
    EXPECT_FLOAT_EQ(Presentation().Editor().ContentRect().Left, 20);
    // Rules out the default style already placing the content at 20, which would let the lookup
    // check pass without the new style taking effect.
    EXPECT_NE(standardLeft, 20);
}
