// Signals as the program meets them: each case runs in a child process of its own (a death
// test), since a fault here ends the process.
#include "platform/posix/TerminationSignals.h"

#include "platform/posix/StdoutConsole.h"
#include "platform/sim/ManualDispatch.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace velmora::platform {
namespace {

class TerminationSignalsDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(TerminationSignalsDeathTest, EachTerminationSignalIsARequestOnTheMainQueue) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                ManualDispatch dispatch;
                TerminationSignals signals(dispatch);
                bool requested = false;
                signals.setHandler([&] { requested = true; });
                ::raise(signal);
                const bool beforeTheQueueRan = requested;
                dispatch.drainMain();
                std::_Exit(!beforeTheQueueRan && requested ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The first request's sequence is stuck (a tool that does not finish, say) when the second
// arrives: that one ends the process at once.
TEST_F(TerminationSignalsDeathTest, ASecondSignalEndsTheProcessAtOnce) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                ManualDispatch dispatch;
                TerminationSignals signals(dispatch);
                signals.setHandler([signal] { ::raise(signal); });
                ::raise(signal);
                dispatch.drainMain();
                std::_Exit(0); // only when the second signal was let pass
            },
            ::testing::KilledBySignal(signal), "");
    }
}

// A stray signal whose default action would end the program without its termination sequence
// (and leave the Caps Lock mapping installed) changes nothing.
TEST_F(TerminationSignalsDeathTest, SignalsWithoutMeaningAreIgnored) {
    for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                ManualDispatch dispatch;
                TerminationSignals signals(dispatch);
                bool requested = false;
                signals.setHandler([&] { requested = true; });
                ::raise(signal);
                dispatch.drainMain();
                std::_Exit(requested ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// velmora | head -n 1: the reader goes, and the program goes on without the lines.
TEST_F(TerminationSignalsDeathTest, ALineToAPipeWithoutReaderIsDropped) {
    EXPECT_EXIT(
        {
            ManualDispatch dispatch;
            TerminationSignals signals(dispatch);
            StdoutConsole console;
            int gone[2];
            int open[2];
            if (::pipe(gone) != 0 || ::pipe(open) != 0) {
                std::_Exit(2);
            }
            ::close(gone[0]);
            ::dup2(gone[1], STDOUT_FILENO);
            console.line("lost");
            console.line("lost again");
            ::dup2(open[1], STDOUT_FILENO);
            console.line("kept");
            ::close(open[1]);
            ::close(STDOUT_FILENO);
            char text[64] = {};
            const ssize_t size = ::read(open[0], text, sizeof text - 1);
            std::_Exit(size > 0 && std::string(text) == "kept\n" ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace velmora::platform
