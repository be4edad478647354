// The profile list row on the kit's style book in the dark look: its layout, its names, the tick and
// its change event, and its text from "Calculating..." to the size once that arrives.

#include "app/Frame.ProfileItem.h"

#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.StyleBook.FMX.h"
#include "uikit/VX.StyleResourceObject.FMX.h"
#include "uikit/VX.StyleResourceSelector.FMX.h"
#include "uikit/VXctrl.CheckBox.FMX.h"
#include "uikit/VXctrl.Glyph.FMX.h"
#include "uikit/VXctrl.Layouts.FMX.h"

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vx {
namespace {

using namespace tk;

class ProfileItemTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Application().Initialize();
        InitializeToolkit();
        InitializeLayouts();
        InitializeInterfaceColor();
        InitializeStyleResourceObject();
        InitializeStyleResourceSelector();
        InitializeGlyph();
        InitializeCheckBox();
        LoadStyleBook(*Book);
        Form->SetStyleBook(Book.get());
        Form->SetClientSize({480, 100});
        SetDark(true);
    }
    void TearDown() override {
        Form.reset();
        SetDark(false);
    }
    static void SetDark(bool dark) {
        SetInterfaceColor(dark ? TvxInterfaceColorType::icDark : TvxInterfaceColorType::icLight);
        BroadcastInterfaceColorChanged();
    }
    TFrame_ProfileItem* AddRow(int32_t index, const std::string& text) {
        auto* row = new TFrame_ProfileItem(Form.get(), index, text,
                                           [this](TFmxObject* sender) { Changes.push_back(sender); });
        row->SetParent(Form.get());
        row->SetAlign(TAlignLayout::Top);
        return row;
    }
    static std::string ShownText(TFrame_ProfileItem& row) {
        TText* text = nullptr;
        return row.CheckBox_Profile->FindStyleResource("text", text) ? text->Text() : "(no text part)";
    }

    std::vector<TFmxObject*> Changes;
    std::unique_ptr<TStyleBook> Book{new TStyleBook(nullptr)};
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
};

TEST_F(ProfileItemTest, ANewRowIsTickedLaidOutAndHasNotCalledItsChangeEvent) {
    TFrame_ProfileItem* row = AddRow(7, "(Vesperan 8) Default");
    Form->PaintWindow();
    EXPECT_EQ(row->DataIndex(), 7);
    EXPECT_TRUE(row->IsChecked());
    EXPECT_TRUE(Changes.empty());
    EXPECT_EQ(row->Text(), "(Vesperan 8) Default");
    EXPECT_EQ(ShownText(*row), "(Vesperan 8) Default");
    EXPECT_FLOAT_EQ(row->Height(), 22);
    EXPECT_FLOAT_EQ(row->Margins()->Top(), 1);
    EXPECT_FLOAT_EQ(row->Margins()->Bottom(), 1);
    EXPECT_TRUE(row->ClipChildren());
    const TRectF box = row->CheckBox_Profile->BoundsRect();
    EXPECT_FLOAT_EQ(box.Left, 8);
    EXPECT_FLOAT_EQ(box.Right, row->Width());
    EXPECT_FLOAT_EQ(box.Height(), 22);
}

TEST_F(ProfileItemTest, RowsAreNamedInCreationOrderForTheLifeOfTheProcess) {
    const std::string first = AddRow(0, "a")->Name();
    ASSERT_EQ(first.rfind("ProfileItem", 0), 0u) << first;
    const int number = std::stoi(first.substr(11));
    Form.reset(new TForm(nullptr)); // a refill: the numbers go on
    Form->SetStyleBook(Book.get());
    EXPECT_EQ(AddRow(0, "b")->Name(), "ProfileItem" + std::to_string(number + 1));
    EXPECT_EQ(AddRow(1, "c")->Name(), "ProfileItem" + std::to_string(number + 2));
}

TEST_F(ProfileItemTest, TheChangeEventHearsEachNewTickOnce) {
    TFrame_ProfileItem* row = AddRow(0, "(Vesperan 7) Work");
    row->SetIsChecked(false);
    row->SetIsChecked(false);
    EXPECT_FALSE(row->IsChecked());
    ASSERT_EQ(Changes.size(), 1u);
    EXPECT_EQ(Changes[0], row->CheckBox_Profile);
    // A click through the form's own dispatch ticks it again.
    Form->PaintWindow();
    const TPointF p = row->CheckBox_Profile->LocalToAbsolute(TPointF(10, 11));
    Form->MouseMove(0, p.X, p.Y);
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, p.X, p.Y);
    Form->MouseUp(TMouseButton::mbLeft, 0, p.X, p.Y);
    EXPECT_TRUE(row->IsChecked());
    EXPECT_EQ(Changes.size(), 2u);
}

TEST_F(ProfileItemTest, TheSizeIsFilledInWhenItArrives) {
    TFrame_ProfileItem* row = AddRow(0, ProfileRowCaption("Vesperan 8", "Default", -1));
    Form->PaintWindow();
    EXPECT_EQ(ShownText(*row), "(Vesperan 8) \u2068Default\u2069 \u2014 Calculating...");
    TBitmap before;
    Form->PaintTo(before);
    row->SetText(ProfileRowCaption("Vesperan 8", "Default", 1572864));
    EXPECT_EQ(ShownText(*row), "(Vesperan 8) \u2068Default\u2069 \u2014 1.5 MB");
    EXPECT_TRUE(row->IsChecked()) << "a new text keeps the tick";
    EXPECT_TRUE(Changes.empty());
    TBitmap after;
    Form->PaintTo(after);
    int changed = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 300; ++x)
            changed += before.Pixel(x, y) != after.Pixel(x, y);
    EXPECT_GT(changed, 20) << "the new text is drawn";
}

