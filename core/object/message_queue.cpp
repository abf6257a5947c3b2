#include "core/object/message_queue.h"

#include "core/templates/map.h"
#include "core/object/object_connection.h"
#include "core/string/print_string.h"


MessageQueue *MessageQueue::singleton = nullptr;

MessageQueue::MessageQueue(int p_size_kb) {
	ERR_FAIL_COND(singleton != NULL);
	singleton = this;
	// Positions in the buffer are 32-bit: a larger setting is held to the
	// largest buffer they can address instead of wrapping to a small one. A
	// negative one is taken as the 32-bit byte count it makes (-1 is 4 GiB
	// less 1 KiB), so the queue still works.
	const uint64_t max_kb = UINT32_MAX / 1024;
	buffer_size = p_size_kb >= 0 ? uint32_t(MIN((uint64_t)p_size_kb, max_kb) * 1024) : uint32_t(uint64_t(int64_t(p_size_kb) * 1024));
	if (buffer_size) {
		buffer = (uint8_t *)Memory::alloc_static(buffer_size);
	}
}

MessageQueue::~MessageQueue() {
	uint32_t read_pos = 0;
	while (read_pos < buffer_end) {
		Message *message = (Message *)&buffer[read_pos];
		read_pos += HEADER_SIZE + VALUE_SIZE * message->value_count();
		message->release();
	}
	if (singleton == this) {
		singleton = nullptr;
	}
	if (buffer) {
		Memory::free_static(buffer);
	}
}

void MessageQueue::Message::release() {
	Variant *v = values();
	for (int i = 0, n = value_count(); i < n; i++) {
		v[i].~Variant();
	}
	// The header stays readable after its message ran: the statistics of a
	// running flush walk every message from the buffer's start, and one that
	// ran counts under the empty name it was left with.
	if (has_name()) {
		target.~StringName();
		memnew_placement(&target, StringName);
	} else if (kind() == TYPE_CALLBACK) {
		callback = nullptr;
	}
}

MessageQueue::Message *MessageQueue::_append(ObjectID p_id, uint32_t p_type, int32_t p_args) {
	Message *msg = memnew_placement(&buffer[buffer_end], Message);
	msg->instance_id = p_id;
	msg->type = p_type;
	msg->args = p_args;
	buffer_end += HEADER_SIZE;
	return msg;
}

bool MessageQueue::_fits(int p_values) const {
	uint64_t room_needed = uint64_t(HEADER_SIZE) + uint64_t(VALUE_SIZE) * uint64_t(p_values);
	return uint64_t(buffer_end) + room_needed < uint64_t(buffer_size);
}

void MessageQueue::_print_refused(const char *p_what, const String &p_detail, ObjectID p_id) const {
	print_line(String(p_what) + p_detail + " target ID: " + itos(p_id));
}

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error) {
	QueueLockHold hold(lock);
	// A negative count would make the room it needs wrap to none: the call
	// would be queued with a count whose values take no room, and the flush,
	// stepping by that size, would read the same message for ever.
	ERR_FAIL_COND_V(p_argcount < 0, ERR_INVALID_PARAMETER);

	if (!_fits(p_argcount)) {
		Object *obj = ObjectDB::get_instance(p_id);
		_print_refused("Failed method: ", (obj ? obj->get_class() : String()) + ":" + String(p_method), p_id);
		statistics();
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}

	Message *msg = _append(p_id, TYPE_CALL | (p_show_error ? FLAG_SHOW_ERROR : 0), p_argcount);
	memnew_placement(&msg->target, StringName(p_method));

	for (int i = 0; i < p_argcount; i++) {
		memnew_placement(&buffer[buffer_end], Variant(*p_args[i]));
		buffer_end += VALUE_SIZE;
	}
	_publish();
	return OK;
}

Error MessageQueue::push_call(ObjectID p_id, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	const Variant *argptr[5] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };
	int argc = count_leading_values(argptr, 5);
	return push_call(p_id, p_method, argptr, argc, false);
}

