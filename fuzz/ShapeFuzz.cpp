/*
 * Helpers shared by the shape fuzz targets. Each input is drawn on both canvases, and run again
 * with one XML allocation failing. Expected engine exceptions are swallowed so that only
 * unexpected failures end the run.
 */
#include "fuzz/ShapeFuzz.h"

#include "graphics/FMX.Canvas.AggPas.h"
#include "runtime/Exceptions.h"
#include "tests/support/FailingXMLAllocations.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The last argument 0 keeps any platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return 0;
}

namespace vx::fuzz {

std::string InputText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

void OnBothCanvases16(const std::function<void(tk::TBitmap&)>& draw) {
    for (bool agg : {false, true}) {
        tk::TBitmap bitmap(16, 16);
        if (agg) bitmap.SetCanvasFactory(CreateAggPasCanvas);
        bitmap.Clear(0);
        try {
            draw(bitmap);
        } catch (const Exception&) {
        }
    }
}

void WithXMLAllocationFailure(const std::string& input, const std::function<void()>& run) {
    size_t asked = 0;
    {
        test::TFailingXMLAllocations counting;
        run();
        asked = counting.Asked();
    }
    // With no allocations counted, the modulo below would divide by zero.
    if (asked == 0) return;
    // The input's hash picks a failing allocation from 0 to asked - 1. For example, a hash of 17
    // with 5 allocations gives 2.
    test::TFailingXMLAllocations failing(std::hash<std::string>()(input) % asked);
    run();
}

} // namespace vx::fuzz
