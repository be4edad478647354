#include "fuzz/ShapeFuzz.h"

#include "graphics/FMX.Canvas.AggPas.h"
#include "runtime/Exceptions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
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

} // namespace vx::fuzz
