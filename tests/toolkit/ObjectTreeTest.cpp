/*
 * Exercises the toolkit's object model: dotted property paths, owner and parent trees, free
 * notifications, cloning, the class registry, message delivery, timers on an injected clock,
 * root-change notices and the controls list. Most tests build their own objects on the stack or
 * under an owner that frees its components. The class registry and the clock are global. The
 * registry test stops the toolkit and starts it again, and the timer test puts the default clock
 * back. Small helper classes override protected hooks (Notification, RootChanged) to record what
 * the toolkit reports.
 */
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Edit.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Messages.h"
#include "toolkit/FMX.Objects.h"
#include "toolkit/FMX.Timers.h"
#include "toolkit/FMX.Types.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tk;

namespace {

// Records what the toolkit reports through Notification, so a test can check that a free
// notification arrives exactly once and names the freed object.
class TWatcher : public TFmxObject {
  public:
    using TFmxObject::TFmxObject;
    // Filled only on TOperation::Remove. The entries may point at freed objects, so tests compare
    // them and never dereference them.
    std::vector<TFmxObject*> Removed;

  protected:
    void Notification(TFmxObject* c, TOperation op) override {
        if (op == TOperation::Remove) Removed.push_back(c);
    }
};

} // namespace

// Dotted paths walk into sub-objects (Fill, Stroke, TextSettings.Font). "position.x" shows that
// segment names match without regard to case.
TEST(PropertyPaths, ReachNestedPropertiesOfShapesAndText) {
    TRectangle rect(nullptr);
    // SetPropertyValue reports success as a bool. SetPropertyText parses text into the property's
    // type.
    ASSERT_TRUE(SetPropertyValue(&rect, "Fill.Color", int64_t(0xFF102030)));
    EXPECT_EQ(rect.Fill()->Color(), 0xFF102030u);
    SetPropertyText(&rect, "Stroke.Thickness", "2.5");
    EXPECT_FLOAT_EQ(rect.Stroke()->Thickness(), 2.5f);
    SetPropertyText(&rect, "position.x", "7");
    EXPECT_FLOAT_EQ(rect.Position()->X(), 7);
    // Set text in bracket form parses into the union of the named flags, here crTopLeft |
    // crBottomRight.
    SetPropertyText(&rect, "Corners", "[TopLeft, BottomRight]");
    EXPECT_EQ(rect.Corners(), TCorners(crTopLeft | crBottomRight));
    // GetPropertyValue returns a variant, and ValueAsFloat converts it. 2.5 is exact in float, so
    // the double comparison holds.
    EXPECT_DOUBLE_EQ(ValueAsFloat(GetPropertyValue(&rect, "Stroke.Thickness")), 2.5);

    TText text(nullptr);
    // Colour names such as claRed parse to the matching TAlphaColors constant.
    SetPropertyText(&text, "TextSettings.FontColor", "claRed");
    EXPECT_EQ(text.TextSettings()->FontColor(), TAlphaColors::Red);
    SetPropertyText(&text, "TextSettings.Font.Size", "14");
    EXPECT_FLOAT_EQ(text.TextSettings()->Font()->Size(), 14);
}

// Each kind of refusal has its own form. A path that does not resolve makes FindPropertyPath
// false, and GetPropertyValue gives an empty monostate variant. Text that does not parse throws
// EPropertyError. Writing a read-only property makes SetPropertyValue return false.
TEST(PropertyPaths, MissingSegmentsAndBadValuesAreRefused) {
    TRectangle rect(nullptr);
    EXPECT_FALSE(FindPropertyPath(&rect, "Fill.Nothing"));
    EXPECT_FALSE(FindPropertyPath(&rect, "XRadius.Color")); // a number has no members
    EXPECT_TRUE(std::holds_alternative<std::monostate>(GetPropertyValue(&rect, "Nope")));
    EXPECT_THROW(SetPropertyText(&rect, "Stroke.Thickness", "thick"), EPropertyError);
    EXPECT_THROW(SetPropertyText(&rect, "Align", "Sideways"), EPropertyError);
    EXPECT_FALSE(SetPropertyValue(&rect, "IsMouseOver", true)); // read-only
}

