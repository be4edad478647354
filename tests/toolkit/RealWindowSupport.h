#pragma once
// Helpers of the real-window tests: they run under xvfb-run (ctest: RealWindowUnderXvfb), move and
// click the pointer with xdotool and probe the screen in grabs of the form's window.

#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

namespace tk::testing {

inline bool UnderXvfb() {
    return std::getenv("VX_UNDER_XVFB") != nullptr;
}

// Runs the event loop until the condition holds or the time runs out; answers the condition.
inline bool PumpUntil(const std::function<bool()>& condition, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        Application().HandleMessage();
    }
    return true;
}

// Runs the loop for a while, so that the window system delivers what an injection caused.
inline void PumpFor(double seconds) {
    PumpUntil([] { return false; }, seconds);
}

// Real input through the X test extension (xdotool), in screen coordinates. No --sync: it waits
// forever when the pointer already is at the place; the server keeps the requests in order anyway.
inline bool InjectMouseMove(int x, int y) {
    return std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y)).c_str()) == 0;
}
inline bool InjectClick(int x, int y) {
    return InjectMouseMove(x, y) && std::system("xdotool click 1") == 0;
}
// Any xdotool command line ("key shift", "search --name X windowmove 10 10").
inline bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " >/dev/null").c_str()) == 0;
}

// Why real input cannot be injected here (empty when it can): not under xvfb-run, or no xdotool.
inline std::string RealInputMissing() {
    if (!UnderXvfb())
        return "runs only under xvfb-run (ctest: RealWindowUnderXvfb, UikitRealWindowUnderXvfb)";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0) return "xdotool is missing";
    return "";
}

// A control's local point on the screen, as xdotool takes it ("x y").
inline std::string ScreenPoint(const TControl& control, const TPointF& local) {
    const TPointF p = control.LocalToScreen(local);
    return std::to_string(int(std::lround(p.X))) + " " + std::to_string(int(std::lround(p.Y)));
}

// The colour (0xRRGGBB) the screen shows at a client point of the form, or -1 when the window
// cannot be grabbed.
inline int64_t ScreenColourAt(const TCommonCustomForm& form, int x, int y) {
    TBitmap shot;
    if (!form.GrabWindow(shot) || x >= shot.Width() || y >= shot.Height()) return -1;
    return shot.Pixel(x, y) & 0xFFFFFF;
}

// Shows the form and waits until the screen shows its colour at the client point.
inline bool ShowAndWaitForColour(TCommonCustomForm& form, int x, int y, uint32_t colour) {
    form.Show();
    return PumpUntil([&] { return ScreenColourAt(form, x, y) == int64_t(colour); });
}

} // namespace tk::testing
