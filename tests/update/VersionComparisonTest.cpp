#include "update/UpdateChecker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace velmora::core {
namespace {

constexpr std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t minInt = std::numeric_limits<std::int64_t>::min();

struct Comparison {
    std::string offered;
    std::int64_t offeredBuild;
    std::string running;
    std::int64_t runningBuild;
    bool newer;
};

TEST(UpdateVersionComparison, ComparesNumbersThenBuilds) {
    const Comparison cases[] = {
        {"1.10", 1, "1.9", 1, true}, // numbers, not text
        {"1.9", 9, "1.10", 1, false},
        {"1.2.0", 5, "1.2", 5, false}, // a missing number counts as 0 ...
        {"1.2", 6, "1.2.0", 5, true},  // ... and then the builds decide
        {"1.2", 7, "1.2", 6, true},
        {"1.2", 6, "1.2", 7, false},
        {"1.3", 1, "1.2", 900, true},   // the version comes before the build
        {"2.0-beta", 1, "2", 1, false}, // "0-beta" is dropped: 2.0-beta counts as 2
        {"2.0-beta", 2, "2", 1, true},
        {"2.0-beta", 1, "1.9", 1, true},
        {"2.1-beta", 1, "2.0.5", 1, false}, // [2] against [2, 0, 5]
        {"", 2, "", 1, true},               // no numbers at all: the builds decide
        {"", 1, "", 1, false},
        {"abc", 2, "xyz", 1, true},
        {"", 9, "1.0", 1, false},
        {"1..2.", 1, "1.2", 1, false}, // empty pieces are dropped
        {"1..3", 1, "1.2", 1, true},
        {"+1.0", 1, "1", 1, false}, // a sign belongs to the number
        {"1.+2", 1, "1.1", 1, true},
        {"-1", 1, "0", 1, false},
        {"0", 1, "-1", 1, true},
        {"1.-.+", 2, "1", 1, true}, // a sign without digits is dropped
        {" 1", 2, "1", 1, false},   // so is a piece with a space: [] against [1]
        {"1.0x10", 1, "1.0", 1, false},
        {"9223372036854775807", 1, "9223372036854775806", 1, true},
        {"-9223372036854775808", 1, "0", 1, false},
        {"99999999999999999999", 1, "1", 1, false}, // beyond 64 bits: dropped, not wrapped
        {"1.99999999999999999999", 2, "1", 1, true},
        {"1.18446744073709551617", 1, "1.0", 1, false}, // would wrap to 1 if it overflowed
        {"1", maxInt, "1", minInt, true},
        {"1", minInt, "1", maxInt, false},
    };
    for (const Comparison& c : cases) {
        EXPECT_EQ(
            UpdateChecker::isNewerVersion(c.offered, c.offeredBuild, c.running, c.runningBuild),
            c.newer)
            << '"' << c.offered << "\" build " << c.offeredBuild << " against \"" << c.running
            << "\" build " << c.runningBuild;
    }
}

TEST(UpdateVersionComparison, ReadsTheRunningVersionFromTheBundle) {
    struct Case {
        std::optional<std::string> shortVersion;
        std::optional<std::string> buildVersion;
        std::string version;
        std::int64_t build;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, "0", 0},
        {"1.2", "42", "1.2", 42},
        {"1.2", "+7", "1.2", 7},
        {"1.2", "4a", "1.2", 0},
        {"1.2", "1.2.3", "1.2", 0}, // a dotted build is no decimal integer
        {"1.2", "", "1.2", 0},
        {"1.2", "99999999999999999999", "1.2", 0},
        {"", "3", "", 3},
    };
    for (const Case& c : cases) {
        const platform::BundleInfo bundle{"com.user.Velmora", c.shortVersion, c.buildVersion};
        EXPECT_EQ(UpdateChecker::runningVersion(bundle), c.version);
        EXPECT_EQ(UpdateChecker::runningBuild(bundle), c.build)
            << "build version " << c.buildVersion.value_or("(missing)");
    }
}

} // namespace
} // namespace velmora::core
