/*
 * Implements the dictionary calls by viewing a quoven_dictionary image as the engine's Dictionary
 * in place and forwarding to it. A Dictionary is a handle on shared storage, so a copied handle
 * reaches the same entries, and two of the read calls rely on this to use the non-const index
 * operator. Keys and values are viewed as Variants where they lie, and results returned by value
 * are new images.
 */
#include "modules/qvnative/c_api/dictionary_entries.h"

#include "core/io/json.h"
#include "modules/qvnative/c_api/c_images.h"

namespace {

inline Dictionary *qvn_dict(quoven_dictionary *p_self) {
	return qvn_value<Dictionary>(p_self);
}
inline const Dictionary *qvn_dict(const quoven_dictionary *p_self) {
	return qvn_value<Dictionary>(p_self);
}
inline const Variant &qvn_key(const quoven_variant *p_key) {
	return *qvn_value<Variant>(p_key);
}

} // namespace

extern "C" {

void quoven_dictionary_new(quoven_dictionary *r_dest) {
	memnew_placement(r_dest, Dictionary);
}

void quoven_dictionary_new_copy(quoven_dictionary *r_dest, const quoven_dictionary *p_src) {
	memnew_placement(r_dest, Dictionary(*qvn_dict(p_src)));
}

void quoven_dictionary_destroy(quoven_dictionary *p_self) {
	// The destructor runs in place, then the image's first pointer-sized word is set to null, so
	// the bytes no longer hold the old storage pointer.
	qvn_dict(p_self)->~Dictionary();
	*reinterpret_cast<void **>(p_self) = nullptr;
}

quoven_int quoven_dictionary_size(const quoven_dictionary *p_self) {
	return qvn_dict(p_self)->size();
}

quoven_bool quoven_dictionary_empty(const quoven_dictionary *p_self) {
	return qvn_dict(p_self)->empty();
}

void quoven_dictionary_clear(quoven_dictionary *p_self) {
	qvn_dict(p_self)->clear();
}

quoven_bool quoven_dictionary_has(const quoven_dictionary *p_self, const quoven_variant *p_key) {
	return qvn_dict(p_self)->has(qvn_key(p_key));
}

quoven_bool quoven_dictionary_has_all(const quoven_dictionary *p_self, const quoven_array *p_keys) {
	return qvn_dict(p_self)->has_all(*qvn_value<Array>(p_keys));
}

void quoven_dictionary_erase(quoven_dictionary *p_self, const quoven_variant *p_key) {
	qvn_dict(p_self)->erase(qvn_key(p_key));
}

quoven_int quoven_dictionary_hash(const quoven_dictionary *p_self) {
	return (quoven_int)qvn_dict(p_self)->hash();
}

quoven_array quoven_dictionary_keys(const quoven_dictionary *p_self) {
	return qvn_image<quoven_array>(qvn_dict(p_self)->keys());
}

quoven_array quoven_dictionary_values(const quoven_dictionary *p_self) {
	return qvn_image<quoven_array>(qvn_dict(p_self)->values());
}

// Reading a missing key adds it with a Nil value, as the index operator does.
quoven_variant quoven_dictionary_get(const quoven_dictionary *p_self, const quoven_variant *p_key) {
	// The index operator needs a non-const handle, and this local copy supplies one. Since the
	// storage is shared, a key added by the read also shows up through p_self;
	// quoven_dictionary_has tests for a key without that effect.
	Dictionary dict = *qvn_dict(p_self);
	return qvn_image<quoven_variant>(dict[qvn_key(p_key)]);
}

void quoven_dictionary_set(quoven_dictionary *p_self, const quoven_variant *p_key, const quoven_variant *p_value) {
	(*qvn_dict(p_self))[qvn_key(p_key)] = *qvn_value<Variant>(p_value);
}

quoven_variant *quoven_dictionary_operator_index(quoven_dictionary *p_self, const quoven_variant *p_key) {
	// Hands out the address of the slot inside the dictionary, not a copy: writing through it
	// changes the entry, and the caller must not destroy it.
	return reinterpret_cast<quoven_variant *>(&(*qvn_dict(p_self))[qvn_key(p_key)]);
}

const quoven_variant *quoven_dictionary_operator_index_const(const quoven_dictionary *p_self, const quoven_variant *p_key) {
	Dictionary dict = *qvn_dict(p_self); // the same storage: the slot outlives this handle
	return reinterpret_cast<const quoven_variant *>(&dict[qvn_key(p_key)]);
}

const quoven_variant *quoven_dictionary_next(const quoven_dictionary *p_self, const quoven_variant *p_key) {
	// A null p_key is passed on as null instead of being dereferenced by qvn_key, which lets a
	// walk begin without a current key.
	return reinterpret_cast<const quoven_variant *>(qvn_dict(p_self)->next(p_key ? &qvn_key(p_key) : nullptr));
}

quoven_bool quoven_dictionary_operator_equal(const quoven_dictionary *p_self, const quoven_dictionary *p_b) {
	// Asks _shares instead of an equality operator, so do not take this for a comparison of the
	// entries.
	return qvn_dict(p_self)->_shares(*qvn_dict(p_b));
}

quoven_string quoven_dictionary_to_json(const quoven_dictionary *p_self) {
	return qvn_image<quoven_string>(JSON::_print_var(Variant(*qvn_dict(p_self)), "", 0, true));
}

quoven_variant quoven_dictionary_get_with_default(const quoven_dictionary *p_self, const quoven_variant *p_key, const quoven_variant *p_default) {
	// Reads through the const view with get, unlike quoven_dictionary_get, which goes through the
	// index operator.
	return qvn_image<quoven_variant>(qvn_dict(p_self)->get(qvn_key(p_key), *qvn_value<Variant>(p_default)));
}

quoven_bool quoven_dictionary_erase_with_return(quoven_dictionary *p_self, const quoven_variant *p_key) {
	// Makes the same erase call as quoven_dictionary_erase but passes its result back.
	return qvn_dict(p_self)->erase(qvn_key(p_key));
}

quoven_dictionary quoven_dictionary_duplicate(const quoven_dictionary *p_self, const quoven_bool p_deep) {
	return qvn_image<quoven_dictionary>(qvn_dict(p_self)->duplicate(p_deep));
}
}
