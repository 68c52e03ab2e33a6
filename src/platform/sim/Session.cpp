#include "platform/sim/Session.h"

namespace velmora::sim {

using platform::KeyEventRecord;
using platform::RunLoopSource;
using platform::TapOption;
using platform::TapPort;

Session::Session(SessionOptions options)
    : m_clock(options.clock != nullptr ? *options.clock : m_stillClock)
    , m_hid(options.hidStateFile ? HidLayer(*options.hidStateFile) : HidLayer())
    , m_keyboard([this](const KeyEventRecord& event) { hardwareEvent(event); }, m_hid)
    , m_trusted(options.trusted)
    , m_recordsDeliveries(options.recordsDeliveries) {
    m_chain.setApplicationEnd([this](const Delivery& delivery) { deliver(delivery); });
}

Session::~Session() = default;

std::optional<TapPort> Session::createTap(TapOption option, std::uint64_t eventMask,
                                          platform::TapCallback callback, void* userInfo) {
    if (!m_trusted || callback == nullptr) {
        return std::nullopt;
    }
    return TapPort(*this, m_chain.createTap(option, eventMask, callback, userInfo));
}

std::optional<RunLoopSource> Session::createRunLoopSource(const TapPort& tap) {
    if (m_sourceCreationFails) {
        return std::nullopt;
    }
    const auto id = m_chain.createSource(tap.id());
    return id ? std::optional(RunLoopSource(*this, *id)) : std::nullopt;
}

void Session::addToMainRunLoop(const RunLoopSource& source) {
    m_chain.setSourceInRunLoop(source.id(), true);
}

void Session::removeFromMainRunLoop(const RunLoopSource& source) {
    m_chain.setSourceInRunLoop(source.id(), false);
}

void Session::enableTap(const TapPort& tap, bool enabled) {
    m_chain.enableTap(tap.id(), enabled);
}

std::optional<KeyEventRecord> Session::createKeyboardEvent(std::uint16_t keyCode, bool keyDown) {
    if (m_eventCreationFails) {
        return std::nullopt;
    }
    KeyEventRecord event;
    event.type = keyDown ? platform::eventType::keyDown : platform::eventType::keyUp;
    event.keyCode = keyCode;
    event.timestamp = m_clock.now();
    if (m_createdCarryHeldFlags) {
        event.flags = m_keyboard.modifierFlags();
    }
    return event;
}

void Session::post(const KeyEventRecord& event) {
    m_chain.post(event);
}

void Session::hardwareEvent(const KeyEventRecord& event) {
    KeyEventRecord item = event;
    item.timestamp = m_clock.now();
    if (m_conversionFails && event.type == platform::eventType::systemDefined) {
        item.system.reset();
    }
    m_chain.hardwareEvent(item);
}

void Session::disableTap(std::uint64_t tapId, std::uint32_t noticeType) {
    m_chain.disableTap(tapId, noticeType);
}

void Session::releaseTap(std::uint64_t id) {
    m_chain.releaseTap(id);
}

void Session::releaseSource(std::uint64_t id) {
    m_chain.releaseSource(id);
}

void Session::deliver(const Delivery& delivery) {
    if (m_recordsDeliveries) {
        m_delivered.push_back(delivery);
    }
    if (m_observer) {
        m_observer(delivery);
    }
}

} // namespace velmora::sim
