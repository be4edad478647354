// The focus and its look: a control that loses the focus because it was hidden, disabled or taken out
// hears it; a style applied while the control holds the focus shows the focus; a page switch gives
// the focus to the shown page; user code run by a focus change may free or hide the controls or the
// form without a bad read or an enter out of order.

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Layouts.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.StdCtrls.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.TabControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace tk;

namespace {

// A box whose frame shows while it holds the focus.
const char* const FocusStyle = R"(
object focusboxstyle: TLayout
  StyleName = 'focusboxstyle'
  object frame: TRectangle
    StyleName = 'frame'
    Align = Contents
    Opacity = 0
    object showfocus: TFloatAnimation
      PropertyName = 'Opacity'
      StartValue = 0
      StopValue = 1
      Duration = 0
      Trigger = 'IsFocused=true'
      TriggerInverse = 'IsFocused=false'
    end
  end
end
)";

class TFocusBox : public TStyledControl {
    TK_CLASS(TFocusBox)
  public:
    explicit TFocusBox(TFmxObject* owner) : TStyledControl(owner) {
        SetBounds(0, 0, 40, 20);
        SetCanFocus(true);
        OnExit = [this](TFmxObject*) { ++Exits; };
    }
    std::string GetDefaultStyleLookupName() const override { return "focusboxstyle"; }
    // How much the style's frame shows; -1 without a style.
    float FrameOpacity() {
        TControl* frame = nullptr;
        return FindStyleResource("frame", frame) ? frame->Opacity() : -1;
    }
    int Exits = 0;
};

const TMetaClass& TFocusBox::StaticClass() {
    static const TMetaClass meta("TFocusBox", &TStyledControl::StaticClass(),
                                 [](TFmxObject* o) { return new TFocusBox(o); });
    return meta;
}

struct FocusFixture : ::testing::Test {
    void SetUp() override {
        InitializeToolkit();
        Book.LoadFromText(FocusStyle);
        Form->SetStyleBook(&Book);
        Form->SetClientSize({300, 200});
        Holder = Add<TLayout>(Form.get(), {0, 0, 100, 100});
    }
    // Owned by the form, so that one taken out of its parent is still freed.
    template <class T> T* Add(TFmxObject* parent, const vx::test::TChildBounds& bounds) {
        return vx::test::AddChild<T>(parent, bounds, Form.get());
    }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TStyleBook Book{nullptr};
    TLayout* Holder = nullptr;
};

} // namespace

