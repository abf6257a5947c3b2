/*
 * Builds the constant tables of function pointers through which native libraries call the engine.
 * Every table starts with the same header: a type, a version and a pointer to the next table of
 * its kind. A reader starts at qvnative_api_struct, follows next for later core versions, and goes
 * through its extensions array for the optional interfaces, each of which may have a chain of its
 * own. The builder functions zero a table, fill in its header and then its entries, and the
 * definitions at the end run them. Tables refer to each other by address only, so the order in
 * which they are filled does not matter.
 */
#include "modules/native/c_api/api_tables.h"

#include "modules/native/c_api/array_entries.h"
#include "modules/native/c_api/core_services.h"
#include "modules/native/c_api/pool_array_entries.h"
#include "modules/native/c_api/dictionary_entries.h"
#include "modules/native/c_api/string_name_entries.h"
#include "modules/native/c_api/variant_entries.h"

// Tables are filled once at static initialisation, before any library can
// be opened, and never change afterwards.

namespace {

// Works for any table type that has these header members; no common base class is needed, which
// keeps the tables plain C structs. The caller passes the table that follows in the chain, or
// nullptr to end it.
template <class T>
T qvn_table_header(uint32_t p_type, uint32_t p_major, uint32_t p_minor, const quoven_api_struct *p_next) {
	// The empty braces zero the whole table, so an entry that no builder assigns reads as a null
	// pointer rather than as leftover memory.
	T table = {};
	table.type = p_type;
	table.version.major = p_major;
	table.version.minor = p_minor;
	table.next = p_next;
	return table;
}

// Holds the first table of each extension. Later versions are not listed but hang on the first
// one's next pointer, as nativescript 1.1 and net 3.2 do. The tables named here are defined at the
// end of the file, which is fine because only their addresses are taken. A new extension needs a
// line here to be found through the core table.
const quoven_api_struct *qvnative_extensions_pointers[] = {
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_nativescript),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_pluginscript),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_android),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_arvr),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_videodecoder),
	reinterpret_cast<const quoven_api_struct *>(&qvnative_api_extension_net),
};

// Lets tables of different types be linked through one pointer type. The template accepts any
// pointer, so the compiler does not check the precondition: the struct has to begin with the
// members of quoven_api_struct, in the same order and with the same types.
template <class T>
const quoven_api_struct *qvn_as_header(const T *p_table) {
	return reinterpret_cast<const quoven_api_struct *>(p_table);
}

