#pragma once

#include <QLabel>

namespace velmora::ui {

// A one-line label that, given less room than its text needs, ends it with an ellipsis at a
// whole character rather than cutting a letter through, and then shows the whole text as its
// tooltip. Its minimum width is small, so a layout may give it only what is left.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // Hides QLabel's, so the tooltip follows the text.
    void setText(const QString& text);

    // The text as drawn at the current width.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();
};

} // namespace velmora::ui
