#pragma once
// What the shape tests share: colours, the layers, a shape of size 1 x 1 that answers nothing else, to
// derive shapes of other abilities from, and the message of what an action raises.

#include "runtime/Exceptions.h"
#include "shapes/VX.Shape.Intf.h"

#include <functional>
#include <string>

namespace vx::test {

inline constexpr tk::TAlphaColor Red = 0xFFFF0000;
inline constexpr tk::TAlphaColor Clear = 0;
inline const TvxShapeRenderLayers AllLayers{srlFill, srlStroke, srlHandles};

class UnitShape : public IvxShape {
  public:
    tk::TSizeF GetSize() override { return {1, 1}; }
    void SetSize(const tk::TSizeF&) override {}
    float GetWidth() override { return 1; }
    void SetWidth(float) override {}
    float GetHeight() override { return 1; }
    void SetHeight(float) override {}
    bool GetDefinesTextRect() override { return false; }
    tk::TRectF GetTextRect() override { return {}; }
    bool GetIsEmpty() override { return false; }
    bool GetCanRenderLayers() override { return false; }
    tk::TSizeF DesignedDims() override { return {1, 1}; }
};

inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(nothing raised)";
}

} // namespace vx::test
