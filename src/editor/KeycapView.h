#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <optional>

namespace velmora::ui {

// A keycap-shaped label: the text on a rounded, bordered fill with a faint shadow, dimmed when
// the mapping it belongs to is disabled. Mouse input passes through to the row beneath.
class KeycapView : public QWidget {
    Q_OBJECT
public:
    KeycapView(QString text, bool isEnabled, int minWidth = 24, int height = 20,
               QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // Whether the keycap has its full look (QWidget's own enabled state is left alone).
    bool isKeyEnabled() const { return m_isEnabled; }
    // The font the text is drawn in: the keycap's own, larger for a symbol glyph.
    const QFont& drawnFont() const { return m_drawnFont; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QFont m_drawnFont;
    std::optional<QRectF> m_scaledInk; // where a scaled glyph's ink lies around its origin
    bool m_isEnabled;
    int m_minWidth;
    int m_height;
};

} // namespace velmora::ui
