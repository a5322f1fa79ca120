// The critical section's uncontended cost: the renderer takes it once per
// pixel store. And what the machine gives when every core is busy: a
// latency-bound integer chain and throughput-bound extended-precision
// chains, on one thread and on one thread per core (items/s counts all
// threads together), which shows how far the cores share execution units.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <thread>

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

namespace {

constexpr int kSteps = 1 << 20;

void BM_IntegerChain(benchmark::State& state) {
    std::uint64_t a = static_cast<std::uint64_t>(state.thread_index()) + 1;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) a = a * 2862933555777941757u + 3037000493u;
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

// Eight independent multiply-add chains in long double: enough to keep the
// x87 units of a core busy, as the renderer's points in flight do.
void BM_ExtendedChains(benchmark::State& state) {
    long double a[8] = {1.0L, 1.1L, 1.2L, 1.3L, 1.4L, 1.5L, 1.6L, 1.7L};
    const long double m = 0.9999999L, c = 1e-7L;
    for (auto _ : state) {
        for (int i = 0; i < kSteps / 8; ++i) {
            for (long double& x : a) x = x * m + c;
        }
        benchmark::DoNotOptimize(a);
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
}

const int kCores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

}  // namespace

BENCHMARK(BM_IntegerChain)->Threads(1)->Threads(kCores)->UseRealTime();
BENCHMARK(BM_ExtendedChains)->Threads(1)->Threads(kCores)->UseRealTime();

BENCHMARK_MAIN();
