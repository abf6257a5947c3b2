// Linked into every fuzz target and replay driver: a fuzz run feeds malformed
// input by design, so the engine's reports on it (one or more per input, a
// million a minute) are silenced; findings come from the sanitizers and
// libFuzzer, which write to standard error themselves.

#include "core/base/logger.h"

namespace {

struct Quiet {
	Quiet() {
		_print_line_enabled = false;
		_print_error_enabled = false;
	}
} quiet;

} // namespace
