#include "DeviceRun.h"

#include "engine/Engine.h"
#include "platform/linux/DeviceSession.h"
#include "platform/linux/EvdevSystem.h"
#include "platform/linux/LoginSession.h"
#include "platform/linux/SeatFollower.h"
#include "platform/posix/PollDispatch.h"
#include "platform/posix/PosixProcessRunner.h"
#include "platform/posix/SystemClock.h"
#include "platform/posix/TerminationSignals.h"
#include "platform/sim/MemoryPreferences.h"

#include <iostream>

namespace velmora::simtool {

int runOnDevices(const SimulatorOptions& options, platform::Console& console) {
    platform::MemoryPreferences preferences;
    seedPreferences(options, preferences);
    platform::PollDispatch dispatch;
    platform::PosixProcessRunner runner;
    devices::EvdevSystem system;
    devices::DeviceSession session(system, dispatch,
                                   {.hidStateFile = options.hidStateFile, .console = &console});
    const auto login = devices::chooseLoginSession(dispatch, &devices::loginManagerSession);
    const devices::SeatFollower follower(*login, session, console);
    if (!session.isTrusted() && session.anotherSessionRuns()) {
        std::cerr << "velmora-sim: another device session (velmora, or velmora-sim --devices) "
                     "holds the keyboards already; quit it first\n";
        return 1;
    }
    if (!session.isTrusted()) {
        std::cerr << "velmora-sim: cannot read the keyboards and write /dev/uinput; the udev rule "
                     "grants both (scripts/install-udev-rule.sh)\n";
        return 1;
    }
    platform::TerminationSignals termination(dispatch);
    termination.setHandler([&dispatch] { dispatch.quit(); });
    const platform::SystemClock clock;
    core::Engine engine(
        {preferences, dispatch, runner, console, session, options.hidutilPath, clock});
    // A stale remapping from the seeded state is cleared before the start.
    dispatch.waitForBackground();
    dispatch.runPending();

    engine.tapManager().start();
    dispatch.run();

    // The termination sequence.
    engine.tapManager().stop();
    engine.hidUtil().clearCapsLockRemap();
    return 0;
}

} // namespace velmora::simtool
