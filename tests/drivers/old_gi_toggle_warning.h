#ifndef QV_TEST_OLD_GI_TOGGLE_WARNING_H
#define QV_TEST_OLD_GI_TOGGLE_WARNING_H

// The old GI switch (light_set_use_gi) of both GL storages warns at its
// first use in the process only: the flag belongs to the storages' shared
// code, so whichever test uses the switch first sees the warning. Each
// test that uses it adds what it saw here, and checks that the process
// has seen it exactly once, whatever order the tests run in.

#include "tests/support/error_capture.h"

namespace old_gi_toggle_warning {

// The switch's warnings seen so far by the tests of this process.
inline int &seen() {
	static int count = 0;
	return count;
}

// Whether p_error is the switch's warning.
inline bool is_it(const CapturedError &p_error) {
	return p_error.type == ERROR_TYPE_WARNING && p_error.function == "light_set_use_gi" && p_error.error == "This method has been deprecated and will be removed in the future.";
}

// Adds the switch's warnings among p_errors to those seen; the new count.
inline int add(const ErrorCapture &p_errors) {
	for (const CapturedError &e : p_errors.errors) {
		seen() += is_it(e);
	}
	return seen();
}

} // namespace old_gi_toggle_warning

#endif // QV_TEST_OLD_GI_TOGGLE_WARNING_H
