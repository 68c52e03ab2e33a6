#pragma once

#include "editor/MappingDraft.h"
#include "model/KeyMapping.h"

#include <QDialog>

#include <optional>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;

namespace velmora::core {
class EventTapManager;
class MappingStore;
} // namespace velmora::core
namespace velmora::platform {
class Console;
class Dispatch;
class EventServices;
} // namespace velmora::platform

namespace velmora::ui {

class KeyRecorderView;

// The sheet in which the user creates a mapping or changes one: a source key, and a target
// that is another key (with or without modifiers) or blocking. Window-modal over the
// configuration window; every presentation starts from a fresh form. A recording running in
// either control ends when the sheet closes (the controls stop when they are hidden), which
// resumes interception.
class AddMappingView : public QDialog {
    Q_OBJECT
public:
    using TargetType = core::TargetType;

    // The services, the tap manager, the queues and the console are the key recorders'.
    AddMappingView(core::MappingStore& store, platform::EventServices& services,
                   core::EventTapManager& tapManager, platform::Dispatch& dispatch,
                   platform::Console& console,
                   std::optional<model::KeyMapping> existingMapping = std::nullopt,
                   QWidget* parent = nullptr);

    const std::optional<model::KeyMapping>& existingMapping() const {
        return m_draft.existingMapping;
    }
    TargetType targetType() const { return m_draft.targetType; }
    void setTargetType(TargetType type);
    bool isValid() const { return m_draft.isValid(); }
    // Adds the new mapping or updates the edited one; nothing when the form makes no mapping.
    void saveMapping();

    KeyRecorderView* sourceRecorder() const { return m_sourceRecorder; }
    KeyRecorderView* targetRecorder() const { return m_targetRecorder; }
    QPushButton* saveButton() const { return m_saveButton; }

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* createSourceSection(platform::EventServices& services,
                                 core::EventTapManager& tapManager, platform::Dispatch& dispatch,
                                 platform::Console& console);
    QWidget* createTargetSection(platform::EventServices& services,
                                 core::EventTapManager& tapManager, platform::Dispatch& dispatch,
                                 platform::Console& console);
    QWidget* createSegments();
    QWidget* createButtonRow();
    void showTargetType();
    void fitToContent();

    core::MappingStore& m_store;
    core::MappingDraft m_draft;

    KeyRecorderView* m_sourceRecorder = nullptr;
    KeyRecorderView* m_targetRecorder = nullptr;
    QButtonGroup* m_segments = nullptr;
    QLabel* m_blockCaption = nullptr;
    QPushButton* m_saveButton = nullptr;
    QSize m_size{400, 300}; // grows, never shrinks, so switching targets does not jump
};

} // namespace velmora::ui
