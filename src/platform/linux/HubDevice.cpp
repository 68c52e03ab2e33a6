#include "platform/linux/HubDevice.h"

#include <utility>

namespace velmora::devices {

HubDevice::GrabOutcome HubDevice::grab(DeviceSystem& system) {
    if (m_passThroughRefused) {
        return {Grab::noPassThrough};
    }
    if (!m_passThrough && hasPointerOrOtherControls(m_input->info())) {
        m_passThrough = system.createPassThrough(m_input->info());
        if (!m_passThrough) {
            m_passThroughRefused = true; // not asked again at every key of the device
            return {Grab::noPassThrough, true};
        }
    }
    m_grabbed = m_input->setGrabbed(true);
    if (!m_grabbed) {
        return {Grab::failed, !std::exchange(m_grabFailureTold, true)};
    }
    m_grabFailureTold = false;
    return {Grab::taken, true};
}

void HubDevice::ungrab() {
    std::vector<InputEvent> releases;
    for (int code = 0; code < KEY_CNT; ++code) {
        if (m_buttonsHeld.test(static_cast<std::size_t>(code))) {
            releases.push_back({EV_KEY, static_cast<std::uint16_t>(code), keyValue::up});
        }
    }
    if (!releases.empty() && m_passThrough) {
        m_passThrough->writeFrame(releases);
    }
    m_buttonsHeld.reset();
    m_report.clear();
    m_input->setGrabbed(false);
    m_grabbed = false;
}

void HubDevice::passOn(const InputEvent& event) {
    m_report.push_back(event);
    if (event.type == EV_KEY) {
        m_buttonsHeld.set(event.code, event.value != keyValue::up);
    }
}

void HubDevice::endReport() {
    if (!m_report.empty() && m_passThrough) {
        m_passThrough->writeFrame(m_report);
    }
    m_report.clear();
}

} // namespace velmora::devices
