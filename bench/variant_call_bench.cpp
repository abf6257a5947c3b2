// Built-in method calls by name through the tables beside a direct C++ call
// and a std::unordered_map<std::string, std::function> lookup, and building
// a Vector3 through Variant::construct beside building it directly.
//
// Every benchmark reports "allocs": heap blocks taken per iteration, counted
// by the malloc family below (the engine allocator and operator new both end
// there), so a call that allocates shows it in the same run.

#include "core/variant/variant.h"
#include "core/variant/variant_types.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <string>
#include <unordered_map>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
void __libc_free(void *);
}

namespace {

std::atomic<uint64_t> heap_blocks_taken{ 0 };

// Runs the loop of p_state over p_body and reports the blocks taken per iteration.
template <class F>
void run_counted(benchmark::State &p_state, F p_body) {
	const uint64_t before = heap_blocks_taken.load(std::memory_order_relaxed);
	for (auto _ : p_state) {
		p_body();
	}
	const uint64_t taken = heap_blocks_taken.load(std::memory_order_relaxed) - before;
	p_state.counters["allocs"] = benchmark::Counter((double)taken / (double)p_state.iterations());
}

} // namespace

// Sanitizer builds bring their own malloc: no count there.
#ifndef __SANITIZE_ADDRESS__
extern "C" {
void *malloc(size_t p_size) {
	heap_blocks_taken.fetch_add(1, std::memory_order_relaxed);
	return __libc_malloc(p_size);
}
void *calloc(size_t p_count, size_t p_size) {
	heap_blocks_taken.fetch_add(1, std::memory_order_relaxed);
	return __libc_calloc(p_count, p_size);
}
void *realloc(void *p_ptr, size_t p_size) {
	heap_blocks_taken.fetch_add(1, std::memory_order_relaxed);
	return __libc_realloc(p_ptr, p_size);
}
void free(void *p_ptr) {
	__libc_free(p_ptr);
}
}
#endif

namespace {

// String.length

void BM_StringLength_Direct(benchmark::State &state) {
	String s = "The quick brown fox";
	run_counted(state, [&]() {
		benchmark::DoNotOptimize(s);
		int64_t len = s.length();
		benchmark::DoNotOptimize(len);
	});
}
BENCHMARK(BM_StringLength_Direct);

void BM_StringLength_Table(benchmark::State &state) {
	Variant s = "The quick brown fox";
	const StringName method = "length";
	Variant::CallError ce;
	Variant ret;
	run_counted(state, [&]() {
		s.call_ptr(method, nullptr, 0, &ret, ce);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_StringLength_Table);

void BM_StringLength_Call(benchmark::State &state) {
	Variant s = "The quick brown fox";
	const StringName method = "length";
	Variant::CallError ce;
	run_counted(state, [&]() {
		Variant ret = s.call(method, nullptr, 0, ce);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_StringLength_Call);

// The standard alternative: a map from method name to a std::function.
typedef std::function<Variant(Variant &, const Variant **)> StdMethod;

std::unordered_map<std::string, StdMethod> &std_methods() {
	static std::unordered_map<std::string, StdMethod> methods = {
		{ "length", [](Variant &p_self, const Variant **) { return Variant(String(p_self).length()); } },
		{ "v2_length", [](Variant &p_self, const Variant **) { return Variant(Vector2(p_self).length()); } },
		{ "substr", [](Variant &p_self, const Variant **p_args) { return Variant(String(p_self).substr(*p_args[0], *p_args[1])); } },
	};
	return methods;
}

void BM_StringLength_StdMap(benchmark::State &state) {
	Variant s = "The quick brown fox";
	const std::string method = "length";
	std_methods();
	run_counted(state, [&]() {
		Variant ret = std_methods().at(method)(s, nullptr);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_StringLength_StdMap);

// Vector2.length

void BM_Vector2Length_Direct(benchmark::State &state) {
	Vector2 v(3, 4);
	run_counted(state, [&]() {
		benchmark::DoNotOptimize(v);
		real_t len = v.length();
		benchmark::DoNotOptimize(len);
	});
}
BENCHMARK(BM_Vector2Length_Direct);

void BM_Vector2Length_Table(benchmark::State &state) {
	Variant v = Vector2(3, 4);
	const StringName method = "length";
	Variant::CallError ce;
	Variant ret;
	run_counted(state, [&]() {
		v.call_ptr(method, nullptr, 0, &ret, ce);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_Vector2Length_Table);

void BM_Vector2Length_StdMap(benchmark::State &state) {
	Variant v = Vector2(3, 4);
	const std::string method = "v2_length";
	std_methods();
	run_counted(state, [&]() {
		Variant ret = std_methods().at(method)(v, nullptr);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_Vector2Length_StdMap);

// A call whose second argument comes from the defaults, and one with both given.

void BM_StringSubstr_TableDefault(benchmark::State &state) {
	Variant s = "The quick brown fox";
	const StringName method = "substr";
	Variant from = 4;
	const Variant *args[] = { &from };
	Variant::CallError ce;
	Variant ret;
	run_counted(state, [&]() {
		s.call_ptr(method, args, 1, &ret, ce);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_StringSubstr_TableDefault);

void BM_StringSubstr_StdMap(benchmark::State &state) {
	Variant s = "The quick brown fox";
	const std::string method = "substr";
	Variant from = 4, len = -1;
	const Variant *args[] = { &from, &len };
	std_methods();
	run_counted(state, [&]() {
		Variant ret = std_methods().at(method)(s, args);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_StringSubstr_StdMap);

// Vector3(1, 2, 3)

void BM_Vector3Construct_Direct(benchmark::State &state) {
	Variant x = 1, y = 2, z = 3;
	run_counted(state, [&]() {
		Variant ret = Vector3(x, y, z);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_Vector3Construct_Direct);

void BM_Vector3Construct_Table(benchmark::State &state) {
	Variant x = 1, y = 2, z = 3;
	const Variant *args[] = { &x, &y, &z };
	Variant::CallError ce;
	run_counted(state, [&]() {
		Variant ret = Variant::construct(Variant::VECTOR3, args, 3, ce);
		benchmark::DoNotOptimize(ret);
	});
}
BENCHMARK(BM_Vector3Construct_Table);

} // namespace

// Engine rows read against their standard rows (bench/support/bench_ratio.h).
QV_BENCH_RATIO("BM_StringLength_Table", "BM_StringLength_Direct");
QV_BENCH_RATIO("BM_StringLength_Table", "BM_StringLength_StdMap");
QV_BENCH_RATIO("BM_StringLength_Call", "BM_StringLength_StdMap");
QV_BENCH_RATIO("BM_Vector2Length_Table", "BM_Vector2Length_Direct");
QV_BENCH_RATIO("BM_Vector2Length_Table", "BM_Vector2Length_StdMap");
QV_BENCH_RATIO("BM_StringSubstr_TableDefault", "BM_StringSubstr_StdMap");
QV_BENCH_RATIO("BM_Vector3Construct_Table", "BM_Vector3Construct_Direct");
