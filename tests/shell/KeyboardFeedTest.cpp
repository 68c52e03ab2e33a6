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

} // namespace
} // namespace velmora::platform
