/*
 * Test support for the kit's style resources. ResourceStyleText is a resource layout holding a
 * state colour set with light and dark children, plus a few single brushes. TStateControl
 * publishes named Boolean flags through its metaclass, so each flag reads as a property of the
 * same name. StyleResourceFixture starts the toolkit and the kit units in light mode and routes
 * the toolkit clock to its own Now. A test calls LoadStyles before AddStateControl, so the control
 * finds its style in the form's book, then changes flags and calls Advance to run the animations.
 */
#pragma once
// A small style book with state colours in light and dark, a form on the test clock, and a styled
// control with the Boolean state properties that the kit's buttons publish.

#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"
#include "uikit/VX.InterfaceColor.FMX.h"
#include "uikit/VX.StyleResourceAnimation.FMX.h"
#include "uikit/VX.StyleResourceSelector.FMX.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace vx::test {

// Light and dark state colours of "test.fill.clr"; the light set has no "hotselected" child.
inline constexpr tk::TAlphaColor LightNormal = 0xFF101010, LightHot = 0xFF202020, LightHotDown = 0xFF303030,
                                 LightSelected = 0xFF404040, LightFocused = 0xFF505050;
// These mirror the brush colours in the text below; the dark set has only normal, hot and
// selected, so hotdown and focused exist in light alone.
inline constexpr tk::TAlphaColor DarkNormal = 0xFF909090, DarkHot = 0xFFA0A0A0, DarkSelected = 0xFFC0C0C0;

// LoadStyles puts this in front of every test's styles. Besides the state set, it holds a brush of
// Kind None that still has a colour, a gradient brush without one, and plain red and blue brushes.
inline const char* const ResourceStyleText = R"(
object _resources: TLayout
  StyleName = '_vx.resources'
  object colors: TLayout
    StyleName = 'colors'
    object fill: TLayout
      StyleName = 'test.fill.clr'
      object light: TLayout
        StyleName = 'light'
        object n: TBrushObject
          StyleName = 'normal'
          Brush.Color = xFF101010
        end
        object h: TBrushObject
          StyleName = 'hot'
          Brush.Color = xFF202020
        end
        object hd: TBrushObject
          StyleName = 'hotdown'
          Brush.Color = xFF303030
        end
        object s: TBrushObject
          StyleName = 'selected'
          Brush.Color = xFF404040
        end
        object f: TBrushObject
          StyleName = 'focused'
          Brush.Color = xFF505050
        end
      end
      object dark: TLayout
        StyleName = 'dark'
        object n: TBrushObject
          StyleName = 'normal'
          Brush.Color = xFF909090
        end
        object h: TBrushObject
          StyleName = 'hot'
          Brush.Color = xFFA0A0A0
        end
        object s: TBrushObject
          StyleName = 'selected'
          Brush.Color = xFFC0C0C0
        end
      end
    end
    object none: TBrushObject
      StyleName = 'test.none.clr'
      Brush.Kind = None
      Brush.Color = xFF123456
    end
    object gradient: TBrushObject
      StyleName = 'test.gradient.clr'
      Brush.Kind = Gradient
    end
    object red: TBrushObject
      StyleName = 'test.red.clr'
      Brush.Color = xFFFF0000
    end
    object blue: TBrushObject
      StyleName = 'test.blue.clr'
      Brush.Color = xFF0000FF
    end
  end
end
)";

// A styled control whose state flags are published Boolean properties; setting one starts the
// trigger animations of its style, as the kit's buttons do.
class TStateControl : public tk::TStyledControl {
  public:
    // The StaticClass this declares is defined after the class, where the flag properties are
    // added.
    TK_CLASS(TStateControl)
    explicit TStateControl(tk::TFmxObject* owner) : TStyledControl(owner) { SetBounds(0, 0, 80, 24); }
    // Style lookup uses whatever name was last set, starting from "teststatestyle".
    std::string GetDefaultStyleLookupName() const override { return FStyleName; }
    void SetDefaultStyleName(const std::string& name) { FStyleName = name; }
    // A name never set reads as false, exactly like one set to false.
    bool Flag(const std::string& name) const {
        const auto it = FFlags.find(name);
        return it != FFlags.end() && it->second;
    }
    // An unchanged value returns early, so StateChanged runs only on a real change; setting an
    // unknown flag to false therefore does nothing.
    void SetFlag(const std::string& name, bool value) {
        if (Flag(name) == value) return;
        FFlags[name] = value;
        // The map is written before StateChanged, so anything reading the property during the
        // notification already sees the new value.
        StateChanged(name);
    }

