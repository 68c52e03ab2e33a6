#pragma once

#include "model/KeyCode.h"
#include "platform/Console.h"
#include "platform/ProcessRunner.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::core {

// Runs the hidutil tool to install or clear the Caps Lock user key mapping of the HID layer.
// Holds no state of its own; every call starts one process and waits for it.
class HIDUtil {
public:
    // A run of the tool that has not finished after this long is killed and is a failure, so
    // neither a stop nor the termination sequence waits for ever.
    static constexpr std::chrono::milliseconds defaultTimeLimit = std::chrono::seconds(5);

    HIDUtil(platform::ProcessRunner& runner, platform::Console& console, std::string toolPath,
            std::chrono::milliseconds timeLimit = defaultTimeLimit)
        : m_runner(runner)
        , m_console(console)
        , m_toolPath(std::move(toolPath))
        , m_timeLimit(timeLimit) {}

    static std::optional<std::uint64_t> hidUsageID(model::KeyCode key);
    // The property value that remaps Caps Lock to `destination`, compact and in decimal.
    static std::string capsLockMappingJson(std::uint64_t destination);
    // hidutil reports failures in its text only: any "error", in any letter case, is one.
    static bool reportsFailure(std::string_view output);

    // What the tool printed (stdout and stderr together), or "error: " and why it could not be
    // started or did not finish.
    std::string runHidutil(const std::vector<std::string>& arguments) const;
    bool remapCapsLock(model::KeyCode target) const;
    bool clearCapsLockRemap() const;

private:
    platform::ProcessRunner& m_runner;
    platform::Console& m_console;
    std::string m_toolPath;
    std::chrono::milliseconds m_timeLimit;
};

} // namespace velmora::core
