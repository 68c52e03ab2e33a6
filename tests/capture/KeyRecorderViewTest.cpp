#include "capture/KeyRecorderView.h"

#include "EngineHarness.h"
#include "MappingNotation.h"
#include "capture/KeyPickerView.h"
#include "model/KeyCode.h"
#include "ui/GlyphInk.h"
#include "ui/Palette.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace velmora::ui {
namespace {

using model::KeyCode;
using model::RecordedKey;
using model::SourceKey;

class KeyRecorderViewTest : public ::testing::Test {
protected:
    std::unique_ptr<KeyRecorderView> makeView(bool allowModifiers = false) {
        auto view = std::make_unique<KeyRecorderView>(harness.session, *harness.tapManager,
                                                      harness.dispatch, harness.console,
                                                      allowModifiers, "Press Record");
        view->resize(400, 44);
        return view;
    }

    static QLabel* display(const KeyRecorderView& view) {
        return view.findChild<QLabel*>("displayText");
    }
    static QPushButton* button(const KeyRecorderView& view, const char* name) {
        return view.findChild<QPushButton*>(name);
    }
    static QColor displayColor(const KeyRecorderView& view) {
        return display(view)->palette().color(QPalette::WindowText);
    }

    void press(KeyCode key) {
        harness.session.keyboard().press(rawValue(key));
        harness.session.keyboard().release(rawValue(key));
    }