// Ownership and parenthood are separate links. The owner holds all three objects, while a is the
// parent of b and c. InsertObject(0, c) puts c ahead of b, which was added first.
TEST(ObjectTree, OwnerFreesOwnedAndParentKeepsChildOrder) {
    auto owner = std::make_unique<TFmxObject>(nullptr);
    auto* a = new TFmxObject(owner.get());
    auto* b = new TFmxObject(owner.get());
    auto* c = new TFmxObject(owner.get());
    a->SetName("A");
    a->AddObject(b);
    a->InsertObject(0, c);
    EXPECT_EQ(a->Children(), (std::vector<TFmxObject*>{c, b}));
    // The name was set as "A", so the lookup ignores case.
    EXPECT_EQ(owner->FindComponent("a"), a);
    // Deleting c takes it out of a's children and out of the owner's components, so the owner's
    // three components drop to two.
    delete c; // leaves parent and owner
    EXPECT_EQ(a->Children(), (std::vector<TFmxObject*>{b}));
    EXPECT_EQ(owner->Components().size(), 2u);
    // The owner frees a and b. Although a is also b's parent, b must be freed only once.
    owner.reset(); // frees a and b without double frees (checked by the sanitizer build)
}

// Free notification must work both ways. When the watched object dies, the watcher hears of it.
// When the watcher dies first, it must be unregistered from the watched object.
TEST(ObjectTree, FreeNotificationTellsWatchersEitherWayRound) {
    TWatcher watcher(nullptr);
    auto* watched = new TFmxObject(nullptr);
    watched->FreeNotification(&watcher);
    delete watched;
    ASSERT_EQ(watcher.Removed.size(), 1u);
    EXPECT_EQ(watcher.Removed[0], watched);

    // If shortLived stayed registered after its scope, survivor's destructor at the end of the
    // test would notify a destroyed object.
    TFmxObject survivor(nullptr);
    {
        TWatcher shortLived(nullptr);
        survivor.FreeNotification(&shortLived);
    } // the watcher went first: the survivor must not tell it later
}

// The label is both owned by and parented to rect, so Clone has a child to copy. Clone(nullptr)
// gives a copy with no owner, which the unique_ptr frees.
TEST(ObjectTree, CloneCopiesPropertiesAndChildren) {
    TRectangle rect(nullptr);
    rect.SetStyleName("background");
    rect.SetXRadius(3);
    rect.Fill()->SetColor(0xFF00FF00);
    auto* label = new TText(&rect);
    label->SetParent(&rect);
    label->SetText("hello");
    std::unique_ptr<TFmxObject> copy(rect.Clone(nullptr));
    // The dynamic_cast checks that Clone keeps the run-time class and does not produce a plain
    // TFmxObject.
    auto* r = dynamic_cast<TRectangle*>(copy.get());
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->XRadius(), 3);
    EXPECT_EQ(r->Fill()->Color(), 0xFF00FF00u);
    ASSERT_EQ(r->ChildrenCount(), 1);
    EXPECT_EQ(dynamic_cast<TText*>(r->Children()[0])->Text(), "hello");
}

// FindFmxClass ignores case and returns the class record. GetFmxClass throws EClassNotFound for an
// unknown name. Create on the record builds an instance of that class.
TEST(ClassRegistry, FindsRegisteredClassesByName) {
    RegisterFmxClass(TRectangle::StaticClass());
    EXPECT_EQ(FindFmxClass("trectangle"), &TRectangle::StaticClass());
    EXPECT_THROW(GetFmxClass("TNoSuchClass"), EClassNotFound);
    std::unique_ptr<TFmxObject> made(GetFmxClass("TRectangle").Create(nullptr));
    EXPECT_TRUE(dynamic_cast<TRectangle*>(made.get()));
}

// The toolkit's end takes out what its start put in, the standard controls and the edit's
// presentation too; a later start puts them back.
TEST(ClassRegistry, TheToolkitsEndUnregistersWhatItsStartRegistered) {
    // Checks classes from several units plus the edit's presentation, so the test shows that
    // FinalizeToolkit removes all of them.
    const auto registered = [] {
        return FindFmxClass("TRectangle") && FindFmxClass("TForm") && FindFmxClass("TListBox") &&
               TPresentationProxyFactory::Registered("Edit-Styled");
    };
    InitializeToolkit();
    EXPECT_TRUE(registered());
    FinalizeToolkit();
    EXPECT_EQ(FindFmxClass("TRectangle"), nullptr);
    EXPECT_EQ(FindFmxClass("TListBox"), nullptr);
    EXPECT_FALSE(TPresentationProxyFactory::Registered("Edit-Styled"));
    // Starting the toolkit again restores every registration and leaves it running for any later
    // test.
    InitializeToolkit();
    EXPECT_TRUE(registered());
}

