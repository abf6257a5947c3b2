// Text, names and copy-on-write arrays beside their standard counterparts:
// String against std::string / std::u32string, StringName interning and
// comparison against a std::unordered_set lookup and std::string equality,
// Vector against std::vector, SortArray against std::sort.

#include "core/templates/sort_array.h"
#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Shared by the construction, interning and name-equality benchmarks, so both sides of a pair
// start from the same 23 characters. That is past the 15 that fit inline in a std::string, so
// building one from it allocates.
const char *const SHORT_TEXT = "player_position_changed";

// Steps through the alphabet seven letters at a time, wrapping at 26: i = 0, 1, 2, 3, 4 give a, h,
// o, v, c. The result depends on the length alone, so separate calls with one length return equal
// texts. A length of zero gives an empty string.
std::string long_ascii(int p_len) {
	std::string s;
	for (int i = 0; i < p_len; i++) {
		s += (char)('a' + (i * 7) % 26);
	}
	return s;
}

} // namespace

/* Construction from a C string */

static void BM_String_FromCString(benchmark::State &state) {
	for (auto _ : state) {
		String s(SHORT_TEXT);
		// Handing the buffer pointer to DoNotOptimize makes the result count as used; otherwise
		// the compiler could drop a string nobody reads. The string is destroyed at the end of
		// each pass, so its release is timed too.
		benchmark::DoNotOptimize(s.ptr());
	}
}
BENCHMARK(BM_String_FromCString);

static void BM_StdString_FromCString(benchmark::State &state) {
	for (auto _ : state) {
		std::string s(SHORT_TEXT);
		benchmark::DoNotOptimize(s.data());
	}
}
BENCHMARK(BM_StdString_FromCString);

static void BM_StdU32String_FromCString(benchmark::State &state) {
	// The length is taken once, outside the loop, because the iterator-range constructor below
	// needs an end pointer. The timed part therefore has no scan for the terminator.
	const size_t n = strlen(SHORT_TEXT);
	for (auto _ : state) {
		std::u32string s(SHORT_TEXT, SHORT_TEXT + n);
		benchmark::DoNotOptimize(s.data());
	}
}
BENCHMARK(BM_StdU32String_FromCString);
// Both sides are named by string, which the compiler does not check against the functions.
// Renaming a benchmark means changing its ratio lines too.
QV_BENCH_RATIO("BM_String_FromCString", "BM_StdString_FromCString");
QV_BENCH_RATIO("BM_String_FromCString", "BM_StdU32String_FromCString");

/* Appending one unit at a time (state.range(0) units) */

