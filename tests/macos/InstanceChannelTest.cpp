// One instance: the lock tells who runs, the distributed notification asks it for its window.
#include "MacFixture.h"
#include "TempDir.h"
#include "platform/macos/DistributedInstanceChannel.h"

#include <fstream>
#include <memory>
#include <sys/stat.h>

namespace velmora::test {
namespace {

using fakemac::world;
using platform::mac::DistributedInstanceChannel;
using Claim = platform::InstanceChannel::Claim;

constexpr const char* openConfig = "com.user.Velmora.OpenConfig";

class InstanceChannelTest : public MacFixture {
protected:
    std::unique_ptr<DistributedInstanceChannel> launch() {
        return std::make_unique<DistributedInstanceChannel>(std::vector<std::string>{openConfig},
                                                            lockFile, [this] { ++activations; });
    }
    void releaseAdapters() override {
        second.reset();
        first.reset();
    }

    TempDir home;
    std::filesystem::path lockFile = home / "Application Support/com.user.Velmora/instance.lock";
    int activations = 0;
    std::vector<std::string> received;
    std::unique_ptr<DistributedInstanceChannel> first;
    std::unique_ptr<DistributedInstanceChannel> second;
};

TEST_F(InstanceChannelTest, FirstLaunchFindsNoOtherAndObservesForImmediateDelivery) {
    first = launch();

    EXPECT_EQ(first->claimOrHandOver(openConfig), Claim::running);

    EXPECT_TRUE(world().notifications.empty());
    ASSERT_EQ(world().observers.size(), 1u);
    const fakemac::Observer& observer = world().observers.front();
    EXPECT_EQ(observer.name, openConfig);
    EXPECT_EQ(observer.object, nullptr);
    EXPECT_EQ(observer.behavior, CFNotificationSuspensionBehaviorDeliverImmediately);
    EXPECT_EQ(activations, 0);
}

TEST_F(InstanceChannelTest, SecondLaunchActivatesTheFirstAndPostsForImmediateDelivery) {
    first = launch();
    ASSERT_EQ(first->claimOrHandOver(openConfig), Claim::running);
    second = launch();

    EXPECT_EQ(second->claimOrHandOver(openConfig), Claim::handedOver);

    EXPECT_EQ(activations, 1);
    ASSERT_EQ(world().notifications.size(), 1u);
    const fakemac::NotificationPost& post = world().notifications.front();
    EXPECT_EQ(post.name, openConfig);
    EXPECT_EQ(post.object, nullptr);
    EXPECT_FALSE(post.hasUserInfo);
    EXPECT_EQ(post.options, kCFNotificationDeliverImmediately);
    EXPECT_EQ(world().observers.size(), 1u); // the second one never listens
}

TEST_F(InstanceChannelTest, RunningInstanceHearsTheMessageOnceListening) {
    first = launch();
    ASSERT_EQ(first->claimOrHandOver(openConfig), Claim::running);
    first->listen([this](const std::string& message) { received.push_back(message); });

    fakemac::deliverNotification(openConfig);

    EXPECT_EQ(received, std::vector<std::string>{openConfig});
}

// A launch right after the first one may ask before the first has set itself up.
TEST_F(InstanceChannelTest, MessageHeardBeforeListeningIsDeliveredOnListening) {
    first = launch();
    ASSERT_EQ(first->claimOrHandOver(openConfig), Claim::running);
    fakemac::deliverNotification(openConfig);

    first->listen([this](const std::string& message) { received.push_back(message); });

    EXPECT_EQ(received, std::vector<std::string>{openConfig});
    fakemac::deliverNotification(openConfig);
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(InstanceChannelTest, EndedInstanceLetsTheNextLaunchRunAndStopsObserving) {
    first = launch();
    ASSERT_EQ(first->claimOrHandOver(openConfig), Claim::running);
    first.reset();

    EXPECT_TRUE(world().observers.empty());
    second = launch();
    EXPECT_EQ(second->claimOrHandOver(openConfig), Claim::running);
    EXPECT_EQ(activations, 0);
}

TEST_F(InstanceChannelTest, LockLivesInAFolderPrivateToTheUser) {
    first = launch();
    ASSERT_EQ(first->claimOrHandOver(openConfig), Claim::running);

    struct stat folder {};
    struct stat file {};
    ASSERT_EQ(::stat(lockFile.parent_path().c_str(), &folder), 0);
    ASSERT_EQ(::stat(lockFile.c_str(), &file), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    EXPECT_EQ(file.st_mode & 0077, 0u);
}

// Nobody can be told apart without the lock: the launch goes on as the only instance.
TEST_F(InstanceChannelTest, LaunchWithoutALockRunsAndStillListens) {
    std::filesystem::create_directories(lockFile.parent_path().parent_path());
    { std::ofstream(lockFile.parent_path()) << "not a folder"; }
    first = launch();

    EXPECT_EQ(first->claimOrHandOver(openConfig), Claim::running);
    first->listen([this](const std::string& message) { received.push_back(message); });
    EXPECT_EQ(world().observers.size(), 1u);
}

} // namespace
} // namespace velmora::test
