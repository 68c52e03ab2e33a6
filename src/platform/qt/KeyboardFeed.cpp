#include "platform/qt/KeyboardFeed.h"

#include "model/KeyCode.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace velmora::platform {
KeyboardFeed::KeyboardFeed(sim::Session& session, CapsLockState* capsLock, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_capsLock(capsLock) {
    if (m_capsLock != nullptr) {
        m_capsLocked = m_capsLock->isLocked();
    }
    m_session.setApplicationObserver([this](const sim::Delivery& delivery) {
        if (m_injecting) {
            m_deliveries.push_back(delivery);
        }
    });
    qApp->installEventFilter(this);
}

KeyboardFeed::~KeyboardFeed() {
    qApp->removeEventFilter(this);
    m_session.setApplicationObserver(nullptr);
}

bool KeyboardFeed::eventFilter(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ApplicationStateChange && m_capsLock != nullptr &&
        static_cast<QApplicationStateChangeEvent*>(event)->applicationState() ==
            Qt::ApplicationActive) {
        m_capsLocked = m_capsLock->isLocked();
        return false;
    }
    if (m_delivering || !receiver->isWidgetType() ||
        (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
         type != QEvent::ShortcutOverride)) {
        return false;
    }
    auto* widget = static_cast<QWidget*>(receiver);
    auto* key = static_cast<QKeyEvent*>(event);
    if (isSameEventOnItsWayUp(widget, key)) {
        return m_lastEat;
    }
    const bool eat = handle(widget, key);
    m_lastEvent = key;
    m_lastType = type;
    m_lastKey = key->key();
    m_lastReceiver = widget;
    m_lastEat = eat;
    if (eat && type == QEvent::ShortcutOverride) {
        event->accept(); // the session took the key: no shortcut may act on it
    }
    return eat;
}

bool KeyboardFeed::isSameEventOnItsWayUp(const QWidget* receiver, const QKeyEvent* event) const {
    return event == m_lastEvent && event->type() == m_lastType && event->key() == m_lastKey &&
           m_lastReceiver && receiver->isAncestorOf(m_lastReceiver);
}

bool KeyboardFeed::handle(QWidget* receiver, QKeyEvent* event) {
    const bool press = event->type() != QEvent::KeyRelease;
    if (event->type() == QEvent::KeyPress && m_decidedPress &&
        m_decidedPress->key == event->key() &&
        m_decidedPress->scanCode == event->nativeScanCode()) {
        const bool eat = m_decidedPress->eat;
        m_decidedPress.reset();
        return eat;
    }
    if (!press && event->isAutoRepeat()) {
        return false; // the window system pairs each repeat with a release; the key is still held
    }
    const auto physical = physicalKeyOf(*event);
    if (!physical) {
        return false; // not a key of the vocabulary's keyboard: nothing can act on it
    }
    const Outcome outcome = inject(*physical, press, event->isAutoRepeat());
    const bool eat = !outcome.passedAsIs;
    if (!physical->isSystemKey && physical->code == rawValue(model::KeyCode::capsLock)) {
        keepCapsLockLock(eat);
    }
    if (event->type() == QEvent::ShortcutOverride) {
        m_decidedPress = Decided{event->key(), event->nativeScanCode(), eat};
    }
    deliver(outcome.replacements, receiver);
    return eat;
}

KeyboardFeed::Outcome KeyboardFeed::inject(const PhysicalKey& key, bool press, bool repeat) {
    m_injecting = key;
    m_deliveries.clear();
    sim::Keyboard& keyboard = m_session.keyboard();
    if (key.isSystemKey) {
        press ? (repeat ? keyboard.repeatSystemKey(key.code) : keyboard.pressSystemKey(key.code))
              : keyboard.releaseSystemKey(key.code);
    } else {
        press ? (repeat ? keyboard.autorepeat(key.code) : keyboard.press(key.code))
              : keyboard.release(key.code);
    }
    m_injecting.reset();

    Outcome outcome;
    for (const sim::Delivery& delivery : m_deliveries) {
        const bool sameKey = !key.isSystemKey && delivery.event.keyCode == key.code;
        if (!delivery.posted && (sameKey || key.isSystemKey)) {
            outcome.passedAsIs = true;
        } else if (delivery.event.type == platform::eventType::keyDown ||
                   delivery.event.type == platform::eventType::keyUp) {
            outcome.replacements.push_back(delivery.event);
        }
    }
    return outcome;
}

// The window system has toggled its lock for this press (or release) already: a Caps Lock the
// session took sets it back, one it let through is what the user now has.
void KeyboardFeed::keepCapsLockLock(bool taken) {
    if (m_capsLock == nullptr) {
        return;
    }
    if (!taken) {
        m_capsLocked = m_capsLock->isLocked();
    } else if (m_capsLocked) {
        m_capsLock->setLocked(*m_capsLocked);
    }
}

void KeyboardFeed::deliver(const std::vector<platform::KeyEventRecord>& events, QWidget* fallback) {
    for (const platform::KeyEventRecord& record : events) {
        QWidget* target = QApplication::focusWidget();
        if (target == nullptr) {
            target = fallback;
        }
        if (target == nullptr) {
            return;
        }
        const QtKeyStroke stroke = qtKeyStrokeOf(static_cast<int>(record.keyCode), record.flags);
        const QEvent::Type type =
            record.type == platform::eventType::keyDown ? QEvent::KeyPress : QEvent::KeyRelease;
        QKeyEvent replacement(type, stroke.key, stroke.modifiers, stroke.text, record.isAutorepeat);
        m_delivering = true;
        QCoreApplication::sendEvent(target, &replacement);
        m_delivering = false;
    }
}

} // namespace velmora::platform
