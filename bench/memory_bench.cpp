// The allocator beside plain malloc/free, and memnew beside new.

#include "core/base/memory.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

static void BM_Memory_AllocFree_Plain(benchmark::State &state) {
	for (auto _ : state) {
		void *p = Memory::alloc_static(64);
		benchmark::DoNotOptimize(p);
		Memory::free_static(p);
	}
}
BENCHMARK(BM_Memory_AllocFree_Plain);

static void BM_Memory_AllocFree_Padded(benchmark::State &state) {
	for (auto _ : state) {
		// The same flag goes to both calls, because free_static receives nothing but the pointer
		// and this flag.
		void *p = Memory::alloc_static(64, true);
		benchmark::DoNotOptimize(p);
		Memory::free_static(p, true);
	}
}
BENCHMARK(BM_Memory_AllocFree_Padded);

static void BM_Std_MallocFree(benchmark::State &state) {
	for (auto _ : state) {
		void *p = malloc(64);
		// Letting the pointer escape keeps the compiler from removing the malloc and free pair
		// altogether.
		benchmark::DoNotOptimize(p);
		free(p);
	}
}
BENCHMARK(BM_Std_MallocFree);
QV_BENCH_RATIO("BM_Memory_AllocFree_Plain", "BM_Std_MallocFree");
// Both allocator rows are set against the same malloc row, so the two ratios can be compared
// directly to see what the flag costs.
QV_BENCH_RATIO("BM_Memory_AllocFree_Padded", "BM_Std_MallocFree");

namespace {
// The virtual destructor makes deletion run a real destructor call instead of merely releasing
// memory.
struct Payload {
	int a[8];
	virtual ~Payload() {}
};
} // namespace

static void BM_Memory_MemnewMemdelete(benchmark::State &state) {
	for (auto _ : state) {
		Payload *p = memnew(Payload);
		benchmark::DoNotOptimize(p);
		memdelete(p);
	}
}
BENCHMARK(BM_Memory_MemnewMemdelete);

static void BM_Std_NewDelete(benchmark::State &state) {
	for (auto _ : state) {
		// Without parentheses the array stays uninitialized, so filling it adds nothing to the
		// time.
		Payload *p = new Payload;
		benchmark::DoNotOptimize(p);
		delete p;
	}
}
BENCHMARK(BM_Std_NewDelete);
QV_BENCH_RATIO("BM_Memory_MemnewMemdelete", "BM_Std_NewDelete");
