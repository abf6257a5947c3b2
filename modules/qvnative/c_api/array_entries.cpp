/*
 * Exposes the engine's Array to native libraries as C functions. The opaque structs a caller
 * passes are viewed in place as Array, Variant or pool types, the work is forwarded to the
 * matching Array method, and object results travel back as opaque structs. An array must first be
 * built by one of the constructor entries, or come from duplicate or slice, and ends with
 * quoven_array_destroy. The set, get and operator_index entries check the index here, and resize
 * refuses a negative size; other positions go to Array as given. Pointers are dereferenced
 * unchecked, so they must not be null.
 */
#include "modules/qvnative/c_api/array_entries.h"

#include "core/templates/pool_vector.h"
#include "modules/qvnative/c_api/c_images.h"

namespace {

// A view of the caller's own memory, not a copy: what is changed through it changes the library's
// array.
inline Array *qvn_array(quoven_array *p_self) {
	return qvn_value<Array>(p_self);
}
inline const Array *qvn_array(const quoven_array *p_self) {
	return qvn_value<Array>(p_self);
}
inline const Variant &qvn_element(const quoven_variant *p_value) {
	return *qvn_value<Variant>(p_value);
}

// What a bad index gets instead of an element: a Nil of the calling thread
// that nothing else reads, so no memory outside the array is touched.
Variant &qvn_array_scratch() {
	// One per thread, so two threads with bad indexes never write to the same Variant.
	thread_local Variant scratch;
	// A library may have written through the pointer an earlier bad index gave it; without this
	// reset the next bad index would read that value back.
	scratch = Variant();
	return scratch;
}

bool qvn_read_index_ok(const Array *p_array, int p_idx) {
	// With 3 elements, 0 to 2 pass while -1 and 3 are refused; an empty array refuses every index.
	// Negative indexes do not count from the end.
	if (p_idx < 0 || p_idx >= p_array->size()) {
		_err_print_index_error("get", "core/cowdata", __LINE__, p_idx, p_array->size(), "p_index", "size()", "", true);
		return false;
	}
	return true;
}

// Accepts the same range as the read check; only the reported texts differ, so a log shows which
// kind of access failed.
bool qvn_write_index_ok(const Array *p_array, int p_idx) {
	if (p_idx < 0 || p_idx >= p_array->size()) {
		_err_print_index_error("operator[]", "core/vector", __LINE__, p_idx, p_array->size(), "p_index", "((Vector<T> *)(this))->_cowdata.size()", "", true);
		return false;
	}
	return true;
}

template <class P>
void qvn_array_from_pool(quoven_array *r_dest, const P &p_pool) {
	// Constructs in raw memory: an array still alive in r_dest would be overwritten without its
	// destructor running.
	Array *array = memnew_placement(r_dest, Array);
	// Sized once up front, so the loop assigns to elements that already exist. An empty pool skips
	// the loop and leaves an empty array.
	array->resize(p_pool.size());
	for (int i = 0; i < p_pool.size(); i++) {
		(*array)[i] = Variant(p_pool[i]);
	}
}

} // namespace

