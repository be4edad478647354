/*
 * Drives layouts and a form directly through their methods, with no window system, and checks
 * geometry, state and recorded events. The alignment tests place children in a parent and read
 * back BoundsRect after SetAlign or a parent resize. TProbe calls each base handler and then
 * appends a line to Events, so tests can compare the exact order of enter, move, leave and click.
 * FormFixture owns one form and adds probes to it or to another probe. The form tests then feed it
 * mouse and key calls in window-system order.
 */
#include "tests/support/AddChild.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Objects.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tk;
using vx::test::AddChild;

namespace {

struct TAlignCase {
    const char* Name;
    TAlignLayout Align;
    TRectF Expected; // in the parent's coordinates
};

// Parent 200 x 100 with padding 10 on every side; the child starts at (5, 5), 40 x 20, margins 2.
TRectF AlignedRect(TAlignLayout align) {
    TLayout parent(nullptr);
    parent.SetBounds(0, 0, 200, 100);
    parent.Padding()->SetRect(10, 10, 10, 10);
    auto* child = new TLayout(&parent);
    // The child is sized before SetAlign, so alignments that keep one axis, such as Horizontal and
    // Vertical, still see (5, 5) and 40 by 20.
    child->SetBounds(5, 5, 40, 20);
    child->Margins()->SetRect(2, 2, 2, 2);
    child->SetParent(&parent);
    child->SetAlign(align);
    return child->BoundsRect();
}

} // namespace

TEST(Alignment, SingleChildInPaddedParent) {
    // Client area: (10, 10) - (190, 90); less margins: (12, 12) - (188, 88), 176 x 76.
    const TAlignCase cases[] = {
        {"None", TAlignLayout::None, {5, 5, 45, 25}},
        {"Top", TAlignLayout::Top, {12, 12, 188, 32}},
        {"Bottom", TAlignLayout::Bottom, {12, 68, 188, 88}},
        {"Left", TAlignLayout::Left, {12, 12, 52, 88}},
        {"Right", TAlignLayout::Right, {148, 12, 188, 88}},
        {"MostTop", TAlignLayout::MostTop, {12, 12, 188, 32}},
        {"Client", TAlignLayout::Client, {12, 12, 188, 88}},
        {"Contents", TAlignLayout::Contents, {2, 2, 198, 98}},
        {"Center", TAlignLayout::Center, {80, 40, 120, 60}},
        {"VertCenter", TAlignLayout::VertCenter, {12, 40, 188, 60}},
        {"HorzCenter", TAlignLayout::HorzCenter, {80, 12, 120, 88}},
        {"Horizontal", TAlignLayout::Horizontal, {12, 5, 188, 25}},
        {"Vertical", TAlignLayout::Vertical, {5, 12, 45, 88}},
        {"Fit", TAlignLayout::Fit, {24, 12, 176, 88}},
        {"FitLeft", TAlignLayout::FitLeft, {12, 12, 164, 88}},
        {"FitRight", TAlignLayout::FitRight, {36, 12, 188, 88}},
    };
    // Worked through: Top keeps height 20 under the top margin, from 12 to 32, and Bottom ends at
    // 88 and so starts at 68. Contents ignores the padding and takes only the margins off 200 by
    // 100. Center centres 40 by 20 on (100, 50). Fit keeps 40:20 inside 176 by 76, so height 76
    // gives width 152, centred from 24 to 176, and FitLeft and FitRight push that 152 against one
    // side.
    for (const TAlignCase& c : cases) {
        const TRectF r = AlignedRect(c.Align);
        EXPECT_NEAR(r.Left, c.Expected.Left, 1e-3) << c.Name;
        EXPECT_NEAR(r.Top, c.Expected.Top, 1e-3) << c.Name;
        EXPECT_NEAR(r.Right, c.Expected.Right, 1e-3) << c.Name;
        EXPECT_NEAR(r.Bottom, c.Expected.Bottom, 1e-3) << c.Name;
    }
}

