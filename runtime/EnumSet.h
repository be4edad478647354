/*
 * Stores a set of enumeration values as a 32-bit mask in which ordinal n is the bit 1 << n, so
 * adding, removing and testing are single bit operations usable at compile time.
 */
#pragma once
// The runtime's set of an enumeration: one bit per ordinal value (ordinals 0 to 31).

#include <cstdint>
#include <initializer_list>

namespace vx {

template <typename E> class TvxEnumSet {
  public:
    constexpr TvxEnumSet() = default;
    // {E(0), E(3)} sets bits 0 and 3, so Bits() answers 9.
    constexpr TvxEnumSet(std::initializer_list<E> members) {
        for (E member : members)
            Include(member);
    }
    constexpr void Include(E member) { FBits |= Bit(member); }
    constexpr void Exclude(E member) { FBits &= ~Bit(member); }
    constexpr bool Contains(E member) const { return (FBits & Bit(member)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr uint32_t Bits() const { return FBits; }
    constexpr bool operator==(const TvxEnumSet&) const = default;

  private:
    // Ordinals must lie in 0..31, since shifting a 32-bit value by 32 or more is undefined.
    static constexpr uint32_t Bit(E member) { return uint32_t(1) << static_cast<uint32_t>(member); }
    uint32_t FBits = 0;
};

} // namespace vx
