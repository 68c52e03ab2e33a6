#include "platform/macos/CFPreferencesStore.h"

#include "platform/macos/CFText.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace velmora::platform::mac {
namespace {

// A string value as CFPreferencesGetAppBooleanValue reads it: "true" and "YES" in any case are
// true, "false" and "NO" false, anything else no boolean.
std::optional<bool> booleanWord(std::string word) {
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (word == "true" || word == "yes") {
        return true;
    }
    if (word == "false" || word == "no") {
        return false;
    }
    return std::nullopt;
}

} // namespace

CFPreferencesStore::CFPreferencesStore(std::string_view domain, Console& console)
    : m_domainName(domain)
    , m_domain(makeString(domain))
    , m_console(console) {}

ScopedCF<CFTypeRef> CFPreferencesStore::copy(std::string_view key) const {
    const ScopedCF<CFStringRef> name = makeString(key);
    return ScopedCF<CFTypeRef>(CFPreferencesCopyAppValue(name.get(), m_domain.get()));
}

ScopedCF<CFTypeRef> CFPreferencesStore::copy(std::string_view key, CFTypeID typeID) const {
    ScopedCF<CFTypeRef> value = copy(key);
    if (value && CFGetTypeID(value.get()) != typeID) {
        value.reset();
    }
    return value;
}

std::optional<std::string> CFPreferencesStore::data(std::string_view key) const {
    const ScopedCF<CFTypeRef> value = copy(key, CFDataGetTypeID());
    if (!value) {
        return std::nullopt;
    }
    const auto bytes = static_cast<CFDataRef>(value.get());
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                       static_cast<std::size_t>(CFDataGetLength(bytes)));
}

// As CFPreferencesGetAppBooleanValue reads a value: `defaults write ... -int 0` or `-string NO`
// turn a setting off just as `-bool NO` does.
std::optional<bool> CFPreferencesStore::boolean(std::string_view key) const {
    const ScopedCF<CFTypeRef> value = copy(key);
    if (!value) {
        return std::nullopt;
    }
    const CFTypeID type = CFGetTypeID(value.get());
    if (type == CFBooleanGetTypeID()) {
        return CFBooleanGetValue(static_cast<CFBooleanRef>(value.get())) != 0;
    }
    if (type == CFNumberGetTypeID()) {
        // The getter takes the number as an int: what does not fit is cut, as there.
        std::int32_t number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberSInt32Type, &number);
        return number != 0;
    }
    if (const auto word = utf8(value.get())) {
        return booleanWord(*word);
    }
    return std::nullopt;
}

std::optional<double> CFPreferencesStore::number(std::string_view key) const {
    const ScopedCF<CFTypeRef> value = copy(key, CFNumberGetTypeID());
    double number = 0;
    if (!value ||
        !CFNumberGetValue(static_cast<CFNumberRef>(value.get()), kCFNumberDoubleType, &number)) {
        return std::nullopt;
    }
    return number;
}

void CFPreferencesStore::setData(std::string_view key, std::string_view bytes) {
    const ScopedCF<CFDataRef> value(CFDataCreate(kCFAllocatorDefault,
                                                 reinterpret_cast<const UInt8*>(bytes.data()),
                                                 static_cast<CFIndex>(bytes.size())));
    write(key, value.get());
}

void CFPreferencesStore::setBoolean(std::string_view key, bool value) {
    write(key, value ? kCFBooleanTrue : kCFBooleanFalse);
}

void CFPreferencesStore::setNumber(std::string_view key, double value) {
    const ScopedCF<CFNumberRef> number(
        CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &value));
    write(key, number.get());
}

std::vector<std::string> CFPreferencesStore::keys() const {
    // The app values are written for the current user on any host: that is where they are listed.
    const ScopedCF<CFArrayRef> list(
        CFPreferencesCopyKeyList(m_domain.get(), kCFPreferencesCurrentUser, kCFPreferencesAnyHost));
    std::vector<std::string> names;
    const CFIndex count = list ? CFArrayGetCount(list.get()) : 0;
    for (CFIndex i = 0; i < count; ++i) {
        if (auto name = utf8(CFArrayGetValueAtIndex(list.get(), i))) {
            names.push_back(std::move(*name));
        }
    }
    return names;
}

// Data, text, booleans and numbers have a byte form; a date, an array or a dictionary has none.
std::optional<std::string> CFPreferencesStore::storedForm(std::string_view key) const {
    if (auto bytes = data(key)) {
        return bytes;
    }
    if (const auto flag = boolean(key)) {
        return *flag ? "true" : "false";
    }
    if (const auto value = number(key)) {
        return std::to_string(*value);
    }
    const ScopedCF<CFTypeRef> text = copy(key, CFStringGetTypeID());
    return text ? utf8(text.get()) : std::nullopt;
}

void CFPreferencesStore::remove(std::string_view key) {
    write(key, nullptr); // a NULL value removes the key
}

void CFPreferencesStore::removeAll(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
        const ScopedCF<CFStringRef> name = makeString(key);
        CFPreferencesSetAppValue(name.get(), nullptr, m_domain.get());
    }
    if (!CFPreferencesAppSynchronize(m_domain.get())) {
        m_console.line("Preferences: Failed to save the removal of " + std::to_string(keys.size()) +
                       " keys");
    }
    notifyChanged();
}

void CFPreferencesStore::write(std::string_view key, CFPropertyListRef value) {
    const ScopedCF<CFStringRef> name = makeString(key);
    CFPreferencesSetAppValue(name.get(), value, m_domain.get());
    if (!CFPreferencesAppSynchronize(m_domain.get())) {
        m_console.line("Preferences: Failed to save " + std::string(key));
    }
    notifyChanged();
}

} // namespace velmora::platform::mac
