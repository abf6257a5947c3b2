/*
 * Turns a failed check into a report and a way out of the function that made it. The guards are
 * macros because return, continue and break have to act in the caller's own body, and because
 * __FILE__, __LINE__ and FUNCTION_STR have to name the place of the check. In their names, _V adds
 * a value to return and _MSG a text of the caller's, which travels beside the quoted source text
 * as p_message. The index guards go through _err_print_index_error, which formats the numbers and
 * then joins the others in _err_print_error. Registered handlers form one process-wide list.
 */
#ifndef QV_ERROR_MACROS_H
#define QV_ERROR_MACROS_H

// Error reports and guard checks.
//
// Every precondition in the engine is checked by one of the guard macros
// below. A failed guard hands a report to _err_print_error, which passes it
// first to the OS singleton's loggers and then, under the global lock, to
// every registered error handler (newest first); the guard then takes its
// stated way out (return, continue, break) or, for the CRASH_ forms, stops
// the process at once with a trap.
//
// The report texts are built at compile time from the literal source text of
// the checked expression and of the returned value, so a passing guard costs
// one test and a failing one no formatting (but for the index message).
// Expressions are macro-expanded before they are quoted, as in
// "Condition \"!mem\" is true. Returned: __null".

#include "core/base/typedefs.h"

// A declaration is enough for the reference parameters below and spares this widely usable header
// the string header.
class String;

// Kind of a report; the loggers' labels follow the same order.
enum ErrorHandlerType : int {
	// The numeric values matter: _err_print_error casts them straight to Logger::ErrorType, so an
	// entry added or moved here needs the same change there, or reports get the wrong label.
	ERROR_TYPE_ERROR, // failed guards, error prints (the default)
	ERROR_TYPE_WARNING, // warnings, deprecation notices
	ERROR_TYPE_SCRIPT, // errors reported by a script language
	ERROR_TYPE_SHADER, // shader compile errors of the GL drivers
};

// Called with the global lock held, so slow work in a handler holds up whoever waits for that
// lock. p_error is the engine's text and p_message the caller's, which is an empty string when the
// guard had none. Copy any text that has to outlive the call: for an index report p_error points
// into a stack buffer of _err_print_index_error.
typedef void (*ErrorHandlerFunc)(void *p_userdata, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type);

// One registered error handler. The registrant owns it and keeps it alive
// while it is registered; the list only links it.
struct ErrorHandlerList {
	// Set this before registering the entry: the report loop calls it without a null test.
	ErrorHandlerFunc errfunc = nullptr;
	// Handed back unchanged as the first argument of errfunc; the list does not look at it or free
	// it.
	void *userdata = nullptr;
	// The report loop reads this after errfunc has returned, so an entry must not be freed from
	// inside its own callback. There is one link per entry, so each registration needs an entry of
	// its own.
	ErrorHandlerList *next = nullptr; // following entry, or null
};

// Links the entry at the head of the list (so handlers run newest first).
void add_error_handler(ErrorHandlerList *p_handler);
// Unlinks the entry (matched by address); an entry that is not listed is ignored.
void remove_error_handler(ErrorHandlerList *p_handler);

// The report: loggers first, then the handlers under the global lock.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_message, ErrorHandlerType p_type = ERROR_TYPE_ERROR);
// Passes on with an empty message. The type of the fifth argument selects the overload: an
// ErrorHandlerType lands here, a text lands in the form with p_message.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type = ERROR_TYPE_ERROR);
// String forms: the text is passed on as UTF-8.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorHandlerType p_type = ERROR_TYPE_ERROR);
// Lets the m_msg of a condition or null guard be a String as well as a literal, while the quoted
// check stays a plain literal.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, const String &p_message, ErrorHandlerType p_type = ERROR_TYPE_ERROR);
// "Index <index text> = <index> is out of bounds (<size text> = <size>)." with "FATAL: " in front when p_fatal.
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, const char *p_message = "", bool p_fatal = false);

