#include "editor/AddMappingView.h"

#include "EngineHarness.h"
#include "MappingNotation.h"
#include "capture/KeyPickerView.h"
#include "capture/KeyRecorderView.h"
#include "ui/ElidedLabel.h"

#include <QApplication>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace velmora::ui {
namespace {

using model::KeyCode;
using model::KeyMapping;
using model::Modifiers;
using model::RecordedKey;
using model::SourceKey;
using model::SystemKeyID;
using model::TargetAction;
using test::mapping;
using test::mappings;

// A sheet on the whole engine, shown on the offscreen platform.
struct Sheet {
    explicit Sheet(test::HarnessOptions options = {}, std::optional<std::size_t> editing = {})
        : harness(std::move(options))
        , view(*harness.store, harness.session, *harness.tapManager, harness.dispatch,
               harness.console,
               editing ? std::optional(harness.store->mappings()[*editing]) : std::nullopt) {
        view.show();
    }

    QPushButton* button(const char* name) const {
        return view.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QWidget* widget(const char* name) const {
        return view.findChild<QWidget*>(QString::fromLatin1(name));
    }
    const std::vector<KeyMapping>& list() const { return harness.store->mappings(); }

    test::EngineHarness harness;
    AddMappingView view;
};

TEST(AddMappingViewTest, ANewSheetStartsEmptyWithItsButtonDisabled) {
    Sheet s;
    EXPECT_EQ(s.view.findChild<QLabel*>("sheetTitle")->text(), "New Mapping");
    EXPECT_EQ(s.view.windowModality(), Qt::WindowModal);
    EXPECT_EQ(s.button("saveButton")->text(), "Add Mapping");
    EXPECT_FALSE(s.button("saveButton")->isEnabled());
    EXPECT_EQ(s.button("blockSegment")->text(), "Block");
    EXPECT_EQ(s.button("remapSegment")->text(), "Remap");
    EXPECT_TRUE(s.button("remapSegment")->isChecked());
    EXPECT_FALSE(s.button("blockSegment")->isChecked());

    EXPECT_EQ(s.view.sourceRecorder()->displayText(), "Press the key to remap...");
    EXPECT_FALSE(s.view.sourceRecorder()->allowModifiers());
    EXPECT_EQ(s.view.targetRecorder()->displayText(), "Press target key or combination...");
    EXPECT_TRUE(s.view.targetRecorder()->allowModifiers());
    EXPECT_TRUE(s.view.targetRecorder()->isVisible());
    EXPECT_FALSE(s.widget("blockCaption")->isVisible());
}

// Fusion with its buttons made larger or smaller, as other desktop styles have them.
class ResizedButtonStyle : public QProxyStyle {
public:
    explicit ResizedButtonStyle(QSize change)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
        , m_change(change) {}
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        const QSize base = QProxyStyle::sizeFromContents(type, option, size, widget);
        return type == CT_PushButton ? base + m_change : base;
    }

private:
    QSize m_change;
};

// The application's style for a scope, restored afterwards.
class ScopedStyle {
public:
    explicit ScopedStyle(QStyle* style)
        : m_previous(QApplication::style()->name()) {
        if (style != nullptr) {
            QApplication::setStyle(style);
        }
    }
    ~ScopedStyle() { QApplication::setStyle(QStyleFactory::create(m_previous)); }
    ScopedStyle(const ScopedStyle&) = delete;
    ScopedStyle& operator=(const ScopedStyle&) = delete;

private:
    QString m_previous;
};

// What the sheet shows: every button at least as large as it needs, and each recorder's text
// whole, never elided or cut.
void expectNothingClipped(const AddMappingView& sheet) {
    for (const QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (button->isVisibleTo(&sheet)) {
            const QSize needed = button->minimumSizeHint();
            EXPECT_GE(button->width(), needed.width()) << button->text().toStdString();
            EXPECT_GE(button->height(), needed.height()) << button->text().toStdString();
        }
    }
    for (const KeyRecorderView* recorder : {sheet.sourceRecorder(), sheet.targetRecorder()}) {
        if (!recorder->isVisibleTo(&sheet)) {
            continue;
        }
        const auto* label = recorder->findChild<ElidedLabel*>(QStringLiteral("displayText"));
        ASSERT_NE(label, nullptr);
        const QString full = recorder->displayText();
        SCOPED_TRACE(full.toStdString());
        EXPECT_EQ(label->shownText(), full);
        EXPECT_LE(label->fontMetrics().horizontalAdvance(full), label->contentsRect().width());
    }
}

// The recorders' placeholders and the recording prompt are shown whole in every style the
// machine has, at every text size, on a new sheet, while each control records and when editing.
TEST(AddMappingViewTest, NoRecorderTextIsEverElided) {
    const QFont previousFont = QApplication::font();
    for (const QString& name : QStyleFactory::keys()) {
        for (const int points : {9, 11, 14}) {
            SCOPED_TRACE(name.toStdString() + " at " + std::to_string(points) + " pt");
            const ScopedStyle style(QStyleFactory::create(name));
            QFont font = previousFont;
            font.setPointSize(points);
            QApplication::setFont(font);
            Sheet s;
            QCoreApplication::processEvents();
            expectNothingClipped(s.view);
            for (KeyRecorderView* recorder : {s.view.sourceRecorder(), s.view.targetRecorder()}) {
                recorder->startRecording();
                QCoreApplication::processEvents();
                expectNothingClipped(s.view);
                recorder->stopRecording();
            }
            // With keys set ("Clear" shown) the sheet is no wider than a new one.
            Sheet edit({.mappings = {mapping("a -> shift+cmd+k")}}, 0);
            QCoreApplication::processEvents();
            expectNothingClipped(edit.view);
            EXPECT_EQ(edit.view.width(), s.view.width());
        }
    }
    QApplication::setFont(previousFont);
}

TEST(AddMappingViewTest, TheSheetKeepsItsSizeWhereItFitsAndGrowsWhereItDoesNot) {
    struct Case {
        const char* name;
        std::function<QStyle*()> style;
        bool keepsItsSize; // else it may have grown, and must have where the controls are large
        bool grows;
    };
    const Case cases[] = {
        {"a style with small controls",
         [] {
             return new ResizedButtonStyle({-24, -8});
         },
         true, false},
        {"the default style", [] { return nullptr; }, false, false},
        {"a style with large controls",
         [] {
             return new ResizedButtonStyle({40, 14});
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedStyle style(c.style());
        Sheet s;
        for (const auto type :
             {AddMappingView::TargetType::remap, AddMappingView::TargetType::block,
              AddMappingView::TargetType::remap}) {
            s.view.setTargetType(type);
            QCoreApplication::processEvents();
            EXPECT_GE(s.view.width(), 400);
            EXPECT_GE(s.view.height(), 300);
            if (c.keepsItsSize) {
                EXPECT_EQ(s.view.size(), QSize(400, 300));
            }
            if (c.grows) {
                EXPECT_NE(s.view.size(), QSize(400, 300));
            }
            expectNothingClipped(s.view);
        }
    }
}

TEST(AddMappingViewTest, EachKindOfMappingFillsTheSheet) {
    struct Case {
        const char* notation;
        bool remap;
        QString source;
        QString target;
    };
    const Case cases[] = {
        {"capsLock -> escape", true, "⇪", "⎋"},
        {"a -> ctrl+opt+k off", true, "A", "⌃⌥K"},
        {"sys.mute -> block", false, "🔇", "Press target key or combination..."},
    };
    for (const Case& c : cases) {
        Sheet s({.mappings = {mapping(c.notation)}}, 0);
        EXPECT_EQ(s.view.findChild<QLabel*>("sheetTitle")->text(), "Edit Mapping");
        EXPECT_EQ(s.button("saveButton")->text(), "Save Changes");
        EXPECT_TRUE(s.button("saveButton")->isEnabled()) << c.notation;
        EXPECT_EQ(s.button("remapSegment")->isChecked(), c.remap) << c.notation;
        EXPECT_EQ(s.button("blockSegment")->isChecked(), !c.remap) << c.notation;
        EXPECT_EQ(s.view.sourceRecorder()->displayText(), c.source) << c.notation;
        EXPECT_EQ(s.view.targetRecorder()->displayText(), c.target) << c.notation;
        EXPECT_EQ(s.view.targetRecorder()->isVisible(), c.remap);
        EXPECT_EQ(s.widget("blockCaption")->isVisible(), !c.remap);
    }
}

TEST(AddMappingViewTest, TheButtonIsEnabledExactlyWhileTheFormIsValid) {
    Sheet s;
    QPushButton* save = s.button("saveButton");
    s.view.sourceRecorder()->setRecordedKey(test::recordedKey(KeyCode::a));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_FALSE(s.view.isValid());

    s.button("blockSegment")->click();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(s.view.targetType(), AddMappingView::TargetType::block);
    EXPECT_FALSE(s.view.targetRecorder()->isVisible());
    EXPECT_EQ(qobject_cast<QLabel*>(s.widget("blockCaption"))->text(),
              "The source key will be completely disabled.");

    s.button("remapSegment")->click();
    EXPECT_FALSE(save->isEnabled());
    s.view.targetRecorder()->setRecordedKey(test::recordedKey(KeyCode::b, {.shift = true}));
    EXPECT_TRUE(save->isEnabled());

    // Block hides the target but keeps it for the way back.
    s.button("blockSegment")->click();
    s.button("remapSegment")->click();
    EXPECT_EQ(s.view.targetRecorder()->displayText(), "⇧B");
    EXPECT_TRUE(save->isEnabled());

    s.view.sourceRecorder()->setRecordedKey(std::nullopt);
    EXPECT_FALSE(save->isEnabled());
}

TEST(AddMappingViewTest, ReturnSavesOnlyAValidFormAndEscapeCancels) {
    Sheet s;
    QTest::keyClick(&s.view, Qt::Key_Return);
    EXPECT_TRUE(s.view.isVisible()); // disabled button: nothing happens
    s.view.sourceRecorder()->setRecordedKey(test::recordedKey(KeyCode::capsLock));
    s.view.targetRecorder()->setRecordedKey(
        test::recordedKey(KeyCode::escape, {.option = true, .shift = true}));
    QTest::keyClick(&s.view, Qt::Key_Return);
    EXPECT_FALSE(s.view.isVisible());
    EXPECT_EQ(s.view.result(), QDialog::Accepted);
    ASSERT_EQ(s.list().size(), 1u);
    EXPECT_EQ(s.list()[0].sourceKey, SourceKey::regular(KeyCode::capsLock));
    EXPECT_EQ(s.list()[0].targetAction,
              TargetAction::combination(KeyCode::escape, {.option = true, .shift = true}));
    EXPECT_TRUE(s.list()[0].isEnabled);

    Sheet cancelled;
    cancelled.view.sourceRecorder()->setRecordedKey(test::recordedKey(KeyCode::a));
    cancelled.view.targetRecorder()->setRecordedKey(test::recordedKey(KeyCode::b));
    QTest::keyClick(&cancelled.view, Qt::Key_Escape);
    EXPECT_FALSE(cancelled.view.isVisible());
    EXPECT_EQ(cancelled.view.result(), QDialog::Rejected);
    EXPECT_TRUE(cancelled.list().empty());
}

TEST(AddMappingViewTest, SavingAnEditKeepsIdFlagAndPosition) {
    Sheet s({.mappings = mappings({"a -> b", "c -> d off", "e -> f"})}, 1);
    const std::vector<KeyMapping> before = s.list();
    s.view.targetRecorder()->setRecordedKey(test::recordedKey(KeyCode::f13));
    s.button("saveButton")->click();
    ASSERT_EQ(s.list().size(), 3u);
    EXPECT_EQ(s.list()[1].id, before[1].id);
    EXPECT_FALSE(s.list()[1].isEnabled);
    EXPECT_EQ(s.list()[1].sourceKey, before[1].sourceKey);
    EXPECT_EQ(s.list()[1].targetAction, TargetAction::key(KeyCode::f13));
    EXPECT_EQ(s.list()[0], before[0]);
    EXPECT_EQ(s.list()[2], before[2]);
}

TEST(AddMappingViewTest, ASystemKeyTargetClosesTheSheetWithoutAMapping) {
    Sheet s({.mappings = mappings({"a -> b"})});
    const std::vector<KeyMapping> before = s.list();
    s.view.sourceRecorder()->setRecordedKey(test::recordedKey(KeyCode::c));
    s.view.targetRecorder()->setRecordedKey(RecordedKey{SourceKey::system(SystemKeyID::mute), {}});
    ASSERT_TRUE(s.button("saveButton")->isEnabled());
    s.button("saveButton")->click();
    EXPECT_FALSE(s.view.isVisible());
    EXPECT_EQ(s.list(), before);
}

TEST(AddMappingViewTest, BlockSavesBlockEvenWithATargetRecorded) {
    Sheet s({.mappings = mappings({"a -> cmd+b"})}, 0);
    s.button("blockSegment")->click();
    s.button("saveButton")->click();
    ASSERT_EQ(s.list().size(), 1u);
    EXPECT_EQ(s.list()[0].targetAction, TargetAction::block());
}

TEST(AddMappingViewTest, KeysPressedWhileRecordingAreRecordedAndTheSheetStaysOpen) {
    Sheet s;
    ASSERT_TRUE(s.harness.tapManager->start());
    for (const int code : {53, 36}) { // Escape, then Return
        s.view.targetRecorder()->startRecording();
        EXPECT_FALSE(s.harness.tapManager->isRunning()); // paused while recording
        s.harness.session.keyboard().press(code);
        s.harness.session.keyboard().release(code);
        s.harness.settle();
        EXPECT_TRUE(s.view.isVisible());
        EXPECT_FALSE(s.view.targetRecorder()->isRecording());
        EXPECT_TRUE(s.harness.tapManager->isRunning());
    }
    EXPECT_EQ(s.view.targetRecorder()->recordedKey(), test::recordedKey(KeyCode::returnKey));
}

TEST(AddMappingViewTest, ClosingTheSheetEndsARecordingAndResumesInterception) {
    Sheet s;
    ASSERT_TRUE(s.harness.tapManager->start());
    s.view.sourceRecorder()->startRecording();
    ASSERT_FALSE(s.harness.tapManager->isRunning());
    s.button("cancelButton")->click();
    EXPECT_FALSE(s.view.isVisible());
    EXPECT_FALSE(s.view.sourceRecorder()->isRecording());
    EXPECT_TRUE(s.harness.tapManager->isRunning());
}

} // namespace
} // namespace velmora::ui
