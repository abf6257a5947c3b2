// Number and UTF-8 conversion of String beside the standard library:
// String::num against snprintf and std::to_chars, to_double against strtod
// and std::from_chars, to_int against strtol and std::from_chars, and the
// UTF-8 round trip (utf8 + parse_utf8) against a plain std::string <->
// std::u32string loop. Every pair works on the same data.

#include "core/string/ustring.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// Built once, on the first call, and shared by the formatting benchmarks and texts(). Every third
// value (i = 0, 3, 6) keeps the full range of -1000 to 1000; the others are scaled by 0.001 into
// -1 to 1, so 512.5 becomes 0.5125. That mixes numbers with several integer digits and numbers
// that are nearly all fraction.
const std::vector<double> &doubles() {
	static std::vector<double> v = [] {
		std::mt19937_64 rng(42);
		std::uniform_real_distribution<double> mant(-1000.0, 1000.0);
		std::vector<double> out;
		for (int i = 0; i < 1024; i++) {
			out.push_back(mant(rng) * (i % 3 == 0 ? 1.0 : 0.001));
		}
		return out;
	}();
	return v;
}

// The same numbers as text, as String and as std::string.
struct NumberTexts {
	std::vector<String> reals;
	std::vector<std::string> std_reals;
	std::vector<String> ints;
	std::vector<std::string> std_ints;
};

// Each text is printed once into buf and then stored twice, so index i of reals and std_reals, and
// of ints and std_ints, holds the same characters. Calling doubles() here builds that list first
// if needed.
const NumberTexts &texts() {
	static NumberTexts t = [] {
		NumberTexts out;
		std::mt19937 rng(7);
		// The range stays inside a 32-bit int, whose limit is 2147483647, so the int given to
		// from_chars and the long from strtol hold every value without overflow.
		std::uniform_int_distribution<int> ints(-2000000000, 2000000000);
		for (double d : doubles()) {
			char buf[64];
			snprintf(buf, sizeof(buf), "%.6f", d);
			out.reals.push_back(String(buf));
			out.std_reals.push_back(buf);
			snprintf(buf, sizeof(buf), "%d", ints(rng));
			out.ints.push_back(String(buf));
			out.std_ints.push_back(buf);
		}
		return out;
	}();
	return t;
}

// About 64 KiB of mixed text: ASCII, Latin, CJK and emoji.
const std::string &utf8_text() {
	static std::string s = [] {
		const char *pieces[] = { "plain ascii words ", "caf\xC3\xA9 na\xC3\xAFve ", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ", "\xF0\x9F\x98\x80\xF0\x9F\x8E\xAE " };
		std::string out;
		int i = 0;
		// Appends whole pieces in turn, so no multi-byte sequence is cut and the text ends at or
		// slightly past 65536 bytes. The plain decoder below relies on this when it reads ahead.
		while (out.size() < 64 * 1024) {
			out += pieces[i++ % 4];
		}
		return out;
	}();
	return s;
}

} // namespace

static void BM_String_Num(benchmark::State &state) {
	for (auto _ : state) {
		for (double d : doubles()) {
			String s = String::num(d);
			benchmark::DoNotOptimize(s.ptr());
		}
	}
	state.SetItemsProcessed(state.iterations() * doubles().size());
}
BENCHMARK(BM_String_Num);

static void BM_Std_Snprintf(benchmark::State &state) {
	char buf[512];
	for (auto _ : state) {
		for (double d : doubles()) {
			// %lf prints six decimals, the same layout that the to_chars benchmark asks for with
			// fixed and precision 6.
			int n = snprintf(buf, sizeof(buf), "%lf", d);
			benchmark::DoNotOptimize(n);
			benchmark::DoNotOptimize(buf);
		}
	}
	state.SetItemsProcessed(state.iterations() * doubles().size());
}
BENCHMARK(BM_Std_Snprintf);
QV_BENCH_RATIO("BM_String_Num", "BM_Std_Snprintf");

static void BM_Std_ToChars(benchmark::State &state) {
	char buf[512];
	for (auto _ : state) {
		for (double d : doubles()) {
			// to_chars writes no terminating zero; r.ptr marks the end of the digits. Nothing here
			// reads buf as a C string, so that is enough.
			auto r = std::to_chars(buf, buf + sizeof(buf), d, std::chars_format::fixed, 6);
			benchmark::DoNotOptimize(r.ptr);
			benchmark::DoNotOptimize(buf);
		}
	}
	state.SetItemsProcessed(state.iterations() * doubles().size());
}
BENCHMARK(BM_Std_ToChars);
QV_BENCH_RATIO("BM_String_Num", "BM_Std_ToChars");

static void BM_String_ToDouble(benchmark::State &state) {
	const NumberTexts &t = texts();
	for (auto _ : state) {
		for (const String &s : t.reals) {
			benchmark::DoNotOptimize(s.to_double());
		}
	}
	state.SetItemsProcessed(state.iterations() * t.reals.size());
}
BENCHMARK(BM_String_ToDouble);

static void BM_Std_Strtod(benchmark::State &state) {
	const NumberTexts &t = texts();
	for (auto _ : state) {
		for (const std::string &s : t.std_reals) {
			benchmark::DoNotOptimize(strtod(s.c_str(), nullptr));
		}
	}
	state.SetItemsProcessed(state.iterations() * t.std_reals.size());
}
BENCHMARK(BM_Std_Strtod);
QV_BENCH_RATIO("BM_String_ToDouble", "BM_Std_Strtod");

