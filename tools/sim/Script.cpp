#include "Script.h"

#include "debugger/DebugEvent.h"
#include "debugger/DebugEventFormat.h"
#include "model/KeyCode.h"
#include "model/SystemKeyID.h"

#include <charconv>
#include <cstdio>

namespace velmora::simtool {
namespace {

constexpr std::string_view systemPrefix = "sys.";
constexpr std::string_view emptyFlagsNoise = "flags";
constexpr int maxSubtype = 32767;

std::optional<int> rawCode(std::string_view text) {
    if (text.size() < 2 || text[0] != '#') {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 255) {
        return std::nullopt;
    }
    return value;
}

std::optional<ScriptStep::Action> actionOf(char letter) {
    switch (letter) {
    case 'd':
        return ScriptStep::Action::press;
    case 'u':
        return ScriptStep::Action::release;
    case 'r':
        return ScriptStep::Action::repeat;
    case 't':
        return ScriptStep::Action::tap;
    case 'n':
        return ScriptStep::Action::noise;
    case 'w':
        return ScriptStep::Action::wait;
    default:
        return std::nullopt;
    }
}

std::string hex(std::uint64_t value) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "0x%llx", static_cast<unsigned long long>(value));
    return buffer;
}

std::string keyName(std::int64_t code) {
    if (const auto key = model::keyCodeFromRaw(code)) {
        return std::string(model::caseName(*key));
    }
    return "#" + std::to_string(code);
}

std::string systemKeyName(int keyType) {
    if (const auto key = model::systemKeyFromRaw(keyType)) {
        return std::string(systemPrefix) + std::string(model::caseName(*key));
    }
    return std::string(systemPrefix) + "#" + std::to_string(keyType);
}

std::optional<ScriptStep> parseNoise(std::string_view key) {
    if (key == emptyFlagsNoise) {
        return ScriptStep{ScriptStep::Action::noise, false, 0};
    }
    int subtype = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), subtype);
    if (error != std::errc() || end != key.data() + key.size() || subtype < 0 ||
        subtype > maxSubtype) {
        return std::nullopt;
    }
    return ScriptStep{ScriptStep::Action::noise, true, subtype};
}

std::optional<ScriptStep> parseWait(std::string_view milliseconds) {
    int value = 0;
    const char* const end = milliseconds.data() + milliseconds.size();
    const auto [stop, error] = std::from_chars(milliseconds.data(), end, value);
    // Digits only: from_chars alone would take a sign.
    if (error != std::errc() || stop != end || milliseconds.front() == '-' ||
        value > maxWaitMilliseconds) {
        return std::nullopt;
    }
    return ScriptStep{ScriptStep::Action::wait, false, value};
}

std::string orDash(const std::optional<std::string>& text) {
    return text.value_or("-");
}

} // namespace

std::optional<ScriptStep> parseScriptToken(std::string_view token) {
    if (token.size() < 3 || token[1] != ':') {
        return std::nullopt;
    }
    const auto action = actionOf(token[0]);
    if (!action) {
        return std::nullopt;
    }
    std::string_view key = token.substr(2);
    if (*action == ScriptStep::Action::noise) {
        return parseNoise(key);
    }
    if (*action == ScriptStep::Action::wait) {
        return parseWait(key);
    }
    ScriptStep step{*action, false, 0};
    if (key.starts_with(systemPrefix)) {
        key.remove_prefix(systemPrefix.size());
        step.isSystemKey = true;
        if (const auto raw = rawCode(key)) {
            step.code = *raw;
        } else if (const auto system = model::systemKeyFromCaseName(key)) {
            step.code = model::rawValue(*system);
        } else {
            return std::nullopt;
        }
        return step;
    }
    if (const auto raw = rawCode(key)) {
        step.code = *raw;
    } else if (const auto regular = model::keyCodeFromCaseName(key)) {
        step.code = model::rawValue(*regular);
    } else {
        return std::nullopt;
    }
    return step;
}

std::string describeDelivery(const platform::KeyEventRecord& event) {
    std::string line = "app: " + std::string(core::eventTypeName(event.type)) + " ";
    if (event.type == platform::eventType::systemDefined) {
        if (!event.system) {
            return line + "sys.? ?";
        }
        const auto change = platform::decodeSystemKey(*event.system);
        if (!change) {
            return line + "sys:" + std::to_string(event.system->subtype);
        }
        line += systemKeyName(change->keyType);
        line += change->isDown ? " down" : " up";
        return line;
    }
    return line + keyName(event.keyCode) + " " + hex(event.flags);
}

platform::KeyEventRecord noiseEvent(const ScriptStep& step) {
    platform::KeyEventRecord event;
    if (step.isSystemKey) {
        event.type = platform::eventType::systemDefined;
        event.system = platform::SystemEventFields{static_cast<std::int16_t>(step.code), 0};
    } else {
        event.type = platform::eventType::flagsChanged;
    }
    return event;
}

std::string describeDebugEvent(const core::DebugEvent& event) {
    const auto code = core::displayedCode(event);
    std::string line = "debug: " + core::typeLabel(event);
    line += " | " + (code ? std::to_string(*code) : std::string("-"));
    line += " | " + orDash(event.decodedInfo);
    line += " | " + orDash(event.interceptionInfo);
    line += " | " + orDash(core::displayedFlags(event));
    return line;
}

} // namespace velmora::simtool
