#pragma once

#include "model/KeyMapping.h"
#include "model/MappingLookup.h"
#include "platform/ChangeSignal.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/Preferences.h"
#include "store/HIDUtil.h"
#include "store/MappingBackups.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::core {

// The single owner of the mapping list and of the Caps Lock HID-layer state. Observers are
// told before each change; they read the new value afterwards. Main thread only, except for
// the Caps Lock work it queues on the serial background queue.
class MappingStore : public model::MappingLookup {
public:
    static constexpr std::string_view userDefaultsKey = "Velmora.Mappings";
    static constexpr std::string_view hidRemapKey = "Velmora.CapsLockHIDRemapped";
    static constexpr std::string_view hidRemapTypeKey = "Velmora.CapsLockHIDRemapType";

    // Loads the list and the stored Caps Lock state, then queues the first refresh. A stored
    // document that cannot be read is copied to a backup at once (the clock names it; the same
    // document is kept once) and stays as it is until the first edit replaces it.
    MappingStore(platform::Preferences& preferences, platform::Dispatch& dispatch,
                 const HIDUtil& hidUtil, platform::Console& console, const platform::Clock& clock);
    MappingStore(const MappingStore&) = delete;
    MappingStore& operator=(const MappingStore&) = delete;

    const std::vector<model::KeyMapping>& mappings() const { return m_mappings; }
    // Every assignment follows the change rule: notify, store, then (once initialised) save
    // and queue the Caps Lock refresh.
    void setMappings(std::vector<model::KeyMapping> mappings);

    bool isInitialized() const { return m_isInitialized; }
    // The preference key of the backup of a stored list that could not be read, until the
    // first edit replaces that list.
    const std::optional<std::string>& unreadableListBackup() const { return m_unreadableBackup; }
    // Where the preferences, that backup among them, are kept (Preferences::location()).
    std::string preferencesLocation() const { return m_preferences.location(); }
    bool isCapsLockHIDRemapped() const override { return m_isCapsLockHIDRemapped; }
    bool isCapsLockDirectHID() const { return m_isCapsLockDirectHID; }

    void addMapping(const model::KeyMapping& mapping);
    void updateMapping(const model::KeyMapping& mapping);
    void deleteMapping(const model::Uuid& id);
    void toggleMapping(const model::Uuid& id);

    std::optional<model::KeyMapping> mappingForKey(model::KeyCode key) const override;
    std::optional<model::KeyMapping> mappingForSystemKey(model::SystemKeyID key) const override;
    std::vector<model::KeyMapping> activeMappings() const;
    std::size_t activeCount() const { return m_activeCount; }

    std::optional<model::KeyMapping> capsLockMapping() const;
    std::optional<model::KeyMapping> f18IntermediateMapping() const override;
    void refreshCapsLockHIDRemap();
    void setCapsLockHIDState(bool remapped, bool direct);

    // The HID-layer remapping is in force only while interception runs. The tap manager calls
    // the first when interception has started (refreshes may install again) and the second
    // when it stops: it clears the HID layer at once and waits for a refresh that is running,
    // so no refresh queued earlier can install the remapping after the clear.
    void setInterceptionRunning();
    bool clearForStoppedInterception();

    [[nodiscard]] platform::Subscription observe(platform::ChangeSignal::Observer observer) {
        return m_willChange.subscribe(std::move(observer));
    }

private:
    // What one refresh decides from, copied on the main thread.
    struct CapsLockRequest {
        std::optional<model::KeyMapping> mapping;
    };

    void loadMappings();
    void keepUnreadable(std::string_view document);
    void saveMappings();
    void rebuildIndex();
    void applyCapsLockHIDRemap(const CapsLockRequest& request);
    void setFlag(bool& flag, bool value);
    const model::KeyMapping* indexed(const std::array<std::int32_t, 256>& index, int raw) const;

    platform::Preferences& m_preferences;
    platform::Dispatch& m_dispatch;
    const HIDUtil& m_hidUtil;
    platform::Console& m_console;
    MappingBackups m_backups;
    platform::ChangeSignal m_willChange;
    // The key of the backup of the stored document that could not be read, until the first
    // edit replaces that document.
    std::optional<std::string> m_unreadableBackup;

    std::vector<model::KeyMapping> m_mappings;
    bool m_isCapsLockHIDRemapped = false;
    bool m_isCapsLockDirectHID = false;
    bool m_isInitialized = false;

    // Position of the first enabled mapping per key code and per key type (-1: none), rebuilt
    // at each assignment so a lookup costs the same for any list length.
    std::array<std::int32_t, 256> m_firstByKeyCode{};
    std::array<std::int32_t, 256> m_firstBySystemKey{};
    std::size_t m_activeCount = 0;

    // Whether a remapping is installed as far as the queued refreshes know. Touched only on the
    // serial background queue, so each refresh sees the outcome of the ones before it.
    bool m_workerRemapped = false;
    // Guards the decision and hidutil run of a refresh against the clear at stop.
    std::mutex m_hidMutex;
    bool m_interceptionRunning = false; // guarded by m_hidMutex
};

} // namespace velmora::core
