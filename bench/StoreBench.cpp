// The store: lookups by key, saving the list, and how long an edit holds the main thread.
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

namespace velmora::bench {
namespace {

using model::KeyCode;

// The mapped key sits last in the list; the index answers without a scan.
void BM_MappingForKey(benchmark::State& state) {
    const EngineFixture fixture(static_cast<std::size_t>(state.range(0)), true);
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.engine.store().mappingForKey(KeyCode::z));
    }
}
BENCHMARK(BM_MappingForKey)->Arg(1)->Arg(1000);

void BM_SaveMappings(benchmark::State& state) {
    EngineFixture fixture(static_cast<std::size_t>(state.range(0)), true);
    const model::Uuid missing = model::Uuid::random();
    for (auto _ : state) {
        // Deleting an id that is not there assigns the same list back: one full save.
        fixture.engine.store().deleteMapping(missing);
        state.PauseTiming();
        fixture.dispatch.drainAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveMappings)->Arg(1000);

// What one edit costs the main thread: notify, store, re-index, save, queue the refresh. The
// hidutil run happens on the background queue and is not part of it.
void BM_EditHoldsMainThread(benchmark::State& state) {
    EngineFixture fixture(static_cast<std::size_t>(state.range(0)), true);
    const model::Uuid id = fixture.engine.store().mappings().front().id;
    for (auto _ : state) {
        fixture.engine.store().toggleMapping(id);
        state.PauseTiming();
        fixture.dispatch.drainAll();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditHoldsMainThread)->Arg(1)->Arg(1000);

} // namespace
} // namespace velmora::bench
