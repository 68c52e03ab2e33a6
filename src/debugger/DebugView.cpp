#include "debugger/DebugView.h"

#include "debugger/DebugEventRow.h"
#include "interception/EventTapManager.h"
#include "store/MappingStore.h"
#include "ui/Palette.h"
#include "ui/Symbols.h"
#include "ui/Typography.h"

#include <QCheckBox>
#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace velmora::ui {
namespace {

constexpr int statusSymbolSize = 12;

bool isKeyEvent(const QEvent& event) {
    const QEvent::Type type = event.type();
    return type == QEvent::KeyPress || type == QEvent::KeyRelease ||
           type == QEvent::ShortcutOverride;
}
constexpr int scrollDurationMs = 200;

const char* const idleText = "Click 'Start Capture' then press any key to see its raw event data.";
const char* const activeText = "Mappings active – events shown are post-remap";
const char* const inactiveText = "Mappings inactive – events shown are raw hardware";
const char* const failedText =
    "Capture could not start – check the Accessibility permission and try again.";
const char* const filterTooltip =
    "Filter out spurious system events (subtype 7, 211, empty flagsChanged)";

} // namespace

DebugView::DebugView(platform::EventServices& services, core::MappingStore& store,
                     core::EventTapManager& tapManager, platform::Dispatch& dispatch,
                     const platform::Clock& clock, platform::Console& console, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_store(store)
    , m_tapManager(tapManager)
    , m_dispatch(dispatch)
    , m_clock(clock)
    , m_console(console) {
    setMinimumSize(500, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(16);
    layout->addWidget(createHeader());
    layout->addWidget(createStatus(), 0, Qt::AlignHCenter);
    layout->addWidget(createList(), 1);
    layout->addWidget(createControls());

    // Both notify before they change: read them on a later turn.
    m_storeSubscription = m_store.observe([this] { scheduleRefresh(); });
    m_tapManagerSubscription = m_tapManager.observe([this] { scheduleRefresh(); });
    refresh();
    watchWindow();
    for (QWidget* part :
         {static_cast<QWidget*>(this), static_cast<QWidget*>(m_captureButton),
          static_cast<QWidget*>(m_clearButton), static_cast<QWidget*>(m_autoScrollBox),
          static_cast<QWidget*>(m_filterNoiseBox), static_cast<QWidget*>(m_list)}) {
        part->installEventFilter(this);
    }
}

DebugView::~DebugView() {
    m_capturer.reset();
}

QWidget* DebugView::createHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(tr("Key Event Debugger"), header);
    title->setFont(headlineFont());
    m_captureButton = new QPushButton(header);
    m_captureButton->setObjectName("captureButton");
    m_captureButton->setDefault(true);
    connect(m_captureButton, &QPushButton::clicked, this,
            [this] { m_isCapturing ? stopCapture() : startCapture(); });
    row->addWidget(title);
    row->addStretch(1);
    row->addWidget(m_captureButton);
    return header;
}

QWidget* DebugView::createStatus() {
    auto* status = new QWidget(this);
    auto* line = new QHBoxLayout(status);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    m_statusIcon = new QLabel(status);
    m_statusIcon->setObjectName("statusIcon");
    m_statusText = new QLabel(status);
    m_statusText->setObjectName("statusText");
    m_statusText->setFont(captionFont());
    m_statusText->setTextFormat(Qt::PlainText);
    line->addWidget(m_statusIcon);
    line->addWidget(m_statusText);
    return status;
}

QWidget* DebugView::createList() {
    m_list = new QScrollArea(this);
    m_list->setObjectName("eventList");
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(m_list);
    content->setBackgroundRole(QPalette::Base);
    content->setAutoFillBackground(true);
    m_rowsLayout = new QVBoxLayout(content);
    m_rowsLayout->setContentsMargins(10, 6, 10, 6);
    m_rowsLayout->setSpacing(0);
    m_rowsLayout->addStretch(1);
    m_list->setWidget(content);

    m_scrollAnimation = new QPropertyAnimation(m_list->verticalScrollBar(), "value", this);
    m_scrollAnimation->setObjectName("scrollAnimation");
    m_scrollAnimation->setDuration(scrollDurationMs);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    return m_list;
}

QWidget* DebugView::createControls() {
    auto* controls = new QWidget(this);
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    m_clearButton = new QPushButton(tr("Clear"), controls);
    m_clearButton->setObjectName("clearButton");
    connect(m_clearButton, &QPushButton::clicked, this, &DebugView::clear);

    m_autoScrollBox = new QCheckBox(tr("Auto-scroll"), controls);
    m_autoScrollBox->setObjectName("autoScroll");
    m_autoScrollBox->setChecked(m_autoScroll);
    connect(m_autoScrollBox, &QCheckBox::toggled, this, [this](bool on) { m_autoScroll = on; });

    m_filterNoiseBox = new QCheckBox(tr("Filter noise"), controls);
    m_filterNoiseBox->setObjectName("filterNoise");
    m_filterNoiseBox->setChecked(m_filterNoise);
    m_filterNoiseBox->setToolTip(QString::fromUtf8(filterTooltip));
    connect(m_filterNoiseBox, &QCheckBox::toggled, this, [this](bool on) { m_filterNoise = on; });

    m_countLabel = new QLabel(controls);
    m_countLabel->setObjectName("count");
    m_countLabel->setFont(captionFont());
    setTextColor(*m_countLabel, SystemColors::secondaryLabel(palette()));

    row->addWidget(m_clearButton);
    row->addStretch(1);
    row->addWidget(m_autoScrollBox);
    row->addWidget(m_filterNoiseBox);
    row->addWidget(m_countLabel);
    return controls;
}

void DebugView::startCapture() {
    if (m_isCapturing) {
        return;
    }
    m_startFailed = false;
    // A new capturer for every capture; the filter is asked per event, so the checkbox acts
    // while capturing.
    m_capturer = std::make_unique<core::EventCapturer>(
        m_services, m_store, m_tapManager, m_clock, m_console,
        [this](const core::DebugEvent& event) { receiveEvent(event); },
        [this] { return m_filterNoise; });
    m_isCapturing = true;
    if (!m_capturer->start()) {
        // No records would ever come: say so rather than show a capture that is not running.
        m_capturer.reset();
        m_isCapturing = false;
        m_startFailed = true;
    }
    refresh();
}

void DebugView::stopCapture() {
    m_isCapturing = false;
    m_startFailed = false;
    if (m_capturer) {
        m_capturer->stop();
        m_capturer.reset();
    }
    refresh();
}

void DebugView::clear() {
    m_events.clear();
    for (DebugEventRow* row : m_rows) {
        delete row;
    }
    m_rows.clear();
    afterListChange();
}

void DebugView::receiveEvent(const core::DebugEvent& event) {
    m_dispatch.mainAsync([view = QPointer<DebugView>(this), event] {
        if (view) {
            view->insertEvent(event);
        }
    });
}

void DebugView::insertEvent(const core::DebugEvent& event) {
    auto* row = new DebugEventRow(event, m_list->widget());
    m_rowsLayout->insertWidget(0, row);
    m_rows.push_front(row);
    m_events.push_front(event);
    if (m_events.size() > maxEvents) {
        m_events.pop_back();
        delete m_rows.back();
        m_rows.pop_back();
    }
    afterListChange();
}

void DebugView::afterListChange() {
    refresh();
    // Only a change of the count scrolls: once the list is full, arrivals leave it alone.
    if (m_events.size() == m_countAtLastUpdate) {
        return;
    }
    m_countAtLastUpdate = m_events.size();
    if (m_autoScroll && !m_events.empty()) {
        scrollToNewest();
    }
}

void DebugView::scrollToNewest() {
    m_scrollAnimation->stop();
    m_scrollAnimation->setStartValue(m_list->verticalScrollBar()->value());
    m_scrollAnimation->setEndValue(0);
    m_scrollAnimation->start();
}

DebugEventRow* DebugView::row(int index) const {
    if (index < 0 || index >= rowCount()) {
        return nullptr;
    }
    return m_rows[static_cast<std::size_t>(index)];
}

void DebugView::scheduleRefresh() {
    if (m_refreshPending) {
        return;
    }
    m_refreshPending = true;
    m_dispatch.mainAsync([view = QPointer<DebugView>(this)] {
        if (view) {
            view->m_refreshPending = false;
            view->refresh();
        }
    });
}

void DebugView::refresh() {
    m_captureButton->setText(m_isCapturing ? tr("Stop Capture") : tr("Start Capture"));
    m_clearButton->setEnabled(!m_events.empty());
    m_countLabel->setText(tr("%1 events").arg(m_events.size()));
    refreshStatus();
}

void DebugView::refreshStatus() {
    const QPalette& current = palette();
    QColor color = SystemColors::secondaryLabel(current);
    const char* text = idleText;
    m_statusSymbol.clear();
    if (m_isCapturing && m_tapManager.isRunning()) {
        text = activeText;
        color = SystemColors::green(current);
        m_statusSymbol = QStringLiteral("bolt.circle.fill");
    } else if (m_isCapturing) {
        text = inactiveText;
        m_statusSymbol = QStringLiteral("circle");
    } else if (m_startFailed) {
        text = failedText;
        color = SystemColors::red(current);
    }
    m_statusText->setText(QString::fromUtf8(text));
    setTextColor(*m_statusText, color);
    m_statusIcon->setVisible(!m_statusSymbol.isEmpty());
    if (!m_statusSymbol.isEmpty()) {
        m_statusIcon->setPixmap(
            symbolIcon(m_statusSymbol, color, statusSymbolSize).pixmap(statusSymbolSize));
    }
}

bool DebugView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Show:
        watchWindow();
        break;
    case QEvent::PaletteChange:
        if (m_countLabel != nullptr) {
            setTextColor(*m_countLabel, SystemColors::secondaryLabel(palette()));
            refreshStatus();
        }
        break;
    default:
        break;
    }
    return handled;
}

void DebugView::watchWindow() {
    QWidget* current = window();
    if (current == m_watchedWindow) {
        return;
    }
    if (m_watchedWindow) {
        m_watchedWindow->removeEventFilter(this);
    }
    m_watchedWindow = current;
    m_watchedWindow->installEventFilter(this);
}

bool DebugView::eventFilter(QObject* watched, QEvent* event) {
    // While capturing, every key is there to be watched: none may press a button, tick a box,
    // move the focus or trigger a shortcut. The session has seen it by now (its feed filters
    // the whole application, ahead of us), so the capture records it all the same.
    if (m_isCapturing && isKeyEvent(*event)) {
        event->accept(); // an accepted shortcut override keeps the shortcut from acting
        return true;
    }
    // Closing the window (or hiding it, but not minimising it) ends the capture: a tap must not
    // run for a window nobody sees. The rows stay for the next time it opens.
    if (watched == m_watchedWindow && m_isCapturing) {
        const bool closes = event->type() == QEvent::Close;
        const bool hides = event->type() == QEvent::Hide && !event->spontaneous();
        if (closes || hides) {
            stopCapture();
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora::ui
