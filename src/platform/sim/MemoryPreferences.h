#pragma once

#include "platform/Preferences.h"

#include <map>
#include <variant>

namespace velmora::platform {

// Preferences held in memory: the stand-in for tests and for the headless simulator.
class MemoryPreferences : public Preferences {
public:
    std::optional<std::string> data(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<double> number(std::string_view key) const override;

    void setData(std::string_view key, std::string_view bytes) override;
    void setBoolean(std::string_view key, bool value) override;
    void setNumber(std::string_view key, double value) override;
    std::optional<std::string> storedForm(std::string_view key) const override;
    std::vector<std::string> keys() const override;
    void remove(std::string_view key) override;
    void removeAll(const std::vector<std::string>& keys) override;

    bool contains(std::string_view key) const { return m_values.contains(key); }
    int writeCount() const { return m_writes; }

private:
    using Value = std::variant<std::string, bool, double>;

    template <typename T> std::optional<T> get(std::string_view key) const;
    void set(std::string_view key, Value value);

    std::map<std::string, Value, std::less<>> m_values;
    int m_writes = 0;
};

} // namespace velmora::platform
