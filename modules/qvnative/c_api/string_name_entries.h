#ifndef QV_NATIVE_STRING_NAME_ENTRIES_H
#define QV_NATIVE_STRING_NAME_ENTRIES_H

// The interned-name family of the C tables.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {
void quoven_string_name_new(quoven_string_name *r_dest, const quoven_string *p_name);
void quoven_string_name_new_data(quoven_string_name *r_dest, const char *p_name);
quoven_string quoven_string_name_get_name(const quoven_string_name *p_self);
uint32_t quoven_string_name_get_hash(const quoven_string_name *p_self);
const void *quoven_string_name_get_data_unique_pointer(const quoven_string_name *p_self);
quoven_bool quoven_string_name_operator_equal(const quoven_string_name *p_self, const quoven_string_name *p_other);
quoven_bool quoven_string_name_operator_less(const quoven_string_name *p_self, const quoven_string_name *p_other);
void quoven_string_name_destroy(quoven_string_name *p_self);
}

#endif // QV_NATIVE_STRING_NAME_ENTRIES_H
