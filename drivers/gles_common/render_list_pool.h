#ifndef QV_RENDER_LIST_POOL_H
#define QV_RENDER_LIST_POOL_H

// RenderListPool: where a 3D pass keeps the things it draws, the same in
// both GL drivers. One array of element records and one array of pointers
// to them, both allocated once at full capacity; the opaque range fills
// the pointer array from the front and the alpha range from the back, so
// the two share the capacity, and sorting a range only permutes its
// pointers. A full list hands out null and the element is dropped.
//
// T_ELEMENT is the driver's element record (what it draws and the key it
// sorts by); each driver's list derives from the pool of its element and
// adds its orders.

#include "core/base/memory.h"
#include "core/templates/sort_array.h"

template <class T_ELEMENT>
class RenderListPool {
public:
	enum {
		DEFAULT_CAPACITY = 65536,
	};

	int capacity = 0; // records in each array, set by init()
	T_ELEMENT *base_elements = nullptr; // capacity records, owned
	T_ELEMENT **elements = nullptr; // capacity pointers into base_elements, owned
	int element_count = 0; // the opaque range: slots 0 .. element_count - 1
	int alpha_element_count = 0; // the alpha range: the last alpha_element_count slots

	// Allocates both arrays for p_capacity records (none for 0 or less) and
	// empties the list; earlier arrays are released first.
	void init(int p_capacity) {
		_release();
		capacity = p_capacity > 0 ? p_capacity : 0;
		clear();
		if (capacity == 0) {
			return;
		}
		base_elements = memnew_arr(T_ELEMENT, capacity);
		elements = memnew_arr(T_ELEMENT *, capacity);
		for (int i = 0; i < capacity; i++) {
			elements[i] = &base_elements[i];
		}
	}
	void clear() {
		element_count = 0;
		alpha_element_count = 0;
	}
	// The next opaque record (not cleared), or null when the list is full.
	T_ELEMENT *add_element() {
		if (element_count + alpha_element_count >= capacity) {
			return nullptr;
		}
		elements[element_count] = &base_elements[element_count];
		return elements[element_count++];
	}
	// The next alpha record (not cleared), or null when the list is full.
	T_ELEMENT *add_alpha_element() {
		if (element_count + alpha_element_count >= capacity) {
			return nullptr;
		}
		const int i = capacity - alpha_element_count - 1;
		elements[i] = &base_elements[i];
		alpha_element_count++;
		return elements[i];
	}
	// The next record of the alpha range (p_alpha) or of the opaque one, or
	// null when the list is full.
	T_ELEMENT *add(bool p_alpha) { return p_alpha ? add_alpha_element() : add_element(); }
	// The same with what it draws set (its keys stay the caller's).
	template <class T_INSTANCE, class T_GEOMETRY, class T_MATERIAL, class T_OWNER>
	T_ELEMENT *add_drawn(bool p_alpha, T_INSTANCE *p_instance, T_GEOMETRY *p_geometry, T_MATERIAL *p_material, T_OWNER *p_owner) {
		T_ELEMENT *e = add(p_alpha);
		if (e) {
			e->instance = p_instance;
			e->geometry = p_geometry;
			e->material = p_material;
			e->owner = p_owner;
		}
		return e;
	}
	// The first of the alpha range's alpha_element_count pointers.
	T_ELEMENT **alpha_elements() const { return elements + capacity - alpha_element_count; }

	RenderListPool() {}
	~RenderListPool() { _release(); }
	RenderListPool(const RenderListPool &) = delete;
	RenderListPool &operator=(const RenderListPool &) = delete;

protected:
	// One range ordered by the comparator C.
	template <class C>
	void _sort(bool p_alpha) {
		SortArray<T_ELEMENT *, C> sorter;
		if (p_alpha) {
			sorter.sort(alpha_elements(), alpha_element_count);
		} else {
			sorter.sort(elements, element_count);
		}
	}

private:
	void _release() {
		if (base_elements) {
			memdelete_arr(base_elements);
			base_elements = nullptr;
		}
		if (elements) {
			memdelete_arr(elements);
			elements = nullptr;
		}
	}
};

#endif // QV_RENDER_LIST_POOL_H
