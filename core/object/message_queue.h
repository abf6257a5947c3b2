#ifndef QV_MESSAGE_QUEUE_H
#define QV_MESSAGE_QUEUE_H

// MessageQueue: the single queue of deferred work addressed to objects by
// instance id (method calls, property sets, notifications, native
// callbacks), run in queue order by flush on the flushing thread. Targets
// freed in the meantime are skipped. All messages live back to back in one
// byte buffer allocated once at creation; a message that would not leave
// the buffer strictly below capacity is refused. Every push is a message of
// its own, with its own bytes, so a full queue refuses a redraw request as
// it refuses any call. Any thread may queue; one lock (QueueLock) guards
// the buffer; the flush runs the messages without it, so running messages
// may queue (their messages join the running flush).

#include "core/object/object.h"
#include "core/object/queue_lock.h"
#include "core/variant/variant.h"

#include <atomic>
#include <thread>

class MessageQueue {
public:
	enum {
		// Space accounting of one message: header plus one slot per value.
		HEADER_SIZE = 24,
		VALUE_SIZE = 24,
	};

	// A native function run on a live target in queue order with the other
	// messages: the cheap form of a deferred call without arguments that the
	// engine makes very often (a canvas item's redraw), with no name to look
	// up per call. It takes the room of that call and counts as it in the
	// statistics and in a refused push, under name. The descriptor has
	// static storage: messages hold it by pointer.
	struct Callback {
		void (*run)(Object *p_target);
		const char *name;
	};

private:
	enum {
		TYPE_CALL,
		TYPE_NOTIFICATION,
		TYPE_SET,
		TYPE_CALLBACK,
		FLAG_SHOW_ERROR = 1 << 14,
		FLAG_MASK = FLAG_SHOW_ERROR - 1,
		LOOKAHEAD = 8, // messages whose target lookup the flush starts early
	};

	// Values follow the header directly; args is 32 bits wide so that
	// notification codes and argument counts are never truncated.
	struct Message {
		ObjectID instance_id;
		union {
			StringName target; // TYPE_CALL and TYPE_SET: the method or property name
			const Callback *callback; // TYPE_CALLBACK
		}; // nothing for a notification; the member in use is made and destroyed by hand
		uint32_t type; // TYPE_* plus FLAG_SHOW_ERROR
		int32_t args; // values for a call, 1 for a set, the code for a notification; 0 for a callback

		Message() {}
		~Message() {}
		int kind() const { return type & FLAG_MASK; }
		bool has_name() const { return kind() == TYPE_CALL || kind() == TYPE_SET; }
		// The values that follow the header.
		int value_count() const { return has_name() ? args : 0; }
		Variant *values() { return (Variant *)(this + 1); }
		// Destroys the values and gives the name back, leaving the header
		// with the empty name (no callback), still walkable.
		void release();
	};
	static_assert(sizeof(Message) == HEADER_SIZE, "the header takes one 24-byte slot");
	static_assert(sizeof(Variant) == VALUE_SIZE, "values take 24-byte slots");

	QueueLock lock; // guards the buffer and the runs; the holder may take it again
	uint8_t *buffer = nullptr; // capacity bytes, or null for a zero capacity
	uint32_t buffer_end = 0; // bytes in use; written under the lock
	std::atomic<uint32_t> published_end{ 0 }; // buffer_end once the message below it is complete; read by the flush without the lock
	uint32_t buffer_max_used = 0; // largest use seen at a flush start
	uint32_t buffer_size = 0; // capacity in bytes
	bool flushing = false; // under the lock
	std::thread::id flushing_thread; // the thread of the running flush; under the lock

	static MessageQueue *singleton;

	// Makes the messages written so far visible to the flush; last step of a push.
	void _publish() { published_end.store(buffer_end, std::memory_order_release); }
	// Runs one message on its target when the target still lives, then
	// releases it.
	void _run(Message *p_message);
	// Whether a message of p_values values fits; prints the diagnostics when it does not.
	bool _fits(int p_values) const;
	// The header of a new message at the end of the buffer (room checked).
	Message *_append(ObjectID p_id, uint32_t p_type, int32_t p_args);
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
	// Queues p_callback->run(target) (p_callback with static storage).
	Error push_callback(ObjectID p_id, const Callback *p_callback);

	// Runs every queued message, including those queued while it runs.
	void flush();
	// Prints a summary of the messages in the buffer. During a flush on this
	// thread (a running message's refused push) that is all of them from the
	// buffer's start: those that ran (under the empty name), the running one
	// and those waiting. During a flush on another thread none are read, and
	// only the total is printed.
	void statistics();

	// Bytes in use and the largest use seen at a flush start.
	uint32_t get_used() const { return buffer_end; }
	uint32_t get_max_buffer_usage() const { return buffer_max_used; }

	// A queue of p_size_kb KiB that becomes the singleton (reported when one exists).
	explicit MessageQueue(int p_size_kb = 4096);
	~MessageQueue();
};

#endif // QV_MESSAGE_QUEUE_H
