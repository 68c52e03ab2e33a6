// Launch at login as the main app service: on exactly while enabled; a registration waiting for
// the user's approval is shown to the user and not taken as on.
#include "platform/macos/MacLoginItem.h"

#include <gtest/gtest.h>

namespace velmora::test {
namespace {

using platform::mac::AppService;
using platform::mac::MacLoginItem;

class FakeAppService : public AppService {
public:
    long rawStatus() const override { return status; }
    bool registerApp(std::string& error) override { return answer(registerResult, error); }
    bool unregisterApp(std::string& error) override { return answer(unregisterResult, error); }
    void openLoginItemsSettings() override { ++settingsOpened; }

    long status = 3;
    long statusAfterChange = 3;
    bool registerResult = true;
    bool unregisterResult = true;
    int settingsOpened = 0;

private:
    bool answer(bool result, std::string& error) {
        status = statusAfterChange;
        if (!result) {
            error = "Operation not permitted";
        }
        return result;
    }
};

TEST(LoginItemTest, OnExactlyWhileTheServiceIsEnabled) {
    struct Case {
        long status;
        bool enabled;
    };
    // not registered, enabled, requires approval, not found, a status of a later system
    const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, false}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        FakeAppService service;
        service.status = c.status;
        EXPECT_EQ(MacLoginItem(service).isEnabled(), c.enabled);
    }
}

TEST(LoginItemTest, RegistrationThatEnablesIsMade) {
    FakeAppService service;
    service.statusAfterChange = 1;
    MacLoginItem item(service);
    std::string error;

    EXPECT_TRUE(item.registerItem(error));
    EXPECT_TRUE(item.isEnabled());
    EXPECT_EQ(service.settingsOpened, 0);
}

TEST(LoginItemTest, RegistrationAwaitingApprovalIsShownToTheUserAndNotOn) {
    struct Case {
        bool registerSucceeds;
        std::string error;
    };
    for (const Case& c :
         {Case{true, MacLoginItem::approvalNeeded}, Case{false, "Operation not permitted"}}) {
        SCOPED_TRACE(c.registerSucceeds);
        FakeAppService service;
        service.statusAfterChange = 2;
        service.registerResult = c.registerSucceeds;
        MacLoginItem item(service);
        std::string error;

        EXPECT_FALSE(item.registerItem(error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(service.settingsOpened, 1);
        EXPECT_FALSE(item.isEnabled());
    }
}

TEST(LoginItemTest, FailedChangeGivesThePlatformsReason) {
    FakeAppService service;
    service.status = 1;
    service.statusAfterChange = 1;
    service.registerResult = false;
    service.unregisterResult = false;
    MacLoginItem item(service);
    std::string registerError;
    std::string unregisterError;

    EXPECT_FALSE(item.registerItem(registerError));
    EXPECT_FALSE(item.unregisterItem(unregisterError));
    EXPECT_EQ(registerError, "Operation not permitted");
    EXPECT_EQ(unregisterError, "Operation not permitted");
    EXPECT_EQ(service.settingsOpened, 0);
}

TEST(LoginItemTest, UnregisteringTurnsItOff) {
    FakeAppService service;
    service.status = 1;
    service.statusAfterChange = 0;
    MacLoginItem item(service);
    std::string error;

    EXPECT_TRUE(item.unregisterItem(error));
    EXPECT_FALSE(item.isEnabled());
}

} // namespace
} // namespace velmora::test
