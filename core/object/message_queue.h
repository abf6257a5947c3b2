#ifndef QV_MESSAGE_QUEUE_H
#define QV_MESSAGE_QUEUE_H

// MessageQueue: the single queue of deferred work addressed to objects by
// instance id (method calls, property sets, notifications), run in queue
// order by flush on the flushing thread. Targets freed in the meantime are
// skipped. All messages live back to back in one byte buffer allocated once
// at creation; a message that would not leave the buffer strictly below
// capacity is refused. Any thread may queue; one recursive mutex guards the
// buffer, released while each message runs, so running messages may queue
// (their messages join the running flush).

#include "core/object/object.h"
#include "core/base/mutex.h"
#include "core/variant/variant.h"

class MessageQueue {
public:
	enum {
		// Space accounting of one message: header plus one slot per value.
		HEADER_SIZE = 24,
		VALUE_SIZE = 24,
	};

private:
	enum {
		TYPE_CALL,
		TYPE_NOTIFICATION,
		TYPE_SET,
		FLAG_SHOW_ERROR = 1 << 14,
		FLAG_MASK = FLAG_SHOW_ERROR - 1,
	};

	// Values follow the header directly; args is 32 bits wide so that
	// notification codes and argument counts are never truncated.
	struct Message {
		ObjectID instance_id;
		StringName target; // method or property name; empty for a notification
		uint32_t type; // TYPE_* plus FLAG_SHOW_ERROR
		int32_t args; // values for a call, 1 for a set, the code for a notification
	};
	static_assert(sizeof(Message) == HEADER_SIZE, "the header takes one 24-byte slot");
	static_assert(sizeof(Variant) == VALUE_SIZE, "values take 24-byte slots");

	Mutex *mutex = nullptr; // recursive
	uint8_t *buffer = nullptr; // capacity bytes, or null for a zero capacity
	uint32_t buffer_end = 0; // bytes in use
	uint32_t buffer_max_used = 0; // largest use seen at a flush start
	uint32_t buffer_size = 0; // capacity in bytes
	bool flushing = false;

	static MessageQueue *singleton;

	// Whether a message of p_values values fits; prints the diagnostics when it does not.
	bool _fits(int p_values) const;
	void _print_refused(const char *p_what, const String &p_detail, ObjectID p_id) const;
	void _call_function(Object *p_target, const StringName &p_func, const Variant *p_args, int p_argcount, bool p_show_error);

public:
	// The queue, or null before start-up made it.
	static MessageQueue *get_singleton() { return singleton; }

	// Queues a call; p_show_error reports a failed call when it runs.
	Error push_call(ObjectID p_id, const StringName &p_method, const Variant **p_args, int p_argcount, bool p_show_error = false);
	// Queues a call with the leading non-Nil values of up to five.
	Error push_call(ObjectID p_id, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	Error push_call(Object *p_object, const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	// Queues a property write.
	Error push_set(ObjectID p_id, const StringName &p_prop, const Variant &p_value);
	// Queues a notification; a negative code is refused.
	Error push_notification(ObjectID p_id, int p_notification);

	// Runs every queued message, including those queued while it runs.
	void flush();
	// Prints a summary of the queued messages.
	void statistics();

	// Bytes in use and the largest use seen at a flush start.
	uint32_t get_used() const { return buffer_end; }
	uint32_t get_max_buffer_usage() const { return buffer_max_used; }

	// A queue of p_size_kb KiB that becomes the singleton (reported when one exists).
	explicit MessageQueue(int p_size_kb = 4096);
	~MessageQueue();
};

#endif // QV_MESSAGE_QUEUE_H
