#pragma once

#include "model/KeyMapping.h"
#include "platform/KeyEventRecord.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::soak {

// One event that reaches the applications, as the model expects it.
struct ExpectedDelivery {
    platform::KeyEventRecord event;
    bool posted = false;

    bool operator==(const ExpectedDelivery&) const = default;
};

struct CapsLockFlags {
    bool remapped = false;
    bool direct = false;

    bool operator==(const CapsLockFlags&) const = default;
};

// What the engine should do, worked out from the rules alone: the keyboard and its HID layer,
// the matching rule, the output rules and the Caps Lock decision, written without the engine's
// own lookup or translation code. It knows only the keys the soak test uses (keyFacts()).
class ReferenceModel {
public:
    // What the store starts from: the stored list and the stored Caps Lock flags.
    ReferenceModel(std::vector<model::KeyMapping> stored, CapsLockFlags storedFlags);

    // The list and its edits; each edit that assigns the list asks for a Caps Lock refresh.
    const std::vector<model::KeyMapping>& mappings() const { return m_mappings; }
    void add(const model::KeyMapping& mapping);
    void update(const model::KeyMapping& mapping);
    void remove(const model::Uuid& id);
    void toggle(const model::Uuid& id);
    void assign(std::vector<model::KeyMapping> mappings);

    // Interception and the queues. settle() is the moment every queued refresh has run.
    bool start(bool trusted);
    void stop();
    void settle();
    bool isRunning() const { return m_running; }
    bool isRefreshPending() const { return m_refreshPending; }
    CapsLockFlags flags() const { return m_flags; }
    // The HID value Caps Lock produces at the HID layer; none while no remapping is installed.
    std::optional<std::uint64_t> hidDestination() const { return m_hidDestination; }
    // The destination a refresh installs for a Caps Lock mapping, and whether it is direct.
    static std::pair<std::uint64_t, bool> capsLockDestination(const model::TargetAction& target);

    // The hardware. Each returns, in order, what reaches the applications.
    std::vector<ExpectedDelivery> press(int code);
    std::vector<ExpectedDelivery> release(int code);
    std::vector<ExpectedDelivery> autorepeat(int code);
    std::vector<ExpectedDelivery> pressSystemKey(int keyType);
    std::vector<ExpectedDelivery> releaseSystemKey(int keyType);
    std::vector<ExpectedDelivery> repeatSystemKey(int keyType);
    // A system-defined event of another subtype, as the session sends besides the keys.
    std::vector<ExpectedDelivery> systemNoise(int subtype);

    static platform::KeyEventRecord systemNoiseEvent(int subtype);

private:
    std::optional<int> throughHidLayer(int code) const;
    std::vector<ExpectedDelivery> keyTransition(int logical, bool down, bool repeat);
    std::vector<ExpectedDelivery> systemKey(int keyType, std::int64_t state);
    std::uint64_t heldFlags() const;

    std::vector<ExpectedDelivery> deliver(const platform::KeyEventRecord& event) const;
    // What the interception tap posts for the event; none when the event passes.
    std::optional<std::vector<platform::KeyEventRecord>>
    translate(const platform::KeyEventRecord& event) const;
    std::vector<platform::KeyEventRecord> output(const model::KeyMapping& mapping, bool isDown,
                                                 bool fullPress) const;
    const model::KeyMapping* firstEnabled(const model::SourceKey& source) const;

    std::vector<model::KeyMapping> m_mappings;
    bool m_running = false;
    bool m_refreshPending = true; // the store queues its first refresh as it starts
    CapsLockFlags m_flags;
    std::optional<std::uint64_t> m_hidDestination;

    bool m_capsLocked = false;
    std::array<bool, 256> m_heldModifiers{};
    std::array<std::optional<int>, 256> m_producedBy{};
};

// The keys the soak test presses and maps, with what the model needs to know of each.
struct KeyFacts {
    int code;
    std::uint64_t modifierMask; // 0 for keys that are no modifier
    std::optional<std::uint32_t> hidUsage;
};
const std::vector<KeyFacts>& keyFacts();
const KeyFacts* factsOf(int code);

inline constexpr std::uint64_t hidPage = 0x700000000ULL;
inline constexpr std::uint64_t hidCapsLockValue = hidPage | 0x39;
inline constexpr std::uint64_t hidF18Value = hidPage | 0x6D;

} // namespace velmora::soak
