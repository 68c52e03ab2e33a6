#pragma once

#include "platform/linux/DeviceSystem.h"
#include "platform/linux/NodeWatcher.h"
#include "platform/posix/FileLock.h"

#include <filesystem>

namespace velmora::devices {

// The machine's devices: the event nodes of /dev/input through libevdev, uinput for Velmora's own.
class EvdevSystem : public DeviceSystem {
public:
    explicit EvdevSystem(std::filesystem::path inputFolder = "/dev/input")
        : m_watcher(std::move(inputFolder)) {}
    EvdevSystem(const EvdevSystem&) = delete;
    EvdevSystem& operator=(const EvdevSystem&) = delete;

    std::vector<std::string> listNodes() override { return m_watcher.nodes(); }
    std::unique_ptr<InputDevice> open(const std::string& node) override;
    std::unique_ptr<OutputDevice> createKeyboard(const std::string& name) override;
    std::unique_ptr<OutputDevice> createPassThrough(const DeviceInfo& device) override;
    int changesFd() const override { return m_watcher.fd(); }
    void takeChanges() override { m_watcher.takeChanges(); }
    std::unique_ptr<GrabWatchdog> startWatchdog(const OutputDevice& keyboard) override;
    std::unique_ptr<JobControlStops> catchJobControlStops() override {
        return std::make_unique<JobControlStops>();
    }
    bool claimSession() override;

private:
    NodeWatcher m_watcher;
    static constexpr const char* claimName = "com.user.Velmora.devices";
    std::unique_ptr<platform::FileLock> m_claim;
};

} // namespace velmora::devices
