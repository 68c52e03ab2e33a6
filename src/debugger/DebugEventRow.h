#pragma once

#include "debugger/DebugEvent.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLabel;

namespace velmora::ui {

// One captured record: its time, a coloured badge for its type and the decoded details.
class DebugEventRow : public QWidget {
    Q_OBJECT
public:
    explicit DebugEventRow(core::DebugEvent event, QWidget* parent = nullptr);

    const core::DebugEvent& event() const { return m_event; }

    // What the row shows; an empty text for a part the record does not have.
    QString timeText() const;
    QString badgeText() const;
    QColor badgeColor() const;
    QString codeText() const;
    QString decodedText() const;
    QColor decodedColor() const;
    QString interceptionText() const;
    QColor interceptionColor() const;
    QString flagsText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* createBadge();
    QWidget* createDetails();
    void applyColors();

    core::DebugEvent m_event;
    QLabel* m_time = nullptr;
    QLabel* m_badge = nullptr;
    QLabel* m_code = nullptr;
    QLabel* m_decoded = nullptr;
    QLabel* m_interception = nullptr;
    QLabel* m_flags = nullptr;
    QColor m_badgeColor;
};

} // namespace velmora::ui
