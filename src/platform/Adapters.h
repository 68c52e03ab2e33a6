#pragma once

#include "platform/Accessibility.h"
#include "platform/Alerts.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/Dispatch.h"
#include "platform/EventServices.h"
#include "platform/HttpClient.h"
#include "platform/InstanceChannel.h"
#include "platform/LoginItem.h"
#include "platform/MonotonicClock.h"
#include "platform/Preferences.h"
#include "platform/ProcessRunner.h"
#include "platform/ReopenRequests.h"
#include "platform/StatusItem.h"
#include "platform/TerminationRequests.h"
#include "platform/Workspace.h"

#include <memory>
#include <string>

namespace velmora::platform {

// Every port the desktop program runs on, as one platform provides them.
struct Ports {
    Console& console;
    BundleInfo bundleInfo;
    Preferences& preferences;
    Dispatch& dispatch;
    ProcessRunner& processRunner;
    std::string hidutilPath; // the tool that sets the HID layer's user key mapping
    Clock& clock;
    MonotonicClock& monotonicClock; // the timeline of key event timestamps
    EventServices& eventServices;
    Accessibility& accessibility;
    HttpClient& httpClient;
    Alerts& alerts;
    Workspace& workspace;
    LoginItem& loginItem;
    StatusItem& statusItem;
    TerminationRequests& termination;
    ReopenRequests& reopen;
};

// What the command line chose.
struct LaunchOptions {
    // The in-app simulated keyboard session instead of the platform's own.
    bool simulatedSession = false;
};

// Owns one platform's adapters, in the order they depend on each other.
class Adapters {
public:
    virtual ~Adapters() = default;
    virtual Ports ports() = 0;
};

// Each platform defines these two in the one file that CMake builds for it. The channel comes
// first and alone, so a second launch can hand over before any other adapter exists.
std::unique_ptr<InstanceChannel> makeInstanceChannel();
std::unique_ptr<Adapters> makeAdapters(const LaunchOptions& options);

} // namespace velmora::platform
