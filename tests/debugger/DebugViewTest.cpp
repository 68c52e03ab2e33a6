// The debugger window's content on the simulated session: capture on and off, the list with
// its cap and its scrolling, the controls and the rows.
#include "debugger/DebugView.h"

#include "DebuggerTestSupport.h"
#include "EngineHarness.h"
#include "MappingNotation.h"
#include "debugger/DebugEventRow.h"
#include "platform/qt/KeyboardFeed.h"
#include "ui/Palette.h"
#include "ui/Typography.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velmora::test {
namespace {

using core::DebugEvent;
using platform::TapOption;
using ui::DebugEventRow;
using ui::DebugView;
namespace eventType = platform::eventType;

// The view in a window of its own, as the shell shows it, over the engine on a simulated
// session.
struct ViewRig {
    explicit ViewRig(HarnessOptions options = {})
        : engine(std::move(options)) {
        window.setWindowTitle("Key Event Debugger");
        window.resize(550, 500);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new DebugView(engine.session, *engine.store, *engine.tapManager, engine.dispatch,
                             clock, engine.console);
        layout->addWidget(view);
        window.show();
    }

    bool hasListenOnlyTap() const {
        const auto taps = engine.session.taps();
        return std::any_of(taps.begin(), taps.end(),
                           [](const auto& tap) { return tap.option == TapOption::listenOnly; });
    }

    std::optional<std::uint64_t> listenOnlyTap() const {
        return engine.session.newestTap(TapOption::listenOnly);
    }

    void receive(int count) {
        for (int i = 0; i < count; ++i) {
            DebugEvent event;
            event.id = model::Uuid::random();
            event.eventType = eventType::keyDown;
            event.keycode = i;
            view->receiveEvent(event);
        }
        engine.dispatch.drainMain();
    }

    // Rows resize the list's content over two turns of the event loop.
    static void layOut() {
        for (int turn = 0; turn < 3; ++turn) {
            QApplication::processEvents();
        }
    }

    std::vector<QString> badges() const {
        std::vector<QString> texts;
        for (int i = 0; i < view->rowCount(); ++i) {
            texts.push_back(view->row(i)->badgeText());
        }
        return texts;
    }

