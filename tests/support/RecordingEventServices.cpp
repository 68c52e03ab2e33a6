#include "RecordingEventServices.h"

namespace velmora::test {

std::optional<platform::TapPort> RecordingEventServices::createTap(platform::TapOption,
                                                                   std::uint64_t,
                                                                   platform::TapCallback, void*) {
    ++m_liveHandles;
    return platform::TapPort(*this, m_nextId++);
}

std::optional<platform::RunLoopSource>
RecordingEventServices::createRunLoopSource(const platform::TapPort&) {
    ++m_liveHandles;
    return platform::RunLoopSource(*this, m_nextId++);
}

void RecordingEventServices::enableTap(const platform::TapPort&, bool enabled) {
    if (enabled) {
        ++m_enables;
    }
}

std::optional<platform::KeyEventRecord>
RecordingEventServices::createKeyboardEvent(std::uint16_t keyCode, bool keyDown) {
    if (m_creationFails) {
        return std::nullopt;
    }
    platform::KeyEventRecord event;
    event.type = keyDown ? platform::eventType::keyDown : platform::eventType::keyUp;
    event.keyCode = keyCode;
    event.flags = m_createdFlags;
    return event;
}

void RecordingEventServices::post(const platform::KeyEventRecord& event) {
    ++m_postedCount;
    if (m_keepsPosted) {
        m_posted.push_back(event);
    }
}

} // namespace velmora::test
