#pragma once
// A form with its own small style book, real input through the form's dispatch, offscreen shots
// and the toolkit's clock under the test's hand.

#include "tests/support/AddChild.h"
#include "toolkit/FMX.Ani.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "toolkit/FMX.Styles.h"
#include "toolkit/FMX.Timers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace vx::test {

class StyledControlTest : public ::testing::Test {
  protected:
    // The style book's text (the toolkit's layout format).
    virtual std::string Styles() const = 0;

    void SetUp() override {
        tk::InitializeToolkit();
        tk::SetClock([this] { return FNowMs; });
        Book->LoadFromText(Styles());
        Form->SetStyleBook(Book.get());
        Form->SetClientSize({300, 200});
    }
    void TearDown() override {
        Form.reset();
        tk::SetClock(nullptr);
    }

    template <class T> T* Add(float x, float y, float w, float h, tk::TFmxObject* parent = nullptr) {
        return AddChild<T>(parent ? parent : Form.get(), {x, y, w, h}, Form.get());
    }
    void Click(float x, float y) {
        Form->MouseDown(tk::TMouseButton::mbLeft, tk::ssLeft, x, y);
        Form->MouseUp(tk::TMouseButton::mbLeft, tk::ssLeft, x, y);
    }
    void Key(uint16_t key, char32_t ch = 0, tk::TShiftState shift = 0) {
        Form->KeyDown(key, ch, shift);
        Form->KeyUp(key, ch, shift);
    }
    tk::TAlphaColor PixelAt(int x, int y) {
        tk::TBitmap shot;
        Form->PaintTo(shot);
        return shot.Pixel(x, y);
    }
    // Moves the toolkit's clock on in animation-timer steps, firing the timers at each.
    void RunClock(double ms) {
        for (double left = ms; left > 0; left -= tk::TAnimation::TimerInterval) {
            FNowMs += std::min<double>(left, tk::TAnimation::TimerInterval);
            tk::TTimer::ProcessTimers();
        }
    }

    double FNowMs = 1000;
    std::unique_ptr<tk::TStyleBook> Book{new tk::TStyleBook(nullptr)};
    std::unique_ptr<tk::TForm> Form{new tk::TForm(nullptr)};
};

inline int Channel(tk::TAlphaColor color, int shift) {
    return int((color >> shift) & 0xFF);
}

} // namespace vx::test
