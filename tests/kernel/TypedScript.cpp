#include "TypedScript.h"

#include "Script.h"
#include "model/LinuxInput.h"
#include "model/SystemKeyID.h"

namespace velmora::kerneltest {

std::optional<std::vector<InputEvent>> typedToken(std::string_view token) {
    using Action = simtool::ScriptStep::Action;
    const auto step = simtool::parseScriptToken(token);
    if (!step || step->action == Action::noise || step->action == Action::wait) {
        return std::nullopt;
    }
    std::optional<int> code;
    if (step->isSystemKey) {
        const auto key = model::systemKeyFromRaw(step->code);
        code = key ? model::linuxInputCode(*key) : std::nullopt;
    } else {
        code = model::linuxInputFromVirtualKeyCode(step->code);
    }
    if (!code) {
        return std::nullopt;
    }
    const auto linuxCode = static_cast<unsigned>(*code);
    switch (step->action) {
    case Action::press:
        return keyReport(linuxCode, 1);
    case Action::release:
        return keyReport(linuxCode, 0);
    case Action::repeat:
        return keyReport(linuxCode, 2);
    default:
        return keyStroke(linuxCode);
    }
}

} // namespace velmora::kerneltest
