#include "platform/qt/QtAlerts.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace velmora::platform {
namespace {

// A run of this many characters without a blank gets a break opportunity, so that a long word
// wraps instead of widening the box past the screen.
constexpr qsizetype longestUnbrokenRun = 32;
constexpr QChar zeroWidthSpace(0x200B);
// Qt may break a line after a slash; a joiner after each slash keeps a short path whole.
constexpr QChar wordJoiner(0x2060);

// One word as the box shows it: an overlong one with an invisible break opportunity in each
// stretch of the longest run, a short path ("/dev/uinput") without any.
QString wrappableWord(QStringView word) {
    QString result;
    result.reserve(word.size() + word.size() / longestUnbrokenRun + 1);
    if (word.size() <= longestUnbrokenRun) {
        for (qsizetype i = 0; i < word.size(); ++i) {
            result.append(word[i]);
            if (word[i] == u'/' && i + 1 < word.size()) {
                result.append(wordJoiner);
            }
        }
        return result;
    }
    for (qsizetype i = 0; i < word.size(); ++i) {
        if (i > 0 && i % longestUnbrokenRun == 0) {
            result.append(zeroWidthSpace);
        }
        result.append(word[i]);
    }
    return result;
}

QMessageBox::Icon iconFor(Alert::Style style) {
    switch (style) {
    case Alert::Style::warning:
        return QMessageBox::Warning;
    case Alert::Style::critical:
        return QMessageBox::Critical;
    case Alert::Style::informational:
        return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// The text as the box shows it: the same characters, with invisible marks that say where a
// line may break and where it may not.
QString wrappable(const std::string& text) {
    const QString source = QString::fromStdString(text);
    QString result;
    result.reserve(source.size());
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i <= source.size(); ++i) {
        if (i == source.size() || source[i].isSpace()) {
            result.append(wrappableWord(QStringView(source).mid(wordStart, i - wordStart)));
            if (i < source.size()) {
                result.append(source[i]);
            }
            wordStart = i + 1;
        }
    }
    return result;
}

// Texts may come from the network: Qt would take anything that looks like markup as rich text
// and open its links on a click. Every label of the box shows its text literally.
void showAsPlainText(QMessageBox& box) {
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
        label->setTextInteractionFlags(label->textInteractionFlags() & ~Qt::LinksAccessibleByMouse &
                                       ~Qt::LinksAccessibleByKeyboard);
    }
}

} // namespace

std::size_t QtAlerts::runModal(const Alert& alert) {
    QMessageBox box(iconFor(alert.style), QStringLiteral("Velmora"), QString());
    box.setTextFormat(Qt::PlainText); // before any text arrives
    box.setText(wrappable(alert.messageText));
    box.setInformativeText(wrappable(alert.informativeText));
    showAsPlainText(box);
    std::vector<QPushButton*> buttons;
    for (const std::string& title : alert.buttons) {
        buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    }
    if (!buttons.empty()) {
        box.setDefaultButton(buttons.front());
        box.setEscapeButton(buttons.back());
    }
    box.exec();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (box.clickedButton() == buttons[i]) {
            return i;
        }
    }
    return buttons.empty() ? 0 : buttons.size() - 1;
}

} // namespace velmora::platform