Error MessageQueue::push_call(Object *p_object, const StringName &p_method, const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5) {
	return push_call(p_object->get_instance_id(), p_method, p_arg1, p_arg2, p_arg3, p_arg4, p_arg5);
}

Error MessageQueue::push_set(ObjectID p_id, const StringName &p_prop, const Variant &p_value) {
	QueueLockHold hold(lock);

	if (!_fits(1)) {
		Object *obj = ObjectDB::get_instance(p_id);
		_print_refused("Failed set: ", (obj ? obj->get_class() : String()) + ":" + String(p_prop), p_id);
		statistics();
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}

	Message *msg = _append(p_id, TYPE_SET, 1);
	memnew_placement(&msg->target, StringName(p_prop));

	memnew_placement(&buffer[buffer_end], Variant(p_value));
	buffer_end += VALUE_SIZE;
	_publish();
	return OK;
}

Error MessageQueue::push_notification(ObjectID p_id, int p_notification) {
	QueueLockHold hold(lock);
	ERR_FAIL_COND_V(p_notification < 0, ERR_INVALID_PARAMETER);

	if (!_fits(0)) {
		_print_refused("Failed notification: ", itos(p_notification), p_id);
		statistics();
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}

	_append(p_id, TYPE_NOTIFICATION, p_notification); // the full code: nothing is truncated
	_publish();
	return OK;
}

Error MessageQueue::push_callback(ObjectID p_id, const Callback *p_callback) {
	QueueLockHold hold(lock);
	ERR_FAIL_NULL_V(p_callback, ERR_INVALID_PARAMETER);

	if (!_fits(0)) {
		Object *obj = ObjectDB::get_instance(p_id);
		_print_refused("Failed method: ", (obj ? obj->get_class() : String()) + ":" + String(p_callback->name), p_id);
		statistics();
		// Reported as the refused call it stands for.
		_err_print_error("push_call", __FILE__, __LINE__, "Method failed. Returning: ERR_OUT_OF_MEMORY");
		return ERR_OUT_OF_MEMORY;
	}

	_append(p_id, TYPE_CALLBACK, 0)->callback = p_callback; // the room of a call without arguments
	_publish();
	return OK;
}

void MessageQueue::statistics() {
	Map<StringName, int> set_count;
	Map<int, int> notify_count;
	Map<StringName, int> call_count;
	int null_count = 0;

	QueueLockHold hold(lock);
	// A flush on another thread takes its messages without the lock and
	// releases each one after it ran, also without it: any header, the ones
	// not taken yet too, may be written under the walk, and the name it holds
	// freed. None is read then, and the total is printed alone.
	const bool flushed_elsewhere = flushing && flushing_thread != std::this_thread::get_id();
	const uint32_t walk_end = flushed_elsewhere ? 0 : buffer_end;
	uint32_t read_pos = 0;
	while (read_pos < walk_end) {
		Message *message = (Message *)&buffer[read_pos];
		if (ObjectDB::get_instance(message->instance_id) == nullptr) {
			print_line("Object was deleted while awaiting a callback");
			null_count++;
		} else {
			switch (message->kind()) {
				case TYPE_CALL:
					call_count[message->target]++;
					break;
				case TYPE_CALLBACK:
					call_count[message->callback ? StringName(message->callback->name) : StringName()]++;
					break;
				case TYPE_NOTIFICATION:
					notify_count[message->args]++;
					break;
				case TYPE_SET:
					set_count[message->target]++;
					break;
			}
		}
		read_pos += HEADER_SIZE + VALUE_SIZE * message->value_count();
	}

	print_line("TOTAL BYTES: " + itos(buffer_end));
	print_line("NULL count: " + itos(null_count));
	for (Map<StringName, int>::Element *E = set_count.front(); E; E = E->next()) {
		print_line("SET " + String(E->key()) + ": " + itos(E->value()));
	}
	for (Map<StringName, int>::Element *E = call_count.front(); E; E = E->next()) {
		print_line("CALL " + String(E->key()) + ": " + itos(E->value()));
	}
	for (Map<int, int>::Element *E = notify_count.front(); E; E = E->next()) {
		print_line("NOTIFY " + itos(E->key()) + ": " + itos(E->value()));
	}
}

