#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace velmora::platform {

// One thread of its own that runs the work queued to it one item at a time, in the order
// queued. Work is handed over under a standard mutex, so a thread checker sees every hand-off
// (it cannot see through Qt's own locking).
class SerialQueue {
public:
    using Work = std::function<void()>;

    SerialQueue();
    ~SerialQueue(); // runs what is queued, then ends the thread
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(Work work);
    // Returns once the work queued so far has run. Not from the queue's own thread.
    void waitUntilIdle();
    bool isCurrentThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Work> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once the rest exists
};

} // namespace velmora::platform
