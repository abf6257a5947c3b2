#ifndef QV_OBJECT_H
#define QV_OBJECT_H

// Object: root of every engine class.
//
// For now only the lifetime hooks that memnew and memdelete run: the
// post-initialize notification after construction, and the pre-delete
// notification before destruction, whose receivers may veto the deletion.

#include "core/os/memory.h"

class Object {
	bool _predelete_ok = false; // cleared by a pre-delete receiver to refuse deletion

protected:
	// Receives notifications; overriding classes call their parent first.
	virtual void _notificationv(int p_notification, bool p_reversed) {
		(void)p_notification;
		(void)p_reversed;
	}

public:
	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
	};

	// Sends a notification through the class chain (reversed for pre-delete).
	void notification(int p_notification, bool p_reversed = false);

	// Run by memnew right after construction.
	void _postinitialize();
	// Run by memdelete before destruction; false leaves the object alive.
	bool _predelete();
	// Called from a pre-delete receiver to refuse (false) the deletion.
	void _set_predelete_ok(bool p_ok) { _predelete_ok = p_ok; }

	Object();
	virtual ~Object();
	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;
};

bool predelete_handler(Object *p_object);
void postinitialize_handler(Object *p_object);

#endif // QV_OBJECT_H