  private:
    std::map<std::string, bool> FFlags;
    std::string FStyleName = "teststatestyle";
};

// The metaclass is built once, in a function-local static; its creation lambda makes a
// TStateControl on the given owner.
inline const tk::TMetaClass& TStateControl::StaticClass() {
    static const tk::TMetaClass meta = [] {
        tk::TMetaClass m("TStateControl", &TStyledControl::StaticClass(),
                         [](tk::TFmxObject* o) { return new TStateControl(o); });
        // Each of these nine names becomes a Bool property with a getter but no setter, marked not
        // stored, so it is never written out when streaming.
        for (const char* name : {"IsButton", "IsEdit", "IsNormal", "IsHot", "IsHotDown", "IsHotSelected",
                                 "IsSelectedEx", "IsFramed", "IsSelected"}) {
            tk::TPropertyInfo info;
            info.Name = name;
            info.Kind = tk::TPropKind::Bool;
            info.Stored = false;
            // The getter captures its own std::string copy of the name and casts the object to
            // TStateControl, so it reads the live flag through Flag.
            info.Get = [n = std::string(name)](const tk::TPersistent& o) {
                return tk::TValue(static_cast<const TStateControl&>(o).Flag(n));
            };
            m.Add(std::move(info));
        }
        return m;
    }();
    return meta;
}

// The resource book plus the given styles, a 200 x 100 form using it, and the test clock.
struct StyleResourceFixture : ::testing::Test {
    // The toolkit starts first, then the three kit units. Light mode is chosen before any style is
    // loaded.
    void SetUp() override {
        tk::InitializeToolkit();
        InitializeInterfaceColor();
        InitializeStyleResourceAnimation();
        InitializeStyleResourceSelector();
        SetInterfaceColor(TvxInterfaceColorType::icLight);
        // The lambda captures this; TearDown clears the clock before the fixture is destroyed, so
        // the clock never reads a dead Now.
        tk::SetClock([this] { return Now; });
        Form->SetClientSize({200, 100});
    }
    // The form is released before the book it was given, and the light colour is restored, so the
    // next test starts from the same global state.
    void TearDown() override {
        Form.reset();
        Book.reset();
        tk::SetClock(nullptr);
        SetInterfaceColor(TvxInterfaceColorType::icLight);
    }
    void LoadStyles(const std::string& styles) {
        // The test's styles are appended after the resource text's closing end, as further
        // top-level objects in the same book.
        Book->LoadFromText(std::string(ResourceStyleText) + styles);
        Form->SetStyleBook(Book.get());
    }
    // Moves the clock on in timer steps, firing the animation timer at each.
    void Advance(double ms) {
        // Each step moves a whole timer interval, so a remainder rounds up. For example,
        // Advance(2.5 * interval) fires three times and moves Now by three intervals; Advance(0)
        // does nothing.
        for (double done = 0; done < ms; done += tk::TAnimation::TimerInterval) {
            Now += tk::TAnimation::TimerInterval;
            tk::TTimer::ProcessTimers();
        }
    }
    // Unlike SetUp and TearDown, which only set the colour, this also broadcasts the change, so
    // controls already styled can react.
    void SwitchInterfaceColor(TvxInterfaceColorType color) {
        SetInterfaceColor(color);
        BroadcastInterfaceColorChanged();
    }
    // The name is set before ApplyStyleLookup, so the style is found at once under the chosen
    // name. The form owns the control.
    TStateControl* AddStateControl(const std::string& styleName = "teststatestyle") {
        auto* control = new TStateControl(Form.get());
        control->SetDefaultStyleName(styleName);
        control->SetParent(Form.get());
        control->ApplyStyleLookup();
        return control;
    }

    // Milliseconds, matching Advance's argument.
    double Now = 10000;
    std::unique_ptr<tk::TStyleBook> Book{new tk::TStyleBook(nullptr)};
    std::unique_ptr<tk::TForm> Form{new tk::TForm(nullptr)};
};

} // namespace vx::test
