#include "platform/posix/PrivateFolder.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

uid_t nobody() {
    const passwd* entry = ::getpwnam("nobody");
    return entry != nullptr ? entry->pw_uid : 65534;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
}

struct FolderCase {
    const char* name;
    // Prepares `folder` (or its parent) before the check; the parent starts private.
    std::function<void(const fs::path& folder)> plant;
    bool needsRoot; // only root can give a folder to another user
    std::string problem;
};

void makeFolder(const fs::path& folder, mode_t mode) {
    ::mkdir(folder.c_str(), 0700);
    ::chmod(folder.c_str(), mode);
}

TEST(PrivateFolderTest, OnlyAFolderOfThisUserThatNobodyElseCanReachIsUsed) {
    const FolderCase cases[] = {
        {"absent", [](const fs::path&) {}, false, ""},
        {"private", [](const fs::path& f) { makeFolder(f, 0700); }, false, ""},
        {"open to the group", [](const fs::path& f) { makeFolder(f, 0750); }, false,
         "is open to other users (mode 0750)"},
        {"open to everyone", [](const fs::path& f) { makeFolder(f, 0777); }, false,
         "is open to other users (mode 0777)"},
        {"not writable", [](const fs::path& f) { makeFolder(f, 0500); }, false,
         "is not usable by its owner (mode 0500)"},
        {"a link to a private folder",
         [](const fs::path& f) {
             makeFolder(f.parent_path() / "elsewhere", 0700);
             fs::create_directory_symlink(f.parent_path() / "elsewhere", f);
         },
         false, "is not a folder"},
        {"a file", [](const fs::path& f) { std::ofstream(f) << "x"; }, false, "is not a folder"},
        {"in a folder everyone may write to",
         [](const fs::path& f) { ::chmod(f.parent_path().c_str(), 0777); }, false,
         "lies in a folder that other users can change"},
        {"in a shared folder with the sticky bit",
         [](const fs::path& f) { ::chmod(f.parent_path().c_str(), 01777); }, false, ""},
        {"another user's",
         [](const fs::path& f) {
             makeFolder(f, 0700);
             ::chown(f.c_str(), nobody(), nobody());
         },
         true, "belongs to another user"},
        {"in another user's folder",
         [](const fs::path& f) { ::chown(f.parent_path().c_str(), nobody(), nobody()); }, true,
         "lies in a folder that other users can change"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            continue;
        }
        const test::TempDir dir;
        const fs::path parent = dir / "parent";
        makeFolder(parent, 0700);
        const fs::path folder = parent / "channel";
        c.plant(folder);
        EXPECT_EQ(makePrivateFolder(folder), c.problem);
        if (c.problem.empty()) {
            EXPECT_EQ(modeOf(folder), 0700u);
        }
    }
}

TEST(PrivateFolderTest, AFolderItMakesIsPrivateWhateverTheMask) {
    const test::TempDir dir;
    const mode_t old = ::umask(0);
    EXPECT_EQ(makePrivateFolder(dir / "a" / "b" / "channel"), "");
    ::umask(0277);
    EXPECT_EQ(makePrivateFolder(dir / "masked"), "");
    ::umask(old);
    EXPECT_EQ(modeOf(dir / "a" / "b" / "channel"), 0700u);
    EXPECT_EQ(modeOf(dir / "masked"), 0700u);
}

TEST(PrivateFolderTest, CandidatesFollowTheEnvironment) {
    const std::string uid = std::to_string(::geteuid());
    struct Case {
        const char* runtime;
        const char* tmp;
        const char* cache;
        const char* home;
        std::vector<fs::path> folders;
    };
    const Case cases[] = {
        {"/run/user/7",
         "/var/tmp",
         "/c",
         "/h",
         {"/run/user/7/app", "/var/tmp/app-" + uid, "/c/app"}},
        // Unset (or relative, which the base directory rules ignore): the shared folder first.
        {nullptr, nullptr, nullptr, "/h", {"/tmp/app-" + uid, "/h/.cache/app"}},
        {"run", "tmp", "cache", "/h", {"/tmp/app-" + uid, "/h/.cache/app"}},
        {nullptr, nullptr, nullptr, nullptr, {"/tmp/app-" + uid}},
    };
    for (const Case& c : cases) {
        const auto value = [](const char* text) {
            return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
        };
        const auto runtime = value(c.runtime), tmp = value(c.tmp), cache = value(c.cache),
                   home = value(c.home);
        const test::ScopedEnv e1("XDG_RUNTIME_DIR", runtime ? &*runtime : nullptr);
        const test::ScopedEnv e2("TMPDIR", tmp ? &*tmp : nullptr);
        const test::ScopedEnv e3("XDG_CACHE_HOME", cache ? &*cache : nullptr);
        const test::ScopedEnv e4("HOME", home ? &*home : nullptr);
        EXPECT_EQ(privateFolderCandidates("app"), c.folders);
    }
}

} // namespace
} // namespace velmora::platform