    test::EngineHarness harness;
};

TEST_F(KeyRecorderViewTest, WithoutAKeyShowsThePlaceholderInTheSecondaryColour) {
    const auto view = makeView();
    view->show();
    EXPECT_EQ(display(*view)->text(), "Press Record");
    EXPECT_EQ(view->displayText(), "Press Record");
    EXPECT_EQ(displayColor(*view), SystemColors::secondaryLabel(view->palette()));
    EXPECT_FALSE(button(*view, "clearButton")->isVisible());
    EXPECT_EQ(button(*view, "pickButton")->text(), "Pick...");
    EXPECT_EQ(button(*view, "recordButton")->text(), "Record");
    const KeyRecorderView::Frame frame = view->frame();
    EXPECT_EQ(frame.lineWidth, 1.0);
    EXPECT_EQ(frame.outline, withOpacity(SystemColors::gray(view->palette()), 0.3));
    EXPECT_EQ(frame.fill.alpha(), 0);
}

TEST_F(KeyRecorderViewTest, AKeyIsShownInThePrimaryColourWithClear) {
    const auto view = makeView();
    view->show();
    QSignalSpy changed(view.get(), &KeyRecorderView::recordedKeyChanged);
    view->setRecordedKey(test::recordedKey(KeyCode::k, {.option = true, .control = true}));

    EXPECT_EQ(display(*view)->text(), "⌃⌥K");
    EXPECT_EQ(displayColor(*view), SystemColors::primaryLabel(view->palette()));
    EXPECT_TRUE(button(*view, "clearButton")->isVisible());
    EXPECT_EQ(changed.count(), 1);

    button(*view, "clearButton")->click();
    EXPECT_EQ(view->recordedKey(), std::nullopt);
    EXPECT_EQ(display(*view)->text(), "Press Record");
    EXPECT_FALSE(button(*view, "clearButton")->isVisible());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(KeyRecorderViewTest, RecordTurnsIntoCancelAndBackWhenTheKeyArrives) {
    ASSERT_TRUE(harness.tapManager->start());
    const auto view = makeView(true);
    view->show();
    QSignalSpy recording(view.get(), &KeyRecorderView::recordingChanged);
    QSignalSpy changed(view.get(), &KeyRecorderView::recordedKeyChanged);

    button(*view, "recordButton")->click();
    EXPECT_TRUE(view->isRecording());
    EXPECT_FALSE(harness.tapManager->isRunning());
    EXPECT_EQ(display(*view)->text(), "Press any key...");
    EXPECT_EQ(displayColor(*view), SystemColors::secondaryLabel(view->palette()));
    EXPECT_EQ(button(*view, "recordButton")->text(), "Cancel");
    const KeyRecorderView::Frame frame = view->frame();
    EXPECT_EQ(frame.lineWidth, 2.0);
    EXPECT_EQ(frame.outline, SystemColors::accent(view->palette()));
    EXPECT_EQ(frame.fill, withOpacity(SystemColors::accent(view->palette()), 0.1));
    ASSERT_EQ(recording.count(), 1);
    EXPECT_EQ(recording.at(0).at(0).toBool(), true);

    press(KeyCode::f5);
    harness.settle();
    EXPECT_FALSE(view->isRecording());
    EXPECT_TRUE(harness.tapManager->isRunning());
    EXPECT_EQ(display(*view)->text(), "F5");
    EXPECT_EQ(button(*view, "recordButton")->text(), "Record");
    ASSERT_EQ(recording.count(), 2);
    EXPECT_EQ(recording.at(1).at(0).toBool(), false);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(KeyRecorderViewTest, ClosingTheWindowStopsTheRecordingAndResumesInterception) {
    ASSERT_TRUE(harness.tapManager->start());
    QWidget sheet;
    auto view = makeView();
    view->setParent(&sheet);
    sheet.show();
    view->startRecording();
    ASSERT_FALSE(harness.tapManager->isRunning());

    sheet.close();
    EXPECT_FALSE(view->isRecording());
    EXPECT_TRUE(harness.tapManager->isRunning());
    view.release(); // owned by the sheet
}

TEST_F(KeyRecorderViewTest, DestroyedWithADeliveryQueuedItStopsAndIsNotTouchedAgain) {
    ASSERT_TRUE(harness.tapManager->start());
    auto view = makeView();
    view->show();
    view->startRecording();
    press(KeyCode::k);
    ASSERT_EQ(harness.dispatch.pendingMain(), 1u);
    view.reset();

    EXPECT_TRUE(harness.tapManager->isRunning());
    harness.settle();
    EXPECT_EQ(harness.console.count("Event tap started successfully"), 2u);
}

TEST_F(KeyRecorderViewTest, PickOpensAFreshPickerWhoseChoiceSetsTheKey) {
    const auto view = makeView(true);
    view->show();
    button(*view, "pickButton")->click();
    KeyPickerView* picker = view->picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(picker->allowModifiers());

    picker->setSearchText("f1");
    picker->selectKey(KeyCode::f12);
    EXPECT_EQ(view->recordedKey(), test::recordedKey(KeyCode::f12));
    EXPECT_FALSE(picker->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->picker(), nullptr);

    button(*view, "pickButton")->click();
    ASSERT_NE(view->picker(), nullptr);
    EXPECT_TRUE(view->picker()->picker().searchText().empty());
    view->picker()->close(); // clicking elsewhere chooses nothing
    EXPECT_EQ(view->recordedKey(), test::recordedKey(KeyCode::f12));
}

TEST_F(KeyRecorderViewTest, APickDuringARecordingIsReplacedByTheRecordedKey) {
    const auto view = makeView();
    view->show();
    view->startRecording();
    view->showPicker();
    view->picker()->selectKey(KeyCode::a);
    EXPECT_TRUE(view->isRecording());
    EXPECT_EQ(view->recordedKey(), test::recordedKey(KeyCode::a));

    press(KeyCode::b);
    harness.settle();
    EXPECT_EQ(view->recordedKey(), test::recordedKey(KeyCode::b));
}

// ⎋, ⇪ and the colour emoji 🔇 stand as tall as the capitals of the control's text, where
// fonts draw them at about half that.
TEST_F(KeyRecorderViewTest, GlyphsStandAsTallAsLetters) {
    const auto view = makeView();
    view->show();
    const qreal capital = paintedInkBounds("H", view->font()).height();
    ASSERT_GT(capital, 0);
    for (const RecordedKey& key : {RecordedKey{SourceKey::regular(KeyCode::escape), {}},
                                   RecordedKey{SourceKey::regular(KeyCode::capsLock), {}},
                                   RecordedKey{SourceKey::system(model::SystemKeyID::mute), {}}}) {
        view->setRecordedKey(key);
        const QLabel* shown = display(*view);
        SCOPED_TRACE(shown->text().toStdString());
        const QRectF ink = paintedInkBounds(shown->text(), shown->font());
        EXPECT_GE(std::max(ink.width(), ink.height()), capital - 0.5);
    }
}

} // namespace
} // namespace velmora::ui
