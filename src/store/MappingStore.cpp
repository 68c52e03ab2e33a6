#include "store/MappingStore.h"

#include "model/MappingJson.h"
#include "model/Overloaded.h"

#include <algorithm>

namespace velmora::core {

using model::KeyCode;
using model::KeyMapping;
using model::TargetAction;

MappingStore::MappingStore(platform::Preferences& preferences, platform::Dispatch& dispatch,
                           const HIDUtil& hidUtil, platform::Console& console,
                           const platform::Clock& clock)
    : m_preferences(preferences)
    , m_dispatch(dispatch)
    , m_hidUtil(hidUtil)
    , m_console(console)
    , m_backups(preferences, clock) {
    rebuildIndex();
    loadMappings();
    setFlag(m_isCapsLockHIDRemapped, m_preferences.boolean(hidRemapKey).value_or(false));
    setFlag(m_isCapsLockDirectHID, m_preferences.boolean(hidRemapTypeKey).value_or(false));
    // The queue starts from the state an earlier run left, so a stale remapping is cleared.
    m_workerRemapped = m_isCapsLockHIDRemapped;
    m_isInitialized = true;
    refreshCapsLockHIDRemap();
}

void MappingStore::setMappings(std::vector<KeyMapping> mappings) {
    m_willChange.notify();
    m_mappings = std::move(mappings);
    rebuildIndex();
    if (m_isInitialized) {
        saveMappings();
        refreshCapsLockHIDRemap();
    }
}

void MappingStore::addMapping(const KeyMapping& mapping) {
    auto list = m_mappings;
    list.push_back(mapping);
    setMappings(std::move(list));
}

void MappingStore::updateMapping(const KeyMapping& mapping) {
    const auto found = std::find_if(m_mappings.begin(), m_mappings.end(),
                                    [&](const KeyMapping& m) { return m.id == mapping.id; });
    if (found == m_mappings.end()) {
        return;
    }
    auto list = m_mappings;
    list[static_cast<std::size_t>(found - m_mappings.begin())] = mapping;
    setMappings(std::move(list));
}

void MappingStore::deleteMapping(const model::Uuid& id) {
    auto list = m_mappings;
    std::erase_if(list, [&](const KeyMapping& m) { return m.id == id; });
    setMappings(std::move(list)); // assigned back even when nothing matched
}

void MappingStore::toggleMapping(const model::Uuid& id) {
    const auto found = std::find_if(m_mappings.begin(), m_mappings.end(),
                                    [&](const KeyMapping& m) { return m.id == id; });
    if (found == m_mappings.end()) {
        return;
    }
    auto list = m_mappings;
    auto& target = list[static_cast<std::size_t>(found - m_mappings.begin())];
    target.isEnabled = !target.isEnabled;
    setMappings(std::move(list));
}

const KeyMapping* MappingStore::indexed(const std::array<std::int32_t, 256>& index, int raw) const {
    if (raw < 0 || raw >= static_cast<int>(index.size())) {
        return nullptr;
    }
    const std::int32_t position = index[static_cast<std::size_t>(raw)];
    return position < 0 ? nullptr : &m_mappings[static_cast<std::size_t>(position)];
}

std::optional<KeyMapping> MappingStore::mappingForKey(KeyCode key) const {
    const KeyMapping* mapping = indexed(m_firstByKeyCode, model::rawValue(key));
    return mapping ? std::optional(*mapping) : std::nullopt;
}

std::optional<KeyMapping> MappingStore::mappingForSystemKey(model::SystemKeyID key) const {
    const KeyMapping* mapping = indexed(m_firstBySystemKey, model::rawValue(key));
    return mapping ? std::optional(*mapping) : std::nullopt;
}

std::vector<KeyMapping> MappingStore::activeMappings() const {
    std::vector<KeyMapping> active;
    std::copy_if(m_mappings.begin(), m_mappings.end(), std::back_inserter(active),
                 [](const KeyMapping& m) { return m.isEnabled; });
    return active;
}

void MappingStore::rebuildIndex() {
    m_firstByKeyCode.fill(-1);
    m_firstBySystemKey.fill(-1);
    m_activeCount = 0;
    for (std::size_t position = 0; position < m_mappings.size(); ++position) {
        const KeyMapping& mapping = m_mappings[position];
        if (!mapping.isEnabled) {
            continue;
        }
        ++m_activeCount;
        const auto key = mapping.sourceKey.regularKey();
        auto& index = key ? m_firstByKeyCode : m_firstBySystemKey;
        const int raw =
            key ? model::rawValue(*key) : model::rawValue(*mapping.sourceKey.systemKey());
        auto& slot = index[static_cast<std::size_t>(raw)];
        if (slot < 0) {
            slot = static_cast<std::int32_t>(position);
        }
    }
}

void MappingStore::loadMappings() {
    const auto stored = m_preferences.data(userDefaultsKey);
    if (!stored) {
        // A value that is there but no data value is the user's list all the same, in a form
        // this version cannot read: kept like any document that does not decode.
        if (auto other = m_preferences.storedForm(userDefaultsKey)) {
            m_console.line("Failed to decode mappings: typeMismatch: Expected to decode data but "
                           "found a value of another type instead.");
            keepUnreadable(*other);
        }
        setMappings({});
        return;
    }
    auto decoded = model::decodeMappings(*stored);
    if (!decoded) {
        m_console.line("Failed to decode mappings: " + decoded.error);
        keepUnreadable(*stored);
        setMappings({});
        return;
    }
    setMappings(std::move(*decoded.mappings));
}

void MappingStore::keepUnreadable(std::string_view document) {
    // Kept before anything can replace it (it may come from a newer version, or hold a mistake
    // made by hand), so the window can say where it is.
    m_unreadableBackup = m_backups.keep(document);
    m_console.line("Kept the mappings that could not be decoded under the preference key " +
                   *m_unreadableBackup);
}

void MappingStore::saveMappings() {
    // The first edit replaces a document that could not be read; its backup was kept at load.
    m_unreadableBackup.reset();
    // Encoding these value types cannot fail: every field has a fixed JSON form.
    m_preferences.setData(userDefaultsKey, model::encodeMappings(m_mappings));
}

std::optional<KeyMapping> MappingStore::capsLockMapping() const {
    return mappingForKey(KeyCode::capsLock);
}

std::optional<KeyMapping> MappingStore::f18IntermediateMapping() const {
    if (m_isCapsLockHIDRemapped && !m_isCapsLockDirectHID) {
        return capsLockMapping();
    }
    return std::nullopt;
}

void MappingStore::refreshCapsLockHIDRemap() {
    CapsLockRequest request{capsLockMapping()};
    m_dispatch.backgroundAsync([this, request] { applyCapsLockHIDRemap(request); });
}

void MappingStore::setInterceptionRunning() {
    {
        const std::lock_guard lock(m_hidMutex);
        m_interceptionRunning = true;
    }
    refreshCapsLockHIDRemap();
}

bool MappingStore::clearForStoppedInterception() {
    const std::lock_guard lock(m_hidMutex);
    m_interceptionRunning = false;
    return m_hidUtil.clearCapsLockRemap();
}

void MappingStore::applyCapsLockHIDRemap(const CapsLockRequest& request) {
    const std::lock_guard lock(m_hidMutex);
    // While interception is stopped no remapping may be installed: a refresh then only
    // clears one that is recorded as installed (a stale one from an earlier run, say).
    if (!request.mapping || !m_interceptionRunning) {
        if (m_workerRemapped && m_hidUtil.clearCapsLockRemap()) {
            m_workerRemapped = false;
            m_dispatch.mainAsync([this] { setCapsLockHIDState(false, false); });
        }
        return;
    }
    // Only a plain key has a direct HID entry; a block or a combination goes through F18.
    const std::optional<KeyCode> direct =
        std::visit(model::Overloaded{
                       [](const TargetAction::Block&) { return std::optional<KeyCode>(); },
                       [](const TargetAction::Key& key) { return std::optional(key.key); },
                       [](const TargetAction::Combination&) { return std::optional<KeyCode>(); },
                   },
                   request.mapping->targetAction.value());
    if (direct && HIDUtil::hidUsageID(*direct)) {
        if (!m_hidUtil.remapCapsLock(*direct)) {
            return;
        }
        m_workerRemapped = true;
        m_dispatch.mainAsync([this] { setCapsLockHIDState(true, true); });
        m_console.line("MappingStore: Using direct HID mapping for Caps Lock → " +
                       std::string(model::displayName(*direct)));
        return;
    }
    if (!m_hidUtil.remapCapsLock(KeyCode::f18)) {
        return;
    }
    m_workerRemapped = true;
    m_dispatch.mainAsync([this] { setCapsLockHIDState(true, false); });
    m_console.line("MappingStore: Using F18 intermediate for Caps Lock (combination/block)");
}

void MappingStore::setCapsLockHIDState(bool remapped, bool direct) {
    setFlag(m_isCapsLockHIDRemapped, remapped);
    setFlag(m_isCapsLockDirectHID, direct);
    m_preferences.setBoolean(hidRemapKey, remapped);
    m_preferences.setBoolean(hidRemapTypeKey, direct);
}

void MappingStore::setFlag(bool& flag, bool value) {
    m_willChange.notify();
    flag = value;
}

} // namespace velmora::core
