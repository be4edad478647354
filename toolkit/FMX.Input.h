#pragma once
// The input types of mouse and keyboard events: shift state, mouse buttons and virtual key codes.

#include <cstdint>

namespace tk {

enum TShiftStateFlag : uint32_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
    ssCommand = 128,
    ssTouch = 256,
    ssPen = 512,
    ssHorizontal = 1024
};
using TShiftState = uint32_t;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Virtual key codes that the program and the kit use.
namespace vk {
inline constexpr uint16_t Back = 8, Tab = 9, Return = 13, Shift = 16, Control = 17, Menu = 18, Escape = 27,
                          Space = 32, Prior = 33, Next = 34, End = 35, Home = 36, Left = 37, Up = 38,
                          Right = 39, Down = 40, Insert = 45, Delete = 46, LWin = 91, F1 = 112;
} // namespace vk

} // namespace tk
