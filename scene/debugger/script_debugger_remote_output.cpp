// The remote debugger's forwarding of printed text, error reports and
// script messages: any thread queues (within per-second limits), the main
// thread's flush writes.

#include "scene/debugger/script_debugger_remote.h"

#include "core/os/os.h"

void ScriptDebuggerRemote::_advance_window(bool p_error_path) {
	const uint64_t now = OS::get_singleton()->get_ticks_usec() / 1000;
	// The time since the last call, from either the print or the error path, adds up in
	// print_window_msec until it passes 1000. Steps of 600 and 500 ms make 1100, so the second
	// call starts a new window; a sum of exactly 1000 does not.
	print_window_msec += now - last_print_msec;
	last_print_msec = now;
	if (print_window_msec <= 1000) {
		return;
	}
	print_window_msec = 0;
	if (p_error_path) {
		errors_this_second = warnings_this_second = dropped_errors = dropped_warnings = 0;
		errors_noticed = warnings_noticed = false;
	} else {
		chars_this_second = 0;
	}
}

void ScriptDebuggerRemote::_print_handler(void *p_this, const String &p_string, bool p_error) {
	ScriptDebuggerRemote *self = (ScriptDebuggerRemote *)p_this;
	self->_advance_window(false);
	// The part of the string that still fits. With a limit of 100 and 90 characters used, a
	// 30-character string keeps its first 10. The inner MAX stops a used-up allowance from going
	// negative, and an empty string passes the test below.
	const int allowed = MIN(MAX(self->max_chars_per_second - self->chars_this_second, 0), p_string.length());
	if (allowed == 0 && p_string.length() > 0) {
		return;
	}
	String text = allowed < p_string.length() ? p_string.substr(0, allowed) : p_string;
	self->chars_this_second += allowed;
	// Once the count reaches the limit, later non-empty prints get an allowance of 0 and return
	// above, so they do not queue the overflow notice again until the count is reset.
	const bool full = self->chars_this_second >= self->max_chars_per_second;

	MutexLock lock(self->queue_mutex);
	// _get_output holds this mutex for the whole flush, so the flag is seen set here by the
	// flushing thread itself, re-entering from a write. That takes a mutex its owner can lock
	// again.
	if (self->flushing_output || !self->tcp_client->is_connected_to_host()) {
		return;
	}
	if (full) {
		text += "[...]";
	}
	self->output_queue.push_back({ text, p_error ? 1 : 0 });
	if (full) {
		self->output_queue.push_back({ "[output overflow, print less text!]", 1 });
	}
}

void ScriptDebuggerRemote::_err_handler(void *p_this, const char *p_func, const char *p_file, int p_line, const char *p_err, const char *p_descr, ErrorHandlerType p_type) {
	if (p_type == ERROR_TYPE_SCRIPT) {
		return; // the languages report their own errors through send_error
	}
	Vector<ScriptLanguage::StackInfo> stack;
	// The first language with a non-empty stack supplies the trace, and the rest are not asked. If
	// none has one, the error goes out with an empty call stack.
	for (int i = 0; i < ScriptServer::get_language_count() && stack.empty(); i++) {
		stack = ScriptServer::get_language(i)->debug_get_current_stack_info();
	}
	((ScriptDebuggerRemote *)p_this)->send_error(p_func, p_file, p_line, p_err, p_descr, p_type, stack);
}

// Splits the tick count into clock fields: 3725045 ms becomes 1 h, 2 min, 5 s and 45 ms. Hours are
// not wrapped at 24.
void ScriptDebuggerRemote::_stamp(OutputError &r_err) const {
	const uint32_t t = OS::get_singleton()->get_ticks_msec();
	r_err.hr = t / 3600000;
	r_err.min = (t / 60000) % 60;
	r_err.sec = (t / 1000) % 60;
	r_err.msec = t % 1000;
}

