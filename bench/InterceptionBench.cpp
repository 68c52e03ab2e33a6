// One decision of the interception callback, and a whole round trip through the session.
#include "BenchSupport.h"
#include "RecordingEventServices.h"
#include "interception/EventTranslator.h"

#include <benchmark/benchmark.h>

namespace velmora::bench {
namespace {

using model::KeyCode;

void translate(benchmark::State& state, const model::MappingLookup& lookup, KeyCode key) {
    test::RecordingEventServices services;
    services.setKeepsPosted(false);
    test::RecordingConsole console;
    const core::SyntheticOutput output(services, console);
    const core::EventTranslator translator(lookup, output);
    const platform::KeyEventRecord event = keyDownOf(key);
    for (auto _ : state) {
        benchmark::DoNotOptimize(translator.translate(event));
    }
    state.counters["posted"] = static_cast<double>(services.postedCount());
}

// The list scanned as the matching rule reads: cost grows with N.
void BM_TranslateUnmapped(benchmark::State& state) {
    const ListLookup lookup(mappingsOfLength(static_cast<std::size_t>(state.range(0)), false));
    translate(state, lookup, KeyCode::z);
}
BENCHMARK(BM_TranslateUnmapped)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

void BM_TranslateMapped(benchmark::State& state) {
    const ListLookup lookup(mappingsOfLength(static_cast<std::size_t>(state.range(0)), true));
    translate(state, lookup, KeyCode::z);
}
BENCHMARK(BM_TranslateMapped)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// The same decisions answered by the store's index.

void BM_TranslateUnmappedStore(benchmark::State& state) {
    const EngineFixture fixture(static_cast<std::size_t>(state.range(0)), false);
    translate(state, fixture.engine.store(), KeyCode::z);
}
BENCHMARK(BM_TranslateUnmappedStore)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

void BM_TranslateMappedStore(benchmark::State& state) {
    const EngineFixture fixture(static_cast<std::size_t>(state.range(0)), true);
    translate(state, fixture.engine.store(), KeyCode::z);
}
BENCHMARK(BM_TranslateMappedStore)->Arg(1)->Arg(1000);

// Hardware key press and release -> interception tap -> posted replacement -> tap again ->
// applications, with 100 mappings.
void BM_RoundTrip(benchmark::State& state) {
    EngineFixture fixture(100, true);
    std::uint64_t delivered = 0;
    fixture.session.setApplicationObserver([&delivered](const sim::Delivery&) { ++delivered; });
    core::EventTapManager& tapManager = fixture.engine.tapManager();
    tapManager.start();
    fixture.dispatch.drainAll();
    const int z = model::rawValue(KeyCode::z);
    for (auto _ : state) {
        fixture.session.keyboard().press(z);
        fixture.session.keyboard().release(z);
    }
    state.counters["delivered/iter"] =
        benchmark::Counter(static_cast<double>(delivered), benchmark::Counter::kAvgIterations);
    tapManager.stop();
}
BENCHMARK(BM_RoundTrip);

} // namespace
} // namespace velmora::bench
