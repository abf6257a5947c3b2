/*
 * Declares the C calls for creating, reading, changing and walking engine dictionaries held as
 * quoven_dictionary images. An image is filled by a constructor or returned by value, is passed as
 * p_self to the other calls, and ends with quoven_dictionary_destroy.
 */
#ifndef QV_NATIVE_DICTIONARY_ENTRIES_H
#define QV_NATIVE_DICTIONARY_ENTRIES_H

// The dictionary family of the C tables: shared, insertion-ordered maps.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {
void quoven_dictionary_new(quoven_dictionary *r_dest);
// The copy is a second handle on the source's storage, so changes through one are seen through the
// other; use quoven_dictionary_duplicate to ask for a dictionary of its own.
void quoven_dictionary_new_copy(quoven_dictionary *r_dest, const quoven_dictionary *p_src);
void quoven_dictionary_destroy(quoven_dictionary *p_self);
quoven_int quoven_dictionary_size(const quoven_dictionary *p_self);
quoven_bool quoven_dictionary_empty(const quoven_dictionary *p_self);
void quoven_dictionary_clear(quoven_dictionary *p_self);
quoven_bool quoven_dictionary_has(const quoven_dictionary *p_self, const quoven_variant *p_key);
quoven_bool quoven_dictionary_has_all(const quoven_dictionary *p_self, const quoven_array *p_keys);
void quoven_dictionary_erase(quoven_dictionary *p_self, const quoven_variant *p_key);
quoven_int quoven_dictionary_hash(const quoven_dictionary *p_self);
quoven_array quoven_dictionary_keys(const quoven_dictionary *p_self);
quoven_array quoven_dictionary_values(const quoven_dictionary *p_self);
// The const p_self does not rule out a change: reading an absent key stores it, which raises the
// size by one.
quoven_variant quoven_dictionary_get(const quoven_dictionary *p_self, const quoven_variant *p_key);
void quoven_dictionary_set(quoven_dictionary *p_self, const quoven_variant *p_key, const quoven_variant *p_value);
quoven_variant *quoven_dictionary_operator_index(quoven_dictionary *p_self, const quoven_variant *p_key);
// Adds a missing key as well, despite the const in its signature.
const quoven_variant *quoven_dictionary_operator_index_const(const quoven_dictionary *p_self, const quoven_variant *p_key);
const quoven_variant *quoven_dictionary_next(const quoven_dictionary *p_self, const quoven_variant *p_key);
quoven_bool quoven_dictionary_operator_equal(const quoven_dictionary *p_self, const quoven_dictionary *p_b);
quoven_string quoven_dictionary_to_json(const quoven_dictionary *p_self);
quoven_variant quoven_dictionary_get_with_default(const quoven_dictionary *p_self, const quoven_variant *p_key, const quoven_variant *p_default);
quoven_bool quoven_dictionary_erase_with_return(quoven_dictionary *p_self, const quoven_variant *p_key);
quoven_dictionary quoven_dictionary_duplicate(const quoven_dictionary *p_self, const quoven_bool p_deep);}

#endif // QV_NATIVE_DICTIONARY_ENTRIES_H
