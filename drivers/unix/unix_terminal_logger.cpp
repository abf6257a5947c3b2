/*
 * Formats an error report as two lines, the message and then its source position, and sends both
 * through logf_error. The report's type picks the label and colour, and should_log can drop the
 * report before any of this.
 */
#include "drivers/unix/unix_terminal_logger.h"

#include <cstdio>
#include <unistd.h>

void UnixTerminalLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	const char *err_details;
	// A null or empty rationale falls back to p_code.
	if (p_rationale && p_rationale[0]) {
		err_details = p_rationale;
	} else {
		err_details = p_code;
	}

	// Colour codes only when standard output is a terminal.
	const bool tty = isatty(fileno(stdout));
	// Off a terminal these are empty strings, so the same formats print plain text.
	const char *red = tty ? "\E[0;31m" : "";
	const char *red_bold = tty ? "\E[1;31m" : "";
	const char *yellow = tty ? "\E[0;33m" : "";
	const char *yellow_bold = tty ? "\E[1;33m" : "";
	const char *magenta = tty ? "\E[0;35m" : "";
	const char *magenta_bold = tty ? "\E[1;35m" : "";
	const char *cyan = tty ? "\E[0;36m" : "";
	const char *cyan_bold = tty ? "\E[1;36m" : "";
	const char *reset = tty ? "\E[0m" : "";
	const char *bold = tty ? "\E[1m" : "";

	switch (p_type) {
		case ERROR_TYPE_WARNING:
			// Bold runs past the newline; the next line's colour code starts with 0, which clears
			// it, and the closing reset ends the colour.
			logf_error("%sWARNING: %s: %s%s%s\n", yellow_bold, p_function, reset, bold, err_details);
			logf_error("%s   At: %s:%i.%s\n", yellow, p_file, p_line, reset);
			break;
		case ERROR_TYPE_SCRIPT:
			logf_error("%sSCRIPT ERROR: %s: %s%s%s\n", magenta_bold, p_function, reset, bold, err_details);
			logf_error("%s   At: %s:%i.%s\n", magenta, p_file, p_line, reset);
			break;
		case ERROR_TYPE_SHADER:
			logf_error("%sSHADER ERROR: %s: %s%s%s\n", cyan_bold, p_function, reset, bold, err_details);
			logf_error("%s   At: %s:%i.%s\n", cyan, p_file, p_line, reset);
			break;
		case ERROR_TYPE_ERROR:
		// A type without its own case is printed as an ordinary error.
		default:
			logf_error("%sERROR: %s: %s%s%s\n", red_bold, p_function, reset, bold, err_details);
			logf_error("%s   At: %s:%i.%s\n", red, p_file, p_line, reset);
			break;
	}
}

UnixTerminalLogger::~UnixTerminalLogger() {}
