#include "TempDir.h"
#include "platform/qt/QtDispatch.h"
#include "platform/qt/QtPreferences.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

namespace velmora::platform {
namespace {

TEST(QtPreferencesTest, ValuesKeepTheirTypeAcrossInstances) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir / "prefs.ini").string());
    const std::string bytes("[{\"id\":\"x\"}]\0tail", 17);
    {
        QtPreferences preferences(file);
        int writes = 0;
        auto subscription = preferences.observe([&] { ++writes; });
        preferences.setData("Velmora.Mappings", bytes);
        preferences.setBoolean("Velmora.ShowMenuIcon", false);
        preferences.setNumber("Velmora.LastUpdateCheck", 1766000000.25);
        EXPECT_EQ(writes, 3);
    }
    const QtPreferences reread(file); // written at once, nothing waits for exit
    EXPECT_EQ(reread.data("Velmora.Mappings"), bytes);
    EXPECT_EQ(reread.boolean("Velmora.ShowMenuIcon"), false);
    EXPECT_EQ(reread.number("Velmora.LastUpdateCheck"), 1766000000.25);
}

TEST(QtPreferencesTest, MissingKeysAndValuesOfAnotherTypeReadAsAbsent) {
    test::TempDir dir;
    const QString file = QString::fromStdString((dir / "prefs.ini").string());
    QtPreferences preferences(file);
    preferences.setData("data", "bytes");
    preferences.setBoolean("flag", true);
    preferences.setNumber("number", 3.5);
    {
        QSettings other(file, QSettings::IniFormat); // what another writer may have left
        other.setValue("text", QStringLiteral("yes"));
    }
    const QtPreferences reread(file);
    EXPECT_EQ(reread.boolean("missing"), std::nullopt);
    EXPECT_EQ(reread.data("flag"), std::nullopt);
    EXPECT_EQ(reread.boolean("data"), std::nullopt);
    EXPECT_EQ(reread.number("data"), std::nullopt);
    EXPECT_EQ(reread.boolean("number"), std::nullopt);
    EXPECT_EQ(reread.data("number"), std::nullopt);
    EXPECT_EQ(reread.boolean("text"), std::nullopt);
    EXPECT_EQ(reread.number("text"), std::nullopt);
}

TEST(QtDispatchTest, BackgroundWorkRunsInOrderOffTheMainThreadAndReportsBack) {
    QtDispatch dispatch;
    std::vector<int> order;
    std::atomic<bool> offMain = true;
    const QThread* main = QThread::currentThread();
    for (int i = 0; i < 20; ++i) {
        dispatch.backgroundAsync([&, i] {
            offMain = offMain && QThread::currentThread() != main;
            dispatch.mainAsync([&order, i] { order.push_back(i); });
        });
    }
    dispatch.waitForBackground();
    EXPECT_TRUE(order.empty()); // main-queue work waits for the event loop
    QCoreApplication::processEvents();
    std::vector<int> expected(20);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(offMain);
}

} // namespace
} // namespace velmora::platform
