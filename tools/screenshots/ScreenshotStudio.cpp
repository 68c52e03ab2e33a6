#include "ScreenshotStudio.h"

#include "capture/KeyPickerView.h"
#include "capture/KeyRecorderView.h"
#include "debugger/DebugView.h"
#include "editor/AddMappingView.h"
#include "editor/MappingListView.h"
#include "editor/SettingsPanelView.h"
#include "platform/sim/Keyboard.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace velmora::shots {
namespace {

using model::KeyCode;
using model::KeyMapping;
using model::SourceKey;
using model::TargetAction;

QPalette paletteFor(Appearance appearance) {
    QPalette palette = QApplication::style()->standardPalette();
    if (appearance == Appearance::light) {
        return palette;
    }
    const QColor window(0x1e, 0x1e, 0x1e), base(0x2a, 0x2a, 0x2a), text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x8e, 0x8e, 0x93));
    palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
    return palette;
}

KeyMapping mapping(SourceKey source, TargetAction target, bool enabled = true) {
    return {model::Uuid::random(), source, target, enabled};
}

// A top-level window as the shell makes it: a title and the view filling it.
std::unique_ptr<QWidget> windowAround(QWidget* view, const QString& title, QSize size) {
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(title);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->resize(size);
    window->show();
    return window;
}

// The window with what floats over it painted in place: a sheet hangs from the top of the
// window and dims it, as a window-modal sheet does; a popup sits where it was shown, beside the
// window or the sheet it belongs to. The picture grows to hold whatever reaches past the window.
QImage composite(QWidget& window, QWidget* sheet, std::initializer_list<QWidget*> popups) {
    const QPoint windowOrigin = window.mapToGlobal(QPoint(0, 0));
    const QPoint sheetAt = sheet ? QPoint((window.width() - sheet->width()) / 2, 0) : QPoint();
    const auto placed = [&](QWidget* popup) {
        const QWidget* owner = popup->parentWidget() ? popup->parentWidget()->window() : nullptr;
        if (sheet != nullptr && owner == sheet) {
            return sheetAt + (popup->mapToGlobal(QPoint(0, 0)) - sheet->mapToGlobal(QPoint(0, 0)));
        }
        return popup->mapToGlobal(QPoint(0, 0)) - windowOrigin;
    };
    QRect bounds(QPoint(0, 0), window.size());
    for (QWidget* popup : popups) {
        if (popup != nullptr && popup->isVisible()) {
            bounds |= QRect(placed(popup), popup->size());
        }
    }
    const int margin = 12;
    bounds.adjust(-margin, -margin, margin, margin);
    QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QApplication::palette().color(QPalette::Window).darker(125));
    QPainter painter(&image);
    painter.translate(-bounds.topLeft());
    painter.drawPixmap(QPoint(0, 0), window.grab());
    if (sheet != nullptr) {
        painter.fillRect(QRect(QPoint(0, 0), window.size()), QColor(0, 0, 0, 70));
        painter.drawPixmap(sheetAt, sheet->grab());
    }
    for (QWidget* popup : popups) {
        if (popup != nullptr && popup->isVisible()) {
            painter.drawPixmap(placed(popup), popup->grab());
        }
    }
    painter.end();
    return image;
}

} // namespace

ScreenshotStudio::ScreenshotStudio(Appearance appearance, QDir output)
    : m_appearance(appearance)
    , m_output(std::move(output))
    , m_session({.recordsDeliveries = false})
    , m_engine({m_preferences, m_dispatch, m_runner, m_console, m_session, "hidutil", m_clock})
    , m_store(m_engine.store())
    , m_tapManager(m_engine.tapManager())
    , m_bundle{"com.user.Velmora", "1.0", "1"} {
    m_loginItem.enabled = true;
    QApplication::setPalette(paletteFor(appearance));
    m_tapManager.start();
    m_listView = new ui::MappingListView(m_store, m_tapManager, m_session, m_dispatch,
                                         m_preferences, m_loginItem, m_console, m_bundle, *this);
    m_configWindow = windowAround(m_listView, QStringLiteral("Velmora"), QSize(500, 400));
    settle();
}

ScreenshotStudio::~ScreenshotStudio() {
    m_configWindow.reset();
    m_tapManager.stop();
    settle();
}

void ScreenshotStudio::settle() {
    for (int turn = 0; turn < 4; ++turn) {
        m_dispatch.drainAll();
        QCoreApplication::processEvents();
    }
}

