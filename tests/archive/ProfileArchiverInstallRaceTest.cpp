// The last steps of an install under kills and under another import of the same profiles: a kill
// between the data folder's name and the settings file's leaves what the next run finishes; a name
// another import takes meanwhile moves this one on to the next free name, and both succeed. A profile
// named as the program names its parts is a profile like any other.

#include "tests/archive/ProfileArchiverTestSupport.h"

#include "archive/VX.ProfileArchiver.h"
#include "archive/VX.ProfileInstallCommit.h"
#include "archive/VX.TransferTemporaries.h"
#include "foundation/VX.PartFile.h"
#include "runtime/Paths.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

namespace vx {
namespace {

using namespace std::chrono_literals;

constexpr auto kDeadline = 120s;

class ScopedInstallStepHook {
  public:
    explicit ScopedInstallStepHook(TvxInstallStepHook hook) { SetInstallStepHook(std::move(hook)); }
    ~ScopedInstallStepHook() { SetInstallStepHook(nullptr); }
};

class ProfileArchiverInstallRace : public test::TransferFixture {
  protected:
    ProfileArchiverInstallRace() { MakeArchive("Big"); }

    void MakeArchive(const std::string& name) {
        const std::string entry = R"({"profileName": ")" + name +
                                  R"(", "vsVersionIndex": 3, "hasResources": false, "dataSizeBytes": 9})";
        test::WriteArchive(
            FArchive, {{"profiles/" + name + "/" + name + ".vsp", "[Profile]\nAppInstDataDir=/old/\n"},
                       {"profiles/" + name + "/" + name + " Data/a.txt", "alpha"},
                       {"profiles/" + name + "/" + name + " Data/sub/b.txt", "beta"},
                       {"manifest.json", R"({"version": "1.0", "createdDate": "2024-05-01T10:00:00.000Z", )"
                                         R"("sourcePlatform": "macOS", "profiles": [)" +
                                             entry + "]}"}});
    }

    void ImportIt() { Import({0}, nullptr, nullptr, FArchive); }

    // The data folder is installed with its files and a settings file of its name leads the store to it.
    void ExpectComplete(const std::string& folder) const {
        EXPECT_EQ(test::FilesOf(TargetDataRoot() + folder),
                  (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}))
            << folder;
        const std::string settings = TargetProfilesFolder(3) + folder + ".vsp";
        ASSERT_TRUE(FileExists(settings)) << settings;
        EXPECT_EQ(TvxProfile(3, folder, settings).AppInstDataDir(), TargetDataRoot() + folder + "/");
    }

    // An import in a child process, stopped for good at step.
    void ImportKilledAt(TvxInstallStep step) {
        UseTarget();
        const ScopedInstallStepHook hook(nullptr);
        test::TKillableChild child([&](const auto& reached) {
            SetInstallStepHook([&](TvxInstallStep now, const std::string&, const std::string&) {
                if (now == step) reached();
            });
            ImportIt();
        });
        ASSERT_TRUE(child.WaitForMoment(kDeadline));
        child.Kill();
    }

    std::string FArchive = FRoot / "in/big.vsprofile";
};

// Killed once the data had its name: the settings were written out before, so the next run gives them
// their name and the profile is complete.
TEST_F(ProfileArchiverInstallRace, AKillBetweenTheDataAndTheSettingsIsFinishedByTheNextRun) {
    ImportKilledAt(TvxInstallStep::DataInPlace);
    EXPECT_EQ(DataFolders(), std::vector<std::string>{"Big"});
    const std::vector<std::string> settings = SettingsFiles();
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_TRUE(TvxPartFile::IsPartNameOf("Big.vsp", settings.front())) << settings.front();

    EXPECT_EQ(RemoveAbandonedTransferTemps(), 2); // the import's temporary folder and the profile's record
    EXPECT_EQ(DataFolders(), std::vector<std::string>{"Big"});
    EXPECT_EQ(SettingsFiles(), std::vector<std::string>{"Big.vsp"});
    ExpectComplete("Big");
    EXPECT_TRUE(TempIsEmpty());
}

// When the settings' name was taken meanwhile, nothing leads to the data: it goes, and what took the
// name stays.
TEST_F(ProfileArchiverInstallRace, AKillBetweenTheDataAndTheSettingsWhoseNameWasTakenLeavesNothing) {
    ImportKilledAt(TvxInstallStep::DataInPlace);
    const std::string taken =
        FRoot.WriteFile((TargetProfilesFolder(3) + "Big.vsp").substr(FRoot.Path().size()),
                        "[Profile]\nAppInstDataDir=/mine/\n");
    RemoveAbandonedTransferTemps();
    EXPECT_TRUE(DataFolders().empty());
    EXPECT_EQ(SettingsFiles(), std::vector<std::string>{"Big.vsp"});
    EXPECT_EQ(test::ReadWholeFile(taken), "[Profile]\nAppInstDataDir=/mine/\n");
}

