#include "model/LinuxInput.h"

#include "model/CodeIndex.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

namespace velmora::model {
namespace {

struct LinuxRow {
    int code;      // the virtual key code, or a system key's key type
    int linuxCode; // none where the kernel has no code for the key
};

constexpr std::array<LinuxRow, keyCodeCount> keyRows{{
#define VELMORA_KEY(name, virtualCode, displayName, symbol, modifierFlag, hidUsage, linuxCode)     \
    {virtualCode, linuxCode},
#include "model/KeyCodes.def"
}};

constexpr std::array<LinuxRow, systemKeyCount> systemKeyRows{{
#define VELMORA_SYSTEM_KEY(name, keyType, displayName, symbol, linuxCode) {keyType, linuxCode},
#include "model/SystemKeys.def"
}};

// Physical keys with a virtual key code but no place in the vocabulary.
constexpr std::array<LinuxRow, 2> keysOutsideTheVocabulary{{
    {10, 86},   // ISO section key: KEY_102ND
    {114, 110}, // Help, where PC keyboards have Insert: KEY_INSERT
}};

constexpr auto codeOf = [](const LinuxRow& row) { return row.code; };
constexpr auto linuxCodeOf = [](const LinuxRow& row) { return row.linuxCode; };

constexpr std::size_t linuxCodeCount =
    std::max({indexSizeOf(keyRows, linuxCodeOf), indexSizeOf(systemKeyRows, linuxCodeOf),
              indexSizeOf(keysOutsideTheVocabulary, linuxCodeOf)});
constexpr std::size_t virtualCodeCount =
    std::max(indexSizeOf(keyRows, codeOf), indexSizeOf(keysOutsideTheVocabulary, codeOf));
constexpr std::size_t keyTypeCount = indexSizeOf(systemKeyRows, codeOf);

using Rows = std::span<const LinuxRow>;

// Each index takes the tables in the order given, and where two rows share the code it is keyed
// by, the first row stays (CodeIndex::add).
template <std::size_t Size> constexpr auto indexByLinuxCode(std::initializer_list<Rows> tables) {
    CodeIndex<int, Size> index;
    for (const Rows rows : tables) {
        for (const LinuxRow& row : rows) {
            index.add(row.linuxCode, row.code);
        }
    }
    return index;
}

template <std::size_t Size> constexpr auto indexByCode(std::initializer_list<Rows> tables) {
    CodeIndex<int, Size> index;
    for (const Rows rows : tables) {
        for (const LinuxRow& row : rows) {
            if (row.linuxCode != none) {
                index.add(row.code, row.linuxCode);
            }
        }
    }
    return index;
}

constexpr auto keyByLinuxCode = indexByLinuxCode<linuxCodeCount>({keyRows});
constexpr auto linuxCodeByKey = indexByCode<virtualCodeCount>({keyRows});
constexpr auto systemKeyByLinuxCode = indexByLinuxCode<linuxCodeCount>({systemKeyRows});
constexpr auto linuxCodeBySystemKey = indexByCode<keyTypeCount>({systemKeyRows});

// Physical keys: the vocabulary first, then the keys outside it. Where two Linux codes give one
// virtual code, each still converts to it (a Linux code keeps its meaning), and the virtual code
// goes back to the first of them, so a key's natural Linux code is the one listed first. None
// share one today: the keypad's Clear key is KEY_NUMLOCK alone (the kernel's code for the usage
// "Num Lock and Clear"), and Keypad Enter (KEY_KPENTER) and Return (KEY_ENTER) stay two keys.
constexpr auto physicalByLinuxCode =
    indexByLinuxCode<linuxCodeCount>({keyRows, keysOutsideTheVocabulary});
constexpr auto linuxCodeByPhysical =
    indexByCode<virtualCodeCount>({keyRows, keysOutsideTheVocabulary});

} // namespace

std::optional<int> linuxInputCode(KeyCode key) {
    return linuxCodeByKey.find(rawValue(key));
}

std::optional<KeyCode> keyCodeFromLinuxInput(int linuxCode) {
    const auto code = keyByLinuxCode.find(linuxCode);
    return code ? keyCodeFromRaw(*code) : std::nullopt;
}

std::optional<int> linuxInputCode(SystemKeyID key) {
    return linuxCodeBySystemKey.find(rawValue(key));
}

std::optional<SystemKeyID> systemKeyFromLinuxInput(int linuxCode) {
    const auto type = systemKeyByLinuxCode.find(linuxCode);
    return type ? systemKeyFromRaw(*type) : std::nullopt;
}

std::optional<int> virtualKeyCodeFromLinuxInput(int linuxCode) {
    return physicalByLinuxCode.find(linuxCode);
}

std::optional<int> linuxInputFromVirtualKeyCode(int virtualCode) {
    return linuxCodeByPhysical.find(virtualCode);
}

} // namespace velmora::model
