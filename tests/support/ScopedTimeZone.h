#pragma once
// Sets the TZ time zone for a scope; the C library reads TZ only when told to.

#include "tests/support/TempDir.h"

#include <ctime>
#include <memory>

namespace vx::test {

class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) : FEnv(std::make_unique<ScopedEnv>("TZ", zone)) { ::tzset(); }
    ~ScopedTimeZone() {
        FEnv.reset();
        ::tzset();
    }

  private:
    std::unique_ptr<ScopedEnv> FEnv;
};

// Central European time with its summer time rules.
inline constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

} // namespace vx::test