void MessageQueue::_call_function(Object *p_target, const StringName &p_func, const Variant *p_args, int p_argcount, bool p_show_error) {
	// A message may carry as many arguments as the buffer holds: long lists go
	// on the heap rather than in one stack block that could overflow the stack.
	enum { MAX_STACK_ARGS = 16 };
	const Variant *stack_args[MAX_STACK_ARGS];
	Vector<const Variant *> heap_args;
	const Variant **argptrs = p_argcount ? stack_args : nullptr; // no arguments: no array
	if (p_argcount > MAX_STACK_ARGS) {
		heap_args.resize(p_argcount);
		argptrs = heap_args.ptrw();
	}
	for (int i = 0; i < p_argcount; i++) {
		argptrs[i] = &p_args[i];
	}

	Variant::CallError ce;
	p_target->call(p_func, argptrs, p_argcount, ce);
	if (p_show_error && ce.error != Variant::CallError::CALL_OK) {
		ERR_PRINT("Error calling deferred method: " + Variant::get_call_error_text(p_target, p_func, argptrs, p_argcount, ce) + ".");
	}
}

void MessageQueue::flush() {
	{
		QueueLockHold hold(lock);
		if (buffer_end > buffer_max_used) {
			buffer_max_used = buffer_end; // under the lock: pushers on other threads write buffer_end
		}
		ERR_FAIL_COND(flushing); // a flush from inside a flushed message runs nothing
		flushing = true;
		flushing_thread = std::this_thread::get_id();
	}

	// The messages run without the lock: the buffer never moves, pushers
	// write only past the published end, and nothing before it is rewritten
	// until the reset, which waits for the lock and a last look at the end.
	// Messages queued while flushing (by the messages too) run in this flush.
	uint32_t read_pos = 0;
	while (true) {
		const uint32_t end = published_end.load(std::memory_order_acquire);
		if (read_pos == end) {
			QueueLockHold hold(lock);
			if (read_pos == buffer_end) {
				buffer_end = 0;
				published_end.store(0, std::memory_order_relaxed);
				flushing = false;
				return;
			}
			continue;
		}
		// The targets of the next few messages are asked for ahead: a long
		// run of messages to scattered objects waits on memory otherwise.
		uint32_t ahead_pos = read_pos;
		int ahead = 0;
		while (read_pos < end) {
			for (; ahead < LOOKAHEAD && ahead_pos < end; ahead++) {
				const Message *next = (const Message *)&buffer[ahead_pos];
				ObjectDB::prefetch_instance(next->instance_id);
				ahead_pos += HEADER_SIZE + VALUE_SIZE * next->value_count();
			}
			Message *message = (Message *)&buffer[read_pos];
			read_pos += HEADER_SIZE + VALUE_SIZE * message->value_count();
			ahead--;
			_run(message);
		}
	}
}

void MessageQueue::_run(Message *p_message) {
	Object *target = ObjectDB::get_instance(p_message->instance_id);
	if (target != nullptr) {
		switch (p_message->kind()) {
			case TYPE_CALL: {
				_call_function(target, p_message->target, p_message->values(), p_message->args, p_message->type & FLAG_SHOW_ERROR);
			} break;
			case TYPE_NOTIFICATION: {
				target->notification(p_message->args);
			} break;
			case TYPE_SET: {
				target->set(p_message->target, p_message->values()[0]);
			} break;
			case TYPE_CALLBACK: {
				p_message->callback->run(target);
			} break;
		}
	}
	p_message->release();
}
