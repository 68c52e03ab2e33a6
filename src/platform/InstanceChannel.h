#pragma once

#include <functional>
#include <string>

namespace velmora::platform {

// The single-instance rule: of all the launches of one user, exactly one runs; every other one
// hands the running instance a message (show your configuration window) and ends.
class InstanceChannel {
public:
    enum class Claim {
        running,    // this process is the instance; messages reach it through listen
        handedOver, // another instance runs and took the message: end without touching state
        failed,     // another instance holds the claim but did not take the message: end too
    };

    virtual ~InstanceChannel() = default;

    // Decides, race-free however many launches start at once, whether this process is the
    // instance; otherwise hands `message` over. Called once, before anything else of the
    // program exists, and it touches nothing of the program's own state.
    virtual Claim claimOrHandOver(const std::string& message) = 0;
    // After a `running` claim: every message another launch hands over reaches `onMessage` on
    // the main thread, those that came before this call included.
    virtual void listen(std::function<void(const std::string& message)> onMessage) = 0;
};

} // namespace velmora::platform
