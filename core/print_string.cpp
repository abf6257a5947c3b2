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

	ERR_FAIL_COND(l == NULL); // NULL, so the report reads "l == __null"
}

static void _call_print_handlers(const char *p_text, bool p_error) {
	_global_lock();
	PrintHandlerList *l = print_handler_list;
	while (l) {
		l->printfunc(l->userdata, p_text, p_error);
		l = l->next;
	}
	_global_unlock();
}

void print_line(const char *p_text) {
	if (!_print_line_enabled) {
		return;
	}
	if (OS::get_singleton()) {
		OS::get_singleton()->print("%s\n", p_text);
	}
	_call_print_handlers(p_text, false);
}

void print_error(const char *p_text) {
	if (!_print_error_enabled) {
		return;
	}
	if (OS::get_singleton()) {
		OS::get_singleton()->printerr("%s\n", p_text);
	}
	_call_print_handlers(p_text, true);
}

void print_verbose(const char *p_text) {
	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		print_line(p_text);
	}
}
