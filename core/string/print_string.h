#ifndef QV_PRINT_STRING_H
#define QV_PRINT_STRING_H

// Ordinary and error output, and the list of print handlers through which
// another component (the remote debugger) sees every printed line.

#include "core/base/logger.h" // _print_line_enabled, _print_error_enabled
#include "core/string/ustring.h"

typedef void (*PrintHandlerFunc)(void *p_userdata, const String &p_string, bool p_error);

// One registered print handler; owned by the registrant.
struct PrintHandlerList {
	PrintHandlerFunc printfunc = nullptr;
	void *userdata = nullptr;
	PrintHandlerList *next = nullptr;
};

// Links the entry at the head of the list.
void add_print_handler(PrintHandlerList *p_handler);
// Unlinks the entry; reports when it is not listed.
void remove_print_handler(PrintHandlerList *p_handler);

// Writes the text as UTF-8 and a line feed through the OS, then hands the text to the print handlers.
void print_line(const String &p_string);
// The same on the error output.
void print_error(const String &p_string);
// print_line, but only when the OS runs in verbose mode.
void print_verbose(const String &p_string);

#endif // QV_PRINT_STRING_H
