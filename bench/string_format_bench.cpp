// printf-style formatting of values beside the C library: String::sprintf
// over an Array of Variants against snprintf into a stack buffer, for the
// same formats and the same values. Also the placeholder filling of
// String::format against a hand-written std::string find/replace loop.

#include "core/string/ustring.h"
#include "core/variant/variant.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int ROWS = 256;

struct Row {
	int64_t id;
	double value;
	String name;
	std::string std_name;
};

const std::vector<Row> &rows() {
	static std::vector<Row> r = [] {
		std::vector<Row> out;
		uint32_t seed = 12345;
		for (int i = 0; i < ROWS; i++) {
			seed = seed * 1664525u + 1013904223u;
			Row row;
			row.id = (int64_t)(seed >> 8) - (1 << 23);
			row.value = (double)(seed % 100000) / 37.0 - 1000.0;
			char name[16];
			snprintf(name, sizeof(name), "item%u", seed % 1000);
			row.name = String(name);
			row.std_name = name;
			out.push_back(row);
		}
		return out;
	}();
	return r;
}

// One argument Array per row, built once (scripts hand sprintf a ready Array).
template <class F>
std::vector<Array> row_arrays(F p_values_of) {
	std::vector<Array> out;
	for (const Row &row : rows()) {
		out.push_back(p_values_of(row));
	}
	return out;
}

// sprintf of p_format over the rows' Arrays in turn.
void sprintf_rows(benchmark::State &state, const String &p_format, const std::vector<Array> &p_arrays) {
	size_t i = 0;
	for (auto _ : state) {
		bool error;
		String s = p_format.sprintf(p_arrays[i++ % ROWS], &error);
		benchmark::DoNotOptimize(s);
	}
}

// One row of mixed conversions: "%d: %-8s %08.3f (%x)".
void BM_Sprintf_Mixed_Engine(benchmark::State &state) {
	sprintf_rows(state, "%d: %-8s %08.3f (%x)", row_arrays([](const Row &row) {
		Array values;
		values.push_back(row.id);
		values.push_back(row.name);
		values.push_back(row.value);
		values.push_back(row.id & 0xFFFF);
		return values;
	}));
}
BENCHMARK(BM_Sprintf_Mixed_Engine);

void BM_Sprintf_Mixed_Snprintf(benchmark::State &state) {
	const std::vector<Row> &r = rows();
	size_t i = 0;
	for (auto _ : state) {
		const Row &row = r[i++ % ROWS];
		char buf[128];
		int n = snprintf(buf, sizeof(buf), "%lld: %-8s %08.3f (%llx)", (long long)row.id, row.std_name.c_str(), row.value, (unsigned long long)(row.id & 0xFFFF));
		benchmark::DoNotOptimize(n);
		benchmark::DoNotOptimize(buf);
	}
}
BENCHMARK(BM_Sprintf_Mixed_Snprintf);
QV_BENCH_RATIO("BM_Sprintf_Mixed_Engine", "BM_Sprintf_Mixed_Snprintf");

// Integers only: "x=%d y=%5d".
void BM_Sprintf_Ints_Engine(benchmark::State &state) {
	sprintf_rows(state, "x=%d y=%5d", row_arrays([](const Row &row) {
		Array values;
		values.push_back(row.id);
		values.push_back(row.id % 1000);
		return values;
	}));
}
BENCHMARK(BM_Sprintf_Ints_Engine);

void BM_Sprintf_Ints_Snprintf(benchmark::State &state) {
	const std::vector<Row> &r = rows();
	size_t i = 0;
	for (auto _ : state) {
		const Row &row = r[i++ % ROWS];
		char buf[64];
		int n = snprintf(buf, sizeof(buf), "x=%lld y=%5lld", (long long)row.id, (long long)(row.id % 1000));
		benchmark::DoNotOptimize(n);
		benchmark::DoNotOptimize(buf);
	}
}
BENCHMARK(BM_Sprintf_Ints_Snprintf);
QV_BENCH_RATIO("BM_Sprintf_Ints_Engine", "BM_Sprintf_Ints_Snprintf");

// Mostly literal text with one "%s" (the common script case: "Score: %s").
void BM_Sprintf_Text_Engine(benchmark::State &state) {
	sprintf_rows(state, "Player %s reached the checkpoint.", row_arrays([](const Row &row) {
		Array values;
		values.push_back(row.name);
		return values;
	}));
}
BENCHMARK(BM_Sprintf_Text_Engine);

void BM_Sprintf_Text_Snprintf(benchmark::State &state) {
	const std::vector<Row> &r = rows();
	size_t i = 0;
	for (auto _ : state) {
		char buf[128];
		int n = snprintf(buf, sizeof(buf), "Player %s reached the checkpoint.", r[i++ % ROWS].std_name.c_str());
		benchmark::DoNotOptimize(n);
		benchmark::DoNotOptimize(buf);
	}
}
BENCHMARK(BM_Sprintf_Text_Snprintf);
QV_BENCH_RATIO("BM_Sprintf_Text_Engine", "BM_Sprintf_Text_Snprintf");

// "{name} has {id} points" filled from a Dictionary.
void BM_Format_Dictionary_Engine(benchmark::State &state) {
	const String text = "{name} has {id} points";
	const String placeholder = "{_}";
	std::vector<Variant> dicts;
	for (const Row &row : rows()) {
		Dictionary d;
		d["name"] = row.name;
		d["id"] = row.id;
		dicts.push_back(d);
	}
	size_t i = 0;
	for (auto _ : state) {
		String s = text.format(dicts[i++ % ROWS], placeholder);
		benchmark::DoNotOptimize(s);
	}
}
BENCHMARK(BM_Format_Dictionary_Engine);

void replace_all(std::string &r_text, const std::string &p_key, const std::string &p_with) {
	for (size_t pos = r_text.find(p_key); pos != std::string::npos; pos = r_text.find(p_key, pos + p_with.size())) {
		r_text.replace(pos, p_key.size(), p_with);
	}
}

void BM_Format_Dictionary_StdString(benchmark::State &state) {
	const std::string text = "{name} has {id} points";
	const std::vector<Row> &r = rows();
	size_t i = 0;
	for (auto _ : state) {
		const Row &row = r[i++ % ROWS];
		std::string s = text;
		replace_all(s, "{name}", row.std_name);
		replace_all(s, "{id}", std::to_string(row.id));
		benchmark::DoNotOptimize(s);
	}
}
BENCHMARK(BM_Format_Dictionary_StdString);
QV_BENCH_RATIO("BM_Format_Dictionary_Engine", "BM_Format_Dictionary_StdString");

} // namespace
