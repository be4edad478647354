// A profile whose data holds a folder tree hundreds of levels deep travels whole, and the import's
// temporary folder goes with it; a temporary that cannot be removed keeps its record in the journal, so
// that a later run removes it.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/VX.TransferTemporaries.h"
#include "foundation/VX.PartRecord.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/resource.h>
#include <unistd.h>

namespace vx {
namespace {

using namespace std::chrono_literals;

class ProfileArchiverDeepTree : public test::TransferFixture {
  protected:
    std::vector<std::string> Records() const {
        std::vector<std::string> records;
        for (const std::string& name : test::ListingOf(PartJournalFolder()))
            if (name.ends_with(".record")) records.push_back(name);
        return records;
    }
};

TEST_F(ProfileArchiverDeepTree, ATreeSixHundredLevelsDeepImportsAndLeavesNoTemporary) {
    constexpr int kLevels = 600;
    std::string deep;
    for (int level = 0; level < kLevels; ++level)
        deep += "d/";
    ForceDirectories(SourceDataFolder("Sunday") + deep);
    test::WriteBinary(SourceDataFolder("Sunday") + deep + "leaf.txt", "at the bottom");
    Export(true);
    Import({0, 1, 2, 3, 4});
    EXPECT_TRUE(TempIsEmpty()) << "the import's temporary folder stayed";
    EXPECT_EQ(Records(), std::vector<std::string>{});
    EXPECT_TRUE(FileExists(TargetDataRoot() + "Sunday/" + deep + "leaf.txt"));
}

// The import's temporary cannot be removed while no handle can be opened (the child ends so): its record
// stays for a later run, which removes it once its maker is gone.
TEST_F(ProfileArchiverDeepTree, ATemporaryThatCannotBeRemovedKeepsItsRecord) {
    constexpr int kNoLimit = 3;
    test::TChildProcess child([](const test::TChildChannel&) {
        const TvxImportTemp temp = CreateImportTemp();
        const int free = ::dup(0);
        if (free < 0) return kNoLimit;
        ::close(free);
        const rlimit none{static_cast<rlim_t>(free), static_cast<rlim_t>(free)};
        return ::setrlimit(RLIMIT_NOFILE, &none) == 0 ? 0 : kNoLimit;
    });
    const std::optional<int> code = child.WaitWithin(60s);
    if (code == kNoLimit) GTEST_SKIP() << "the handle limit cannot be set here";
    ASSERT_EQ(code, 0);
    const std::vector<std::string> left = test::ListingOf(FTemp);
    ASSERT_EQ(left.size(), 1u) << "the temporary was removed after all";
    EXPECT_EQ(Records().size(), 1u) << "the record went while its temporary stayed";
    EXPECT_EQ(RemoveAbandonedTransferTemps(), 1);
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_EQ(Records(), std::vector<std::string>{});
}

} // namespace
} // namespace vx
