#include "platform/qt/QtDispatch.h"

#include "platform/posix/Pipe.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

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

DelayedWork QtDispatch::after(std::chrono::milliseconds delay, Work work) {
    auto* timer = new QTimer(&m_mainContext);
    timer->setSingleShot(true);
    // Precise: a coarse timer may move its due time, and two asked in order may then swap.
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, work = std::move(work)] {
        timer->deleteLater(); // before the work, which may end the dispatch's own loop
        work();
    });
    timer->start(delay);
    // The work may drop its own handle while it runs: the timer goes later, not now.
    return DelayedWork([watch = QPointer<QTimer>(timer)] {
        if (watch) {
            watch->stop();
            watch->deleteLater();
        }
    });
}

void QtDispatch::waitForBackground() {
    m_background.waitUntilIdle();
}

} // namespace velmora::platform