extern "C" {

void quoven_array_new(quoven_array *r_dest) {
	memnew_placement(r_dest, Array);
}

// p_src must already be constructed. Source and copy each need their own quoven_array_destroy.
void quoven_array_new_copy(quoven_array *r_dest, const quoven_array *p_src) {
	memnew_placement(r_dest, Array(*qvn_array(p_src)));
}

// In this and the next five entries the type named in the cast must match the opaque struct, since
// the compiler cannot check it.
void quoven_array_new_pool_color_array(quoven_array *r_dest, const quoven_pool_color_array *p_pool) {
	qvn_array_from_pool(r_dest, *qvn_value<PoolColorArray>(p_pool));
}

void quoven_array_new_pool_vector3_array(quoven_array *r_dest, const quoven_pool_vector3_array *p_pool) {
	qvn_array_from_pool(r_dest, *qvn_value<PoolVector3Array>(p_pool));
}

void quoven_array_new_pool_vector2_array(quoven_array *r_dest, const quoven_pool_vector2_array *p_pool) {
	qvn_array_from_pool(r_dest, *qvn_value<PoolVector2Array>(p_pool));
}

void quoven_array_new_pool_string_array(quoven_array *r_dest, const quoven_pool_string_array *p_pool) {
	qvn_array_from_pool(r_dest, *qvn_value<PoolStringArray>(p_pool));
}

void quoven_array_new_pool_real_array(quoven_array *r_dest, const quoven_pool_real_array *p_pool) {
	qvn_array_from_pool(r_dest, *qvn_value<PoolRealArray>(p_pool));
}

void quoven_array_new_pool_int_array(quoven_array *r_dest, const quoven_pool_int_array *p_pool) {
	qvn_array_from_pool(r_dest, *qvn_value<PoolIntArray>(p_pool));
}

void quoven_array_new_pool_byte_array(quoven_array *r_dest, const quoven_pool_byte_array *p_pool) {
	qvn_array_from_pool(r_dest, *qvn_value<PoolByteArray>(p_pool));
}

// On a bad index the value is dropped and the array stays as it was.
void quoven_array_set(quoven_array *p_self, const quoven_int p_idx, const quoven_variant *p_value) {
	Array *array = qvn_array(p_self);
	if (qvn_write_index_ok(array, p_idx)) {
		(*array)[p_idx] = qvn_element(p_value);
	}
}

quoven_variant quoven_array_get(const quoven_array *p_self, const quoven_int p_idx) {
	const Array *array = qvn_array(p_self);
	// Copied once, straight into the result.
	quoven_variant dest;
	if (qvn_read_index_ok(array, p_idx)) {
		// Placement new, because dest is still raw bytes and assigning would act on a Variant that
		// was never constructed.
		new (qvn_value<Variant>(&dest)) Variant((*array)[p_idx]);
	} else {
		// Constructed here too, so the caller receives a live Variant either way; a bad index
		// looks like a stored Nil except for the report.
		new (qvn_value<Variant>(&dest)) Variant();
	}
	return dest;
}

// Gives the element itself, not a copy, and never null. The write check is used because the caller
// may store through the pointer; after a bad index such a store lands in the scratch and is lost.
quoven_variant *quoven_array_operator_index(quoven_array *p_self, const quoven_int p_idx) {
	Array *array = qvn_array(p_self);
	return reinterpret_cast<quoven_variant *>(qvn_write_index_ok(array, p_idx) ? &(*array)[p_idx] : &qvn_array_scratch());
}

// Two bad lookups on one thread return the same scratch address.
const quoven_variant *quoven_array_operator_index_const(const quoven_array *p_self, const quoven_int p_idx) {
	const Array *array = qvn_array(p_self);
	return reinterpret_cast<const quoven_variant *>(qvn_read_index_ok(array, p_idx) ? &(*array)[p_idx] : &qvn_array_scratch());
}

void quoven_array_append(quoven_array *p_self, const quoven_variant *p_value) {
	qvn_array(p_self)->append(qvn_element(p_value));
}

void quoven_array_clear(quoven_array *p_self) {
	qvn_array(p_self)->clear();
}

quoven_int quoven_array_count(const quoven_array *p_self, const quoven_variant *p_value) {
	return qvn_array(p_self)->count(qvn_element(p_value));
}

quoven_bool quoven_array_empty(const quoven_array *p_self) {
	return qvn_array(p_self)->empty();
}

// Takes a value, where quoven_array_remove takes a position.
void quoven_array_erase(quoven_array *p_self, const quoven_variant *p_value) {
	qvn_array(p_self)->erase(qvn_element(p_value));
}

quoven_variant quoven_array_front(const quoven_array *p_self) {
	return qvn_image<quoven_variant>(qvn_array(p_self)->front());
}

quoven_variant quoven_array_back(const quoven_array *p_self) {
	return qvn_image<quoven_variant>(qvn_array(p_self)->back());
}

quoven_int quoven_array_find(const quoven_array *p_self, const quoven_variant *p_what, const quoven_int p_from) {
	return qvn_array(p_self)->find(qvn_element(p_what), p_from);
}

quoven_int quoven_array_find_last(const quoven_array *p_self, const quoven_variant *p_what) {
	return qvn_array(p_self)->find_last(qvn_element(p_what));
}

quoven_bool quoven_array_has(const quoven_array *p_self, const quoven_variant *p_value) {
	return qvn_array(p_self)->has(qvn_element(p_value));
}

quoven_int quoven_array_hash(const quoven_array *p_self) {
	return (quoven_int)qvn_array(p_self)->hash();
}

void quoven_array_insert(quoven_array *p_self, const quoven_int p_pos, const quoven_variant *p_value) {
	qvn_array(p_self)->insert(p_pos, qvn_element(p_value));
}

void quoven_array_invert(quoven_array *p_self) {
	qvn_array(p_self)->invert();
}

quoven_variant quoven_array_pop_back(quoven_array *p_self) {
	return qvn_image<quoven_variant>(qvn_array(p_self)->pop_back());
}

quoven_variant quoven_array_pop_front(quoven_array *p_self) {
	return qvn_image<quoven_variant>(qvn_array(p_self)->pop_front());
}

void quoven_array_push_back(quoven_array *p_self, const quoven_variant *p_value) {
	qvn_array(p_self)->push_back(qvn_element(p_value));
}

void quoven_array_push_front(quoven_array *p_self, const quoven_variant *p_value) {
	qvn_array(p_self)->push_front(qvn_element(p_value));
}

void quoven_array_remove(quoven_array *p_self, const quoven_int p_idx) {
	qvn_array(p_self)->remove(p_idx);
}

void quoven_array_resize(quoven_array *p_self, const quoven_int p_size) {
	// Refused here, so that the report names the array's resize rather than
	// the element vector's inner one.
	if (p_size < 0) {
		// A size of -1 stops here with the array unchanged, while 0 passes on to Array.
		_err_print_error("resize", "core/cowdata", __LINE__, "Condition \"p_size < 0\" is true. Returned: ERR_INVALID_PARAMETER");
		return;
	}
	qvn_array(p_self)->resize(p_size);
}

quoven_int quoven_array_rfind(const quoven_array *p_self, const quoven_variant *p_what, const quoven_int p_from) {
	return qvn_array(p_self)->rfind(qvn_element(p_what), p_from);
}

quoven_int quoven_array_size(const quoven_array *p_self) {
	return qvn_array(p_self)->size();
}

void quoven_array_sort(quoven_array *p_self) {
	qvn_array(p_self)->sort();
}

// p_obj is cast unchecked, so it must point to a live engine Object; p_func names the method by a
// constructed String.
void quoven_array_sort_custom(quoven_array *p_self, quoven_object *p_obj, const quoven_string *p_func) {
	qvn_array(p_self)->sort_custom(reinterpret_cast<Object *>(p_obj), StringName(*qvn_value<String>(p_func)));
}

// A binary search is meaningful only on an array already sorted in the same order, as after
// quoven_array_sort.
quoven_int quoven_array_bsearch(quoven_array *p_self, const quoven_variant *p_value, const quoven_bool p_before) {
	return qvn_array(p_self)->bsearch(qvn_element(p_value), p_before);
}

// The array must already be ordered by the same comparison method, as after
// quoven_array_sort_custom.
quoven_int quoven_array_bsearch_custom(quoven_array *p_self, const quoven_variant *p_value, quoven_object *p_obj, const quoven_string *p_func, const quoven_bool p_before) {
	return qvn_array(p_self)->bsearch_custom(qvn_element(p_value), reinterpret_cast<Object *>(p_obj), StringName(*qvn_value<String>(p_func)), p_before);
}

// Ends the Array but does not free the struct, whose memory stays the caller's. It must run once
// per constructed array; afterwards the struct is raw memory that a constructor entry may fill
// again.
void quoven_array_destroy(quoven_array *p_self) {
	qvn_array(p_self)->~Array();
}

quoven_array quoven_array_duplicate(const quoven_array *p_self, const quoven_bool p_deep) {
	return qvn_image<quoven_array>(qvn_array(p_self)->duplicate(p_deep));
}

quoven_variant quoven_array_max(const quoven_array *p_self) {
	return qvn_image<quoven_variant>(qvn_array(p_self)->max());
}

quoven_variant quoven_array_min(const quoven_array *p_self) {
	return qvn_image<quoven_variant>(qvn_array(p_self)->min());
}

void quoven_array_shuffle(quoven_array *p_self) {
	qvn_array(p_self)->shuffle();
}

// The result is a separate array that the caller must destroy.
quoven_array quoven_array_slice(const quoven_array *p_self, const quoven_int p_begin, const quoven_int p_end, const quoven_int p_step, const quoven_bool p_deep) {
	return qvn_image<quoven_array>(qvn_array(p_self)->slice(p_begin, p_end, p_step, p_deep));
}
}
