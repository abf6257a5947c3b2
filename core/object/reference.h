#ifndef QV_REFERENCE_H
#define QV_REFERENCE_H

// Reference: base of the reference-counted objects, and Ref, the smart
// pointer that holds them.
//
// A Reference carries an atomic reference count and an atomic initial-
// reference counter, both 1 at construction. The count is only raised by a
// conditional increment that never revives an object whose count already
// reached 0 (another thread is releasing it). The first Ref to take a new
// object (init_ref) leaves its count at 1.
//
// Each non-empty Ref owns exactly one count of its object; the Ref that drops
// the last count deletes the object with memdelete (whose pre-delete hook may
// veto), through delete_unreferenced, so a long chain of objects each holding
// the next is freed without a stack frame per link. Refs on different threads
// may share an object; one Ref must not be assigned from two threads at once.
//
// A Ref also takes the object of a Variant (an Object value that holds a
// live reference-counted object, with a count or as the bare pointer); a
// Variant built from a Ref holds a count of its own.

#include "core/object/object.h"
#include "core/base/relocatable.h"
#include "core/base/safe_refcount.h"

class Reference : public Object {
	QVCLASS(Reference, Object);

	// Holders of the object, read and changed atomically (compare and swap,
	// because the count hooks need the value each change started from).
	uint32_t refcount;
	SafeRefCount refcount_init; // 1 until the first holder took the object
	// While this object waits to be deleted (see delete_unreferenced): the
	// next one waiting on the same thread.
	Reference *delete_next = nullptr;

	// Tells the script instance and the language bindings of a count change
	// (1 to 2, 2 to 1, 1 to 0); for decrements, p_delete is and-ed with their answers.
	bool _tell_count_changed(bool p_increment, bool p_delete);

protected:
	static void _bind_methods();

public:
	// Adds one count unless it is 0; false (nothing changed) when it was 0.
	bool reference();
	// Drops one count; true when it reached 0 (the caller then deletes the object).
	bool unreference();
	// reference(), then, for the first holder of a new object, gives back the
	// construction count so that the holder ends with a count of 1.
	bool init_ref();
	// The current count.
	int reference_get_count() const { return int(__atomic_load_n(&refcount, __ATOMIC_ACQUIRE)); }
	// Whether a holder has taken the object (init_ref gave the construction
	// count back). Before that the construction count is its only one, and
	// a count taken and dropped again would free it.
	bool is_referenced() const { return refcount_init.get() != 1; }

	// Deletes with memdelete p_object, whose last count unreference() has
	// just dropped (its pre-delete notification may still refuse).
	//
	// Deleting an object releases what its members hold (a script's
	// variables, an engine object's Refs), and the last count of another
	// object deletes that one inside the first: a script links hundreds of
	// thousands of objects each holding the next in a loop, and deleted
	// recursively they overflow the stack. So only MAX_NESTED_DELETES
	// deletes nest in place, the usual shapes going exactly as before; an
	// object released deeper waits in this thread's queue, and the outermost
	// delete empties the queue, oldest first, before it returns, each waiting
	// object again with the full depth in place. Whatever the outermost
	// release deletes is thus gone when it returns; an object released while
	// 64 deletes nest (by a destructor or a pre-delete script that deep)
	// is gone only when that outermost release ends. An object whose count
	// is zero belongs to the thread that dropped it (reference() refuses it
	// to every other holder), so the queue is per thread and needs no lock. Array and
	// Dictionary records are deleted the same way (ContainerRelease), each
	// with its own depth, so a chain alternating between the two is bounded
	// as well.
	static void delete_unreferenced(Reference *p_object);
	static const int MAX_NESTED_DELETES = 64;

	Reference();
	~Reference() override;
};

class Variant;

// The reference-counted object of an Object value, counted or bare, with one
// count taken for the caller, who gives it back with
// _release_variant_reference; null for a value that holds no live
// reference-counted object.
Reference *_take_variant_reference(const Variant &p_variant);

// Gives back a count taken by _take_variant_reference, deleting the object
// when it was the last one.
inline void _release_variant_reference(Reference *p_reference) {
	if (p_reference->unreference()) {
		Reference::delete_unreferenced(p_reference);
	}
}

template <class T>
class Ref {
	T *reference = nullptr; // holds one count of the object, or null

	// Holds p_ptr instead of the current object. The new object is counted
	// before the old one is released: p_ptr may be owned by the old object.
	void _ref_raw(T *p_ptr) {
		if (p_ptr == reference) {
			return;
		}
		if (p_ptr) {
			p_ptr->reference(); // the giver holds a count, so this cannot meet 0
		}
		unref();
		reference = p_ptr;
	}

