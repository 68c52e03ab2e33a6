#include "store/MappingBackups.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>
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

namespace {

// The time and the number of a backup's key: "20261218T194317Z-3" is ("20261218T194317Z", 3);
// the first backup of a time has no number and counts as 1.
std::pair<std::string_view, unsigned long long> keyOrder(std::string_view key) {
    key.remove_prefix(std::min(key.size(), MappingBackups::keyPrefix.size()));
    const std::size_t dash = key.find('-');
    if (dash == std::string_view::npos) {
        return {key, 1};
    }
    unsigned long long number = 0;
    const std::string_view digits = key.substr(dash + 1);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return {key.substr(0, dash),
            error == std::errc() && end == digits.data() + digits.size() ? number : 0};
}

} // namespace

bool MappingBackups::keptBefore(std::string_view a, std::string_view b) {
    return keyOrder(a) < keyOrder(b);
}

std::string MappingBackups::nextKey(const std::vector<std::string>& backups) const {
    const std::string now = keyFor(m_clock.now());
    const auto newest = std::max_element(
        backups.begin(), backups.end(),
        [](const std::string& a, const std::string& b) { return keptBefore(a, b); });
    if (newest == backups.end() || keptBefore(*newest, now)) {
        return now;
    }
    const auto [time, number] = keyOrder(*newest);
    return std::string(keyPrefix) + std::string(time) + "-" + std::to_string(number + 1);
}

void MappingBackups::removeOldest(std::vector<std::string> backups) {
    // `backups` holds the others: with the one just kept, at most maximumBackups remain.
    if (backups.size() < maximumBackups) {
        return;
    }
    std::sort(backups.begin(), backups.end(),
              [](const std::string& a, const std::string& b) { return keptBefore(a, b); });
    backups.resize(backups.size() - (maximumBackups - 1));
    m_preferences.removeAll(backups);
}

std::string MappingBackups::keep(std::string_view document) {
    std::vector<std::string> backups;
    for (std::string& key : m_preferences.keys()) {
        if (key.starts_with(keyPrefix)) {
            backups.push_back(std::move(key));
        }
    }
    // The same unreadable list at every launch must not push the older backups out.
    for (const std::string& kept : backups) {
        if (m_preferences.data(kept) == document) {
            return kept;
        }
    }
    std::string key = nextKey(backups);
    m_preferences.setData(key, document);
    removeOldest(std::move(backups));
    return key;
}

} // namespace velmora::core
