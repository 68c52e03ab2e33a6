#pragma once

#include "platform/Dispatch.h"
#include "platform/posix/SerialQueue.h"

#include <QObject>

#include <deque>
#include <mutex>

namespace velmora::platform {

// The main queue runs in the Qt event loop of the thread that made this object; the background
// queue is one thread of its own, so its work runs one item at a time in the order queued.
//
// Work reaches either queue under a standard mutex, and the main thread is woken through a pipe,
// so a thread checker sees each hand-off: it cannot see through Qt's own locking.
class QtDispatch : public Dispatch {
public:
    QtDispatch();
    ~QtDispatch() override; // waits for the background work, queued and in progress
    QtDispatch(const QtDispatch&) = delete;
    QtDispatch& operator=(const QtDispatch&) = delete;

    void mainAsync(Work work) override;
    void backgroundAsync(Work work) override;
    Subscription watchReadable(int fd, Work onReadable) override;
    void waitForBackground() override;
    // A precise single-shot QTimer of the main thread; the handle deletes it.
    DelayedWork after(std::chrono::milliseconds delay, Work work) override;

private:
    void runMainQueue();

    QObject m_mainContext;
    int m_wake[2] = {-1, -1}; // a byte written to the second wakes the main thread
    Subscription m_wakeWatch;
    std::mutex m_mainMutex;
    std::deque<Work> m_main;
    // Last, so it goes first: the background work, which may queue on the main queue, ends
    // while the main queue still exists.
    SerialQueue m_background;
};

} // namespace velmora::platform