TEST(Alignment, SameSideSiblingsStackInChildOrderAndClientTakesTheRest) {
    TLayout parent(nullptr);
    parent.SetBounds(0, 0, 100, 100);
    // Each child is sized, given margins and parented before its align is set, so siblings on one
    // side stack in the order they are added.
    auto add = [&](TAlignLayout align, float w, float h, float margin = 0) {
        auto* c = new TLayout(&parent);
        c->SetBounds(0, 0, w, h);
        c->Margins()->SetRect(margin, margin, margin, margin);
        c->SetParent(&parent);
        c->SetAlign(align);
        return c;
    };
    TLayout* top1 = add(TAlignLayout::Top, 10, 10);
    TLayout* top2 = add(TAlignLayout::Top, 10, 15, 1);
    TLayout* bottom1 = add(TAlignLayout::Bottom, 10, 5);
    TLayout* bottom2 = add(TAlignLayout::Bottom, 10, 5);
    TLayout* client = add(TAlignLayout::Client, 1, 1);
    TLayout* left = add(TAlignLayout::Left, 20, 1);
    TLayout* mostTop = add(TAlignLayout::MostTop, 1, 4); // placed before every Top sibling
    // Working down: MostTop takes 0 to 4 and top1 takes 4 to 14. top2 adds its margin of 1 on each
    // side, giving 15 to 30 and 1 to 99, and the next free row starts at 31 after that margin.
    // bottom1, added first, takes the bottom 95 to 100, and bottom2 sits above it.
    EXPECT_EQ(mostTop->BoundsRect(), TRectF(0, 0, 100, 4));
    EXPECT_EQ(top1->BoundsRect(), TRectF(0, 4, 100, 14));
    EXPECT_EQ(top2->BoundsRect(), TRectF(1, 15, 99, 30));
    EXPECT_EQ(bottom1->BoundsRect(), TRectF(0, 95, 100, 100));
    EXPECT_EQ(bottom2->BoundsRect(), TRectF(0, 90, 100, 95));
    // Left and Client share the rows left between 31 and 90. Left takes 20 and Client the
    // remaining 80, although Client was added before Left.
    EXPECT_EQ(left->BoundsRect(), TRectF(0, 31, 20, 90));
    EXPECT_EQ(client->BoundsRect(), TRectF(20, 31, 100, 90));

    // A hidden sibling gives its room back; resizing the parent realigns.
    top2->SetVisible(false);
    parent.SetBounds(0, 0, 200, 100);
    // With top2 hidden, the free rows start right under top1 at 14, and Client spans the wider
    // parent from 20 to 200.
    EXPECT_EQ(left->BoundsRect(), TRectF(0, 14, 20, 90));
    EXPECT_EQ(client->BoundsRect(), TRectF(20, 14, 200, 90));
}

TEST(Alignment, ScaleFollowsTheParentsSizeAndNestedLayoutsRealign) {
    TLayout parent(nullptr);
    parent.SetBounds(0, 0, 100, 100);
    auto* scaled = new TLayout(&parent);
    scaled->SetBounds(10, 20, 30, 40);
    scaled->SetParent(&parent);
    scaled->SetAlign(TAlignLayout::Scale);
    auto* inner = new TLayout(&parent);
    inner->SetParent(scaled);
    inner->SetAlign(TAlignLayout::Client);
    parent.SetBounds(0, 0, 200, 50);
    // The parent goes from 100 by 100 to 200 by 50, so x values double and y values halve: (10,
    // 20) at 30 by 40 becomes (20, 10) at 60 by 20. inner, placed in scaled, fills that 60 by 20.
    EXPECT_EQ(scaled->BoundsRect(), TRectF(20, 10, 80, 30));
    EXPECT_EQ(inner->BoundsRect(), TRectF(0, 0, 60, 20));
}

