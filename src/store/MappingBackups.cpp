#include "store/MappingBackups.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace velmora::core {
namespace {

constexpr double lastSecondOf9999 = 253402300799;

} // namespace

std::string MappingBackups::keyFor(double secondsSince1970) {
    using namespace std::chrono;
    const double clamped =
        std::isfinite(secondsSince1970) ? std::clamp(secondsSince1970, 0.0, lastSecondOf9999) : 0;
    const sys_seconds time{seconds(static_cast<long long>(clamped))};
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss<seconds> clock(time - day);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02u%02uT%02d%02d%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return std::string(keyPrefix) + stamp;
}

// Two backups within one second get "-2", "-3" and so on, which still sort after the first.
std::string MappingBackups::unusedKey() const {
    const std::string base = keyFor(m_clock.now());
    const std::vector<std::string> taken = m_preferences.keys();
    std::string key = base;
    for (int n = 2; std::find(taken.begin(), taken.end(), key) != taken.end(); ++n) {
        key = base + "-" + std::to_string(n);
    }
    return key;
}

std::vector<std::string> MappingBackups::backupKeys() const {
    std::vector<std::string> backups;
    for (std::string& key : m_preferences.keys()) {
        if (key.starts_with(keyPrefix)) {
            backups.push_back(std::move(key));
        }
    }
    std::sort(backups.begin(), backups.end());
    return backups;
}

void MappingBackups::removeOldest() {
    std::vector<std::string> backups = backupKeys();
    while (backups.size() > maximumBackups) {
        m_preferences.remove(backups.front());
        backups.erase(backups.begin());
    }
}

std::string MappingBackups::keep(std::string_view document) {
    // The same unreadable list at every launch must not push the older backups out.
    for (std::string& kept : backupKeys()) {
        if (m_preferences.data(kept) == document) {
            return std::move(kept);
        }
    }
    std::string key = unusedKey();
    m_preferences.setData(key, document);
    removeOldest();
    return key;
}

} // namespace velmora::core
