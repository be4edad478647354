// The program's start-up as far as the window needs it: the main thread, the zip methods, the
// application, the message handler, the kit and the version record.

#include "archive/System.Zip2.h"
#include "foundation/VX.MsgHandler.h"
#include "foundation/VX.Thread.h"
#include "foundation/VX.VersionInfo.h"
#include "toolkit/FMX.Application.h"
#include "toolkit/FMX.Forms.h"
#include "uikit/VX.UIKit.h"

#include <gtest/gtest.h>

namespace {

class WindowEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        vx::InitializeThreadQueue();
        vx::InitializeSystemZip2();
        vx::InitializeVersionInfo();
        tk::InitializeToolkit();
        tk::Application().Initialize();
        vx::InitializeMsgHandler();
        vx::InitializeUIKit();
    }
    void TearDown() override {
        vx::FinalizeUIKit();
        vx::FinalizeMsgHandler();
        vx::FinalizeSystemZip2();
        vx::FinalizeThreadQueue();
    }
};

[[maybe_unused]] auto* const windowEnvironment = ::testing::AddGlobalTestEnvironment(new WindowEnvironment);

} // namespace
