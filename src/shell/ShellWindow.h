#pragma once

#include "platform/Preferences.h"

#include <QTimer>
#include <QWidget>

namespace velmora::ui {

// A top-level window that hosts one view, is hidden (never destroyed) when closed, and keeps its
// frame in the preferences under an autosave name, restored when it is first shown.
class ShellWindow : public QWidget {
public:
    ShellWindow(const QString& title, QSize size, const char* frameKey,
                platform::Preferences& preferences, QWidget* content);

    // Saves the frame at once (also done shortly after every move or resize, and on close).
    void saveFrame();
    void addShortcut(QAction* action) { addAction(action); }

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void restoreFrame();

    const char* m_frameKey;
    platform::Preferences& m_preferences;
    QTimer m_saveLater;
};

} // namespace velmora::ui
