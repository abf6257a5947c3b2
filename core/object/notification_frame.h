#ifndef QV_NOTIFICATION_FRAME_H
#define QV_NOTIFICATION_FRAME_H

// NotificationFrame: the notifications being sent on this thread, each kept
// on its sender's stack. A handler may free the object it is told about;
// the object's destructor flags every frame naming it, so the sender and the
// script walk read the flag instead of freed memory. Frames nest as calls
// do: the innermost is the top of a per-thread list.

class Object;

struct NotificationFrame {
	const Object *object; // the object told; compared, never read once freed
	bool freed = false; // the object died during this notification
	NotificationFrame *outer; // the notification this one runs inside, or null

	static inline thread_local NotificationFrame *innermost = nullptr; // this thread's top frame, or null

	explicit NotificationFrame(const Object *p_object) :
			object(p_object), outer(innermost) { innermost = this; }
	~NotificationFrame() { innermost = outer; }
	NotificationFrame(const NotificationFrame &) = delete;
	NotificationFrame &operator=(const NotificationFrame &) = delete;

	// Run by the object's destructor.
	static void mark_freed(const Object *p_object) {
		for (NotificationFrame *f = innermost; f; f = f->outer) {
			if (f->object == p_object) {
				f->freed = true;
			}
		}
	}
	// Whether p_object, the object of this thread's innermost notification,
	// was freed by a handler. Only compares the pointer, so it may be asked
	// about freed memory; false for any other object.
	static bool freed_while_told(const Object *p_object) {
		return innermost && innermost->object == p_object && innermost->freed;
	}
};

#endif // QV_NOTIFICATION_FRAME_H
