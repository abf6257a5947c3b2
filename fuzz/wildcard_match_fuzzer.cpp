// Wildcard matching on arbitrary pattern and text: must finish in
// O(pattern * text) time and constant stack whatever the input, and agree
// with a dynamic-programming oracle on small inputs.
//
// Input: pattern bytes, one '\n', text bytes (no '\n': the whole input is
// the pattern and the text is "x"). Bytes become units 0..255, so 0 units
// (which end the matched text early) and non-ASCII units are covered.

#include "core/string/ustring.h"
#include "fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// The units up to the first 0: what the matcher sees.
std::vector<CharType> until_zero(const String &p_s) {
	std::vector<CharType> out;
	for (int i = 0; i < p_s.length() && p_s[i] != 0; i++) {
		out.push_back(p_s[i]);
	}
	return out;
}

// m[i][j]: pattern[i..] matches text[j..].
bool oracle(const std::vector<CharType> &p, const std::vector<CharType> &t, bool p_nocase) {
	const size_t P = p.size(), T = t.size();
	std::vector<std::vector<char>> m(P + 1, std::vector<char>(T + 1, 0));
	m[P][T] = 1;
	for (size_t i = P; i-- > 0;) {
		for (size_t j = T + 1; j-- > 0;) {
			if (p[i] == '*') {
				m[i][j] = m[i + 1][j] || (j < T && m[i][j + 1]);
			} else if (j == T) {
				m[i][j] = 0;
			} else if (p[i] == '?') {
				m[i][j] = t[j] != '.' && m[i + 1][j + 1];
			} else {
				const bool same = p_nocase ? String::char_uppercase(p[i]) == String::char_uppercase(t[j]) : p[i] == t[j];
				m[i][j] = same && m[i + 1][j + 1];
			}
		}
	}
	return m[0][0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	size_t cut = 0;
	while (cut < size && data[cut] != '\n') {
		cut++;
	}
	const String pattern = fuzz_units_of(data, cut);
	const String text = cut < size ? fuzz_units_of(data + cut + 1, size - cut - 1) : String("x");

	const bool exact = text.match(pattern);
	const bool nocase = text.matchn(pattern);
	if (exact && !nocase) {
		__builtin_trap(); // ignoring case can only widen the match
	}
	if (pattern.empty() || text.empty()) {
		if (exact || nocase) {
			__builtin_trap();
		}
		return 0;
	}
	const std::vector<CharType> p = until_zero(pattern);
	const std::vector<CharType> t = until_zero(text);
	if (p.size() * t.size() <= 64 * 1024) {
		if (exact != oracle(p, t, false) || nocase != oracle(p, t, true)) {
			__builtin_trap();
		}
	}
	return 0;
}
