#ifndef QV_OBJECT_H
#define QV_OBJECT_H

// Object: root of every engine class.
//
// For now: the lifetime hooks that memnew and memdelete run (the
// post-initialize notification after construction, and the pre-delete
// notification before destruction, whose receivers may veto the deletion),
// the instance id every live object is registered under in ObjectDB, the
// class name and text form, and the keyed read hooks that Variant's "in"
// operator asks. The full object model replaces this.

#include "core/os/memory.h"
#include "core/string_name.h"
#include "core/ustring.h"

class Variant;

// Instance id of a live object; never reused within a run, 0 for none.
typedef uint64_t ObjectID;

class Object {
	bool _predelete_ok = false; // cleared by a pre-delete receiver to refuse deletion
	ObjectID _instance_id = 0; // set at construction, registered in ObjectDB until destruction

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

	// The id under which ObjectDB finds this object.
	ObjectID get_instance_id() const { return _instance_id; }
	// The class name.
	virtual String get_class() const { return "Object"; }
	// "[" class ":" instance id "]".
	virtual String to_string();
	// Reads a property by name; r_valid says whether one answered.
	virtual Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	// Keyed read; the base class knows no key.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const;

	Object();
	virtual ~Object();
	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;
};

// Registry of live objects by instance id; safe to use from any thread.
class ObjectDB {
public:
	// The live object with that id, or null.
	static Object *get_instance(ObjectID p_id);
	// Number of live objects.
	static int get_object_count();

	// Registration, run by Object's constructor and destructor.
	static ObjectID add_instance(Object *p_object);
	static void remove_instance(ObjectID p_id);
};

bool predelete_handler(Object *p_object);
void postinitialize_handler(Object *p_object);

#endif // QV_OBJECT_H
