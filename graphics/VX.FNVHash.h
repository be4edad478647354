#pragma once
// 32-bit FNV-1a hash, built up over several buffers.

#include <cstddef>
#include <cstdint>

namespace vx {

inline constexpr uint32_t FNV1aOffsetBasis = 0x811C9DC5u;
inline constexpr uint32_t FNV1aPrime = 16777619u;

inline uint32_t FNV1aInit() {
    return FNV1aOffsetBasis;
}

void FNV1aUpdate(const void* buffer, size_t length, uint32_t& hash);

} // namespace vx
