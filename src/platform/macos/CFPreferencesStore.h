#pragma once

#include "platform/Console.h"
#include "platform/Preferences.h"
#include "platform/macos/ScopedCF.h"

#include <CoreFoundation/CoreFoundation.h>
#include <string>
#include <vector>

namespace velmora::platform::mac {

// The user's preferences domain through CFPreferences, with the keys exactly as given (Qt's
// native format would rewrite the "." in "Velmora.Mappings"). Data, booleans and numbers are
// stored as the property list types of the same kind; a value of another type reads as absent,
// except that a boolean is read as the system's own getter reads one (see boolean()). Each write
// is synchronised at once, so nothing waits for exit; one that fails says so.
class CFPreferencesStore : public Preferences {
public:
    CFPreferencesStore(std::string_view domain, Console& console);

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
    // The domain, as the defaults tool names it.
    std::string location() const override { return "the preferences domain " + m_domainName; }

private:
    // The stored value, of any type.
    ScopedCF<CFTypeRef> copy(std::string_view key) const;
    // The stored value when it has the type `typeID`.
    ScopedCF<CFTypeRef> copy(std::string_view key, CFTypeID typeID) const;
    void write(std::string_view key, CFPropertyListRef value);

    std::string m_domainName;
    ScopedCF<CFStringRef> m_domain;
    Console& m_console;
};

} // namespace velmora::platform::mac
