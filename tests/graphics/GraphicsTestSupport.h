#pragma once
// What the graphics tests share: the FFmpeg set loaded from beside the test program, and pixel blocks
// with a guard page right after their last byte.

#include "graphics/VX.BitmapTypes.h"
#include "graphics/VX.FFmpeg.Dependecies.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace vx::test {

// Loads the set the build linked beside the test program, once per fixture.
class FFmpegTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!TvxFFmpegDependecies::Loaded()) TvxFFmpegDependecies::Initialize();
    }
    void SetUp() override {
        ASSERT_TRUE(TvxFFmpegDependecies::Loaded()) << TvxFFmpegDependecies::LibraryFolder();
    }
};

// `size` bytes whose end touches an inaccessible page: one byte too far faults.
class GuardedBytes {
  public:
    explicit GuardedBytes(size_t size);
    ~GuardedBytes();
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    uint8_t* Data() const { return FData; }

  private:
    uint8_t* FMapping = nullptr;
    size_t FMappingSize = 0;
    uint8_t* FData = nullptr;
};

} // namespace vx::test