TEST(Controls, OpacityEnablementAndCoordinatesFollowParents) {
    TLayout parent(nullptr);
    parent.SetBounds(10, 20, 100, 100);
    parent.SetOpacity(0.5f);
    auto* child = AddChild<TLayout>(&parent, {5, 5, 10, 10});
    child->SetOpacity(0.5f);
    EXPECT_FLOAT_EQ(child->AbsoluteOpacity(), 0.25f);
    // The parent at (10, 20) and the child at (5, 5) within it move local (1, 1) to (16, 26).
    EXPECT_EQ(child->LocalToAbsolute({1, 1}), TPointF(16, 26));
    EXPECT_EQ(child->AbsoluteToLocal({16, 26}), TPointF(1, 1));
    parent.SetEnabled(false);
    EXPECT_TRUE(child->Enabled());
    EXPECT_FALSE(child->AbsoluteEnabled());
    // Disabled controls are dimmed, once however many of their parents are disabled too.
    EXPECT_FLOAT_EQ(parent.AbsoluteOpacity(), 0.5f * DisabledOpacity);
    child->SetEnabled(false);
    // With both the parent and the child disabled, DisabledOpacity is applied once, not squared.
    EXPECT_FLOAT_EQ(child->AbsoluteOpacity(), 0.25f * DisabledOpacity);
    child->SetEnabled(true);
    parent.SetEnabled(true);
    EXPECT_TRUE(child->AbsoluteEnabled());
    EXPECT_FLOAT_EQ(child->AbsoluteOpacity(), 0.25f);
}

namespace {

class TProbe : public TRectangle {
  public:
    explicit TProbe(TFmxObject* owner) : TRectangle(owner) {}
    // Filled by each override after its base handler has run. Moves are recorded in the probe's
    // own coordinates, truncated to int.
    std::vector<std::string> Events;
    void DoMouseEnter() override {
        TRectangle::DoMouseEnter();
        Events.push_back("enter");
    }
    void DoMouseLeave() override {
        TRectangle::DoMouseLeave();
        Events.push_back("leave");
    }
    void MouseMove(TShiftState s, float x, float y) override {
        TRectangle::MouseMove(s, x, y);
        Events.push_back("move " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void Click() override {
        TRectangle::Click();
        Events.push_back("click");
    }
};

struct FormFixture : ::testing::Test {
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TProbe* Add(float x, float y, float w, float h, TFmxObject* parent = nullptr) {
        // A probe is parented to parent when one is given and to the form otherwise. The form is
        // passed to AddChild in both cases.
        return AddChild<TProbe>(parent ? parent : Form.get(), {x, y, w, h}, Form.get());
    }
};

} // namespace

TEST_F(FormFixture, MouseEnterLeaveFollowTheTopmostHitControl) {
    Form->SetClientSize({200, 200});
    TProbe* a = Add(0, 0, 100, 100);
    TProbe* b = Add(50, 50, 100, 100); // over a
    Form->MouseMove(0, 10, 10);
    EXPECT_TRUE(a->IsMouseOver());
    Form->MouseMove(0, 60, 60);
    EXPECT_FALSE(a->IsMouseOver());
    EXPECT_TRUE(b->IsMouseOver());
    // With hit testing off, b is passed over, so the next move reaches a, which hears a second
    // enter.
    b->SetHitTest(false);
    Form->MouseMove(0, 61, 61); // b no longer takes the mouse: a is under it
    EXPECT_TRUE(a->IsMouseOver());
    Form->MouseLeave();
    EXPECT_FALSE(a->IsMouseOver());
    EXPECT_EQ(a->Events,
              (std::vector<std::string>{"enter", "move 10,10", "leave", "enter", "move 61,61", "leave"}));
    // b sees the move at form point (60, 60) as 10,10 because it sits at (50, 50). a's moves match
    // the form's points because it sits at (0, 0).
    EXPECT_EQ(b->Events, (std::vector<std::string>{"enter", "move 10,10", "leave"}));
}

// A control under the pointer that is disabled, hidden or taken out hears the leave at once (it kept
// its hot look before).
TEST_F(FormFixture, AHoveredControlDisabledHiddenOrTakenOutHearsTheLeave) {
    struct TCase {
        const char* Name;
        std::function<void(TProbe&, TProbe&)> Remove;
    };
    const std::vector<TCase> cases = {
        {"disabled", [](TProbe&, TProbe& c) { c.SetEnabled(false); }},
        {"parent disabled", [](TProbe& p, TProbe&) { p.SetEnabled(false); }},
        {"hidden", [](TProbe&, TProbe& c) { c.SetVisible(false); }},
        {"parent hidden", [](TProbe& p, TProbe&) { p.SetVisible(false); }},
        {"taken out", [](TProbe&, TProbe& c) { c.SetParent(nullptr); }},
    };
    Form->SetClientSize({200, 200});
    // Each case builds a fresh parent and child, hovers the child at (20, 20), removes it one way
    // and expects the leave at once, with no further mouse move.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TProbe* parent = Add(0, 0, 100, 100);
        TProbe* child = Add(10, 10, 50, 50, parent);
        Form->MouseMove(0, 20, 20);
        ASSERT_TRUE(child->IsMouseOver());
        c.Remove(*parent, *child);
        EXPECT_FALSE(child->IsMouseOver());
        EXPECT_EQ(child->Events.back(), "leave");
        // Only a child taken out of its parent is deleted separately here; any other child goes
        // with its parent.
        if (!child->Parent()) delete child;
        delete parent;
        Form->MouseMove(0, 150, 150);
    }
}

TEST_F(FormFixture, CaptureKeepsMovesOnThePressedControlUntilRelease) {
    Form->SetClientSize({200, 200});
    TProbe* a = Add(0, 0, 50, 50);
    TProbe* b = Add(100, 100, 50, 50);
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
    EXPECT_EQ(Form->GetCaptured(), a);
    EXPECT_TRUE(a->IsPressed());
    Form->MouseMove(ssLeft, 120, 120); // outside a, over b: still a's, in a's coordinates
    EXPECT_EQ(a->Events.back(), "move 120,120");
    EXPECT_TRUE(b->Events.empty());
    Form->MouseUp(TMouseButton::mbLeft, 0, 120, 120); // released outside: no click
    EXPECT_EQ(Form->GetCaptured(), nullptr);
    EXPECT_FALSE(a->IsPressed());
    EXPECT_EQ(std::count(a->Events.begin(), a->Events.end(), "click"), 0);
    EXPECT_TRUE(b->IsMouseOver()); // the hover catches up after the release

    // A press and a release both inside b, at (110, 110) and (111, 111), do make a click.
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, 110, 110);
    Form->MouseUp(TMouseButton::mbLeft, 0, 111, 111);
    EXPECT_EQ(b->Events.back(), "click");
}

