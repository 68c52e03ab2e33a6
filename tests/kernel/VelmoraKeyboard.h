#pragma once

#include "EventNode.h"
#include "FakeKeyboard.h"

#include <linux/input.h>
#include <memory>
#include <string>
#include <vector>

namespace velmora::kerneltest {

// Velmora's virtual keyboard as the kernel tests read it.

// Typed to see whether Velmora holds a keyboard, and to mark the end of what a test typed: no
// script uses it and no mapping can name it, so it passes through Velmora as it came.
inline constexpr unsigned marker = KEY_F24;

// The node of Velmora's keyboard once it exists, opened.
std::unique_ptr<EventNode> openVelmoraKeyboard(std::string& error);

// Its keys and frames up to and with the marker's release. The LED changes the console writes
// back to it (a Caps Lock press turns the light on) are left out: they are no key.
std::vector<InputEvent> readUntilMarker(EventNode& velmora);

// Waits until Velmora holds the keyboard: a stroke of the marker no longer reaches its other
// readers (the bystander, who still sees the LEDs the console sets) and comes out of Velmora's
// keyboard instead, which is read up to it.
bool waitForGrab(FakeKeyboard& keyboard, EventNode& bystander, EventNode& velmora);

// Whether the keyboard's other readers get a stroke of the marker, which they do while nobody
// holds it (read at once: the kernel queues a report for every reader before the write returns).
bool reachesOthers(FakeKeyboard& keyboard, EventNode& bystander);

} // namespace velmora::kerneltest
