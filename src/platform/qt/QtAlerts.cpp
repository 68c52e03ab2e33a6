#include "platform/qt/QtAlerts.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora::platform {
namespace {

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

} // namespace

std::size_t QtAlerts::runModal(const Alert& alert) {
    QMessageBox box(iconFor(alert.style), QStringLiteral("Velmora"),
                    QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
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
