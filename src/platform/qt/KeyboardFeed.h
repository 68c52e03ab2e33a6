#pragma once

#include "platform/qt/CapsLockState.h"
#include "platform/qt/QtKeyCodes.h"
#include "platform/sim/Session.h"

#include <QObject>
#include <QPointer>

#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace velmora::platform {

// Routes the key events of Velmora's own windows through the simulated session, so that
// interception, recording and the debugger act on them on Linux: each key becomes a hardware
// event; what the session passes unchanged is delivered as it was, what it swallows is eaten,
// and what it posts (or the HID layer turns into another key) reaches the focused widget as a
// new key event. A Caps Lock that the session takes (mapped, or swallowed by a recording)
// leaves the window system's Caps Lock lock as it was before the press.
class KeyboardFeed : public QObject {
public:
    // `capsLock` (optional) must outlive the feed.
    explicit KeyboardFeed(sim::Session& session, CapsLockState* capsLock = nullptr,
                          QObject* parent = nullptr);
    ~KeyboardFeed() override;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    // What the session did with one injected key transition.
    struct Outcome {
        bool passedAsIs = false;
        std::vector<platform::KeyEventRecord> replacements;
    };

    Outcome inject(const PhysicalKey& key, bool press, bool repeat);
    bool handle(QWidget* receiver, QKeyEvent* event);
    void deliver(const std::vector<platform::KeyEventRecord>& events, QWidget* fallback);
    void keepCapsLockLock(bool taken);

    sim::Session& m_session;
    CapsLockState* m_capsLock;
    // The lock as the user last left it: read when Velmora's windows become active (it may have
    // changed elsewhere) and after each Caps Lock that the session let through.
    std::optional<bool> m_capsLocked;
    std::optional<PhysicalKey> m_injecting;
    std::vector<sim::Delivery> m_deliveries;
    bool m_delivering = false;

    // The press already decided when Qt asked whether it overrides a shortcut, so the key press
    // that follows is not injected a second time.
    struct Decided {
        int key;
        quint32 scanCode;
        bool eat;
    };
    std::optional<Decided> m_decidedPress;
    // Qt hands an event the widget ignored to each parent in turn; it is decided once.
    bool isSameEventOnItsWayUp(const QWidget* receiver, const QKeyEvent* event) const;
    const QKeyEvent* m_lastEvent = nullptr;
    QEvent::Type m_lastType = QEvent::None;
    int m_lastKey = 0;
    QPointer<QWidget> m_lastReceiver;
    bool m_lastEat = false;
};

} // namespace velmora::platform
