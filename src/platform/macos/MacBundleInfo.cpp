#include "platform/macos/MacBundleInfo.h"

#include "platform/macos/CFText.h"

#include <CoreFoundation/CoreFoundation.h>

namespace velmora::platform::mac {
namespace {

// The bundle keeps what it hands out (the get rule): nothing here is released.
std::optional<std::string> infoText(CFBundleRef bundle, std::string_view key) {
    const ScopedCF<CFStringRef> name = makeString(key);
    return utf8(CFBundleGetValueForInfoDictionaryKey(bundle, name.get()));
}

} // namespace

BundleInfo readMainBundleInfo() {
    CFBundleRef bundle = CFBundleGetMainBundle();
    if (bundle == nullptr) {
        return {};
    }
    return {utf8(CFBundleGetIdentifier(bundle)), infoText(bundle, "CFBundleShortVersionString"),
            infoText(bundle, "CFBundleVersion")};
}

} // namespace velmora::platform::mac
