// The cost of the native C entries beside the engine calls behind them: a
// library reaches every operation through a pointer of the function tables,
// with its values as C images. Each pair does the same work on the same
// data; the ratio is entry time / direct engine time.

#include "bench/support/bench_ratio.h"
#include "core/math/vector2.h"
#include "core/math/vector3.h"
#include "core/variant/array.h"
#include "core/variant/variant.h"
#include "modules/qvnative/c_api/api_tables.h"

#include <benchmark/benchmark.h>

namespace {

// The table as a library holds it: a pointer it was handed at init.
const quoven_core_api_struct *volatile native_bench_api = &qvnative_api_struct;

void BM_Native_Vector3Add_Entry(benchmark::State &state) {
	const quoven_core_api_struct *api = native_bench_api;
	Vector3 a(1, 2, 3), b(0.5f, 0.25f, 0.125f);
	for (auto _ : state) {
		quoven_vector3 r = api->quoven_vector3_operator_add(reinterpret_cast<const quoven_vector3 *>(&a), reinterpret_cast<const quoven_vector3 *>(&b));
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Native_Vector3Add_Entry);

void BM_Native_Vector3Add_Direct(benchmark::State &state) {
	Vector3 a(1, 2, 3), b(0.5f, 0.25f, 0.125f);
	for (auto _ : state) {
		benchmark::DoNotOptimize(a);
		Vector3 r = a + b;
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Native_Vector3Add_Direct);
QV_BENCH_RATIO("BM_Native_Vector3Add_Entry", "BM_Native_Vector3Add_Direct");

void BM_Native_VariantNewDestroy_Entry(benchmark::State &state) {
	const quoven_core_api_struct *api = native_bench_api;
	int64_t n = 0;
	for (auto _ : state) {
		quoven_variant v;
		api->quoven_variant_new_int(&v, n++);
		benchmark::DoNotOptimize(v);
		api->quoven_variant_destroy(&v);
	}
}
BENCHMARK(BM_Native_VariantNewDestroy_Entry);

void BM_Native_VariantNewDestroy_Direct(benchmark::State &state) {
	int64_t n = 0;
	for (auto _ : state) {
		Variant v(n++);
		benchmark::DoNotOptimize(v);
	}
}
BENCHMARK(BM_Native_VariantNewDestroy_Direct);
QV_BENCH_RATIO("BM_Native_VariantNewDestroy_Entry", "BM_Native_VariantNewDestroy_Direct");

void BM_Native_StringCopyDestroy_Entry(benchmark::State &state) {
	const quoven_core_api_struct *api = native_bench_api;
	const String text = "a dish on the belt";
	for (auto _ : state) {
		quoven_string copy;
		api->quoven_string_new_copy(&copy, reinterpret_cast<const quoven_string *>(&text));
		benchmark::DoNotOptimize(copy);
		api->quoven_string_destroy(&copy);
	}
}
BENCHMARK(BM_Native_StringCopyDestroy_Entry);

void BM_Native_StringCopyDestroy_Direct(benchmark::State &state) {
	const String text = "a dish on the belt";
	for (auto _ : state) {
		String copy(text);
		benchmark::DoNotOptimize(copy);
	}
}
BENCHMARK(BM_Native_StringCopyDestroy_Direct);
QV_BENCH_RATIO("BM_Native_StringCopyDestroy_Entry", "BM_Native_StringCopyDestroy_Direct");

Array native_bench_array() {
	Array a;
	for (int i = 0; i < 64; i++) {
		a.push_back(i);
	}
	return a;
}

void BM_Native_ArrayGet_Entry(benchmark::State &state) {
	const quoven_core_api_struct *api = native_bench_api;
	Array a = native_bench_array();
	int i = 0;
	for (auto _ : state) {
		quoven_variant v = api->quoven_array_get(reinterpret_cast<const quoven_array *>(&a), i);
		benchmark::DoNotOptimize(v);
		api->quoven_variant_destroy(&v);
		i = (i + 1) & 63;
	}
}
BENCHMARK(BM_Native_ArrayGet_Entry);

void BM_Native_ArrayGet_Direct(benchmark::State &state) {
	const Array a = native_bench_array();
	int i = 0;
	for (auto _ : state) {
		Variant v = a[i];
		benchmark::DoNotOptimize(v);
		i = (i + 1) & 63;
	}
}
BENCHMARK(BM_Native_ArrayGet_Direct);
QV_BENCH_RATIO("BM_Native_ArrayGet_Entry", "BM_Native_ArrayGet_Direct");

void BM_Native_VariantCall_Entry(benchmark::State &state) {
	const quoven_core_api_struct *api = native_bench_api;
	Variant v = Vector2(3, 4);
	String method = "length";
	for (auto _ : state) {
		quoven_variant_call_error error;
		quoven_variant r = api->quoven_variant_call(reinterpret_cast<quoven_variant *>(&v), reinterpret_cast<const quoven_string *>(&method), nullptr, 0, &error);
		benchmark::DoNotOptimize(r);
		api->quoven_variant_destroy(&r);
	}
}
BENCHMARK(BM_Native_VariantCall_Entry);

// The same call by name as the engine makes it (the name interned per call,
// as the entry must from a library's text).
void BM_Native_VariantCall_Direct(benchmark::State &state) {
	Variant v = Vector2(3, 4);
	String method = "length";
	for (auto _ : state) {
		Variant::CallError error;
		Variant r = v.call(StringName(method), nullptr, 0, error);
		benchmark::DoNotOptimize(r);
	}
}
BENCHMARK(BM_Native_VariantCall_Direct);
QV_BENCH_RATIO("BM_Native_VariantCall_Entry", "BM_Native_VariantCall_Direct");

} // namespace
