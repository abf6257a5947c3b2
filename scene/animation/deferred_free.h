#ifndef QV_DEFERRED_FREE_H
#define QV_DEFERRED_FREE_H

// Runs code that calls out of an object (signals, script methods, setters)
// as if the object were being notified: a handler that frees the object
// only asks for it, and the free happens once the code is done, so the code
// never reads freed memory. Inside a notification of the same object the
// notification's own end frees it instead.

#include "core/base/memory.h"
#include "core/object/notification_frame.h"
#include "core/object/object.h"

template <class F>
void run_deferring_free(Object *p_object, F p_body) {
	bool free_now = false;
	{
		NotificationFrame frame(p_object);
		p_body();
		free_now = frame.free_asked && !frame.freed;
	}
	if (free_now) {
		memdelete(p_object);
	}
}

#endif // QV_DEFERRED_FREE_H
