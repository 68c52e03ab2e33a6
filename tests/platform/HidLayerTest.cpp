#include "platform/sim/HidLayer.h"

#include "TempDir.h"
#include "platform/posix/FileTimes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::sim {
namespace {

constexpr int capsLock = 57;
constexpr std::uint64_t hidCapsLock = 0x700000039;

// What the hidutil stand-in writes for Caps Lock to the key with this HID usage.
UserKeyMapping capsLockTo(std::uint32_t usage) {
    return {{hidCapsLock, 0x700000000ULL | usage}};
}

class HidLayerTest : public ::testing::Test {
protected:
    void store(const UserKeyMapping& mapping) {
        std::string error;
        ASSERT_TRUE(state.write(mapping, error)) << error;
    }

    // Gives the file the time stamp it had before the last write, as a write within the same
    // tick of the file system's clock leaves it.
    void keepTimeStamp(const struct timespec& stamp) {
        const struct timespec times[2] = {stamp, stamp};
        ASSERT_EQ(::utimensat(AT_FDCWD, state.path().c_str(), times, 0), 0);
    }

    struct timespec modificationTime() const {
        struct stat info {};
        EXPECT_EQ(::stat(state.path().c_str(), &info), 0);
        return platform::modificationTime(info);
    }

    test::TempDir dir;
    HidStateFile state{dir / "hid-state.json"};
    HidLayer hid{dir / "hid-state.json"};
};

TEST_F(HidLayerTest, FollowsEveryChangeOfTheStoredMapping) {
    EXPECT_EQ(hid.map(capsLock), capsLock); // no file yet: every key as it is
    store(capsLockTo(0x29));
    EXPECT_EQ(hid.map(capsLock), 53); // Escape
    EXPECT_EQ(hid.map(0), 0);
    store({});
    EXPECT_EQ(hid.map(capsLock), capsLock);
    store(capsLockTo(0x6D));
    EXPECT_EQ(hid.map(capsLock), 79); // F18
}

// Found by the soak test: two remappings stored in quick succession have the same size (every
// HID value has eleven digits) and may share the modification time, so a layer that trusted
// size and time kept producing the first destination.
TEST_F(HidLayerTest, SeesARewriteWithTheSameSizeAndTimeStamp) {
    store(capsLockTo(0x04));
    EXPECT_EQ(hid.map(capsLock), 0); // A
    const struct timespec stamp = modificationTime();
    store(capsLockTo(0x6D));
    keepTimeStamp(stamp);
    EXPECT_EQ(hid.map(capsLock), 79); // F18, not A
}

TEST_F(HidLayerTest, AnUnreadableFileMapsNothing) {
    store(capsLockTo(0x29));
    EXPECT_EQ(hid.map(capsLock), 53);
    std::ofstream(state.path()) << "not json";
    EXPECT_EQ(hid.map(capsLock), capsLock);
}

// Velmora installs one entry, for Caps Lock; another in the file (put there by hand, or left
// by something else) changes no key.
TEST_F(HidLayerTest, OnlyTheCapsLockEntryApplies) {
    store({{0x700000004, 0x700000005}, {hidCapsLock, 0x700000029}, {0x7000000E0, 0x700000004}});
    EXPECT_EQ(hid.map(0), 0);         // A stays A
    EXPECT_EQ(hid.map(59), 59);       // Left Control stays itself
    EXPECT_EQ(hid.map(capsLock), 53); // Caps Lock is Escape
}

// A shared runtime folder where another user made "velmora" first: the state file goes to the
// next private folder, as the instance channel's does.
TEST_F(HidLayerTest, TheStateFileLivesInTheFirstPrivateFolder) {
    const std::string runtime = (dir / "runtime").string();
    const std::string temporary = (dir / "tmp").string();
    std::filesystem::create_directories(dir / "runtime" / "velmora");
    std::filesystem::create_directories(dir / "tmp");
    ::chmod((dir / "runtime").c_str(), 0700);
    ::chmod((dir / "runtime" / "velmora").c_str(), 0777);
    const test::ScopedEnv noOverride("VELMORA_HID_STATE", nullptr);
    const test::ScopedEnv runtimeFolder("XDG_RUNTIME_DIR", runtime);
    const test::ScopedEnv temporaryFolder("TMPDIR", temporary);
    const std::filesystem::path next = dir / "tmp" / ("velmora-" + std::to_string(::geteuid()));
    EXPECT_EQ(HidStateFile::defaultPath(), next / "hid-state.json");
    struct stat info {};
    ASSERT_EQ(::stat(next.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700U);

    ::chmod((dir / "runtime" / "velmora").c_str(), 0700); // the user's own after all
    EXPECT_EQ(HidStateFile::defaultPath(), dir / "runtime" / "velmora" / "hid-state.json");
}

} // namespace
} // namespace velmora::sim
