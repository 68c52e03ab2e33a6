#include "platform/linux/XdgLoginItem.h"

#include "TempDir.h"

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
    EXPECT_TRUE(item.isEnabled());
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
