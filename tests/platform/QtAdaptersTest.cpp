#include "platform/qt/QtDispatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTest>
#include <QThread>
#include <QTimer>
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

} // namespace
} // namespace velmora::platform