// Assign between unrelated persistent classes throws EConvertError. Its message names the source
// class first, then the target class.
TEST(Persistent, AssignBetweenUnrelatedClassesRaisesCannotAssign) {
    TBrush brush;
    TFont font;
    try {
        brush.Assign(&font);
        FAIL();
    } catch (const vx::EConvertError& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TFont to a TBrush.");
    }
}

namespace {
// Two empty message classes. Delivery is keyed by the message's class, so they reach different
// listeners.
class TPingMessage : public TMessageBase {};
class TOtherMessage : public TMessageBase {};
} // namespace

// Trace of the first send. "first" runs and removes the second listener before that listener is
// reached, so "second" is skipped. "third" runs, removes "first" (already called) and adds "late",
// which this send does not reach. Two listeners remain: third and late.
TEST(MessageManager, UnsubscribeDuringDeliveryTakesEffectAfterwards) {
    TMessageManager manager;
    std::vector<std::string> calls;
    int second = 0;
    const int first = manager.SubscribeToMessage<TPingMessage>([&](const void*, const TPingMessage&) {
        calls.push_back("first");
        manager.Unsubscribe<TPingMessage>(second); // the later listener is skipped at once
    });
    second = manager.SubscribeToMessage<TPingMessage>(
        [&](const void*, const TPingMessage&) { calls.push_back("second"); });
    manager.SubscribeToMessage<TPingMessage>([&](const void*, const TPingMessage&) {
        calls.push_back("third");
        manager.Unsubscribe<TPingMessage>(first); // itself already called: fine
        manager.SubscribeToMessage<TPingMessage>(
            [&](const void*, const TPingMessage&) { calls.push_back("late"); });
    });
    manager.SendMessage(nullptr, std::make_unique<TPingMessage>());
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
    EXPECT_EQ(manager.ListenerCount(typeid(TPingMessage)), 2);
    calls.clear();
    // A message of another class reaches none of the TPingMessage listeners.
    manager.SendMessage(nullptr, std::make_unique<TOtherMessage>()); // another class reaches nobody
    EXPECT_TRUE(calls.empty());
}

// TCounted counts its live instances through the pointer. The manager owns the message passed as
// unique_ptr. It must still destroy the message when a listener throws, so live returns to 0 while
// the exception reaches the caller.
TEST(MessageManager, DisposesTheMessageEvenWhenAListenerRaises) {
    struct TCounted : TMessageBase {
        int* Live;
        explicit TCounted(int* live) : Live(live) { ++*Live; }
        ~TCounted() override { --*Live; }
    };
    TMessageManager manager;
    int live = 0;
    manager.SubscribeToMessage<TCounted>([](const void*, const TCounted&) { throw vx::Exception("boom"); });
    EXPECT_THROW(manager.SendMessage(nullptr, std::make_unique<TCounted>(&live)), vx::Exception);
    EXPECT_EQ(live, 0);
}

// The clock starts at 1000 and the interval is 100. At 1050 nothing is due. At 1110 the timer
// fires, and ProcessTimers returns 100, the time until the next firing, so the count restarts at
// the firing. Once the timer is disabled, no timer is pending and ProcessTimers returns a negative
// value.
TEST(Timer, FiresFromTheInjectedClock) {
    double now = 1000;
    SetClock([&] { return now; });
    int fired = 0;
    {
        TTimer timer(nullptr);
        timer.SetInterval(100);
        timer.OnTimer = [&](TTimer*) { ++fired; };
        now += 50;
        TTimer::ProcessTimers();
        EXPECT_EQ(fired, 0);
        now += 60;
        EXPECT_NEAR(TTimer::ProcessTimers(), 100, 1e-6);
        EXPECT_EQ(fired, 1);
        timer.SetEnabled(false);
        now += 500;
        EXPECT_LT(TTimer::ProcessTimers(), 0);
        EXPECT_EQ(fired, 1);
    }
    // Restores the default clock, so later timers run on real time.
    SetClock(nullptr);
}

