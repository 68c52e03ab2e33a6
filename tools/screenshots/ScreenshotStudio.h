#pragma once

#include "editor/ShellActions.h"
#include "interception/EventTapManager.h"
#include "platform/BundleInfo.h"
#include "platform/LoginItem.h"
#include "platform/ManualDispatch.h"
#include "platform/MemoryPreferences.h"
#include "platform/SystemClock.h"
#include "platform/sim/Session.h"
#include "store/HIDUtil.h"
#include "store/MappingStore.h"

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

    class QuietConsole : public platform::Console {
    public:
        void line(std::string_view) override {}
    };
    class StaticLoginItem : public platform::LoginItem {
    public:
        bool isEnabled() const override { return m_enabled; }
        bool registerItem(std::string&) override { return m_enabled = true; }
        bool unregisterItem(std::string&) override { return !(m_enabled = false); }

    private:
        bool m_enabled = true;
    };
    class InstantHidutil : public platform::ProcessRunner {
    public:
        platform::ProcessOutput run(const std::string&, const std::vector<std::string>&) override {
            return {true, {}, {}};
        }
    };

    Appearance m_appearance;
    QDir m_output;
    QuietConsole m_console;
    InstantHidutil m_runner;
    platform::MemoryPreferences m_preferences;
    platform::ManualDispatch m_dispatch;
    platform::SystemClock m_clock;
    core::HIDUtil m_hidUtil;
    sim::Session m_session;
    core::MappingStore m_store;
    core::EventTapManager m_tapManager;
    platform::BundleInfo m_bundle;
    StaticLoginItem m_loginItem;
    ui::MappingListView* m_listView = nullptr;
    std::unique_ptr<QWidget> m_configWindow;
};

} // namespace velmora::shots
