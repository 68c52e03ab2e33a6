#include "shell/AppDelegate.h"

#include "interception/EventTapManager.h"
#include "shell/ShellWindow.h"
#include "store/HIDUtil.h"
#include "store/MappingStore.h"
#include "ui/Palette.h"
#include "ui/Symbols.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>

namespace velmora::ui {
namespace {

const QColor runningIndicator = QColor::fromRgbF(0.2f, 0.7f, 0.2f, 1.0f);

// The status header's indicator: a menu cannot colour part of a title, so the dot is the
// item's icon, filled while running and hollow while stopped.
QIcon indicatorIcon(bool running) {
    const QColor color = running ? runningIndicator : SystemColors::secondaryLabel(qApp->palette());
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF dot(3.5, 3.5, 9, 9);
        if (running) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
        } else {
            painter.setPen(QPen(color, 1.4));
            painter.setBrush(Qt::NoBrush);
        }
        painter.drawEllipse(dot);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString accessibilityExplanation() {
    return QStringLiteral("Velmora needs Accessibility permission to intercept and remap keyboard "
                          "events.\n\nPlease grant permission in System Settings > Privacy & "
                          "Security > Accessibility, then restart the app.");
}

} // namespace

AppDelegate::AppDelegate(Services services, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_hooks(std::move(hooks)) {
    m_services.reopen.setHandler(
        [this](bool hasVisibleWindows) { applicationShouldHandleReopen(hasVisibleWindows); });
}

// The platform's ports outlive the delegate: no request may reach it once it is gone.
AppDelegate::~AppDelegate() {
    m_services.reopen.setHandler({});
}

void AppDelegate::applicationDidFinishLaunching() {
    if (shouldShowMenuIcon()) {
        setupStatusItem();
    }
    if (m_services.accessibility.isProcessTrusted(false)) {
        m_services.tapManager.start();
    } else {
        requestAccessibilityPermission();
    }
    if (m_hooks.checkForUpdatesIfNeeded) {
        m_hooks.checkForUpdatesIfNeeded();
    }
    // The manager tells before a change; the queued work reads the value once it is stored.
    QPointer<AppDelegate> self(this);
    const auto followRunningState = [self] {
        if (self) {
            self->updateStatusIcon();
            self->rebuildMenu();
        }
    };
    m_services.dispatch.mainAsync(followRunningState);
    m_runningSubscription = m_services.tapManager.observe(
        [this, followRunningState] { m_services.dispatch.mainAsync(followRunningState); });
    m_preferencesSubscription = m_services.preferences.observe([this, self] {
        m_services.dispatch.mainAsync([self] {
            if (self) {
                self->updateStatusItemVisibility();
            }
        });
    });
}

void AppDelegate::handleOpenConfigNotification() {
    QPointer<AppDelegate> self(this);
    m_services.dispatch.mainAsync([self] {
        if (self) {
            self->openConfiguration();
        }
    });
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (!(hasVisibleWindows && shouldShowMenuIcon())) {
        openConfiguration();
    }
    return true;
}

void AppDelegate::applicationWillTerminate() {
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    m_services.tapManager.stop();
    m_services.hidUtil.clearCapsLockRemap();
}

bool AppDelegate::shouldShowMenuIcon() const {
    return m_services.preferences.boolean(showMenuIconKey).value_or(true);
}

void AppDelegate::requestAccessibilityPermission() {
    if (m_services.accessibility.isProcessTrusted(true)) {
        return;
    }
    QPointer<AppDelegate> self(this);
    m_services.dispatch.mainAsync([self] {
        if (self) {
            self->showAccessibilityAlert();
        }
    });
}

void AppDelegate::showAccessibilityAlert() {
    if (const auto own = m_services.accessibility.trustAlert()) {
        m_services.alerts.runModal(*own); // it explains the platform's own way; nothing to open
        return;
    }
    const platform::Alert alert{"Accessibility Permission Required",
                                accessibilityExplanation().toStdString(),
                                platform::Alert::Style::warning,
                                {"Open System Settings", "Later"}};
    if (m_services.alerts.runModal(alert) == 0) {
        m_services.workspace.openURL(accessibilitySettingsURL);
    }
}

ShellWindow& AppDelegate::window(std::unique_ptr<ShellWindow>& slot, const QString& title,
                                 QSize size, const char* frameKey, const ContentFactory& content) {
    if (!slot) {
        QWidget* view = content ? content() : new QWidget;
        slot = std::make_unique<ShellWindow>(title, size, frameKey, m_services.preferences, view);
        addWindowCommands(*slot);
    }
    return *slot;
}

// The menu's key equivalents, working in each window as the menu shows them. Each window has
// its own, scoped to it: application-wide ones in two windows would make every key ambiguous.
void AppDelegate::addWindowCommands(ShellWindow& window) {
    const std::pair<QKeySequence, void (AppDelegate::*)()> commands[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Comma), &AppDelegate::openConfiguration},
        {QKeySequence(Qt::CTRL | Qt::Key_D), &AppDelegate::openDebug},
        {QKeySequence(Qt::CTRL | Qt::Key_Q), &AppDelegate::quit},
    };
    for (const auto& [keys, command] : commands) {
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, command);
        window.addShortcut(action);
    }
}