namespace {
// Carries a flag back from a listener to the sender.
class THookMessage : public TMessageBase {
  public:
    bool Handled = false;
};
} // namespace

// Sending by reference leaves the message with the caller, and the listener receives a non-const
// reference, so its change is visible after SendMessage returns.
TEST(MessageManager, AListenerMarksTheMessageHandledForTheSender) {
    TMessageManager manager;
    manager.SubscribeToMessage<THookMessage>([](const void*, THookMessage& m) { m.Handled = true; });
    THookMessage message;
    manager.SendMessage(nullptr, message);
    EXPECT_TRUE(message.Handled);
}

// Of 1000 listeners, the even-indexed 500 are removed. Then one send must reach exactly the
// remaining 500.
TEST(MessageManager, ManySubscriptionsReleaseInAnyOrderAndTheRestStillHear) {
    TMessageManager manager;
    std::vector<int> ids;
    int heard = 0;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(manager.SubscribeToMessage<TPingMessage>([&](const void*, TPingMessage&) { ++heard; }));
    const int other = manager.SubscribeToMessage<TOtherMessage>([](const void*, TOtherMessage&) {});
    // Unsubscribe takes the message class, so an id given under the wrong class removes nothing.
    manager.Unsubscribe<TPingMessage>(other); // an id of another class is left alone
    EXPECT_EQ(manager.ListenerCount(typeid(TOtherMessage)), 1);
    for (size_t i = 0; i < ids.size(); i += 2)
        manager.Unsubscribe<TPingMessage>(ids[i]);
    manager.Unsubscribe<TPingMessage>(ids[0]); // twice is once
    EXPECT_EQ(manager.ListenerCount(typeid(TPingMessage)), 500);
    manager.SendMessage(nullptr, std::make_unique<TPingMessage>());
    EXPECT_EQ(heard, 500);
    for (size_t i = 1; i < ids.size(); i += 2)
        manager.Unsubscribe<TPingMessage>(ids[i]);
    EXPECT_EQ(manager.ListenerCount(typeid(TPingMessage)), 0);
}

// Trace. The queue order is first, second, third, gone, outlived. In the first send, third
// destroys gone, whose destructor removes its listener, and re-subscribes first's handle with
// "again" at the end of the queue, which this send does not reach. After second is removed, the
// next send hears third, which returns early since gone is null, then the silent outlived, then
// "again". That leaves 3 listeners.
TEST(MessageManager, KeptSubscriptionsHearInOrderWithIdsAndLeaveWhenDestroyed) {
    std::vector<std::string> calls;
    auto outlived = std::make_unique<TMessageSubscription>();
    {
        TMessageManager manager;
        TMessageSubscription first, third;
        manager.Subscribe<TPingMessage>(first, [&](const void*, TPingMessage&) { calls.push_back("first"); });
        const int second = manager.SubscribeToMessage<TPingMessage>(
            [&](const void*, const TPingMessage&) { calls.push_back("second"); });
        auto gone = std::make_unique<TMessageSubscription>();
        manager.Subscribe<TPingMessage>(third, [&](const void*, TPingMessage&) {
            calls.push_back("third");
            if (!gone) return;
            gone.reset(); // the next listener leaves while the delivery runs
            manager.Subscribe<TPingMessage>(first,
                                            [&](const void*, TPingMessage&) { calls.push_back("again"); });
        });
        manager.Subscribe<TPingMessage>(*gone, [&](const void*, TPingMessage&) { calls.push_back("gone"); });
        manager.Subscribe<TPingMessage>(*outlived, [](const void*, TPingMessage&) {});
        EXPECT_EQ(manager.ListenerCount(typeid(TPingMessage)), 5);
        manager.SendMessage(nullptr, std::make_unique<TPingMessage>());
        // "first" subscribed again during the delivery: last in line, heard from the next one on.
        EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
        calls.clear();
        manager.Unsubscribe<TPingMessage>(second);
        manager.SendMessage(nullptr, std::make_unique<TPingMessage>());
        EXPECT_EQ(calls, (std::vector<std::string>{"third", "again"}));
        EXPECT_EQ(manager.ListenerCount(typeid(TPingMessage)), 3);
    }
    // The manager was destroyed before outlived, so the subscription reports not subscribed and
    // its reset does nothing.
    EXPECT_FALSE(outlived->Subscribed()); // the manager went first: leaving is a no-op
    outlived.reset();
}

