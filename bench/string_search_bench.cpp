// String search, split and case mapping beside the standard strings doing
// the same work on the same data: find in 1 MB of text, split of 100k
// comma-separated fields, and to_lower of 1 MB of mixed-case text.

#include "core/string/ustring.h"
#include "core/templates/vector.h"

#include "bench/support/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace {

const int TEXT_SIZE = 1 << 20;

// Deterministic pseudo-random text of lower-case letters.
std::string random_letters(int p_size, uint32_t p_seed) {
	std::string s(p_size, 'a');
	uint32_t x = p_seed;
	for (int i = 0; i < p_size; i++) {
		x = x * 1664525u + 1013904223u;
		// The top eight bits pick the letter, since the low bits of a generator that wraps at a
		// power of two repeat in short cycles. x >> 24 is 0 to 255; a value of 30 gives 30 % 26 =
		// 4, an 'e'.
		s[i] = 'a' + (x >> 24) % 26;
	}
	return s;
}

// 1 MB haystack with the needle only at its very end.
struct FindData {
	std::string haystack;
	std::string needle = "needlezzqneedle!";
	FindData() {
		// The initializer of needle has run before this body, so it is ready to append. Its 16
		// characters bring the total to exactly TEXT_SIZE, and its '!' cannot occur among the
		// random letters, so the first match is at offset 1048560.
		haystack = random_letters(TEXT_SIZE - 16, 7) + needle;
	}
};

const FindData &find_data() {
	static FindData data;
	return data;
}

std::u32string widen(const std::string &p_s) {
	return std::u32string(p_s.begin(), p_s.end());
}

void BM_String_Find(benchmark::State &state) {
	const String hay(find_data().haystack.c_str());
	const String needle(find_data().needle.c_str());
	for (auto _ : state) {
		benchmark::DoNotOptimize(hay.find(needle));
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * TEXT_SIZE);
}
BENCHMARK(BM_String_Find);

void BM_StdU32_Find(benchmark::State &state) {
	const std::u32string hay = widen(find_data().haystack);
	const std::u32string needle = widen(find_data().needle);
	for (auto _ : state) {
		benchmark::DoNotOptimize(hay.find(needle));
	}
	// Counts one byte per character, though a char32_t takes four, so the rate is really
	// characters per second and lines up with the other find benchmarks.
	state.SetBytesProcessed(int64_t(state.iterations()) * TEXT_SIZE);
}
BENCHMARK(BM_StdU32_Find);
QV_BENCH_RATIO("BM_String_Find", "BM_StdU32_Find");

void BM_StdString_Find(benchmark::State &state) {
	const std::string &hay = find_data().haystack;
	const std::string &needle = find_data().needle;
	for (auto _ : state) {
		benchmark::DoNotOptimize(hay.find(needle));
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * TEXT_SIZE);
}
BENCHMARK(BM_StdString_Find);
QV_BENCH_RATIO("BM_String_Find", "BM_StdString_Find");

void BM_String_FindNoCase(benchmark::State &state) {
	const String hay(find_data().haystack.c_str());
	// The needle is upper case and the haystack lower case, so a match depends on findn ignoring
	// case.
	const String needle = String(find_data().needle.c_str()).to_upper();
	for (auto _ : state) {
		benchmark::DoNotOptimize(hay.findn(needle));
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * TEXT_SIZE);
}
BENCHMARK(BM_String_FindNoCase);

// 100k fields of 1 to 12 letters, joined by commas.
std::string csv_text() {
	const std::string letters = random_letters(TEXT_SIZE, 11);
	std::string out;
	size_t at = 0;
	for (int field = 0; field < 100000; field++) {
		// The first letter of a field also sets its length: 'a' is 97 and 97 % 12 = 1, so 2
		// letters; 'k' gives 12 and 'l' gives 1.
		const size_t n = 1 + (letters[at] % 12);
		out.append(letters, at, n);
		// The last field gets a comma too, so the text ends in a delimiter and std_split returns
		// 100001 pieces, the final one empty.
		out += ',';
		at += n;
	}
	return out;
}

