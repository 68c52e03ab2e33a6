#include "InputEvent.h"

#include <libevdev/libevdev.h>

namespace velmora::kerneltest {

namespace {

std::string nameOr(const char* name, unsigned number) {
    return name != nullptr ? std::string(name) : std::to_string(number);
}

} // namespace

std::string describe(const InputEvent& event) {
    return nameOr(libevdev_event_type_get_name(event.type), event.type) + " " +
           nameOr(libevdev_event_code_get_name(event.type, event.code), event.code) + " " +
           std::to_string(event.value);
}

void PrintTo(const InputEvent& event, std::ostream* out) {
    *out << describe(event);
}

std::vector<InputEvent> keyReport(unsigned code, int value) {
    return {{EV_KEY, code, value}, {EV_SYN, SYN_REPORT, 0}};
}

std::vector<InputEvent> keyStroke(unsigned code) {
    std::vector<InputEvent> events = keyReport(code, 1);
    const std::vector<InputEvent> release = keyReport(code, 0);
    events.insert(events.end(), release.begin(), release.end());
    return events;
}

} // namespace velmora::kerneltest
