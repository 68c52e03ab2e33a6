// The device session's speed on a real kernel, one run: the time from a write on a fake
// keyboard to the read of what it became on Velmora's virtual keyboard, against the bare path
// (the fake keyboard's own node read directly, nobody grabbing it), and what Velmora does per
// event. The emulated machine inflates every absolute time, so the figure that counts
// is the ratio. Prints "velmora-bench: " lines for scripts/bench-devices.sh.
//
//   velmora_vm_latency [EVENTS]      the events per path (default 2000: presses and releases)
#include "EventNode.h"
#include "FakeKeyboard.h"
#include "MappingNotation.h"
#include "SpawnedProgram.h"
#include "VelmoraKeyboard.h"
#include "model/MappingJson.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <linux/input.h>
#include <string>
#include <sys/utsname.h>
#include <vector>

namespace {

using namespace velmora::kerneltest;
using Clock = std::chrono::steady_clock;
using Micros = std::chrono::duration<double, std::micro>;

constexpr std::size_t warmUp = 100;

// The time from each write to the read of the report it became, in microseconds. The reading
// end is a thread of its own, asleep in poll() until the report is there, as an application's
// would be: each path ends with the same wake-up, and nothing waits on a timer. One event at a
// time: the next is written once the reader has had the last.
std::vector<double> latencies(FakeKeyboard& keyboard, EventNode& node, unsigned code,
                              std::size_t count) {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Clock::time_point> arrived;
    std::atomic<bool> failed = false;
    std::thread reader([&] {
        for (std::size_t i = 0; i < count + warmUp; ++i) {
            bool key = false;
            for (;;) {
                const auto events = node.read(1, patiently());
                if (events.empty()) {
                    const std::lock_guard lock(mutex);
                    failed = true;
                    changed.notify_all();
                    return;
                }
                key = key || events.front().type == EV_KEY;
                if (key && events.front().type == EV_SYN) {
                    break;
                }
            }
            const auto now = Clock::now();
            const std::lock_guard lock(mutex);
            arrived = now;
            changed.notify_all();
        }
    });
    std::vector<double> times;
    for (std::size_t i = 0; i < count + warmUp && !failed; ++i) {
        const auto start = Clock::now();
        if (!keyboard.write(keyReport(code, i % 2 == 0 ? 1 : 0))) {
            failed = true;
            break;
        }
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return arrived.has_value() || failed; });
        if (arrived && i >= warmUp) {
            times.push_back(Micros(*arrived - start).count());
        }
        arrived.reset();
    }
    reader.join();
    return failed ? std::vector<double>{} : times;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[at];
}

void report(const char* path, const std::vector<double>& times) {
    std::printf("velmora-bench: %s p50=%.1f p90=%.1f p99=%.1f events=%zu\n", path,
                percentile(times, 0.5), percentile(times, 0.9), percentile(times, 0.99),
                times.size());
}

// CPU time of every thread of the process so far, in nanoseconds (the scheduler's own count).
double cpuNanoseconds(pid_t pid) {
    double total = 0;
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream stat(task.path() / "schedstat");
        double onCpu = 0;
        if (stat >> onCpu) {
            total += onCpu;
        }
    }
    return total;
}

// A number from a "name: value" line of a /proc file; 0 when it is not there.
double procField(const std::filesystem::path& file, const std::string& name) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with(name + ":")) {
            return std::stod(line.substr(name.size() + 1));
        }
    }
    return 0;
}

// What the process did besides running, counted by the kernel (no clock in it, so a busy
// host does not move it): read and write calls, and the times a thread left the CPU.
struct Work {
    double readsAndWrites = 0;
    double switches = 0;
};

Work workOf(pid_t pid) {
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    Work work{procField(proc / "io", "syscr") + procField(proc / "io", "syscw"), 0};
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator(proc / "task", error)) {
        work.switches += procField(task.path() / "status", "voluntary_ctxt_switches") +
                         procField(task.path() / "status", "nonvoluntary_ctxt_switches");
    }
    return work;
}

int fail(const std::string& message) {
    std::printf("velmora-bench: failed: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::size_t count = argc > 1 ? std::stoul(argv[1]) : 2000;
    std::string error;
    auto keyboard = FakeKeyboard::create({.name = "Velmora latency keyboard"}, error);
    if (!keyboard) {
        return fail(error);
    }
    auto bystander = EventNode::open(keyboard->node(), error);
    if (!bystander) {
        return fail(error);
    }
    utsname machine{};
    ::uname(&machine);
    std::printf("velmora-bench: kernel %s %s\n", machine.release, machine.machine);

    const std::vector<double> bare = latencies(*keyboard, *bystander, KEY_C, count);
    if (bare.empty()) {
        return fail("the bare path read nothing");
    }

    std::filesystem::create_directories("/tmp/bench");
    std::ofstream("/tmp/bench/mappings.json")
        << velmora::model::encodeMappings(velmora::test::mappings({"a -> b"}));
    auto velmora = SpawnedProgram::start(
        "/velmora/velmora-sim", {"--devices", "--mappings", "/tmp/bench/mappings.json"},
        {{"VELMORA_HID_STATE", "/tmp/bench/hid-state.json"}}, error);
    if (!velmora || !velmora->waitForLine("Event tap started successfully", patiently())) {
        return fail("velmora-sim did not start: " + error);
    }
    auto output = openVelmoraKeyboard(error);
    if (!output || !waitForGrab(*keyboard, *bystander, *output)) {
        return fail("Velmora did not grab: " + error);
    }

    const double cpuBefore = cpuNanoseconds(velmora->pid());
    const Work workBefore = workOf(velmora->pid());
    const std::vector<double> mapped = latencies(*keyboard, *output, KEY_A, count);
    const std::vector<double> passed = latencies(*keyboard, *output, KEY_C, count);
    const double cpuAfter = cpuNanoseconds(velmora->pid());
    const Work workAfter = workOf(velmora->pid());
    // A key no model knows goes out from the device reader itself: the main thread's share.
    const std::vector<double> unknown = latencies(*keyboard, *output, KEY_PROG1, count);
    if (mapped.empty() || passed.empty() || unknown.empty()) {
        return fail("Velmora's keyboard read nothing");
    }
    report("bare", bare);
    report("mapped", mapped);
    report("passed", passed);
    report("unknown", unknown);
    const double events = static_cast<double>(2 * (count + warmUp));
    std::printf("velmora-bench: cpu-per-event-us=%.1f io-calls-per-event=%.2f "
                "switches-per-event=%.2f\n",
                (cpuAfter - cpuBefore) / events / 1000,
                (workAfter.readsAndWrites - workBefore.readsAndWrites) / events,
                (workAfter.switches - workBefore.switches) / events);
    velmora->signal(SIGTERM);
    velmora->wait();
    return 0;
}
