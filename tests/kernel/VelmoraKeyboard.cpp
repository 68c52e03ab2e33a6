#include "VelmoraKeyboard.h"

#include "AppLines.h"
#include "EventNodeLookup.h"

#include <algorithm>
#include <thread>

namespace velmora::kerneltest {

std::unique_ptr<EventNode> openVelmoraKeyboard(std::string& error) {
    const auto node = waitForEventNode("Velmora", patiently());
    if (!node) {
        error = "Velmora's keyboard did not appear";
        return nullptr;
    }
    return EventNode::open(*node, error);
}

std::vector<InputEvent> readUntilMarker(EventNode& velmora) {
    std::vector<InputEvent> events;
    const Deadline deadline = patiently();
    while (!deadline.passed() && !velmora.gone()) {
        for (const InputEvent& event : velmora.read(1, deadline)) {
            if (event.type == EV_KEY || event.type == EV_SYN) {
                events.push_back(event);
            }
        }
        if (events.size() >= 2 && events[events.size() - 2] == InputEvent{EV_KEY, marker, 0}) {
            break;
        }
    }
    return events;
}

bool reachesOthers(FakeKeyboard& keyboard, EventNode& bystander) {
    keyboard.stroke(marker);
    const std::vector<InputEvent> seen = bystander.pending();
    return std::any_of(seen.begin(), seen.end(), [](const InputEvent& event) {
        return event.type == EV_KEY && event.code == marker;
    });
}

bool waitForGrab(FakeKeyboard& keyboard, EventNode& bystander, EventNode& velmora) {
    const Deadline deadline = patiently();
    while (!deadline.passed()) {
        if (!reachesOthers(keyboard, bystander)) {
            AppLines probe;
            probe.add(readUntilMarker(velmora));
            return probe.lines().size() == 2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

} // namespace velmora::kerneltest
