/*
 * Copies each report into errors while the object lives, through a handler that stays registered
 * from constructor to destructor; the lookups compare whole strings.
 */
#include "tests/support/error_capture.h"

#include "core/string/print_string.h"

void ErrorCapture::_handle(void *p_self, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type) {
	ErrorCapture *self = static_cast<ErrorCapture *>(p_self);
	CapturedError e;
	// A std::string cannot be built from null, so a missing text becomes "".
	e.function = p_function ? p_function : "";
	e.file = p_file ? p_file : "";
	e.line = p_line;
	e.error = p_error ? p_error : "";
	e.message = p_message ? p_message : "";
	e.type = p_type;
	self->errors.push_back(e);
}

bool ErrorCapture::has(const std::string &p_text) const {
	for (const CapturedError &e : errors) {
		if (e.error == p_text) {
			return true;
		}
	}
	return false;
}

bool ErrorCapture::has_from(const std::string &p_function, const std::string &p_text) const {
	for (const CapturedError &e : errors) {
		if (e.function == p_function && e.error == p_text) {
			return true;
		}
	}
	return false;
}

ErrorCapture::ErrorCapture(bool p_quiet) {
	quiet = p_quiet;
	saved_print_error_enabled = _print_error_enabled;
	if (quiet) {
		_print_error_enabled = false;
	}
	handler.errfunc = _handle;
	handler.userdata = this;
	add_error_handler(&handler);
}

ErrorCapture::~ErrorCapture() {
	// Must come before the member handler is destroyed, since its address was registered.
	remove_error_handler(&handler);
	if (quiet) {
		// Puts back the saved value, not true, so a quiet capture nested in another leaves
		// printing off.
		_print_error_enabled = saved_print_error_enabled;
	}
}
