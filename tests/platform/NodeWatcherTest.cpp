// The node watcher on a folder of its own: the event nodes it lists, and the changes it reports.
#include "platform/linux/NodeWatcher.h"

#include "TempDir.h"
#include "platform/linux/FileWatcher.h"

#include <gtest/gtest.h>

#include <fstream>
#include <poll.h>
#include <sys/stat.h>

namespace velmora::devices {
namespace {

void touch(const std::filesystem::path& path) {
    std::ofstream(path).put('\n');
}

bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1;
}

TEST(NodeWatcherTest, ListsEventNodesInNumberOrder) {
    test::TempDir dir;
    for (const char* name : {"event12", "event3", "mouse0", "js0", "event", "eventX", "by-id"}) {
        touch(dir / name);
    }
    NodeWatcher watcher(dir.path());
    EXPECT_EQ(watcher.nodes(),
              (std::vector<std::string>{(dir / "event3").string(), (dir / "event12").string()}));
}

TEST(NodeWatcherTest, TellsOfNodesThatComeGoOrChangeTheirPermissions) {
    test::TempDir dir;
    NodeWatcher watcher(dir.path());
    ASSERT_GE(watcher.fd(), 0);
    EXPECT_FALSE(readable(watcher.fd()));

    touch(dir / "mouse1");
    ASSERT_TRUE(readable(watcher.fd()));
    EXPECT_FALSE(watcher.takeChanges()) << "not an event node";
    EXPECT_FALSE(readable(watcher.fd()));

    touch(dir / "event5");
    EXPECT_TRUE(watcher.takeChanges());
    ::chmod((dir / "event5").c_str(), 0600);
    EXPECT_TRUE(watcher.takeChanges());
    std::filesystem::remove(dir / "event5");
    EXPECT_TRUE(watcher.takeChanges());
    EXPECT_FALSE(watcher.takeChanges()) << "everything was taken";
}

TEST(NodeWatcherTest, AFolderThatCannotBeWatchedListsNothing) {
    test::TempDir dir;
    NodeWatcher watcher(dir / "missing");
    EXPECT_EQ(watcher.fd(), -1);
    EXPECT_TRUE(watcher.nodes().empty());
    EXPECT_FALSE(watcher.takeChanges());
}

TEST(FileWatcherTest, TellsOfTheFileAndOfNoOtherInItsFolder) {
    test::TempDir dir;
    FileWatcher watcher(dir / "hid-state.json");
    ASSERT_GE(watcher.fd(), 0);
    touch(dir / "other.json");
    EXPECT_FALSE(watcher.takeChanges());

    // Written beside it and renamed over it, as the hidutil stand-in does.
    touch(dir / "hid-state.json.tmp");
    EXPECT_FALSE(watcher.takeChanges());
    std::filesystem::rename(dir / "hid-state.json.tmp", dir / "hid-state.json");
    EXPECT_TRUE(watcher.takeChanges());
    touch(dir / "hid-state.json"); // written in place
    EXPECT_TRUE(watcher.takeChanges());
    std::filesystem::remove(dir / "hid-state.json");
    EXPECT_TRUE(watcher.takeChanges());
}

TEST(FileWatcherTest, AFolderThatDoesNotExistCannotBeWatched) {
    test::TempDir dir;
    EXPECT_EQ(FileWatcher(dir / "missing" / "hid-state.json").fd(), -1);
}

} // namespace
} // namespace velmora::devices