namespace {
// Logs every root it is told about into the vector that Log points at.
class TRootProbe : public TLayout {
  public:
    using TLayout::TLayout;
    std::vector<TFmxObject*>* Log = nullptr;

  protected:
    void RootChanged(TFmxObject* root) override {
        if (Log) Log->push_back(root);
    }
};
} // namespace

// Trace. nested joins top while top has no form above it, so nothing is reported. When top joins
// the form, both top and nested hear &form. Moving nested under sibling within the same form
// reports nothing. When sibling is detached, nested hears nullptr, and top, still on the form,
// hears nothing more.
TEST(ObjectTree, EveryObjectOfASubtreeHearsWhenItJoinsOrLeavesAForm) {
    InitializeToolkit();
    TForm form(nullptr);
    std::vector<TFmxObject*> outer, inner;
    auto* top = new TRootProbe(&form);
    auto* nested = new TRootProbe(&form);
    top->Log = &outer;
    nested->Log = &inner;
    nested->SetParent(top); // no form above yet: nothing to tell
    EXPECT_TRUE(inner.empty());
    top->SetParent(&form);
    EXPECT_EQ(outer, (std::vector<TFmxObject*>{&form}));
    EXPECT_EQ(inner, (std::vector<TFmxObject*>{&form}));
    auto* sibling = new TLayout(&form);
    sibling->SetParent(&form);
    nested->SetParent(sibling); // moving inside the same form changes no root
    EXPECT_EQ(inner.size(), 1u);
    sibling->SetParent(nullptr);
    EXPECT_EQ(inner, (std::vector<TFmxObject*>{&form, nullptr}));
    EXPECT_EQ(outer.size(), 1u);
}

// Controls lists only TControl children, in child order, and it must follow insertion, reordering,
// deletion and reparenting. The plain TFmxObject counts as a child but is never listed.
TEST(ObjectTree, ControlsFollowEveryKindOfChildChangeInChildOrder) {
    TLayout parent(nullptr);
    auto add = [&] {
        auto* c = new TLayout(&parent);
        c->SetParent(&parent);
        return c;
    };
    TLayout* a = add();
    TLayout* b = add();
    auto* plain = new TFmxObject(&parent); // not a control: never listed
    plain->SetParent(&parent);
    TLayout* c = add();
    EXPECT_EQ(parent.Controls(), (std::vector<TControl*>{a, b, c}));
    auto* first = new TLayout(&parent);
    parent.InsertObject(0, first);
    EXPECT_EQ(parent.Controls(), (std::vector<TControl*>{first, a, b, c}));
    c->SetIndex(0);
    EXPECT_EQ(parent.Controls(), (std::vector<TControl*>{c, first, a, b}));
    delete a; // from the middle
    EXPECT_EQ(parent.Controls(), (std::vector<TControl*>{c, first, b}));
    b->SetParent(nullptr); // the last one, then back
    EXPECT_EQ(parent.Controls(), (std::vector<TControl*>{c, first}));
    b->SetParent(&parent);
    EXPECT_EQ(parent.Controls(), (std::vector<TControl*>{c, first, b}));
    // b came back last among the listed controls, at position 2.
    EXPECT_EQ(b->TabOrder(), 2);
}

// ClassCast must agree with dynamic_cast for each object, including nullptr, which gives nullptr.
TEST(ClassRegistry, ClassCastFollowsTheRunTimeClassChain) {
    TLayout layout(nullptr);
    TRectangle rectangle(nullptr);
    TFmxObject* objects[] = {&layout, &rectangle, nullptr};
    for (TFmxObject* object : objects) {
        EXPECT_EQ(ClassCast<TShape>(object), dynamic_cast<TShape*>(object));
        EXPECT_EQ(ClassCast<TControl>(object), dynamic_cast<TControl*>(object));
        EXPECT_EQ(ClassCast<TRectangle>(object), dynamic_cast<TRectangle*>(object));
    }
    EXPECT_EQ(ClassCast<TShape>(&rectangle), &rectangle);
    EXPECT_EQ(ClassCast<TShape>(&layout), nullptr);
}
