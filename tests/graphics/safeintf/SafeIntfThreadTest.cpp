// The safe holder under several threads; built without Qt so that it runs under ThreadSanitizer.

#include "graphics/VX.Context.SafeIntf.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace vx {
namespace {

struct IThing {
    virtual ~IThing() = default;
    virtual int Value() const = 0;
};

struct TThing : IThing {
    explicit TThing(int value) : FValue(value) {}
    int Value() const override { return FValue; }
    int FValue;
};

constexpr int Threads = 8;
constexpr int Rounds = 2000;

// Runs body(thread) on every thread, all released together so that first uses collide.
template <typename Body> void RunTogether(Body body) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < Threads)
                std::this_thread::yield();
            body(t);
        });
    for (std::thread& thread : threads)
        thread.join();
}

TEST(SafeIntfThreads, ReadersAndWritersOfOneHolder) {
    // Made from a plain reference, then shared: it must lock like any other holder.
    TvxSafeIntf<IThing> shared = std::make_shared<TThing>(0);
    std::atomic<long> seen{0};
    RunTogether([&](int t) {
        for (int i = 0; i < Rounds; ++i) {
            if (t % 2) {
                shared = std::make_shared<TThing>(t * Rounds + i);
            } else {
                const TvxSafeIntf<IThing> copy(shared); // copy construction reads under the source's lock
                TvxSafeIntf<IThing> assigned;
                assigned = shared;
                const std::shared_ptr<IThing> a = copy, b = assigned;
                if (a && b && a->Value() >= 0 && b->Value() >= 0) seen.fetch_add(1);
            }
        }
    });
    EXPECT_EQ(seen.load(), long(Threads / 2) * Rounds);
    EXPECT_TRUE(shared != nullptr);
}

TEST(SafeIntfThreads, FirstUsesInstallOneLock) {
    for (int round = 0; round < 50; ++round) {
        TvxSafeIntf<IThing> fresh; // no lock yet: every thread's first use races to install one
        const auto thing = std::make_shared<TThing>(round);
        RunTogether([&](int t) {
            if (t == 0)
                fresh = thing;
            else
                (void)(fresh == nullptr);
        });
        EXPECT_TRUE(fresh == thing.get());
    }
}

TEST(SafeIntfThreads, HoldersAssignedIntoEachOther) {
    TvxSafeIntf<IThing> a = std::make_shared<TThing>(1), b = std::make_shared<TThing>(2);
    RunTogether([&](int t) {
        for (int i = 0; i < Rounds; ++i) {
            if (t % 2)
                a = b;
            else
                b = a;
        }
    });
    const std::shared_ptr<IThing> left = a, right = b;
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(left->Value() == 1 || left->Value() == 2);
}

} // namespace
} // namespace vx
