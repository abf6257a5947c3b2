#include "core/string/print_string.h"

#include "core/base/error_macros.h"
#include "core/base/handler_list.h"
#include "core/base/mutex.h"
#include "core/base/os_core.h"

// The String forms of the error reports (declared beside the others in
// error_macros.h): the text is passed on as UTF-8.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error.utf8().get_data(), "", p_type);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, ErrorHandlerType p_type) {
	_err_print_error(p_function, p_file, p_line, p_error, p_message.utf8().get_data(), p_type);
}

static PrintHandlerList *print_handler_list = nullptr;

void add_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	handler_list_push_front(print_handler_list, p_handler);
	_global_unlock();
}

void remove_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	PrintHandlerList *l = handler_list_remove(print_handler_list, p_handler) ? p_handler : nullptr;
	_global_unlock();

	ERR_FAIL_COND(l == NULL); // NULL, so the report reads "l == __null"
}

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
	if (OSCore::get_singleton()) {
		OSCore::get_singleton()->print("%s\n", p_string.utf8().get_data());
	}
	_call_print_handlers(p_string, false);
}

void print_error(const String &p_string) {
	if (!_print_error_enabled) {
		return;
	}
	if (OSCore::get_singleton()) {
		OSCore::get_singleton()->printerr("%s\n", p_string.utf8().get_data());
	}
	_call_print_handlers(p_string, true);
}

void print_verbose(const String &p_string) {
	if (OSCore::get_singleton() && OSCore::get_singleton()->is_stdout_verbose()) {
		print_line(p_string);
	}
}