void ScriptDebuggerRemote::send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack) {
	OutputError oe;
	oe.error = p_err;
	oe.error_descr = p_descr;
	oe.source_file = p_file;
	oe.source_func = p_func;
	oe.source_line = p_line;
	oe.warning = p_type == ERROR_TYPE_WARNING;
	_stamp(oe);
	_advance_window(true);
	// The stack is flattened to three entries a frame (file, function, line), so two frames give
	// six entries. _get_output sends them in this order.
	for (int i = 0; i < p_stack.size(); i++) {
		oe.callstack.push_back(p_stack[i].file);
		oe.callstack.push_back(p_stack[i].func);
		oe.callstack.push_back(p_stack[i].line);
	}
	int &reported = oe.warning ? warnings_this_second : errors_this_second;
	reported++;

	MutexLock lock(queue_mutex);
	if (flushing_output || !tcp_client->is_connected_to_host()) {
		return;
	}
	// The count was raised before this test, so with a limit of 100 the 100th report is queued and
	// the 101st is only counted. A dropped count above zero makes _get_output queue its notice.
	if (reported > (oe.warning ? max_warnings_per_second : max_errors_per_second)) {
		(oe.warning ? dropped_warnings : dropped_errors)++;
	} else {
		error_queue.push_back(oe);
	}
}

void ScriptDebuggerRemote::send_message(const String &p_message, const Array &p_args) {
	MutexLock lock(queue_mutex);
	if (flushing_output || !tcp_client->is_connected_to_host()) {
		return;
	}
	// The limit is on the queue's length, not on time: room returns when _get_output empties the
	// queue.
	if (script_messages.size() < max_messages_per_frame) {
		script_messages.push_back({ p_message, p_args });
	} else {
		dropped_messages++;
	}
}

void ScriptDebuggerRemote::_get_output() {
	MutexLock lock(queue_mutex);
	// What the writes themselves report while flushing_output is set is
	// dropped: queuing it would feed the flush forever.
	if (!output_queue.empty()) {
		flushing_output = true;
		_put_value("output");
		// The count goes out before the lines. It stays true during the loop because other threads
		// wait on the mutex and prints from the writes themselves are dropped.
		_put_value(output_queue.size());
		while (!output_queue.empty()) {
			Array line;
			line.push_back(output_queue.front()->get().message);
			line.push_back(output_queue.front()->get().type);
			_put_value(line);
			output_queue.erase(output_queue.front());
		}
		flushing_output = false;
	}
	if (dropped_messages > 0) {
		// Pushed straight into the queue, past the limit of send_message, so the notice still fits
		// when the queue is full and follows the messages that were kept.
		script_messages.push_back({ "Too many messages! " + itos(dropped_messages) + " messages were dropped.", Array() });
		dropped_messages = 0;
	}
	while (!script_messages.empty()) {
		flushing_output = true;
		_put_message("message:" + script_messages.front()->get().name, script_messages.front()->get().arguments);
		script_messages.erase(script_messages.front());
		flushing_output = false;
	}
	static const struct {
		const char *error;
		const char *descr;
		bool warning;
	} notices[] = {
		{ "TOO_MANY_ERRORS", "Too many errors! Ignoring errors for up to 1 second.", false },
		{ "TOO_MANY_WARNINGS", "Too many warnings! Ignoring warnings for up to 1 second.", true },
	};
	for (const auto &n : notices) {
		// Once per window, however many were dropped before this flush: a
		// burst that drops two or more within one frame (a failing loop)
		// would otherwise lose them without any notice to the tool.
		bool &noticed = n.warning ? warnings_noticed : errors_noticed;
		if ((n.warning ? dropped_warnings : dropped_errors) > 0 && !noticed) {
			noticed = true;
			OutputError oe;
			_stamp(oe);
			oe.error = n.error;
			oe.error_descr = n.descr;
			oe.warning = n.warning;
			error_queue.push_back(oe);
		}
	}
	while (!error_queue.empty()) {
		flushing_output = true;
		const OutputError &oe = error_queue.front()->get();
		Array head;
		for (const Variant &v : { Variant(oe.hr), Variant(oe.min), Variant(oe.sec), Variant(oe.msec), Variant(oe.source_func), Variant(oe.source_file), Variant(oe.source_line), Variant(oe.error), Variant(oe.error_descr), Variant(oe.warning) }) {
			head.push_back(v);
		}
		_put_value("error");
		// Counts the values that follow: the head array, the call stack's size and its entries.
		// Two frames make 6 + 2 = 8.
		_put_value(oe.callstack.size() + 2);
		_put_value(head);
		_put_value(oe.callstack.size());
		for (int i = 0; i < oe.callstack.size(); i++) {
			_put_value(oe.callstack[i]);
		}
		// oe refers into the element erased here, so it must not be used after this line.
		error_queue.erase(error_queue.front());
		flushing_output = false;
	}
}
