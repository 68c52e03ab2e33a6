#pragma once

#include "interception/EventTapManager.h"
#include "platform/BundleInfo.h"
#include "platform/StdoutConsole.h"
#include "platform/SystemClock.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/qt/KeyboardFeed.h"
#include "platform/qt/QtAlerts.h"
#include "platform/qt/QtDispatch.h"
#include "platform/qt/QtHttpClient.h"
#include "platform/qt/QtInstanceChannel.h"
#include "platform/qt/QtPreferences.h"
#include "platform/qt/QtWorkspace.h"
#include "platform/qt/XdgLoginItem.h"
#include "platform/sim/Session.h"
#include "platform/sim/SimAccessibility.h"
#include "shell/AppDelegate.h"
#include "shell/TrayStatusItem.h"
#include "shell/UnixSignals.h"
#include "store/HIDUtil.h"
#include "store/MappingStore.h"
#include "update/UpdateChecker.h"

namespace velmora::ui {

// The composition root: builds the platform adapters, the process-wide owners and the shell,
// in the order they depend on each other, and tears them down in reverse.
class Composition {
public:
    explicit Composition(platform::QtInstanceChannel& channel);
    ~Composition();

    void launch();

private:
    platform::StdoutConsole m_console;
    platform::BundleInfo m_bundle;
    platform::QtPreferences m_preferences;
    platform::QtDispatch m_dispatch;
    platform::PosixProcessRunner m_runner;
    platform::SystemClock m_clock;
    platform::QtAlerts m_alerts;
    platform::QtWorkspace m_workspace;
    platform::QtHttpClient m_http;
    platform::XdgLoginItem m_loginItem;
    core::HIDUtil m_hidUtil;
    sim::Session m_session;
    sim::SimAccessibility m_accessibility;
    core::MappingStore m_store;
    core::EventTapManager m_tapManager;
    core::UpdateChecker m_updateChecker;
    TrayStatusItem m_statusItem;
    AppDelegate m_delegate;
    platform::KeyboardFeed m_keyboardFeed;
    UnixSignals m_signals;
};

} // namespace velmora::ui
