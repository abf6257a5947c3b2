// Regular expressions from outside: the input's first line is the pattern,
// the second the replacement, the rest the subject (all as UTF-8, or byte by
// byte when that fails). Compile, search, search for all and substitute;
// never a crash or a hang (the match limits stop catastrophic patterns).

#include "core/register_core_types.h"
#include "fuzz/fuzz_support.h"
#include "modules/regex/regex.h"
#include "tests/support/test_os.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

static String regex_fuzz_text(const std::string &p_bytes) {
	String s;
	if (s.parse_utf8(p_bytes.data(), (int)p_bytes.size())) {
		return fuzz_units_of((const uint8_t *)p_bytes.data(), p_bytes.size());
	}
	return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096) {
		return 0;
	}
	const std::string in((const char *)data, size);
	const size_t a = in.find('\n');
	const size_t b = a == std::string::npos ? std::string::npos : in.find('\n', a + 1);
	const String pattern = regex_fuzz_text(in.substr(0, a));
	const String replacement = a == std::string::npos ? String() : regex_fuzz_text(in.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
	const String subject = b == std::string::npos ? String() : regex_fuzz_text(in.substr(b + 1));
	Ref<RegEx> re = memnew(RegEx);
	if (re->compile(pattern) != OK) {
		return 0;
	}
	re->get_names();
	re->get_group_count();
	Ref<RegExMatch> m = re->search(subject);
	if (m.is_valid()) {
		m->get_strings();
		m->get_names();
		const Array names = re->get_names();
		for (int i = 0; i < names.size(); i++) {
			m->get_string(names[i]);
		}
	}
	re->search_all(subject, 1, subject.length() - 1);
	re->sub(subject, replacement, true);
	re->sub(subject, replacement, false, 2, 5);
	return 0;
}
