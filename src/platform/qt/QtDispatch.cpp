#include "platform/qt/QtDispatch.h"

#include "platform/posix/Pipe.h"

#include <QPointer>
#include <QSocketNotifier>

#include <unistd.h>

namespace velmora::platform {

QtDispatch::QtDispatch() {
    if (openPipe(m_wake, true)) {
        m_wakeWatch = watchReadable(m_wake[0], [this] { runMainQueue(); });
    }
}

QtDispatch::~QtDispatch() {
    m_background.waitUntilIdle();
    m_wakeWatch.reset();
    for (int& fd : m_wake) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

void QtDispatch::mainAsync(Work work) {
    {
        const std::lock_guard lock(m_mainMutex);
        m_main.push_back(std::move(work));
    }
    // A full pipe already holds a wake-up: nothing is lost when this byte is not written.
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(m_wake[1], &byte, 1);
}

void QtDispatch::runMainQueue() {
    char bytes[256];
    while (::read(m_wake[0], bytes, sizeof bytes) > 0) {
    }
    std::deque<Work> ready;
    {
        const std::lock_guard lock(m_mainMutex);
        ready.swap(m_main);
    }
    // What this work queues runs at the next wake-up, after what is already in the event loop.
    for (Work& work : ready) {
        work();
    }
}

void QtDispatch::backgroundAsync(Work work) {
    m_background.async(std::move(work));
}

Subscription QtDispatch::watchReadable(int fd, Work onReadable) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, &m_mainContext);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [work = std::move(onReadable)] { work(); });
    // The work may end its own watch from inside the notifier's signal: it goes later.
    return Subscription([watch = QPointer<QSocketNotifier>(notifier)] {
        if (watch) {
            watch->setEnabled(false);
            watch->deleteLater();
        }
    });
}

void QtDispatch::waitForBackground() {
    m_background.waitUntilIdle();
}

} // namespace velmora::platform
