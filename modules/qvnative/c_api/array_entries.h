/*
 * Declares, with C linkage, the calls through which a library builds, reads, changes and searches
 * engine arrays. An array crosses this boundary as a quoven_array image, whose size c_images.h
 * checks against the engine's Array. Use starts with one of the constructors, which fill storage
 * the caller supplies through r_dest, goes on with calls that take the image as p_self, and ends
 * with quoven_array_destroy. Elements go in as pointers to quoven_variant images and come back by
 * value or, from the index operators, as pointers.
 */
#ifndef QV_NATIVE_ARRAY_ENTRIES_H
#define QV_NATIVE_ARRAY_ENTRIES_H

// The array family of the C tables: shared lists of variants.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {
void quoven_array_new(quoven_array *r_dest);
void quoven_array_new_copy(quoven_array *r_dest, const quoven_array *p_src);
// C linkage rules out overloading, so this and the following pool constructors carry the source
// type in their names.
void quoven_array_new_pool_color_array(quoven_array *r_dest, const quoven_pool_color_array *p_pool);
void quoven_array_new_pool_vector3_array(quoven_array *r_dest, const quoven_pool_vector3_array *p_pool);
void quoven_array_new_pool_vector2_array(quoven_array *r_dest, const quoven_pool_vector2_array *p_pool);
void quoven_array_new_pool_string_array(quoven_array *r_dest, const quoven_pool_string_array *p_pool);
void quoven_array_new_pool_real_array(quoven_array *r_dest, const quoven_pool_real_array *p_pool);
void quoven_array_new_pool_int_array(quoven_array *r_dest, const quoven_pool_int_array *p_pool);
void quoven_array_new_pool_byte_array(quoven_array *r_dest, const quoven_pool_byte_array *p_pool);
void quoven_array_set(quoven_array *p_self, const quoven_int p_idx, const quoven_variant *p_value);
quoven_variant quoven_array_get(const quoven_array *p_self, const quoven_int p_idx);
quoven_variant *quoven_array_operator_index(quoven_array *p_self, const quoven_int p_idx);
// Differs from quoven_array_operator_index in constness alone; without overloads the const form
// needs a name of its own.
const quoven_variant *quoven_array_operator_index_const(const quoven_array *p_self, const quoven_int p_idx);
void quoven_array_append(quoven_array *p_self, const quoven_variant *p_value);
void quoven_array_clear(quoven_array *p_self);
quoven_int quoven_array_count(const quoven_array *p_self, const quoven_variant *p_value);
quoven_bool quoven_array_empty(const quoven_array *p_self);
void quoven_array_erase(quoven_array *p_self, const quoven_variant *p_value);
quoven_variant quoven_array_front(const quoven_array *p_self);
quoven_variant quoven_array_back(const quoven_array *p_self);
// C has no default arguments, so the start index must be passed here and to quoven_array_rfind.
quoven_int quoven_array_find(const quoven_array *p_self, const quoven_variant *p_what, const quoven_int p_from);
quoven_int quoven_array_find_last(const quoven_array *p_self, const quoven_variant *p_what);
quoven_bool quoven_array_has(const quoven_array *p_self, const quoven_variant *p_value);
quoven_int quoven_array_hash(const quoven_array *p_self);
void quoven_array_insert(quoven_array *p_self, const quoven_int p_pos, const quoven_variant *p_value);
void quoven_array_invert(quoven_array *p_self);
quoven_variant quoven_array_pop_back(quoven_array *p_self);
quoven_variant quoven_array_pop_front(quoven_array *p_self);
void quoven_array_push_back(quoven_array *p_self, const quoven_variant *p_value);
void quoven_array_push_front(quoven_array *p_self, const quoven_variant *p_value);
void quoven_array_remove(quoven_array *p_self, const quoven_int p_idx);
void quoven_array_resize(quoven_array *p_self, const quoven_int p_size);
quoven_int quoven_array_rfind(const quoven_array *p_self, const quoven_variant *p_what, const quoven_int p_from);
quoven_int quoven_array_size(const quoven_array *p_self);
void quoven_array_sort(quoven_array *p_self);
void quoven_array_sort_custom(quoven_array *p_self, quoven_object *p_obj, const quoven_string *p_func);
// A binary search needs a list already sorted by the order it searches with. For
// quoven_array_bsearch_custom that means the same p_obj and p_func as the sort.
quoven_int quoven_array_bsearch(quoven_array *p_self, const quoven_variant *p_value, const quoven_bool p_before);
quoven_int quoven_array_bsearch_custom(quoven_array *p_self, const quoven_variant *p_value, quoven_object *p_obj, const quoven_string *p_func, const quoven_bool p_before);
// An image is a plain C struct, so no destructor runs when it goes out of scope; an array image
// has to be ended by this call.
void quoven_array_destroy(quoven_array *p_self);
quoven_array quoven_array_duplicate(const quoven_array *p_self, const quoven_bool p_deep);
quoven_variant quoven_array_max(const quoven_array *p_self);
quoven_variant quoven_array_min(const quoven_array *p_self);
void quoven_array_shuffle(quoven_array *p_self);
quoven_array quoven_array_slice(const quoven_array *p_self, const quoven_int p_begin, const quoven_int p_end, const quoven_int p_step, const quoven_bool p_deep);
}

#endif // QV_NATIVE_ARRAY_ENTRIES_H
