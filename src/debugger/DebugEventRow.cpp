#include "debugger/DebugEventRow.h"

#include "debugger/DebugEventFormat.h"
#include "ui/Palette.h"
#include "ui/Text.h"
#include "ui/Typography.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora::ui {
namespace {

constexpr int badgeFrameWidth = 70;
constexpr int codeFrameWidth = 24;

// Inside the list, whose background is the base colour, labels draw with the text role.
QColor drawnColor(const QLabel* label) {
    return label->palette().color(label->foregroundRole());
}

QLabel* fixedLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QColor tintColor(core::BadgeTint tint, const QPalette& palette) {
    switch (tint) {
    case core::BadgeTint::blue:
        return SystemColors::blue(palette);
    case core::BadgeTint::gray:
        return SystemColors::gray(palette);
    case core::BadgeTint::purple:
        return SystemColors::purple(palette);
    case core::BadgeTint::orange:
        return SystemColors::orange(palette);
    case core::BadgeTint::secondary:
        break;
    }
    return SystemColors::secondaryLabel(palette);
}

} // namespace

DebugEventRow::DebugEventRow(core::DebugEvent event, QWidget* parent)
    : QWidget(parent)
    , m_event(std::move(event)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(6);

    m_time = fixedLabel(toQString(core::formatTime(m_event.timestamp)), monospacedFont(10), this);
    layout->addWidget(m_time, 0, Qt::AlignTop);
    layout->addWidget(createBadge(), 0, Qt::AlignTop);
    layout->addWidget(createDetails(), 0, Qt::AlignTop);
    layout->addStretch(1);
    applyColors();
}

QWidget* DebugEventRow::createBadge() {
    auto* frame = new QWidget(this);
    frame->setMinimumWidth(badgeFrameWidth); // a wider label is not cut off
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    // The system font rather than a monospaced one: its arrows and ◆ stand as tall as its
    // letters, where the monospaced font draws them barely visible.
    m_badge = fixedLabel(toQString(core::typeLabel(m_event)), systemFont(10, QFont::Medium), frame);
    m_badge->setObjectName("badge");
    layout->addWidget(m_badge, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    return frame;
}

QWidget* DebugEventRow::createDetails() {
    auto* details = new QWidget(this);
    auto* column = new QVBoxLayout(details);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);

    auto* first = new QHBoxLayout;
    first->setSpacing(4);
    const auto code = core::displayedCode(m_event);
    m_code = fixedLabel(code ? QString::number(*code) : QString(), monospacedFont(11), details);
    m_code->setFixedWidth(codeFrameWidth);
    m_code->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_code->setVisible(code.has_value());
    m_decoded = fixedLabel(toQString(m_event.decodedInfo.value_or("")),
                           monospacedFont(11, QFont::Medium), details);
    m_decoded->setVisible(m_event.decodedInfo.has_value());
    first->addWidget(m_code);
    first->addWidget(m_decoded);
    first->addStretch(1);

    auto* second = new QHBoxLayout;
    second->setSpacing(4);
    m_interception =
        fixedLabel(toQString(m_event.interceptionInfo.value_or("")), systemFont(10), details);
    m_interception->setVisible(m_event.interceptionInfo.has_value());
    // The modifier glyphs in the system font, scaled up where one would still draw small (⌃).
    const QString flags = toQString(core::displayedFlags(m_event).value_or(""));
    m_flags = fixedLabel(flags, fontForSymbols(systemFont(10), flags, 0.9), details);
    m_flags->setObjectName("flags");
    m_flags->setVisible(core::displayedFlags(m_event).has_value());
    second->addWidget(m_interception);
    second->addWidget(m_flags);
    second->addStretch(1);

    column->addLayout(first);
    column->addLayout(second);
    return details;
}

void DebugEventRow::applyColors() {
    const QPalette& current = palette();
    const QColor secondary = SystemColors::secondaryLabel(current);
    m_badgeColor = tintColor(core::badgeTint(m_event.eventType), current);
    setTextColor(*m_time, secondary);
    setTextColor(*m_decoded, SystemColors::green(current));
    setTextColor(*m_interception,
                 m_event.isInterceptionActive ? SystemColors::orange(current) : secondary);
    setTextColor(*m_flags, secondary);
    m_badge->setStyleSheet(QStringLiteral("QLabel#badge { color: white; background-color: %1; "
                                          "border-radius: 3px; padding: 1px 4px; }")
                               .arg(m_badgeColor.name(QColor::HexArgb)));
}

void DebugEventRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_badge != nullptr) {
        applyColors();
    }
}

QString DebugEventRow::timeText() const {
    return m_time->text();
}

QString DebugEventRow::badgeText() const {
    return m_badge->text();
}

QColor DebugEventRow::badgeColor() const {
    return m_badgeColor;
}

QString DebugEventRow::codeText() const {
    return m_code->text();
}

QString DebugEventRow::decodedText() const {
    return m_decoded->text();
}

QString DebugEventRow::interceptionText() const {
    return m_interception->text();
}

QColor DebugEventRow::decodedColor() const {
    return drawnColor(m_decoded);
}

QColor DebugEventRow::interceptionColor() const {
    return drawnColor(m_interception);
}

QString DebugEventRow::flagsText() const {
    return m_flags->text();
}

} // namespace velmora::ui
