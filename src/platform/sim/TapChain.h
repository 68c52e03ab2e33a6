#pragma once

#include "platform/EventServices.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace velmora::sim {

// One event that reached the applications, and whether a program posted it.
struct Delivery {
    platform::KeyEventRecord event;
    bool posted = false;
};

// The session's taps and the road every event takes past them: newest tap first, an active
// tap's swallow ends the road, whatever passes them all reaches the applications end. Posted
// events join the same queue, so they pass every tap again. Events are taken one at a time, in
// order: a callback that posts never re-enters the taps. Both keyboard sessions (the simulated
// one and the device session) run their taps on this, on the main thread.
class TapChain {
public:
    struct TapState {
        std::uint64_t id = 0;
        platform::TapOption option = platform::TapOption::defaultFilter;
        bool isEnabled = false;
        bool isInRunLoop = false;
    };
    using ApplicationEnd = std::function<void(const Delivery&)>;

    // Ids of taps and sources share one counter that only grows.
    std::uint64_t createTap(platform::TapOption option, std::uint64_t eventMask,
                            platform::TapCallback callback, void* userInfo);
    std::optional<std::uint64_t> createSource(std::uint64_t tapId);
    void setSourceInRunLoop(std::uint64_t sourceId, bool inRunLoop);
    void enableTap(std::uint64_t tapId, bool enabled);
    void releaseTap(std::uint64_t tapId);
    void releaseSource(std::uint64_t sourceId);
    // Disables the tap and queues the disable notice for it alone.
    void disableTap(std::uint64_t tapId, std::uint32_t noticeType);

    std::vector<TapState> taps() const; // newest first
    std::optional<std::uint64_t> newestTap(platform::TapOption option) const;
    // Taps that events reach now (enabled, source in the run loop), created at `fromId` or later.
    std::vector<TapState> liveTaps(std::uint64_t fromId = 0) const;
    std::uint64_t nextId() const { return m_nextId; }

    void hardwareEvent(const platform::KeyEventRecord& event);
    void post(const platform::KeyEventRecord& event);
    void setApplicationEnd(ApplicationEnd end) { m_applications = std::move(end); }

private:
    struct Tap {
        std::uint64_t id;
        platform::TapOption option;
        std::uint64_t mask;
        platform::TapCallback callback;
        void* userInfo;
        bool enabled = false;
    };
    struct Source {
        std::uint64_t id;
        std::uint64_t tapId;
        bool inRunLoop = false;
    };
    struct Pending {
        platform::KeyEventRecord event;
        bool posted = false;
        std::optional<std::uint64_t> noticeFor; // a disable notice for this tap only
    };

    void enqueue(Pending item);
    void process(const Pending& item);
    bool isInRunLoop(std::uint64_t tapId) const;
    bool receives(const Tap& tap, std::uint32_t type) const;
    Tap* findTap(std::uint64_t id);

    std::uint64_t m_nextId = 1;
    std::vector<Tap> m_taps; // head first
    std::vector<Source> m_sources;
    std::deque<Pending> m_queue;
    bool m_processing = false;
    ApplicationEnd m_applications;
};

} // namespace velmora::sim