// Two rows of one name whose sizes differ only in their digits, the first above the second: the
// columns where the rows' pixels differ are where the size is drawn.
struct SizeProbe {
    TFrame_ProfileItem* First;
    TFrame_ProfileItem* Second;
    std::vector<int> Columns;
};

SizeProbe ProbeSize(TForm& form, const std::string& name,
                    const std::function<TFrame_ProfileItem*(const std::string&)>& addRow) {
    SizeProbe probe{addRow(ProfileRowCaption("Vesperan 7", name, 3000)),
                    addRow(ProfileRowCaption("Vesperan 7", name, 8000)),
                    {}};
    TBitmap shot;
    form.PaintTo(shot);
    const int top0 = int(probe.First->BoundsRect().Top), top1 = int(probe.Second->BoundsRect().Top);
    for (int x = 0; x < shot.Width(); ++x)
        for (int y = 0; y < int(probe.First->Height()); ++y)
            if (shot.Pixel(x, top0 + y) != shot.Pixel(x, top1 + y)) {
                probe.Columns.push_back(x);
                break;
            }
    return probe;
}

// Where the size may start: after the version, the name and the dash, in the text part's font.
float SizeStart(TFrame_ProfileItem& row, const std::string& shownName) {
    const TText* part = row.CheckBox_Profile->TextObject();
    const std::string before =
        std::string("(Vesperan 7) ") + IsolateStart + shownName + IsolateEnd + " \u2014 ";
    return part->LocalToAbsolute({0, 0}).X +
           MeasureText(before, *part->TextSettings()->Font(), TRectF(0, 0, 1e6f, 1e6f), false).Width();
}

// A name written right to left keeps to itself: the size is drawn after it, at the end, not between
// the version and the name.
TEST_F(ProfileItemTest, ARightToLeftNameLeavesTheSizeAtTheEnd) {
    const std::string hebrew = "\u05E2\u05D1\u05E8\u05D9\u05EA \u05E9\u05D9\u05E8\u05D9\u05DD";
    const SizeProbe probe =
        ProbeSize(*Form, hebrew, [this](const std::string& text) { return AddRow(0, text); });
    ASSERT_FALSE(probe.Columns.empty()) << "the sizes are not drawn";
    EXPECT_GE(float(probe.Columns.front()), SizeStart(*probe.First, hebrew) - 2)
        << "the size is drawn inside the caption";
}

// A name too long for the row is shortened with an ellipsis: the size still shows, and the whole
// caption is the row's hint.
TEST_F(ProfileItemTest, ALongNameIsShortenedSoThatTheSizeShows) {
    std::string name;
    while (name.size() < 200)
        name += "Sunday Service ";
    const SizeProbe probe =
        ProbeSize(*Form, name, [this](const std::string& text) { return AddRow(0, text); });
    ASSERT_FALSE(probe.Columns.empty()) << "the size is not drawn";
    EXPECT_LE(probe.Columns.back(), int(Form->ClientWidth()));
    const std::string shown = ShownText(*probe.First);
    EXPECT_NE(shown.find("\u2026\u2069 \u2014 2.9 KB"), std::string::npos) << shown;
    EXPECT_EQ(probe.First->Text(), ProfileRowCaption("Vesperan 7", name, 3000));
    EXPECT_EQ(probe.First->Hint(), probe.First->Text());
    // The pointer on the row's box shows the hint; off the rows, none.
    const TPointF onRow = probe.First->CheckBox_Profile->LocalToAbsolute({100, 11});
    Form->MouseMove(0, onRow.X, onRow.Y);
    EXPECT_EQ(Form->ShownHint(), probe.First->Text());
    Form->MouseMove(0, 10, 90);
    EXPECT_EQ(Form->ShownHint(), "");

    // A wider row shows more of the name; wide enough, all of it and no hint.
    const size_t shortened = shown.size();
    Form->SetClientSize({900, 100});
    Form->PaintWindow();
    EXPECT_GT(ShownText(*probe.First).size(), shortened);
    Form->SetClientSize({2400, 100});
    Form->PaintWindow();
    EXPECT_EQ(ShownText(*probe.First), probe.First->Text());
    EXPECT_EQ(probe.First->Hint(), "");
}

TEST_F(ProfileItemTest, CaptionsTellVersionProfileAndSize) {
    struct Case {
        std::optional<int64_t> Size;
        const char* Caption;
    };
    const Case cases[] = {{-1, "(Vesperan 7) \u2068Lab\u2069 \u2014 Calculating..."},
                          {std::nullopt, "(Vesperan 7) \u2068Lab\u2069"},
                          {0, "(Vesperan 7) \u2068Lab\u2069 \u2014 0 B"},
                          {1023, "(Vesperan 7) \u2068Lab\u2069 \u2014 1023 B"},
                          {1048575, "(Vesperan 7) \u2068Lab\u2069 \u2014 1024.0 KB"}};
    for (const Case& c : cases)
        EXPECT_EQ(ProfileRowCaption("Vesperan 7", "Lab", c.Size), c.Caption) << c.Caption;
}

} // namespace
} // namespace vx
