#ifndef QV_NATIVE_VARIANT_ENTRIES_H
#define QV_NATIVE_VARIANT_ENTRIES_H

// The variant family of the C tables: building variants in a library's
// memory, reading them back as C values, comparing, operators and calls.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {

quoven_variant_type quoven_variant_get_type(const quoven_variant *p_v);
void quoven_variant_new_copy(quoven_variant *r_dest, const quoven_variant *p_src);
void quoven_variant_new_nil(quoven_variant *r_dest);
void quoven_variant_new_bool(quoven_variant *r_dest, const quoven_bool p_b);
void quoven_variant_new_uint(quoven_variant *r_dest, const uint64_t p_i);
void quoven_variant_new_int(quoven_variant *r_dest, const int64_t p_i);
void quoven_variant_new_real(quoven_variant *r_dest, const double p_r);
void quoven_variant_new_object(quoven_variant *r_dest, const quoven_object *p_obj);
void quoven_variant_new_string(quoven_variant *r_dest, const quoven_string *p_value);
void quoven_variant_new_vector2(quoven_variant *r_dest, const quoven_vector2 *p_value);
void quoven_variant_new_rect2(quoven_variant *r_dest, const quoven_rect2 *p_value);
void quoven_variant_new_vector3(quoven_variant *r_dest, const quoven_vector3 *p_value);
void quoven_variant_new_transform2d(quoven_variant *r_dest, const quoven_transform2d *p_value);
void quoven_variant_new_plane(quoven_variant *r_dest, const quoven_plane *p_value);
void quoven_variant_new_quat(quoven_variant *r_dest, const quoven_quat *p_value);
void quoven_variant_new_aabb(quoven_variant *r_dest, const quoven_aabb *p_value);
void quoven_variant_new_basis(quoven_variant *r_dest, const quoven_basis *p_value);
void quoven_variant_new_transform(quoven_variant *r_dest, const quoven_transform *p_value);
void quoven_variant_new_color(quoven_variant *r_dest, const quoven_color *p_value);
void quoven_variant_new_node_path(quoven_variant *r_dest, const quoven_node_path *p_value);
void quoven_variant_new_rid(quoven_variant *r_dest, const quoven_rid *p_value);
void quoven_variant_new_dictionary(quoven_variant *r_dest, const quoven_dictionary *p_value);
void quoven_variant_new_array(quoven_variant *r_dest, const quoven_array *p_value);
void quoven_variant_new_pool_byte_array(quoven_variant *r_dest, const quoven_pool_byte_array *p_value);
void quoven_variant_new_pool_int_array(quoven_variant *r_dest, const quoven_pool_int_array *p_value);
void quoven_variant_new_pool_real_array(quoven_variant *r_dest, const quoven_pool_real_array *p_value);
void quoven_variant_new_pool_string_array(quoven_variant *r_dest, const quoven_pool_string_array *p_value);
void quoven_variant_new_pool_vector2_array(quoven_variant *r_dest, const quoven_pool_vector2_array *p_value);
void quoven_variant_new_pool_vector3_array(quoven_variant *r_dest, const quoven_pool_vector3_array *p_value);
void quoven_variant_new_pool_color_array(quoven_variant *r_dest, const quoven_pool_color_array *p_value);
quoven_bool quoven_variant_as_bool(const quoven_variant *p_self);
uint64_t quoven_variant_as_uint(const quoven_variant *p_self);
int64_t quoven_variant_as_int(const quoven_variant *p_self);
double quoven_variant_as_real(const quoven_variant *p_self);
quoven_object *quoven_variant_as_object(const quoven_variant *p_self);
quoven_string quoven_variant_as_string(const quoven_variant *p_self);
quoven_vector2 quoven_variant_as_vector2(const quoven_variant *p_self);
quoven_rect2 quoven_variant_as_rect2(const quoven_variant *p_self);
quoven_vector3 quoven_variant_as_vector3(const quoven_variant *p_self);
quoven_transform2d quoven_variant_as_transform2d(const quoven_variant *p_self);
quoven_plane quoven_variant_as_plane(const quoven_variant *p_self);
quoven_quat quoven_variant_as_quat(const quoven_variant *p_self);
quoven_aabb quoven_variant_as_aabb(const quoven_variant *p_self);
quoven_basis quoven_variant_as_basis(const quoven_variant *p_self);
quoven_transform quoven_variant_as_transform(const quoven_variant *p_self);
quoven_color quoven_variant_as_color(const quoven_variant *p_self);
quoven_node_path quoven_variant_as_node_path(const quoven_variant *p_self);
quoven_rid quoven_variant_as_rid(const quoven_variant *p_self);
quoven_dictionary quoven_variant_as_dictionary(const quoven_variant *p_self);
quoven_array quoven_variant_as_array(const quoven_variant *p_self);
quoven_pool_byte_array quoven_variant_as_pool_byte_array(const quoven_variant *p_self);
quoven_pool_int_array quoven_variant_as_pool_int_array(const quoven_variant *p_self);
quoven_pool_real_array quoven_variant_as_pool_real_array(const quoven_variant *p_self);
quoven_pool_string_array quoven_variant_as_pool_string_array(const quoven_variant *p_self);
quoven_pool_vector2_array quoven_variant_as_pool_vector2_array(const quoven_variant *p_self);
quoven_pool_vector3_array quoven_variant_as_pool_vector3_array(const quoven_variant *p_self);
quoven_pool_color_array quoven_variant_as_pool_color_array(const quoven_variant *p_self);
quoven_variant quoven_variant_call(quoven_variant *p_self, const quoven_string *p_method, const quoven_variant **p_args, const quoven_int p_argcount, quoven_variant_call_error *r_error);
quoven_bool quoven_variant_has_method(const quoven_variant *p_self, const quoven_string *p_method);
quoven_bool quoven_variant_operator_equal(const quoven_variant *p_self, const quoven_variant *p_other);
quoven_bool quoven_variant_operator_less(const quoven_variant *p_self, const quoven_variant *p_other);
quoven_bool quoven_variant_hash_compare(const quoven_variant *p_self, const quoven_variant *p_other);
quoven_bool quoven_variant_booleanize(const quoven_variant *p_self);
void quoven_variant_destroy(quoven_variant *p_self);
quoven_string quoven_variant_get_operator_name(quoven_variant_operator p_op);
void quoven_variant_evaluate(quoven_variant_operator p_op, const quoven_variant *p_a, const quoven_variant *p_b, quoven_variant *r_dest, quoven_bool *r_valid);}

#endif // QV_NATIVE_VARIANT_ENTRIES_H