TEST_F(FocusFixture, AControlThatLosesTheFocusByGoingOutOfReachHearsIt) {
    const struct {
        const char* What;
        std::function<void(TFocusBox&, TLayout&)> Take;
    } cases[] = {
        {"its parent hidden", [](TFocusBox&, TLayout& holder) { holder.SetVisible(false); }},
        {"its parent disabled", [](TFocusBox&, TLayout& holder) { holder.SetEnabled(false); }},
        {"itself hidden", [](TFocusBox& box, TLayout&) { box.SetVisible(false); }},
        {"taken out of the form", [](TFocusBox& box, TLayout&) { box.SetParent(nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        auto* holder = Add<TLayout>(Form.get(), {0, 0, 100, 100});
        auto* box = Add<TFocusBox>(holder, {10, 10, 40, 20});
        box->ApplyStyleLookup();
        ASSERT_TRUE(box->SetFocus());
        ASSERT_EQ(box->FrameOpacity(), 1);
        c.Take(*box, *holder);
        EXPECT_EQ(Form->Focused(), nullptr);
        EXPECT_EQ(box->Exits, 1) << "it was not told";
        EXPECT_EQ(box->FrameOpacity(), 0) << "it still looks focused";
        if (!box->Parent()) delete box;
        delete holder;
    }
}

TEST_F(FocusFixture, AStyleAppliedWhileTheControlHoldsTheFocusShowsIt) {
    auto* box = Add<TFocusBox>(Holder, {10, 10, 40, 20});
    // Focused before its first paint, as a row scrolled into view by the key that focused it.
    ASSERT_TRUE(box->SetFocus());
    EXPECT_EQ(box->FrameOpacity(), 1) << "styled after the focus came";
    // Styled again (a palette change) while it keeps the focus.
    box->NeedStyleLookup();
    EXPECT_EQ(box->FrameOpacity(), 1) << "styled again while focused";
    Form->SetFocused(nullptr);
    EXPECT_EQ(box->FrameOpacity(), 0);
    box->NeedStyleLookup();
    EXPECT_EQ(box->FrameOpacity(), 0) << "an unfocused control styled";
}

namespace {

struct PagesFixture : FocusFixture {
    void SetUp() override {
        FocusFixture::SetUp();
        Tabs = Add<TTabControl>(Form.get(), {0, 100, 300, 100});
        Tabs->SetTabPosition(TTabPosition::None);
        for (int page = 0; page < 3; ++page) {
            auto* item = new TTabItem(Form.get());
            item->SetParent(Tabs);
            Pages[page] = item;
        }
        for (int page = 0; page < 2; ++page)
            for (int i = 0; i < 2; ++i)
                Boxes[page][i] = Add<TFocusBox>(Pages[page], {10, 10 + 30 * float(i), 40, 20});
        Outside = Add<TFocusBox>(Holder, {10, 10, 40, 20});
        Tabs->SetTabIndex(0);
    }
    TTabControl* Tabs = nullptr;
    TTabItem* Pages[3] = {};
    TFocusBox* Boxes[2][2] = {};
    TFocusBox* Outside = nullptr;
};

} // namespace

TEST_F(PagesFixture, APageSwitchGivesTheFocusToTheShownPage) {
    ASSERT_TRUE(Boxes[0][1]->SetFocus());
    Tabs->SetTabIndex(1);
    EXPECT_EQ(Form->Focused(), Boxes[1][0]) << "the shown page's first control";
    EXPECT_EQ(Boxes[0][1]->Exits, 1);
    EXPECT_EQ(Boxes[0][1]->FrameOpacity(), 0) << "the hidden page's control looks unfocused";
    Tabs->SetTabIndex(0);
    EXPECT_EQ(Form->Focused(), Boxes[0][1]) << "the control the page had when it was left";
    // A page without controls holds no focus; the next page shown takes it from nowhere.
    Tabs->SetTabIndex(2);
    EXPECT_EQ(Form->Focused(), nullptr);
    Tabs->SetTabIndex(1);
    EXPECT_EQ(Form->Focused(), Boxes[1][0]);
}

TEST_F(PagesFixture, TheFocusOutsideThePagesStaysAndAControlGoneMeanwhileIsNotReturnedTo) {
    ASSERT_TRUE(Outside->SetFocus());
    Tabs->SetTabIndex(1);
    EXPECT_EQ(Form->Focused(), Outside) << "the focus was on no page";
    ASSERT_TRUE(Boxes[1][1]->SetFocus());
    Tabs->SetTabIndex(0);
    delete Boxes[1][1];
    Tabs->SetTabIndex(1);
    EXPECT_EQ(Form->Focused(), Boxes[1][0]);
    // One that can no longer take the focus is passed over as well.
    Tabs->SetTabIndex(0);
    Boxes[1][0]->SetEnabled(false);
    Tabs->SetTabIndex(1);
    EXPECT_EQ(Form->Focused(), nullptr) << "no control of the page takes the focus";
}

namespace {

// Three controls that log their focus events, and a listener that reads the controls the focus
// messages name, as the scroll boxes do: a freed control in a message is a bad read under ASan.
struct FocusChange {
    FocusChange() {
        InitializeToolkit();
        Form->SetClientSize({300, 200});
        First = Box("first", 0);
        Next = Box("next", 30);
        Third = Box("third", 60);
        First->SetFocus();
        Events.clear();
        Subscription = TMessageManager::DefaultManager().SubscribeToMessage<TFormChangingFocusControl>(
            [this](const void*, TFormChangingFocusControl& m) {
                NameOf(m.PreviousFocusedControl);
                if (m.IsChanged)
                    LastChangedTo = NameOf(m.NewFocusedControl);
                else if (OnChanging)
                    OnChanging();
            });
    }
    ~FocusChange() { TMessageManager::DefaultManager().Unsubscribe<TFormChangingFocusControl>(Subscription); }
    TControl* Box(const std::string& name, float y) {
        auto* box = vx::test::AddChild<TControl>(Form.get(), {10, y, 40, 20});
        box->SetName(name);
        box->SetCanFocus(true);
        box->OnEnter = [this, name](TFmxObject*) { Events.push_back(name + " enter"); };
        box->OnExit = [this, name](TFmxObject*) { Events.push_back(name + " exit"); };
        return box;
    }
    // Adds an action to a control's logged event.
    static void Then(TNotifyEvent& event, std::function<void()> action) {
        event = [logged = event, action](TFmxObject* sender) {
            logged(sender);
            action();
        };
    }
    static std::string NameOf(const TControl* control) { return control ? control->Name() : "none"; }
    std::unique_ptr<TForm> Form{new TForm(nullptr)};
    TControl *First = nullptr, *Next = nullptr, *Third = nullptr;
    std::vector<std::string> Events;
    std::function<void()> OnChanging;
    std::string LastChangedTo = "first"; // where the focus was before the change
    int Subscription = 0;
};

} // namespace

TEST(FocusChangeTest, UserCodeOnTheWayMayFreeOrHideTheControlsAndTheEventsStayInOrder) {
    using F = FocusChange;
    const struct {
        const char* What;
        std::function<void(F&)> Arm;
        std::vector<std::string> Events;
        const char* FocusedAfter; // "form freed": the form went meanwhile
    } cases[] = {
        {"the exit frees the control getting the focus",
         [](F& f) { F::Then(f.First->OnExit, [&f] { delete f.Next; }); },
         {"first exit"},
         "none"},
        {"the exit hides the control getting the focus",
         [](F& f) { F::Then(f.First->OnExit, [&f] { f.Next->SetVisible(false); }); },
         {"first exit"},
         "none"},
        {"the exit disables the control getting the focus",
         [](F& f) { F::Then(f.First->OnExit, [&f] { f.Next->SetEnabled(false); }); },
         {"first exit"},
         "none"},
        {"the exit moves the focus on",
         [](F& f) { F::Then(f.First->OnExit, [&f] { f.Third->SetFocus(); }); },
         {"first exit", "third enter"},
         "third"},
        {"the enter frees the control that lost the focus",
         [](F& f) { F::Then(f.Next->OnEnter, [&f] { delete f.First; }); },
         {"first exit", "next enter"},
         "next"},
        {"a listener before the change frees the control getting the focus",
         [](F& f) { f.OnChanging = [&f] { delete std::exchange(f.Next, nullptr); }; },
         {},
         "first"},
        {"a listener before the change frees the control losing it",
         [](F& f) { f.OnChanging = [&f] { delete std::exchange(f.First, nullptr); }; },
         {"next enter"},
         "next"},
        {"a listener before the change frees the form",
         [](F& f) { f.OnChanging = [&f] { f.Form.reset(); }; },
         {},
         "form freed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        F f;
        c.Arm(f);
        TControl* next = f.Next;
        next->SetFocus();
        EXPECT_EQ(f.Events, c.Events);
        if (!f.Form) {
            EXPECT_EQ(std::string(c.FocusedAfter), "form freed");
            continue;
        }
        EXPECT_EQ(F::NameOf(f.Form->Focused()), c.FocusedAfter);
        EXPECT_EQ(f.LastChangedTo, F::NameOf(f.Form->Focused())) << "the last message names another control";
    }
}
