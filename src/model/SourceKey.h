#pragma once

#include "model/KeyCode.h"
#include "model/SystemKeyID.h"

#include <functional>
#include <optional>
#include <string_view>
#include <variant>

namespace velmora::model {

// What a mapping matches: a regular key or a media/system key. The two never compare equal,
// even where their case names coincide (missionControl, launchpad).
class SourceKey {
public:
    static SourceKey regular(KeyCode key) { return SourceKey(key); }
    static SourceKey system(SystemKeyID key) { return SourceKey(key); }

    std::optional<KeyCode> regularKey() const;
    std::optional<SystemKeyID> systemKey() const;

    std::string_view displayName() const;
    std::string_view symbol() const;

    bool operator==(const SourceKey&) const = default;
    std::size_t hash() const;

private:
    explicit SourceKey(std::variant<KeyCode, SystemKeyID> key)
        : m_key(key) {}

    std::variant<KeyCode, SystemKeyID> m_key;
};

} // namespace velmora::model

template <> struct std::hash<velmora::model::SourceKey> {
    std::size_t operator()(const velmora::model::SourceKey& key) const noexcept {
        return key.hash();
    }
};
