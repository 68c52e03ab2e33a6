#pragma once

#include "FakeDesktop.h"
#include "FakeProcessRunner.h"
#include "RecordingConsole.h"
#include "editor/ShellActions.h"
#include "engine/Engine.h"
#include "platform/BundleInfo.h"
#include "platform/posix/SystemClock.h"
#include "platform/sim/ManualDispatch.h"
#include "platform/sim/MemoryPreferences.h"
#include "platform/sim/Session.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <initializer_list>
#include <memory>
#include <string_view>

class QWidget;

namespace velmora::ui {
class MappingListView;
}

namespace velmora::shots {

enum class Appearance { light, dark };

// A demonstration engine (in-memory preferences, the simulated session, a hidutil that always
// succeeds) and the views over it, rendered to PNG files named <state>-<appearance>.png.
class ScreenshotStudio : private ui::ShellActions {
public:
    ScreenshotStudio(Appearance appearance, QDir output);
    ~ScreenshotStudio() override;
    ScreenshotStudio(const ScreenshotStudio&) = delete;
    ScreenshotStudio& operator=(const ScreenshotStudio&) = delete;

    bool renderAll();

private:
    void openDebug() override {}
    void updateStatusItemVisibility() override {}
    void quit() override {}

    bool mappingList();
    bool capsLockThroughF18();
    bool emptyState();
    bool settingsPopover();
    bool addSheet();
    bool recordingInProgress();
    bool keyPicker();
    bool debugger(bool intercepting);

    void useMappings(std::initializer_list<std::string_view> notations);
    void settle();
    bool save(const QImage& image, const QString& state);

    Appearance m_appearance;
    QDir m_output;
    test::RecordingConsole m_console;
    test::FakeProcessRunner m_runner;
    platform::MemoryPreferences m_preferences;
    platform::ManualDispatch m_dispatch;
    platform::SystemClock m_clock;
    sim::Session m_session;
    core::Engine m_engine;
    core::MappingStore& m_store;
    core::EventTapManager& m_tapManager;
    platform::BundleInfo m_bundle;
    test::FakeLoginItem m_loginItem;
    ui::MappingListView* m_listView = nullptr;
    std::unique_ptr<QWidget> m_configWindow;
};

} // namespace velmora::shots