// Fills the 1.0 core table, the root of everything else here. A compiled library finds an entry by
// its offset in the struct, so the struct's member order is the binary contract, and inserting,
// removing or moving a member there would make existing libraries call the wrong function. The
// order of the assignments below has no such weight, since each one names its member. New
// functions go into a later version's table.
quoven_core_api_struct qvn_make_core() {
	// The 1.1 table has not been filled yet when this runs, but its address is already fixed, and
	// nothing is read through it here.
	quoven_core_api_struct t = qvn_table_header<quoven_core_api_struct>(QUOVEN_API_TYPE_CORE, 1, 0, qvn_as_header(&qvnative_api_1_1));
	// Counted from the array itself, so the number cannot drift from the list: with 8-byte
	// pointers, 48 / 8 gives 6.
	t.num_extensions = sizeof(qvnative_extensions_pointers) / sizeof(qvnative_extensions_pointers[0]);
	t.extensions = qvnative_extensions_pointers;
	// From here to the end of the function each line puts an engine function into the member of
	// the same name. The compiler rejects a function whose signature differs from the member's,
	// but two functions with equal signatures could be swapped unnoticed, so the names on both
	// sides have to match.
	t.quoven_variant_get_type = quoven_variant_get_type;
	t.quoven_variant_new_copy = quoven_variant_new_copy;
	// One constructor entry for each kind of value a variant can be made from, 28 in all. C has no
	// overloading, so each source type needs a name and a slot of its own, where C++ would need
	// only a set of constructors.
	t.quoven_variant_new_nil = quoven_variant_new_nil;
	t.quoven_variant_new_bool = quoven_variant_new_bool;
	t.quoven_variant_new_uint = quoven_variant_new_uint;
	t.quoven_variant_new_int = quoven_variant_new_int;
	t.quoven_variant_new_real = quoven_variant_new_real;
	t.quoven_variant_new_object = quoven_variant_new_object;
	t.quoven_variant_new_string = quoven_variant_new_string;
	t.quoven_variant_new_vector2 = quoven_variant_new_vector2;
	t.quoven_variant_new_rect2 = quoven_variant_new_rect2;
	t.quoven_variant_new_vector3 = quoven_variant_new_vector3;
	t.quoven_variant_new_transform2d = quoven_variant_new_transform2d;
	t.quoven_variant_new_plane = quoven_variant_new_plane;
	t.quoven_variant_new_quat = quoven_variant_new_quat;
	t.quoven_variant_new_aabb = quoven_variant_new_aabb;
	t.quoven_variant_new_basis = quoven_variant_new_basis;
	t.quoven_variant_new_transform = quoven_variant_new_transform;
	t.quoven_variant_new_color = quoven_variant_new_color;
	t.quoven_variant_new_node_path = quoven_variant_new_node_path;
	t.quoven_variant_new_rid = quoven_variant_new_rid;
	t.quoven_variant_new_dictionary = quoven_variant_new_dictionary;
	t.quoven_variant_new_array = quoven_variant_new_array;
	t.quoven_variant_new_pool_byte_array = quoven_variant_new_pool_byte_array;
	t.quoven_variant_new_pool_int_array = quoven_variant_new_pool_int_array;
	t.quoven_variant_new_pool_real_array = quoven_variant_new_pool_real_array;
	t.quoven_variant_new_pool_string_array = quoven_variant_new_pool_string_array;
	t.quoven_variant_new_pool_vector2_array = quoven_variant_new_pool_vector2_array;
	t.quoven_variant_new_pool_vector3_array = quoven_variant_new_pool_vector3_array;
	t.quoven_variant_new_pool_color_array = quoven_variant_new_pool_color_array;
	// The way back out of a variant, in the same order as the constructors above. There are 27 of
	// these against 28 constructors, because nil has no value to convert to.
	t.quoven_variant_as_bool = quoven_variant_as_bool;
	t.quoven_variant_as_uint = quoven_variant_as_uint;
	t.quoven_variant_as_int = quoven_variant_as_int;
	t.quoven_variant_as_real = quoven_variant_as_real;
	t.quoven_variant_as_object = quoven_variant_as_object;
	t.quoven_variant_as_string = quoven_variant_as_string;
	t.quoven_variant_as_vector2 = quoven_variant_as_vector2;
	t.quoven_variant_as_rect2 = quoven_variant_as_rect2;
	t.quoven_variant_as_vector3 = quoven_variant_as_vector3;
	t.quoven_variant_as_transform2d = quoven_variant_as_transform2d;
	t.quoven_variant_as_plane = quoven_variant_as_plane;
	t.quoven_variant_as_quat = quoven_variant_as_quat;
	t.quoven_variant_as_aabb = quoven_variant_as_aabb;
	t.quoven_variant_as_basis = quoven_variant_as_basis;
	t.quoven_variant_as_transform = quoven_variant_as_transform;
	t.quoven_variant_as_color = quoven_variant_as_color;
	t.quoven_variant_as_node_path = quoven_variant_as_node_path;
	t.quoven_variant_as_rid = quoven_variant_as_rid;
	t.quoven_variant_as_dictionary = quoven_variant_as_dictionary;
	t.quoven_variant_as_array = quoven_variant_as_array;
	t.quoven_variant_as_pool_byte_array = quoven_variant_as_pool_byte_array;
	t.quoven_variant_as_pool_int_array = quoven_variant_as_pool_int_array;
	t.quoven_variant_as_pool_real_array = quoven_variant_as_pool_real_array;
	t.quoven_variant_as_pool_string_array = quoven_variant_as_pool_string_array;
	t.quoven_variant_as_pool_vector2_array = quoven_variant_as_pool_vector2_array;
	t.quoven_variant_as_pool_vector3_array = quoven_variant_as_pool_vector3_array;
	t.quoven_variant_as_pool_color_array = quoven_variant_as_pool_color_array;
	// Operations on a variant whatever type it holds. The comparisons are named functions because
	// C callers have no operators to overload.
	t.quoven_variant_call = quoven_variant_call;
	t.quoven_variant_has_method = quoven_variant_has_method;
	t.quoven_variant_operator_equal = quoven_variant_operator_equal;
	t.quoven_variant_operator_less = quoven_variant_operator_less;
	t.quoven_variant_hash_compare = quoven_variant_hash_compare;
	t.quoven_variant_booleanize = quoven_variant_booleanize;
	// C does not run destructors, so a library has to end the life of a value itself. That is why
	// each group of value types below has a destroy entry beside its new entries.
	t.quoven_variant_destroy = quoven_variant_destroy;
	// String names have two constructor entries, told apart by the suffix for the same lack of
	// overloading.
	t.quoven_string_name_new = quoven_string_name_new;
	t.quoven_string_name_new_data = quoven_string_name_new_data;
	t.quoven_string_name_get_name = quoven_string_name_get_name;
	t.quoven_string_name_get_hash = quoven_string_name_get_hash;
	t.quoven_string_name_get_data_unique_pointer = quoven_string_name_get_data_unique_pointer;
	t.quoven_string_name_operator_equal = quoven_string_name_operator_equal;
	t.quoven_string_name_operator_less = quoven_string_name_operator_less;
	t.quoven_string_name_destroy = quoven_string_name_destroy;
	// Dictionary entries of version 1.0. This group is not the full set: get_with_default and
	// erase_with_return are in the 1.1 table and duplicate is in the 1.2 table, so a library
	// needing those has to follow the chain first.
	t.quoven_dictionary_new = quoven_dictionary_new;
	t.quoven_dictionary_new_copy = quoven_dictionary_new_copy;
	t.quoven_dictionary_destroy = quoven_dictionary_destroy;
	t.quoven_dictionary_size = quoven_dictionary_size;
	t.quoven_dictionary_empty = quoven_dictionary_empty;
	t.quoven_dictionary_clear = quoven_dictionary_clear;
	t.quoven_dictionary_has = quoven_dictionary_has;
	t.quoven_dictionary_has_all = quoven_dictionary_has_all;
	t.quoven_dictionary_erase = quoven_dictionary_erase;
	t.quoven_dictionary_hash = quoven_dictionary_hash;
	t.quoven_dictionary_keys = quoven_dictionary_keys;
	t.quoven_dictionary_values = quoven_dictionary_values;
	t.quoven_dictionary_get = quoven_dictionary_get;
	t.quoven_dictionary_set = quoven_dictionary_set;
	// Both forms of indexing have a slot, since C cannot choose between them by the constness of
	// the argument. Arrays have the same pair further down.
	t.quoven_dictionary_operator_index = quoven_dictionary_operator_index;
	t.quoven_dictionary_operator_index_const = quoven_dictionary_operator_index_const;
	t.quoven_dictionary_next = quoven_dictionary_next;
	t.quoven_dictionary_operator_equal = quoven_dictionary_operator_equal;
	t.quoven_dictionary_to_json = quoven_dictionary_to_json;
	// Array entries of version 1.0. The later tables add duplicate, max, min and shuffle in 1.1
	// and slice in 1.2.
	t.quoven_array_new = quoven_array_new;
	t.quoven_array_new_copy = quoven_array_new_copy;
	// One constructor for each of the seven pool array types. The opposite direction is the
	// new_with_array entry in each pool group below.
	t.quoven_array_new_pool_color_array = quoven_array_new_pool_color_array;
	t.quoven_array_new_pool_vector3_array = quoven_array_new_pool_vector3_array;
	t.quoven_array_new_pool_vector2_array = quoven_array_new_pool_vector2_array;
	t.quoven_array_new_pool_string_array = quoven_array_new_pool_string_array;
	t.quoven_array_new_pool_real_array = quoven_array_new_pool_real_array;
	t.quoven_array_new_pool_int_array = quoven_array_new_pool_int_array;
	t.quoven_array_new_pool_byte_array = quoven_array_new_pool_byte_array;
	t.quoven_array_set = quoven_array_set;
	t.quoven_array_get = quoven_array_get;
	t.quoven_array_operator_index = quoven_array_operator_index;
	t.quoven_array_operator_index_const = quoven_array_operator_index_const;
	// append and push_back each have a slot, as do several other near synonyms. A library uses
	// whichever member it was compiled with, so none of them can be dropped as a duplicate.
	t.quoven_array_append = quoven_array_append;
	t.quoven_array_clear = quoven_array_clear;
	t.quoven_array_count = quoven_array_count;
	t.quoven_array_empty = quoven_array_empty;
	t.quoven_array_erase = quoven_array_erase;
	t.quoven_array_front = quoven_array_front;
	t.quoven_array_back = quoven_array_back;
	t.quoven_array_find = quoven_array_find;
	t.quoven_array_find_last = quoven_array_find_last;
	t.quoven_array_has = quoven_array_has;
	t.quoven_array_hash = quoven_array_hash;
	t.quoven_array_insert = quoven_array_insert;
	t.quoven_array_invert = quoven_array_invert;
	t.quoven_array_pop_back = quoven_array_pop_back;
	t.quoven_array_pop_front = quoven_array_pop_front;
	t.quoven_array_push_back = quoven_array_push_back;
	t.quoven_array_push_front = quoven_array_push_front;
	t.quoven_array_remove = quoven_array_remove;
	t.quoven_array_resize = quoven_array_resize;
	t.quoven_array_rfind = quoven_array_rfind;
	t.quoven_array_size = quoven_array_size;
	t.quoven_array_sort = quoven_array_sort;
	t.quoven_array_sort_custom = quoven_array_sort_custom;
	// A binary search relies on the array being ordered already, so this goes with sort, and
	// bsearch_custom with sort_custom and the same comparison.
	t.quoven_array_bsearch = quoven_array_bsearch;
	t.quoven_array_bsearch_custom = quoven_array_bsearch_custom;
	t.quoven_array_destroy = quoven_array_destroy;
	// Start of the pool arrays: sixteen entries for each element type, repeated in the same order
	// for byte, int, real, string, vector2, vector3 and color, 112 lines in all. The groups differ
	// only in the type within the name, so a change to one usually belongs in all seven. The empty
	// check is absent here and comes with version 1.2.
	t.quoven_pool_byte_array_new = quoven_pool_byte_array_new;
	t.quoven_pool_byte_array_new_copy = quoven_pool_byte_array_new_copy;
	t.quoven_pool_byte_array_new_with_array = quoven_pool_byte_array_new_with_array;
	t.quoven_pool_byte_array_append = quoven_pool_byte_array_append;
	t.quoven_pool_byte_array_append_array = quoven_pool_byte_array_append_array;
	t.quoven_pool_byte_array_insert = quoven_pool_byte_array_insert;
	t.quoven_pool_byte_array_invert = quoven_pool_byte_array_invert;
	t.quoven_pool_byte_array_push_back = quoven_pool_byte_array_push_back;
	t.quoven_pool_byte_array_remove = quoven_pool_byte_array_remove;
	t.quoven_pool_byte_array_resize = quoven_pool_byte_array_resize;
	// read and write go with the access entries further down, where each kind of access has its
	// own copy, pointer, assignment and destroy functions for every element type.
	t.quoven_pool_byte_array_read = quoven_pool_byte_array_read;
	t.quoven_pool_byte_array_write = quoven_pool_byte_array_write;
	t.quoven_pool_byte_array_set = quoven_pool_byte_array_set;
	t.quoven_pool_byte_array_get = quoven_pool_byte_array_get;
	t.quoven_pool_byte_array_size = quoven_pool_byte_array_size;
	t.quoven_pool_byte_array_destroy = quoven_pool_byte_array_destroy;
	// The int group, with the same sixteen entries as the byte group above. Line by line
	// comparison with its neighbour is the quickest way to spot a missing entry, because a
	// forgotten line still compiles and leaves a null pointer in the table.
	t.quoven_pool_int_array_new = quoven_pool_int_array_new;
	t.quoven_pool_int_array_new_copy = quoven_pool_int_array_new_copy;
	t.quoven_pool_int_array_new_with_array = quoven_pool_int_array_new_with_array;
	t.quoven_pool_int_array_append = quoven_pool_int_array_append;
	t.quoven_pool_int_array_append_array = quoven_pool_int_array_append_array;
	t.quoven_pool_int_array_insert = quoven_pool_int_array_insert;
	t.quoven_pool_int_array_invert = quoven_pool_int_array_invert;
	t.quoven_pool_int_array_push_back = quoven_pool_int_array_push_back;
	t.quoven_pool_int_array_remove = quoven_pool_int_array_remove;
	t.quoven_pool_int_array_resize = quoven_pool_int_array_resize;
	t.quoven_pool_int_array_read = quoven_pool_int_array_read;
	t.quoven_pool_int_array_write = quoven_pool_int_array_write;
	t.quoven_pool_int_array_set = quoven_pool_int_array_set;
	t.quoven_pool_int_array_get = quoven_pool_int_array_get;
	t.quoven_pool_int_array_size = quoven_pool_int_array_size;
	t.quoven_pool_int_array_destroy = quoven_pool_int_array_destroy;
	t.quoven_pool_real_array_new = quoven_pool_real_array_new;
	t.quoven_pool_real_array_new_copy = quoven_pool_real_array_new_copy;
	t.quoven_pool_real_array_new_with_array = quoven_pool_real_array_new_with_array;
	t.quoven_pool_real_array_append = quoven_pool_real_array_append;
	t.quoven_pool_real_array_append_array = quoven_pool_real_array_append_array;
	t.quoven_pool_real_array_insert = quoven_pool_real_array_insert;
	t.quoven_pool_real_array_invert = quoven_pool_real_array_invert;
	t.quoven_pool_real_array_push_back = quoven_pool_real_array_push_back;
	t.quoven_pool_real_array_remove = quoven_pool_real_array_remove;
	t.quoven_pool_real_array_resize = quoven_pool_real_array_resize;
	t.quoven_pool_real_array_read = quoven_pool_real_array_read;
	t.quoven_pool_real_array_write = quoven_pool_real_array_write;
	t.quoven_pool_real_array_set = quoven_pool_real_array_set;
	t.quoven_pool_real_array_get = quoven_pool_real_array_get;
	t.quoven_pool_real_array_size = quoven_pool_real_array_size;
	t.quoven_pool_real_array_destroy = quoven_pool_real_array_destroy;
	t.quoven_pool_string_array_new = quoven_pool_string_array_new;
	t.quoven_pool_string_array_new_copy = quoven_pool_string_array_new_copy;
	t.quoven_pool_string_array_new_with_array = quoven_pool_string_array_new_with_array;
	t.quoven_pool_string_array_append = quoven_pool_string_array_append;
	t.quoven_pool_string_array_append_array = quoven_pool_string_array_append_array;
	t.quoven_pool_string_array_insert = quoven_pool_string_array_insert;
	t.quoven_pool_string_array_invert = quoven_pool_string_array_invert;
	t.quoven_pool_string_array_push_back = quoven_pool_string_array_push_back;
	t.quoven_pool_string_array_remove = quoven_pool_string_array_remove;
	t.quoven_pool_string_array_resize = quoven_pool_string_array_resize;
	t.quoven_pool_string_array_read = quoven_pool_string_array_read;
	t.quoven_pool_string_array_write = quoven_pool_string_array_write;
	t.quoven_pool_string_array_set = quoven_pool_string_array_set;
	t.quoven_pool_string_array_get = quoven_pool_string_array_get;
	t.quoven_pool_string_array_size = quoven_pool_string_array_size;
	t.quoven_pool_string_array_destroy = quoven_pool_string_array_destroy;
	// Here the element types change from plain values and strings to the math types; the shape of
	// the group stays the same, so generated or templated bindings can treat all seven alike.
	t.quoven_pool_vector2_array_new = quoven_pool_vector2_array_new;
	t.quoven_pool_vector2_array_new_copy = quoven_pool_vector2_array_new_copy;
	t.quoven_pool_vector2_array_new_with_array = quoven_pool_vector2_array_new_with_array;
	t.quoven_pool_vector2_array_append = quoven_pool_vector2_array_append;
	t.quoven_pool_vector2_array_append_array = quoven_pool_vector2_array_append_array;
	t.quoven_pool_vector2_array_insert = quoven_pool_vector2_array_insert;
	t.quoven_pool_vector2_array_invert = quoven_pool_vector2_array_invert;
	t.quoven_pool_vector2_array_push_back = quoven_pool_vector2_array_push_back;
	t.quoven_pool_vector2_array_remove = quoven_pool_vector2_array_remove;
	t.quoven_pool_vector2_array_resize = quoven_pool_vector2_array_resize;
	t.quoven_pool_vector2_array_read = quoven_pool_vector2_array_read;
	t.quoven_pool_vector2_array_write = quoven_pool_vector2_array_write;
	t.quoven_pool_vector2_array_set = quoven_pool_vector2_array_set;
	t.quoven_pool_vector2_array_get = quoven_pool_vector2_array_get;
	t.quoven_pool_vector2_array_size = quoven_pool_vector2_array_size;
	t.quoven_pool_vector2_array_destroy = quoven_pool_vector2_array_destroy;
	t.quoven_pool_vector3_array_new = quoven_pool_vector3_array_new;
	t.quoven_pool_vector3_array_new_copy = quoven_pool_vector3_array_new_copy;
	t.quoven_pool_vector3_array_new_with_array = quoven_pool_vector3_array_new_with_array;
	t.quoven_pool_vector3_array_append = quoven_pool_vector3_array_append;
	t.quoven_pool_vector3_array_append_array = quoven_pool_vector3_array_append_array;
	t.quoven_pool_vector3_array_insert = quoven_pool_vector3_array_insert;
	t.quoven_pool_vector3_array_invert = quoven_pool_vector3_array_invert;
	t.quoven_pool_vector3_array_push_back = quoven_pool_vector3_array_push_back;
	t.quoven_pool_vector3_array_remove = quoven_pool_vector3_array_remove;
	t.quoven_pool_vector3_array_resize = quoven_pool_vector3_array_resize;
	t.quoven_pool_vector3_array_read = quoven_pool_vector3_array_read;
	t.quoven_pool_vector3_array_write = quoven_pool_vector3_array_write;
	t.quoven_pool_vector3_array_set = quoven_pool_vector3_array_set;
	t.quoven_pool_vector3_array_get = quoven_pool_vector3_array_get;
	t.quoven_pool_vector3_array_size = quoven_pool_vector3_array_size;
	t.quoven_pool_vector3_array_destroy = quoven_pool_vector3_array_destroy;
	t.quoven_pool_color_array_new = quoven_pool_color_array_new;
	t.quoven_pool_color_array_new_copy = quoven_pool_color_array_new_copy;
	t.quoven_pool_color_array_new_with_array = quoven_pool_color_array_new_with_array;
	t.quoven_pool_color_array_append = quoven_pool_color_array_append;
	t.quoven_pool_color_array_append_array = quoven_pool_color_array_append_array;
	t.quoven_pool_color_array_insert = quoven_pool_color_array_insert;
	t.quoven_pool_color_array_invert = quoven_pool_color_array_invert;
	t.quoven_pool_color_array_push_back = quoven_pool_color_array_push_back;
	t.quoven_pool_color_array_remove = quoven_pool_color_array_remove;
	t.quoven_pool_color_array_resize = quoven_pool_color_array_resize;
	t.quoven_pool_color_array_read = quoven_pool_color_array_read;
	t.quoven_pool_color_array_write = quoven_pool_color_array_write;
	t.quoven_pool_color_array_set = quoven_pool_color_array_set;
	t.quoven_pool_color_array_get = quoven_pool_color_array_get;
	t.quoven_pool_color_array_size = quoven_pool_color_array_size;
	t.quoven_pool_color_array_destroy = quoven_pool_color_array_destroy;
	// Read access objects, four entries for each of the seven element types, 28 in all. Like the
	// arrays themselves they are handled through functions only: a copy is made, assigned and
	// destroyed by explicit calls, which C++ code would leave to the copy constructor, assignment
	// operator and destructor.
	t.quoven_pool_byte_array_read_access_copy = quoven_pool_byte_array_read_access_copy;
	t.quoven_pool_byte_array_read_access_ptr = quoven_pool_byte_array_read_access_ptr;
	t.quoven_pool_byte_array_read_access_operator_assign = quoven_pool_byte_array_read_access_operator_assign;
	t.quoven_pool_byte_array_read_access_destroy = quoven_pool_byte_array_read_access_destroy;
	t.quoven_pool_int_array_read_access_copy = quoven_pool_int_array_read_access_copy;
	t.quoven_pool_int_array_read_access_ptr = quoven_pool_int_array_read_access_ptr;
	t.quoven_pool_int_array_read_access_operator_assign = quoven_pool_int_array_read_access_operator_assign;
	t.quoven_pool_int_array_read_access_destroy = quoven_pool_int_array_read_access_destroy;
	t.quoven_pool_real_array_read_access_copy = quoven_pool_real_array_read_access_copy;
	t.quoven_pool_real_array_read_access_ptr = quoven_pool_real_array_read_access_ptr;
	t.quoven_pool_real_array_read_access_operator_assign = quoven_pool_real_array_read_access_operator_assign;
	t.quoven_pool_real_array_read_access_destroy = quoven_pool_real_array_read_access_destroy;
	t.quoven_pool_string_array_read_access_copy = quoven_pool_string_array_read_access_copy;
	t.quoven_pool_string_array_read_access_ptr = quoven_pool_string_array_read_access_ptr;
	t.quoven_pool_string_array_read_access_operator_assign = quoven_pool_string_array_read_access_operator_assign;
	t.quoven_pool_string_array_read_access_destroy = quoven_pool_string_array_read_access_destroy;
	t.quoven_pool_vector2_array_read_access_copy = quoven_pool_vector2_array_read_access_copy;
	t.quoven_pool_vector2_array_read_access_ptr = quoven_pool_vector2_array_read_access_ptr;
	t.quoven_pool_vector2_array_read_access_operator_assign = quoven_pool_vector2_array_read_access_operator_assign;
	t.quoven_pool_vector2_array_read_access_destroy = quoven_pool_vector2_array_read_access_destroy;
	t.quoven_pool_vector3_array_read_access_copy = quoven_pool_vector3_array_read_access_copy;
	t.quoven_pool_vector3_array_read_access_ptr = quoven_pool_vector3_array_read_access_ptr;
	t.quoven_pool_vector3_array_read_access_operator_assign = quoven_pool_vector3_array_read_access_operator_assign;
	t.quoven_pool_vector3_array_read_access_destroy = quoven_pool_vector3_array_read_access_destroy;
	t.quoven_pool_color_array_read_access_copy = quoven_pool_color_array_read_access_copy;
	t.quoven_pool_color_array_read_access_ptr = quoven_pool_color_array_read_access_ptr;
	t.quoven_pool_color_array_read_access_operator_assign = quoven_pool_color_array_read_access_operator_assign;
	t.quoven_pool_color_array_read_access_destroy = quoven_pool_color_array_read_access_destroy;
	// The write counterparts, again 28 entries in the same order of element types. Read and write
	// access are separate families, so an access object has to be released through the destroy
	// entry of its own family and element type.
	t.quoven_pool_byte_array_write_access_copy = quoven_pool_byte_array_write_access_copy;
	t.quoven_pool_byte_array_write_access_ptr = quoven_pool_byte_array_write_access_ptr;
	t.quoven_pool_byte_array_write_access_operator_assign = quoven_pool_byte_array_write_access_operator_assign;
	t.quoven_pool_byte_array_write_access_destroy = quoven_pool_byte_array_write_access_destroy;
	t.quoven_pool_int_array_write_access_copy = quoven_pool_int_array_write_access_copy;
	t.quoven_pool_int_array_write_access_ptr = quoven_pool_int_array_write_access_ptr;
	t.quoven_pool_int_array_write_access_operator_assign = quoven_pool_int_array_write_access_operator_assign;
	t.quoven_pool_int_array_write_access_destroy = quoven_pool_int_array_write_access_destroy;
	t.quoven_pool_real_array_write_access_copy = quoven_pool_real_array_write_access_copy;
	t.quoven_pool_real_array_write_access_ptr = quoven_pool_real_array_write_access_ptr;
	t.quoven_pool_real_array_write_access_operator_assign = quoven_pool_real_array_write_access_operator_assign;
	t.quoven_pool_real_array_write_access_destroy = quoven_pool_real_array_write_access_destroy;
	t.quoven_pool_string_array_write_access_copy = quoven_pool_string_array_write_access_copy;
	t.quoven_pool_string_array_write_access_ptr = quoven_pool_string_array_write_access_ptr;
	t.quoven_pool_string_array_write_access_operator_assign = quoven_pool_string_array_write_access_operator_assign;
	t.quoven_pool_string_array_write_access_destroy = quoven_pool_string_array_write_access_destroy;
	t.quoven_pool_vector2_array_write_access_copy = quoven_pool_vector2_array_write_access_copy;
	t.quoven_pool_vector2_array_write_access_ptr = quoven_pool_vector2_array_write_access_ptr;
	t.quoven_pool_vector2_array_write_access_operator_assign = quoven_pool_vector2_array_write_access_operator_assign;
	t.quoven_pool_vector2_array_write_access_destroy = quoven_pool_vector2_array_write_access_destroy;
	t.quoven_pool_vector3_array_write_access_copy = quoven_pool_vector3_array_write_access_copy;
	t.quoven_pool_vector3_array_write_access_ptr = quoven_pool_vector3_array_write_access_ptr;
	t.quoven_pool_vector3_array_write_access_operator_assign = quoven_pool_vector3_array_write_access_operator_assign;
	t.quoven_pool_vector3_array_write_access_destroy = quoven_pool_vector3_array_write_access_destroy;
	t.quoven_pool_color_array_write_access_copy = quoven_pool_color_array_write_access_copy;
	t.quoven_pool_color_array_write_access_ptr = quoven_pool_color_array_write_access_ptr;
	t.quoven_pool_color_array_write_access_operator_assign = quoven_pool_color_array_write_access_operator_assign;
	t.quoven_pool_color_array_write_access_destroy = quoven_pool_color_array_write_access_destroy;
	// The last fourteen entries belong to no value type: objects, singletons, method binds, class
	// lookup, memory and printing.
	t.quoven_object_destroy = quoven_object_destroy;
	t.quoven_global_get_singleton = quoven_global_get_singleton;
	// A method bind is looked up through this entry and then called through one of the next two,
	// ptrcall or call, so both calling styles start from the same lookup.
	t.quoven_method_bind_get_method = quoven_method_bind_get_method;
	t.quoven_method_bind_ptrcall = quoven_method_bind_ptrcall;
	t.quoven_method_bind_call = quoven_method_bind_call;
	t.quoven_get_class_constructor = quoven_get_class_constructor;
	t.quoven_get_global_constants = quoven_get_global_constants;
	t.quoven_register_native_call_type = quoven_register_native_call_type;
	// These three belong together. Memory has to go back to the allocator it came from, and a
	// library may be linked with a different C runtime from the engine's, so a block from
	// quoven_alloc is to be resized and released through this table and not with the library's own
	// realloc or free.
	t.quoven_alloc = quoven_alloc;
	t.quoven_realloc = quoven_realloc;
	t.quoven_free = quoven_free;
	t.quoven_print_error = quoven_print_error;
	t.quoven_print_warning = quoven_print_warning;
	t.quoven_print = quoven_print;
	// Returned by value and used to initialise the constant at the end of the file; 312 functions
	// have been set at this point.
	return t;
}

