#pragma once

#include "platform/ChangeSignal.h"
#include "platform/KeyEventRecord.h"

#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora::platform {

class EventServices;
struct TapTag;
struct SourceTag;

enum class TapOption { defaultFilter, listenOnly };
enum class TapResult { pass, swallow };

// Runs on the main thread for every event the tap receives; a listen-only tap's answer is
// ignored. userInfo is the pointer given at creation (may be null).
using TapCallback = TapResult (*)(const KeyEventRecord& event, void* userInfo);

// Owning handle of a platform object (a tap port or a run loop source); releasing the handle
// releases the object, like the last CFRelease.
template <typename Tag> class ServiceHandle {
public:
    ServiceHandle(EventServices& services, std::uint64_t id)
        : m_services(&services)
        , m_id(id) {}
    ServiceHandle(ServiceHandle&& other) noexcept
        : m_services(std::exchange(other.m_services, nullptr))
        , m_id(other.m_id) {}
    ServiceHandle& operator=(ServiceHandle&& other) noexcept {
        if (this != &other) {
            release();
            m_services = std::exchange(other.m_services, nullptr);
            m_id = other.m_id;
        }
        return *this;
    }
    ServiceHandle(const ServiceHandle&) = delete;
    ServiceHandle& operator=(const ServiceHandle&) = delete;
    ~ServiceHandle() { release(); }

    std::uint64_t id() const { return m_id; }

private:
    void release();

    EventServices* m_services;
    std::uint64_t m_id;
};

using TapPort = ServiceHandle<TapTag>;
using RunLoopSource = ServiceHandle<SourceTag>;

// The least Velmora needs of the platform's keyboard event services: session taps on the main
// run loop, and creating and posting keyboard events.
class EventServices {
public:
    virtual ~EventServices() = default;

    // A session tap, inserted at the head (it sees events before older taps). None when the
    // process is not trusted for Accessibility.
    virtual std::optional<TapPort> createTap(TapOption option, std::uint64_t eventMask,
                                             TapCallback callback, void* userInfo) = 0;
    virtual std::optional<RunLoopSource> createRunLoopSource(const TapPort& tap) = 0;
    virtual void addToMainRunLoop(const RunLoopSource& source) = 0;
    virtual void removeFromMainRunLoop(const RunLoopSource& source) = 0;
    virtual void enableTap(const TapPort& tap, bool enabled) = 0;

    // A keyboard event as the platform creates it (no source); none when creation fails.
    virtual std::optional<KeyEventRecord> createKeyboardEvent(std::uint16_t keyCode,
                                                              bool keyDown) = 0;
    // Posts at the HID tap location: the event enters the stream ahead of every session tap.
    virtual void post(const KeyEventRecord& event) = 0;

    // What the session tells besides events, on the main thread. The user ended interception
    // from the keyboard itself (a platform's emergency way out): the taps no longer see events.
    [[nodiscard]] Subscription observeInterruption(ChangeSignal::Observer observer) {
        return m_interrupted.subscribe(std::move(observer));
    }
    // A keyboard appeared (plugged in, reconnected, woken): the HID layer's user key mapping
    // may not be set on it yet.
    [[nodiscard]] Subscription observeKeyboardAdded(ChangeSignal::Observer observer) {
        return m_keyboardAdded.subscribe(std::move(observer));
    }

protected:
    template <typename Tag> friend class ServiceHandle;
    virtual void releaseTap(std::uint64_t id) = 0;
    virtual void releaseSource(std::uint64_t id) = 0;

    void notifyInterrupted() const { m_interrupted.notify(); }
    void notifyKeyboardAdded() const { m_keyboardAdded.notify(); }

private:
    ChangeSignal m_interrupted;
    ChangeSignal m_keyboardAdded;
};

template <typename Tag> void ServiceHandle<Tag>::release() {
    if (m_services == nullptr) {
        return;
    }
    EventServices* services = std::exchange(m_services, nullptr);
    if constexpr (std::is_same_v<Tag, TapTag>) {
        services->releaseTap(m_id);
    } else {
        services->releaseSource(m_id);
    }
}

} // namespace velmora::platform
