#pragma once
// What the shape targets share: the toolkit offscreen (ShapeFuzz.cpp holds their LLVMFuzzerInitialize),
// the input as text, steps that let only named exceptions escape, and a small bitmap on each canvas.

#include "toolkit/FMX.Graphics.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

namespace vx::fuzz {

std::string InputText(const uint8_t* data, size_t size);

// Draws with `draw` on a cleared 16 x 16 bitmap of the Qt canvas, then on one of the AGG canvas; the
// system's exception from one canvas does not keep the other from drawing (anything else escapes).
void OnBothCanvases16(const std::function<void(tk::TBitmap&)>& draw);

namespace detail {
template <class Step> void PassOver(Step& step) {
    step();
}
template <class First, class... Rest, class Step> void PassOver(Step& step) {
    try {
        PassOver<Rest...>(step);
    } catch (const First&) {
    }
}
} // namespace detail

// Runs `step`; an exception of the kinds `Allowed` ends it quietly, any other aborts.
template <class... Allowed, class Step> void RunStep(Step&& step) {
    try {
        detail::PassOver<Allowed...>(step);
    } catch (...) {
        std::abort();
    }
}

} // namespace vx::fuzz