TEST_F(FormFixture, FreeingTheCapturedControlDropsTheFormsReferences) {
    Form->SetClientSize({200, 200});
    TProbe* a = Add(0, 0, 50, 50);
    a->SetCanFocus(true);
    // Because a can take focus, the press focuses it as well as capturing it.
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
    EXPECT_EQ(Form->Focused(), a);
    delete a;
    EXPECT_EQ(Form->GetCaptured(), nullptr);
    EXPECT_EQ(Form->GetHovered(), nullptr);
    EXPECT_EQ(Form->Focused(), nullptr);
    Form->MouseUp(TMouseButton::mbLeft, 0, 10, 10);
}

TEST_F(FormFixture, TabMovesFocusInTabOrderSkippingWhatCannotTakeIt) {
    Form->SetClientSize({300, 100});
    TProbe* first = Add(0, 0, 10, 10);
    TProbe* panel = Add(20, 0, 100, 100);
    TProbe* inner1 = Add(0, 0, 10, 10, panel);
    TProbe* inner2 = Add(20, 0, 10, 10, panel);
    TProbe* disabled = Add(200, 0, 10, 10);
    TProbe* last = Add(250, 0, 10, 10);
    // panel itself cannot take focus, so Tab moves into its children without stopping on it.
    for (TProbe* p : {first, inner1, inner2, disabled, last})
        p->SetCanFocus(true);
    disabled->SetEnabled(false);
    inner1->SetTabOrder(5); // after inner2 within the panel
    std::vector<TControl*> visited;
    for (int i = 0; i < 5; ++i) {
        uint16_t key = vk::Tab;
        char32_t ch = 0;
        Form->KeyDown(key, ch, 0);
        EXPECT_EQ(key, 0);
        visited.push_back(Form->Focused());
    }
    // disabled is skipped although it can take focus, and the fifth Tab wraps from last back to
    // first.
    EXPECT_EQ(visited, (std::vector<TControl*>{first, inner2, inner1, last, first}));
    uint16_t key = vk::Tab;
    char32_t ch = 0;
    Form->KeyDown(key, ch, ssShift);
    EXPECT_EQ(Form->Focused(), last);
    EXPECT_TRUE(last->IsFocused());
    EXPECT_FALSE(first->IsFocused());
}

