#include "FakeDesktop.h"
#include "TempDir.h"
#include "platform/qt/QtDispatch.h"
#include "platform/qt/QtWorkspace.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <atomic>
#include <numeric>

namespace velmora::platform {
namespace {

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

TEST(QtDispatchTest, DelayedWorkRunsOnceInOrderOfDueTimeUnlessItsHandleWent) {
    using namespace std::chrono_literals;
    QEventLoop loop;
    std::vector<int> order;
    DelayedWork outliving;
    {
        QtDispatch dispatch;
        DelayedWork cancelled = dispatch.after(5ms, [&] { order.push_back(-1); });
        const DelayedWork last = dispatch.after(30ms, [&] {
            order.push_back(3);
            loop.quit();
        });
        const DelayedWork first = dispatch.after(10ms, [&] { order.push_back(1); });
        const DelayedWork tieA = dispatch.after(20ms, [&] { order.push_back(2); });
        const DelayedWork tieB = dispatch.after(20ms, [&] { order.push_back(22); });
        cancelled.cancel();
        QTimer::singleShot(60s, &loop, [&] { loop.quit(); }); // only a safety net
        loop.exec();
        EXPECT_EQ(order, (std::vector<int>{1, 2, 22, 3}));
        // Pending work dies with its queues; its handle, kept beyond them, is harmless.
        outliving = dispatch.after(1ms, [&] { order.push_back(-2); });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(order.size(), 4U);
}

QStringList warnings;
void recordWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtWarningMsg) {
        warnings.append(message);
    }
}

// Where the desktop has no web browser, a click on a link tells the user so in an alert that
// shows the address and copies it on request; Qt's line on standard output is not printed.
TEST(QtWorkspaceTest, WithoutABrowserTheAlertGivesTheAddressToCopy) {
    const test::TempDir emptyPath;
    const test::ScopedEnv path("PATH", emptyPath.path().string());
    const test::ScopedEnv browser("BROWSER", nullptr);
    const test::ScopedEnv defaultBrowser("DEFAULT_BROWSER", nullptr);
    const test::ScopedEnv desktop("XDG_CURRENT_DESKTOP", nullptr);
    const test::ScopedEnv session("DESKTOP_SESSION", nullptr);
    const std::string address = "https://velmora.test/download?v=9.0";
    ASSERT_FALSE(QDesktopServices::openUrl(QUrl(QString::fromStdString(address))))
        << "this desktop opens links after all";
    for (const std::size_t answer : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(answer == 0 ? "Copy Address" : "OK");
        QGuiApplication::clipboard()->clear();
        warnings.clear();
        test::FakeAlerts alerts(answer);
        QtWorkspace workspace(alerts);
        const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
        EXPECT_FALSE(workspace.openURL(address));
        qInstallMessageHandler(previous);

        EXPECT_TRUE(warnings.filter("web browser").isEmpty()) << warnings.join("; ").toStdString();
        ASSERT_EQ(alerts.shown.size(), 1u);
        const Alert& alert = alerts.shown.front();
        EXPECT_EQ(alert.messageText, "The Address Could Not Be Opened");
        EXPECT_NE(alert.informativeText.find("\n\n" + address), std::string::npos);
        EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Copy Address", "OK"}));
        EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
                  answer == 0 ? address : std::string());
    }
    test::FakeAlerts alerts;
    QtWorkspace workspace(alerts);
    EXPECT_FALSE(workspace.openURL("not a url ::"));
    EXPECT_TRUE(alerts.shown.empty()); // nothing the user could open anyway
}

} // namespace
} // namespace velmora::platform