template <class S>
std::vector<S> std_split(const S &p_text, typename S::value_type p_delim) {
	std::vector<S> pieces;
	size_t from = 0;
	while (true) {
		const size_t end = p_text.find(p_delim, from);
		// The rest after the last delimiter is stored even if it is empty. For "a,b," the pieces
		// are a, b and an empty one: the find from position 4 fails, and substr(4) is still valid
		// at the very end. Empty text gives one empty piece.
		if (end == S::npos) {
			pieces.push_back(p_text.substr(from));
			return pieces;
		}
		pieces.push_back(p_text.substr(from, end - from));
		from = end + 1;
	}
}

void BM_String_Split(benchmark::State &state) {
	const String text(csv_text().c_str());
	const String comma(",");
	for (auto _ : state) {
		Vector<String> pieces = text.split(comma);
		benchmark::DoNotOptimize(pieces.ptr());
	}
}
BENCHMARK(BM_String_Split)->Unit(benchmark::kMillisecond);

void BM_StdU32_Split(benchmark::State &state) {
	const std::u32string text = widen(csv_text());
	for (auto _ : state) {
		std::vector<std::u32string> pieces = std_split(text, U',');
		benchmark::DoNotOptimize(pieces.data());
	}
}
BENCHMARK(BM_StdU32_Split)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_String_Split", "BM_StdU32_Split");

void BM_StdString_Split(benchmark::State &state) {
	const std::string text = csv_text();
	for (auto _ : state) {
		std::vector<std::string> pieces = std_split(text, ',');
		benchmark::DoNotOptimize(pieces.data());
	}
}
BENCHMARK(BM_StdString_Split)->Unit(benchmark::kMillisecond);
QV_BENCH_RATIO("BM_String_Split", "BM_StdString_Split");

// Every fourth letter upper case, so most units change.
std::string mixed_case_text() {
	std::string s = random_letters(TEXT_SIZE, 3);
	for (size_t i = 0; i < s.size(); i += 4) {
		// toupper takes an int that must be in the unsigned char range, hence the cast from a char
		// that may be signed.
		s[i] = std::toupper((unsigned char)s[i]);
	}
	return s;
}

void BM_String_ToLower(benchmark::State &state) {
	const String text(mixed_case_text().c_str());
	for (auto _ : state) {
		String lower = text.to_lower();
		benchmark::DoNotOptimize(lower.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * TEXT_SIZE);
}
BENCHMARK(BM_String_ToLower);

void BM_String_ToLowerNonAscii(benchmark::State &state) {
	// Cyrillic text: every unit goes through the table search.
	std::string ascii = mixed_case_text();
	String text;
	// One more than the text length, because the size includes the terminating zero written at
	// index TEXT_SIZE below. The pointer is taken after the resize so that it refers to the
	// resized buffer.
	text.resize(TEXT_SIZE + 1);
	CharType *w = text.ptrw();
	for (int i = 0; i < TEXT_SIZE; i++) {
		w[i] = 0x0410 + (ascii[i] - 'a');
	}
	w[TEXT_SIZE] = 0;
	for (auto _ : state) {
		String lower = text.to_lower();
		benchmark::DoNotOptimize(lower.ptr());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * TEXT_SIZE);
}
BENCHMARK(BM_String_ToLowerNonAscii);

void BM_StdU32_ToLower(benchmark::State &state) {
	const std::u32string text = widen(mixed_case_text());
	for (auto _ : state) {
		std::u32string lower = text;
		// Adds 32 to A to Z alone, so 'A' (65) becomes 'a' (97) and other units pass through. It
		// works in place on a fresh copy, so text keeps its capitals for the next pass.
		std::transform(lower.begin(), lower.end(), lower.begin(), [](char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; });
		benchmark::DoNotOptimize(lower.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * TEXT_SIZE);
}
BENCHMARK(BM_StdU32_ToLower);
QV_BENCH_RATIO("BM_String_ToLower", "BM_StdU32_ToLower");

void BM_StdString_ToLower(benchmark::State &state) {
	const std::string text = mixed_case_text();
	for (auto _ : state) {
		std::string lower = text;
		std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return (char)std::tolower(c); });
		benchmark::DoNotOptimize(lower.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * TEXT_SIZE);
}
BENCHMARK(BM_StdString_ToLower);
QV_BENCH_RATIO("BM_String_ToLower", "BM_StdString_ToLower");

} // namespace
