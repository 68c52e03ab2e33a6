#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velmora::kerneltest {

// One evdev event without its time stamp: what the tests write and compare.
struct InputEvent {
    unsigned type = 0;
    unsigned code = 0;
    int value = 0;

    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

// "EV_KEY KEY_A 1", with libevdev's names, so a failed comparison reads as events.
std::string describe(const InputEvent& event);

// How GoogleTest prints an event (found through the argument's namespace).
void PrintTo(const InputEvent& event, std::ostream* out);

// A key's report as a keyboard sends it: the key event (1 down, 0 up, 2 repeat), then the end
// of the report. The kernel hands a report to readers only at its end.
std::vector<InputEvent> keyReport(unsigned code, int value);

// A press and a release of the key: two reports.
std::vector<InputEvent> keyStroke(unsigned code);

} // namespace velmora::kerneltest
