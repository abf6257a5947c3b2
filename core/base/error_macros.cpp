#include "core/base/error_macros.h"

#include "core/base/handler_list.h"
#include "core/base/logger.h"
#include "core/base/mutex.h"
#include "core/base/os_core.h"

#include <cinttypes>
#include <cstdio>

// Head of the handler list; changed only under the global lock.
static ErrorHandlerList *error_handler_list = nullptr;

void add_error_handler(ErrorHandlerList *p_handler) {
	_global_lock();
	handler_list_push_front(error_handler_list, p_handler);
	_global_unlock();
}

void remove_error_handler(ErrorHandlerList *p_handler) {
	_global_lock();
	handler_list_remove(error_handler_list, p_handler); // an unlisted entry is ignored silently
	_global_unlock();
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error, "", p_type);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type) {
	OSCore *os = OSCore::get_singleton();
	if (os) {
		os->print_error(p_function, p_file, p_line, p_error, p_message, (Logger::ErrorType)p_type);
	} else {
		// Only reachable before the platform object exists or after it is gone;
		// a report must never be lost, nor crash the process.
		if (_print_error_enabled) {
			fprintf(stderr, "ERROR: %s: %s\n   At: %s:%i.\n", p_function, (p_message && p_message[0]) ? p_message : p_error, p_file, p_line);
		}
	}

	_global_lock();
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		l->errfunc(l->userdata, p_function, p_file, p_line, p_error, p_message, p_type);
		l = l->next;
	}
	_global_unlock();
}

void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const char *p_message, bool p_fatal) {
	// Both names are source text of a guard, so their length is bounded; the
	// buffer still truncates safely rather than overflow.
	char buf[1024];
	snprintf(buf, sizeof(buf), "%sIndex %s = %" PRId64 " is out of bounds (%s = %" PRId64 ").", p_fatal ? "FATAL: " : "", p_index_str, p_index, p_size_str, p_size);
	_err_print_error(p_function, p_file, p_line, buf, p_message ? p_message : "", ERROR_TYPE_ERROR);
}
