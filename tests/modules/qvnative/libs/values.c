/* Engine values built and read from C through the value entries, with the
   images passed and returned by value as the C calling convention does. */

#include <quoven_native.h>

#include <stdint.h>
#include <string.h>

static const quoven_core_api_struct *api;

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	api = p_options->api_struct;
}

/* 0 when every scalar constructor reads back as it should, else the number
   of the first check that failed. */
int values_check_scalars(void) {
	quoven_variant v;
	api->quoven_variant_new_uint(&v, UINT64_MAX);
	if (api->quoven_variant_get_type(&v) != QUOVEN_VARIANT_TYPE_INT) {
		return 1;
	}
	if (api->quoven_variant_as_uint(&v) != UINT64_MAX || api->quoven_variant_as_int(&v) != -1) {
		return 2;
	}
	api->quoven_variant_destroy(&v);
	api->quoven_variant_new_nil(&v);
	if (api->quoven_variant_get_type(&v) != QUOVEN_VARIANT_TYPE_NIL || api->quoven_variant_as_bool(&v)) {
		return 3;
	}
	api->quoven_variant_destroy(&v);
	api->quoven_variant_new_real(&v, 2.75);
	if (api->quoven_variant_as_int(&v) != 2 || api->quoven_variant_as_real(&v) != 2.75 || !api->quoven_variant_booleanize(&v)) {
		return 4;
	}
	quoven_variant one_int, one_real;
	api->quoven_variant_new_int(&one_int, 1);
	api->quoven_variant_new_real(&one_real, 1.0);
	if (api->quoven_variant_operator_equal(&one_int, &one_real) || !api->quoven_variant_operator_less(&one_int, &v)) {
		return 5;
	}
	api->quoven_variant_destroy(&v);
	api->quoven_variant_destroy(&one_int);
	api->quoven_variant_destroy(&one_real);
	return 0;
}

/* An 8-byte image comes back in one register. */
quoven_vector2 values_as_vector2(const quoven_variant *p_v) {
	return api->quoven_variant_as_vector2(p_v);
}

/* A 48-byte image comes back through memory the caller supplies. */
quoven_transform values_as_transform(const quoven_variant *p_v) {
	return api->quoven_variant_as_transform(p_v);
}

void values_new_transform(quoven_variant *r_dest, const quoven_transform *p_value) {
	api->quoven_variant_new_transform(r_dest, p_value);
}

quoven_variant values_call(quoven_variant *p_self, const quoven_string *p_method, const quoven_variant **p_args, quoven_int p_count, quoven_variant_call_error *r_error) {
	return api->quoven_variant_call(p_self, p_method, p_args, p_count, r_error);
}

/* Names made from a string and from a C string of the same text: 0 when
   they are one entry with the expected hash and order, else the number of
   the first check that failed. */
int values_check_names(const quoven_string *p_abc) {
	quoven_string_name a, b, empty, other;
	api->quoven_string_name_new(&a, p_abc);
	api->quoven_string_name_new_data(&b, "abc");
	api->quoven_string_name_new_data(&empty, "");
	api->quoven_string_name_new_data(&other, "abd");
	int failed = 0;
	if (api->quoven_string_name_get_data_unique_pointer(&a) != api->quoven_string_name_get_data_unique_pointer(&b)) {
		failed = 1;
	} else if (!api->quoven_string_name_operator_equal(&a, &b) || !api->quoven_string_name_operator_equal(&b, &a)) {
		failed = 2;
	} else if (api->quoven_string_name_operator_less(&a, &b) || api->quoven_string_name_operator_less(&b, &a)) {
		failed = 3;
	} else if (api->quoven_string_name_get_hash(&a) != 193485963u || api->quoven_string_name_get_hash(&b) != 193485963u) {
		failed = 4;
	} else if (api->quoven_string_name_get_hash(&empty) != 0 || api->quoven_string_name_get_data_unique_pointer(&empty) != NULL) {
		failed = 5;
	} else if (api->quoven_string_name_operator_equal(&a, &other) || api->quoven_string_name_operator_less(&a, &other) == api->quoven_string_name_operator_less(&other, &a)) {
		failed = 6;
	}
	api->quoven_string_name_destroy(&a);
	/* The second handle of the same name stays usable. */
	if (!failed && api->quoven_string_name_get_hash(&b) != 193485963u) {
		failed = 7;
	}
	api->quoven_string_name_destroy(&b);
	api->quoven_string_name_destroy(&empty);
	api->quoven_string_name_destroy(&other);
	return failed;
}

