#include "platform/qt/QtDispatch.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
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

} // namespace
} // namespace velmora::platform
