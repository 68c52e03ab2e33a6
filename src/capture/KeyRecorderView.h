#pragma once

#include "capture/KeyRecorderControl.h"
#include "model/RecordedKey.h"
#include "platform/ChangeSignal.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace velmora::core {
class EventTapManager;
}
namespace velmora::platform {
class Console;
class Dispatch;
class EventServices;
} // namespace velmora::platform

namespace velmora::ui {

class ElidedLabel;
class KeyPickerView;

// The control with which the editor obtains one key: it shows the key that is set (or the
// placeholder) and offers "Record", "Pick..." and "Clear". A recording pauses interception and
// resumes it afterwards if it had been running. The recording stops when the control goes away:
// its window closes or it is destroyed.
class KeyRecorderView : public QWidget {
    Q_OBJECT

public:
    // The services, the tap manager, the queues and the console must outlive the view.
    KeyRecorderView(platform::EventServices& services, core::EventTapManager& tapManager,
                    platform::Dispatch& dispatch, platform::Console& console, bool allowModifiers,
                    QString placeholder, QWidget* parent = nullptr);
    ~KeyRecorderView() override;

    std::optional<model::RecordedKey> recordedKey() const;
    // Emits recordedKeyChanged when the value differs; a running recording goes on.
    void setRecordedKey(std::optional<model::RecordedKey> key);

    bool isRecording() const;
    bool allowModifiers() const;
    QString placeholder() const { return m_placeholder; }
    QString displayText() const;

    // The picker popup while it is open.
    KeyPickerView* picker() const;
    // What the picker must leave visible when it opens (the sheet's buttons, say).
    void setPickerKeepsClear(QWidget* widget) { m_pickerKeepsClear = widget; }

    // How the rounded background is drawn in the current state.
    struct Frame {
        QColor outline;
        qreal lineWidth = 1.0;
        QColor fill;
    };
    Frame frame() const;

public slots:
    void toggleRecording();
    void startRecording();
    void stopRecording();
    void clear();
    void showPicker();

signals:
    void recordedKeyChanged();
    void recordingChanged(bool recording);

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void controlChanged();
    void refresh();
    void fitText(bool clearShown);

    core::KeyRecorderControl m_control;
    const QString m_placeholder;
    ElidedLabel* m_display = nullptr;
    QPushButton* m_clear = nullptr;
    QPushButton* m_pick = nullptr;
    QPushButton* m_record = nullptr;
    QPointer<KeyPickerView> m_picker;
    QPointer<QWidget> m_pickerKeepsClear;
    // What the signals last reported, so each fires only on a real change.
    std::optional<model::RecordedKey> m_shownKey;
    bool m_shownRecording = false;
    platform::Subscription m_subscription;
};

} // namespace velmora::ui
