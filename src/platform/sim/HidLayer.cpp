#include "platform/sim/HidLayer.h"

#include "model/HidUsage.h"
#include "platform/posix/FileTimes.h"

#include <sys/stat.h>
#include <time.h>

namespace velmora::sim {
namespace {

// Longer than the time-stamp granularity of any file system the state file may sit on.
constexpr long long racyWindowNanoseconds = 2'000'000'000;

bool changedJustNow(const struct timespec& modified) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const long long age = (static_cast<long long>(now.tv_sec) - modified.tv_sec) * 1'000'000'000 +
                          (now.tv_nsec - modified.tv_nsec);
    return age < racyWindowNanoseconds; // a stamp in the future counts as just now too
}

} // namespace

std::optional<int> HidLayer::map(int virtualKeyCode) {
    if (m_check == Check::everyKey) {
        reloadIfChanged();
    }
    const auto key = model::keyCodeFromRaw(virtualKeyCode);
    if (!key || m_mapping.empty()) {
        return virtualKeyCode;
    }
    const auto usage = model::hidUsageValue(*key);
    if (!usage) {
        return virtualKeyCode;
    }
    // Velmora installs one entry, for Caps Lock: any other the file may hold is not its own.
    if (*usage != model::hidCapsLock) {
        return virtualKeyCode;
    }
    for (const HidKeyMapping& entry : m_mapping) {
        if (entry.source == *usage) {
            const auto destination = model::keyCodeForHidUsage(entry.destination);
            return destination ? std::optional(model::rawValue(*destination)) : std::nullopt;
        }
    }
    return virtualKeyCode;
}

void HidLayer::reloadIfChanged() {
    if (!m_file) {
        return;
    }
    struct stat info {};
    if (::stat(m_file->path().c_str(), &info) != 0) {
        m_mapping.clear();
        m_loaded.reset();
        return;
    }
    const FileStamp stamp{static_cast<std::uint64_t>(info.st_dev),
                          static_cast<std::uint64_t>(info.st_ino), info.st_size,
                          platform::modificationTime(info).tv_sec,
                          platform::modificationTime(info).tv_nsec};
    if (m_loaded == stamp && !m_loadedRacily) {
        return;
    }
    m_mapping = m_file->read().value_or(UserKeyMapping{});
    m_loaded = stamp;
    m_loadedRacily = changedJustNow(platform::modificationTime(info));
}

} // namespace velmora::sim
