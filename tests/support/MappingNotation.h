#pragma once

#include "model/KeyMapping.h"
#include "model/RecordedKey.h"

#include <string_view>
#include <vector>

namespace velmora::test {

// Builds a mapping from a short text, for readable tests:
//   "a -> b", "capsLock -> escape", "capsLock -> cmd+shift+k", "sys.volumeUp -> block",
//   "rightCommand -> f13 off" (disabled). Modifier names: cmd, opt, ctrl, shift.
// Unknown names abort the test program: a typo in a test is a bug in the test.
model::KeyMapping mapping(std::string_view notation);
std::vector<model::KeyMapping> mappings(std::initializer_list<std::string_view> notations);

// A recorded or picked regular key with the modifiers held or ticked.
inline model::RecordedKey recordedKey(model::KeyCode key, model::Modifiers modifiers = {}) {
    return {model::SourceKey::regular(key), modifiers};
}

} // namespace velmora::test
