#pragma once

#include "platform/ChangeSignal.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::platform {

// The user's preferences domain: typed values by key. A missing key and a value of another
// type both read as absent. Every write notifies the observers, after the value is stored.
class Preferences {
public:
    virtual ~Preferences() = default;

    virtual std::optional<std::string> data(std::string_view key) const = 0;
    virtual std::optional<bool> boolean(std::string_view key) const = 0;
    virtual std::optional<double> number(std::string_view key) const = 0;

    virtual void setData(std::string_view key, std::string_view bytes) = 0;
    virtual void setBoolean(std::string_view key, bool value) = 0;
    virtual void setNumber(std::string_view key, double value) = 0;

    // The key's value as bytes whatever its type, or none when the key holds nothing that has
    // a byte form: what a copy keeps of a value that `data` cannot read.
    virtual std::optional<std::string> storedForm(std::string_view key) const = 0;

    // The keys that hold a value, of any type, in no particular order.
    virtual std::vector<std::string> keys() const = 0;
    // Removes the key and its value (a missing key is no error); notifies like a write.
    virtual void remove(std::string_view key) = 0;
    // Removes all these keys at once, in one write; notifies once.
    virtual void removeAll(const std::vector<std::string>& keys) = 0;

    // Where the values are kept, as a user would look for them (a file's path, a domain's
    // name); empty when they live in memory only.
    virtual std::string location() const { return {}; }

    [[nodiscard]] Subscription observe(ChangeSignal::Observer observer) {
        return m_changed.subscribe(std::move(observer));
    }

protected:
    void notifyChanged() const { m_changed.notify(); }

private:
    ChangeSignal m_changed;
};

} // namespace velmora::platform
