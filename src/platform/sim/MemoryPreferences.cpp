#include "platform/sim/MemoryPreferences.h"

namespace velmora::platform {

template <typename T> std::optional<T> MemoryPreferences::get(std::string_view key) const {
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
        return std::nullopt;
    }
    if (const auto* value = std::get_if<T>(&found->second)) {
        return *value;
    }
    return std::nullopt;
}

void MemoryPreferences::set(std::string_view key, Value value) {
    m_values.insert_or_assign(std::string(key), std::move(value));
    ++m_writes;
    notifyChanged();
}

std::optional<std::string> MemoryPreferences::data(std::string_view key) const {
    return get<std::string>(key);
}

std::optional<bool> MemoryPreferences::boolean(std::string_view key) const {
    return get<bool>(key);
}

std::optional<double> MemoryPreferences::number(std::string_view key) const {
    return get<double>(key);
}

void MemoryPreferences::setData(std::string_view key, std::string_view bytes) {
    set(key, std::string(bytes));
}

void MemoryPreferences::setBoolean(std::string_view key, bool value) {
    set(key, value);
}

void MemoryPreferences::setNumber(std::string_view key, double value) {
    set(key, value);
}

std::vector<std::string> MemoryPreferences::keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : m_values) {
        keys.push_back(entry.first);
    }
    return keys;
}

void MemoryPreferences::remove(std::string_view key) {
    if (const auto found = m_values.find(key); found != m_values.end()) {
        m_values.erase(found);
    }
    ++m_writes;
    notifyChanged();
}

} // namespace velmora::platform
