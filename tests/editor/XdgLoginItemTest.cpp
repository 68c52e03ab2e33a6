#include "platform/linux/XdgLoginItem.h"

#include "TempDir.h"
#include "platform/linux/DesktopEntry.h"

#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class XdgLoginItemTest : public ::testing::Test {
protected:
    fs::path entry() const { return dir / "config" / "autostart" / "com.user.Velmora.desktop"; }

    test::TempDir dir;
    test::ScopedEnv configHome{"XDG_CONFIG_HOME", (dir / "config").string()};
    test::ScopedEnv systemDirs{"XDG_CONFIG_DIRS", (dir / "no-system-entries").string()};
    XdgLoginItem item{QStringLiteral("/opt/velmora/bin/velmora")};
};

TEST_F(XdgLoginItemTest, RegisteringWritesAnAutostartEntryAndUnregisteringRemovesIt) {
    EXPECT_FALSE(item.isEnabled());
    std::string error;
    ASSERT_TRUE(item.registerItem(error)) << error;
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(readFile(entry()), "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Velmora\n"
                                 "Exec=\"/opt/velmora/bin/velmora\"\n"
                                 "Terminal=false\n");
    // Registering again just rewrites it.
    ASSERT_TRUE(item.registerItem(error)) << error;

    ASSERT_TRUE(item.unregisterItem(error)) << error;
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(fs::exists(entry()));
    EXPECT_TRUE(item.unregisterItem(error)); // nothing left to remove is no failure
}

TEST_F(XdgLoginItemTest, TheStatusIsWhetherTheEntryExists) {
    fs::create_directories(entry().parent_path());
    std::ofstream(entry()) << "[Desktop Entry]\n";
    EXPECT_TRUE(item.isEnabled());
    fs::remove(entry());
    EXPECT_FALSE(item.isEnabled());
}

