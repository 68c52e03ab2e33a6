#include "platform/sim/TapChain.h"

#include <algorithm>
#include <array>

namespace velmora::sim {

using platform::KeyEventRecord;
using platform::TapOption;
using platform::TapResult;

std::uint64_t TapChain::createTap(TapOption option, std::uint64_t eventMask,
                                  platform::TapCallback callback, void* userInfo) {
    const std::uint64_t id = m_nextId++;
    m_taps.insert(m_taps.begin(), Tap{id, option, eventMask, callback, userInfo});
    return id;
}

std::optional<std::uint64_t> TapChain::createSource(std::uint64_t tapId) {
    if (findTap(tapId) == nullptr) {
        return std::nullopt;
    }
    const std::uint64_t id = m_nextId++;
    m_sources.push_back(Source{id, tapId});
    return id;
}

void TapChain::setSourceInRunLoop(std::uint64_t sourceId, bool inRunLoop) {
    for (Source& entry : m_sources) {
        if (entry.id == sourceId) {
            entry.inRunLoop = inRunLoop;
        }
    }
}

void TapChain::enableTap(std::uint64_t tapId, bool enabled) {
    if (Tap* entry = findTap(tapId)) {
        entry->enabled = enabled;
    }
}

void TapChain::releaseTap(std::uint64_t tapId) {
    std::erase_if(m_taps, [tapId](const Tap& tap) { return tap.id == tapId; });
    std::erase_if(m_sources, [tapId](const Source& source) { return source.tapId == tapId; });
}

void TapChain::releaseSource(std::uint64_t sourceId) {
    std::erase_if(m_sources, [sourceId](const Source& source) { return source.id == sourceId; });
}

void TapChain::disableTap(std::uint64_t tapId, std::uint32_t noticeType) {
    if (Tap* tap = findTap(tapId)) {
        tap->enabled = false;
        KeyEventRecord notice;
        notice.type = noticeType;
        enqueue({notice, false, tapId});
    }
}

std::vector<TapChain::TapState> TapChain::taps() const {
    std::vector<TapState> states;
    for (const Tap& tap : m_taps) {
        states.push_back({tap.id, tap.option, tap.enabled, isInRunLoop(tap.id)});
    }
    return states;
}

std::optional<std::uint64_t> TapChain::newestTap(TapOption option) const {
    for (const Tap& tap : m_taps) {
        if (tap.option == option) {
            return tap.id;
        }
    }
    return std::nullopt;
}

std::vector<TapChain::TapState> TapChain::liveTaps(std::uint64_t fromId) const {
    std::vector<TapState> live;
    for (const TapState& state : taps()) {
        if (state.id >= fromId && state.isEnabled && state.isInRunLoop) {
            live.push_back(state);
        }
    }
    return live;
}

void TapChain::hardwareEvent(const KeyEventRecord& event) {
    enqueue({event, false, std::nullopt});
}

void TapChain::post(const KeyEventRecord& event) {
    enqueue({event, true, std::nullopt});
}

TapChain::Tap* TapChain::findTap(std::uint64_t id) {
    for (Tap& tap : m_taps) {
        if (tap.id == id) {
            return &tap;
        }
    }
    return nullptr;
}

bool TapChain::isInRunLoop(std::uint64_t tapId) const {
    return std::any_of(m_sources.begin(), m_sources.end(),
                       [&](const Source& s) { return s.tapId == tapId && s.inRunLoop; });
}

bool TapChain::receives(const Tap& tap, std::uint32_t type) const {
    if (!tap.enabled || type >= 64 || (tap.mask & (1ULL << type)) == 0) {
        return false;
    }
    return isInRunLoop(tap.id);
}

void TapChain::enqueue(Pending item) {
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

void TapChain::process(const Pending& item) {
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
    if (m_applications) {
        m_applications(Delivery{item.event, item.posted});
    }
}

} // namespace velmora::sim
