#include "editor/AddMappingView.h"

// KeyRecorderView.h keeps a QPointer to the picker, which needs the whole type.
#include "capture/KeyPickerView.h"
#include "capture/KeyRecorderView.h"
#include "store/MappingStore.h"
#include "ui/Typography.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::ui {
namespace {

QVBoxLayout* makeSection(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

} // namespace

AddMappingView::AddMappingView(core::MappingStore& store, platform::EventServices& services,
                               core::EventTapManager& tapManager, platform::Dispatch& dispatch,
                               platform::Console& console,
                               std::optional<model::KeyMapping> existingMapping, QWidget* parent)
    : QDialog(parent)
    , m_store(store)
    , m_draft(std::move(existingMapping)) {
    const QString title =
        m_draft.existingMapping ? QStringLiteral("Edit Mapping") : QStringLiteral("New Mapping");
    setObjectName(QStringLiteral("mappingSheet"));
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(standardInset, standardInset, standardInset, standardInset);
    layout->setSpacing(20);
    QLabel* heading = makeLabel(title, headlineFont(), this);
    heading->setObjectName(QStringLiteral("sheetTitle"));
    layout->addWidget(heading);
    layout->addWidget(createSourceSection(services, tapManager, dispatch, console));
    layout->addWidget(createTargetSection(services, tapManager, dispatch, console));
    layout->addStretch(1);
    QWidget* buttons = createButtonRow();
    layout->addWidget(buttons);
    // A picker that covered Cancel and the save button would leave the sheet without its way out.
    m_sourceRecorder->setPickerKeepsClear(buttons);
    m_targetRecorder->setPickerKeepsClear(buttons);
    showTargetType();
}

// The sheet's own size where its content fits in it; where a style's larger controls need more,
// the least the layout needs, so no control is squashed.
void AddMappingView::fitToContent() {
    m_size = m_size.expandedTo(minimumSizeHint());
    setFixedSize(m_size);
}

void AddMappingView::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        fitToContent();
    }
}

// A control that needs more room (a recorder whose text grew with a style or a font) asks for
// a new layout; the sheet grows to fit it then.
bool AddMappingView::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        fitToContent();
    }
    return handled;
}

QWidget* AddMappingView::createSourceSection(platform::EventServices& services,
                                             core::EventTapManager& tapManager,
                                             platform::Dispatch& dispatch,
                                             platform::Console& console) {
    auto* section = new QWidget(this);
    QVBoxLayout* layout = makeSection(section);
    layout->addWidget(makeSecondaryLabel(QStringLiteral("Source Key"), subheadlineFont(), section));
    m_sourceRecorder = new KeyRecorderView(services, tapManager, dispatch, console, false,
                                           QStringLiteral("Press the key to remap..."), section);
    m_sourceRecorder->setObjectName(QStringLiteral("sourceRecorder"));
    m_sourceRecorder->setRecordedKey(m_draft.sourceKey);
    connect(m_sourceRecorder, &KeyRecorderView::recordedKeyChanged, this, [this] {
        m_draft.sourceKey = m_sourceRecorder->recordedKey();
        showTargetType();
    });
    layout->addWidget(m_sourceRecorder);
    return section;
}

QWidget* AddMappingView::createTargetSection(platform::EventServices& services,
                                             core::EventTapManager& tapManager,
                                             platform::Dispatch& dispatch,
                                             platform::Console& console) {
    auto* section = new QWidget(this);
    QVBoxLayout* layout = makeSection(section);
    layout->addWidget(
        makeSecondaryLabel(QStringLiteral("Target Action"), subheadlineFont(), section));
    layout->addWidget(createSegments());

    m_targetRecorder =
        new KeyRecorderView(services, tapManager, dispatch, console, true,
                            QStringLiteral("Press target key or combination..."), section);
    m_targetRecorder->setObjectName(QStringLiteral("targetRecorder"));
    m_targetRecorder->setRecordedKey(m_draft.targetKey);
    connect(m_targetRecorder, &KeyRecorderView::recordedKeyChanged, this, [this] {
        m_draft.targetKey = m_targetRecorder->recordedKey();
        showTargetType();
    });
    layout->addWidget(m_targetRecorder);

    m_blockCaption = makeSecondaryLabel(
        QStringLiteral("The source key will be completely disabled."), captionFont(), section);
    m_blockCaption->setObjectName(QStringLiteral("blockCaption"));
    m_blockCaption->setContentsMargins(0, 4, 0, 0);
    layout->addWidget(m_blockCaption);
    return section;
}

QWidget* AddMappingView::createSegments() {
    auto* segments = new QWidget(this);
    segments->setObjectName(QStringLiteral("targetTypePicker"));
    segments->setAccessibleName(QStringLiteral("Action"));
    auto* layout = new QHBoxLayout(segments);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_segments = new QButtonGroup(segments);
    m_segments->setExclusive(true);
    for (const TargetType type : core::allTargetTypes()) {
        const std::string_view raw = core::rawValue(type);
        auto* segment = new QPushButton(QString::fromLatin1(raw.data(), raw.size()), segments);
        segment->setObjectName(QString::fromLatin1(raw.data(), raw.size()).toLower() +
                               QStringLiteral("Segment"));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_segments->addButton(segment, static_cast<int>(type));
        layout->addWidget(segment);
    }
    connect(m_segments, &QButtonGroup::idClicked, this,
            [this](int id) { setTargetType(static_cast<TargetType>(id)); });
    return segments;
}

QWidget* AddMappingView::createButtonRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    // Escape reaches QDialog as the cancel key and rejects; Return presses the default button.
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), row);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel);

    m_saveButton = new QPushButton(m_draft.existingMapping ? QStringLiteral("Save Changes")
                                                           : QStringLiteral("Add Mapping"),
                                   row);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, [this] {
        saveMapping();
        accept();
    });
    layout->addWidget(m_saveButton);
    return row;
}

void AddMappingView::setTargetType(TargetType type) {
    m_draft.targetType = type;
    showTargetType();
}

// The target key is kept while "Block" is chosen, so switching back shows it again.
void AddMappingView::showTargetType() {
    const bool remap = m_draft.targetType == TargetType::remap;
    m_segments->button(static_cast<int>(m_draft.targetType))->setChecked(true);
    m_targetRecorder->setVisible(remap);
    m_blockCaption->setVisible(!remap);
    m_saveButton->setEnabled(isValid());
    fitToContent(); // each kind of target has its own controls to make room for
}

void AddMappingView::saveMapping() {
    m_draft.save(m_store);
}

} // namespace velmora::ui
