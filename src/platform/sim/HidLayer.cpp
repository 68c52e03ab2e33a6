#include "platform/sim/HidLayer.h"

#include "model/HidUsage.h"

#include <sys/stat.h>

namespace velmora::sim {

std::optional<int> HidLayer::map(int virtualKeyCode) {
    reloadIfChanged();
    const auto key = model::keyCodeFromRaw(virtualKeyCode);
    if (!key || m_mapping.empty()) {
        return virtualKeyCode;
    }
    const auto usage = model::hidUsageValue(*key);
    if (!usage) {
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
        m_loadedSize = -1;
        return;
    }
    if (info.st_size == m_loadedSize && info.st_mtim.tv_sec == m_loadedTime.tv_sec &&
        info.st_mtim.tv_nsec == m_loadedTime.tv_nsec) {
        return;
    }
    m_mapping = m_file->read().value_or(UserKeyMapping{});
    m_loadedSize = info.st_size;
    m_loadedTime = info.st_mtim;
}

} // namespace velmora::sim
