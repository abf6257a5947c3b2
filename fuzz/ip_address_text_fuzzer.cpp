// Address text from outside (scripts, settings, bind addresses): parsing
// never writes past the sixteen bytes nor crashes, and the text form of a
// valid address parses back to an equal address.

#include "core/io/ip_address.h"
#include "core/register_core_types.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/test_os.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	static TestOS os;
	os.initialize_core();
	register_core_types();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size == 0 || size > 256) {
		return 0;
	}
	const IP_Address ip(fuzz_units_of(data, size));
	if (ip.is_valid()) {
		const IP_Address again{ String(ip) };
		if (!(again == ip)) {
			abort();
		}
	}
	return 0;
}