	template <class U>
	static T *_cast(U *p_ptr) {
		return p_ptr ? dynamic_cast<T *>(static_cast<Object *>(p_ptr)) : nullptr;
	}

	template <class U>
	friend class Ref;

public:
	// Holds what p_from holds.
	void ref(const Ref &p_from) { _ref_raw(p_from.reference); }

	// Takes a raw object (typically a new one) into an empty Ref; a null
	// pointer is reported, an object already being released is refused.
	void ref_pointer(T *p_ref) {
		ERR_FAIL_COND(!p_ref);
		if (p_ref->init_ref()) {
			reference = p_ref;
		}
	}

	// Releases the held object, deleting it when this was the last count.
	void unref() {
		if (reference && reference->unreference()) {
			Reference::delete_unreferenced(reference);
		}
		reference = nullptr;
	}

	// Replaces the held object with a new T, which ends with a count of 1.
	void instance() {
		ref(Ref(memnew(T)));
	}

	// The held object, or null.
	QV_FORCE_INLINE T *ptr() const { return reference; }
	QV_FORCE_INLINE T *operator->() const { return reference; }
	QV_FORCE_INLINE T &operator*() const { return *reference; }
	// Whether an object is held.
	QV_FORCE_INLINE bool is_valid() const { return reference != nullptr; }
	QV_FORCE_INLINE bool is_null() const { return reference == nullptr; }

	// Comparisons of the held pointers.
	QV_FORCE_INLINE bool operator==(const T *p_ptr) const { return reference == p_ptr; }
	QV_FORCE_INLINE bool operator!=(const T *p_ptr) const { return reference != p_ptr; }
	QV_FORCE_INLINE bool operator<(const Ref &p_r) const { return reference < p_r.reference; }
	QV_FORCE_INLINE bool operator==(const Ref &p_r) const { return reference == p_r.reference; }
	QV_FORCE_INLINE bool operator!=(const Ref &p_r) const { return reference != p_r.reference; }

	void operator=(const Ref &p_from) { ref(p_from); }
	// Takes p_from's count over: no count changes hands.
	void operator=(Ref &&p_from) {
		if (this != &p_from) {
			unref();
			reference = p_from.reference;
			p_from.reference = nullptr;
		}
	}

	// Holds the object of an Object value when it is a T, else becomes empty.
	void operator=(const Variant &p_variant) {
		Reference *held = _take_variant_reference(p_variant);
		if (!held) {
			unref();
			return;
		}
		_ref_raw(_cast(held)); // the count taken above keeps the object alive meanwhile
		_release_variant_reference(held);
	}

	// Holds p_from's object when it is a T, else becomes empty.
	template <class U>
	void operator=(const Ref<U> &p_from) {
		if (!p_from.reference) {
			unref();
			return;
		}
		T *r = _cast(p_from.reference);
		if (r == reference) {
			return;
		}
		_ref_raw(r); // empties this Ref when the cast failed
	}

	Ref() {}
	Ref(const Ref &p_from) { ref(p_from); }
	Ref(Ref &&p_from) :
			reference(p_from.reference) {
		p_from.reference = nullptr;
	}
	// Takes a raw object (see ref_pointer); null gives an empty Ref without
	// ref_pointer's report: a Ref is made from every cast of a value, and
	// one that found nothing (an object with no script) is no fault.
	Ref(T *p_reference) {
		if (p_reference) {
			ref_pointer(p_reference);
		}
	}
	// Holds p_from's object when it is a T, else stays empty.
	template <class U>
	Ref(const Ref<U> &p_from) {
		_ref_raw(_cast(p_from.reference));
	}
	// Holds the object of an Object value when it is a T, else stays empty.
	Ref(const Variant &p_variant) {
		Reference *held = _take_variant_reference(p_variant);
		if (held) {
			_ref_raw(_cast(held));
			_release_variant_reference(held);
		}
	}

	~Ref() { unref(); }
};

// A reference to an object by instance id that does not keep it alive.
class WeakRef : public Reference {
	QVCLASS(WeakRef, Reference);

	ObjectID ref = 0; // the target's id, 0 for none

protected:
	static void _bind_methods();

public:
	// The target (a counted reference for a Reference), or Nil once it is gone.
	Variant get_ref() const;
	// Points at p_obj, or at nothing for null.
	void set_obj(Object *p_object);
	void set_ref(const Ref<Reference> &p_ref);
	void set_target_object(Object *p_object) { set_obj(p_object); }
};

// One pointer to the object, which never points back at the Ref.
template <class T>
struct is_relocatable<Ref<T>> : std::true_type {};

#endif // QV_REFERENCE_H
