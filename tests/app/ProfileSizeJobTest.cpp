#include "app/ProfileSizeThread.h"

#include "foundation/VX.Thread.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

using namespace vx;
using vx::test::TempDir;

namespace {

struct SizeJobFixture : ::testing::Test {
    // A profile whose data folder holds files of the given sizes, the first in its media resources.
    std::shared_ptr<TvxProfile> ProfileWithFiles(const std::string& name,
                                                 std::initializer_list<size_t> sizes) {
        const std::string data = Store.MakeDir(name + "/data");
        int n = 0;
        for (size_t size : sizes) {
            const std::string folder = n == 0 ? "/data/Resources/" : "/data/";
            Store.WriteFile(name + folder + "f" + std::to_string(++n), std::string(size, 'x'));
        }
        return std::make_shared<TvxProfile>(3, name, Store / (name + "/p.vsp"), data);
    }
    // Runs the main thread's queue until the condition holds (or a generous time has passed).
    template <class F> bool DrainUntil(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < end)
            TThread::CheckSynchronize(5);
        return done();
    }
    TempDir Store;
};

} // namespace

// The profiles measured so far, from the first.
int Measured(const TvxProfileList& profiles) {
    int n = 0;
    while (n < int(profiles.size()) && profiles[size_t(n)]->TotalSizeBytes() >= 0)
        ++n;
    return n;
}

TEST_F(SizeJobFixture, ReportsAfterEachProfileWithItsSizeMeasured) {
    TvxProfileList profiles = {
        ProfileWithFiles("a", {100, 20}), ProfileWithFiles("b", {7}),
        std::make_shared<TvxProfile>(3, "gone", Store / "gone.vsp", Store / "missing")};
    std::vector<int> measuredAtRefresh;
    {
        TvxProfileSizeJob job(profiles, [&] { measuredAtRefresh.push_back(Measured(profiles)); });
        ASSERT_TRUE(DrainUntil([&] { return !measuredAtRefresh.empty() && measuredAtRefresh.back() == 3; }));
    }
    ASSERT_TRUE(DrainUntil([&] { return profiles[0].use_count() == 1; })) << "the thread released itself";
    EXPECT_TRUE(std::is_sorted(measuredAtRefresh.begin(), measuredAtRefresh.end()));
    EXPECT_GE(measuredAtRefresh.front(), 1) << "a refresh came before any size was measured";
    EXPECT_EQ(profiles[0]->TotalSizeBytes(), 120);
    EXPECT_EQ(profiles[1]->TotalSizeBytes(), 7);
    EXPECT_EQ(profiles[2]->TotalSizeBytes(), 0);
    EXPECT_EQ(profiles[0]->ResourcesSizeBytes(), 100);
    EXPECT_EQ(profiles[1]->ResourcesSizeBytes(), 7);
}

// Two thousand small profiles measured while the main thread is away: one refresh tells them all
// (a refresh per profile, each over every row, kept a large store's window from painting).
TEST_F(SizeJobFixture, ProfilesMeasuredWhileARefreshWaitsAreToldByIt) {
    TvxProfileList profiles;
    for (int i = 0; i < 2000; ++i)
        profiles.push_back(
            std::make_shared<TvxProfile>(3, "p" + std::to_string(i), Store / "p.vsp", Store / "none"));
    int refreshes = 0;
    TvxProfileSizeJob job(profiles, [&] { ++refreshes; });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Measured(profiles) < 2000 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(Measured(profiles), 2000);
    ASSERT_TRUE(DrainUntil([&] { return TvxProfileSizeJob::LiveThreads() == 0; }));
    EXPECT_EQ(refreshes, 1);
}

TEST_F(SizeJobFixture, ReleasedJobDropsItsRefreshesAndOutlivesNothingItDoesNotOwn) {
    // Enough files that the thread is still measuring when the job is let go.
    std::vector<std::shared_ptr<TvxProfile>> many;
    for (int p = 0; p < 3; ++p) {
        many.push_back(ProfileWithFiles("big" + std::to_string(p), {1}));
        for (int i = 0; i < 1000; ++i)
            Store.WriteFile("big" + std::to_string(p) + "/data/more/" + std::to_string(i), "y");
    }
    std::weak_ptr<TvxProfile> last = many.back();
    int refreshes = 0;
    {
        std::unique_ptr<TvxProfileSizeJob> job;
        // The window lets the job go from inside its first refresh; the others are queued or to come.
        job = std::make_unique<TvxProfileSizeJob>(TvxProfileList(many.begin(), many.end()), [&] {
            ++refreshes;
            job->Release();
        });
        ASSERT_TRUE(DrainUntil([&] { return refreshes >= 1; }));
        job.reset(); // returns at once; the thread keeps what it measures
    }
    many.clear();
    // The thread releases itself and with it the last share of the profiles; nothing more is reported.
    ASSERT_TRUE(DrainUntil([&] { return last.expired(); }));
    EXPECT_EQ(refreshes, 1);
}