// Adds nine functions in a table of its own rather than at the end of the 1.0 struct. A library
// built for 1.0 sees the layout it knows and can ignore next, while a newer one follows next and
// checks the version before using these entries.
quoven_core_api_struct_1_1 qvn_make_core_1_1() {
	quoven_core_api_struct_1_1 t = qvn_table_header<quoven_core_api_struct_1_1>(QUOVEN_API_TYPE_CORE, 1, 1, qvn_as_header(&qvnative_api_1_2));
	t.quoven_is_instance_valid = quoven_is_instance_valid;
	t.quoven_array_duplicate = quoven_array_duplicate;
	t.quoven_array_max = quoven_array_max;
	t.quoven_array_min = quoven_array_min;
	t.quoven_array_shuffle = quoven_array_shuffle;
	// This and the next entry extend the dictionary group of the 1.0 table, whose own get and
	// erase stay in place beside them.
	t.quoven_dictionary_get_with_default = quoven_dictionary_get_with_default;
	t.quoven_dictionary_erase_with_return = quoven_dictionary_erase_with_return;
	t.quoven_variant_get_operator_name = quoven_variant_get_operator_name;
	t.quoven_variant_evaluate = quoven_variant_evaluate;
	return t;
}

// The newest core table, with twelve functions. Its null next pointer ends the core chain, so a
// loop over the versions stops here. A further version would be another struct with its own
// builder, linked by putting its address in place of this nullptr.
quoven_core_api_struct_1_2 qvn_make_core_1_2() {
	quoven_core_api_struct_1_2 t = qvn_table_header<quoven_core_api_struct_1_2>(QUOVEN_API_TYPE_CORE, 1, 2, nullptr);
	t.quoven_dictionary_duplicate = quoven_dictionary_duplicate;
	t.quoven_array_slice = quoven_array_slice;
	// One empty check for each of the seven pool array types, in the order used by the 1.0 table.
	t.quoven_pool_byte_array_empty = quoven_pool_byte_array_empty;
	t.quoven_pool_int_array_empty = quoven_pool_int_array_empty;
	t.quoven_pool_real_array_empty = quoven_pool_real_array_empty;
	t.quoven_pool_string_array_empty = quoven_pool_string_array_empty;
	t.quoven_pool_vector2_array_empty = quoven_pool_vector2_array_empty;
	t.quoven_pool_vector3_array_empty = quoven_pool_vector3_array_empty;
	t.quoven_pool_color_array_empty = quoven_pool_color_array_empty;
	t.quoven_get_class_tag = quoven_get_class_tag;
	t.quoven_object_cast_to = quoven_object_cast_to;
	t.quoven_instance_from_id = quoven_instance_from_id;
	return t;
}

