#include "modules/qvnative/c_api/string_name_entries.h"

#include "modules/qvnative/c_api/c_images.h"

extern "C" {

void quoven_string_name_new(quoven_string_name *r_dest, const quoven_string *p_name) {
	memnew_placement(r_dest, StringName(*qvn_value<String>(p_name)));
}

void quoven_string_name_new_data(quoven_string_name *r_dest, const char *p_name) {
	memnew_placement(r_dest, StringName(p_name));
}

quoven_string quoven_string_name_get_name(const quoven_string_name *p_self) {
	return qvn_image<quoven_string>(qvn_value<StringName>(p_self)->operator String());
}

uint32_t quoven_string_name_get_hash(const quoven_string_name *p_self) {
	return qvn_value<StringName>(p_self)->hash();
}

// The image is the entry's address: equal texts share one entry.
const void *quoven_string_name_get_data_unique_pointer(const quoven_string_name *p_self) {
	return *reinterpret_cast<const void *const *>(p_self);
}

quoven_bool quoven_string_name_operator_equal(const quoven_string_name *p_self, const quoven_string_name *p_other) {
	return *qvn_value<StringName>(p_self) == *qvn_value<StringName>(p_other);
}

quoven_bool quoven_string_name_operator_less(const quoven_string_name *p_self, const quoven_string_name *p_other) {
	return *qvn_value<StringName>(p_self) < *qvn_value<StringName>(p_other);
}

void quoven_string_name_destroy(quoven_string_name *p_self) {
	qvn_value<StringName>(p_self)->~StringName();
}
}
