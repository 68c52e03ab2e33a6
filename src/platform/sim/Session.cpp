#include "platform/sim/Session.h"

#include <algorithm>
#include <array>

namespace velmora::sim {

using platform::KeyEventRecord;
using platform::RunLoopSource;
using platform::TapOption;
using platform::TapPort;
using platform::TapResult;

Session::Session(SessionOptions options)
    : m_hid(options.hidStateFile ? HidLayer(*options.hidStateFile) : HidLayer())
    , m_keyboard(*this, m_hid)
    , m_trusted(options.trusted)
    , m_recordsDeliveries(options.recordsDeliveries) {}

Session::~Session() = default;

std::optional<TapPort> Session::createTap(TapOption option, std::uint64_t eventMask,
                                          platform::TapCallback callback, void* userInfo) {
    if (!m_trusted || callback == nullptr) {
        return std::nullopt;
    }
    const std::uint64_t id = m_nextId++;
    m_taps.insert(m_taps.begin(), Tap{id, option, eventMask, callback, userInfo});
    return TapPort(*this, id);
}

std::optional<RunLoopSource> Session::createRunLoopSource(const TapPort& tap) {
    if (m_sourceCreationFails || findTap(tap.id()) == nullptr) {
        return std::nullopt;
    }
    const std::uint64_t id = m_nextId++;
    m_sources.push_back(Source{id, tap.id()});
    return RunLoopSource(*this, id);
}

void Session::addToMainRunLoop(const RunLoopSource& source) {
    for (Source& entry : m_sources) {
        if (entry.id == source.id()) {
            entry.inRunLoop = true;
        }
    }
}

void Session::removeFromMainRunLoop(const RunLoopSource& source) {
    for (Source& entry : m_sources) {
        if (entry.id == source.id()) {
            entry.inRunLoop = false;
        }
    }
}

void Session::enableTap(const TapPort& tap, bool enabled) {
    if (Tap* entry = findTap(tap.id())) {
        entry->enabled = enabled;
    }
}

std::optional<KeyEventRecord> Session::createKeyboardEvent(std::uint16_t keyCode, bool keyDown) {
    if (m_eventCreationFails) {
        return std::nullopt;
    }
    KeyEventRecord event;
    event.type = keyDown ? platform::eventType::keyDown : platform::eventType::keyUp;
    event.keyCode = keyCode;
    if (m_createdCarryHeldFlags) {
        event.flags = m_keyboard.modifierFlags();
    }
    return event;
}

void Session::post(const KeyEventRecord& event) {
    enqueue({event, true, std::nullopt});
}

void Session::hardwareEvent(const KeyEventRecord& event) {
    Pending item{event, false, std::nullopt};
    if (m_conversionFails && event.type == platform::eventType::systemDefined) {
        item.event.system.reset();
    }
    enqueue(item);
}

void Session::disableTap(std::uint64_t tapId, std::uint32_t noticeType) {
    if (Tap* tap = findTap(tapId)) {
        tap->enabled = false;
        KeyEventRecord notice;
        notice.type = noticeType;
        enqueue({notice, false, tapId});
    }
}

std::vector<Session::TapState> Session::taps() const {
    std::vector<TapState> states;
    for (const Tap& tap : m_taps) {
        const bool inRunLoop =
            std::any_of(m_sources.begin(), m_sources.end(),
                        [&](const Source& s) { return s.tapId == tap.id && s.inRunLoop; });
        states.push_back({tap.id, tap.option, tap.enabled, inRunLoop});
    }
    return states;
}

std::optional<std::uint64_t> Session::newestTap(TapOption option) const {
    for (const Tap& tap : m_taps) {
        if (tap.option == option) {
            return tap.id;
        }
    }
    return std::nullopt;
}

void Session::releaseTap(std::uint64_t id) {
    std::erase_if(m_taps, [id](const Tap& tap) { return tap.id == id; });
    std::erase_if(m_sources, [id](const Source& source) { return source.tapId == id; });
}

void Session::releaseSource(std::uint64_t id) {
    std::erase_if(m_sources, [id](const Source& source) { return source.id == id; });
}

Session::Tap* Session::findTap(std::uint64_t id) {
    for (Tap& tap : m_taps) {
        if (tap.id == id) {
            return &tap;
        }
    }
    return nullptr;
}

bool Session::receives(const Tap& tap, std::uint32_t type) const {
    if (!tap.enabled || type >= 64 || (tap.mask & (1ULL << type)) == 0) {
        return false;
    }
    return std::any_of(m_sources.begin(), m_sources.end(),
                       [&](const Source& s) { return s.tapId == tap.id && s.inRunLoop; });
}

void Session::enqueue(Pending item) {
    m_queue.push_back(std::move(item));
    if (m_processing) {
        return; // the loop below picks it up once the current event is done
    }
    m_processing = true;
    while (!m_queue.empty()) {
        const Pending next = m_queue.front();
        m_queue.pop_front();
        process(next);
    }
    m_processing = false;
}

void Session::process(const Pending& item) {
    if (item.noticeFor) {
        if (const Tap* tap = findTap(*item.noticeFor)) {
            tap->callback(item.event, tap->userInfo);
        }
        return;
    }
    // Callbacks may create or release taps; walk the ids as they were when the event arrived.
    constexpr std::size_t maxTaps = 32;
    std::array<std::uint64_t, maxTaps> ids{};
    const std::size_t count = std::min(m_taps.size(), maxTaps);
    for (std::size_t i = 0; i < count; ++i) {
        ids[i] = m_taps[i].id;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const Tap* tap = findTap(ids[i]);
        if (tap == nullptr || !receives(*tap, item.event.type)) {
            continue;
        }
        const TapResult result = tap->callback(item.event, tap->userInfo);
        if (result == TapResult::swallow && tap->option == TapOption::defaultFilter) {
            return;
        }
    }
    const Delivery delivery{item.event, item.posted};
    if (m_recordsDeliveries) {
        m_delivered.push_back(delivery);
    }
    if (m_observer) {
        m_observer(delivery);
    }
}

} // namespace velmora::sim
