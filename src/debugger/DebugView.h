#pragma once

#include "debugger/DebugEvent.h"
#include "debugger/EventCapturer.h"
#include "platform/ChangeSignal.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/EventServices.h"

#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>
#include <vector>

class QCheckBox;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace velmora::core {
class EventTapManager;
class MappingStore;
} // namespace velmora::core

namespace velmora::ui {

class DebugEventRow;

// The content of the key event debugger window: starts and stops an EventCapturer and lists
// what it captured, newest first, at most maxEvents records. Capture stops when the window
// closes; the rows and the checkboxes stay for the next time it opens.
class DebugView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t maxEvents = 100;

    DebugView(platform::EventServices& services, core::MappingStore& store,
              core::EventTapManager& tapManager, platform::Dispatch& dispatch,
              const platform::Clock& clock, platform::Console& console, QWidget* parent = nullptr);
    ~DebugView() override;

    void startCapture();
    void stopCapture();
    void clear();
    // Called inside the capturer's tap callback; the record lands on a later turn of the
    // main queue.
    void receiveEvent(const core::DebugEvent& event);

    bool isCapturing() const { return m_isCapturing; }
    // The records shown, newest first.
    const std::deque<core::DebugEvent>& events() const { return m_events; }
    bool autoScroll() const { return m_autoScroll; }
    bool filterNoise() const { return m_filterNoise; }

    // The parts a user sees and uses.
    QPushButton* captureButton() const { return m_captureButton; }
    QPushButton* clearButton() const { return m_clearButton; }
    QCheckBox* autoScrollBox() const { return m_autoScrollBox; }
    QCheckBox* filterNoiseBox() const { return m_filterNoiseBox; }
    QLabel* countLabel() const { return m_countLabel; }
    QLabel* statusLabel() const { return m_statusText; }
    // The symbol beside the status text ("bolt.circle.fill", "circle"), empty without one.
    QString statusSymbol() const { return m_statusSymbol; }
    QScrollArea* list() const { return m_list; }
    int rowCount() const { return static_cast<int>(m_rows.size()); }
    DebugEventRow* row(int index) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* createHeader();
    QWidget* createStatus();
    QWidget* createList();
    QWidget* createControls();

    void insertEvent(const core::DebugEvent& event);
    void afterListChange();
    void scrollToNewest();
    void scheduleRefresh();
    void refresh();
    void refreshStatus();
    void watchWindow();

    platform::EventServices& m_services;
    core::MappingStore& m_store;
    core::EventTapManager& m_tapManager;
    platform::Dispatch& m_dispatch;
    const platform::Clock& m_clock;
    platform::Console& m_console;

    bool m_isCapturing = false;
    bool m_startFailed = false;
    std::deque<core::DebugEvent> m_events;
    bool m_autoScroll = true;
    bool m_filterNoise = true;
    std::size_t m_countAtLastUpdate = 0;
    bool m_refreshPending = false;

    QPushButton* m_captureButton = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QString m_statusSymbol;
    QScrollArea* m_list = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    std::deque<DebugEventRow*> m_rows;
    QPropertyAnimation* m_scrollAnimation = nullptr;
    QPushButton* m_clearButton = nullptr;
    QCheckBox* m_autoScrollBox = nullptr;
    QCheckBox* m_filterNoiseBox = nullptr;
    QLabel* m_countLabel = nullptr;
    QPointer<QWidget> m_watchedWindow;

    platform::Subscription m_storeSubscription;
    platform::Subscription m_tapManagerSubscription;
    // Last: it calls back into the state above, so it goes first.
    std::unique_ptr<core::EventCapturer> m_capturer;
};

} // namespace velmora::ui
