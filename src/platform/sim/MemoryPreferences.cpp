#include "platform/sim/MemoryPreferences.h"

#include <iomanip>
#include <locale>
#include <sstream>
#include <type_traits>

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

std::optional<std::string> MemoryPreferences::storedForm(std::string_view key) const {
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
        return std::nullopt;
    }
    return std::visit(
        [](const auto& value) -> std::string {
            using Type = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Type, std::string>) {
                return value;
            } else if constexpr (std::is_same_v<Type, bool>) {
                return value ? "true" : "false";
            } else {
                std::ostringstream text;
                text.imbue(std::locale::classic());
                text << std::setprecision(17) << value;
                return text.str();
            }
        },
        found->second);
}

void MemoryPreferences::removeAll(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        if (const auto found = m_values.find(key); found != m_values.end()) {
            m_values.erase(found);
        }
    }
    ++m_writes;
    notifyChanged();
}

void MemoryPreferences::remove(std::string_view key) {
    if (const auto found = m_values.find(key); found != m_values.end()) {
        m_values.erase(found);
    }
    ++m_writes;
    notifyChanged();
}

} // namespace velmora::platform
