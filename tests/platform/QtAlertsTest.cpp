// The alert as Qt draws it: the texts exactly as given, never as markup, and on screen whatever
// the update server sends.
#include "platform/qt/QtAlerts.h"

#include "FakeClock.h"
#include "FakeDesktop.h"
#include "FakeHttpClient.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"
#include "update/UpdateChecker.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace velmora::platform {
namespace {

// Runs `alert` and, once its box is on screen, hands the box to `inspect`; then answers "Later"
// (the last button).
std::size_t runAndInspect(Alerts& alerts, const Alert& alert,
                          const std::function<void(QMessageBox&)>& inspect) {
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        poll.stop();
        inspect(*box);
        box->buttons().isEmpty() ? box->reject() : box->buttons().back()->click();
    });
    poll.start(5);
    return alerts.runModal(alert);
}

// The labels that show text, in the order the box lays them out.
QList<QLabel*> textLabels(QMessageBox& box) {
    QList<QLabel*> labels;
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            labels.append(label);
        }
    }
    return labels;
}

TEST(QtAlertsTest, ShowsEveryTextAsPlainTextExactlyAsGiven) {
    struct Case {
        const char* name;
        std::string messageText;
        std::string informativeText;
    };
    const Case cases[] = {
        {"a version with markup", "Update Available", "Velmora 9.<b>0</b> is available.\n\nNotes"},
        {"a link in the notes", "Update Available",
         "Velmora 9.0 is available.\n\n<a href=\"file:///etc/passwd\">Release notes</a>"},
        {"markup in the message", "<h1>Update</h1>", "<img src=\"file:///etc/passwd\">"},
        {"entities", "&lt;b&gt;", "&amp;"},
        {"a long word", "Update Available",
         "Velmora 9.0 is available.\n\n" + std::string(200, 'x')},
    };
    QtAlerts alerts;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Alert alert{
            c.messageText, c.informativeText, Alert::Style::informational, {"Download", "Later"}};
        bool inspected = false;
        const std::size_t answer = runAndInspect(alerts, alert, [&](QMessageBox& box) {
            inspected = true;
            QStringList shown;
            for (QLabel* label : textLabels(box)) {
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
                EXPECT_FALSE(label->openExternalLinks());
                // The box may add invisible marks where a line may or may not break; the
                // characters shown are the ones given.
                shown.append(label->text().remove(QChar(0x200B)).remove(QChar(0x2060)));
            }
            EXPECT_TRUE(shown.contains(QString::fromStdString(c.messageText)));
            EXPECT_TRUE(shown.contains(QString::fromStdString(c.informativeText)));
        });
        EXPECT_TRUE(inspected);
        EXPECT_EQ(answer, 1U);
    }
}

// The update check's alert for a document with a megabyte of notes and of version: the whole
// box, buttons included, fits the screen.
TEST(QtAlertsTest, TheUpdateAlertForAHugeDocumentStaysOnScreen) {
    MemoryPreferences preferences;
    test::FakeClock clock(1'800'000'000);
    test::FakeHttpClient http;
    ManualDispatch dispatch;
    QtAlerts alerts;
    test::FakeWorkspace workspace;
    const std::string megabyte(1 << 20, 'x');
    const std::string manyLines(1 << 20, '\n');
    const core::VersionInfo documents[] = {
        {"9.0", 1, "https://velmora.test/dl", megabyte},
        {"9.0", 1, "https://velmora.test/dl", "notes" + manyLines + "end"},
        {"9." + megabyte, 1, "https://velmora.test/dl", "n"},
    };
    for (const core::VersionInfo& document : documents) {
        bool inspected = false;
        class Inspecting : public Alerts {
        public:
            Inspecting(Alerts& real, std::function<void(QMessageBox&)> inspect)
                : m_real(real)
                , m_inspect(std::move(inspect)) {}
            std::size_t runModal(const Alert& alert) override {
                return runAndInspect(m_real, alert, m_inspect);
            }

        private:
            Alerts& m_real;
            std::function<void(QMessageBox&)> m_inspect;
        } inspecting(alerts, [&](QMessageBox& box) {
            inspected = true;
            const QRect screen = box.screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(box.frameGeometry()))
                << box.frameGeometry().width() << "x" << box.frameGeometry().height();
            for (QAbstractButton* button : box.buttons()) {
                EXPECT_TRUE(
                    screen.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
                    << button->text().toStdString();
            }
        });
        core::UpdateChecker checker(preferences, clock, http, dispatch, inspecting, workspace,
                                    {"com.user.Velmora", "1.2", "5"});
        checker.showUpdateAlert(document);
        EXPECT_TRUE(inspected);
    }
}

// Where each line of `text` starts when it wraps at `width` in `font`, as a label wraps it.
QList<int> lineStarts(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<int> starts;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    return starts;
}

// A short path is one word: at whatever width the alert wraps, "/dev/uinput" stays on one line,
// while a path too long for a line still breaks.
TEST(QtAlertsTest, AShortPathIsNeverBrokenAcrossLines) {
    const std::string text = "Velmora needs to read your keyboards and to write to /dev/uinput to "
                             "intercept and remap keyboard events.";
    QtAlerts alerts;
    runAndInspect(alerts, {"Keyboard Access Required", text, Alert::Style::warning, {"OK"}},
                  [&](QMessageBox& box) {
                      QLabel* informative = textLabels(box).back();
                      const QString shown = informative->text();
                      const qsizetype from = shown.indexOf(QStringLiteral("dev")) - 1; // its "/"
                      const qsizetype to = shown.indexOf(QStringLiteral("uinput"), from) + 6;
                      ASSERT_GE(from, 0);
                      for (int width = 60; width <= 600; width += 2) {
                          for (const int start : lineStarts(shown, informative->font(), width)) {
                              EXPECT_FALSE(start > from && start < to) << "at " << width << " px";
                          }
                      }
                  });
}

} // namespace
} // namespace velmora::platform