// A minimised window is brought back as well: without a taskbar the user has no other way.
// When a sheet is open over the window, the sheet is what the keyboard must reach: the window
// behind it is blocked, and keeping the focus there would leave Escape, Tab and Return dead.
void AppDelegate::present(ShellWindow& window) {
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.show();
    window.raise();
    QWidget* front = &window;
    for (QWidget* child : window.findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible() && child->windowModality() != Qt::NonModal) {
            front = child; // the newest comes last
        }
    }
    if (front != &window) {
        front->raise();
    }
    front->activateWindow();
}

void AppDelegate::openConfiguration() {
    present(window(m_configWindow, QStringLiteral("Velmora"), QSize(500, 400), "ConfigWindow",
                   m_hooks.configurationContent));
}

void AppDelegate::openDebug() {
    present(window(m_debugWindow, QStringLiteral("Key Event Debugger"), QSize(550, 500),
                   "DebugWindow", m_hooks.debugContent));
}

QWidget* AppDelegate::configWindow() const {
    return m_configWindow.get();
}

QWidget* AppDelegate::debugWindow() const {
    return m_debugWindow.get();
}

void AppDelegate::setupStatusItem() {
    m_services.statusItem.show();
    updateStatusIcon();
    rebuildMenu();
}

void AppDelegate::updateStatusIcon() {
    if (m_services.statusItem.isShown()) {
        m_services.statusItem.setRunningIcon(m_services.tapManager.isRunning());
    }
}

void AppDelegate::updateStatusItemVisibility() {
    const bool show = shouldShowMenuIcon();
    if (show && !m_services.statusItem.isShown()) {
        setupStatusItem();
    } else if (!show && m_services.statusItem.isShown()) {
        m_services.statusItem.remove();
    }
}

void AppDelegate::rebuildMenu() {
    auto menu = std::make_unique<QMenu>();
    populateMenu(*menu);
    QMenu* raw = menu.get();
    connect(raw, &QMenu::aboutToShow, this, [this, raw] { menuWillOpen(*raw); });
    if (m_services.statusItem.isShown()) {
        m_services.statusItem.setMenu(raw);
    }
    if (m_menu) {
        m_menu.release()->deleteLater(); // it may be the menu on screen right now
    }
    m_menu = std::move(menu);
}

void AppDelegate::menuWillOpen(QMenu& menu) {
    // The menu that is opening is the one the user sees: it is filled afresh in place.
    menu.clear();
    populateMenu(menu);
}

void AppDelegate::populateMenu(QMenu& menu) {
    QAction* header =
        menu.addAction(indicatorIcon(m_services.tapManager.isRunning()), menuStatusText());
    header->setObjectName(QStringLiteral("statusHeader"));
    connect(header, &QAction::triggered, this, &AppDelegate::toggleInterception);
    menu.addSeparator();
    addCommand(menu, QStringLiteral("Settings..."), QKeySequence(Qt::CTRL | Qt::Key_Comma),
               QStringLiteral("gearshape"), &AppDelegate::openConfiguration);
    addCommand(menu, QStringLiteral("Key Event Debugger..."), QKeySequence(Qt::CTRL | Qt::Key_D),
               QStringLiteral("ant"), &AppDelegate::openDebug);
    menu.addSeparator();
    addCommand(menu, QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q), {},
               &AppDelegate::quit);
}

QAction* AppDelegate::addCommand(QMenu& menu, const QString& title, const QKeySequence& shortcut,
                                 const QString& symbol, void (AppDelegate::*action)()) {
    QAction* item = menu.addAction(title);
    item->setShortcut(shortcut);
    if (!symbol.isEmpty()) {
        item->setIcon(symbolIcon(symbol, SystemColors::primaryLabel(qApp->palette())));
    }
    connect(item, &QAction::triggered, this, action);
    return item;
}

QString AppDelegate::menuStatusText() const {
    if (!m_services.tapManager.isRunning()) {
        return QStringLiteral("Inactive");
    }
    const std::size_t count = m_services.store.activeCount();
    return QStringLiteral("Active (%1 mapping%2)").arg(count).arg(count == 1 ? "" : "s");
}

void AppDelegate::toggleInterception() {
    if (!m_services.tapManager.isRunning()) {
        if (m_services.accessibility.isProcessTrusted(false)) {
            m_services.tapManager.start();
        } else {
            requestAccessibilityPermission();
        }
    } else {
        m_services.tapManager.stop();
    }
    rebuildMenu();
}

void AppDelegate::quit() {
    if (m_hooks.quit) {
        m_hooks.quit();
    } else {
        QCoreApplication::quit();
    }
}

} // namespace velmora::ui