// An extension table that also has functions to fill in, hence a builder of its own. There is no
// platform condition around it, so these four functions have to exist at link time wherever this
// code is built, and the extension list has the same six entries everywhere.
quoven_android_api_struct qvn_make_android() {
	quoven_android_api_struct t = qvn_table_header<quoven_android_api_struct>(QUOVEN_API_TYPE_ANDROID, 1, 1, nullptr);
	t.quoven_android_get_env = quoven_android_get_env;
	t.quoven_android_get_activity = quoven_android_get_activity;
	t.quoven_android_get_surface = quoven_android_get_surface;
	t.quoven_android_is_activity_resumed = quoven_android_is_activity_resumed;
	return t;
}

} // namespace

// The tables have already been used by address above, so they are declared before this point.
// Those declarations also matter for linkage: a const object at namespace scope is private to its
// source file unless it was declared extern first.
const quoven_core_api_struct qvnative_api_struct = qvn_make_core();
// Filled after the table that points to it, which is harmless because the builder of the 1.0 table
// stored only the address.
const quoven_core_api_struct_1_1 qvnative_api_1_1 = qvn_make_core_1_1();
const quoven_core_api_struct_1_2 qvnative_api_1_2 = qvn_make_core_1_2();
const quoven_nativescript_api_struct qvnative_api_extension_nativescript = qvn_table_header<quoven_nativescript_api_struct>(QUOVEN_API_TYPE_NATIVESCRIPT, 1, 0, qvn_as_header(&qvnative_api_extension_nativescript_1_1));
const quoven_nativescript_1_1_api_struct qvnative_api_extension_nativescript_1_1 = qvn_table_header<quoven_nativescript_1_1_api_struct>(QUOVEN_API_TYPE_NATIVESCRIPT, 1, 1, nullptr);
// A single version with nothing after it, so the walk ends at once.
const quoven_pluginscript_api_struct qvnative_api_extension_pluginscript = qvn_table_header<quoven_pluginscript_api_struct>(QUOVEN_API_TYPE_PLUGINSCRIPT, 1, 0, nullptr);
const quoven_android_api_struct qvnative_api_extension_android = qvn_make_android();
const quoven_arvr_api_struct qvnative_api_extension_arvr = qvn_table_header<quoven_arvr_api_struct>(QUOVEN_API_TYPE_ARVR, 1, 1, nullptr);
// Version numbers belong to each extension separately: this one is at 0.1 while the net extension
// starts at 3.1. A reader has to look at type and version and cannot assume that a chain begins at
// 1.0.
const quoven_videodecoder_api_struct qvnative_api_extension_videodecoder = qvn_table_header<quoven_videodecoder_api_struct>(QUOVEN_API_TYPE_VIDEODECODER, 0, 1, nullptr);
// The 3.1 table leads to 3.2 below, which is reachable only through this pointer, as the extension
// list names just the first of the two.
const quoven_net_api_struct qvnative_api_extension_net = qvn_table_header<quoven_net_api_struct>(QUOVEN_API_TYPE_NET, 3, 1, qvn_as_header(&qvnative_api_extension_net_3_2));
const quoven_net_3_2_api_struct qvnative_api_extension_net_3_2 = qvn_table_header<quoven_net_3_2_api_struct>(QUOVEN_API_TYPE_NET, 3, 2, nullptr);