/* The text of a name, returned by value. */
quoven_string values_name_text(const char *p_text) {
	quoven_string_name name;
	api->quoven_string_name_new_data(&name, p_text);
	quoven_string text = api->quoven_string_name_get_name(&name);
	api->quoven_string_name_destroy(&name);
	return text;
}

/* A full pass over the keys with next: the number of keys visited. */
int values_dictionary_pass(const quoven_dictionary *p_dict) {
	int count = 0;
	for (const quoven_variant *key = api->quoven_dictionary_next(p_dict, NULL); key; key = api->quoven_dictionary_next(p_dict, key)) {
		count++;
	}
	return count;
}

/* A copy returned by value (8 bytes in a register). */
quoven_dictionary values_dictionary_duplicate(const quoven_dictionary *p_dict, quoven_bool p_deep) {
	const quoven_core_api_struct_1_2 *api_1_2 = (const quoven_core_api_struct_1_2 *)api->next->next;
	return api_1_2->quoven_dictionary_duplicate(p_dict, p_deep);
}

/* An array of a pooled int array's elements; element p_index comes back by
   value (24 bytes, through memory the caller supplies). */
quoven_variant values_array_element(const quoven_pool_int_array *p_pool, quoven_int p_index) {
	quoven_array array;
	api->quoven_array_new_pool_int_array(&array, p_pool);
	quoven_variant element = api->quoven_array_get(&array, p_index);
	api->quoven_array_destroy(&array);
	return element;
}

/* Pooled ints filled, written and read through accessors from C: 0 when
   every step behaved, else the number of the first that did not. */
int values_check_pool_access(void) {
	quoven_pool_int_array ints, copy;
	api->quoven_pool_int_array_new(&ints);
	quoven_pool_int_array_read_access *empty_read = api->quoven_pool_int_array_read(&ints);
	int failed = api->quoven_pool_int_array_read_access_ptr(empty_read) != NULL ? 1 : 0;
	api->quoven_pool_int_array_read_access_destroy(empty_read);
	for (int i = 0; i < 4; i++) {
		api->quoven_pool_int_array_push_back(&ints, i);
	}
	quoven_pool_int_array_write_access *w = api->quoven_pool_int_array_write(&ints);
	quoven_int *elements = api->quoven_pool_int_array_write_access_ptr(w);
	elements[2] = 42;
	api->quoven_pool_int_array_new_copy(&copy, &ints);
	quoven_pool_int_array_read_access *r1 = api->quoven_pool_int_array_read(&copy);
	quoven_pool_int_array_read_access *r2 = api->quoven_pool_int_array_read_access_copy(r1);
	api->quoven_pool_int_array_read_access_operator_assign(r2, r1); /* same record: no count change */
	if (!failed && api->quoven_pool_int_array_resize(&ints, 4) != QUOVEN_ERR_LOCKED) {
		failed = 2;
	}
	if (!failed && api->quoven_pool_int_array_read_access_ptr(r2)[2] != 42) {
		failed = 3;
	}
	api->quoven_pool_int_array_write_access_destroy(w);
	api->quoven_pool_int_array_read_access_destroy(r1);
	/* An accessor may outlive the arrays it was taken from. */
	api->quoven_pool_int_array_destroy(&ints);
	api->quoven_pool_int_array_destroy(&copy);
	if (!failed && api->quoven_pool_int_array_read_access_ptr(r2)[3] != 3) {
		failed = 4;
	}
	api->quoven_pool_int_array_read_access_destroy(r2);
	return failed;
}

