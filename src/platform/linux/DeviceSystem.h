#pragma once

#include "platform/linux/GrabWatchdog.h"
#include "platform/linux/InputDevice.h"
#include "platform/linux/JobControlStops.h"

#include <memory>
#include <string>
#include <vector>

namespace velmora::devices {

// Where the device session finds its devices and makes its own: the machine's evdev nodes and
// uinput, or fakes in the tests.
class DeviceSystem {
public:
    virtual ~DeviceSystem() = default;

    // The event nodes present now.
    virtual std::vector<std::string> listNodes() = 0;
    // None when the node cannot be opened (no permission, gone, not an input device).
    virtual std::unique_ptr<InputDevice> open(const std::string& node) = 0;
    // None when uinput cannot be written.
    virtual std::unique_ptr<OutputDevice> createKeyboard(const std::string& name) = 0;
    // A device with the capabilities of `device` that are not keyboard keys.
    virtual std::unique_ptr<OutputDevice> createPassThrough(const DeviceInfo& device) = 0;

    // Readable when nodes may have come or gone (or changed their permissions).
    virtual int changesFd() const = 0;
    // Reads what made changesFd readable; the caller lists the nodes again.
    virtual void takeChanges() = 0;

    // What keeps a stopped process from holding the keyboards: the machine's session has both,
    // a fake one neither.
    virtual std::unique_ptr<GrabWatchdog> startWatchdog(const OutputDevice& /*keyboard*/) {
        return nullptr;
    }
    virtual std::unique_ptr<JobControlStops> catchJobControlStops() { return nullptr; }
    // One device session per user of the machine: false while another holds the claim (another
    // velmora, or velmora-sim --devices). Kept once made, until this object goes.
    virtual bool claimSession() { return true; }
};

} // namespace velmora::devices
