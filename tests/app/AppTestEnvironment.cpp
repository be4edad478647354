// The program's start-up as far as the transfer commands need it: the test's thread is the main thread
// and the zip methods are registered.

#include "archive/System.Zip2.h"
#include "foundation/VX.Thread.h"

#include <gtest/gtest.h>

namespace {

class AppEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        vx::InitializeThreadQueue();
        vx::InitializeSystemZip2();
    }
    void TearDown() override {
        vx::FinalizeSystemZip2();
        vx::FinalizeThreadQueue();
    }
};

[[maybe_unused]] auto* const appEnvironment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

} // namespace
