#pragma once

#include "editor/RemapPath.h"

#include <QString>
#include <QWidget>

namespace velmora::ui {

// The small coloured badge next to a source keycap that tells how the mapping is carried out,
// with the longer explanation as its tooltip.
class RemapBadgeView : public QWidget {
    Q_OBJECT
public:
    explicit RemapBadgeView(core::RemapPath path, QWidget* parent = nullptr);

    void setPath(core::RemapPath path);
    core::RemapPath path() const { return m_path; }
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour() const;

    core::RemapPath m_path;
};

} // namespace velmora::ui
