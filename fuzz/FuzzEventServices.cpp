#include "FuzzEventServices.h"

namespace velmora::fuzz {

std::optional<platform::TapPort> FuzzEventServices::createTap(platform::TapOption, std::uint64_t,
                                                              platform::TapCallback, void*) {
    ++m_liveHandles;
    return platform::TapPort(*this, m_nextId++);
}

std::optional<platform::RunLoopSource>
FuzzEventServices::createRunLoopSource(const platform::TapPort&) {
    ++m_liveHandles;
    return platform::RunLoopSource(*this, m_nextId++);
}

void FuzzEventServices::enableTap(const platform::TapPort&, bool enabled) {
    if (enabled) {
        ++m_enables;
    }
}

std::optional<platform::KeyEventRecord>
FuzzEventServices::createKeyboardEvent(std::uint16_t keyCode, bool keyDown) {
    if (m_creationFails) {
        return std::nullopt;
    }
    platform::KeyEventRecord event;
    event.type = keyDown ? platform::eventType::keyDown : platform::eventType::keyUp;
    event.keyCode = keyCode;
    return event;
}

} // namespace velmora::fuzz
