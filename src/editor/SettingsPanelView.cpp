#include "editor/SettingsPanelView.h"

#include "editor/LaunchAtLogin.h"
#include "editor/ShellActions.h"
#include "editor/VersionString.h"
#include "ui/Palette.h"
#include "ui/PopoverEdge.h"
#include "ui/Typography.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace velmora::ui {

SettingsPanelView::SettingsPanelView(platform::Preferences& preferences,
                                     platform::LoginItem& loginItem, platform::Console& console,
                                     platform::BundleInfo bundleInfo, ShellActions& shell,
                                     QWidget* parent)
    : QFrame(parent, Qt::Popup)
    , m_preferences(preferences)
    , m_loginItem(loginItem)
    , m_console(console)
    , m_shell(shell) {
    setObjectName(QStringLiteral("settingsPanel"));
    // The edge is the popovers' own (paintEvent).
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setFixedWidth(250);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(standardInset, standardInset, standardInset, standardInset);
    layout->setSpacing(12);
    layout->addWidget(makeLabel(QStringLiteral("Settings"), headlineFont(), this));
    m_launchAtLogin = createLaunchAtLoginToggle();
    layout->addWidget(m_launchAtLogin);
    m_showMenuIcon = createShowMenuIconToggle();
    layout->addWidget(m_showMenuIcon);
    QLabel* caption = makeSecondaryLabel(
        QStringLiteral("When disabled, launch the app to open this window."), captionFont(), this);
    caption->setWordWrap(true);
    layout->addWidget(caption);

    layout->addWidget(makeDivider(this));
    auto* debugger = new QPushButton(QStringLiteral("Open Key Event Debugger"), this);
    debugger->setObjectName(QStringLiteral("openDebuggerButton"));
    connect(debugger, &QPushButton::clicked, this, &SettingsPanelView::openDebugger);
    layout->addWidget(debugger, 0, Qt::AlignLeft);

    layout->addWidget(makeDivider(this));
    auto* quit = new QPushButton(QStringLiteral("Quit Velmora"), this);
    quit->setObjectName(QStringLiteral("quitButton"));
    connect(quit, &QPushButton::clicked, this, [this] { m_shell.quit(); });
    layout->addWidget(quit, 0, Qt::AlignLeft);

    layout->addWidget(makeDivider(this));
    m_version = makeSecondaryLabel(QStringLiteral("Version ") +
                                       QString::fromStdString(core::versionString(bundleInfo)),
                                   captionFont(), this);
    m_version->setObjectName(QStringLiteral("versionLabel"));
    layout->addWidget(m_version);

    // The toggle is bound to the preference: a change made elsewhere shows here too.
    m_preferencesChanged = m_preferences.observe([this] {
        QMetaObject::invokeMethod(
            this, [this] { m_showMenuIcon->setChecked(showMenuIcon()); }, Qt::QueuedConnection);
    });
    syncFromPlatform();
}

QCheckBox* SettingsPanelView::createLaunchAtLoginToggle() {
    auto* toggle = new QCheckBox(QStringLiteral("Launch at login"), this);
    toggle->setObjectName(QStringLiteral("launchAtLoginToggle"));
    // Only the user's clicks change the login item; the panel's own updates of the box do not.
    connect(toggle, &QCheckBox::clicked, this, [this, toggle](bool wanted) {
        toggle->setChecked(core::applyLaunchAtLogin(m_loginItem, m_console, wanted));
    });
    return toggle;
}

QCheckBox* SettingsPanelView::createShowMenuIconToggle() {
    auto* toggle = new QCheckBox(QStringLiteral("Show menu bar icon"), this);
    toggle->setObjectName(QStringLiteral("showMenuIconToggle"));
    connect(toggle, &QCheckBox::clicked, this, [this](bool shown) {
        m_preferences.setBoolean(showMenuIconKey, shown);
        updateStatusItemKeepingOpen();
    });
    return toggle;
}

// A tray icon that comes back shows a window of its own, and a new window closes every open
// popup: the panel opens again where it was, as it stays open for its other settings.
void SettingsPanelView::updateStatusItemKeepingOpen() {
    const QPointer<SettingsPanelView> self(this);
    const bool wasOpen = isVisible();
    m_keepingOpen = true;
    m_shell.updateStatusItemVisibility();
    if (!self) {
        return;
    }
    m_keepingOpen = false;
    if (wasOpen && !isVisible()) {
        show();
        m_showMenuIcon->setFocus();
    }
}

bool SettingsPanelView::launchAtLogin() const {
    return m_launchAtLogin->isChecked();
}

bool SettingsPanelView::showMenuIcon() const {
    return m_preferences.boolean(showMenuIconKey).value_or(true);
}

QString SettingsPanelView::versionText() const {
    return m_version->text();
}

void SettingsPanelView::syncFromPlatform() {
    m_launchAtLogin->setChecked(m_loginItem.isEnabled());
    m_showMenuIcon->setChecked(showMenuIcon());
}

void SettingsPanelView::popUp(QWidget* anchor) {
    m_anchor = anchor;
    syncFromPlatform();
    adjustSize();
    place(anchor);
    show();
}

void SettingsPanelView::place(QWidget* anchor) {
    if (anchor == nullptr) {
        return;
    }
    const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    QPoint origin = below;
    if (const QScreen* screen = anchor->screen()) {
        const QRect available = screen->availableGeometry();
        if (below.y() + height() > available.bottom()) {
            origin.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
        }
        origin.setX(qBound(available.left(), origin.x(), available.right() - width()));
        origin.setY(qMax(available.top(), origin.y()));
    }
    move(origin);
}

void SettingsPanelView::openDebugger() {
    // The popover goes first, so the debugger window comes to the front over nothing.
    const QPointer<SettingsPanelView> self(this);
    hide();
    if (self) {
        m_shell.openDebug();
    }
}

void SettingsPanelView::mousePressEvent(QMouseEvent* event) {
    // A press on the gear while open closes the panel; replaying it would open it again.
    if (m_anchor != nullptr && !rect().contains(event->position().toPoint())) {
        const QPoint onAnchor = m_anchor->mapFromGlobal(event->globalPosition().toPoint());
        if (m_anchor->rect().contains(onAnchor)) {
            setAttribute(Qt::WA_NoMouseReplay);
        }
    }
    QFrame::mousePressEvent(event);
}

void SettingsPanelView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SettingsPanelView::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    paintPopoverEdge(*this);
}

void SettingsPanelView::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (!m_keepingOpen) {
        emit dismissed();
    }
}

} // namespace velmora::ui
