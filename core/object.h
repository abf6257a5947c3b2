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
#include "core/variant_standins.h"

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
	// Whether this object is reference-counted (a Reference).
	virtual bool is_reference() const { return false; }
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

// Reference-counted object. A new object's count starts at one; its first
// holder takes that count over (init_ref) instead of adding another.
class Reference : public Object {
	StandinRefCount refcount; // holders; deletion at zero
	StandinRefCount refcount_init; // 1 until the first holder took over the initial count

public:
	bool is_reference() const override { return true; }
	String get_class() const override { return "Reference"; }
	// Takes a reference for a new holder; false when the count had reached zero.
	bool init_ref();
	// Adds a count; false when it had already reached zero.
	bool reference() { return refcount.ref(); }
	// Drops a count; true when the caller must delete the object.
	bool unreference() { return refcount.unref(); }
	// Current count.
	int reference_get_count() const { return (int)refcount.get(); }
};

// Counted handle of a Reference-derived object; null allowed.
template <class T>
class Ref {
	T *reference = nullptr;

	void ref_pointer(T *p_ref) {
		if (p_ref && p_ref->init_ref()) {
			reference = p_ref;
		}
	}

public:
	T *ptr() const { return reference; }
	T *operator->() const { return reference; }
	bool is_null() const { return reference == nullptr; }
	bool is_valid() const { return reference != nullptr; }
	bool operator==(const Ref &p_r) const { return reference == p_r.reference; }
	bool operator!=(const Ref &p_r) const { return reference != p_r.reference; }

	void unref() {
		if (reference && reference->unreference()) {
			memdelete(reference);
		}
		reference = nullptr;
	}
	void operator=(const Ref &p_from) {
		if (p_from.reference == reference) {
			return;
		}
		unref();
		if (p_from.reference && p_from.reference->reference()) {
			reference = p_from.reference;
		}
	}
	Ref() {}
	explicit Ref(T *p_ptr) { ref_pointer(p_ptr); }
	Ref(const Ref &p_from) { *this = p_from; }
	template <class U>
	Ref(const Ref<U> &p_from) {
		T *r = dynamic_cast<T *>(p_from.ptr());
		if (r && r->reference()) {
			reference = r;
		}
	}
	~Ref() { unref(); }
};

// The reference handle of a Variant's object slot: one Ref<Reference>.
class RefPtr {
	Ref<Reference> ref;

public:
	Reference *get() const { return ref.ptr(); }
	bool is_null() const { return ref.is_null(); }
	bool operator==(const RefPtr &p_other) const { return ref == p_other.ref; }
	void unref() { ref.unref(); }
	RefPtr() {}
	template <class T>
	RefPtr(const Ref<T> &p_ref) :
			ref(p_ref) {}
};

bool predelete_handler(Object *p_object);
void postinitialize_handler(Object *p_object);

#endif // QV_OBJECT_H
