#include "model/SourceKey.h"

#include "model/Hash.h"

namespace velmora::model {

std::optional<KeyCode> SourceKey::regularKey() const {
    if (const auto* key = std::get_if<KeyCode>(&m_key)) {
        return *key;
    }
    return std::nullopt;
}

std::optional<SystemKeyID> SourceKey::systemKey() const {
    if (const auto* key = std::get_if<SystemKeyID>(&m_key)) {
        return *key;
    }
    return std::nullopt;
}

std::string_view SourceKey::displayName() const {
    return std::visit([](auto key) { return model::displayName(key); }, m_key);
}

std::string_view SourceKey::symbol() const {
    return std::visit([](auto key) { return model::symbol(key); }, m_key);
}

std::size_t SourceKey::hash() const {
    std::size_t seed = m_key.index();
    std::visit([&seed](auto key) { hashCombine(seed, rawValue(key)); }, m_key);
    return seed;
}

} // namespace velmora::model
