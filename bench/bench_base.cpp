// The critical section's uncontended cost: the renderer takes it once per
// pixel store.
#include <benchmark/benchmark.h>

#include "platform/api/dos.h"

static void BM_CritSecUncontended(benchmark::State& state) {
    for (auto _ : state) {
        DosEnterCritSec();
        DosExitCritSec();
    }
}
BENCHMARK(BM_CritSecUncontended);

static void BM_CritSecNested(benchmark::State& state) {
    DosEnterCritSec();
    for (auto _ : state) {
        DosEnterCritSec();
        DosExitCritSec();
    }
    DosExitCritSec();
}
BENCHMARK(BM_CritSecNested);

BENCHMARK_MAIN();
