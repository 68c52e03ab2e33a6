// The version document reader and the comparison it feeds: any bytes either decode to all four
// members or to nothing; a decoded document written out again decodes to the same values; and
// the comparison of versions is a strict order (never both ways, never a version against itself).
#include "FuzzCheck.h"
#include "update/UpdateChecker.h"
#include "update/VersionInfo.h"
#include "update/VersionNumbers.h"
#include "update/WebURL.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string_view>

using velmora::core::UpdateChecker;
using velmora::fuzz::check;

namespace {

void checkComparison(std::string_view a, std::int64_t buildA, std::string_view b,
                     std::int64_t buildB) {
    const bool aNewer = UpdateChecker::isNewerVersion(a, buildA, b, buildB);
    const bool bNewer = UpdateChecker::isNewerVersion(b, buildB, a, buildA);
    check(!(aNewer && bNewer), "two versions are never newer than each other");
    check(!UpdateChecker::isNewerVersion(a, buildA, a, buildA), "no version is newer than itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)velmora::core::versionNumbers(text);

    // The bytes as two version texts, split at the first line break.
    const std::size_t split = text.find('\n');
    const std::string_view first = text.substr(0, split);
    const std::string_view second = split == std::string_view::npos ? "" : text.substr(split + 1);
    checkComparison(first, static_cast<std::int64_t>(size), second, 7);

    const auto info = velmora::core::decodeVersionInfo(text);
    if (!info) {
        return 0;
    }
    (void)velmora::core::isWebURL(info->downloadURL);
    checkComparison(info->version, info->build, "1.2.3", 5);

    const nlohmann::json rewritten{{"version", info->version},
                                   {"build", info->build},
                                   {"downloadURL", info->downloadURL},
                                   {"releaseNotes", info->releaseNotes}};
    const auto again = velmora::core::decodeVersionInfo(rewritten.dump());
    check(again.has_value() && *again == *info, "a decoded document written out reads the same");
    return 0;
}
