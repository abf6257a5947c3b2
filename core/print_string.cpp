/*
 * Sends printed text to the OS output and then to a linked list of handlers guarded by the global
 * lock. Handlers link through their own next field, so adding one allocates nothing, and a handler
 * has to stay alive until it is removed.
 */
#include "core/print_string.h"

#include "core/error_macros.h"
#include "core/os/mutex.h"
#include "core/os/os.h"

bool _print_line_enabled = true;
bool _print_error_enabled = true;

static PrintHandlerList *print_handler_list = nullptr;

void add_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	p_handler->next = print_handler_list;
	print_handler_list = p_handler;
	_global_unlock();
}

void remove_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	PrintHandlerList *prev = nullptr;
	PrintHandlerList *l = print_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				print_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
	_global_unlock();

	// A null l means the walk reached the end without finding the handler.
	ERR_FAIL_COND(l == NULL); // NULL, so the report reads "l == __null"
}

// Handlers run with the global lock held, which keeps other threads from changing the list during
// the walk but makes them wait for a slow handler.
static void _call_print_handlers(const String &p_string, bool p_error) {
	_global_lock();
	PrintHandlerList *l = print_handler_list;
	while (l) {
		l->printfunc(l->userdata, p_string, p_error);
		l = l->next;
	}
	_global_unlock();
}

void print_line(const String &p_string) {
	if (!_print_line_enabled) {
		return;
	}
	if (OS::get_singleton()) {
		OS::get_singleton()->print("%s\n", _string_utf8_for_output(p_string).get_data());
	}
	_call_print_handlers(p_string, false);
}

void print_error(const String &p_string) {
	if (!_print_error_enabled) {
		return;
	}
	if (OS::get_singleton()) {
		OS::get_singleton()->printerr("%s\n", _string_utf8_for_output(p_string).get_data());
	}
	_call_print_handlers(p_string, true);
}

void print_verbose(const String &p_string) {
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		print_line(p_string);
	}
}
