#include "platform/qt/KeyboardFeed.h"

#include "EngineHarness.h"
#include "MappingNotation.h"

#include <QDialog>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

// A tap of a test's own that swallows Escape, as the key recorder does while it records.
TapResult swallowEscape(const KeyEventRecord& event, void*) {
    return event.keyCode == 53 && event.type != eventType::flagsChanged ? TapResult::swallow
                                                                        : TapResult::pass;
}

class KeyboardFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.store->setMappings(
            test::mappings({"a -> b", "c -> block", "d -> shift+e", "sys.volumeUp -> f"}));
        harness.settle();
        ASSERT_TRUE(harness.tapManager->start());
        harness.settle();
        edit.show();
        edit.setFocus();
        QApplication::setActiveWindow(&edit);
    }

    test::EngineHarness harness;
    KeyboardFeed feed{harness.session};
    QLineEdit edit;
};

TEST_F(KeyboardFeedTest, KeysOfOurWindowsGoThroughTheSession) {
    QTest::keyClicks(&edit, "xacd");
    // x passes as it was, a arrives as b, c is blocked, d arrives as shift-e.
    EXPECT_EQ(edit.text(), "xbE");
}

TEST_F(KeyboardFeedTest, StoppedInterceptionLetsEveryKeyThrough) {
    harness.tapManager->stop();
    QTest::keyClicks(&edit, "ac");
    EXPECT_EQ(edit.text(), "ac");
}

TEST_F(KeyboardFeedTest, MediaKeysBecomeSystemDefinedEvents) {
    QTest::keyClick(&edit, Qt::Key_VolumeUp);
    EXPECT_EQ(edit.text(), "f");
}

TEST_F(KeyboardFeedTest, SwallowedEscapeNeitherTriggersAShortcutNorReachesTheDialog) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* field = new QLineEdit(&dialog);
    layout->addWidget(field);
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), &dialog);
    QObject::connect(cancel, &QShortcut::activated, &dialog, &QDialog::reject);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    field->setFocus();

    auto tap = harness.session.createTap(TapOption::defaultFilter, keyboardEventMask,
                                         &swallowEscape, nullptr);
    auto source = harness.session.createRunLoopSource(*tap);
    harness.session.addToMainRunLoop(*source);
    harness.session.enableTap(*tap, true);
    // Through the window, as the window system delivers keys: shortcuts are tried first.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());

    harness.session.enableTap(*tap, false);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
}

// The window system's lock as a test sets it, standing in for the X server's toggle.
class FakeCapsLock : public CapsLockState {
public:
    std::optional<bool> isLocked() const override { return locked; }
    void setLocked(bool value) override { locked = value; }
    bool locked = false;
};

// A mapped Caps Lock leaves the window system's lock as it was (the server toggles it on the
// press, before the key reaches Velmora); an unmapped one toggles it as usual.
TEST(KeyboardFeedCapsLockTest, AMappedCapsLockLeavesTheLockAsItWas) {
    test::EngineHarness harness({.mappings = test::mappings({"capsLock -> escape"})});
    harness.settle();
    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();
    FakeCapsLock lock;
    KeyboardFeed feed(harness.session, &lock);
    QLineEdit edit;
    edit.show();
    QApplication::setActiveWindow(&edit);
    edit.setFocus();
    const auto tapCapsLock = [&](bool serverLocksOnPress) {
        if (serverLocksOnPress) {
            lock.locked = !lock.locked;
        }
        QTest::keyPress(&edit, Qt::Key_CapsLock);
        if (!serverLocksOnPress) {
            lock.locked = !lock.locked;
        }
        QTest::keyRelease(&edit, Qt::Key_CapsLock);
        harness.settle();
    };

    for (const bool onPress : {true, false}) {
        SCOPED_TRACE(onPress ? "locked on the press" : "unlocked on the release");
        tapCapsLock(onPress);
        EXPECT_FALSE(lock.locked);
    }

    harness.tapManager->stop(); // Caps Lock is itself again and locks as usual
    tapCapsLock(true);
    EXPECT_TRUE(lock.locked);
    ASSERT_TRUE(harness.tapManager->start());
    harness.settle();
    tapCapsLock(false); // mapped again: the lock the user set stays
    EXPECT_TRUE(lock.locked);
}

} // namespace
} // namespace velmora::platform
