// What the main bundle says about itself.
#include "MacFixture.h"
#include "platform/macos/MacBundleInfo.h"

namespace velmora::test {
namespace {

using fakemac::world;

class BundleInfoTest : public MacFixture {
protected:
    void info(const std::string& key, CFTypeRef value) {
        fakemac::setInfo(key, value);
        CFRelease(value);
    }
};

TEST_F(BundleInfoTest, IdentifierAndVersionsComeFromTheBundle) {
    fakemac::setBundleIdentifier("com.user.Velmora");
    info("CFBundleShortVersionString", fakemac::makeValue(std::string("1.2")));
    info("CFBundleVersion", fakemac::makeValue(std::string("7")));

    const platform::BundleInfo read = platform::mac::readMainBundleInfo();

    EXPECT_EQ(read.identifier, "com.user.Velmora");
    EXPECT_EQ(read.shortVersion, "1.2");
    EXPECT_EQ(read.buildVersion, "7");
}

TEST_F(BundleInfoTest, MissingOrNonTextEntriesAreAbsent) {
    info("CFBundleVersion", fakemac::makeValue(std::int64_t{7}));

    const platform::BundleInfo read = platform::mac::readMainBundleInfo();

    EXPECT_EQ(read.identifier, std::nullopt);
    EXPECT_EQ(read.shortVersion, std::nullopt);
    EXPECT_EQ(read.buildVersion, std::nullopt);
}

TEST_F(BundleInfoTest, NoMainBundleTellsNothing) {
    world().hasMainBundle = false;

    const platform::BundleInfo read = platform::mac::readMainBundleInfo();

    EXPECT_FALSE(read.identifier || read.shortVersion || read.buildVersion);
}

} // namespace
} // namespace velmora::test