// The entry is read as the session's autostart reads it; the toggle shows what it would do.
TEST_F(XdgLoginItemTest, TheStatusIsWhetherTheSessionWouldStartTheEntry) {
    struct Case {
        const char* name;
        std::string keys; // after the entry's first lines
        std::string desktop;
        bool enabled;
    };
    const Case cases[] = {
        {"a plain entry", "", "", true},
        {"hidden", "Hidden=true\n", "", false},
        {"hidden, with blanks", "Hidden = true\n", "", false},
        {"not hidden", "Hidden=false\n", "", true},
        {"a TryExec program that is missing", "TryExec=/nonexistent/velmora\n", "", false},
        {"a TryExec program on the search path", "TryExec=sh\n", "", true},
        {"a TryExec program by its path", "TryExec=/bin/sh\n", "", true},
        {"only in another desktop", "OnlyShowIn=KDE;\n", "GNOME", false},
        {"only in desktops that include this one", "OnlyShowIn=KDE;GNOME;\n", "X-Foo:GNOME", true},
        {"not in this desktop", "NotShowIn=GNOME;\n", "X-Foo:GNOME", false},
        {"not in another desktop", "NotShowIn=KDE\n", "GNOME", true},
        {"hidden in another group", "[Desktop Action quit]\nHidden=true\n", "", true},
        {"hidden in a comment", "# Hidden=true\n", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
        fs::create_directories(entry().parent_path());
        std::ofstream(entry()) << "[Desktop Entry]\nType=Application\nExec=velmora\n" << c.keys;
        EXPECT_EQ(item.isEnabled(), c.enabled);
    }
    std::ofstream(entry()) << "Type=Application\nExec=velmora\n"; // no entry group: no entry
    EXPECT_FALSE(item.isEnabled());
}

// An entry in the system's folders starts the program too; the user's own entry overrides it,
// and one marked hidden is how it is turned off.
TEST_F(XdgLoginItemTest, AnEntryOfTheSystemCountsAndIsHiddenToTurnItOff) {
    const test::ScopedEnv systemDirs("XDG_CONFIG_DIRS",
                                     (dir / "etc1").string() + ":" + (dir / "etc2").string());
    const fs::path systemEntry = dir / "etc2" / "autostart" / "com.user.Velmora.desktop";
    fs::create_directories(systemEntry.parent_path());
    std::ofstream(systemEntry) << "[Desktop Entry]\nType=Application\nExec=velmora\n";
    EXPECT_TRUE(item.isEnabled());

    std::string error;
    ASSERT_TRUE(item.unregisterItem(error)) << error;
    EXPECT_FALSE(item.isEnabled());
    EXPECT_NE(readFile(entry()).find("\nHidden=true\n"), std::string::npos);
    EXPECT_TRUE(fs::exists(systemEntry));

    ASSERT_TRUE(item.registerItem(error)) << error;
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(readFile(entry()).find("Hidden"), std::string::npos);
}

TEST_F(XdgLoginItemTest, ExecQuotesAndEscapesThePath) {
    struct Case {
        QString program;
        QString exec;
    };
    const Case cases[] = {
        {"/usr/bin/velmora", R"("/usr/bin/velmora")"},
        {"/home/me/My Apps/velmora", R"("/home/me/My Apps/velmora")"},
        {"/opt/$HOME/a`b", R"("/opt/\\$HOME/a\\`b")"},
        {R"(/opt/say "hi"/v)", R"("/opt/say \\"hi\\"/v")"},
        {R"(/opt/back\slash)", R"("/opt/back\\\\slash")"}, // four: quoting, then string escape
        {"/opt/100%/v", R"("/opt/100%%/v")"},
        {"/opt/line\nbreak", R"("/opt/line\nbreak")"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XdgLoginItem::execArgument(c.program), c.exec) << c.program.toStdString();
    }
}

// An entry of an older install (or a build tree since removed) is written anew for the program
// that runs now; an entry whose program is there, or one turned off, stays as it is.
TEST_F(XdgLoginItemTest, AnEntryWhoseProgramIsGoneIsCorrectedAtStart) {
    const fs::path program = dir / "bin" / "velmora";
    fs::create_directories(program.parent_path());
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    XdgLoginItem running{QString::fromStdString(program.string())};
    struct Case {
        const char* name;
        std::string contents;
        bool corrected;
    };
    const std::string entryStart = "[Desktop Entry]\nType=Application\nName=Velmora\n";
    const Case cases[] = {
        {"a program that is gone", entryStart + "Exec=\"/usr/local/bin/velmora-old\"\n", true},
        {"gone, unquoted, with arguments", entryStart + "Exec=/nonexistent/velmora --x\n", true},
        {"gone, a bare name not on the path", entryStart + "Exec=velmora-nonexistent\n", true},
        {"no Exec at all", entryStart, true},
        {"a program that is there", entryStart + "Exec=\"/bin/sh\"\n", false},
        {"there, unquoted, with arguments", entryStart + "Exec=/bin/sh -c true\n", false},
        {"there, by a bare name", entryStart + "Exec=sh\n", false},
        {"this very program", entryStart + "Exec=\"" + program.string() + "\"\n", false},
        {"turned off", entryStart + "Exec=/nonexistent/velmora\nHidden=true\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::create_directories(entry().parent_path());
        std::ofstream(entry()) << c.contents;
        std::string error;
        ASSERT_TRUE(running.correctStaleEntry(error)) << error;
        const std::string expected =
            c.corrected ? XdgLoginItem::entryContents(QString::fromStdString(program.string()))
                              .toStdString()
                        : c.contents;
        EXPECT_EQ(readFile(entry()), expected);
    }

    // No entry: nothing is written, launching at login stays off.
    fs::remove(entry());
    std::string error;
    ASSERT_TRUE(running.correctStaleEntry(error)) << error;
    EXPECT_FALSE(fs::exists(entry()));
}

TEST_F(XdgLoginItemTest, TheExecProgramIsReadAsALauncherReadsIt) {
    struct Case {
        std::string exec;
        QString program;
    };
    const Case cases[] = {
        {R"("/usr/bin/velmora")", "/usr/bin/velmora"},
        {R"("/home/me/My Apps/velmora" --simulated)", "/home/me/My Apps/velmora"},
        {R"(/usr/bin/velmora --simulated)", "/usr/bin/velmora"},
        {R"(  velmora)", "velmora"},
        // As written in the file: the quoting's backslashes doubled by the string escapes.
        {R"("/opt/\\$HOME/a\\`b")", "/opt/$HOME/a`b"},
        {R"("/opt/say \\"hi\\"/v")", R"(/opt/say "hi"/v)"},
        {R"("/opt/back\\\\slash")", R"(/opt/back\slash)"},
        {R"("/opt/100%%/v")", "/opt/100%/v"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exec);
        const auto parsed = DesktopEntry::parse(
            QByteArray::fromStdString("[Desktop Entry]\nExec=" + c.exec + "\n"));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->execProgram(), c.program);
    }
    // What the entry writes is what a launcher reads back.
    for (const QString& program :
         {QStringLiteral("/opt/a b/$x`\"\\%/v"), QStringLiteral("/usr/bin/velmora")}) {
        const auto written = DesktopEntry::parse(XdgLoginItem::entryContents(program));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->execProgram(), program);
    }
}

TEST_F(XdgLoginItemTest, ConfigHomeFallsBackToTheHomeFolder) {
    const std::string home = (dir / "home").string();
    const test::ScopedEnv homeEnv("HOME", home);
    {
        const test::ScopedEnv unset("XDG_CONFIG_HOME", static_cast<const std::string*>(nullptr));
        EXPECT_EQ(XdgLoginItem::entryPath().toStdString(),
                  home + "/.config/autostart/com.user.Velmora.desktop");
    }
    // A relative value is not a valid base directory and is ignored.
    const test::ScopedEnv relative("XDG_CONFIG_HOME", std::string("relative/config"));
    EXPECT_EQ(XdgLoginItem::entryPath().toStdString(),
              home + "/.config/autostart/com.user.Velmora.desktop");
}

TEST_F(XdgLoginItemTest, AFolderThatCannotBeMadeFailsTheRegister) {
    // A file where the config folder should be: no folder can be made below it, even as root.
    std::ofstream(dir / "config") << "not a folder";
    std::string error;
    EXPECT_FALSE(item.registerItem(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(item.isEnabled());
}

TEST_F(XdgLoginItemTest, AnEntryThatCannotBeRemovedFailsTheUnregister) {
    fs::create_directories(entry() / "inside"); // a folder in the entry's place
    std::string error;
    EXPECT_FALSE(item.unregisterItem(error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::exists(entry() / "inside"));
    EXPECT_FALSE(item.isEnabled()); // a folder is no entry the session would start
}

TEST_F(XdgLoginItemTest, AnUnknownProgramIsNotRegistered) {
    XdgLoginItem unknown{QString()};
    std::string error;
    EXPECT_FALSE(unknown.registerItem(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fs::exists(entry()));
}

} // namespace
} // namespace velmora::platform
