#pragma once

#include <QAbstractButton>

namespace velmora::ui {

// A small switch-style toggle with its label to the right: a rounded track, accent-coloured
// while on, and a round knob. Checkable; clicking anywhere on it toggles it.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

} // namespace velmora::ui
