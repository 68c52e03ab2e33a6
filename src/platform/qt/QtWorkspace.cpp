#include "platform/qt/QtWorkspace.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace velmora::platform {
namespace {

QtMessageHandler forwardedHandler = nullptr;

// Qt's own words for a desktop without a browser; the alert says it to the user instead.
void withoutBrowserWarning(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("Unable to detect a web browser"))) {
        return;
    }
    if (forwardedHandler != nullptr) {
        forwardedHandler(type, context, message);
    } else {
        qt_message_output(type, context, message);
    }
}

bool openWithDesktop(const QUrl& url) {
    forwardedHandler = qInstallMessageHandler(withoutBrowserWarning);
    const bool opened = QDesktopServices::openUrl(url);
    qInstallMessageHandler(forwardedHandler);
    forwardedHandler = nullptr;
    return opened;
}

} // namespace

bool QtWorkspace::openURL(const std::string& url) {
    const QString address = QString::fromStdString(url);
    const QUrl parsed(address, QUrl::StrictMode);
    if (!parsed.isValid()) {
        return false;
    }
    if (openWithDesktop(parsed)) {
        return true;
    }
    tellCannotOpen(address);
    return false;
}

void QtWorkspace::tellCannotOpen(const QString& address) {
    const Alert alert{"The Address Could Not Be Opened",
                      "No web browser could be started to open it. Copy the address and open it "
                      "in a browser:\n\n" +
                          address.toStdString(),
                      Alert::Style::warning,
                      {"Copy Address", "OK"}};
    if (m_alerts.runModal(alert) == 0) {
        QGuiApplication::clipboard()->setText(address);
    }
}

} // namespace velmora::platform
