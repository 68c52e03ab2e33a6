#include "platform/macos/CFPreferencesStore.h"

#include "platform/macos/CFText.h"

#include <string>

namespace velmora::platform::mac {

CFPreferencesStore::CFPreferencesStore(std::string_view domain, Console& console)
    : m_domainName(domain)
    , m_domain(makeString(domain))
    , m_console(console) {}

ScopedCF<CFTypeRef> CFPreferencesStore::copy(std::string_view key, CFTypeID typeID) const {
    const ScopedCF<CFStringRef> name = makeString(key);
    ScopedCF<CFTypeRef> value(CFPreferencesCopyAppValue(name.get(), m_domain.get()));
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

std::optional<bool> CFPreferencesStore::boolean(std::string_view key) const {
    const ScopedCF<CFTypeRef> value = copy(key, CFBooleanGetTypeID());
    if (!value) {
        return std::nullopt;
    }
    return CFBooleanGetValue(static_cast<CFBooleanRef>(value.get())) != 0;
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

void CFPreferencesStore::remove(std::string_view key) {
    write(key, nullptr); // a NULL value removes the key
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
