#pragma once
// Random numbers and pausing the calling thread.

#include <cstdint>

namespace vx {

// Uniform in [from, to); with from > to in [to, from); from when both are equal. Safe from any thread.
int32_t RandomRange(int32_t from, int32_t to);

void Sleep(uint32_t milliseconds);

} // namespace vx
