#pragma once
// What the shape targets share: the toolkit offscreen (ShapeFuzz.cpp holds their LLVMFuzzerInitialize),
// the input as text, steps that let only named exceptions escape, a small bitmap on each canvas, and a
// second run of each input with the XML library running out of memory.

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

// Runs `run` with the XML library's allocations counted, then, when it made any, once more with one of
// them (chosen by the input) and every later one failing: running out of memory is one more input.
void WithXMLAllocationFailure(const std::string& input, const std::function<void()>& run);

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
