#include "store/HIDUtil.h"

#include "model/HidUsage.h"

#include <algorithm>
#include <cctype>

namespace velmora::core {
namespace {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t point = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = point << 6 | (next & 0x3F);
        }
        constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < minimum[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

const std::string clearJson = R"({"UserKeyMapping":[]})";

// "5 seconds", "1 second", "250 milliseconds".
std::string durationText(std::chrono::milliseconds duration) {
    const auto count = duration.count();
    if (count % 1000 == 0) {
        return std::to_string(count / 1000) + (count == 1000 ? " second" : " seconds");
    }
    return std::to_string(count) + (count == 1 ? " millisecond" : " milliseconds");
}

// The tool ends its text with a line break; the failure line is one line on its own.
std::string_view withoutFinalLineBreaks(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<std::uint64_t> HIDUtil::hidUsageID(model::KeyCode key) {
    return model::hidUsageValue(key);
}

std::string HIDUtil::capsLockMappingJson(std::uint64_t destination) {
    return R"({"UserKeyMapping":[{"HIDKeyboardModifierMappingSrc":)" +
           std::to_string(model::hidCapsLock) + R"(,"HIDKeyboardModifierMappingDst":)" +
           std::to_string(destination) + "}]}";
}

bool HIDUtil::reportsFailure(std::string_view output) {
    std::string lower(output);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("error") != std::string::npos;
}

std::string HIDUtil::runHidutil(const std::vector<std::string>& arguments) const {
    platform::ProcessOutput result = m_runner.run(m_toolPath, arguments, m_timeLimit);
    if (!result.launched) {
        m_console.line("HIDUtil: Failed to run hidutil: " + result.launchError);
        return "error: " + result.launchError;
    }
    if (result.outputCut) {
        const std::string reason = "hidutil printed more than " +
                                   std::to_string(result.output.size() / 1024) +
                                   " KB and was stopped";
        m_console.line("HIDUtil: " + reason);
        return "error: " + reason;
    }
    if (result.timedOut) {
        const std::string reason = "hidutil did not finish within " + durationText(m_timeLimit);
        m_console.line("HIDUtil: " + reason);
        return "error: " + reason;
    }
    return isValidUtf8(result.output) ? std::move(result.output) : std::string();
}

bool HIDUtil::remapCapsLock(model::KeyCode target) const {
    auto usage = hidUsageID(target);
    if (!usage) {
        m_console.line("HIDUtil: No HID usage ID for " + std::string(model::displayName(target)) +
                       ", falling back to F18");
        target = model::KeyCode::f18;
        usage = model::hidF18;
    }
    const std::string output = runHidutil({"property", "--set", capsLockMappingJson(*usage)});
    if (reportsFailure(output)) {
        m_console.line("HIDUtil: Failed to remap Caps Lock: " +
                       std::string(withoutFinalLineBreaks(output)));
        return false;
    }
    m_console.line("HIDUtil: Remapped Caps Lock → " + std::string(model::displayName(target)) +
                   " at HID layer");
    return true;
}

bool HIDUtil::clearCapsLockRemap() const {
    const std::string output = runHidutil({"property", "--set", clearJson});
    if (reportsFailure(output)) {
        m_console.line("HIDUtil: Failed to clear remapping: " +
                       std::string(withoutFinalLineBreaks(output)));
        return false;
    }
    m_console.line("HIDUtil: Cleared HID remapping, Caps Lock restored");
    return true;
}

} // namespace velmora::core