// The function a report names: the enclosing one, unless a function split
// off from a longer one says with QV_REPORTS_AS("caller") (at the top of its
// body) that its reports are its caller's.
constexpr const char *qv_reports_as = nullptr;
// Declares a local that hides the null constant above for the rest of the block, so a guard placed
// before it would still report its own function. With QV_REPORTS_AS("load") at the top of a
// helper, a failed guard in that helper is reported as coming from load. The name has to be a
// compile-time constant; QV_REPORTS_FOR takes a run-time pointer.
#define QV_REPORTS_AS(m_function) static constexpr const char *qv_reports_as = m_function
// A helper shared by several callers names the one it runs for, passed in
// (p_function, a static string): QV_REPORTS_FOR(p_function).
#define QV_REPORTS_FOR(m_function) const char *const qv_reports_as = m_function
// Ordinary name lookup finds the nearest qv_reports_as: the local one if the body declares it,
// otherwise the null constant, which selects __FUNCTION__. A null pointer given to QV_REPORTS_FOR
// falls back in the same way.
#define FUNCTION_STR (qv_reports_as ? qv_reports_as : __FUNCTION__)

// Stops the process at once, without clean-up.
#define GENERATE_TRAP() __builtin_trap()

/* Index guards */

#define ERR_FAIL_INDEX(m_index, m_size)                                                                              \
	do {                                                                                                             \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                      \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, QV_STR(m_index), QV_STR(m_size)); \
			return;                                                                                                  \
		}                                                                                                            \
	} while (0)

// Keep side effects out of the arguments: a passing check evaluates m_index twice, and one that is
// too large evaluates it a third time for the report, so i++ would advance more than once. m_msg
// goes to a const char * parameter; the index report has no String overload as _err_print_error
// has.
#define ERR_FAIL_INDEX_MSG(m_index, m_size, m_msg)                                                                          \
	do {                                                                                                                    \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                             \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, QV_STR(m_index), QV_STR(m_size), m_msg); \
			return;                                                                                                         \
		}                                                                                                                   \
	} while (0)

// The valid range is 0 to m_size - 1, so with a size of 0 each index fails. A caller that also
// accepts the end position passes size + 1, as Array::insert does: with 3 elements the limit is 4,
// so position 3 passes and 4 fails. m_retval is evaluated on failure alone, after the report, and
// its text is not part of the report.
#define ERR_FAIL_INDEX_V(m_index, m_size, m_retval)                                                                  \
	do {                                                                                                             \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                      \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, QV_STR(m_index), QV_STR(m_size)); \
			return m_retval;                                                                                         \
		}                                                                                                            \
	} while (0)

// With p_idx = 5 and count = 5 the test 5 >= 5 fails the guard, and the report reads "Index p_idx
// = 5 is out of bounds (count = 5)." The names are the argument texts as written at the call, the
// numbers their values, and m_msg follows as the separate message.
#define ERR_FAIL_INDEX_V_MSG(m_index, m_size, m_retval, m_msg)                                                              \
	do {                                                                                                                    \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                             \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, QV_STR(m_index), QV_STR(m_size), m_msg); \
			return m_retval;                                                                                                \
		}                                                                                                                   \
	} while (0)

// Leaves out the test below zero, which can't be true for an unsigned index and can draw compiler
// warnings. The index must really be unsigned: a signed -1 against a signed size of 10 would pass,
// since -1 >= 10 is false. A -1 already converted to uint32_t is 4294967295 and is caught by the
// upper limit.
#define ERR_FAIL_UNSIGNED_INDEX(m_index, m_size)                                                                     \
	do {                                                                                                             \
		if (unlikely((m_index) >= (m_size))) {                                                                       \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, QV_STR(m_index), QV_STR(m_size)); \
			return;                                                                                                  \
		}                                                                                                            \
	} while (0)

