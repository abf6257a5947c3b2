/*
 * Declares the C calls for three engine value types that libraries hold as images: colours, RIDs
 * and node paths. Constructors write to r_dest, the other calls take the image as p_self, and
 * results that are values themselves come back as new images. Of the three families, node paths
 * alone have a destroy call, which ends both constructed paths and paths returned by value.
 */
#ifndef QV_NATIVE_COLOR_RID_NODE_PATH_ENTRIES_H
#define QV_NATIVE_COLOR_RID_NODE_PATH_ENTRIES_H

// The colour, server handle and node path families of the C tables.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {
void quoven_color_new_rgba(quoven_color *r_dest, const quoven_real p_r, const quoven_real p_g, const quoven_real p_b, const quoven_real p_a);
void quoven_color_new_rgb(quoven_color *r_dest, const quoven_real p_r, const quoven_real p_g, const quoven_real p_b);
// The getters and setters for r, g, b and a are generated by the QVN_COLOR_CHANNEL macro, so a
// search of the source for a full name such as quoven_color_get_r does not lead to a written-out
// body.
quoven_real quoven_color_get_r(const quoven_color *p_self);
void quoven_color_set_r(quoven_color *p_self, const quoven_real val);
quoven_real quoven_color_get_g(const quoven_color *p_self);
void quoven_color_set_g(quoven_color *p_self, const quoven_real val);
quoven_real quoven_color_get_b(const quoven_color *p_self);
void quoven_color_set_b(quoven_color *p_self, const quoven_real val);
quoven_real quoven_color_get_a(const quoven_color *p_self);
void quoven_color_set_a(quoven_color *p_self, const quoven_real val);
// Hue, saturation and value can be read but have no setters; to change one, read all three and
// build a new colour with quoven_color_from_hsv.
quoven_real quoven_color_get_h(const quoven_color *p_self);
quoven_real quoven_color_get_s(const quoven_color *p_self);
quoven_real quoven_color_get_v(const quoven_color *p_self);
// The returned string image holds a live engine String, which the caller owns and has to end with
// the string family's own call.
quoven_string quoven_color_as_string(const quoven_color *p_self);
quoven_int quoven_color_to_rgba32(const quoven_color *p_self);
quoven_int quoven_color_to_argb32(const quoven_color *p_self);
quoven_real quoven_color_gray(const quoven_color *p_self);
quoven_color quoven_color_inverted(const quoven_color *p_self);
quoven_color quoven_color_contrasted(const quoven_color *p_self);
quoven_color quoven_color_linear_interpolate(const quoven_color *p_self, const quoven_color *p_b, const quoven_real p_t);
quoven_color quoven_color_blend(const quoven_color *p_self, const quoven_color *p_over);
quoven_string quoven_color_to_html(const quoven_color *p_self, const quoven_bool p_with_alpha);
quoven_bool quoven_color_operator_equal(const quoven_color *p_self, const quoven_color *p_b);
quoven_bool quoven_color_operator_less(const quoven_color *p_self, const quoven_color *p_b);
quoven_int quoven_color_to_abgr32(const quoven_color *p_self);
// The return type is int64_t here, unlike the 32-bit packings, which use quoven_int.
int64_t quoven_color_to_abgr64(const quoven_color *p_self);
int64_t quoven_color_to_argb64(const quoven_color *p_self);
int64_t quoven_color_to_rgba64(const quoven_color *p_self);
quoven_color quoven_color_darkened(const quoven_color *p_self, const quoven_real p_amount);
quoven_color quoven_color_from_hsv(const quoven_color *p_self, const quoven_real p_h, const quoven_real p_s, const quoven_real p_v, const quoven_real p_a);
quoven_color quoven_color_lightened(const quoven_color *p_self, const quoven_real p_amount);
void quoven_rid_new(quoven_rid *r_dest);
quoven_int quoven_rid_get_id(const quoven_rid *p_self);
// An object that is not a Resource gives a default handle and no error report, so compare with a
// handle from quoven_rid_new where the difference matters.
void quoven_rid_new_with_resource(quoven_rid *r_dest, const quoven_object *p_from);
quoven_bool quoven_rid_operator_equal(const quoven_rid *p_self, const quoven_rid *p_b);
quoven_bool quoven_rid_operator_less(const quoven_rid *p_self, const quoven_rid *p_b);
void quoven_node_path_new(quoven_node_path *r_dest, const quoven_string *p_from);
void quoven_node_path_new_copy(quoven_node_path *r_dest, const quoven_node_path *p_src);
void quoven_node_path_destroy(quoven_node_path *p_self);
quoven_string quoven_node_path_as_string(const quoven_node_path *p_self);
quoven_bool quoven_node_path_is_absolute(const quoven_node_path *p_self);
quoven_int quoven_node_path_get_name_count(const quoven_node_path *p_self);
// Valid indices run below quoven_node_path_get_name_count: a path with three names takes 0, 1 and
// 2.
quoven_string quoven_node_path_get_name(const quoven_node_path *p_self, const quoven_int p_idx);
quoven_int quoven_node_path_get_subname_count(const quoven_node_path *p_self);
quoven_string quoven_node_path_get_subname(const quoven_node_path *p_self, const quoven_int p_idx);
quoven_string quoven_node_path_get_concatenated_subnames(const quoven_node_path *p_self);
quoven_bool quoven_node_path_is_empty(const quoven_node_path *p_self);
quoven_bool quoven_node_path_operator_equal(const quoven_node_path *p_self, const quoven_node_path *p_b);
quoven_node_path quoven_node_path_get_as_property_path(const quoven_node_path *p_self);
}

#endif // QV_NATIVE_COLOR_RID_NODE_PATH_ENTRIES_H
