#pragma once

#include "InputEvent.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora::kerneltest {

// What applications got from Velmora's virtual keyboard, read back from its evdev stream as the
// simulator's "app:" lines ("app: keyDown b 0x120000"), so that the script cases can be compared
// on a real kernel. Velmora writes one frame (up to a SYN_REPORT) per event that reached the
// applications: a frame with a key in it is that key, with the flags of the modifiers held at
// that moment (those it holds around the key included); a frame of modifier keys alone is one
// flags-changed event per modifier. A Caps Lock press toggles the alpha-shift flag.
class AppLines {
public:
    // Any part of the stream; a frame counts once its SYN_REPORT has come.
    void add(const std::vector<InputEvent>& events);
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    void frame(const std::vector<InputEvent>& events);
    void modifier(const InputEvent& event);
    std::string keyLine(const InputEvent& key) const;
    std::uint64_t flags() const;

    std::vector<InputEvent> m_frame;
    std::set<unsigned> m_heldModifiers;
    bool m_capsLocked = false;
    std::vector<std::string> m_lines;
};

// An expected "app:" line as the device session can show it: without the non-coalesced bit
// (evdev carries no flags), and none for a key the kernel has no code for (nothing can type
// it, and as a target it reaches applications as nothing). Other lines pass unchanged.
std::optional<std::string> asOnDevices(const std::string& line);

} // namespace velmora::kerneltest