// The report takes both numbers as int64_t, so a 64-bit index above INT64_MAX is caught correctly
// but printed as negative: the largest uint64_t shows as -1.
#define ERR_FAIL_UNSIGNED_INDEX_V(m_index, m_size, m_retval)                                                         \
	do {                                                                                                             \
		if (unlikely((m_index) >= (m_size))) {                                                                       \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, QV_STR(m_index), QV_STR(m_size)); \
			return m_retval;                                                                                         \
		}                                                                                                            \
	} while (0)

// The report is complete, with loggers and handlers run, before the trap ends the process. The
// true argument puts "FATAL: " in front, and the empty string before it is there to reach that
// last parameter. Code after the guard can count on the index being in range.
#define CRASH_BAD_INDEX(m_index, m_size)                                                                                              \
	do {                                                                                                                              \
		if (unlikely((m_index) < 0 || (m_index) >= (m_size))) {                                                                       \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, QV_STR(m_index), QV_STR(m_size), "", true); \
			GENERATE_TRAP();                                                                                                          \
		}                                                                                                                             \
	} while (0)

// Needs an unsigned index for the same reason as ERR_FAIL_UNSIGNED_INDEX: a negative signed value
// could slip under the single upper test.
#define CRASH_BAD_UNSIGNED_INDEX(m_index, m_size)                                                                                     \
	do {                                                                                                                              \
		if (unlikely((m_index) >= (m_size))) {                                                                                        \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, m_index, m_size, QV_STR(m_index), QV_STR(m_size), "", true); \
			GENERATE_TRAP();                                                                                                          \
		}                                                                                                                             \
	} while (0)

/* Null parameter guards */

#define ERR_FAIL_NULL(m_param)                                                                                \
	do {                                                                                                      \
		if (unlikely(!(m_param))) {                                                                           \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" QV_STR(m_param) "\" is null."); \
			return;                                                                                           \
		}                                                                                                     \
	} while (0)

// m_param is evaluated once, so a call may stand here, but its result is not kept for the code
// that follows. The returned value is not named in the report, unlike in ERR_FAIL_COND_V.
#define ERR_FAIL_NULL_V(m_param, m_retval)                                                                    \
	do {                                                                                                      \
		if (unlikely(!(m_param))) {                                                                           \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" QV_STR(m_param) "\" is null."); \
			return m_retval;                                                                                  \
		}                                                                                                     \
	} while (0)

// The pieces around QV_STR(m_param) are adjacent string literals that the compiler joins into one,
// so no comma may be put between them: it would turn the rest into another argument.
#define ERR_FAIL_NULL_MSG(m_param, m_msg)                                                                            \
	do {                                                                                                             \
		if (unlikely(!(m_param))) {                                                                                  \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" QV_STR(m_param) "\" is null.", m_msg); \
			return;                                                                                                  \
		}                                                                                                            \
	} while (0)

// m_msg sits inside the failing branch, so a message built from several Strings costs nothing
// while the parameter is valid.
#define ERR_FAIL_NULL_V_MSG(m_param, m_retval, m_msg)                                                                \
	do {                                                                                                             \
		if (unlikely(!(m_param))) {                                                                                  \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter \"" QV_STR(m_param) "\" is null.", m_msg); \
			return m_retval;                                                                                         \
		}                                                                                                            \
	} while (0)

/* Condition guards */

