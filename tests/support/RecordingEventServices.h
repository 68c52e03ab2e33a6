#pragma once

#include "platform/EventServices.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora::test {

// Event services without a session: taps exist only as handles (the caller runs the callbacks
// itself), created events carry the flags it is told, and posted events are kept for the
// caller to inspect. Creation can be made to fail.
class RecordingEventServices : public platform::EventServices {
public:
    std::optional<platform::TapPort> createTap(platform::TapOption option, std::uint64_t eventMask,
                                               platform::TapCallback callback,
                                               void* userInfo) override;
    std::optional<platform::RunLoopSource>
    createRunLoopSource(const platform::TapPort& tap) override;
    void addToMainRunLoop(const platform::RunLoopSource&) override {}
    void removeFromMainRunLoop(const platform::RunLoopSource&) override {}
    void enableTap(const platform::TapPort&, bool enabled) override;
    std::optional<platform::KeyEventRecord> createKeyboardEvent(std::uint16_t keyCode,
                                                                bool keyDown) override;
    void post(const platform::KeyEventRecord& event) override;

    void setEventCreationFails(bool fails) { m_creationFails = fails; }
    // The flags every created event starts with (a platform may give the held modifiers).
    void setCreatedEventFlags(std::uint64_t flags) { m_createdFlags = flags; }
    // Off: posted events are only counted (a benchmark posts millions).
    void setKeepsPosted(bool keeps) { m_keepsPosted = keeps; }

    std::vector<platform::KeyEventRecord> takePosted() { return std::exchange(m_posted, {}); }
    std::uint64_t postedCount() const { return m_postedCount; }
    int liveHandles() const { return m_liveHandles; }
    int enables() const { return m_enables; }

protected:
    void releaseTap(std::uint64_t) override { --m_liveHandles; }
    void releaseSource(std::uint64_t) override { --m_liveHandles; }

private:
    bool m_creationFails = false;
    bool m_keepsPosted = true;
    std::uint64_t m_createdFlags = 0;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_postedCount = 0;
    int m_liveHandles = 0;
    int m_enables = 0;
    std::vector<platform::KeyEventRecord> m_posted;
};

} // namespace velmora::test
