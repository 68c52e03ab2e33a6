#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <functional>
#include <memory>

namespace velmora::ui {

// Turns SIGINT and SIGTERM into a call on the main thread, so a program told to stop runs the
// same termination sequence as Quit (and never leaves Caps Lock remapped).
class UnixSignals : public QObject {
public:
    explicit UnixSignals(std::function<void()> onTerminate, QObject* parent = nullptr);
    ~UnixSignals() override;

private:
    std::function<void()> m_onTerminate;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace velmora::ui
