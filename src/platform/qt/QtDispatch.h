#pragma once

#include "platform/Dispatch.h"

#include <QObject>
#include <QThreadPool>

namespace velmora::platform {

// The main queue is the Qt event loop of the thread that made this object; the background
// queue is a pool of one thread, so its work runs one item at a time in the order queued.
class QtDispatch : public Dispatch {
public:
    QtDispatch();
    ~QtDispatch() override; // waits for the background work in progress

    void mainAsync(Work work) override;
    void backgroundAsync(Work work) override;
    Subscription watchReadable(int fd, Work onReadable) override;
    void waitForBackground() override;

private:
    QObject m_mainContext;
    QThreadPool m_background;
};

} // namespace velmora::platform