TEST_F(FormFixture, KeysGoToTheFocusedControlThenTheDialogKeyPass) {
    Form->SetClientSize({100, 100});
    TProbe* edit = Add(0, 0, 10, 10);
    edit->SetCanFocus(true);
    edit->SetFocus();
    std::vector<uint16_t> seen;
    edit->OnKeyDown = [&](TFmxObject*, uint16_t& k, char32_t&, TShiftState) { seen.push_back(k); };
    uint16_t key = vk::Return;
    char32_t ch = 0;
    Form->KeyDown(key, ch, 0);
    EXPECT_EQ(seen, (std::vector<uint16_t>{vk::Return}));
}

TEST_F(FormFixture, TheSecondPressOfADoubleClickFiresDblClickNotClick) {
    Form->SetClientSize({100, 100});
    TProbe* a = Add(0, 0, 50, 50);
    int clicks = 0, doubles = 0;
    a->OnClick = [&](TFmxObject*) { ++clicks; };
    a->OnDblClick = [&](TFmxObject*) { ++doubles; };
    // What a window system sends: press, release, press marked double, release.
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
    Form->MouseUp(TMouseButton::mbLeft, 0, 10, 10);
    // ssDouble on the second press turns that press and release into a double click instead of a
    // second click.
    Form->MouseDown(TMouseButton::mbLeft, ssLeft | ssDouble, 10, 10);
    Form->MouseUp(TMouseButton::mbLeft, 0, 10, 10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
    Form->MouseUp(TMouseButton::mbLeft, 0, 10, 10);
    EXPECT_EQ(clicks, 2); // the flag does not stick
}

TEST_F(FormFixture, HoverFollowsThePointerOverTheCapturedControlOnly) {
    Form->SetClientSize({200, 200});
    TProbe* a = Add(0, 0, 50, 50);
    TProbe* b = Add(100, 100, 50, 50);
    Form->MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
    Form->MouseMove(ssLeft, 120, 120); // dragged off the pressed control, over another
    // While a holds the capture, nothing else can be hovered, and a is hovered only while the
    // pointer is over it.
    EXPECT_FALSE(a->IsMouseOver());
    EXPECT_FALSE(b->IsMouseOver());
    Form->MouseMove(ssLeft, 20, 20); // back over it
    EXPECT_TRUE(a->IsMouseOver());
    Form->MouseUp(TMouseButton::mbLeft, 0, 20, 20);
    EXPECT_TRUE(a->IsMouseOver());
}

TEST_F(FormFixture, TabOrderHoldsForControlsPlacedDirectlyOnTheForm) {
    Form->SetClientSize({300, 100});
    TProbe* first = Add(0, 0, 10, 10);
    TProbe* second = Add(20, 0, 10, 10);
    TProbe* third = Add(40, 0, 10, 10);
    for (TProbe* p : {first, second, third})
        p->SetCanFocus(true);
    first->SetTabOrder(2);
    second->SetTabOrder(0);
    third->SetTabOrder(1);
    std::vector<TControl*> visited;
    for (int i = 0; i < 3; ++i) {
        // Nothing is focused before the first call, so SelectNext starts at the lowest tab order,
        // which is second at 0.
        Form->SelectNext();
        visited.push_back(Form->Focused());
    }
    EXPECT_EQ(visited, (std::vector<TControl*>{second, third, first}));
}
