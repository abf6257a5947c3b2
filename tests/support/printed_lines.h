#ifndef QV_TEST_PRINTED_LINES_H
#define QV_TEST_PRINTED_LINES_H

// PrintedLines: while alive, every line the engine prints is recorded
// (through the print handler list), verbose or not as the run has it.

#include "core/string/print_string.h"

#include <string>
#include <vector>

struct PrintedLines {
	PrintHandlerList handler;
	std::vector<std::string> lines;
	static void print(void *p_self, const String &p_text, bool p_error) {
		static_cast<PrintedLines *>(p_self)->lines.push_back(p_text.utf8().get_data());
	}
	PrintedLines() {
		handler.printfunc = print;
		handler.userdata = this;
		add_print_handler(&handler);
	}
	~PrintedLines() { remove_print_handler(&handler); }
	PrintedLines(const PrintedLines &) = delete;
	PrintedLines &operator=(const PrintedLines &) = delete;
};

#endif // QV_TEST_PRINTED_LINES_H
