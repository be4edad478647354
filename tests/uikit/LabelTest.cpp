// The kit's label: auto-sized by default, never a tab stop, fitting itself again after a new style
// and getting its size when it was made zero-sized.

#include "uikit/VXctrl.LabelCtrl.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tk;
using namespace vx;

namespace {

const char* const LabelStyles = R"(
object label: TLayout
  StyleName = 'vx.label.style'
  object text: TText
    StyleName = 'text'
    Align = Client
    TextSettings.Font.Size = 11
    TextSettings.FontColor = xFF2A2A2A
  end
end
object semibold: TLayout
  StyleName = 'vx.label.semibold.style'
  object text: TText
    StyleName = 'text'
    Align = Client
    TextSettings.Font.Size = 14
    TextSettings.FontColor = xFF000000
  end
end
)";

struct LabelFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        InitializeLabel();
        Book.LoadFromText(LabelStyles);
        Form->SetStyleBook(&Book);
        Form->SetClientSize({400, 200});
    }
    void Paint() { Form->PaintTo(Shot); }
    TStyleBook Book{nullptr};
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TBitmap Shot;
};

} // namespace

TEST_F(LabelFixture, ALabelFitsItsTextAndIsNoTabStop) {
    auto* label = new TvxLabel(Form.get());
    label->SetParent(Form.get());
    auto* edit = new TLabel(Form.get()); // a second control, so Tab has somewhere to go
    edit->SetParent(Form.get());
    EXPECT_TRUE(label->AutoSize());
    EXPECT_FALSE(label->TabStop());
    EXPECT_EQ(label->StyleLookup(), "vx.label.style");
    label->SetText("Profiles");
    Paint();
    const float shortWidth = label->Width();
    EXPECT_GT(shortWidth, 20);
    EXPECT_EQ(label->Size()->Size(), label->FitSizeFor());
    label->SetText("Profiles of this computer");
    EXPECT_GT(label->Width(), shortWidth * 2);
    EXPECT_TRUE(label->TabList().empty());
}

TEST_F(LabelFixture, ARestyledLabelFitsItselfAgain) {
    auto* label = new TvxLabel(Form.get());
    label->SetParent(Form.get());
    label->SetText("Vesperan profiles");
    Paint();
    const TSizeF normal = label->Size()->Size();
    label->SetStyleLookup("vx.label.semibold.style");
    Paint();
    EXPECT_GT(label->Width(), normal.cx);
    EXPECT_GT(label->Height(), normal.cy);
    EXPECT_FALSE(label->NeedFitSize());
    // Without AutoSize a new style leaves the size alone.
    label->SetAutoSize(false);
    label->SetBounds(0, 0, 30, 10);
    label->SetStyleLookup("vx.label.style");
    Paint();
    EXPECT_EQ(label->Size()->Size(), TSizeF(30, 10));
}

// Read from a layout with no size, the label owes its fit until its first paint.
TEST_F(LabelFixture, ALabelLoadedZeroSizedGetsItsSizeAtItsFirstPaint) {
    Form->LoadLayout(R"(
object Form1: TForm
  object Label_Title: TvxLabel
    Position.X = 20
    Position.Y = 20
    Size.Width = 0
    Size.Height = 0
    Text = 'Install profiles'
  end
end
)");
    auto* label = dynamic_cast<TvxLabel*>(Form->FindComponent("Label_Title"));
    ASSERT_TRUE(label);
    Paint();
    EXPECT_FALSE(label->NeedFitSize());
    EXPECT_GT(label->Width(), 40);
    EXPECT_GT(label->Height(), 8);
    EXPECT_EQ(label->Size()->Size(), label->FitSizeFor());
}