bool ScreenshotStudio::save(const QImage& image, const QString& state) {
    const QString suffix =
        m_appearance == Appearance::light ? QStringLiteral("light") : QStringLiteral("dark");
    const QString file = m_output.filePath(state + QStringLiteral("-") + suffix + ".png");
    if (!image.save(file)) {
        std::fprintf(stderr, "velmora-screenshots: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

bool ScreenshotStudio::renderAll() {
    return mappingList() && capsLockThroughF18() && emptyState() && settingsPopover() &&
           addSheet() && recordingInProgress() && keyPicker() && debugger(true) && debugger(false);
}

void ScreenshotStudio::useMappings(std::initializer_list<std::string_view> notations) {
    std::vector<KeyMapping> list;
    for (const std::string_view notation : notations) {
        using K = KeyCode;
        if (notation == "caps-escape") {
            list.push_back(mapping(SourceKey::regular(K::capsLock), TargetAction::key(K::escape)));
        } else if (notation == "caps-combination") {
            list.push_back(
                mapping(SourceKey::regular(K::capsLock),
                        TargetAction::combination(K::space, {.option = true, .control = true})));
        } else if (notation == "a-combination") {
            list.push_back(
                mapping(SourceKey::regular(K::a),
                        TargetAction::combination(K::k, {.command = true, .shift = true})));
        } else if (notation == "volume-block") {
            list.push_back(
                mapping(SourceKey::system(model::SystemKeyID::volumeUp), TargetAction::block()));
        } else if (notation == "f5-key") {
            list.push_back(mapping(SourceKey::regular(K::f5), TargetAction::key(K::f13)));
        } else if (notation == "command-disabled") {
            list.push_back(
                mapping(SourceKey::regular(K::rightCommand), TargetAction::key(K::f13), false));
        } else if (notation == "play-key") {
            list.push_back(mapping(SourceKey::system(model::SystemKeyID::playPause),
                                   TargetAction::key(K::space)));
        }
    }
    m_store.setMappings(list);
    settle();
}

bool ScreenshotStudio::mappingList() {
    useMappings(
        {"caps-escape", "a-combination", "volume-block", "f5-key", "play-key", "command-disabled"});
    m_store.setCapsLockHIDState(true, true);
    settle();
    return save(m_configWindow->grab().toImage(), QStringLiteral("mapping-list"));
}

bool ScreenshotStudio::capsLockThroughF18() {
    useMappings({"caps-combination", "a-combination", "volume-block"});
    m_store.setCapsLockHIDState(true, false);
    settle();
    return save(m_configWindow->grab().toImage(), QStringLiteral("mapping-list-f18"));
}

bool ScreenshotStudio::emptyState() {
    useMappings({});
    return save(m_configWindow->grab().toImage(), QStringLiteral("empty-state"));
}

bool ScreenshotStudio::settingsPopover() {
    useMappings({"caps-escape", "a-combination", "volume-block"});
    m_listView->setShowingSettings(true);
    settle();
    const QImage image = composite(*m_configWindow, nullptr, {m_listView->settingsPanel()});
    m_listView->setShowingSettings(false);
    settle();
    return save(image, QStringLiteral("settings-popover"));
}

bool ScreenshotStudio::addSheet() {
    m_listView->editMapping(m_store.mappings()[1]);
    settle();
    const QImage image = composite(*m_configWindow, m_listView->sheet(), {});
    m_listView->sheet()->reject();
    settle();
    return save(image, QStringLiteral("edit-sheet"));
}

bool ScreenshotStudio::recordingInProgress() {
    m_listView->showAddSheet();
    settle();
    ui::AddMappingView* sheet = m_listView->sheet();
    sheet->sourceRecorder()->startRecording();
    settle();
    const QImage image = composite(*m_configWindow, sheet, {});
    sheet->sourceRecorder()->stopRecording();
    return save(image, QStringLiteral("recording"));
}

bool ScreenshotStudio::keyPicker() {
    ui::AddMappingView* sheet = m_listView->sheet();
    sheet->targetRecorder()->showPicker();
    settle();
    ui::KeyPickerView* picker = sheet->targetRecorder()->picker();
    const QImage image = composite(*m_configWindow, sheet, {picker});
    if (picker != nullptr) {
        picker->close();
    }
    sheet->reject();
    settle();
    return save(image, QStringLiteral("key-picker"));
}

bool ScreenshotStudio::debugger(bool intercepting) {
    useMappings({"caps-escape", "a-combination", "volume-block"});
    if (intercepting) {
        m_tapManager.start();
    } else {
        m_tapManager.stop();
    }
    settle();
    auto* view =
        new ui::DebugView(m_session, m_store, m_tapManager, m_dispatch, m_clock, m_console);
    const auto window = windowAround(view, QStringLiteral("Key Event Debugger"), QSize(550, 500));
    view->startCapture();
    sim::Keyboard& keyboard = m_session.keyboard();
    keyboard.press(model::rawValue(KeyCode::a));
    keyboard.release(model::rawValue(KeyCode::a));
    keyboard.press(model::rawValue(KeyCode::leftShift));
    keyboard.press(model::rawValue(KeyCode::k));
    keyboard.release(model::rawValue(KeyCode::k));
    keyboard.release(model::rawValue(KeyCode::leftShift));
    keyboard.pressSystemKey(model::rawValue(model::SystemKeyID::volumeUp));
    keyboard.releaseSystemKey(model::rawValue(model::SystemKeyID::volumeUp));
    settle();
    const QImage image = window->grab().toImage();
    view->stopCapture();
    m_tapManager.start();
    settle();
    return save(image, intercepting ? QStringLiteral("debugger-intercepting")
                                    : QStringLiteral("debugger-raw"));
}

} // namespace velmora::shots
