#include "platform/linux/DeviceSession.h"

#include "platform/linux/DeviceSelection.h"
#include "platform/posix/SteadyClock.h"

#include <utility>

namespace velmora::devices {

using platform::KeyEventRecord;
using platform::RunLoopSource;
using platform::TapOption;
using platform::TapPort;

DeviceSession::DeviceSession(DeviceSystem& system, platform::Dispatch& dispatch,
                             DeviceSessionOptions options)
    : m_system(system)
    , m_dispatch(dispatch)
    , m_options(std::move(options))
    , m_self(std::make_shared<DeviceSession*>(this)) {
    m_chain.setApplicationEnd([this](const sim::Delivery& delivery) { deliver(delivery); });
}

DeviceSession::~DeviceSession() {
    m_self.reset();
    m_watch.reset();
    m_reader.reset(); // every key, then every grab
    m_output.reset();
}

bool DeviceSession::isTrusted() {
    if (!m_seatActive) {
        return m_reopen;
    }
    return m_reader != nullptr || setUp();
}

bool DeviceSession::setSeatActive(bool active) {
    if (active == m_seatActive) {
        return m_reader != nullptr;
    }
    m_seatActive = active;
    if (!active) {
        m_reopen = m_reader != nullptr;
        closeDevices();
        return false;
    }
    const bool reopen = std::exchange(m_reopen, false);
    return reopen && setUp();
}

void DeviceSession::closeDevices() {
    m_watch.reset();
    m_reader.reset(); // every key, then every grab, then every keyboard and pass-through
    m_output.reset();
    m_live = false;
}

bool DeviceSession::setUp() {
    m_anotherSession = !m_system.claimSession();
    if (m_anotherSession) {
        return false;
    }
    m_handoff.reopen(); // closed when the last reader went
    auto device = m_system.createKeyboard(std::string(virtualKeyboardName));
    if (!device) {
        return false;
    }
    auto output = std::make_unique<VirtualKeyboard>(std::move(device));
    auto reader = std::make_unique<DeviceReader>(
        m_system, *output, m_handoff,
        DeviceReader::Options{m_options.hidStateFile, m_options.answerBound},
        DeviceReader::Notices{.keyboardAdded = [this] { onMain(&DeviceSession::onKeyboardAdded); },
                              .interrupted = [this] { onMain(&DeviceSession::onInterrupted); },
                              .stalled = [this] { onMain(&DeviceSession::onStalled); },
                              .said = [this](std::string line) { say(std::move(line)); }});
    if (!reader->start()) {
        return false;
    }
    m_output = std::move(output);
    m_reader = std::move(reader);
    m_watch = m_dispatch.watchReadable(m_handoff.fd(), [this] { serve(); });
    tapsChanged();
    return true;
}

void DeviceSession::say(std::string line) {
    if (m_options.console == nullptr) {
        return;
    }
    m_dispatch.mainAsync([self = std::weak_ptr<DeviceSession*>(m_self), line = std::move(line)] {
        if (const auto session = self.lock()) {
            (**session).m_options.console->line(line);
        }
    });
}

void DeviceSession::onMain(void (DeviceSession::*work)()) {
    m_dispatch.mainAsync([self = std::weak_ptr<DeviceSession*>(m_self), work] {
        if (const auto session = self.lock()) {
            ((**session).*work)();
        }
    });
}

std::optional<TapPort> DeviceSession::createTap(TapOption option, std::uint64_t eventMask,
                                                platform::TapCallback callback, void* userInfo) {
    if (callback == nullptr || !isTrusted()) {
        return std::nullopt;
    }
    const std::uint64_t id = m_chain.createTap(option, eventMask, callback, userInfo);
    tapsChanged();
    return TapPort(*this, id);
}

std::optional<RunLoopSource> DeviceSession::createRunLoopSource(const TapPort& tap) {
    const auto id = m_chain.createSource(tap.id());
    return id ? std::optional(RunLoopSource(*this, *id)) : std::nullopt;
}

void DeviceSession::addToMainRunLoop(const RunLoopSource& source) {
    m_chain.setSourceInRunLoop(source.id(), true);
    tapsChanged();
}

void DeviceSession::removeFromMainRunLoop(const RunLoopSource& source) {
    m_chain.setSourceInRunLoop(source.id(), false);
    tapsChanged();
}

void DeviceSession::enableTap(const TapPort& tap, bool enabled) {
    m_chain.enableTap(tap.id(), enabled);
    tapsChanged();
}

void DeviceSession::releaseTap(std::uint64_t id) {
    m_chain.releaseTap(id);
    tapsChanged();
}

void DeviceSession::releaseSource(std::uint64_t id) {
    m_chain.releaseSource(id);
    tapsChanged();
}

std::optional<KeyEventRecord> DeviceSession::createKeyboardEvent(std::uint16_t keyCode,
                                                                 bool keyDown) {
    KeyEventRecord event;
    event.type = keyDown ? platform::eventType::keyDown : platform::eventType::keyUp;
    event.keyCode = keyCode;
    event.timestamp = platform::SteadyClock().now(); // the clock device events are stamped on
    return event;
}

void DeviceSession::post(const KeyEventRecord& event) {
    m_chain.post(event);
}

bool DeviceSession::tapsLive() const {
    return !m_chain.liveTaps(m_grabFloor).empty();
}

void DeviceSession::tapsChanged() {
    const bool live = tapsLive();
    if (m_reader == nullptr || m_holdingTapChanges || live == m_live) {
        return;
    }
    m_live = live;
    m_reader->setTapsLive(live);
}

void DeviceSession::serve() {
    m_handoff.serve(
        [this](const Handed& item) {
            if (item.rawKey || item.event.type == 0) {
                return; // it only keeps its place
            }
            m_serving = true;
            m_served.clear();
            m_chain.hardwareEvent(item.event);
            m_serving = false;
        },
        [this](const Handed& item, bool current) {
            // Too late, the reader has passed the event itself: what the taps made of it is
            // dropped, or the applications would get both.
            if (current && item.rawKey) {
                m_output->passKey(item.rawKey->code, item.rawKey->value);
            } else if (current) {
                m_output->deliver(m_served, item.source);
            }
            m_served.clear();
        });
}

void DeviceSession::deliver(const sim::Delivery& delivery) {
    if (m_serving) {
        m_served.push_back(delivery.event);
    } else if (m_output) {
        m_output->deliver(delivery.event);
    }
}

void DeviceSession::onStalled() {
    // The taps that could not answer get the platform's notice; the tap manager re-enables its
    // own. The grabs stay meanwhile: the reader passes every key untouched until this is done.
    m_holdingTapChanges = true;
    for (const sim::TapChain::TapState& tap : m_chain.liveTaps()) {
        if (tap.option == TapOption::defaultFilter) {
            m_chain.disableTap(tap.id, platform::eventType::tapDisabledByTimeout);
        }
    }
    m_holdingTapChanges = false;
    tapsChanged();
    if (m_reader) {
        m_reader->endStall();
    }
}

void DeviceSession::onKeyboardAdded() {
    notifyKeyboardAdded();
}

void DeviceSession::onInterrupted() {
    // Only taps made from now on grab again: a new start of interception, not one left over.
    m_grabFloor = m_chain.nextId();
    m_live = tapsLive();
    if (m_reader) {
        m_reader->acknowledgeInterruption(m_live);
    }
    notifyInterrupted();
}

} // namespace velmora::devices
