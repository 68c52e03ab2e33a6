// The preferences file with many keys: listing them, and pruning backups, should grow with the
// number of keys and not with its square (a thousand backups left by a broken document, say).
#include "FakeClock.h"
#include "RecordingConsole.h"
#include "TempDir.h"
#include "platform/posix/IniPreferences.h"
#include "store/MappingBackups.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace velmora::bench {
namespace {

// A file of `count` keys named after `prefix` with a number, each with a short value.
void writeKeys(const std::filesystem::path& file, std::size_t count, const std::string& prefix) {
    std::ofstream out(file, std::ios::binary);
    out << "[General]\n";
    for (std::size_t i = 0; i < count; ++i) {
        out << prefix << i << "=\"@ByteArray([])\"\n";
    }
}

void BM_IniKeys(benchmark::State& state) {
    const test::TempDir folder;
    const auto file = folder / "prefs.ini";
    writeKeys(file, static_cast<std::size_t>(state.range(0)), "Key.");
    test::RecordingConsole console;
    const platform::IniPreferences preferences(file, console);
    for (auto _ : state) {
        benchmark::DoNotOptimize(preferences.keys());
    }
}
BENCHMARK(BM_IniKeys)->Arg(10000)->Arg(80000)->Unit(benchmark::kMillisecond);

// One backup kept over `count` earlier ones: all but the newest two go, in one write.
void BM_PruneBackups(benchmark::State& state) {
    const test::TempDir folder;
    const auto file = folder / "prefs.ini";
    test::RecordingConsole console;
    test::FakeClock clock{1'800'000'000};
    for (auto _ : state) {
        state.PauseTiming();
        writeKeys(file, static_cast<std::size_t>(state.range(0)),
                  std::string(core::MappingBackups::keyPrefix) + "20200101T000000Z-");
        platform::IniPreferences preferences(file, console);
        core::MappingBackups backups(preferences, clock);
        state.ResumeTiming();
        benchmark::DoNotOptimize(backups.keep("[]"));
    }
}
BENCHMARK(BM_PruneBackups)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace velmora::bench
