#include "capture/KeyRecorderView.h"

#include "capture/KeyPickerView.h"
#include "ui/ElidedLabel.h"
#include "ui/GlyphInk.h"
#include "ui/Palette.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace velmora::ui {
namespace {

constexpr int inset = 8;
constexpr qreal cornerRadius = 6.0;
// The keycaps' reach: a thin glyph alone in the control reads as tall as the letters beside it.
constexpr double glyphReach = 1.15;

} // namespace

KeyRecorderView::KeyRecorderView(platform::EventServices& services,
                                 core::EventTapManager& tapManager, platform::Dispatch& dispatch,
                                 platform::Console& console, bool allowModifiers,
                                 QString placeholder, QWidget* parent)
    : QWidget(parent)
    , m_control(services, tapManager, dispatch, console, allowModifiers, placeholder.toStdString())
    , m_placeholder(std::move(placeholder)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(inset, inset, inset, inset);

    // As wide as the longest text it shows (fitText), so the text is never cut.
    m_display = new ElidedLabel(this);
    m_display->setObjectName("displayText");
    m_display->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    row->addWidget(m_display, 1);

    m_clear = new QPushButton("Clear", this);
    m_clear->setObjectName("clearButton");
    m_clear->setFlat(true);
    connect(m_clear, &QPushButton::clicked, this, &KeyRecorderView::clear);
    row->addWidget(m_clear);

    m_pick = new QPushButton("Pick...", this);
    m_pick->setObjectName("pickButton");
    connect(m_pick, &QPushButton::clicked, this, &KeyRecorderView::showPicker);
    row->addWidget(m_pick);

    m_record = new QPushButton(this);
    m_record->setObjectName("recordButton");
    connect(m_record, &QPushButton::clicked, this, &KeyRecorderView::toggleRecording);
    row->addWidget(m_record);

    // Inside a sheet, Return belongs to the sheet's default button, whichever control has focus.
    for (QPushButton* button : {m_clear, m_pick, m_record}) {
        button->setAutoDefault(false);
    }

    m_subscription = m_control.observe([this] { controlChanged(); });
    refresh();
}

KeyRecorderView::~KeyRecorderView() {
    // Stop while the view is still whole, and without redrawing a widget being torn down.
    m_subscription.reset();
    m_control.stopRecording();
}

std::optional<model::RecordedKey> KeyRecorderView::recordedKey() const {
    return m_control.recordedKey();
}

void KeyRecorderView::setRecordedKey(std::optional<model::RecordedKey> key) {
    m_control.setRecordedKey(std::move(key));
}

bool KeyRecorderView::isRecording() const {
    return m_control.isRecording();
}

bool KeyRecorderView::allowModifiers() const {
    return m_control.allowModifiers();
}

QString KeyRecorderView::displayText() const {
    return QString::fromStdString(m_control.displayText());
}

KeyPickerView* KeyRecorderView::picker() const {
    return m_picker;
}

KeyRecorderView::Frame KeyRecorderView::frame() const {
    const QPalette& colors = palette();
    if (m_control.isRecording()) {
        const QColor accent = SystemColors::accent(colors);
        return {accent, 2.0, withOpacity(accent, 0.1)};
    }
    return {withOpacity(SystemColors::gray(colors), 0.3), 1.0, Qt::transparent};
}

void KeyRecorderView::toggleRecording() {
    m_control.toggleRecording();
}

void KeyRecorderView::startRecording() {
    m_control.startRecording();
}

void KeyRecorderView::stopRecording() {
    m_control.stopRecording();
}

void KeyRecorderView::clear() {
    m_control.setRecordedKey(std::nullopt);
}

void KeyRecorderView::showPicker() {
    if (m_picker) {
        return;
    }
    // A fresh picker each time, so no search text or checkbox of an earlier use survives.
    m_picker = new KeyPickerView(m_control.allowModifiers(), this);
    connect(m_picker, &KeyPickerView::keySelected, this,
            [this](const model::RecordedKey& key) { setRecordedKey(key); });
    m_picker->popUp(m_pick, m_pickerKeepsClear);
}

void KeyRecorderView::paintEvent(QPaintEvent*) {
    const Frame style = frame();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal half = style.lineWidth / 2;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), cornerRadius,
                         cornerRadius);
    painter.fillPath(shape, style.fill);
    painter.strokePath(shape, QPen(style.outline, style.lineWidth));
}

void KeyRecorderView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window hides spontaneously; only a real close or hide ends the recording.
    if (!event->spontaneous()) {
        m_control.stopRecording();
    }
}

void KeyRecorderView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_display == nullptr) {
        return;
    }
    const QEvent::Type type = event->type();
    if (type == QEvent::PaletteChange || type == QEvent::FontChange ||
        type == QEvent::StyleChange) {
        refresh(); // light and dark appearance have their own label colours; fonts their sizes
    }
}

void KeyRecorderView::controlChanged() {
    refresh();
    const std::optional<model::RecordedKey> key = m_control.recordedKey();
    const bool recording = m_control.isRecording();
    const bool keyChanged = key != m_shownKey;
    const bool recordingFlipped = recording != m_shownRecording;
    m_shownKey = key;
    m_shownRecording = recording;
    if (keyChanged) {
        emit recordedKeyChanged();
    }
    if (recordingFlipped) {
        emit recordingChanged(recording);
    }
}

// Glyphs such as ⎋ and ⇪, and colour emoji such as 🔇, stand as tall as the letters. The label
// gets the room of the widest text the control can show (the placeholder or the recording
// prompt, with "Clear" hidden), less the room "Clear" takes while a key is set: so the layout
// never elides it, and the control keeps its width whichever text it shows.
void KeyRecorderView::fitText(bool clearShown) {
    const QString text = displayText();
    const QFont drawn = fontForGlyphs(font(), text, glyphReach);
    m_display->setFont(drawn);
    const QFontMetrics plain(font());
    const int prompts = std::max(
        plain.horizontalAdvance(m_placeholder),
        plain.horizontalAdvance(QString::fromUtf8(core::KeyRecorderControl::recordingPrompt)));
    const int clearRoom =
        clearShown ? m_clear->sizeHint().width() + std::max(0, layout()->spacing()) : 0;
    const QMargins margins = m_display->contentsMargins();
    m_display->setMinimumWidth(
        std::max(prompts - clearRoom, QFontMetrics(drawn).horizontalAdvance(text)) +
        margins.left() + margins.right() + 1);
}

void KeyRecorderView::refresh() {
    const bool hasKey = m_control.recordedKey().has_value();
    m_display->setText(displayText());
    fitText(hasKey);
    QPalette colors = m_display->palette();
    colors.setColor(QPalette::WindowText, hasKey ? SystemColors::primaryLabel(palette())
                                                 : SystemColors::secondaryLabel(palette()));
    m_display->setPalette(colors);
    m_clear->setVisible(hasKey);
    m_record->setText(m_control.isRecording() ? "Cancel" : "Record");
    update();
}

} // namespace velmora::ui
