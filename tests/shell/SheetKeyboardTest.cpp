// The add/edit sheet with the desktop program's keyboard feed: the keys typed into the sheet go
// through the simulated session, so a running recording takes Escape and Return for itself.
#include "EngineHarness.h"
#include "capture/KeyPickerView.h"
#include "capture/KeyRecorderView.h"
#include "editor/AddMappingView.h"
#include "platform/qt/KeyboardFeed.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace velmora::ui {
namespace {

using model::KeyCode;
using model::RecordedKey;
using model::SourceKey;

class SheetKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.settle();
        ASSERT_TRUE(harness.tapManager->start());
        harness.settle();
        sheet.show();
        QApplication::setActiveWindow(&sheet);
    }

    // As the window system delivers a key: to the window, shortcuts first.
    void type(Qt::Key key) {
        QTest::keyClick(sheet.windowHandle(), key);
        harness.settle();
    }

    test::EngineHarness harness;
    platform::KeyboardFeed feed{harness.session};
    AddMappingView sheet{*harness.store, harness.session, *harness.tapManager, harness.dispatch,
                         harness.console};
};

TEST_F(SheetKeyboardTest, ARecordingTakesEscapeAndReturnInsteadOfTheSheet) {
    sheet.sourceRecorder()->startRecording();
    type(Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.sourceRecorder()->recordedKey(),
              (RecordedKey{SourceKey::regular(KeyCode::escape), {}}));

    sheet.targetRecorder()->startRecording();
    type(Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.targetRecorder()->recordedKey(),
              (RecordedKey{SourceKey::regular(KeyCode::returnKey), {}}));
    EXPECT_TRUE(harness.tapManager->isRunning()); // resumed after each recording
    EXPECT_TRUE(harness.store->mappings().empty());
}

TEST_F(SheetKeyboardTest, WithoutARecordingReturnSavesAndEscapeCancels) {
    sheet.sourceRecorder()->setRecordedKey(RecordedKey{SourceKey::regular(KeyCode::a), {}});
    sheet.targetRecorder()->setRecordedKey(RecordedKey{SourceKey::regular(KeyCode::b), {}});
    type(Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    ASSERT_EQ(harness.store->mappings().size(), 1u);

    AddMappingView another(*harness.store, harness.session, *harness.tapManager, harness.dispatch,
                           harness.console);
    another.show();
    QApplication::setActiveWindow(&another);
    QTest::keyClick(another.windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(another.isVisible());
    EXPECT_EQ(harness.store->mappings().size(), 1u);
}

} // namespace
} // namespace velmora::ui
