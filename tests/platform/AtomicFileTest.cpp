#include "platform/posix/AtomicFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void plant(const fs::path& path, const std::string& bytes, fs::perms permissions) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, permissions);
}

fs::perms permissionsOf(const fs::path& path) {
    return fs::symlink_status(path).permissions();
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(AtomicFileTest, WritesANewFileForTheOwnerOnly) {
    test::TempDir dir;
    std::string error;
    ASSERT_TRUE(replaceFile(dir / "state", std::string("bytes\0\xff", 7), error)) << error;
    EXPECT_EQ(contents(dir / "state"), std::string("bytes\0\xff", 7));
    EXPECT_EQ(permissionsOf(dir / "state"), fs::perms::owner_read | fs::perms::owner_write);
}

TEST(AtomicFileTest, ReplacesAFileKeepingItsPermissionsAndLeavesNothingBeside) {
    test::TempDir dir;
    const auto shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    plant(dir / "state", "old and longer", shared);
    std::string error;
    for (const char* bytes : {"new", "newer", ""}) {
        ASSERT_TRUE(replaceFile(dir / "state", bytes, error)) << error;
        EXPECT_EQ(contents(dir / "state"), bytes);
    }
    EXPECT_EQ(permissionsOf(dir / "state"), shared);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state"});
}

TEST(AtomicFileTest, ALinkInPlaceOfTheFileIsReplacedNotFollowed) {
    test::TempDir dir;
    plant(dir / "victim", "keep", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(dir / "victim", dir / "state");
    std::string error;
    ASSERT_TRUE(replaceFile(dir / "state", "new", error)) << error;
    EXPECT_FALSE(fs::is_symlink(dir / "state"));
    EXPECT_EQ(contents(dir / "state"), "new");
    EXPECT_EQ(contents(dir / "victim"), "keep");
}

TEST(AtomicFileTest, RefusesWhatItMayNotOrCannotReplaceAndSaysWhy) {
    test::TempDir dir;
    plant(dir / "read-only", "keep", fs::perms::owner_read | fs::perms::group_read);
    plant(dir / "file", "keep", fs::perms::owner_read | fs::perms::owner_write);
    struct Case {
        fs::path path;
        std::string error;
    };
    const Case cases[] = {
        {dir / "read-only", (dir / "read-only").string() + ": Permission denied"},
        {dir / "file" / "state", (dir / "file" / "state").string() + ": Not a directory"},
        {dir / "missing" / "state", (dir / "missing").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string error;
        EXPECT_FALSE(replaceFile(c.path, "new", error));
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(contents(dir / "read-only"), "keep");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"file", "read-only"}));
}

} // namespace
} // namespace velmora::platform