TEST_F(ProfileArchiverInstallRace, AKillBeforeTheDataHadItsNameLeavesNothing) {
    ImportKilledAt(TvxInstallStep::NamesChosen);
    EXPECT_EQ(DataFolders().size(), 1u);
    RemoveAbandonedTransferTemps();
    EXPECT_TRUE(DataFolders().empty());
    EXPECT_TRUE(SettingsFiles().empty());
    EXPECT_TRUE(TempIsEmpty());
}

// A folder that a settings file leads to is the user's, whatever made it.
TEST_F(ProfileArchiverInstallRace, APartThatASettingsFileLeadsToStays) {
    ImportKilledAt(TvxInstallStep::NamesChosen);
    const std::vector<std::string> left = DataFolders();
    ASSERT_EQ(left.size(), 1u);
    const std::string part = TargetDataRoot() + left.front();
    FRoot.WriteFile((TargetProfilesFolder(3) + "Mine.vsp").substr(FRoot.Path().size()),
                    "[Profile]\nAppInstDataDir=" + part + "/\n");
    RemoveAbandonedTransferTemps();
    EXPECT_EQ(DataFolders(), left);
    EXPECT_EQ(test::FilesOf(part),
              (std::map<std::string, std::string>{{"a.txt", "alpha"}, {"sub/b.txt", "beta"}}));
}

// Another import takes the chosen name between the choice and the rename, of the data folder or of the
// settings file: this one takes the next free name, and what the other made stays as it was.
TEST_F(ProfileArchiverInstallRace, ANameTakenBetweenItsChoiceAndItsUseMovesOnToTheNextFree) {
    for (const TvxInstallStep step : {TvxInstallStep::NamesChosen, TvxInstallStep::DataInPlace}) {
        SCOPED_TRACE(step == TvxInstallStep::NamesChosen ? "the data folder's name"
                                                         : "the settings file's name");
        bool taken = false;
        std::string other;
        const ScopedInstallStepHook hook(
            [&](TvxInstallStep now, const std::string& data, const std::string& settings) {
                if (now != step || taken) return;
                taken = true;
                other = now == TvxInstallStep::NamesChosen ? data + "/theirs.txt" : settings;
                FRoot.WriteFile(other.substr(FRoot.Path().size()), "theirs");
            });
        ImportIt();
        ASSERT_TRUE(taken);
        EXPECT_EQ(test::ReadWholeFile(other), "theirs");
        ExpectComplete("Big_1");
        const bool dataTaken = step == TvxInstallStep::NamesChosen;
        const std::vector<std::string> data =
            dataTaken ? std::vector<std::string>{"Big", "Big_1"} : std::vector<std::string>{"Big_1"};
        const std::vector<std::string> settings = dataTaken
                                                      ? std::vector<std::string>{"Big_1.vsp"}
                                                      : std::vector<std::string>{"Big.vsp", "Big_1.vsp"};
        EXPECT_EQ(DataFolders(), data);
        EXPECT_EQ(SettingsFiles(), settings);
        EXPECT_TRUE(TempIsEmpty());
        DeleteDirectoryTree(TargetDataRoot());
        DeleteDirectoryTree(TargetProfilesFolder(3));
    }
}

// Two imports of one archive into one version at once, started together: both succeed, each profile
// complete under its own name.
TEST_F(ProfileArchiverInstallRace, TwoImportsOfOneArchiveAtOnceBothSucceed) {
    UseTarget();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        const auto importer = [&](const test::TChildChannel& channel) {
            channel.Report('r');
            if (channel.Await() != 'g') return 2;
            ImportIt();
            return 0;
        };
        test::TChildProcess first(importer);
        test::TChildProcess second(importer);
        ASSERT_EQ(first.Receive(kDeadline), 'r');
        ASSERT_EQ(second.Receive(kDeadline), 'r');
        first.Send('g');
        second.Send('g');
        EXPECT_EQ(first.WaitWithin(kDeadline), 0);
        EXPECT_EQ(second.WaitWithin(kDeadline), 0);
        EXPECT_EQ(DataFolders(), (std::vector<std::string>{"Big", "Big_1"}));
        EXPECT_EQ(SettingsFiles(), (std::vector<std::string>{"Big.vsp", "Big_1.vsp"}));
        ExpectComplete("Big");
        ExpectComplete("Big_1");
        EXPECT_TRUE(TempIsEmpty());
        DeleteDirectoryTree(TargetDataRoot());
        DeleteDirectoryTree(TargetProfilesFolder(3));
    }
}

// A profile's name may have the form of a part's name: installed, it is the user's, and no later run
// takes it for a leftover.
TEST_F(ProfileArchiverInstallRace, AProfileNamedAsPartsAreNamedStaysThroughLaterTransfers) {
    MakeArchive(".Talk.123456.part");
    ImportIt();
    Export(true);
    ImportIt();
    RemoveAbandonedTransferTemps();
    EXPECT_EQ(DataFolders(), (std::vector<std::string>{".Talk.123456.part", ".Talk.123456.part_1"}));
    ExpectComplete(".Talk.123456.part");
    ExpectComplete(".Talk.123456.part_1");
}

} // namespace
} // namespace vx