static void BM_String_AppendChar(benchmark::State &state) {
	const int n = (int)state.range(0);
	for (auto _ : state) {
		String s;
		for (int i = 0; i < n; i++) {
			// i & 15 cycles through 16 letters, 'a' to 'p', so i = 16 gives 'a' again. The unit is
			// cheap to compute, which leaves the append as the main cost.
			s += (CharType)('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.ptr());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_String_AppendChar)->Arg(1000)->Arg(1000000);

static void BM_StdU32String_AppendChar(benchmark::State &state) {
	const int n = (int)state.range(0);
	for (auto _ : state) {
		// Starts empty in each pass, with no reserve, so the timing includes the regrowth on the
		// way to n units.
		std::u32string s;
		for (int i = 0; i < n; i++) {
			s += (char32_t)('a' + (i & 15));
		}
		benchmark::DoNotOptimize(s.data());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdU32String_AppendChar)->Arg(1000)->Arg(1000000);
QV_BENCH_RATIO("BM_String_AppendChar", "BM_StdU32String_AppendChar");

static void BM_String_AppendPiece(benchmark::State &state) {
	const String piece("piece, ");
	for (auto _ : state) {
		String s;
		for (int i = 0; i < 1000; i++) {
			s += piece;
		}
		benchmark::DoNotOptimize(s.ptr());
	}
}
BENCHMARK(BM_String_AppendPiece);

static void BM_StdU32String_AppendPiece(benchmark::State &state) {
	const std::u32string piece(U"piece, ");
	for (auto _ : state) {
		std::u32string s;
		for (int i = 0; i < 1000; i++) {
			s += piece;
		}
		benchmark::DoNotOptimize(s.data());
	}
}
BENCHMARK(BM_StdU32String_AppendPiece);
QV_BENCH_RATIO("BM_String_AppendPiece", "BM_StdU32String_AppendPiece");

/* Copying. A String copy is a share (one pointer copy and one atomic
   increment), not a copy, so it has no ratio; the copy that does the same
   work as a std::string copy is the share plus the first write. 15 characters
   still fit in std::string's inline buffer, 16 do not. */

static void BM_String_Copy(benchmark::State &state) {
	const String src(long_ascii((int)state.range(0)).c_str());
	for (auto _ : state) {
		String copy = src;
		benchmark::DoNotOptimize(copy.ptr());
	}
}
BENCHMARK(BM_String_Copy)->Arg(15)->Arg(16)->Arg(1000);

static void BM_String_CopyThenWrite(benchmark::State &state) {
	const String src(long_ascii((int)state.range(0)).c_str());
	for (auto _ : state) {
		String copy = src;
		// The write forces copy to get its own buffer, since src still holds the shared one. Index
		// 0 must exist, which the lengths 15, 16 and 1000 guarantee. src stays unchanged, so each
		// pass starts from a shared buffer again.
		copy.set(0, 'x');
		benchmark::DoNotOptimize(copy.ptr());
	}
}
BENCHMARK(BM_String_CopyThenWrite)->Arg(15)->Arg(16)->Arg(1000);

static void BM_StdString_CopyThenWrite(benchmark::State &state) {
	const std::string src = long_ascii((int)state.range(0));
	for (auto _ : state) {
		std::string copy = src;
		copy[0] = 'x';
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_StdString_CopyThenWrite)->Arg(15)->Arg(16)->Arg(1000);

static void BM_StdU32String_CopyThenWrite(benchmark::State &state) {
	const std::string a = long_ascii((int)state.range(0));
	const std::u32string src(a.begin(), a.end());
	for (auto _ : state) {
		std::u32string copy = src;
		copy[0] = U'x';
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_StdU32String_CopyThenWrite)->Arg(15)->Arg(16)->Arg(1000);
QV_BENCH_RATIO("BM_String_CopyThenWrite", "BM_StdString_CopyThenWrite");
QV_BENCH_RATIO("BM_String_CopyThenWrite", "BM_StdU32String_CopyThenWrite");

/* Equality and hashing of equal texts in separate buffers */

static void BM_String_Equal(benchmark::State &state) {
	const std::string a = long_ascii(64);
	// Equal contents are the longest case for a comparison: there is no early mismatch, so all 64
	// characters count before the answer is true.
	const String l(a.c_str()), r(a.c_str());
	for (auto _ : state) {
		benchmark::DoNotOptimize(l == r);
	}
}
BENCHMARK(BM_String_Equal);

static void BM_StdU32String_Equal(benchmark::State &state) {
	const std::string a = long_ascii(64);
	const std::u32string l(a.begin(), a.end()), r(a.begin(), a.end());
	for (auto _ : state) {
		benchmark::DoNotOptimize(l == r);
	}
}
BENCHMARK(BM_StdU32String_Equal);
QV_BENCH_RATIO("BM_String_Equal", "BM_StdU32String_Equal");

static void BM_String_Hash(benchmark::State &state) {
	const String s(long_ascii(64).c_str());
	for (auto _ : state) {
		benchmark::DoNotOptimize(s.hash());
	}
}
BENCHMARK(BM_String_Hash);

static void BM_StdString_Hash(benchmark::State &state) {
	const std::string s = long_ascii(64);
	for (auto _ : state) {
		benchmark::DoNotOptimize(std::hash<std::string>()(s));
	}
}
BENCHMARK(BM_StdString_Hash);
QV_BENCH_RATIO("BM_String_Hash", "BM_StdString_Hash");

/* Interned names */

static void BM_StringName_InternExisting(benchmark::State &state) {
	// Holding the names in a vector keeps them alive through the timed loop, so the timed
	// constructions run with a thousand other names in existence.
	std::vector<StringName> keep;
	char buf[32];
	for (int i = 0; i < 1000; i++) {
		snprintf(buf, sizeof(buf), "name_%d", i);
		keep.push_back(StringName(buf));
	}
	for (auto _ : state) {
		StringName n(SHORT_TEXT);
		benchmark::DoNotOptimize(&n);
	}
}
BENCHMARK(BM_StringName_InternExisting);

static void BM_StdUnorderedSet_LookupFromCString(benchmark::State &state) {
	std::unordered_set<std::string> set;
	char buf[32];
	for (int i = 0; i < 1000; i++) {
		snprintf(buf, sizeof(buf), "name_%d", i);
		set.insert(buf);
	}
	set.insert(SHORT_TEXT);
	for (auto _ : state) {
		// The set is keyed by std::string with the default hash and equality, so find needs a
		// std::string; building and freeing that temporary is part of what is timed. SHORT_TEXT
		// was inserted above, so the search succeeds among 1001 entries.
		auto it = set.find(std::string(SHORT_TEXT));
		benchmark::DoNotOptimize(it);
	}
}
BENCHMARK(BM_StdUnorderedSet_LookupFromCString);
QV_BENCH_RATIO("BM_StringName_InternExisting", "BM_StdUnorderedSet_LookupFromCString");

static void BM_StringName_Equal(benchmark::State &state) {
	const StringName a(SHORT_TEXT);
	// Built from a String while a comes from the C string, so the two names reach the same text by
	// different constructors. With parentheses in place of the braces this line would declare a
	// function.
	const StringName b{ String(SHORT_TEXT) };
	for (auto _ : state) {
		benchmark::DoNotOptimize(a == b);
	}
}
BENCHMARK(BM_StringName_Equal);

static void BM_StdString_EqualName(benchmark::State &state) {
	const std::string a(SHORT_TEXT), b(SHORT_TEXT);
	for (auto _ : state) {
		benchmark::DoNotOptimize(a == b);
	}
}
BENCHMARK(BM_StdString_EqualName);
QV_BENCH_RATIO("BM_StringName_Equal", "BM_StdString_EqualName");

static void BM_StringName_Copy(benchmark::State &state) {
	const StringName a(SHORT_TEXT);
	for (auto _ : state) {
		StringName c = a;
		benchmark::DoNotOptimize(&c);
	}
}
BENCHMARK(BM_StringName_Copy);

/* Vector */

static void BM_Vector_PushBack(benchmark::State &state) {
	const int n = (int)state.range(0);
	for (auto _ : state) {
		Vector<int> v;
		for (int i = 0; i < n; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.ptr());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Vector_PushBack)->Arg(1000)->Arg(100000);

static void BM_StdVector_PushBack(benchmark::State &state) {
	const int n = (int)state.range(0);
	for (auto _ : state) {
		std::vector<int> v;
		for (int i = 0; i < n; i++) {
			v.push_back(i);
		}
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVector_PushBack)->Arg(1000)->Arg(100000);
QV_BENCH_RATIO("BM_Vector_PushBack", "BM_StdVector_PushBack");

// A share, as String's: no ratio. The copy that matches a std::vector copy
// is the share plus the first write.
static void BM_Vector_Copy(benchmark::State &state) {
	Vector<int> src;
	src.resize(1000);
	for (auto _ : state) {
		Vector<int> copy = src;
		benchmark::DoNotOptimize(copy.ptr());
	}
}
BENCHMARK(BM_Vector_Copy);

static void BM_Vector_CopyThenWrite(benchmark::State &state) {
	Vector<int> src;
	src.resize(1000);
	for (auto _ : state) {
		Vector<int> copy = src;
		copy.write[500] = 1;
		benchmark::DoNotOptimize(copy.ptr());
	}
}
BENCHMARK(BM_Vector_CopyThenWrite);

static void BM_StdVector_CopyThenWrite(benchmark::State &state) {
	std::vector<int> src(1000);
	for (auto _ : state) {
		std::vector<int> copy = src;
		copy[500] = 1;
		benchmark::DoNotOptimize(copy.data());
	}
}
BENCHMARK(BM_StdVector_CopyThenWrite);
QV_BENCH_RATIO("BM_Vector_CopyThenWrite", "BM_StdVector_CopyThenWrite");

/* Sorting */

namespace {

// The fixed seed makes every call with the same count return the same numbers, so both sorts get
// identical input. The cast keeps all 32 bits, so about half the values are negative.
std::vector<int> random_ints(int p_n) {
	std::mt19937 rng(42);
	std::vector<int> v(p_n);
	for (int &x : v) {
		x = (int)rng();
	}
	return v;
}

// Every text is 13 characters: node_ and eight hex digits padded with zeros, for example
// node_0000002a for 42. The shared prefix means two texts can first differ at the sixth character.
std::vector<String> random_strings(int p_n) {
	std::mt19937 rng(43);
	std::vector<String> v;
	char buf[24];
	for (int i = 0; i < p_n; i++) {
		snprintf(buf, sizeof(buf), "node_%08x", (unsigned)rng());
		v.push_back(String(buf));
	}
	return v;
}

} // namespace

// Sorts a fresh copy of p_src per iteration (the copy is not timed).
template <class T, bool ENGINE_SORT>
void sort_copies(benchmark::State &state, const std::vector<T> &p_src) {
	for (auto _ : state) {
		// Sorting happens in place, so without a fresh copy the second pass would get sorted data
		// and measure a different case. v is destroyed at the end of the pass, after the clock
		// restarts, so that cost is timed for both sorts alike.
		state.PauseTiming();
		std::vector<T> v = p_src;
		state.ResumeTiming();
		// The branch not chosen is dropped at compile time, so SortArray is not instantiated for
		// std::string, which is sorted with ENGINE_SORT false.
		if constexpr (ENGINE_SORT) {
			SortArray<T> sorter;
			sorter.sort(v.data(), (int)v.size());
		} else {
			std::sort(v.begin(), v.end());
		}
		benchmark::DoNotOptimize(v.data());
	}
}

static void BM_SortArray_Ints(benchmark::State &state) {
	sort_copies<int, true>(state, random_ints((int)state.range(0)));
}
BENCHMARK(BM_SortArray_Ints)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_StdSort_Ints(benchmark::State &state) {
	sort_copies<int, false>(state, random_ints((int)state.range(0)));
}
BENCHMARK(BM_StdSort_Ints)->Arg(1000000)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_SortArray_Ints", "BM_StdSort_Ints");

static void BM_SortArray_Strings(benchmark::State &state) {
	sort_copies<String, true>(state, random_strings((int)state.range(0)));
}
BENCHMARK(BM_SortArray_Strings)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_StdSort_Strings(benchmark::State &state) {
	// Same String elements as the benchmark above, so this pair differs in the sort algorithm
	// alone.
	sort_copies<String, false>(state, random_strings((int)state.range(0)));
}
BENCHMARK(BM_StdSort_Strings)->Arg(100000)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_SortArray_Strings", "BM_StdSort_Strings");

static void BM_StdSort_StdStrings(benchmark::State &state) {
	// Seed and format match random_strings, so equal counts yield the same texts in the same
	// order. Their 13 characters fit in std::string's inline buffer, so moving elements needs no
	// heap allocation.
	std::mt19937 rng(43);
	std::vector<std::string> src;
	char buf[24];
	for (int i = 0; i < (int)state.range(0); i++) {
		snprintf(buf, sizeof(buf), "node_%08x", (unsigned)rng());
		src.push_back(buf);
	}
	sort_copies<std::string, false>(state, src);
}
BENCHMARK(BM_StdSort_StdStrings)->Arg(100000)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_SortArray_Strings", "BM_StdSort_StdStrings");
