// The kit's check box, driven through the form's dispatch: clicks and Space toggle it, the three
// states and their change events, the grayed look by style trigger, the disabled reading and look,
// and the size that fits the text.

#include "tests/uikit/StyledControlTestSupport.h"
#include "toolkit/FMX.Layouts.h"
#include "uikit/VXctrl.CheckBox.FMX.h"

#include <cmath>

namespace vx {
namespace {

using namespace tk;

// The kit's parts: an 18-wide glyph column with the 14 x 14 box, its blue check mark and the grey
// square that shows on "IsGrayed=true"; the text 3 points right of the glyph column.
const char* const CheckBoxStyles = R"(object vxcheckbox: TLayout
  StyleName = 'vx.checkbox.style'
  Width = 120
  Height = 20
  object glyph: TLayout
    Align = Left
    Width = 18
    object background: TRectangle
      StyleName = 'background'
      Align = Center
      Width = 14
      Height = 14
      Fill.Color = xFF000000
      Stroke.Kind = None
      object checkmark: TRectangle
        StyleName = 'checkmark'
        Align = Client
        Margins.Left = 2
        Margins.Top = 2
        Margins.Right = 2
        Margins.Bottom = 2
        Fill.Color = xFF0000FF
        Stroke.Kind = None
      end
      object grayed: TRectangle
        StyleName = 'grayed'
        Align = Center
        Width = 8
        Height = 8
        Opacity = 0
        Fill.Color = xFFB9B9B9
        Stroke.Kind = None
        object grayedshows: TFloatAnimation
          PropertyName = 'Opacity'
          StartValue = 0
          StopValue = 1
          Duration = 0
          Trigger = 'IsGrayed=true'
          TriggerInverse = 'IsGrayed=false'
        end
      end
    end
  end
  object textlayout: TLayout
    Align = Client
    object text: TText
      StyleName = 'text'
      Align = Client
      Margins.Left = 3
      TextSettings.HorzAlign = Leading
    end
  end
end
)";

constexpr TAlphaColor Black = 0xFF000000, Blue = 0xFF0000FF, Grey = 0xFFB9B9B9;
constexpr int GlyphX = 19, GlyphY = 20; // the middle of the box of a box at (10, 10)

class CheckBoxTest : public test::StyledControlTest {
  protected:
    std::string Styles() const override { return CheckBoxStyles; }
    void SetUp() override {
        StyledControlTest::SetUp();
        Box = Add<TvxCheckBox>(10, 10, 120, 20);
        Box->SetAutoSize(false);
        Box->SetText("Include media resources");
        Box->OnChange = [this](TFmxObject*) {
            ++Changes;
            GrayedAtChange = Box->IsGrayed();
        };
    }
    TvxCheckBox* Box = nullptr;
    int Changes = 0;
    bool GrayedAtChange = false;
};

TEST_F(CheckBoxTest, TakesTheKitsStyleAndIsAlwaysAnEdit) {
    EXPECT_EQ(Box->StyleLookup(), "vx.checkbox.style");
    EXPECT_TRUE(Box->IsEdit());
    const TPropertyInfo* isEdit = Box->ClassType().FindProperty("IsEdit");
    ASSERT_TRUE(isEdit);
    EXPECT_TRUE(isEdit->ReadOnly());
    EXPECT_TRUE(TvxCheckBox(nullptr).AutoSize());
    EXPECT_EQ(PixelAt(GlyphX, GlyphY), Black);
}

TEST_F(CheckBoxTest, ClicksAndSpaceToggleThroughTheFormsDispatch) {
    Click(GlyphX, GlyphY);
    EXPECT_TRUE(Box->IsChecked());
    EXPECT_TRUE(Box->IsFocused());
    EXPECT_EQ(PixelAt(GlyphX, GlyphY), Blue);
    Click(80, 20); // on the text
    EXPECT_FALSE(Box->IsChecked());
    Key(vk::Space, U' ');
    EXPECT_EQ(Box->State(), TvxCheckBoxState::cbChecked);
    Key(vk::Space, U' ', ssCtrl); // not with a modifier
    EXPECT_TRUE(Box->IsChecked());
    EXPECT_EQ(Changes, 3);

    // A grayed box becomes checked by a click, which clears grayed.
    Box->SetState(TvxCheckBoxState::cbGrayed);
    EXPECT_EQ(PixelAt(GlyphX, GlyphY), Grey);
    Changes = 0;
    Click(GlyphX, GlyphY);
    EXPECT_EQ(Box->State(), TvxCheckBoxState::cbChecked);
    EXPECT_FALSE(Box->IsGrayed());
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(PixelAt(GlyphX, GlyphY), Blue);
}

// Every change of state, with and without the change event; checked is always cleared before
// grayed is set.
TEST_F(CheckBoxTest, StatesChangeCheckedThenGrayedAndReportOnlyCheckedChanges) {
    using S = TvxCheckBoxState;
    struct Case {
        S From, To;
        int Changes;
    };
    const Case cases[] = {
        {S::cbUnchecked, S::cbChecked, 1},   {S::cbUnchecked, S::cbGrayed, 0},
        {S::cbUnchecked, S::cbUnchecked, 0}, {S::cbChecked, S::cbUnchecked, 1},
        {S::cbChecked, S::cbGrayed, 1},      {S::cbChecked, S::cbChecked, 0},
        {S::cbGrayed, S::cbChecked, 1},      {S::cbGrayed, S::cbUnchecked, 0},
        {S::cbGrayed, S::cbGrayed, 0},
    };
    const TAlphaColor look[] = {Black, Blue, Grey};
    for (const bool quiet : {false, true})
        for (const Case& c : cases) {
            const std::string label =
                std::to_string(int(c.From)) + " -> " + std::to_string(int(c.To)) + (quiet ? " quietly" : "");
            Box->SetStateNoChange(c.From);
            ASSERT_EQ(Box->State(), c.From) << label;
            Changes = 0;
            GrayedAtChange = true;
            if (quiet)
                Box->SetStateNoChange(c.To);
            else
                Box->SetState(c.To);
            EXPECT_EQ(Box->State(), c.To) << label;
            EXPECT_EQ(Box->IsGrayed(), c.To == S::cbGrayed) << label;
            EXPECT_EQ(Changes, quiet ? 0 : c.Changes) << label;
            if (Changes) {
                EXPECT_FALSE(GrayedAtChange) << label;
            }
            EXPECT_EQ(PixelAt(GlyphX, GlyphY), look[int(c.To)]) << label;
        }
}

TEST_F(CheckBoxTest, CheckedNoChangeFiresNothingAndIsCheckedFiresOncePerChange) {
    Box->SetCheckedNoChange(true);
    Box->SetCheckedNoChange(true);
    EXPECT_TRUE(Box->IsChecked());
    Box->SetCheckedNoChange(false);
    EXPECT_EQ(Changes, 0);
    Box->SetIsChecked(true);
    Box->SetIsChecked(true);
    EXPECT_EQ(Changes, 1);
    Box->SetIsGrayed(true); // grayed alone never reports
    EXPECT_EQ(Changes, 1);
    // Checking a grayed box quietly clears grayed all the same.
    Box->SetStateNoChange(TvxCheckBoxState::cbGrayed);
    Changes = 0;
    Box->SetCheckedNoChange(true);
    EXPECT_FALSE(Box->IsGrayed());
    EXPECT_EQ(Changes, 0);
}

// Disabled by itself or by a parent, a checked box reads unchecked (grayed stays as it is), looks
// unchecked and draws at the disabled opacity; enabled again it reads and looks checked.
TEST_F(CheckBoxTest, ADisabledBoxReadsAndLooksUnchecked) {
    auto* panel = Add<TLayout>(0, 40, 300, 40);
    auto* inner = Add<TvxCheckBox>(10, 10, 120, 20, panel);
    inner->SetAutoSize(false);
    for (TControl* disabling : {static_cast<TControl*>(Box), static_cast<TControl*>(panel)}) {
        auto* box = disabling == Box ? Box : inner;
        const int y = disabling == Box ? GlyphY : GlyphY + 40;
        box->SetIsChecked(true);
        disabling->SetEnabled(false);
        EXPECT_FALSE(box->IsChecked());
        EXPECT_FALSE(box->CheckedNoChange());
        EXPECT_EQ(box->State(), TvxCheckBoxState::cbUnchecked);
        box->SetIsGrayed(true);
        EXPECT_EQ(box->State(), TvxCheckBoxState::cbGrayed);
        box->SetIsGrayed(false);
        Click(GlyphX, y); // a disabled box takes no clicks
        EXPECT_FALSE(box->IsChecked());
        // Black at 0.6 over the form's F0F0F0: 0x60 in every channel.
        const TAlphaColor disabled = PixelAt(GlyphX, y);
        EXPECT_NEAR(test::Channel(disabled, 0), 0x60, 2);
        EXPECT_NEAR(test::Channel(disabled, 8), 0x60, 2);
        EXPECT_NEAR(test::Channel(disabled, 16), 0x60, 2);

        disabling->SetEnabled(true);
        EXPECT_TRUE(box->IsChecked());
        EXPECT_EQ(box->State(), TvxCheckBoxState::cbChecked);
        EXPECT_EQ(PixelAt(GlyphX, y), Blue);
    }
}

TEST_F(CheckBoxTest, ADisabledCheckedBoxThatIsGrayedShowsCheckedWhenEnabled) {
    Box->SetIsChecked(true);
    Box->SetEnabled(false);
    Box->SetIsGrayed(true);
    // The grey square at 0.6 over the box's black at 0.6 over F0F0F0.
    EXPECT_NEAR(test::Channel(PixelAt(GlyphX, GlyphY), 0), 0.6 * 0xB9 + 0.4 * 0.4 * 0xF0, 2);
    Box->SetEnabled(true);
    EXPECT_EQ(Box->State(), TvxCheckBoxState::cbChecked);
    EXPECT_FALSE(Box->IsGrayed());
    EXPECT_EQ(PixelAt(GlyphX, GlyphY), Blue);
}

// The text sits 21 points in (the glyph column and the text's margin).
TEST_F(CheckBoxTest, AutoSizeFitsTheTextAsTheAlignmentAllows) {
    Box->ApplyStyleLookup();
    const TRectF text = MeasureText("Include media resources", *Box->TextObject()->TextSettings()->Font(),
                                    TRectF(0, 0, 1e6f, 0), false);
    const float fittedWidth = 21 + std::ceil(text.Width());
    const float fittedHeight = std::ceil(text.Height());
    struct Case {
        TAlignLayout Align;
        bool WidthFits, HeightFits;
    };
    const Case cases[] = {
        {TAlignLayout::None, true, true},
        {TAlignLayout::Top, false, true}, // the parent gives the width
        {TAlignLayout::Left, true, false},
        {TAlignLayout::MostRight, true, false},
        {TAlignLayout::HorzCenter, true, false},
        {TAlignLayout::VertCenter, false, true},
        {TAlignLayout::Client, false, false},
        {TAlignLayout::Contents, false, false},
    };
    for (const Case& c : cases) {
        auto* holder = Add<TLayout>(0, 0, 300, 200);
        auto* box = Add<TvxCheckBox>(0, 0, 77, 33, holder);
        box->SetAlign(c.Align);
        box->SetText("Include media resources");
        box->ApplyStyleLookup();
        const TSizeF before = box->Size()->Size();
        box->SetAutoSize(false);
        box->SetAutoSize(true);
        const std::string label = "align " + std::to_string(int(c.Align));
        EXPECT_NEAR(box->Width(), c.WidthFits ? fittedWidth : before.cx, 0.01) << label;
        EXPECT_NEAR(box->Height(), c.HeightFits ? fittedHeight : before.cy, 0.01) << label;
        delete holder;
    }
}

TEST_F(CheckBoxTest, AnEmptyCaptionFitsToTheTextOffsetAndAFitWaitsForTheStyle) {
    auto* box = Add<TvxCheckBox>(10, 100, 200, 30);
    box->SetText("x"); // no style yet: the fit is owed
    box->SetText("");
    EXPECT_FLOAT_EQ(box->Width(), 200);
    box->ApplyStyleLookup();
    EXPECT_FLOAT_EQ(box->Width(), 21);
    EXPECT_GT(box->Height(), 0);
    EXPECT_LT(box->Height(), 30);
    box->SetText("Select All");
    EXPECT_GT(box->Width(), 21);
}

} // namespace
} // namespace vx