#define ERR_FAIL_COND(m_cond)                                                                               \
	do {                                                                                                    \
		if (unlikely(m_cond)) {                                                                             \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true."); \
			return;                                                                                         \
		}                                                                                                   \
	} while (0)

// The condition states the failure, not the requirement, the reverse of assert:
// ERR_FAIL_COND_MSG(width <= 0, ...) leaves the function when width is 0 and goes on when it is 1.
// It is evaluated exactly once, whether it holds or not, so it may contain a call whose effect is
// needed.
#define ERR_FAIL_COND_MSG(m_cond, m_msg)                                                                           \
	do {                                                                                                           \
		if (unlikely(m_cond)) {                                                                                    \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true.", m_msg); \
			return;                                                                                                \
		}                                                                                                          \
	} while (0)

// Array::front() on an empty array reports: Condition "_p->array.size() == 0" is true. Returned:
// Variant(). What follows "Returned:" is the source text of m_retval, not its value, so a variable
// named err is shown as err whatever it holds.
#define ERR_FAIL_COND_V(m_cond, m_retval)                                                                                            \
	do {                                                                                                                             \
		if (unlikely(m_cond)) {                                                                                                      \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Returned: " QV_STR(m_retval)); \
			return m_retval;                                                                                                         \
		}                                                                                                                            \
	} while (0)

// The message does not replace the condition text in the call; both reach the loggers and
// handlers. The stderr fallback used while there is no OS object prints one of them: the message
// if it is not empty, otherwise the condition.
#define ERR_FAIL_COND_V_MSG(m_cond, m_retval, m_msg)                                                                                        \
	do {                                                                                                                                    \
		if (unlikely(m_cond)) {                                                                                                             \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Returned: " QV_STR(m_retval), m_msg); \
			return m_retval;                                                                                                                \
		}                                                                                                                                   \
	} while (0)

// Not wrapped in do ... while (0) like the other guards, because continue would then act on that
// inner loop and the caller's loop would carry on with the bad element. The closing else takes up
// the caller's semicolon and keeps an else written after the guard from binding to this if.
#define ERR_CONTINUE(m_cond)                                                                                            \
	if (unlikely(m_cond)) {                                                                                             \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Continuing."); \
		continue;                                                                                                       \
	} else                                                                                                              \
		((void)0)

// In a for loop the step expression still runs: if element 2 of 5 fails, 3 and 4 are still
// visited. In a while loop, advance before the guard, or the same element is tested again without
// end.
#define ERR_CONTINUE_MSG(m_cond, m_msg)                                                                                        \
	if (unlikely(m_cond)) {                                                                                                    \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Continuing.", m_msg); \
		continue;                                                                                                              \
	} else                                                                                                                     \
		((void)0)

// Bare if/else for the same reason as ERR_CONTINUE: inside a do loop the break would leave just
// that loop. It leaves the innermost loop or switch, so in a switch within a loop the loop goes
// on.
#define ERR_BREAK(m_cond)                                                                                             \
	if (unlikely(m_cond)) {                                                                                           \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Breaking."); \
		break;                                                                                                        \
	} else                                                                                                            \
		((void)0)

// The function continues after the loop, so the code there has to cope with elements that were not
// handled: a failure at index 2 of 5 leaves 2, 3 and 4 undone.
#define ERR_BREAK_MSG(m_cond, m_msg)                                                                                         \
	if (unlikely(m_cond)) {                                                                                                  \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Breaking.", m_msg); \
		break;                                                                                                               \
	} else                                                                                                                   \
		((void)0)

// For states the process can't go on from. "FATAL: " is part of the literal here, while the index
// guards ask for it with p_fatal. The report's type is still ERROR_TYPE_ERROR, so a handler can
// tell a fatal report by that prefix alone.
#define CRASH_COND(m_cond)                                                                                          \
	do {                                                                                                            \
		if (unlikely(m_cond)) {                                                                                     \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition \"" QV_STR(m_cond) "\" is true."); \
			GENERATE_TRAP();                                                                                        \
		}                                                                                                           \
	} while (0)

// Since the trap ends the process without clean-up, m_msg is the last chance to say what was
// wrong; destructors and exit handlers do not run.
#define CRASH_COND_MSG(m_cond, m_msg)                                                                                      \
	do {                                                                                                                   \
		if (unlikely(m_cond)) {                                                                                            \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition \"" QV_STR(m_cond) "\" is true.", m_msg); \
			GENERATE_TRAP();                                                                                               \
		}                                                                                                                  \
	} while (0)

/* Unconditional failures */

#define ERR_FAIL()                                                            \
	do {                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed."); \
		return;                                                               \
	} while (0)

// For a branch that is already known to be wrong, such as the default of a switch. There is no
// condition to quote, so the message is what tells this failure from others in the same function.
// Statements after it in the same block are not reached.
#define ERR_FAIL_MSG(m_msg)                                                          \
	do {                                                                             \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed.", m_msg); \
		return;                                                                      \
	} while (0)

// Says "Returning:" where ERR_FAIL_COND_V says "Returned:", so anything that searches the log for
// these texts has to look for both.
#define ERR_FAIL_V(m_retval)                                                                                \
	do {                                                                                                    \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed. Returning: " QV_STR(m_retval)); \
		return m_retval;                                                                                    \
	} while (0)

// As in the other _V forms, m_retval is evaluated after the report has gone out, so a handler runs
// before any side effect of that expression.
#define ERR_FAIL_V_MSG(m_retval, m_msg)                                                                            \
	do {                                                                                                           \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed. Returning: " QV_STR(m_retval), m_msg); \
		return m_retval;                                                                                           \
	} while (0)

// The trap does not return, so this can end a function of any return type without a value to give
// back.
#define CRASH_NOW()                                                                  \
	do {                                                                             \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Method failed."); \
		GENERATE_TRAP();                                                             \
	} while (0)

// The message may be a literal or a String, as both have an _err_print_error overload.
#define CRASH_NOW_MSG(m_msg)                                                                \
	do {                                                                                    \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Method failed.", m_msg); \
		GENERATE_TRAP();                                                                    \
	} while (0)

/* Prints that do not leave the function */

#define ERR_PRINT(m_string) _err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_string)

// The flag is a static local of this expansion, so two uses of the macro report once each, and it
// stays cleared for the rest of the process. Once it is cleared m_string is no longer evaluated,
// so the text shows the values of the first occurrence.
#define ERR_PRINT_ONCE(m_string)                                              \
	do {                                                                      \
		static bool first_print = true;                                       \
		if (first_print) {                                                    \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_string);     \
			first_print = false;                                              \
		}                                                                     \
	} while (0)

// Expands to a plain call and not to a statement, so it leaves control flow alone and the caller
// adds the semicolon. The type as fifth argument selects the overloads without a message; m_string
// may be a literal or a String.
#define WARN_PRINT(m_string) _err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_string, ERROR_TYPE_WARNING)

// Suits code that runs each frame: a condition met 1,000 times gives one warning. The block around
// the flag keeps its name out of the caller's scope, so several uses can stand in one function.
#define WARN_PRINT_ONCE(m_string)                                                             \
	do {                                                                                      \
		static bool first_print = true;                                                       \
		if (first_print) {                                                                    \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_string, ERROR_TYPE_WARNING); \
			first_print = false;                                                              \
		}                                                                                     \
	} while (0)

// Reported once per call site, however often the site runs.
#define WARN_DEPRECATED                                                                                                                                              \
	do {                                                                                                                                                             \
		static volatile bool warning_shown = false;                                                                                                                  \
		if (!warning_shown) {                                                                                                                                        \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", "", ERROR_TYPE_WARNING); \
			warning_shown = true;                                                                                                                                    \
		}                                                                                                                                                            \
	} while (0)

// The flag belongs to the place where the macro is written, which is normally the deprecated
// method itself. Three different callers of that method therefore share a single warning, and the
// function it names is the method, not the caller. Use m_msg to say what to call instead.
#define WARN_DEPRECATED_MSG(m_msg)                                                                                                                                      \
	do {                                                                                                                                                                \
		static volatile bool warning_shown = false;                                                                                                                     \
		if (!warning_shown) {                                                                                                                                           \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "This method has been deprecated and will be removed in the future.", m_msg, ERROR_TYPE_WARNING); \
			warning_shown = true;                                                                                                                                       \
		}                                                                                                                                                               \
	} while (0)

#endif // QV_ERROR_MACROS_H
