#ifndef QV_NOTIFICATION_FRAME_H
#define QV_NOTIFICATION_FRAME_H

// NotificationFrame: the notifications being sent on this thread, each kept
// on its sender's stack; the innermost is the top of a per-thread list.
// A handler may free the object it is told about (a script's free(), a
// memdelete of itself). The free then waits until the outermost
// notification naming the object ends, so the class levels and the script
// still to be told, and the sender, never read freed memory; the order in
// which they are told does not change. An object destroyed anyway (its
// destructor called directly) flags the frames naming it, and the sender
// stops reading it. A signal emission keeps a frame for its emitter too,
// one that holds no free back: it only learns that a call freed the
// emitter, and stops there.

class Object;

struct NotificationFrame {
	const Object *object; // the object told; compared, never read once freed
	bool freed = false; // the object was destroyed during this notification
	bool free_asked = false; // a handler asked to free the object; set on its outermost frame only
	bool defers_free; // false for an emission's frame: a free asked meanwhile runs at once
	NotificationFrame *outer; // the notification this one runs inside, or null

	static inline thread_local NotificationFrame *innermost = nullptr; // this thread's top frame, or null

	explicit NotificationFrame(const Object *p_object, bool p_defers_free = true) :
			object(p_object), defers_free(p_defers_free), outer(innermost) { innermost = this; }
	~NotificationFrame() { innermost = outer; }
	NotificationFrame(const NotificationFrame &) = delete;
	NotificationFrame &operator=(const NotificationFrame &) = delete;

	// Takes a free of p_object asked for while it is being told something:
	// true when a frame names it, and the outermost one will free it.
	static bool defer_free(const Object *p_object) {
		NotificationFrame *outermost = nullptr;
		for (NotificationFrame *f = innermost; f; f = f->outer) {
			if (f->object == p_object && f->defers_free) {
				outermost = f;
			}
		}
		if (outermost) {
			outermost->free_asked = true;
		}
		return outermost != nullptr;
	}
	// Run by the object's destructor.
	static void mark_freed(const Object *p_object) {
		for (NotificationFrame *f = innermost; f; f = f->outer) {
			if (f->object == p_object) {
				f->freed = true;
			}
		}
	}
	// Whether p_object, the object of this thread's innermost notification,
	// was destroyed by a handler. Only compares the pointer, so it may be
	// asked about freed memory; false for any other object.
	static bool freed_while_told(const Object *p_object) {
		return innermost && innermost->object == p_object && innermost->freed;
	}
};

#endif // QV_NOTIFICATION_FRAME_H
