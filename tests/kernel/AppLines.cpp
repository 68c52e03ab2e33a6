#include "AppLines.h"

#include "model/KeyCode.h"
#include "model/LinuxInput.h"
#include "model/SystemKeyID.h"

#include <cstdio>
#include <linux/input.h>
#include <sstream>

namespace velmora::kerneltest {
namespace {

constexpr std::uint64_t nonCoalescedFlag = 0x100;
constexpr std::string_view systemPrefix = "sys.";

std::optional<model::KeyCode> vocabularyKey(unsigned code) {
    return model::keyCodeFromLinuxInput(static_cast<int>(code));
}

// The keys that make flags-changed events: the modifiers, Fn and Caps Lock.
bool isModifier(unsigned code) {
    const auto key = vocabularyKey(code);
    return key && model::modifierFlag(*key).has_value();
}

std::string hex(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string keyName(unsigned code) {
    if (const auto key = vocabularyKey(code)) {
        return std::string(model::caseName(*key));
    }
    if (const auto virtualCode = model::virtualKeyCodeFromLinuxInput(static_cast<int>(code))) {
        return "#" + std::to_string(*virtualCode);
    }
    return "linux:" + std::to_string(code);
}

// Whether the kernel has a code for the key a line names ("b", "sys.mute", "#10").
bool hasLinuxCode(std::string_view name) {
    if (name.starts_with(systemPrefix)) {
        const auto key = model::systemKeyFromCaseName(name.substr(systemPrefix.size()));
        return key && model::linuxInputCode(*key);
    }
    if (name.starts_with("#")) {
        return model::linuxInputFromVirtualKeyCode(std::stoi(std::string(name.substr(1))))
            .has_value();
    }
    const auto key = model::keyCodeFromCaseName(name);
    return key && model::linuxInputCode(*key);
}

} // namespace

void AppLines::add(const std::vector<InputEvent>& events) {
    for (const InputEvent& event : events) {
        if (event.type == EV_SYN && event.code == SYN_REPORT) {
            frame(m_frame);
            m_frame.clear();
        } else if (event.type == EV_KEY) {
            m_frame.push_back(event);
        }
    }
}

void AppLines::frame(const std::vector<InputEvent>& events) {
    const InputEvent* key = nullptr;
    for (const InputEvent& event : events) {
        if (!isModifier(event.code)) {
            key = &event;
        }
    }
    if (key == nullptr) {
        for (const InputEvent& event : events) {
            modifier(event);
        }
        return;
    }
    // The modifiers around the key are the key's flags, not events of their own.
    for (const InputEvent& event : events) {
        if (&event == key) {
            m_lines.push_back(keyLine(event));
        } else if (event.value != 2) {
            event.value == 0 ? void(m_heldModifiers.erase(event.code))
                             : void(m_heldModifiers.insert(event.code));
        }
    }
}

void AppLines::modifier(const InputEvent& event) {
    if (event.value == 2) {
        return;
    }
    if (event.code == KEY_CAPSLOCK) {
        if (event.value == 1) { // the desktop toggles its lock on the press
            m_capsLocked = !m_capsLocked;
            m_lines.push_back("app: flagsChanged capsLock " + hex(flags()));
        }
        return;
    }
    event.value == 0 ? void(m_heldModifiers.erase(event.code))
                     : void(m_heldModifiers.insert(event.code));
    m_lines.push_back("app: flagsChanged " + keyName(event.code) + " " + hex(flags()));
}

std::string AppLines::keyLine(const InputEvent& key) const {
    if (const auto system = model::systemKeyFromLinuxInput(static_cast<int>(key.code))) {
        return "app: systemDefined sys." + std::string(model::caseName(*system)) +
               (key.value == 0 ? " up" : " down");
    }
    return std::string("app: ") + (key.value == 0 ? "keyUp " : "keyDown ") + keyName(key.code) +
           " " + hex(flags());
}

std::uint64_t AppLines::flags() const {
    std::uint64_t word = m_capsLocked ? model::flag::alphaShift : 0;
    for (const unsigned code : m_heldModifiers) {
        if (const auto key = vocabularyKey(code)) {
            word |= model::modifierFlag(*key).value_or(0);
        }
    }
    return word;
}

std::optional<std::string> asOnDevices(const std::string& line) {
    std::istringstream words(line);
    std::string prefix, type, name, last;
    words >> prefix >> type >> name >> last;
    if (prefix != "app:") {
        return line;
    }
    if (!hasLinuxCode(name)) {
        return std::nullopt;
    }
    if (!last.starts_with("0x")) {
        return line; // a system key's "down" or "up"
    }
    // Linux applications read modifiers from the keys held; which side is held they see by the
    // key, not by a bit, and Velmora's own combinations hold the left ones.
    const std::uint64_t flags =
        std::stoull(last, nullptr, 16) & ~nonCoalescedFlag & ~model::flag::allSides;
    return prefix + " " + type + " " + name + " " + hex(flags);
}

} // namespace velmora::kerneltest
