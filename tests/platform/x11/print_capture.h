#ifndef QV_TEST_PRINT_CAPTURE_H
#define QV_TEST_PRINT_CAPTURE_H

// PrintCapture: while alive, verbose output is on and every printed line is
// recorded (through the print handler list); both are put back afterwards.

#include "core/base/os_core.h"
#include "core/string/print_string.h"

#include <algorithm>
#include <string>
#include <vector>

class PrintCapture {
	PrintHandlerList handler;
	bool old_verbose;

	static void _record(void *p_self, const String &p_text, bool p_error) {
		static_cast<PrintCapture *>(p_self)->lines.push_back(p_text.utf8().get_data());
	}

public:
	std::vector<std::string> lines;

	int count(const std::string &p_line) const { return int(std::count(lines.begin(), lines.end(), p_line)); }

	PrintCapture() {
		handler.printfunc = _record;
		handler.userdata = this;
		add_print_handler(&handler);
		old_verbose = OSCore::get_singleton()->is_stdout_verbose();
		OSCore::get_singleton()->set_stdout_verbose(true);
	}
	~PrintCapture() {
		OSCore::get_singleton()->set_stdout_verbose(old_verbose);
		remove_print_handler(&handler);
	}
	PrintCapture(const PrintCapture &) = delete;
	PrintCapture &operator=(const PrintCapture &) = delete;
};

#endif // QV_TEST_PRINT_CAPTURE_H