static void BM_Std_FromCharsDouble(benchmark::State &state) {
	const NumberTexts &t = texts();
	for (auto _ : state) {
		for (const std::string &s : t.std_reals) {
			// from_chars leaves its output untouched when parsing fails, so the zero gives d a
			// defined value either way.
			double d = 0;
			std::from_chars(s.data(), s.data() + s.size(), d);
			benchmark::DoNotOptimize(d);
		}
	}
	state.SetItemsProcessed(state.iterations() * t.std_reals.size());
}
BENCHMARK(BM_Std_FromCharsDouble);
QV_BENCH_RATIO("BM_String_ToDouble", "BM_Std_FromCharsDouble");

static void BM_String_ToInt(benchmark::State &state) {
	const NumberTexts &t = texts();
	for (auto _ : state) {
		for (const String &s : t.ints) {
			benchmark::DoNotOptimize(s.to_int());
		}
	}
	state.SetItemsProcessed(state.iterations() * t.ints.size());
}
BENCHMARK(BM_String_ToInt);

static void BM_Std_Strtol(benchmark::State &state) {
	const NumberTexts &t = texts();
	for (auto _ : state) {
		for (const std::string &s : t.std_ints) {
			benchmark::DoNotOptimize(strtol(s.c_str(), nullptr, 10));
		}
	}
	state.SetItemsProcessed(state.iterations() * t.std_ints.size());
}
BENCHMARK(BM_Std_Strtol);
QV_BENCH_RATIO("BM_String_ToInt", "BM_Std_Strtol");

static void BM_Std_FromCharsInt(benchmark::State &state) {
	const NumberTexts &t = texts();
	for (auto _ : state) {
		for (const std::string &s : t.std_ints) {
			int v = 0;
			std::from_chars(s.data(), s.data() + s.size(), v);
			benchmark::DoNotOptimize(v);
		}
	}
	state.SetItemsProcessed(state.iterations() * t.std_ints.size());
}
BENCHMARK(BM_Std_FromCharsInt);
QV_BENCH_RATIO("BM_String_ToInt", "BM_Std_FromCharsInt");

static void BM_String_Utf8RoundTrip(benchmark::State &state) {
	const std::string &src = utf8_text();
	for (auto _ : state) {
		String s;
		s.parse_utf8(src.data(), (int)src.size());
		CharString back = s.utf8();
		benchmark::DoNotOptimize(back.ptr());
	}
	// Counts the source bytes once, although each pass both decodes and encodes them. The standard
	// round trip counts the same way, so the two rates compare.
	state.SetBytesProcessed(state.iterations() * src.size());
}
BENCHMARK(BM_String_Utf8RoundTrip);

// A plain decoder and encoder loop without validation, sized by push_back.
static void BM_Std_U32RoundTrip(benchmark::State &state) {
	const std::string &src = utf8_text();
	for (auto _ : state) {
		std::u32string wide;
		// i advances by the whole sequence length at the bottom of the loop, so it stands on a
		// lead byte at each start. The input must be well formed: the inner loop reads src[i + k]
		// with no bounds check, and utf8_text() supplies complete sequences.
		for (size_t i = 0; i < src.size();) {
			// The unsigned type matters: where plain char is signed, bytes from 0x80 up would be
			// negative and pass the c < 0x80 test.
			unsigned char c = src[i];
			char32_t cp;
			int n;
			if (c < 0x80) {
				cp = c;
				n = 1;
			} else if (c < 0xE0) {
				cp = c & 0x1F;
				n = 2;
			} else if (c < 0xF0) {
				cp = c & 0x0F;
				n = 3;
			} else {
				cp = c & 0x07;
				n = 4;
			}
			for (int k = 1; k < n; k++) {
				// Each continuation byte adds six low bits. The bytes E2 82 AC give 0x2, then
				// 0x82, then 0x20AC.
				cp = (cp << 6) | (src[i + k] & 0x3F);
			}
			wide.push_back(cp);
			i += n;
		}
		std::string back;
		for (char32_t cp : wide) {
			// The thresholds are the first code points that need one more byte. 0x20AC is below
			// 0x10000 and takes three: 0xE0 | 0x2, 0x80 | 0x02 and 0x80 | 0x2C, which is E2 82 AC
			// again.
			if (cp < 0x80) {
				back.push_back((char)cp);
			} else if (cp < 0x800) {
				back.push_back((char)(0xC0 | (cp >> 6)));
				back.push_back((char)(0x80 | (cp & 0x3F)));
			} else if (cp < 0x10000) {
				back.push_back((char)(0xE0 | (cp >> 12)));
				back.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
				back.push_back((char)(0x80 | (cp & 0x3F)));
			} else {
				back.push_back((char)(0xF0 | (cp >> 18)));
				back.push_back((char)(0x80 | ((cp >> 12) & 0x3F)));
				back.push_back((char)(0x80 | ((cp >> 6) & 0x3F)));
				back.push_back((char)(0x80 | (cp & 0x3F)));
			}
		}
		benchmark::DoNotOptimize(back.data());
	}
	state.SetBytesProcessed(state.iterations() * src.size());
}
BENCHMARK(BM_Std_U32RoundTrip);
QV_BENCH_RATIO("BM_String_Utf8RoundTrip", "BM_Std_U32RoundTrip");