/* The byte distance between two vector3 elements behind a read accessor. */
int values_vector3_stride(const quoven_pool_vector3_array *p_pool) {
	quoven_pool_vector3_array_read_access *r = api->quoven_pool_vector3_array_read(p_pool);
	const quoven_vector3 *p = api->quoven_pool_vector3_array_read_access_ptr(r);
	int stride = (int)((const char *)&p[1] - (const char *)&p[0]);
	api->quoven_pool_vector3_array_read_access_destroy(r);
	return stride;
}

/* A colour made in C and packed; a 16-byte image returned by value. */
quoven_int values_rgba32(quoven_real p_r, quoven_real p_g, quoven_real p_b, quoven_real p_a) {
	quoven_color c;
	api->quoven_color_new_rgba(&c, p_r, p_g, p_b, p_a);
	return api->quoven_color_to_rgba32(&c);
}

quoven_color values_inverted(const quoven_color *p_color) {
	return api->quoven_color_inverted(p_color);
}

/* The sum of two vectors as the C convention returns it: 8 bytes in one
   integer register, x in the low half. */
quoven_vector2 values_vector2_add(quoven_real p_ax, quoven_real p_ay, quoven_real p_bx, quoven_real p_by) {
	quoven_vector2 a, b;
	api->quoven_vector2_new(&a, p_ax, p_ay);
	api->quoven_vector2_new(&b, p_bx, p_by);
	return api->quoven_vector2_operator_add(&a, &b);
}

uint64_t values_vector2_add_bits(quoven_real p_ax, quoven_real p_ay, quoven_real p_bx, quoven_real p_by) {
	quoven_vector2 sum = values_vector2_add(p_ax, p_ay, p_bx, p_by);
	uint64_t bits;
	memcpy(&bits, &sum, sizeof(bits));
	return bits;
}

/* A rectangle (16 bytes, two registers) grown from C. */
quoven_rect2 values_rect2_grow(const quoven_rect2 *p_rect, quoven_real p_by) {
	return api->quoven_rect2_grow(p_rect, p_by);
}

/* A 12-byte image comes back in two integer registers. */
quoven_vector3 values_vector3_cross(const quoven_vector3 *p_a, const quoven_vector3 *p_b) {
	return api->quoven_vector3_cross(p_a, p_b);
}

/* A 36-byte basis through memory the caller supplies. */
quoven_basis values_basis_rows(const quoven_vector3 *p_r0, const quoven_vector3 *p_r1, const quoven_vector3 *p_r2) {
	quoven_basis b;
	api->quoven_basis_new_with_rows(&b, p_r0, p_r1, p_r2);
	return api->quoven_basis_transposed(&b);
}

/* Text made and read back from C: the sum of the numbers of the pieces of
   p_csv, its length as UTF-8, and a copy destroyed on the way. */
double values_string_pieces(const char *p_csv) {
	quoven_string text, comma, copy;
	api->quoven_string_new(&text);
	api->quoven_string_parse_utf8(&text, p_csv);
	api->quoven_string_new_copy(&copy, &text);
	api->quoven_string_erase(&copy, 0, 1);
	comma = api->quoven_string_chr(',');
	quoven_array pieces = api->quoven_string_split_floats(&text, &comma);
	double sum = 0;
	for (quoven_int i = 0; i < api->quoven_array_size(&pieces); i++) {
		quoven_variant v = api->quoven_array_get(&pieces, i);
		sum += api->quoven_variant_as_real(&v);
		api->quoven_variant_destroy(&v);
	}
	quoven_char_string bytes = api->quoven_string_utf8(&text);
	sum += api->quoven_char_string_length(&bytes) * 1000;
	api->quoven_char_string_destroy(&bytes);
	api->quoven_array_destroy(&pieces);
	api->quoven_string_destroy(&comma);
	api->quoven_string_destroy(&copy);
	api->quoven_string_destroy(&text);
	return sum;
}
