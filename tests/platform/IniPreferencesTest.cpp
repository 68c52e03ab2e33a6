// The preferences file of the Linux desktop: typed values, the exact bytes of data values, the
// other contents of the file, failures that say so, and the form QSettings reads and writes.
#include "platform/posix/IniPreferences.h"

#include "RecordingConsole.h"
#include "TempDir.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace velmora::platform {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

QString qtPath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Every byte value, and the characters the file's syntax gives a meaning.
std::string everyByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes +
           "\"\\;,= @ByteArray()\x01"
           "5\x01"
           "a" +
           "Zürich ✓";
}

class IniPreferencesTest : public ::testing::Test {
protected:
    test::TempDir dir;
    fs::path file = dir / "prefs.ini";
    test::RecordingConsole console;
};

TEST_F(IniPreferencesTest, ValuesKeepTheirTypeAcrossInstances) {
    const std::string bytes("[{\"id\":\"x\"}]\0tail", 17);
    {
        IniPreferences preferences(file, console);
        int writes = 0;
        auto subscription = preferences.observe([&] { ++writes; });
        preferences.setData("Velmora.Mappings", bytes);
        preferences.setBoolean("Velmora.ShowMenuIcon", false);
        preferences.setNumber("Velmora.LastUpdateCheck", 1766000000.25);
        EXPECT_EQ(writes, 3);
    }
    const IniPreferences reread(file, console); // written at once, nothing waits for exit
    EXPECT_EQ(reread.data("Velmora.Mappings"), bytes);
    EXPECT_EQ(reread.boolean("Velmora.ShowMenuIcon"), false);
    EXPECT_EQ(reread.number("Velmora.LastUpdateCheck"), 1766000000.25);
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(IniPreferencesTest, MissingKeysAndValuesOfAnotherTypeReadAsAbsent) {
    IniPreferences preferences(file, console);
    preferences.setData("data", "bytes");
    preferences.setBoolean("flag", true);
    preferences.setNumber("number", 3.5);
    {
        QSettings other(qtPath(file), QSettings::IniFormat); // what another writer may have left
        other.setValue("text", QStringLiteral("yes"));
        other.setValue("list", QStringList{"1", "2"});
    }
    const IniPreferences reread(file, console);
    EXPECT_EQ(reread.boolean("missing"), std::nullopt);
    EXPECT_EQ(reread.boolean("data"), std::nullopt);
    EXPECT_EQ(reread.number("data"), std::nullopt);
    EXPECT_EQ(reread.boolean("number"), std::nullopt);
    EXPECT_EQ(reread.boolean("text"), std::nullopt);
    EXPECT_EQ(reread.number("text"), std::nullopt);
    EXPECT_EQ(reread.number("list"), std::nullopt);
    EXPECT_EQ(reread.data("list"), std::nullopt);
    // Text is data as QSettings hands it over: its bytes.
    EXPECT_EQ(reread.data("text"), "yes");
    EXPECT_EQ(reread.data("flag"), "true");
    EXPECT_EQ(reread.data("number"), "3.5");
}

// The forms a data value takes in files written by hand or by other programs, as QSettings
// reads them; what cannot be data still has a stored form to keep.
TEST_F(IniPreferencesTest, DataReadsAsQSettingsReadsItAndEveryValueHasAStoredForm) {
    struct Case {
        const char* line;
        std::optional<std::string> data;
        std::string storedForm;
    };
    const Case cases[] = {
        {R"-(v="@ByteArray([1])")-", "[1]", "@ByteArray([1])"},
        {R"-(v=@ByteArray([1]))-", "[1]", "@ByteArray([1])"},
        {R"-(v="[1, 2]")-", "[1, 2]", "[1, 2]"},
        {R"-(v=@ByteArray([1,2]))-", std::nullopt, "@ByteArray([1,2])"},
        {R"-(v="@ByteArray([1]) ")-", "@ByteArray([1]) ", "@ByteArray([1]) "},
        {R"-(v="@bytearray([1])")-", "@bytearray([1])", "@bytearray([1])"},
        {R"-(v=@String([1]))-", "[1]", "@String([1])"},
        {R"-(v=@@ByteArray(x))-", "@ByteArray(x)", "@@ByteArray(x)"},
        {R"-(v=@Variant(\0\0\0\x7f))-", std::nullopt, std::string("@Variant(\0\0\0\x7f)", 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile(file, std::string("[General]\n") + c.line + "\n");
        const IniPreferences preferences(file, console);
        EXPECT_EQ(preferences.data("v"), c.data);
        EXPECT_EQ(preferences.storedForm("v"), c.storedForm);
    }
    EXPECT_EQ(IniPreferences(file, console).storedForm("missing"), std::nullopt);
}

// A byte order mark, as some editors write one, is skipped before the first key and kept.
TEST_F(IniPreferencesTest, AByteOrderMarkBeforeTheFirstKeyIsSkipped) {
    for (const char* start : {"\xEF\xBB\xBF[General]\n", "\xEF\xBB\xBF"}) {
        SCOPED_TRACE(start);
        writeFile(file, std::string(start) + "Velmora.ShowMenuIcon=false\n");
        IniPreferences preferences(file, console);
        EXPECT_EQ(preferences.boolean("Velmora.ShowMenuIcon"), false);
        EXPECT_EQ(preferences.keys(), std::vector<std::string>{"Velmora.ShowMenuIcon"});
        preferences.setNumber("Velmora.LastUpdateCheck", 5);
        EXPECT_EQ(contents(file),
                  std::string(start) + "Velmora.ShowMenuIcon=false\nVelmora.LastUpdateCheck=5\n");
    }
}

TEST_F(IniPreferencesTest, NumbersKeepEveryValueTheyCanHold) {
    const double numbers[] = {0,     -1.5,   1766000000.25,
                              1e300, 5e-324, std::numeric_limits<double>::infinity()};
    IniPreferences preferences(file, console);
    for (const double number : numbers) {
        preferences.setNumber("n", number);
        EXPECT_EQ(IniPreferences(file, console).number("n"), number);
    }
    preferences.setNumber("n", std::numeric_limits<double>::quiet_NaN());
    const auto nan = IniPreferences(file, console).number("n");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
}

// A file QSettings wrote (as earlier versions of Velmora did) reads the same, and QSettings
// reads what these preferences write.
TEST_F(IniPreferencesTest, SharesItsFormWithQSettings) {
    const std::string bytes = everyByte();
    {
        QSettings qt(qtPath(file), QSettings::IniFormat);
        qt.setValue("Velmora.Mappings", QByteArray::fromStdString(bytes));
        qt.setValue("Velmora.ShowMenuIcon", false);
        qt.setValue("Velmora.LastUpdateCheck", 1766000000.25);
        qt.setValue("ConfigWindow", QByteArray("\x01\xd9\xd0\xcb\x00\x03", 6));
    }
    const IniPreferences fromQt(file, console);
    EXPECT_EQ(fromQt.data("Velmora.Mappings"), bytes);
    EXPECT_EQ(fromQt.boolean("Velmora.ShowMenuIcon"), false);
    EXPECT_EQ(fromQt.number("Velmora.LastUpdateCheck"), 1766000000.25);
    EXPECT_EQ(fromQt.data("ConfigWindow"), std::string("\x01\xd9\xd0\xcb\x00\x03", 6));

    const fs::path ours = dir / "ours.ini";
    {
        IniPreferences preferences(ours, console);
        preferences.setData("Velmora.Mappings", bytes);
        preferences.setBoolean("Velmora.ShowMenuIcon", true);
        preferences.setNumber("Velmora.LastUpdateCheck", 1766000000.25);
    }
    const QSettings qt(qtPath(ours), QSettings::IniFormat);
    EXPECT_EQ(qt.value("Velmora.Mappings").toByteArray().toStdString(), bytes);
    EXPECT_EQ(qt.value("Velmora.ShowMenuIcon").toString(), QStringLiteral("true"));
    EXPECT_EQ(qt.value("Velmora.LastUpdateCheck").toDouble(), 1766000000.25);
}

// A stored document with UTF-8 in it, as a user or another program may have left it in the
// file: its bytes read exactly, and a write of another key leaves every other line as it was.
TEST_F(IniPreferencesTest, AWriteChangesOnlyTheLineOfItsKey) {
    const std::string document = R"([{"note":"Zürich ✓","id":"x"}])";
    const std::string before = "; kept by hand\n"
                               "[General]\n"
                               "Velmora.Mappings=\"@ByteArray(" +
                               std::string(R"([{\"note\":\"Zürich ✓\",\"id\":\"x\"}])") +
                               ")\"\n"
                               "Velmora.ShowMenuIcon = true ; spaced\n"
                               "Other.Text=Zürich ✓\n"
                               "\n"
                               "[Elsewhere]\n"
                               "key=value\n";
    writeFile(file, before);
    IniPreferences preferences(file, console);
    EXPECT_EQ(preferences.data("Velmora.Mappings"), document);
    EXPECT_EQ(preferences.boolean("Velmora.ShowMenuIcon"), true);

    preferences.setNumber("Velmora.LastUpdateCheck", 1800000000);
    std::string expected = before;
    expected.insert(expected.find("\n\n[Elsewhere]") + 1, "Velmora.LastUpdateCheck=1800000000\n");
    EXPECT_EQ(contents(file), expected);

    preferences.setBoolean("Velmora.ShowMenuIcon", false);
    expected.replace(expected.find("Velmora.ShowMenuIcon = true ; spaced"),
                     std::string_view("Velmora.ShowMenuIcon = true ; spaced").size(),
                     "Velmora.ShowMenuIcon=false");
    EXPECT_EQ(contents(file), expected);
    EXPECT_EQ(IniPreferences(file, console).data("Velmora.Mappings"), document);
}

TEST_F(IniPreferencesTest, AWriteKeepsWhatAnotherWriterChangedMeanwhile) {
    IniPreferences preferences(file, console);
    preferences.setBoolean("Velmora.ShowMenuIcon", false);
    {
        IniPreferences other(file, console);
        other.setData("ConfigWindow", "frame");
    }
    preferences.setNumber("Velmora.LastUpdateCheck", 5);
    const IniPreferences reread(file, console);
    EXPECT_EQ(reread.data("ConfigWindow"), "frame");
    EXPECT_EQ(reread.boolean("Velmora.ShowMenuIcon"), false);
    EXPECT_EQ(reread.number("Velmora.LastUpdateCheck"), 5);
}

TEST_F(IniPreferencesTest, ListsAndRemovesKeysOfGeneralOnly) {
    writeFile(file, "[General]\nkept=1\ngone=2\n\n[Elsewhere]\ngone=3\n");
    IniPreferences preferences(file, console);
    preferences.setBoolean("added", true);
    EXPECT_EQ(preferences.keys(), (std::vector<std::string>{"kept", "gone", "added"}));

    preferences.remove("gone");
    preferences.remove("never there");
    EXPECT_EQ(preferences.keys(), (std::vector<std::string>{"kept", "added"}));
    EXPECT_EQ(contents(file), "[General]\nkept=1\nadded=true\n\n[Elsewhere]\ngone=3\n");
    EXPECT_EQ(IniPreferences(file, console).keys(), (std::vector<std::string>{"kept", "added"}));
}

// Pruning thousands of keys is one write of the file, and one notice.
TEST_F(IniPreferencesTest, RemovesManyKeysInOneWrite) {
    std::string lines = "[General]\nkept=1\n";
    std::vector<std::string> gone;
    for (int i = 0; i < 3000; ++i) {
        gone.push_back("gone." + std::to_string(i));
        lines += gone.back() + "=x\n";
    }
    writeFile(file, lines + "\n[Elsewhere]\ngone.1=y\n");
    IniPreferences preferences(file, console);
    int notices = 0;
    const auto subscription = preferences.observe([&] { ++notices; });
    preferences.removeAll(gone);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(contents(file), "[General]\nkept=1\n\n[Elsewhere]\ngone.1=y\n");
    EXPECT_EQ(preferences.keys(), std::vector<std::string>{"kept"});
}

// A FIFO would keep the start waiting for a writer; a folder or a device is no settings file
// either. Each says so, the session runs on the defaults and nothing replaces it.
TEST_F(IniPreferencesTest, ASettingsFileThatIsNoRegularFileIsRefused) {
    const fs::path fifo = dir / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder.ini");
    for (const fs::path& path : {fifo, dir / "folder.ini", fs::path("/dev/zero")}) {
        SCOPED_TRACE(path.string());
        console.clear();
        IniPreferences preferences(path, console);
        EXPECT_EQ(console.lines(),
                  std::vector<std::string>{"Preferences: Cannot read " + path.string() +
                                           ": not a regular file; using the defaults"});
        EXPECT_EQ(preferences.boolean("Velmora.ShowMenuIcon"), std::nullopt);
        preferences.setBoolean("Velmora.ShowMenuIcon", false);
        EXPECT_EQ(preferences.boolean("Velmora.ShowMenuIcon"), false);
        EXPECT_EQ(console.lines().back(),
                  "Preferences: Failed to write " + path.string() + ": not a regular file");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(dir / "folder.ini"));
}

// A settings file kept elsewhere and linked into place stays a link: the write goes to the file
// it leads to, through a relative link and a chain of them alike.
TEST_F(IniPreferencesTest, AWriteGoesThroughALinkToItsTarget) {
    fs::create_directories(dir / "dotfiles");
    writeFile(dir / "dotfiles" / "velmora.ini", "[General]\nkept=1\n");
    fs::permissions(dir / "dotfiles" / "velmora.ini",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink("dotfiles/velmora.ini", dir / "middle.ini");
    fs::create_symlink(dir / "middle.ini", file);
    IniPreferences preferences(file, console);
    EXPECT_EQ(preferences.data("kept"), "1");
    preferences.setBoolean("Velmora.ShowMenuIcon", false);
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_TRUE(fs::is_symlink(dir / "middle.ini"));
    EXPECT_EQ(contents(dir / "dotfiles" / "velmora.ini"),
              "[General]\nkept=1\nVelmora.ShowMenuIcon=false\n");
    EXPECT_EQ(fs::status(dir / "dotfiles" / "velmora.ini").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "dotfiles"), {}), 1);
    EXPECT_TRUE(console.lines().empty());
}

TEST_F(IniPreferencesTest, MakesTheFoldersOfANewFile) {
    const fs::path nested = dir / "config" / "Velmora" / "com.user.Velmora.ini";
    IniPreferences preferences(nested, console);
    preferences.setBoolean("Velmora.ShowMenuIcon", false);
    EXPECT_EQ(contents(nested), "[General]\nVelmora.ShowMenuIcon=false\n");
    EXPECT_EQ(fs::status(dir / "config").permissions(), fs::perms::owner_all);
    EXPECT_TRUE(console.lines().empty());
}

// A read-only file (or one that cannot be made) loses no change silently: each failed write
// prints one line with the file and the reason, the session goes on with its values, and the
// first write that succeeds saves them all.
TEST_F(IniPreferencesTest, AFailedWriteSaysSoAndTheSessionGoesOn) {
    writeFile(file, "[General]\nVelmora.ShowMenuIcon=true\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    IniPreferences preferences(file, console);
    preferences.setBoolean("Velmora.CapsLockHIDRemapped", true);
    preferences.setBoolean("Velmora.ShowMenuIcon", false);

    const std::string line =
        "Preferences: Failed to write " + file.string() + ": Permission denied";
    EXPECT_EQ(console.lines(), (std::vector<std::string>{line, line}));
    EXPECT_EQ(contents(file), "[General]\nVelmora.ShowMenuIcon=true\n");
    EXPECT_EQ(preferences.boolean("Velmora.CapsLockHIDRemapped"), true);
    EXPECT_EQ(preferences.boolean("Velmora.ShowMenuIcon"), false);

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    preferences.setNumber("Velmora.LastUpdateCheck", 5);
    const IniPreferences reread(file, console);
    EXPECT_EQ(reread.boolean("Velmora.CapsLockHIDRemapped"), true);
    EXPECT_EQ(reread.boolean("Velmora.ShowMenuIcon"), false);
    EXPECT_EQ(reread.number("Velmora.LastUpdateCheck"), 5);
    EXPECT_EQ(console.lines().size(), 2U);
}

TEST_F(IniPreferencesTest, AFileThatCannotBeMadeSaysWhy) {
    writeFile(dir / "plain", "not a folder");
    const fs::path inside = dir / "plain" / "prefs.ini";
    IniPreferences preferences(inside, console);
    preferences.setBoolean("Velmora.ShowMenuIcon", false);
    EXPECT_EQ(console.lines(), std::vector<std::string>{"Preferences: Failed to write " +
                                                        inside.string() + ": Not a directory"});
    EXPECT_EQ(preferences.boolean("Velmora.ShowMenuIcon"), false);
}

} // namespace
} // namespace velmora::platform
