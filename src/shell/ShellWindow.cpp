#include "shell/ShellWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora::ui {
namespace {

constexpr int saveDelayMs = 400;

} // namespace

ShellWindow::ShellWindow(const QString& title, QSize size, const char* frameKey,
                         platform::Preferences& preferences, QWidget* content)
    : m_frameKey(frameKey)
    , m_preferences(preferences) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content != nullptr) {
        layout->addWidget(content);
    }
    resize(size);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Restored after centring, so a frame saved by an earlier run wins over the centred one.
    restoreFrame();
    m_saveLater.setSingleShot(true);
    m_saveLater.setInterval(saveDelayMs);
    connect(&m_saveLater, &QTimer::timeout, this, &ShellWindow::saveFrame);
}

void ShellWindow::restoreFrame() {
    if (const auto frame = m_preferences.data(m_frameKey)) {
        restoreGeometry(QByteArray(frame->data(), static_cast<qsizetype>(frame->size())));
    }
}

void ShellWindow::saveFrame() {
    m_saveLater.stop();
    const QByteArray frame = saveGeometry();
    m_preferences.setData(
        m_frameKey, std::string_view(frame.constData(), static_cast<std::size_t>(frame.size())));
}

void ShellWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (isVisible()) {
        m_saveLater.start();
    }
}

void ShellWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (isVisible()) {
        m_saveLater.start();
    }
}

void ShellWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    QWidget::closeEvent(event); // hides the window; it is shown again by the next open
}

} // namespace velmora::ui
