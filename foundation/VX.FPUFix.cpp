/*
 * Runs the rounding helpers under round-to-nearest for the length of each call, through a scope
 * object that gives back the thread's previous mode. It also finds the executable through the
 * /proc/self/exe link, read by a swappable function.
 */
#include "foundation/VX.FPUFix.h"

#include "runtime/Paths.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <unistd.h>

namespace vx {

namespace {

// Selects round-to-nearest for a scope and restores the caller's mode afterwards.
class TRoundToNearestScope {
  public:
    TRoundToNearestScope() : FSaved(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~TRoundToNearestScope() { std::fesetround(FSaved); }
    TRoundToNearestScope(const TRoundToNearestScope&) = delete;
    TRoundToNearestScope& operator=(const TRoundToNearestScope&) = delete;

  private:
    int FSaved;
};

} // namespace

double RoundToDigits(int8_t digits, double value) {
    const TRoundToNearestScope nearest;
    const double scale = std::pow(10.0, digits);
    // Adding a signed half and then truncating rounds halves away from zero: with digits 0, 2.5
    // gives 3 and -2.5 gives -3.
    const double half = value < 0 ? -0.5 : 0.5;
    return std::trunc(value / scale + half) * scale;
}

int32_t MulDivFloat(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const TRoundToNearestScope nearest;
    // nearbyint rounds in the current mode, round-to-nearest here: 7*1/2 = 3.5 gives 4, 5*1/2 =
    // 2.5 gives 2.
    const double quotient = static_cast<double>(a) * b / c;
    // |a * b / c| stays below 2^62, so the 64-bit step is exact; narrowing keeps the low 32 bits.
    return static_cast<int32_t>(static_cast<int64_t>(std::nearbyint(quotient)));
}

bool IsBetween(double value, float bound1, float bound2) {
    const double low = std::min(bound1, bound2);
    const double high = std::max(bound1, bound2);
    return value >= low && value <= high;
}

namespace {

std::atomic<TReadLinkFunction> gReadLink{::readlink};

} // namespace

void SetReadLinkFunction(TReadLinkFunction function) {
    gReadLink.store(function ? function : ::readlink);
}

std::string GetAppFileName() {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = gReadLink.load()("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return {};
        // readlink adds no NUL, and an answer that fills the buffer may be cut short, so the
        // buffer doubles, 256 then 512, until one is shorter.
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetAppFolder() {
    return ExtractFilePath(GetAppFileName());
}

} // namespace vx