    EngineHarness engine;
    FakeClock clock;
    QWidget window;
    DebugView* view = nullptr;
};

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(DebuggerView, StartsIdleWithItsControls) {
    ViewRig rig;
    DebugView& view = *rig.view;
    EXPECT_EQ(view.captureButton()->text(), "Start Capture");
    EXPECT_EQ(view.statusLabel()->text(),
              "Click 'Start Capture' then press any key to see its raw event data.");
    EXPECT_TRUE(view.statusSymbol().isEmpty());
    EXPECT_FALSE(view.clearButton()->isEnabled());
    EXPECT_EQ(view.countLabel()->text(), "0 events");
    EXPECT_TRUE(view.autoScrollBox()->isChecked());
    EXPECT_TRUE(view.filterNoiseBox()->isChecked());
    EXPECT_EQ(view.filterNoiseBox()->toolTip(),
              "Filter out spurious system events (subtype 7, 211, empty flagsChanged)");
    EXPECT_FALSE(rig.hasListenOnlyTap());
}

TEST(DebuggerView, StatusFollowsInterceptionOnALaterTurn) {
    ViewRig rig;
    DebugView& view = *rig.view;
    view.captureButton()->click();
    EXPECT_TRUE(view.isCapturing());
    EXPECT_EQ(view.captureButton()->text(), "Stop Capture");
    EXPECT_EQ(view.statusLabel()->text(),
              text("Mappings inactive – events shown are raw hardware"));
    EXPECT_EQ(view.statusSymbol(), "circle");

    rig.engine.tapManager->start(); // notifies before it changes: the view reads it afterwards
    rig.engine.settle();
    EXPECT_EQ(view.statusLabel()->text(), text("Mappings active – events shown are post-remap"));
    EXPECT_EQ(view.statusSymbol(), "bolt.circle.fill");
    EXPECT_EQ(view.statusLabel()->palette().color(QPalette::WindowText),
              ui::SystemColors::green(view.palette()));

    rig.engine.tapManager->stop();
    rig.engine.settle();
    EXPECT_EQ(view.statusSymbol(), "circle");

    view.captureButton()->click();
    EXPECT_FALSE(view.isCapturing());
    EXPECT_FALSE(rig.hasListenOnlyTap());
    EXPECT_TRUE(view.statusSymbol().isEmpty());
}

// Keys typed into the window while capturing, through the session's feed as on the desktop:
// the capture records each, and none acts on the window (Space and Return used to press the
// focused "Stop Capture", Tab to move on, Space to tick a box).
TEST(DebuggerView, WhileCapturingKeysAreWatchedNotObeyed) {
    struct Case {
        const char* name;
        Qt::Key key;
        std::int64_t keyCode;
        std::function<QWidget*(DebugView&)> focus;
    };
    const auto captureButton = [](DebugView& view) { return view.captureButton(); };
    const Case cases[] = {
        {"Space on the capture button", Qt::Key_Space, 49, captureButton},
        {"Return on the capture button", Qt::Key_Return, 36, captureButton},
        {"Enter on the capture button", Qt::Key_Enter, 76, captureButton},
        {"Tab on the capture button", Qt::Key_Tab, 48, captureButton},
        {"Space on a checkbox", Qt::Key_Space, 49,
         [](DebugView& view) { return view.filterNoiseBox(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewRig rig;
        platform::KeyboardFeed feed(rig.engine.session);
        DebugView& view = *rig.view;
        view.captureButton()->click();
        rig.receive(1);
        QWidget* focus = c.focus(view);
        QApplication::setActiveWindow(&rig.window);
        focus->setFocus();
        QTest::keyClick(rig.window.windowHandle(), c.key);
        rig.engine.dispatch.drainMain();

        EXPECT_TRUE(view.isCapturing());
        EXPECT_EQ(QApplication::focusWidget(), focus);
        EXPECT_TRUE(view.filterNoiseBox()->isChecked());
        std::vector<std::pair<std::uint32_t, std::optional<std::int64_t>>> watched;
        for (const DebugEvent& event : view.events()) {
            watched.emplace_back(event.eventType, event.keycode);
        }
        EXPECT_EQ(watched, (std::vector<std::pair<std::uint32_t, std::optional<std::int64_t>>>{
                               {eventType::keyUp, c.keyCode},
                               {eventType::keyDown, c.keyCode},
                               {eventType::keyDown, 0}}));
    }
}

TEST(DebuggerView, RecordsLandOnALaterTurnNewestFirst) {
    ViewRig rig;
    rig.view->startCapture();
    auto& keyboard = rig.engine.session.keyboard();
    keyboard.press(56);
    keyboard.release(56);
    EXPECT_EQ(rig.view->rowCount(), 0); // still queued

    rig.engine.dispatch.drainMain();
    ASSERT_EQ(rig.view->rowCount(), 2);
    const DebugEventRow& released = *rig.view->row(0);
    const DebugEventRow& pressed = *rig.view->row(1);
    EXPECT_EQ(pressed.badgeText(), "↓ flags");
    EXPECT_EQ(released.badgeText(), "↑ flags");
    for (const DebugEventRow* row : {&pressed, &released}) {
        EXPECT_EQ(row->badgeColor(), ui::SystemColors::purple(row->palette()));
        EXPECT_EQ(row->codeText(), "56");
        EXPECT_EQ(row->decodedText(), "→ Left Shift");
        EXPECT_EQ(row->decodedColor(), ui::SystemColors::green(row->palette()));
    }
    EXPECT_EQ(pressed.flagsText(), "⇧");
    EXPECT_TRUE(released.flagsText().isEmpty());
    EXPECT_EQ(rig.view->countLabel()->text(), "2 events");
    EXPECT_TRUE(rig.view->clearButton()->isEnabled());
}

TEST(DebuggerView, MediaKeyRows) {
    ViewRig rig;
    rig.view->startCapture();
    rig.engine.session.keyboard().pressSystemKey(0);
    rig.engine.session.keyboard().releaseSystemKey(0);
    rig.engine.dispatch.drainMain();

    EXPECT_EQ(rig.badges(), (std::vector<QString>{"↑ system", "↓ system"}));
    for (int i = 0; i < 2; ++i) {
        const DebugEventRow& row = *rig.view->row(i);
        EXPECT_EQ(row.badgeColor(), ui::SystemColors::orange(row.palette()));
        EXPECT_EQ(row.codeText(), "0");
        EXPECT_EQ(row.decodedText(), "→ Volume Up");
    }
}

TEST(DebuggerView, TheNoiseCheckboxActsWhileCapturing) {
    ViewRig rig;
    rig.view->startCapture();
    platform::KeyEventRecord noise = systemEvent(7, 0);
    rig.engine.session.hardwareEvent(noise);
    rig.view->filterNoiseBox()->setChecked(false);
    rig.engine.session.hardwareEvent(noise);
    rig.engine.dispatch.drainMain();

    EXPECT_EQ(rig.badges(), (std::vector<QString>{"◆ sys:7"}));
    EXPECT_EQ(rig.view->countLabel()->text(), "1 events");
}

TEST(DebuggerView, KeepsTheNewestHundred) {
    ViewRig rig;
    rig.receive(101);
    ASSERT_EQ(rig.view->rowCount(), 100);
    EXPECT_EQ(rig.view->events().size(), 100U);
    EXPECT_EQ(rig.view->events().front().keycode, 100);
    EXPECT_EQ(rig.view->events().back().keycode, 1); // the oldest went
    EXPECT_EQ(rig.view->row(0)->codeText(), "100");
    EXPECT_EQ(rig.view->row(99)->codeText(), "1");
    EXPECT_EQ(rig.view->countLabel()->text(), "100 events");
}

TEST(DebuggerView, ScrollsToTheNewestWhenTheCountChanges) {
    ViewRig rig;
    rig.receive(60);
    rig.layOut();
    QScrollBar& bar = *rig.view->list()->verticalScrollBar();
    auto* animation = rig.view->findChild<QPropertyAnimation*>("scrollAnimation");
    ASSERT_NE(animation, nullptr);
    animation->setCurrentTime(animation->duration());
    ASSERT_GT(bar.maximum(), 0);

    bar.setValue(bar.maximum());
    rig.receive(1);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(bar.value(), 0);

    rig.view->autoScrollBox()->setChecked(false);
    bar.setValue(bar.maximum());
    const int scrolled = bar.value();
    rig.receive(1);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(bar.value(), scrolled);
}

TEST(DebuggerView, AFullListDoesNotScrollOnArrival) {
    ViewRig rig;
    rig.receive(100);
    rig.layOut();
    auto* animation = rig.view->findChild<QPropertyAnimation*>("scrollAnimation");
    ASSERT_NE(animation, nullptr);
    animation->setCurrentTime(animation->duration());
    QScrollBar& bar = *rig.view->list()->verticalScrollBar();
    ASSERT_GT(bar.maximum(), 0);
    bar.setValue(bar.maximum());
    const int scrolled = bar.value();

    rig.receive(1);
    EXPECT_EQ(animation->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(bar.value(), scrolled);
}

TEST(DebuggerView, ClearWhileCapturingEmptiesTheListAndGoesOn) {
    ViewRig rig;
    rig.view->startCapture();
    rig.engine.session.keyboard().press(0);
    rig.engine.dispatch.drainMain();
    ASSERT_EQ(rig.view->rowCount(), 1);

    rig.view->clearButton()->click();
    EXPECT_EQ(rig.view->rowCount(), 0);
    EXPECT_EQ(rig.view->countLabel()->text(), "0 events");
    EXPECT_FALSE(rig.view->clearButton()->isEnabled());
    EXPECT_TRUE(rig.view->isCapturing());

    rig.engine.session.keyboard().release(0);
    rig.engine.dispatch.drainMain();
    EXPECT_EQ(rig.badges(), (std::vector<QString>{"↑ keyUp"}));
}

TEST(DebuggerView, ClosingTheWindowStopsTheTapAndKeepsTheRows) {
    ViewRig rig;
    rig.view->startCapture();
    ASSERT_TRUE(rig.hasListenOnlyTap());
    rig.engine.session.keyboard().press(0);
    rig.engine.dispatch.drainMain();

    rig.window.close();
    EXPECT_FALSE(rig.hasListenOnlyTap());
    EXPECT_FALSE(rig.view->isCapturing());
    rig.engine.session.keyboard().release(0);
    rig.engine.dispatch.drainMain();

    rig.window.show();
    EXPECT_EQ(rig.view->captureButton()->text(), "Start Capture");
    EXPECT_EQ(rig.badges(), (std::vector<QString>{"↓ keyDown"}));
}

TEST(DebuggerView, EachStartMakesANewTap) {
    ViewRig rig;
    rig.view->startCapture();
    const auto first = rig.listenOnlyTap();
    rig.view->stopCapture();
    rig.view->startCapture();
    const auto second = rig.listenOnlyTap();
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(rig.engine.session.taps().size(), 1U);
}

TEST(DebuggerView, AFailedStartIsShownAndNotTakenForACapture) {
    ViewRig rig({.trusted = false});
    rig.view->captureButton()->click();
    rig.engine.session.keyboard().press(0);
    rig.engine.dispatch.drainMain();

    EXPECT_TRUE(rig.engine.console.contains("DebugView: Failed to create event tap"));
    EXPECT_FALSE(rig.view->isCapturing());
    EXPECT_EQ(rig.view->captureButton()->text(), "Start Capture");
    EXPECT_EQ(rig.view->statusLabel()->text(),
              text("Capture could not start – check the Accessibility permission and try again."));
    EXPECT_EQ(rig.view->rowCount(), 0);

    rig.engine.session.setTrusted(true);
    rig.view->captureButton()->click();
    EXPECT_TRUE(rig.view->isCapturing());
    EXPECT_EQ(rig.view->statusSymbol(), "circle");
}

TEST(DebuggerView, RecordsQueuedForAViewThatWentAreDropped) {
    EngineHarness engine;
    FakeClock clock;
    auto view = std::make_unique<DebugView>(engine.session, *engine.store, *engine.tapManager,
                                            engine.dispatch, clock, engine.console);
    view->startCapture();
    engine.session.keyboard().press(0);
    engine.store->addMapping(mapping("a -> b")); // a refresh is queued too
    view.reset();
    EXPECT_FALSE(engine.session.newestTap(TapOption::listenOnly));
    EXPECT_GT(engine.dispatch.drainMain(), 0U); // runs without touching the view
}

TEST(DebuggerView, RowsDrawEachPartOnlyWhenTheRecordHasIt) {
    DebugEvent mapped;
    mapped.timestamp = 0;
    mapped.eventType = eventType::keyDown;
    mapped.keycode = 0;
    mapped.flags = 0x200000;
    mapped.decodedInfo = "→ A";
    mapped.interceptionInfo = "⚡ Tap → Block";
    mapped.isInterceptionActive = true;
    const DebugEventRow active(mapped);
    EXPECT_EQ(active.badgeText(), "↓ keyDown");
    EXPECT_EQ(active.badgeColor(), ui::SystemColors::blue(active.palette()));
    EXPECT_EQ(active.flagsText(), "0x200000");
    EXPECT_EQ(active.interceptionText(), "⚡ Tap → Block");
    EXPECT_EQ(active.interceptionColor(), ui::SystemColors::orange(active.palette()));
    EXPECT_EQ(active.timeText().size(), 12); // HH:mm:ss.SSS

    mapped.isInterceptionActive = false;
    mapped.flags = 0x100;
    const DebugEventRow inactive(mapped);
    EXPECT_EQ(inactive.interceptionColor(), ui::SystemColors::secondaryLabel(inactive.palette()));
    EXPECT_TRUE(inactive.flagsText().isEmpty());

    DebugEvent unconverted;
    unconverted.eventType = eventType::systemDefined;
    const DebugEventRow bare(unconverted);
    EXPECT_EQ(bare.badgeText(), "◆ system");
    EXPECT_TRUE(bare.codeText().isEmpty());
    EXPECT_TRUE(bare.decodedText().isEmpty());
    EXPECT_TRUE(bare.interceptionText().isEmpty());

    DebugEvent notice;
    notice.eventType = eventType::tapDisabledByTimeout;
    EXPECT_EQ(DebugEventRow(notice).badgeColor(), ui::SystemColors::secondaryLabel(bare.palette()));
}

// The larger side of the ink a text leaves in a font, fallback fonts included.
qreal inkExtent(const QString& text, const QFont& font) {
    QPainterPath path;
    path.addText(0, 0, font, text);
    return std::max(path.boundingRect().width(), path.boundingRect().height());
}

// Every arrow, ◆ and modifier glyph of a row stands at least nearly as tall as the capitals of
// the row's text.
TEST(DebuggerView, TheRowsGlyphsAreDrawnAtAReadableSize) {
    const auto event = [](std::uint32_t type, std::optional<std::uint64_t> flags) {
        DebugEvent record;
        record.eventType = type;
        record.keycode = 56;
        record.flags = flags;
        return record;
    };
    const DebugEvent cases[] = {
        event(eventType::keyDown, 0x100),
        event(eventType::keyUp, 0x100),
        event(eventType::flagsChanged, std::nullopt),
        event(eventType::systemDefined, std::nullopt),
        event(eventType::keyDown, 0x100000),
        event(eventType::keyDown, 0x80000),
        event(eventType::keyDown, 0x40000),
        event(eventType::keyDown, 0x20000),
        event(eventType::keyDown, 0x10000),
        event(eventType::keyDown, 0x100000 | 0x40000 | 0x20000),
    };
    for (const DebugEvent& record : cases) {
        const DebugEventRow row(record);
        const qreal capital = inkExtent(QStringLiteral("H"), ui::systemFont(10));
        for (const char* name : {"badge", "flags"}) {
            const auto* label = row.findChild<QLabel*>(QString::fromLatin1(name));
            ASSERT_NE(label, nullptr);
            for (const QChar c : label->text()) {
                if (c.category() == QChar::Symbol_Math || c.category() == QChar::Symbol_Other) {
                    EXPECT_GE(inkExtent(QString(c), label->font()), 0.9 * capital)
                        << name << " " << label->text().toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace velmora::test
