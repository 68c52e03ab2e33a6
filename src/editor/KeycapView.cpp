#include "editor/KeycapView.h"

#include "ui/Palette.h"
#include "ui/Typography.h"

#include <QPainter>

namespace velmora::ui {
namespace {

constexpr int horizontalInset = 4;
constexpr qreal cornerRadius = 4;
constexpr qreal shadowOffset = 0.5;

} // namespace

KeycapView::KeycapView(QString text, bool isEnabled, int minWidth, int height, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_isEnabled(isEnabled)
    , m_minWidth(minWidth)
    , m_height(height) {
    setFont(systemFont(11, QFont::Medium));
    // Symbol glyphs (⇪, ⎋, ⌘) are scaled to stand as tall as a letter on the keycap, which keeps
    // the height of a letter's.
    m_drawnFont = fontForSymbols(font(), m_text, 1.15);
    if (m_drawnFont != font()) {
        // A larger glyph is centred by its ink: its line would not fit the keycap.
        m_scaledInk = inkBounds(m_text, m_drawnFont);
    }
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KeycapView::sizeHint() const {
    const int labelWidth = qMax(m_minWidth, QFontMetrics(m_drawnFont).horizontalAdvance(m_text));
    const int labelHeight = qMax(m_height, QFontMetrics(font()).height());
    // One more pixel below for the shadow.
    return {labelWidth + 2 * horizontalInset, labelHeight + 1};
}

void KeycapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colors = palette();
    const double dim = m_isEnabled ? 1.0 : 0.5;

    const QRectF cap = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(Qt::black, m_isEnabled ? 0.1 : 0.05));
    painter.drawRoundedRect(cap.translated(0, shadowOffset + 0.5), cornerRadius, cornerRadius);

    painter.setPen(QPen(withOpacity(SystemColors::separator(colors), dim), 1));
    painter.setBrush(withOpacity(SystemColors::controlBackground(colors), dim));
    painter.drawRoundedRect(cap, cornerRadius, cornerRadius);

    painter.setPen(m_isEnabled ? SystemColors::primaryLabel(colors)
                               : SystemColors::secondaryLabel(colors));
    painter.setFont(m_drawnFont);
    if (m_scaledInk) {
        painter.drawText(cap.center() - m_scaledInk->center(), m_text);
    } else {
        painter.drawText(cap, Qt::AlignCenter, m_text);
    }
}

} // namespace velmora::ui
