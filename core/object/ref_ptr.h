#ifndef QV_REF_PTR_H
#define QV_REF_PTR_H

// RefPtr: the reference handle of a Variant's object slot, one
// Ref<Reference> and nothing else (one pointer), so that code that only
// passes references along need not know the referenced class.

#include "core/object/reference.h"

class RefPtr {
	Ref<Reference> ref; // the held reference, or empty

public:
	// The held object, or null.
	Reference *get() const { return ref.ptr(); }
	// Whether no object is held.
	bool is_null() const { return ref.is_null(); }
	bool operator==(const RefPtr &p_other) const { return ref == p_other.ref; }
	// Releases the held object (deleting it when this was the last count).
	void unref() { ref.unref(); }

	RefPtr() {}
	// Holds what p_ref holds.
	template <class T>
	RefPtr(const Ref<T> &p_ref) :
			ref(p_ref) {}
};

#endif // QV_REF_PTR_H
