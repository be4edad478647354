#pragma once
// The states a styled control is drawn in, and the names under which a style book keeps a
// resource's state children.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

enum class TvxStyleState { Normal, Hot, HotDown, HotSelected, Selected, Focused };

inline constexpr std::array<std::string_view, 6> StyleStateNames = {"normal",      "hot",      "hotdown",
                                                                    "hotselected", "selected", "focused"};

inline std::string StyleStateName(TvxStyleState state) {
    return std::string(StyleStateNames[size_t(state)]);
}

// The state names to try for a requested one, most specific first, always ending with "normal":
// "hotselected" tries "selected" and "hot" before it; an unknown name only itself.
std::vector<std::string> StyleStateFallbacks(const std::string& stateName);

class TvxStyleStates {
  public:
    constexpr TvxStyleStates() = default;
    constexpr TvxStyleStates(std::initializer_list<TvxStyleState> states) {
        for (TvxStyleState s : states)
            Include(s);
    }
    constexpr bool Contains(TvxStyleState s) const { return (FBits & Bit(s)) != 0; }
    constexpr void Include(TvxStyleState s) { FBits = uint8_t(FBits | Bit(s)); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool operator==(const TvxStyleStates&) const = default;

  private:
    static constexpr uint8_t Bit(TvxStyleState s) { return uint8_t(1u << unsigned(s)); }
    uint8_t FBits = 0;
};

} // namespace vx
