#ifndef QUOVEN_NATIVE_H
#define QUOVEN_NATIVE_H

/*
 * The C interface of the Quoven runtime for native extension libraries.
 *
 * A library is entered through <prefix>qvnative_init (prefix "quoven_"
 * unless its description says otherwise), which receives the engine's C
 * function tables, and optionally <prefix>qvnative_terminate and
 * <prefix>qvnative_singleton. Every engine value crosses as a fixed-size
 * opaque image held in the library's memory: the images are byte arrays on
 * purpose, so the C calling convention passes the 8-, 12- and 16-byte ones
 * in integer registers exactly as the engine's entries return them.
 *
 * Math images and quoven_rid are plain values (copy them freely); every
 * other image is a handle to shared engine storage and is only made, copied
 * and destroyed through the entries. Entries take the value operated on
 * first; constructors take the destination first and never read it.
 */

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Scalars. */
typedef uint8_t quoven_bool;
#define QUOVEN_TRUE 1
#define QUOVEN_FALSE 0
typedef int32_t quoven_int;
typedef float quoven_real;
typedef wchar_t quoven_char_type;

/* Handles: the library only ever holds pointers to these. */
typedef void quoven_object;
typedef void quoven_method_bind;
typedef quoven_object *(*quoven_class_constructor)(void);

/* Value images. */
#define QUOVEN_IMAGE(name, size) \
	typedef struct name { \
		uint8_t _dont_touch_that[size]; \
	} name
QUOVEN_IMAGE(quoven_string, 8);
QUOVEN_IMAGE(quoven_char_string, 8);
QUOVEN_IMAGE(quoven_string_name, 8);
QUOVEN_IMAGE(quoven_node_path, 8);
QUOVEN_IMAGE(quoven_rid, 8);
QUOVEN_IMAGE(quoven_array, 8);
QUOVEN_IMAGE(quoven_dictionary, 8);
QUOVEN_IMAGE(quoven_pool_byte_array, 8);
QUOVEN_IMAGE(quoven_pool_int_array, 8);
QUOVEN_IMAGE(quoven_pool_real_array, 8);
QUOVEN_IMAGE(quoven_pool_string_array, 8);
QUOVEN_IMAGE(quoven_pool_vector2_array, 8);
QUOVEN_IMAGE(quoven_pool_vector3_array, 8);
QUOVEN_IMAGE(quoven_pool_color_array, 8);
QUOVEN_IMAGE(quoven_variant, 24);
QUOVEN_IMAGE(quoven_vector2, 8);
QUOVEN_IMAGE(quoven_vector3, 12);
QUOVEN_IMAGE(quoven_rect2, 16);
QUOVEN_IMAGE(quoven_plane, 16);
QUOVEN_IMAGE(quoven_quat, 16);
QUOVEN_IMAGE(quoven_color, 16);
QUOVEN_IMAGE(quoven_aabb, 24);
QUOVEN_IMAGE(quoven_transform2d, 24);
QUOVEN_IMAGE(quoven_basis, 36);
QUOVEN_IMAGE(quoven_transform, 48);
#undef QUOVEN_IMAGE

/* Accessors of pooled arrays: engine-allocated, freed by their destroy entry. */
typedef void quoven_pool_byte_array_read_access;
typedef void quoven_pool_int_array_read_access;
typedef void quoven_pool_real_array_read_access;
typedef void quoven_pool_string_array_read_access;
typedef void quoven_pool_vector2_array_read_access;
typedef void quoven_pool_vector3_array_read_access;
typedef void quoven_pool_color_array_read_access;
typedef void quoven_pool_byte_array_write_access;
typedef void quoven_pool_int_array_write_access;
typedef void quoven_pool_real_array_write_access;
typedef void quoven_pool_string_array_write_access;
typedef void quoven_pool_vector2_array_write_access;
typedef void quoven_pool_vector3_array_write_access;
typedef void quoven_pool_color_array_write_access;

typedef uint32_t quoven_variant_type;
enum {
	QUOVEN_VARIANT_TYPE_NIL,
	QUOVEN_VARIANT_TYPE_BOOL,
	QUOVEN_VARIANT_TYPE_INT,
	QUOVEN_VARIANT_TYPE_REAL,
	QUOVEN_VARIANT_TYPE_STRING,
	QUOVEN_VARIANT_TYPE_VECTOR2,
	QUOVEN_VARIANT_TYPE_RECT2,
	QUOVEN_VARIANT_TYPE_VECTOR3,
	QUOVEN_VARIANT_TYPE_TRANSFORM2D,
	QUOVEN_VARIANT_TYPE_PLANE,
	QUOVEN_VARIANT_TYPE_QUAT,
	QUOVEN_VARIANT_TYPE_AABB,
	QUOVEN_VARIANT_TYPE_BASIS,
	QUOVEN_VARIANT_TYPE_TRANSFORM,
	QUOVEN_VARIANT_TYPE_COLOR,
	QUOVEN_VARIANT_TYPE_NODE_PATH,
	QUOVEN_VARIANT_TYPE_RID,
	QUOVEN_VARIANT_TYPE_OBJECT,
	QUOVEN_VARIANT_TYPE_DICTIONARY,
	QUOVEN_VARIANT_TYPE_ARRAY,
	QUOVEN_VARIANT_TYPE_RAW_ARRAY,
	QUOVEN_VARIANT_TYPE_INT_ARRAY,
	QUOVEN_VARIANT_TYPE_REAL_ARRAY,
	QUOVEN_VARIANT_TYPE_STRING_ARRAY,
	QUOVEN_VARIANT_TYPE_VECTOR2_ARRAY,
	QUOVEN_VARIANT_TYPE_VECTOR3_ARRAY,
	QUOVEN_VARIANT_TYPE_COLOR_ARRAY
};

typedef uint32_t quoven_variant_operator;
enum {
	QUOVEN_VARIANT_OP_EQUAL,
	QUOVEN_VARIANT_OP_NOT_EQUAL,
	QUOVEN_VARIANT_OP_LESS,
	QUOVEN_VARIANT_OP_LESS_EQUAL,
	QUOVEN_VARIANT_OP_GREATER,
	QUOVEN_VARIANT_OP_GREATER_EQUAL,
	QUOVEN_VARIANT_OP_ADD,
	QUOVEN_VARIANT_OP_SUBTRACT,
	QUOVEN_VARIANT_OP_MULTIPLY,
	QUOVEN_VARIANT_OP_DIVIDE,
	QUOVEN_VARIANT_OP_NEGATE,
	QUOVEN_VARIANT_OP_POSITIVE,
	QUOVEN_VARIANT_OP_MODULE,
	QUOVEN_VARIANT_OP_STRING_CONCAT,
	QUOVEN_VARIANT_OP_SHIFT_LEFT,
	QUOVEN_VARIANT_OP_SHIFT_RIGHT,
	QUOVEN_VARIANT_OP_BIT_AND,
	QUOVEN_VARIANT_OP_BIT_OR,
	QUOVEN_VARIANT_OP_BIT_XOR,
	QUOVEN_VARIANT_OP_BIT_NEGATE,
	QUOVEN_VARIANT_OP_AND,
	QUOVEN_VARIANT_OP_OR,
	QUOVEN_VARIANT_OP_XOR,
	QUOVEN_VARIANT_OP_NOT,
	QUOVEN_VARIANT_OP_IN,
	QUOVEN_VARIANT_OP_MAX
};

typedef int32_t quoven_error;
enum {
	QUOVEN_OK,
	QUOVEN_FAILED,
	QUOVEN_ERR_UNAVAILABLE,
	QUOVEN_ERR_UNCONFIGURED,
	QUOVEN_ERR_UNAUTHORIZED,
	QUOVEN_ERR_PARAMETER_RANGE_ERROR,
	QUOVEN_ERR_OUT_OF_MEMORY,
	QUOVEN_ERR_FILE_NOT_FOUND,
	QUOVEN_ERR_FILE_BAD_DRIVE,
	QUOVEN_ERR_FILE_BAD_PATH,
	QUOVEN_ERR_FILE_NO_PERMISSION,
	QUOVEN_ERR_FILE_ALREADY_IN_USE,
	QUOVEN_ERR_FILE_CANT_OPEN,
	QUOVEN_ERR_FILE_CANT_WRITE,
	QUOVEN_ERR_FILE_CANT_READ,
	QUOVEN_ERR_FILE_UNRECOGNIZED,
	QUOVEN_ERR_FILE_CORRUPT,
	QUOVEN_ERR_FILE_MISSING_DEPENDENCIES,
	QUOVEN_ERR_FILE_EOF,
	QUOVEN_ERR_CANT_OPEN,
	QUOVEN_ERR_CANT_CREATE,
	QUOVEN_ERR_QUERY_FAILED,
	QUOVEN_ERR_ALREADY_IN_USE,
	QUOVEN_ERR_LOCKED,
	QUOVEN_ERR_TIMEOUT,
	QUOVEN_ERR_CANT_CONNECT,
	QUOVEN_ERR_CANT_RESOLVE,
	QUOVEN_ERR_CONNECTION_ERROR,
	QUOVEN_ERR_CANT_ACQUIRE_RESOURCE,
	QUOVEN_ERR_CANT_FORK,
	QUOVEN_ERR_INVALID_DATA,
	QUOVEN_ERR_INVALID_PARAMETER,
	QUOVEN_ERR_ALREADY_EXISTS,
	QUOVEN_ERR_DOES_NOT_EXIST,
	QUOVEN_ERR_DATABASE_CANT_READ,
	QUOVEN_ERR_DATABASE_CANT_WRITE,
	QUOVEN_ERR_COMPILATION_FAILED,
	QUOVEN_ERR_METHOD_NOT_FOUND,
	QUOVEN_ERR_LINK_FAILED,
	QUOVEN_ERR_SCRIPT_FAILED,
	QUOVEN_ERR_CYCLIC_LINK,
	QUOVEN_ERR_INVALID_DECLARATION,
	QUOVEN_ERR_DUPLICATE_SYMBOL,
	QUOVEN_ERR_PARSE_ERROR,
	QUOVEN_ERR_BUSY,
	QUOVEN_ERR_SKIP,
	QUOVEN_ERR_HELP,
	QUOVEN_ERR_BUG,
	QUOVEN_ERR_PRINTER_ON_FIRE
};

enum {
	QUOVEN_CALL_OK,
	QUOVEN_CALL_METHOD_NOT_FOUND,
	QUOVEN_CALL_INVALID_ARGUMENT,
	QUOVEN_CALL_TOO_MANY_ARGUMENTS,
	QUOVEN_CALL_TOO_FEW_ARGUMENTS,
	QUOVEN_CALL_INSTANCE_IS_NULL
};

/* Outcome of a call through a variant or a method bind (12 bytes). */
typedef struct quoven_variant_call_error {
	uint32_t error;
	int32_t argument; /* invalid argument: its index; too many/few: the count expected */
	quoven_variant_type expected; /* invalid argument: the type expected */
} quoven_variant_call_error;

/* Native call types: a procedure address and the borrowed argument array in,
   a variant that the caller owns out. */
typedef quoven_variant (*quoven_native_call_handler)(void *procedure, quoven_array *arguments);

typedef int32_t quoven_vector3_axis;
enum {
	QUOVEN_VECTOR3_AXIS_X,
	QUOVEN_VECTOR3_AXIS_Y,
	QUOVEN_VECTOR3_AXIS_Z
};

/* Table records. */
typedef struct quoven_api_version {
	uint32_t major;
	uint32_t minor;
} quoven_api_version;

enum {
	QUOVEN_API_TYPE_CORE,
	QUOVEN_API_TYPE_NATIVESCRIPT,
	QUOVEN_API_TYPE_PLUGINSCRIPT,
	QUOVEN_API_TYPE_ANDROID,
	QUOVEN_API_TYPE_ARVR,
	QUOVEN_API_TYPE_VIDEODECODER,
	QUOVEN_API_TYPE_NET
};

/* The header of every table; newer versions of a table hang off `next`. */
typedef struct quoven_api_struct {
	uint32_t type;
	quoven_api_version version;
	const struct quoven_api_struct *next;
} quoven_api_struct;

/* The first core table (version 1.0, 744 entries, 5992 bytes). */
typedef struct quoven_core_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	uint32_t num_extensions;
	const quoven_api_struct **extensions;
	void (*quoven_color_new_rgba)(quoven_color *r_dest, const quoven_real p_r, const quoven_real p_g, const quoven_real p_b, const quoven_real p_a);
	void (*quoven_color_new_rgb)(quoven_color *r_dest, const quoven_real p_r, const quoven_real p_g, const quoven_real p_b);
	quoven_real (*quoven_color_get_r)(const quoven_color *p_self);
	void (*quoven_color_set_r)(quoven_color *p_self, const quoven_real val);
	quoven_real (*quoven_color_get_g)(const quoven_color *p_self);
	void (*quoven_color_set_g)(quoven_color *p_self, const quoven_real val);
	quoven_real (*quoven_color_get_b)(const quoven_color *p_self);
	void (*quoven_color_set_b)(quoven_color *p_self, const quoven_real val);
	quoven_real (*quoven_color_get_a)(const quoven_color *p_self);
	void (*quoven_color_set_a)(quoven_color *p_self, const quoven_real val);
	quoven_real (*quoven_color_get_h)(const quoven_color *p_self);
	quoven_real (*quoven_color_get_s)(const quoven_color *p_self);
	quoven_real (*quoven_color_get_v)(const quoven_color *p_self);
	quoven_string (*quoven_color_as_string)(const quoven_color *p_self);
	quoven_int (*quoven_color_to_rgba32)(const quoven_color *p_self);
	quoven_int (*quoven_color_to_argb32)(const quoven_color *p_self);
	quoven_real (*quoven_color_gray)(const quoven_color *p_self);
	quoven_color (*quoven_color_inverted)(const quoven_color *p_self);
	quoven_color (*quoven_color_contrasted)(const quoven_color *p_self);
	quoven_color (*quoven_color_linear_interpolate)(const quoven_color *p_self, const quoven_color *p_b, const quoven_real p_t);
	quoven_color (*quoven_color_blend)(const quoven_color *p_self, const quoven_color *p_over);
	quoven_string (*quoven_color_to_html)(const quoven_color *p_self, const quoven_bool p_with_alpha);
	quoven_bool (*quoven_color_operator_equal)(const quoven_color *p_self, const quoven_color *p_b);
	quoven_bool (*quoven_color_operator_less)(const quoven_color *p_self, const quoven_color *p_b);
	void (*quoven_vector2_new)(quoven_vector2 *r_dest, const quoven_real p_x, const quoven_real p_y);
	quoven_string (*quoven_vector2_as_string)(const quoven_vector2 *p_self);
	quoven_vector2 (*quoven_vector2_normalized)(const quoven_vector2 *p_self);
	quoven_real (*quoven_vector2_length)(const quoven_vector2 *p_self);
	quoven_real (*quoven_vector2_angle)(const quoven_vector2 *p_self);
	quoven_real (*quoven_vector2_length_squared)(const quoven_vector2 *p_self);
	quoven_bool (*quoven_vector2_is_normalized)(const quoven_vector2 *p_self);
	quoven_real (*quoven_vector2_distance_to)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_real (*quoven_vector2_distance_squared_to)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_real (*quoven_vector2_angle_to)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_real (*quoven_vector2_angle_to_point)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_linear_interpolate)(const quoven_vector2 *p_self, const quoven_vector2 *p_b, const quoven_real p_t);
	quoven_vector2 (*quoven_vector2_cubic_interpolate)(const quoven_vector2 *p_self, const quoven_vector2 *p_b, const quoven_vector2 *p_pre_a, const quoven_vector2 *p_post_b, const quoven_real p_t);
	quoven_vector2 (*quoven_vector2_rotated)(const quoven_vector2 *p_self, const quoven_real p_phi);
	quoven_vector2 (*quoven_vector2_tangent)(const quoven_vector2 *p_self);
	quoven_vector2 (*quoven_vector2_floor)(const quoven_vector2 *p_self);
	quoven_vector2 (*quoven_vector2_snapped)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_real (*quoven_vector2_aspect)(const quoven_vector2 *p_self);
	quoven_real (*quoven_vector2_dot)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_slide)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_bounce)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_reflect)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_abs)(const quoven_vector2 *p_self);
	quoven_vector2 (*quoven_vector2_clamped)(const quoven_vector2 *p_self, const quoven_real p_length);
	quoven_vector2 (*quoven_vector2_operator_add)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_operator_subtract)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_operator_multiply_vector)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_operator_multiply_scalar)(const quoven_vector2 *p_self, const quoven_real p_b);
	quoven_vector2 (*quoven_vector2_operator_divide_vector)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_operator_divide_scalar)(const quoven_vector2 *p_self, const quoven_real p_b);
	quoven_bool (*quoven_vector2_operator_equal)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_bool (*quoven_vector2_operator_less)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_vector2 (*quoven_vector2_operator_neg)(const quoven_vector2 *p_self);
	void (*quoven_vector2_set_x)(quoven_vector2 *p_self, const quoven_real p_x);
	void (*quoven_vector2_set_y)(quoven_vector2 *p_self, const quoven_real p_y);
	quoven_real (*quoven_vector2_get_x)(const quoven_vector2 *p_self);
	quoven_real (*quoven_vector2_get_y)(const quoven_vector2 *p_self);
	void (*quoven_quat_new)(quoven_quat *r_dest, const quoven_real p_x, const quoven_real p_y, const quoven_real p_z, const quoven_real p_w);
	void (*quoven_quat_new_with_axis_angle)(quoven_quat *r_dest, const quoven_vector3 *p_axis, const quoven_real p_angle);
	quoven_real (*quoven_quat_get_x)(const quoven_quat *p_self);
	void (*quoven_quat_set_x)(quoven_quat *p_self, const quoven_real val);
	quoven_real (*quoven_quat_get_y)(const quoven_quat *p_self);
	void (*quoven_quat_set_y)(quoven_quat *p_self, const quoven_real val);
	quoven_real (*quoven_quat_get_z)(const quoven_quat *p_self);
	void (*quoven_quat_set_z)(quoven_quat *p_self, const quoven_real val);
	quoven_real (*quoven_quat_get_w)(const quoven_quat *p_self);
	void (*quoven_quat_set_w)(quoven_quat *p_self, const quoven_real val);
	quoven_string (*quoven_quat_as_string)(const quoven_quat *p_self);
	quoven_real (*quoven_quat_length)(const quoven_quat *p_self);
	quoven_real (*quoven_quat_length_squared)(const quoven_quat *p_self);
	quoven_quat (*quoven_quat_normalized)(const quoven_quat *p_self);
	quoven_bool (*quoven_quat_is_normalized)(const quoven_quat *p_self);
	quoven_quat (*quoven_quat_inverse)(const quoven_quat *p_self);
	quoven_real (*quoven_quat_dot)(const quoven_quat *p_self, const quoven_quat *p_b);
	quoven_vector3 (*quoven_quat_xform)(const quoven_quat *p_self, const quoven_vector3 *p_v);
	quoven_quat (*quoven_quat_slerp)(const quoven_quat *p_self, const quoven_quat *p_b, const quoven_real p_t);
	quoven_quat (*quoven_quat_slerpni)(const quoven_quat *p_self, const quoven_quat *p_b, const quoven_real p_t);
	quoven_quat (*quoven_quat_cubic_slerp)(const quoven_quat *p_self, const quoven_quat *p_b, const quoven_quat *p_pre_a, const quoven_quat *p_post_b, const quoven_real p_t);
	quoven_quat (*quoven_quat_operator_multiply)(const quoven_quat *p_self, const quoven_real p_b);
	quoven_quat (*quoven_quat_operator_add)(const quoven_quat *p_self, const quoven_quat *p_b);
	quoven_quat (*quoven_quat_operator_subtract)(const quoven_quat *p_self, const quoven_quat *p_b);
	quoven_quat (*quoven_quat_operator_divide)(const quoven_quat *p_self, const quoven_real p_b);
	quoven_bool (*quoven_quat_operator_equal)(const quoven_quat *p_self, const quoven_quat *p_b);
	quoven_quat (*quoven_quat_operator_neg)(const quoven_quat *p_self);
	void (*quoven_basis_new_with_rows)(quoven_basis *r_dest, const quoven_vector3 *p_x_axis, const quoven_vector3 *p_y_axis, const quoven_vector3 *p_z_axis);
	void (*quoven_basis_new_with_axis_and_angle)(quoven_basis *r_dest, const quoven_vector3 *p_axis, const quoven_real p_phi);
	void (*quoven_basis_new_with_euler)(quoven_basis *r_dest, const quoven_vector3 *p_euler);
	quoven_string (*quoven_basis_as_string)(const quoven_basis *p_self);
	quoven_basis (*quoven_basis_inverse)(const quoven_basis *p_self);
	quoven_basis (*quoven_basis_transposed)(const quoven_basis *p_self);
	quoven_basis (*quoven_basis_orthonormalized)(const quoven_basis *p_self);
	quoven_real (*quoven_basis_determinant)(const quoven_basis *p_self);
	quoven_basis (*quoven_basis_rotated)(const quoven_basis *p_self, const quoven_vector3 *p_axis, const quoven_real p_phi);
	quoven_basis (*quoven_basis_scaled)(const quoven_basis *p_self, const quoven_vector3 *p_scale);
	quoven_vector3 (*quoven_basis_get_scale)(const quoven_basis *p_self);
	quoven_vector3 (*quoven_basis_get_euler)(const quoven_basis *p_self);
	quoven_real (*quoven_basis_tdotx)(const quoven_basis *p_self, const quoven_vector3 *p_with);
	quoven_real (*quoven_basis_tdoty)(const quoven_basis *p_self, const quoven_vector3 *p_with);
	quoven_real (*quoven_basis_tdotz)(const quoven_basis *p_self, const quoven_vector3 *p_with);
	quoven_vector3 (*quoven_basis_xform)(const quoven_basis *p_self, const quoven_vector3 *p_with);
	quoven_vector3 (*quoven_basis_xform_inv)(const quoven_basis *p_self, const quoven_vector3 *p_with);
	quoven_int (*quoven_basis_get_orthogonal_index)(const quoven_basis *p_self);
	void (*quoven_basis_new)(quoven_basis *r_dest);
	void (*quoven_basis_new_with_euler_quat)(quoven_basis *r_dest, const quoven_quat *p_euler);
	void (*quoven_basis_get_elements)(const quoven_basis *p_self, quoven_vector3 *p_elements);
	quoven_vector3 (*quoven_basis_get_axis)(const quoven_basis *p_self, const quoven_int p_axis);
	void (*quoven_basis_set_axis)(quoven_basis *p_self, const quoven_int p_axis, const quoven_vector3 *p_value);
	quoven_vector3 (*quoven_basis_get_row)(const quoven_basis *p_self, const quoven_int p_row);
	void (*quoven_basis_set_row)(quoven_basis *p_self, const quoven_int p_row, const quoven_vector3 *p_value);
	quoven_bool (*quoven_basis_operator_equal)(const quoven_basis *p_self, const quoven_basis *p_b);
	quoven_basis (*quoven_basis_operator_add)(const quoven_basis *p_self, const quoven_basis *p_b);
	quoven_basis (*quoven_basis_operator_subtract)(const quoven_basis *p_self, const quoven_basis *p_b);
	quoven_basis (*quoven_basis_operator_multiply_vector)(const quoven_basis *p_self, const quoven_basis *p_b);
	quoven_basis (*quoven_basis_operator_multiply_scalar)(const quoven_basis *p_self, const quoven_real p_b);
	void (*quoven_vector3_new)(quoven_vector3 *r_dest, const quoven_real p_x, const quoven_real p_y, const quoven_real p_z);
	quoven_string (*quoven_vector3_as_string)(const quoven_vector3 *p_self);
	quoven_int (*quoven_vector3_min_axis)(const quoven_vector3 *p_self);
	quoven_int (*quoven_vector3_max_axis)(const quoven_vector3 *p_self);
	quoven_real (*quoven_vector3_length)(const quoven_vector3 *p_self);
	quoven_real (*quoven_vector3_length_squared)(const quoven_vector3 *p_self);
	quoven_bool (*quoven_vector3_is_normalized)(const quoven_vector3 *p_self);
	quoven_vector3 (*quoven_vector3_normalized)(const quoven_vector3 *p_self);
	quoven_vector3 (*quoven_vector3_inverse)(const quoven_vector3 *p_self);
	quoven_vector3 (*quoven_vector3_snapped)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_rotated)(const quoven_vector3 *p_self, const quoven_vector3 *p_axis, const quoven_real p_phi);
	quoven_vector3 (*quoven_vector3_linear_interpolate)(const quoven_vector3 *p_self, const quoven_vector3 *p_b, const quoven_real p_t);
	quoven_vector3 (*quoven_vector3_cubic_interpolate)(const quoven_vector3 *p_self, const quoven_vector3 *p_b, const quoven_vector3 *p_pre_a, const quoven_vector3 *p_post_b, const quoven_real p_t);
	quoven_real (*quoven_vector3_dot)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_cross)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_basis (*quoven_vector3_outer)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_basis (*quoven_vector3_to_diagonal_matrix)(const quoven_vector3 *p_self);
	quoven_vector3 (*quoven_vector3_abs)(const quoven_vector3 *p_self);
	quoven_vector3 (*quoven_vector3_floor)(const quoven_vector3 *p_self);
	quoven_vector3 (*quoven_vector3_ceil)(const quoven_vector3 *p_self);
	quoven_real (*quoven_vector3_distance_to)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_real (*quoven_vector3_distance_squared_to)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_real (*quoven_vector3_angle_to)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_slide)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_bounce)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_reflect)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_operator_add)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_operator_subtract)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_operator_multiply_vector)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_operator_multiply_scalar)(const quoven_vector3 *p_self, const quoven_real p_b);
	quoven_vector3 (*quoven_vector3_operator_divide_vector)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_operator_divide_scalar)(const quoven_vector3 *p_self, const quoven_real p_b);
	quoven_bool (*quoven_vector3_operator_equal)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_bool (*quoven_vector3_operator_less)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector3 (*quoven_vector3_operator_neg)(const quoven_vector3 *p_self);
	void (*quoven_vector3_set_axis)(quoven_vector3 *p_self, const quoven_vector3_axis p_axis, const quoven_real p_val);
	quoven_real (*quoven_vector3_get_axis)(const quoven_vector3 *p_self, const quoven_vector3_axis p_axis);
	void (*quoven_pool_byte_array_new)(quoven_pool_byte_array *r_dest);
	void (*quoven_pool_byte_array_new_copy)(quoven_pool_byte_array *r_dest, const quoven_pool_byte_array *p_src);
	void (*quoven_pool_byte_array_new_with_array)(quoven_pool_byte_array *r_dest, const quoven_array *p_a);
	void (*quoven_pool_byte_array_append)(quoven_pool_byte_array *p_self, const uint8_t p_data);
	void (*quoven_pool_byte_array_append_array)(quoven_pool_byte_array *p_self, const quoven_pool_byte_array *p_array);
	quoven_error (*quoven_pool_byte_array_insert)(quoven_pool_byte_array *p_self, const quoven_int p_idx, const uint8_t p_data);
	void (*quoven_pool_byte_array_invert)(quoven_pool_byte_array *p_self);
	void (*quoven_pool_byte_array_push_back)(quoven_pool_byte_array *p_self, const uint8_t p_data);
	void (*quoven_pool_byte_array_remove)(quoven_pool_byte_array *p_self, const quoven_int p_idx);
	quoven_error (*quoven_pool_byte_array_resize)(quoven_pool_byte_array *p_self, const quoven_int p_size);
	quoven_pool_byte_array_read_access *(*quoven_pool_byte_array_read)(const quoven_pool_byte_array *p_self);
	quoven_pool_byte_array_write_access *(*quoven_pool_byte_array_write)(quoven_pool_byte_array *p_self);
	void (*quoven_pool_byte_array_set)(quoven_pool_byte_array *p_self, const quoven_int p_idx, const uint8_t p_data);
	uint8_t (*quoven_pool_byte_array_get)(const quoven_pool_byte_array *p_self, const quoven_int p_idx);
	quoven_int (*quoven_pool_byte_array_size)(const quoven_pool_byte_array *p_self);
	void (*quoven_pool_byte_array_destroy)(quoven_pool_byte_array *p_self);
	void (*quoven_pool_int_array_new)(quoven_pool_int_array *r_dest);
	void (*quoven_pool_int_array_new_copy)(quoven_pool_int_array *r_dest, const quoven_pool_int_array *p_src);
	void (*quoven_pool_int_array_new_with_array)(quoven_pool_int_array *r_dest, const quoven_array *p_a);
	void (*quoven_pool_int_array_append)(quoven_pool_int_array *p_self, const quoven_int p_data);
	void (*quoven_pool_int_array_append_array)(quoven_pool_int_array *p_self, const quoven_pool_int_array *p_array);
	quoven_error (*quoven_pool_int_array_insert)(quoven_pool_int_array *p_self, const quoven_int p_idx, const quoven_int p_data);
	void (*quoven_pool_int_array_invert)(quoven_pool_int_array *p_self);
	void (*quoven_pool_int_array_push_back)(quoven_pool_int_array *p_self, const quoven_int p_data);
	void (*quoven_pool_int_array_remove)(quoven_pool_int_array *p_self, const quoven_int p_idx);
	quoven_error (*quoven_pool_int_array_resize)(quoven_pool_int_array *p_self, const quoven_int p_size);
	quoven_pool_int_array_read_access *(*quoven_pool_int_array_read)(const quoven_pool_int_array *p_self);
	quoven_pool_int_array_write_access *(*quoven_pool_int_array_write)(quoven_pool_int_array *p_self);
	void (*quoven_pool_int_array_set)(quoven_pool_int_array *p_self, const quoven_int p_idx, const quoven_int p_data);
	quoven_int (*quoven_pool_int_array_get)(const quoven_pool_int_array *p_self, const quoven_int p_idx);
	quoven_int (*quoven_pool_int_array_size)(const quoven_pool_int_array *p_self);
	void (*quoven_pool_int_array_destroy)(quoven_pool_int_array *p_self);
	void (*quoven_pool_real_array_new)(quoven_pool_real_array *r_dest);
	void (*quoven_pool_real_array_new_copy)(quoven_pool_real_array *r_dest, const quoven_pool_real_array *p_src);
	void (*quoven_pool_real_array_new_with_array)(quoven_pool_real_array *r_dest, const quoven_array *p_a);
	void (*quoven_pool_real_array_append)(quoven_pool_real_array *p_self, const quoven_real p_data);
	void (*quoven_pool_real_array_append_array)(quoven_pool_real_array *p_self, const quoven_pool_real_array *p_array);
	quoven_error (*quoven_pool_real_array_insert)(quoven_pool_real_array *p_self, const quoven_int p_idx, const quoven_real p_data);
	void (*quoven_pool_real_array_invert)(quoven_pool_real_array *p_self);
	void (*quoven_pool_real_array_push_back)(quoven_pool_real_array *p_self, const quoven_real p_data);
	void (*quoven_pool_real_array_remove)(quoven_pool_real_array *p_self, const quoven_int p_idx);
	quoven_error (*quoven_pool_real_array_resize)(quoven_pool_real_array *p_self, const quoven_int p_size);
	quoven_pool_real_array_read_access *(*quoven_pool_real_array_read)(const quoven_pool_real_array *p_self);
	quoven_pool_real_array_write_access *(*quoven_pool_real_array_write)(quoven_pool_real_array *p_self);
	void (*quoven_pool_real_array_set)(quoven_pool_real_array *p_self, const quoven_int p_idx, const quoven_real p_data);
	quoven_real (*quoven_pool_real_array_get)(const quoven_pool_real_array *p_self, const quoven_int p_idx);
	quoven_int (*quoven_pool_real_array_size)(const quoven_pool_real_array *p_self);
	void (*quoven_pool_real_array_destroy)(quoven_pool_real_array *p_self);
	void (*quoven_pool_string_array_new)(quoven_pool_string_array *r_dest);
	void (*quoven_pool_string_array_new_copy)(quoven_pool_string_array *r_dest, const quoven_pool_string_array *p_src);
	void (*quoven_pool_string_array_new_with_array)(quoven_pool_string_array *r_dest, const quoven_array *p_a);
	void (*quoven_pool_string_array_append)(quoven_pool_string_array *p_self, const quoven_string *p_data);
	void (*quoven_pool_string_array_append_array)(quoven_pool_string_array *p_self, const quoven_pool_string_array *p_array);
	quoven_error (*quoven_pool_string_array_insert)(quoven_pool_string_array *p_self, const quoven_int p_idx, const quoven_string *p_data);
	void (*quoven_pool_string_array_invert)(quoven_pool_string_array *p_self);
	void (*quoven_pool_string_array_push_back)(quoven_pool_string_array *p_self, const quoven_string *p_data);
	void (*quoven_pool_string_array_remove)(quoven_pool_string_array *p_self, const quoven_int p_idx);
	quoven_error (*quoven_pool_string_array_resize)(quoven_pool_string_array *p_self, const quoven_int p_size);
	quoven_pool_string_array_read_access *(*quoven_pool_string_array_read)(const quoven_pool_string_array *p_self);
	quoven_pool_string_array_write_access *(*quoven_pool_string_array_write)(quoven_pool_string_array *p_self);
	void (*quoven_pool_string_array_set)(quoven_pool_string_array *p_self, const quoven_int p_idx, const quoven_string *p_data);
	quoven_string (*quoven_pool_string_array_get)(const quoven_pool_string_array *p_self, const quoven_int p_idx);
	quoven_int (*quoven_pool_string_array_size)(const quoven_pool_string_array *p_self);
	void (*quoven_pool_string_array_destroy)(quoven_pool_string_array *p_self);
	void (*quoven_pool_vector2_array_new)(quoven_pool_vector2_array *r_dest);
	void (*quoven_pool_vector2_array_new_copy)(quoven_pool_vector2_array *r_dest, const quoven_pool_vector2_array *p_src);
	void (*quoven_pool_vector2_array_new_with_array)(quoven_pool_vector2_array *r_dest, const quoven_array *p_a);
	void (*quoven_pool_vector2_array_append)(quoven_pool_vector2_array *p_self, const quoven_vector2 *p_data);
	void (*quoven_pool_vector2_array_append_array)(quoven_pool_vector2_array *p_self, const quoven_pool_vector2_array *p_array);
	quoven_error (*quoven_pool_vector2_array_insert)(quoven_pool_vector2_array *p_self, const quoven_int p_idx, const quoven_vector2 *p_data);
	void (*quoven_pool_vector2_array_invert)(quoven_pool_vector2_array *p_self);
	void (*quoven_pool_vector2_array_push_back)(quoven_pool_vector2_array *p_self, const quoven_vector2 *p_data);
	void (*quoven_pool_vector2_array_remove)(quoven_pool_vector2_array *p_self, const quoven_int p_idx);
	quoven_error (*quoven_pool_vector2_array_resize)(quoven_pool_vector2_array *p_self, const quoven_int p_size);
	quoven_pool_vector2_array_read_access *(*quoven_pool_vector2_array_read)(const quoven_pool_vector2_array *p_self);
	quoven_pool_vector2_array_write_access *(*quoven_pool_vector2_array_write)(quoven_pool_vector2_array *p_self);
	void (*quoven_pool_vector2_array_set)(quoven_pool_vector2_array *p_self, const quoven_int p_idx, const quoven_vector2 *p_data);
	quoven_vector2 (*quoven_pool_vector2_array_get)(const quoven_pool_vector2_array *p_self, const quoven_int p_idx);
	quoven_int (*quoven_pool_vector2_array_size)(const quoven_pool_vector2_array *p_self);
	void (*quoven_pool_vector2_array_destroy)(quoven_pool_vector2_array *p_self);
	void (*quoven_pool_vector3_array_new)(quoven_pool_vector3_array *r_dest);
	void (*quoven_pool_vector3_array_new_copy)(quoven_pool_vector3_array *r_dest, const quoven_pool_vector3_array *p_src);
	void (*quoven_pool_vector3_array_new_with_array)(quoven_pool_vector3_array *r_dest, const quoven_array *p_a);
	void (*quoven_pool_vector3_array_append)(quoven_pool_vector3_array *p_self, const quoven_vector3 *p_data);
	void (*quoven_pool_vector3_array_append_array)(quoven_pool_vector3_array *p_self, const quoven_pool_vector3_array *p_array);
	quoven_error (*quoven_pool_vector3_array_insert)(quoven_pool_vector3_array *p_self, const quoven_int p_idx, const quoven_vector3 *p_data);
	void (*quoven_pool_vector3_array_invert)(quoven_pool_vector3_array *p_self);
	void (*quoven_pool_vector3_array_push_back)(quoven_pool_vector3_array *p_self, const quoven_vector3 *p_data);
	void (*quoven_pool_vector3_array_remove)(quoven_pool_vector3_array *p_self, const quoven_int p_idx);
	quoven_error (*quoven_pool_vector3_array_resize)(quoven_pool_vector3_array *p_self, const quoven_int p_size);
	quoven_pool_vector3_array_read_access *(*quoven_pool_vector3_array_read)(const quoven_pool_vector3_array *p_self);
	quoven_pool_vector3_array_write_access *(*quoven_pool_vector3_array_write)(quoven_pool_vector3_array *p_self);
	void (*quoven_pool_vector3_array_set)(quoven_pool_vector3_array *p_self, const quoven_int p_idx, const quoven_vector3 *p_data);
	quoven_vector3 (*quoven_pool_vector3_array_get)(const quoven_pool_vector3_array *p_self, const quoven_int p_idx);
	quoven_int (*quoven_pool_vector3_array_size)(const quoven_pool_vector3_array *p_self);
	void (*quoven_pool_vector3_array_destroy)(quoven_pool_vector3_array *p_self);
	void (*quoven_pool_color_array_new)(quoven_pool_color_array *r_dest);
	void (*quoven_pool_color_array_new_copy)(quoven_pool_color_array *r_dest, const quoven_pool_color_array *p_src);
	void (*quoven_pool_color_array_new_with_array)(quoven_pool_color_array *r_dest, const quoven_array *p_a);
	void (*quoven_pool_color_array_append)(quoven_pool_color_array *p_self, const quoven_color *p_data);
	void (*quoven_pool_color_array_append_array)(quoven_pool_color_array *p_self, const quoven_pool_color_array *p_array);
	quoven_error (*quoven_pool_color_array_insert)(quoven_pool_color_array *p_self, const quoven_int p_idx, const quoven_color *p_data);
	void (*quoven_pool_color_array_invert)(quoven_pool_color_array *p_self);
	void (*quoven_pool_color_array_push_back)(quoven_pool_color_array *p_self, const quoven_color *p_data);
	void (*quoven_pool_color_array_remove)(quoven_pool_color_array *p_self, const quoven_int p_idx);
	quoven_error (*quoven_pool_color_array_resize)(quoven_pool_color_array *p_self, const quoven_int p_size);
	quoven_pool_color_array_read_access *(*quoven_pool_color_array_read)(const quoven_pool_color_array *p_self);
	quoven_pool_color_array_write_access *(*quoven_pool_color_array_write)(quoven_pool_color_array *p_self);
	void (*quoven_pool_color_array_set)(quoven_pool_color_array *p_self, const quoven_int p_idx, const quoven_color *p_data);
	quoven_color (*quoven_pool_color_array_get)(const quoven_pool_color_array *p_self, const quoven_int p_idx);
	quoven_int (*quoven_pool_color_array_size)(const quoven_pool_color_array *p_self);
	void (*quoven_pool_color_array_destroy)(quoven_pool_color_array *p_self);
	quoven_pool_byte_array_read_access *(*quoven_pool_byte_array_read_access_copy)(const quoven_pool_byte_array_read_access *p_read);
	const uint8_t *(*quoven_pool_byte_array_read_access_ptr)(const quoven_pool_byte_array_read_access *p_read);
	void (*quoven_pool_byte_array_read_access_operator_assign)(quoven_pool_byte_array_read_access *p_read, quoven_pool_byte_array_read_access *p_other);
	void (*quoven_pool_byte_array_read_access_destroy)(quoven_pool_byte_array_read_access *p_read);
	quoven_pool_int_array_read_access *(*quoven_pool_int_array_read_access_copy)(const quoven_pool_int_array_read_access *p_read);
	const quoven_int *(*quoven_pool_int_array_read_access_ptr)(const quoven_pool_int_array_read_access *p_read);
	void (*quoven_pool_int_array_read_access_operator_assign)(quoven_pool_int_array_read_access *p_read, quoven_pool_int_array_read_access *p_other);
	void (*quoven_pool_int_array_read_access_destroy)(quoven_pool_int_array_read_access *p_read);
	quoven_pool_real_array_read_access *(*quoven_pool_real_array_read_access_copy)(const quoven_pool_real_array_read_access *p_read);
	const quoven_real *(*quoven_pool_real_array_read_access_ptr)(const quoven_pool_real_array_read_access *p_read);
	void (*quoven_pool_real_array_read_access_operator_assign)(quoven_pool_real_array_read_access *p_read, quoven_pool_real_array_read_access *p_other);
	void (*quoven_pool_real_array_read_access_destroy)(quoven_pool_real_array_read_access *p_read);
	quoven_pool_string_array_read_access *(*quoven_pool_string_array_read_access_copy)(const quoven_pool_string_array_read_access *p_read);
	const quoven_string *(*quoven_pool_string_array_read_access_ptr)(const quoven_pool_string_array_read_access *p_read);
	void (*quoven_pool_string_array_read_access_operator_assign)(quoven_pool_string_array_read_access *p_read, quoven_pool_string_array_read_access *p_other);
	void (*quoven_pool_string_array_read_access_destroy)(quoven_pool_string_array_read_access *p_read);
	quoven_pool_vector2_array_read_access *(*quoven_pool_vector2_array_read_access_copy)(const quoven_pool_vector2_array_read_access *p_read);
	const quoven_vector2 *(*quoven_pool_vector2_array_read_access_ptr)(const quoven_pool_vector2_array_read_access *p_read);
	void (*quoven_pool_vector2_array_read_access_operator_assign)(quoven_pool_vector2_array_read_access *p_read, quoven_pool_vector2_array_read_access *p_other);
	void (*quoven_pool_vector2_array_read_access_destroy)(quoven_pool_vector2_array_read_access *p_read);
	quoven_pool_vector3_array_read_access *(*quoven_pool_vector3_array_read_access_copy)(const quoven_pool_vector3_array_read_access *p_read);
	const quoven_vector3 *(*quoven_pool_vector3_array_read_access_ptr)(const quoven_pool_vector3_array_read_access *p_read);
	void (*quoven_pool_vector3_array_read_access_operator_assign)(quoven_pool_vector3_array_read_access *p_read, quoven_pool_vector3_array_read_access *p_other);
	void (*quoven_pool_vector3_array_read_access_destroy)(quoven_pool_vector3_array_read_access *p_read);
	quoven_pool_color_array_read_access *(*quoven_pool_color_array_read_access_copy)(const quoven_pool_color_array_read_access *p_read);
	const quoven_color *(*quoven_pool_color_array_read_access_ptr)(const quoven_pool_color_array_read_access *p_read);
	void (*quoven_pool_color_array_read_access_operator_assign)(quoven_pool_color_array_read_access *p_read, quoven_pool_color_array_read_access *p_other);
	void (*quoven_pool_color_array_read_access_destroy)(quoven_pool_color_array_read_access *p_read);
	quoven_pool_byte_array_write_access *(*quoven_pool_byte_array_write_access_copy)(const quoven_pool_byte_array_write_access *p_write);
	uint8_t *(*quoven_pool_byte_array_write_access_ptr)(const quoven_pool_byte_array_write_access *p_write);
	void (*quoven_pool_byte_array_write_access_operator_assign)(quoven_pool_byte_array_write_access *p_write, quoven_pool_byte_array_write_access *p_other);
	void (*quoven_pool_byte_array_write_access_destroy)(quoven_pool_byte_array_write_access *p_write);
	quoven_pool_int_array_write_access *(*quoven_pool_int_array_write_access_copy)(const quoven_pool_int_array_write_access *p_write);
	quoven_int *(*quoven_pool_int_array_write_access_ptr)(const quoven_pool_int_array_write_access *p_write);
	void (*quoven_pool_int_array_write_access_operator_assign)(quoven_pool_int_array_write_access *p_write, quoven_pool_int_array_write_access *p_other);
	void (*quoven_pool_int_array_write_access_destroy)(quoven_pool_int_array_write_access *p_write);
	quoven_pool_real_array_write_access *(*quoven_pool_real_array_write_access_copy)(const quoven_pool_real_array_write_access *p_write);
	quoven_real *(*quoven_pool_real_array_write_access_ptr)(const quoven_pool_real_array_write_access *p_write);
	void (*quoven_pool_real_array_write_access_operator_assign)(quoven_pool_real_array_write_access *p_write, quoven_pool_real_array_write_access *p_other);
	void (*quoven_pool_real_array_write_access_destroy)(quoven_pool_real_array_write_access *p_write);
	quoven_pool_string_array_write_access *(*quoven_pool_string_array_write_access_copy)(const quoven_pool_string_array_write_access *p_write);
	quoven_string *(*quoven_pool_string_array_write_access_ptr)(const quoven_pool_string_array_write_access *p_write);
	void (*quoven_pool_string_array_write_access_operator_assign)(quoven_pool_string_array_write_access *p_write, quoven_pool_string_array_write_access *p_other);
	void (*quoven_pool_string_array_write_access_destroy)(quoven_pool_string_array_write_access *p_write);
	quoven_pool_vector2_array_write_access *(*quoven_pool_vector2_array_write_access_copy)(const quoven_pool_vector2_array_write_access *p_write);
	quoven_vector2 *(*quoven_pool_vector2_array_write_access_ptr)(const quoven_pool_vector2_array_write_access *p_write);
	void (*quoven_pool_vector2_array_write_access_operator_assign)(quoven_pool_vector2_array_write_access *p_write, quoven_pool_vector2_array_write_access *p_other);
	void (*quoven_pool_vector2_array_write_access_destroy)(quoven_pool_vector2_array_write_access *p_write);
	quoven_pool_vector3_array_write_access *(*quoven_pool_vector3_array_write_access_copy)(const quoven_pool_vector3_array_write_access *p_write);
	quoven_vector3 *(*quoven_pool_vector3_array_write_access_ptr)(const quoven_pool_vector3_array_write_access *p_write);
	void (*quoven_pool_vector3_array_write_access_operator_assign)(quoven_pool_vector3_array_write_access *p_write, quoven_pool_vector3_array_write_access *p_other);
	void (*quoven_pool_vector3_array_write_access_destroy)(quoven_pool_vector3_array_write_access *p_write);
	quoven_pool_color_array_write_access *(*quoven_pool_color_array_write_access_copy)(const quoven_pool_color_array_write_access *p_write);
	quoven_color *(*quoven_pool_color_array_write_access_ptr)(const quoven_pool_color_array_write_access *p_write);
	void (*quoven_pool_color_array_write_access_operator_assign)(quoven_pool_color_array_write_access *p_write, quoven_pool_color_array_write_access *p_other);
	void (*quoven_pool_color_array_write_access_destroy)(quoven_pool_color_array_write_access *p_write);
	void (*quoven_array_new)(quoven_array *r_dest);
	void (*quoven_array_new_copy)(quoven_array *r_dest, const quoven_array *p_src);
	void (*quoven_array_new_pool_color_array)(quoven_array *r_dest, const quoven_pool_color_array *p_pool);
	void (*quoven_array_new_pool_vector3_array)(quoven_array *r_dest, const quoven_pool_vector3_array *p_pool);
	void (*quoven_array_new_pool_vector2_array)(quoven_array *r_dest, const quoven_pool_vector2_array *p_pool);
	void (*quoven_array_new_pool_string_array)(quoven_array *r_dest, const quoven_pool_string_array *p_pool);
	void (*quoven_array_new_pool_real_array)(quoven_array *r_dest, const quoven_pool_real_array *p_pool);
	void (*quoven_array_new_pool_int_array)(quoven_array *r_dest, const quoven_pool_int_array *p_pool);
	void (*quoven_array_new_pool_byte_array)(quoven_array *r_dest, const quoven_pool_byte_array *p_pool);
	void (*quoven_array_set)(quoven_array *p_self, const quoven_int p_idx, const quoven_variant *p_value);
	quoven_variant (*quoven_array_get)(const quoven_array *p_self, const quoven_int p_idx);
	quoven_variant *(*quoven_array_operator_index)(quoven_array *p_self, const quoven_int p_idx);
	const quoven_variant *(*quoven_array_operator_index_const)(const quoven_array *p_self, const quoven_int p_idx);
	void (*quoven_array_append)(quoven_array *p_self, const quoven_variant *p_value);
	void (*quoven_array_clear)(quoven_array *p_self);
	quoven_int (*quoven_array_count)(const quoven_array *p_self, const quoven_variant *p_value);
	quoven_bool (*quoven_array_empty)(const quoven_array *p_self);
	void (*quoven_array_erase)(quoven_array *p_self, const quoven_variant *p_value);
	quoven_variant (*quoven_array_front)(const quoven_array *p_self);
	quoven_variant (*quoven_array_back)(const quoven_array *p_self);
	quoven_int (*quoven_array_find)(const quoven_array *p_self, const quoven_variant *p_what, const quoven_int p_from);
	quoven_int (*quoven_array_find_last)(const quoven_array *p_self, const quoven_variant *p_what);
	quoven_bool (*quoven_array_has)(const quoven_array *p_self, const quoven_variant *p_value);
	quoven_int (*quoven_array_hash)(const quoven_array *p_self);
	void (*quoven_array_insert)(quoven_array *p_self, const quoven_int p_pos, const quoven_variant *p_value);
	void (*quoven_array_invert)(quoven_array *p_self);
	quoven_variant (*quoven_array_pop_back)(quoven_array *p_self);
	quoven_variant (*quoven_array_pop_front)(quoven_array *p_self);
	void (*quoven_array_push_back)(quoven_array *p_self, const quoven_variant *p_value);
	void (*quoven_array_push_front)(quoven_array *p_self, const quoven_variant *p_value);
	void (*quoven_array_remove)(quoven_array *p_self, const quoven_int p_idx);
	void (*quoven_array_resize)(quoven_array *p_self, const quoven_int p_size);
	quoven_int (*quoven_array_rfind)(const quoven_array *p_self, const quoven_variant *p_what, const quoven_int p_from);
	quoven_int (*quoven_array_size)(const quoven_array *p_self);
	void (*quoven_array_sort)(quoven_array *p_self);
	void (*quoven_array_sort_custom)(quoven_array *p_self, quoven_object *p_obj, const quoven_string *p_func);
	quoven_int (*quoven_array_bsearch)(quoven_array *p_self, const quoven_variant *p_value, const quoven_bool p_before);
	quoven_int (*quoven_array_bsearch_custom)(quoven_array *p_self, const quoven_variant *p_value, quoven_object *p_obj, const quoven_string *p_func, const quoven_bool p_before);
	void (*quoven_array_destroy)(quoven_array *p_self);
	void (*quoven_dictionary_new)(quoven_dictionary *r_dest);
	void (*quoven_dictionary_new_copy)(quoven_dictionary *r_dest, const quoven_dictionary *p_src);
	void (*quoven_dictionary_destroy)(quoven_dictionary *p_self);
	quoven_int (*quoven_dictionary_size)(const quoven_dictionary *p_self);
	quoven_bool (*quoven_dictionary_empty)(const quoven_dictionary *p_self);
	void (*quoven_dictionary_clear)(quoven_dictionary *p_self);
	quoven_bool (*quoven_dictionary_has)(const quoven_dictionary *p_self, const quoven_variant *p_key);
	quoven_bool (*quoven_dictionary_has_all)(const quoven_dictionary *p_self, const quoven_array *p_keys);
	void (*quoven_dictionary_erase)(quoven_dictionary *p_self, const quoven_variant *p_key);
	quoven_int (*quoven_dictionary_hash)(const quoven_dictionary *p_self);
	quoven_array (*quoven_dictionary_keys)(const quoven_dictionary *p_self);
	quoven_array (*quoven_dictionary_values)(const quoven_dictionary *p_self);
	quoven_variant (*quoven_dictionary_get)(const quoven_dictionary *p_self, const quoven_variant *p_key);
	void (*quoven_dictionary_set)(quoven_dictionary *p_self, const quoven_variant *p_key, const quoven_variant *p_value);
	quoven_variant *(*quoven_dictionary_operator_index)(quoven_dictionary *p_self, const quoven_variant *p_key);
	const quoven_variant *(*quoven_dictionary_operator_index_const)(const quoven_dictionary *p_self, const quoven_variant *p_key);
	const quoven_variant *(*quoven_dictionary_next)(const quoven_dictionary *p_self, const quoven_variant *p_key);
	quoven_bool (*quoven_dictionary_operator_equal)(const quoven_dictionary *p_self, const quoven_dictionary *p_b);
	quoven_string (*quoven_dictionary_to_json)(const quoven_dictionary *p_self);
	void (*quoven_node_path_new)(quoven_node_path *r_dest, const quoven_string *p_from);
	void (*quoven_node_path_new_copy)(quoven_node_path *r_dest, const quoven_node_path *p_src);
	void (*quoven_node_path_destroy)(quoven_node_path *p_self);
	quoven_string (*quoven_node_path_as_string)(const quoven_node_path *p_self);
	quoven_bool (*quoven_node_path_is_absolute)(const quoven_node_path *p_self);
	quoven_int (*quoven_node_path_get_name_count)(const quoven_node_path *p_self);
	quoven_string (*quoven_node_path_get_name)(const quoven_node_path *p_self, const quoven_int p_idx);
	quoven_int (*quoven_node_path_get_subname_count)(const quoven_node_path *p_self);
	quoven_string (*quoven_node_path_get_subname)(const quoven_node_path *p_self, const quoven_int p_idx);
	quoven_string (*quoven_node_path_get_concatenated_subnames)(const quoven_node_path *p_self);
	quoven_bool (*quoven_node_path_is_empty)(const quoven_node_path *p_self);
	quoven_bool (*quoven_node_path_operator_equal)(const quoven_node_path *p_self, const quoven_node_path *p_b);
	void (*quoven_plane_new_with_reals)(quoven_plane *r_dest, const quoven_real p_a, const quoven_real p_b, const quoven_real p_c, const quoven_real p_d);
	void (*quoven_plane_new_with_vectors)(quoven_plane *r_dest, const quoven_vector3 *p_v1, const quoven_vector3 *p_v2, const quoven_vector3 *p_v3);
	void (*quoven_plane_new_with_normal)(quoven_plane *r_dest, const quoven_vector3 *p_normal, const quoven_real p_d);
	quoven_string (*quoven_plane_as_string)(const quoven_plane *p_self);
	quoven_plane (*quoven_plane_normalized)(const quoven_plane *p_self);
	quoven_vector3 (*quoven_plane_center)(const quoven_plane *p_self);
	quoven_vector3 (*quoven_plane_get_any_point)(const quoven_plane *p_self);
	quoven_bool (*quoven_plane_is_point_over)(const quoven_plane *p_self, const quoven_vector3 *p_point);
	quoven_real (*quoven_plane_distance_to)(const quoven_plane *p_self, const quoven_vector3 *p_point);
	quoven_bool (*quoven_plane_has_point)(const quoven_plane *p_self, const quoven_vector3 *p_point, const quoven_real p_epsilon);
	quoven_vector3 (*quoven_plane_project)(const quoven_plane *p_self, const quoven_vector3 *p_point);
	quoven_bool (*quoven_plane_intersect_3)(const quoven_plane *p_self, quoven_vector3 *r_dest, const quoven_plane *p_b, const quoven_plane *p_c);
	quoven_bool (*quoven_plane_intersects_ray)(const quoven_plane *p_self, quoven_vector3 *r_dest, const quoven_vector3 *p_from, const quoven_vector3 *p_dir);
	quoven_bool (*quoven_plane_intersects_segment)(const quoven_plane *p_self, quoven_vector3 *r_dest, const quoven_vector3 *p_begin, const quoven_vector3 *p_end);
	quoven_plane (*quoven_plane_operator_neg)(const quoven_plane *p_self);
	quoven_bool (*quoven_plane_operator_equal)(const quoven_plane *p_self, const quoven_plane *p_b);
	void (*quoven_plane_set_normal)(quoven_plane *p_self, const quoven_vector3 *p_normal);
	quoven_vector3 (*quoven_plane_get_normal)(const quoven_plane *p_self);
	quoven_real (*quoven_plane_get_d)(const quoven_plane *p_self);
	void (*quoven_plane_set_d)(quoven_plane *p_self, const quoven_real p_d);
	void (*quoven_rect2_new_with_position_and_size)(quoven_rect2 *r_dest, const quoven_vector2 *p_pos, const quoven_vector2 *p_size);
	void (*quoven_rect2_new)(quoven_rect2 *r_dest, const quoven_real p_x, const quoven_real p_y, const quoven_real p_width, const quoven_real p_height);
	quoven_string (*quoven_rect2_as_string)(const quoven_rect2 *p_self);
	quoven_real (*quoven_rect2_get_area)(const quoven_rect2 *p_self);
	quoven_bool (*quoven_rect2_intersects)(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
	quoven_bool (*quoven_rect2_encloses)(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
	quoven_bool (*quoven_rect2_has_no_area)(const quoven_rect2 *p_self);
	quoven_rect2 (*quoven_rect2_clip)(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
	quoven_rect2 (*quoven_rect2_merge)(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
	quoven_bool (*quoven_rect2_has_point)(const quoven_rect2 *p_self, const quoven_vector2 *p_point);
	quoven_rect2 (*quoven_rect2_grow)(const quoven_rect2 *p_self, const quoven_real p_by);
	quoven_rect2 (*quoven_rect2_expand)(const quoven_rect2 *p_self, const quoven_vector2 *p_to);
	quoven_bool (*quoven_rect2_operator_equal)(const quoven_rect2 *p_self, const quoven_rect2 *p_b);
	quoven_vector2 (*quoven_rect2_get_position)(const quoven_rect2 *p_self);
	quoven_vector2 (*quoven_rect2_get_size)(const quoven_rect2 *p_self);
	void (*quoven_rect2_set_position)(quoven_rect2 *p_self, const quoven_vector2 *p_pos);
	void (*quoven_rect2_set_size)(quoven_rect2 *p_self, const quoven_vector2 *p_size);
	void (*quoven_aabb_new)(quoven_aabb *r_dest, const quoven_vector3 *p_pos, const quoven_vector3 *p_size);
	quoven_vector3 (*quoven_aabb_get_position)(const quoven_aabb *p_self);
	void (*quoven_aabb_set_position)(quoven_aabb *p_self, const quoven_vector3 *p_v);
	quoven_vector3 (*quoven_aabb_get_size)(const quoven_aabb *p_self);
	void (*quoven_aabb_set_size)(quoven_aabb *p_self, const quoven_vector3 *p_v);
	quoven_string (*quoven_aabb_as_string)(const quoven_aabb *p_self);
	quoven_real (*quoven_aabb_get_area)(const quoven_aabb *p_self);
	quoven_bool (*quoven_aabb_has_no_area)(const quoven_aabb *p_self);
	quoven_bool (*quoven_aabb_has_no_surface)(const quoven_aabb *p_self);
	quoven_bool (*quoven_aabb_intersects)(const quoven_aabb *p_self, const quoven_aabb *p_with);
	quoven_bool (*quoven_aabb_encloses)(const quoven_aabb *p_self, const quoven_aabb *p_with);
	quoven_aabb (*quoven_aabb_merge)(const quoven_aabb *p_self, const quoven_aabb *p_with);
	quoven_aabb (*quoven_aabb_intersection)(const quoven_aabb *p_self, const quoven_aabb *p_with);
	quoven_bool (*quoven_aabb_intersects_plane)(const quoven_aabb *p_self, const quoven_plane *p_plane);
	quoven_bool (*quoven_aabb_intersects_segment)(const quoven_aabb *p_self, const quoven_vector3 *p_from, const quoven_vector3 *p_to);
	quoven_bool (*quoven_aabb_has_point)(const quoven_aabb *p_self, const quoven_vector3 *p_point);
	quoven_vector3 (*quoven_aabb_get_support)(const quoven_aabb *p_self, const quoven_vector3 *p_dir);
	quoven_vector3 (*quoven_aabb_get_longest_axis)(const quoven_aabb *p_self);
	quoven_int (*quoven_aabb_get_longest_axis_index)(const quoven_aabb *p_self);
	quoven_real (*quoven_aabb_get_longest_axis_size)(const quoven_aabb *p_self);
	quoven_vector3 (*quoven_aabb_get_shortest_axis)(const quoven_aabb *p_self);
	quoven_int (*quoven_aabb_get_shortest_axis_index)(const quoven_aabb *p_self);
	quoven_real (*quoven_aabb_get_shortest_axis_size)(const quoven_aabb *p_self);
	quoven_aabb (*quoven_aabb_expand)(const quoven_aabb *p_self, const quoven_vector3 *p_to_point);
	quoven_aabb (*quoven_aabb_grow)(const quoven_aabb *p_self, const quoven_real p_by);
	quoven_vector3 (*quoven_aabb_get_endpoint)(const quoven_aabb *p_self, const quoven_int p_idx);
	quoven_bool (*quoven_aabb_operator_equal)(const quoven_aabb *p_self, const quoven_aabb *p_b);
	void (*quoven_rid_new)(quoven_rid *r_dest);
	quoven_int (*quoven_rid_get_id)(const quoven_rid *p_self);
	void (*quoven_rid_new_with_resource)(quoven_rid *r_dest, const quoven_object *p_from);
	quoven_bool (*quoven_rid_operator_equal)(const quoven_rid *p_self, const quoven_rid *p_b);
	quoven_bool (*quoven_rid_operator_less)(const quoven_rid *p_self, const quoven_rid *p_b);
	void (*quoven_transform_new_with_axis_origin)(quoven_transform *r_dest, const quoven_vector3 *p_x_axis, const quoven_vector3 *p_y_axis, const quoven_vector3 *p_z_axis, const quoven_vector3 *p_origin);
	void (*quoven_transform_new)(quoven_transform *r_dest, const quoven_basis *p_basis, const quoven_vector3 *p_origin);
	quoven_basis (*quoven_transform_get_basis)(const quoven_transform *p_self);
	void (*quoven_transform_set_basis)(quoven_transform *p_self, const quoven_basis *p_v);
	quoven_vector3 (*quoven_transform_get_origin)(const quoven_transform *p_self);
	void (*quoven_transform_set_origin)(quoven_transform *p_self, const quoven_vector3 *p_v);
	quoven_string (*quoven_transform_as_string)(const quoven_transform *p_self);
	quoven_transform (*quoven_transform_inverse)(const quoven_transform *p_self);
	quoven_transform (*quoven_transform_affine_inverse)(const quoven_transform *p_self);
	quoven_transform (*quoven_transform_orthonormalized)(const quoven_transform *p_self);
	quoven_transform (*quoven_transform_rotated)(const quoven_transform *p_self, const quoven_vector3 *p_axis, const quoven_real p_phi);
	quoven_transform (*quoven_transform_scaled)(const quoven_transform *p_self, const quoven_vector3 *p_scale);
	quoven_transform (*quoven_transform_translated)(const quoven_transform *p_self, const quoven_vector3 *p_ofs);
	quoven_transform (*quoven_transform_looking_at)(const quoven_transform *p_self, const quoven_vector3 *p_target, const quoven_vector3 *p_up);
	quoven_plane (*quoven_transform_xform_plane)(const quoven_transform *p_self, const quoven_plane *p_v);
	quoven_plane (*quoven_transform_xform_inv_plane)(const quoven_transform *p_self, const quoven_plane *p_v);
	void (*quoven_transform_new_identity)(quoven_transform *r_dest);
	quoven_bool (*quoven_transform_operator_equal)(const quoven_transform *p_self, const quoven_transform *p_b);
	quoven_transform (*quoven_transform_operator_multiply)(const quoven_transform *p_self, const quoven_transform *p_b);
	quoven_vector3 (*quoven_transform_xform_vector3)(const quoven_transform *p_self, const quoven_vector3 *p_v);
	quoven_vector3 (*quoven_transform_xform_inv_vector3)(const quoven_transform *p_self, const quoven_vector3 *p_v);
	quoven_aabb (*quoven_transform_xform_aabb)(const quoven_transform *p_self, const quoven_aabb *p_v);
	quoven_aabb (*quoven_transform_xform_inv_aabb)(const quoven_transform *p_self, const quoven_aabb *p_v);
	void (*quoven_transform2d_new)(quoven_transform2d *r_dest, const quoven_real p_rot, const quoven_vector2 *p_pos);
	void (*quoven_transform2d_new_axis_origin)(quoven_transform2d *r_dest, const quoven_vector2 *p_x_axis, const quoven_vector2 *p_y_axis, const quoven_vector2 *p_origin);
	quoven_string (*quoven_transform2d_as_string)(const quoven_transform2d *p_self);
	quoven_transform2d (*quoven_transform2d_inverse)(const quoven_transform2d *p_self);
	quoven_transform2d (*quoven_transform2d_affine_inverse)(const quoven_transform2d *p_self);
	quoven_real (*quoven_transform2d_get_rotation)(const quoven_transform2d *p_self);
	quoven_vector2 (*quoven_transform2d_get_origin)(const quoven_transform2d *p_self);
	quoven_vector2 (*quoven_transform2d_get_scale)(const quoven_transform2d *p_self);
	quoven_transform2d (*quoven_transform2d_orthonormalized)(const quoven_transform2d *p_self);
	quoven_transform2d (*quoven_transform2d_rotated)(const quoven_transform2d *p_self, const quoven_real p_phi);
	quoven_transform2d (*quoven_transform2d_scaled)(const quoven_transform2d *p_self, const quoven_vector2 *p_scale);
	quoven_transform2d (*quoven_transform2d_translated)(const quoven_transform2d *p_self, const quoven_vector2 *p_offset);
	quoven_vector2 (*quoven_transform2d_xform_vector2)(const quoven_transform2d *p_self, const quoven_vector2 *p_v);
	quoven_vector2 (*quoven_transform2d_xform_inv_vector2)(const quoven_transform2d *p_self, const quoven_vector2 *p_v);
	quoven_vector2 (*quoven_transform2d_basis_xform_vector2)(const quoven_transform2d *p_self, const quoven_vector2 *p_v);
	quoven_vector2 (*quoven_transform2d_basis_xform_inv_vector2)(const quoven_transform2d *p_self, const quoven_vector2 *p_v);
	quoven_transform2d (*quoven_transform2d_interpolate_with)(const quoven_transform2d *p_self, const quoven_transform2d *p_m, const quoven_real p_c);
	quoven_bool (*quoven_transform2d_operator_equal)(const quoven_transform2d *p_self, const quoven_transform2d *p_b);
	quoven_transform2d (*quoven_transform2d_operator_multiply)(const quoven_transform2d *p_self, const quoven_transform2d *p_b);
	void (*quoven_transform2d_new_identity)(quoven_transform2d *r_dest);
	quoven_rect2 (*quoven_transform2d_xform_rect2)(const quoven_transform2d *p_self, const quoven_rect2 *p_rect);
	quoven_rect2 (*quoven_transform2d_xform_inv_rect2)(const quoven_transform2d *p_self, const quoven_rect2 *p_rect);
	quoven_variant_type (*quoven_variant_get_type)(const quoven_variant *p_v);
	void (*quoven_variant_new_copy)(quoven_variant *r_dest, const quoven_variant *p_src);
	void (*quoven_variant_new_nil)(quoven_variant *r_dest);
	void (*quoven_variant_new_bool)(quoven_variant *r_dest, const quoven_bool p_b);
	void (*quoven_variant_new_uint)(quoven_variant *r_dest, const uint64_t p_i);
	void (*quoven_variant_new_int)(quoven_variant *r_dest, const int64_t p_i);
	void (*quoven_variant_new_real)(quoven_variant *r_dest, const double p_r);
	void (*quoven_variant_new_string)(quoven_variant *r_dest, const quoven_string *p_value);
	void (*quoven_variant_new_vector2)(quoven_variant *r_dest, const quoven_vector2 *p_value);
	void (*quoven_variant_new_rect2)(quoven_variant *r_dest, const quoven_rect2 *p_value);
	void (*quoven_variant_new_vector3)(quoven_variant *r_dest, const quoven_vector3 *p_value);
	void (*quoven_variant_new_transform2d)(quoven_variant *r_dest, const quoven_transform2d *p_value);
	void (*quoven_variant_new_plane)(quoven_variant *r_dest, const quoven_plane *p_value);
	void (*quoven_variant_new_quat)(quoven_variant *r_dest, const quoven_quat *p_value);
	void (*quoven_variant_new_aabb)(quoven_variant *r_dest, const quoven_aabb *p_value);
	void (*quoven_variant_new_basis)(quoven_variant *r_dest, const quoven_basis *p_value);
	void (*quoven_variant_new_transform)(quoven_variant *r_dest, const quoven_transform *p_value);
	void (*quoven_variant_new_color)(quoven_variant *r_dest, const quoven_color *p_value);
	void (*quoven_variant_new_node_path)(quoven_variant *r_dest, const quoven_node_path *p_value);
	void (*quoven_variant_new_rid)(quoven_variant *r_dest, const quoven_rid *p_value);
	void (*quoven_variant_new_object)(quoven_variant *r_dest, const quoven_object *p_obj);
	void (*quoven_variant_new_dictionary)(quoven_variant *r_dest, const quoven_dictionary *p_value);
	void (*quoven_variant_new_array)(quoven_variant *r_dest, const quoven_array *p_value);
	void (*quoven_variant_new_pool_byte_array)(quoven_variant *r_dest, const quoven_pool_byte_array *p_value);
	void (*quoven_variant_new_pool_int_array)(quoven_variant *r_dest, const quoven_pool_int_array *p_value);
	void (*quoven_variant_new_pool_real_array)(quoven_variant *r_dest, const quoven_pool_real_array *p_value);
	void (*quoven_variant_new_pool_string_array)(quoven_variant *r_dest, const quoven_pool_string_array *p_value);
	void (*quoven_variant_new_pool_vector2_array)(quoven_variant *r_dest, const quoven_pool_vector2_array *p_value);
	void (*quoven_variant_new_pool_vector3_array)(quoven_variant *r_dest, const quoven_pool_vector3_array *p_value);
	void (*quoven_variant_new_pool_color_array)(quoven_variant *r_dest, const quoven_pool_color_array *p_value);
	quoven_bool (*quoven_variant_as_bool)(const quoven_variant *p_self);
	uint64_t (*quoven_variant_as_uint)(const quoven_variant *p_self);
	int64_t (*quoven_variant_as_int)(const quoven_variant *p_self);
	double (*quoven_variant_as_real)(const quoven_variant *p_self);
	quoven_string (*quoven_variant_as_string)(const quoven_variant *p_self);
	quoven_vector2 (*quoven_variant_as_vector2)(const quoven_variant *p_self);
	quoven_rect2 (*quoven_variant_as_rect2)(const quoven_variant *p_self);
	quoven_vector3 (*quoven_variant_as_vector3)(const quoven_variant *p_self);
	quoven_transform2d (*quoven_variant_as_transform2d)(const quoven_variant *p_self);
	quoven_plane (*quoven_variant_as_plane)(const quoven_variant *p_self);
	quoven_quat (*quoven_variant_as_quat)(const quoven_variant *p_self);
	quoven_aabb (*quoven_variant_as_aabb)(const quoven_variant *p_self);
	quoven_basis (*quoven_variant_as_basis)(const quoven_variant *p_self);
	quoven_transform (*quoven_variant_as_transform)(const quoven_variant *p_self);
	quoven_color (*quoven_variant_as_color)(const quoven_variant *p_self);
	quoven_node_path (*quoven_variant_as_node_path)(const quoven_variant *p_self);
	quoven_rid (*quoven_variant_as_rid)(const quoven_variant *p_self);
	quoven_object *(*quoven_variant_as_object)(const quoven_variant *p_self);
	quoven_dictionary (*quoven_variant_as_dictionary)(const quoven_variant *p_self);
	quoven_array (*quoven_variant_as_array)(const quoven_variant *p_self);
	quoven_pool_byte_array (*quoven_variant_as_pool_byte_array)(const quoven_variant *p_self);
	quoven_pool_int_array (*quoven_variant_as_pool_int_array)(const quoven_variant *p_self);
	quoven_pool_real_array (*quoven_variant_as_pool_real_array)(const quoven_variant *p_self);
	quoven_pool_string_array (*quoven_variant_as_pool_string_array)(const quoven_variant *p_self);
	quoven_pool_vector2_array (*quoven_variant_as_pool_vector2_array)(const quoven_variant *p_self);
	quoven_pool_vector3_array (*quoven_variant_as_pool_vector3_array)(const quoven_variant *p_self);
	quoven_pool_color_array (*quoven_variant_as_pool_color_array)(const quoven_variant *p_self);
	quoven_variant (*quoven_variant_call)(quoven_variant *p_self, const quoven_string *p_method, const quoven_variant **p_args, const quoven_int p_argcount, quoven_variant_call_error *r_error);
	quoven_bool (*quoven_variant_has_method)(const quoven_variant *p_self, const quoven_string *p_method);
	quoven_bool (*quoven_variant_operator_equal)(const quoven_variant *p_self, const quoven_variant *p_other);
	quoven_bool (*quoven_variant_operator_less)(const quoven_variant *p_self, const quoven_variant *p_other);
	quoven_bool (*quoven_variant_hash_compare)(const quoven_variant *p_self, const quoven_variant *p_other);
	quoven_bool (*quoven_variant_booleanize)(const quoven_variant *p_self);
	void (*quoven_variant_destroy)(quoven_variant *p_self);
	quoven_int (*quoven_char_string_length)(const quoven_char_string *p_cs);
	const char *(*quoven_char_string_get_data)(const quoven_char_string *p_cs);
	void (*quoven_char_string_destroy)(quoven_char_string *p_cs);
	void (*quoven_string_new)(quoven_string *r_dest);
	void (*quoven_string_new_copy)(quoven_string *r_dest, const quoven_string *p_src);
	void (*quoven_string_new_with_wide_string)(quoven_string *r_dest, const wchar_t *p_contents, const quoven_int p_size);
	wchar_t *(*quoven_string_operator_index)(quoven_string *p_self, const quoven_int p_idx);
	wchar_t (*quoven_string_operator_index_const)(const quoven_string *p_self, const quoven_int p_idx);
	const wchar_t *(*quoven_string_wide_str)(const quoven_string *p_self);
	quoven_bool (*quoven_string_operator_equal)(const quoven_string *p_self, const quoven_string *p_b);
	quoven_bool (*quoven_string_operator_less)(const quoven_string *p_self, const quoven_string *p_b);
	quoven_string (*quoven_string_operator_plus)(const quoven_string *p_self, const quoven_string *p_b);
	quoven_int (*quoven_string_length)(const quoven_string *p_self);
	quoven_int (*quoven_string_casecmp_to)(const quoven_string *p_self, const quoven_string *p_str);
	quoven_int (*quoven_string_nocasecmp_to)(const quoven_string *p_self, const quoven_string *p_str);
	quoven_int (*quoven_string_naturalnocasecmp_to)(const quoven_string *p_self, const quoven_string *p_str);
	quoven_bool (*quoven_string_begins_with)(const quoven_string *p_self, const quoven_string *p_string);
	quoven_bool (*quoven_string_begins_with_char_array)(const quoven_string *p_self, const char *p_char_array);
	quoven_array (*quoven_string_bigrams)(const quoven_string *p_self);
	quoven_string (*quoven_string_chr)(wchar_t p_character);
	quoven_bool (*quoven_string_ends_with)(const quoven_string *p_self, const quoven_string *p_string);
	quoven_int (*quoven_string_find)(const quoven_string *p_self, quoven_string p_what);
	quoven_int (*quoven_string_find_from)(const quoven_string *p_self, quoven_string p_what, quoven_int p_from);
	quoven_int (*quoven_string_findmk)(const quoven_string *p_self, const quoven_array *p_keys);
	quoven_int (*quoven_string_findmk_from)(const quoven_string *p_self, const quoven_array *p_keys, quoven_int p_from);
	quoven_int (*quoven_string_findmk_from_in_place)(const quoven_string *p_self, const quoven_array *p_keys, quoven_int p_from, quoven_int *r_key);
	quoven_int (*quoven_string_findn)(const quoven_string *p_self, quoven_string p_what);
	quoven_int (*quoven_string_findn_from)(const quoven_string *p_self, quoven_string p_what, quoven_int p_from);
	quoven_int (*quoven_string_find_last)(const quoven_string *p_self, quoven_string p_what);
	quoven_string (*quoven_string_format)(const quoven_string *p_self, const quoven_variant *p_values);
	quoven_string (*quoven_string_format_with_custom_placeholder)(const quoven_string *p_self, const quoven_variant *p_values, const char *p_placeholder);
	quoven_string (*quoven_string_hex_encode_buffer)(const uint8_t *p_buffer, quoven_int p_len);
	quoven_int (*quoven_string_hex_to_int)(const quoven_string *p_self);
	quoven_int (*quoven_string_hex_to_int_without_prefix)(const quoven_string *p_self);
	quoven_string (*quoven_string_insert)(const quoven_string *p_self, quoven_int p_at_pos, quoven_string p_string);
	quoven_bool (*quoven_string_is_numeric)(const quoven_string *p_self);
	quoven_bool (*quoven_string_is_subsequence_of)(const quoven_string *p_self, const quoven_string *p_string);
	quoven_bool (*quoven_string_is_subsequence_ofi)(const quoven_string *p_self, const quoven_string *p_string);
	quoven_string (*quoven_string_lpad)(const quoven_string *p_self, quoven_int p_min_length);
	quoven_string (*quoven_string_lpad_with_custom_character)(const quoven_string *p_self, quoven_int p_min_length, const quoven_string *p_character);
	quoven_bool (*quoven_string_match)(const quoven_string *p_self, const quoven_string *p_wildcard);
	quoven_bool (*quoven_string_matchn)(const quoven_string *p_self, const quoven_string *p_wildcard);
	quoven_string (*quoven_string_md5)(const uint8_t *p_md5);
	quoven_string (*quoven_string_num)(double p_num);
	quoven_string (*quoven_string_num_int64)(int64_t p_num, quoven_int p_base);
	quoven_string (*quoven_string_num_int64_capitalized)(int64_t p_num, quoven_int p_base);
	quoven_string (*quoven_string_num_real)(double p_num);
	quoven_string (*quoven_string_num_scientific)(double p_num);
	quoven_string (*quoven_string_num_with_decimals)(double p_num, quoven_int p_decimals);
	quoven_string (*quoven_string_pad_decimals)(const quoven_string *p_self, quoven_int p_digits);
	quoven_string (*quoven_string_pad_zeros)(const quoven_string *p_self, quoven_int p_digits);
	quoven_string (*quoven_string_replace_first)(const quoven_string *p_self, quoven_string p_key, quoven_string p_with);
	quoven_string (*quoven_string_replace)(const quoven_string *p_self, quoven_string p_key, quoven_string p_with);
	quoven_string (*quoven_string_replacen)(const quoven_string *p_self, quoven_string p_key, quoven_string p_with);
	quoven_int (*quoven_string_rfind)(const quoven_string *p_self, quoven_string p_what);
	quoven_int (*quoven_string_rfindn)(const quoven_string *p_self, quoven_string p_what);
	quoven_int (*quoven_string_rfind_from)(const quoven_string *p_self, quoven_string p_what, quoven_int p_from);
	quoven_int (*quoven_string_rfindn_from)(const quoven_string *p_self, quoven_string p_what, quoven_int p_from);
	quoven_string (*quoven_string_rpad)(const quoven_string *p_self, quoven_int p_min_length);
	quoven_string (*quoven_string_rpad_with_custom_character)(const quoven_string *p_self, quoven_int p_min_length, const quoven_string *p_character);
	quoven_real (*quoven_string_similarity)(const quoven_string *p_self, const quoven_string *p_string);
	quoven_string (*quoven_string_sprintf)(const quoven_string *p_self, const quoven_array *p_values, quoven_bool *r_error);
	quoven_string (*quoven_string_substr)(const quoven_string *p_self, quoven_int p_from, quoven_int p_chars);
	double (*quoven_string_to_double)(const quoven_string *p_self);
	quoven_real (*quoven_string_to_float)(const quoven_string *p_self);
	quoven_int (*quoven_string_to_int)(const quoven_string *p_self);
	quoven_string (*quoven_string_camelcase_to_underscore)(const quoven_string *p_self);
	quoven_string (*quoven_string_camelcase_to_underscore_lowercased)(const quoven_string *p_self);
	quoven_string (*quoven_string_capitalize)(const quoven_string *p_self);
	double (*quoven_string_char_to_double)(const char *p_what);
	quoven_int (*quoven_string_char_to_int)(const char *p_what);
	int64_t (*quoven_string_wchar_to_int)(const wchar_t *p_str);
	quoven_int (*quoven_string_char_to_int_with_len)(const char *p_what, quoven_int p_len);
	int64_t (*quoven_string_char_to_int64_with_len)(const wchar_t *p_str, int p_len);
	int64_t (*quoven_string_hex_to_int64)(const quoven_string *p_self);
	int64_t (*quoven_string_hex_to_int64_with_prefix)(const quoven_string *p_self);
	int64_t (*quoven_string_to_int64)(const quoven_string *p_self);
	double (*quoven_string_unicode_char_to_double)(const wchar_t *p_str, const wchar_t **r_end);
	quoven_int (*quoven_string_get_slice_count)(const quoven_string *p_self, quoven_string p_splitter);
	quoven_string (*quoven_string_get_slice)(const quoven_string *p_self, quoven_string p_splitter, quoven_int p_slice);
	quoven_string (*quoven_string_get_slicec)(const quoven_string *p_self, wchar_t p_splitter, quoven_int p_slice);
	quoven_array (*quoven_string_split)(const quoven_string *p_self, const quoven_string *p_splitter);
	quoven_array (*quoven_string_split_allow_empty)(const quoven_string *p_self, const quoven_string *p_splitter);
	quoven_array (*quoven_string_split_floats)(const quoven_string *p_self, const quoven_string *p_splitter);
	quoven_array (*quoven_string_split_floats_allows_empty)(const quoven_string *p_self, const quoven_string *p_splitter);
	quoven_array (*quoven_string_split_floats_mk)(const quoven_string *p_self, const quoven_array *p_splitters);
	quoven_array (*quoven_string_split_floats_mk_allows_empty)(const quoven_string *p_self, const quoven_array *p_splitters);
	quoven_array (*quoven_string_split_ints)(const quoven_string *p_self, const quoven_string *p_splitter);
	quoven_array (*quoven_string_split_ints_allows_empty)(const quoven_string *p_self, const quoven_string *p_splitter);
	quoven_array (*quoven_string_split_ints_mk)(const quoven_string *p_self, const quoven_array *p_splitters);
	quoven_array (*quoven_string_split_ints_mk_allows_empty)(const quoven_string *p_self, const quoven_array *p_splitters);
	quoven_array (*quoven_string_split_spaces)(const quoven_string *p_self);
	wchar_t (*quoven_string_char_lowercase)(wchar_t p_char);
	wchar_t (*quoven_string_char_uppercase)(wchar_t p_char);
	quoven_string (*quoven_string_to_lower)(const quoven_string *p_self);
	quoven_string (*quoven_string_to_upper)(const quoven_string *p_self);
	quoven_string (*quoven_string_get_basename)(const quoven_string *p_self);
	quoven_string (*quoven_string_get_extension)(const quoven_string *p_self);
	quoven_string (*quoven_string_left)(const quoven_string *p_self, quoven_int p_pos);
	wchar_t (*quoven_string_ord_at)(const quoven_string *p_self, quoven_int p_idx);
	quoven_string (*quoven_string_plus_file)(const quoven_string *p_self, const quoven_string *p_file);
	quoven_string (*quoven_string_right)(const quoven_string *p_self, quoven_int p_pos);
	quoven_string (*quoven_string_strip_edges)(const quoven_string *p_self, quoven_bool p_left, quoven_bool p_right);
	quoven_string (*quoven_string_strip_escapes)(const quoven_string *p_self);
	void (*quoven_string_erase)(quoven_string *p_self, quoven_int p_pos, quoven_int p_chars);
	quoven_char_string (*quoven_string_ascii)(const quoven_string *p_self);
	quoven_char_string (*quoven_string_ascii_extended)(const quoven_string *p_self);
	quoven_char_string (*quoven_string_utf8)(const quoven_string *p_self);
	quoven_bool (*quoven_string_parse_utf8)(quoven_string *p_self, const char *p_utf8);
	quoven_bool (*quoven_string_parse_utf8_with_len)(quoven_string *p_self, const char *p_utf8, quoven_int p_len);
	quoven_string (*quoven_string_chars_to_utf8)(const char *p_utf8);
	quoven_string (*quoven_string_chars_to_utf8_with_len)(const char *p_utf8, quoven_int p_len);
	uint32_t (*quoven_string_hash)(const quoven_string *p_self);
	uint64_t (*quoven_string_hash64)(const quoven_string *p_self);
	uint32_t (*quoven_string_hash_chars)(const char *p_cstr);
	uint32_t (*quoven_string_hash_chars_with_len)(const char *p_cstr, quoven_int p_len);
	uint32_t (*quoven_string_hash_utf8_chars)(const wchar_t *p_str);
	uint32_t (*quoven_string_hash_utf8_chars_with_len)(const wchar_t *p_str, quoven_int p_len);
	quoven_pool_byte_array (*quoven_string_md5_buffer)(const quoven_string *p_self);
	quoven_string (*quoven_string_md5_text)(const quoven_string *p_self);
	quoven_pool_byte_array (*quoven_string_sha256_buffer)(const quoven_string *p_self);
	quoven_string (*quoven_string_sha256_text)(const quoven_string *p_self);
	quoven_bool (*quoven_string_empty)(const quoven_string *p_self);
	quoven_string (*quoven_string_get_base_dir)(const quoven_string *p_self);
	quoven_string (*quoven_string_get_file)(const quoven_string *p_self);
	quoven_string (*quoven_string_humanize_size)(uint64_t p_size);
	quoven_bool (*quoven_string_is_abs_path)(const quoven_string *p_self);
	quoven_bool (*quoven_string_is_rel_path)(const quoven_string *p_self);
	quoven_bool (*quoven_string_is_resource_file)(const quoven_string *p_self);
	quoven_string (*quoven_string_path_to)(const quoven_string *p_self, const quoven_string *p_path);
	quoven_string (*quoven_string_path_to_file)(const quoven_string *p_self, const quoven_string *p_path);
	quoven_string (*quoven_string_simplify_path)(const quoven_string *p_self);
	quoven_string (*quoven_string_c_escape)(const quoven_string *p_self);
	quoven_string (*quoven_string_c_escape_multiline)(const quoven_string *p_self);
	quoven_string (*quoven_string_c_unescape)(const quoven_string *p_self);
	quoven_string (*quoven_string_http_escape)(const quoven_string *p_self);
	quoven_string (*quoven_string_http_unescape)(const quoven_string *p_self);
	quoven_string (*quoven_string_json_escape)(const quoven_string *p_self);
	quoven_string (*quoven_string_word_wrap)(const quoven_string *p_self, quoven_int p_chars_per_line);
	quoven_string (*quoven_string_xml_escape)(const quoven_string *p_self);
	quoven_string (*quoven_string_xml_escape_with_quotes)(const quoven_string *p_self);
	quoven_string (*quoven_string_xml_unescape)(const quoven_string *p_self);
	quoven_string (*quoven_string_percent_decode)(const quoven_string *p_self);
	quoven_string (*quoven_string_percent_encode)(const quoven_string *p_self);
	quoven_bool (*quoven_string_is_valid_float)(const quoven_string *p_self);
	quoven_bool (*quoven_string_is_valid_hex_number)(const quoven_string *p_self, quoven_bool p_with_prefix);
	quoven_bool (*quoven_string_is_valid_html_color)(const quoven_string *p_self);
	quoven_bool (*quoven_string_is_valid_identifier)(const quoven_string *p_self);
	quoven_bool (*quoven_string_is_valid_integer)(const quoven_string *p_self);
	quoven_bool (*quoven_string_is_valid_ip_address)(const quoven_string *p_self);
	void (*quoven_string_destroy)(quoven_string *p_self);
	void (*quoven_string_name_new)(quoven_string_name *r_dest, const quoven_string *p_name);
	void (*quoven_string_name_new_data)(quoven_string_name *r_dest, const char *p_name);
	quoven_string (*quoven_string_name_get_name)(const quoven_string_name *p_self);
	uint32_t (*quoven_string_name_get_hash)(const quoven_string_name *p_self);
	const void *(*quoven_string_name_get_data_unique_pointer)(const quoven_string_name *p_self);
	quoven_bool (*quoven_string_name_operator_equal)(const quoven_string_name *p_self, const quoven_string_name *p_other);
	quoven_bool (*quoven_string_name_operator_less)(const quoven_string_name *p_self, const quoven_string_name *p_other);
	void (*quoven_string_name_destroy)(quoven_string_name *p_self);
	void (*quoven_object_destroy)(quoven_object *p_object);
	quoven_object *(*quoven_global_get_singleton)(char *p_name);
	quoven_method_bind *(*quoven_method_bind_get_method)(const char *p_classname, const char *p_methodname);
	void (*quoven_method_bind_ptrcall)(quoven_method_bind *p_method_bind, quoven_object *p_instance, const void **p_args, void *p_ret);
	quoven_variant (*quoven_method_bind_call)(quoven_method_bind *p_method_bind, quoven_object *p_instance, const quoven_variant **p_args, const quoven_int p_arg_count, quoven_variant_call_error *p_call_error);
	quoven_class_constructor (*quoven_get_class_constructor)(const char *p_classname);
	quoven_dictionary (*quoven_get_global_constants)(void);
	void (*quoven_register_native_call_type)(const char *p_call_type, quoven_native_call_handler p_callback);
	void *(*quoven_alloc)(quoven_int p_bytes);
	void *(*quoven_realloc)(void *p_ptr, quoven_int p_bytes);
	void (*quoven_free)(void *p_ptr);
	void (*quoven_print_error)(const char *p_description, const char *p_function, const char *p_file, quoven_int p_line);
	void (*quoven_print_warning)(const char *p_description, const char *p_function, const char *p_file, quoven_int p_line);
	void (*quoven_print)(const quoven_string *p_message);
} quoven_core_api_struct;

/* Core table version 1.1 (35 entries). */
typedef struct quoven_core_api_struct_1_1 {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	quoven_int (*quoven_color_to_abgr32)(const quoven_color *p_self);
	int64_t (*quoven_color_to_abgr64)(const quoven_color *p_self);
	int64_t (*quoven_color_to_argb64)(const quoven_color *p_self);
	int64_t (*quoven_color_to_rgba64)(const quoven_color *p_self);
	quoven_color (*quoven_color_darkened)(const quoven_color *p_self, const quoven_real p_amount);
	quoven_color (*quoven_color_from_hsv)(const quoven_color *p_self, const quoven_real p_h, const quoven_real p_s, const quoven_real p_v, const quoven_real p_a);
	quoven_color (*quoven_color_lightened)(const quoven_color *p_self, const quoven_real p_amount);
	quoven_array (*quoven_array_duplicate)(const quoven_array *p_self, const quoven_bool p_deep);
	quoven_variant (*quoven_array_max)(const quoven_array *p_self);
	quoven_variant (*quoven_array_min)(const quoven_array *p_self);
	void (*quoven_array_shuffle)(quoven_array *p_self);
	quoven_basis (*quoven_basis_slerp)(const quoven_basis *p_self, const quoven_basis *p_b, const quoven_real p_t);
	quoven_variant (*quoven_dictionary_get_with_default)(const quoven_dictionary *p_self, const quoven_variant *p_key, const quoven_variant *p_default);
	quoven_bool (*quoven_dictionary_erase_with_return)(quoven_dictionary *p_self, const quoven_variant *p_key);
	quoven_node_path (*quoven_node_path_get_as_property_path)(const quoven_node_path *p_self);
	void (*quoven_quat_set_axis_angle)(quoven_quat *p_self, const quoven_vector3 *p_axis, const quoven_real p_angle);
	quoven_rect2 (*quoven_rect2_grow_individual)(const quoven_rect2 *p_self, const quoven_real p_left, const quoven_real p_top, const quoven_real p_right, const quoven_real p_bottom);
	quoven_rect2 (*quoven_rect2_grow_margin)(const quoven_rect2 *p_self, const quoven_int p_margin, const quoven_real p_by);
	quoven_rect2 (*quoven_rect2_abs)(const quoven_rect2 *p_self);
	quoven_string (*quoven_string_dedent)(const quoven_string *p_self);
	quoven_string (*quoven_string_trim_prefix)(const quoven_string *p_self, const quoven_string *p_prefix);
	quoven_string (*quoven_string_trim_suffix)(const quoven_string *p_self, const quoven_string *p_suffix);
	quoven_string (*quoven_string_rstrip)(const quoven_string *p_self, const quoven_string *p_chars);
	quoven_pool_string_array (*quoven_string_rsplit)(const quoven_string *p_self, const quoven_string *p_divisor, const quoven_bool p_allow_empty, const quoven_int p_maxsplit);
	quoven_quat (*quoven_basis_get_quat)(const quoven_basis *p_self);
	void (*quoven_basis_set_quat)(quoven_basis *p_self, const quoven_quat *p_quat);
	void (*quoven_basis_set_axis_angle_scale)(quoven_basis *p_self, const quoven_vector3 *p_axis, quoven_real p_phi, const quoven_vector3 *p_scale);
	void (*quoven_basis_set_euler_scale)(quoven_basis *p_self, const quoven_vector3 *p_euler, const quoven_vector3 *p_scale);
	void (*quoven_basis_set_quat_scale)(quoven_basis *p_self, const quoven_quat *p_quat, const quoven_vector3 *p_scale);
	quoven_bool (*quoven_is_instance_valid)(const quoven_object *p_object);
	void (*quoven_quat_new_with_basis)(quoven_quat *r_dest, const quoven_basis *p_basis);
	void (*quoven_quat_new_with_euler)(quoven_quat *r_dest, const quoven_vector3 *p_euler);
	void (*quoven_transform_new_with_quat)(quoven_transform *r_dest, const quoven_quat *p_quat);
	quoven_string (*quoven_variant_get_operator_name)(quoven_variant_operator p_op);
	void (*quoven_variant_evaluate)(quoven_variant_operator p_op, const quoven_variant *p_a, const quoven_variant *p_b, quoven_variant *r_dest, quoven_bool *r_valid);
} quoven_core_api_struct_1_1;

/* Core table version 1.2 (18 entries). */
typedef struct quoven_core_api_struct_1_2 {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	quoven_dictionary (*quoven_dictionary_duplicate)(const quoven_dictionary *p_self, const quoven_bool p_deep);
	quoven_vector3 (*quoven_vector3_move_toward)(const quoven_vector3 *p_self, const quoven_vector3 *p_to, const quoven_real p_delta);
	quoven_vector2 (*quoven_vector2_move_toward)(const quoven_vector2 *p_self, const quoven_vector2 *p_to, const quoven_real p_delta);
	quoven_int (*quoven_string_count)(const quoven_string *p_self, quoven_string p_what, quoven_int p_from, quoven_int p_to);
	quoven_int (*quoven_string_countn)(const quoven_string *p_self, quoven_string p_what, quoven_int p_from, quoven_int p_to);
	quoven_vector3 (*quoven_vector3_direction_to)(const quoven_vector3 *p_self, const quoven_vector3 *p_b);
	quoven_vector2 (*quoven_vector2_direction_to)(const quoven_vector2 *p_self, const quoven_vector2 *p_b);
	quoven_array (*quoven_array_slice)(const quoven_array *p_self, const quoven_int p_begin, const quoven_int p_end, const quoven_int p_step, const quoven_bool p_deep);
	quoven_bool (*quoven_pool_byte_array_empty)(const quoven_pool_byte_array *p_self);
	quoven_bool (*quoven_pool_int_array_empty)(const quoven_pool_int_array *p_self);
	quoven_bool (*quoven_pool_real_array_empty)(const quoven_pool_real_array *p_self);
	quoven_bool (*quoven_pool_string_array_empty)(const quoven_pool_string_array *p_self);
	quoven_bool (*quoven_pool_vector2_array_empty)(const quoven_pool_vector2_array *p_self);
	quoven_bool (*quoven_pool_vector3_array_empty)(const quoven_pool_vector3_array *p_self);
	quoven_bool (*quoven_pool_color_array_empty)(const quoven_pool_color_array *p_self);
	void *(*quoven_get_class_tag)(const quoven_string_name *p_class);
	quoven_object *(*quoven_object_cast_to)(const quoven_object *p_object, void *p_class_tag);
	quoven_object *(*quoven_instance_from_id)(quoven_int p_instance_id);
} quoven_core_api_struct_1_2;

/* NativeScript records. A library describes its script classes with these
   while its <prefix>nativescript_init runs; the handle it receives there is
   valid for that call only. Each callback record pairs a function with the
   library's own `data`, handed back as the function's second argument, and
   `free_data`, called once with `data` when the engine unloads the classes
   (null when there is nothing to free). */
typedef struct quoven_instance_create_callback {
	void *(*function)(quoven_object *p_owner, void *p_data);
	void *data;
	void (*free_data)(void *p_data);
} quoven_instance_create_callback;

typedef struct quoven_instance_destroy_callback {
	void (*function)(quoven_object *p_owner, void *p_data, void *p_user_data);
	void *data;
	void (*free_data)(void *p_data);
} quoven_instance_destroy_callback;

/* The argument values belong to the engine: read them, never destroy them.
   The returned value becomes the engine's. */
typedef struct quoven_instance_method_callback {
	quoven_variant (*function)(quoven_object *p_owner, void *p_data, void *p_user_data, int p_argument_count, quoven_variant **p_arguments);
	void *data;
	void (*free_data)(void *p_data);
} quoven_instance_method_callback;

typedef struct quoven_property_set_callback {
	void (*function)(quoven_object *p_owner, void *p_data, void *p_user_data, quoven_variant *p_value);
	void *data;
	void (*free_data)(void *p_data);
} quoven_property_set_callback;

typedef struct quoven_property_get_callback {
	quoven_variant (*function)(quoven_object *p_owner, void *p_data, void *p_user_data);
	void *data;
	void (*free_data)(void *p_data);
} quoven_property_get_callback;

/* Remote call modes of methods and properties. */
enum {
	QUOVEN_METHOD_RPC_MODE_DISABLED,
	QUOVEN_METHOD_RPC_MODE_REMOTE,
	QUOVEN_METHOD_RPC_MODE_MASTER,
	QUOVEN_METHOD_RPC_MODE_PUPPET,
	QUOVEN_METHOD_RPC_MODE_REMOTESYNC,
	QUOVEN_METHOD_RPC_MODE_MASTERSYNC,
	QUOVEN_METHOD_RPC_MODE_PUPPETSYNC
};

typedef struct quoven_method_options {
	int32_t rpc_mode;
} quoven_method_options; /* 4 bytes */

typedef struct quoven_property_options {
	int32_t rset_mode;
	int32_t type; /* a QUOVEN_VARIANT_TYPE_ */
	int32_t hint;
	quoven_string hint_string;
	uint32_t usage;
	quoven_variant default_value;
} quoven_property_options; /* 48 bytes */

typedef struct quoven_signal_argument_record {
	quoven_string name;
	int32_t type;
	int32_t hint;
	quoven_string hint_string;
	uint32_t usage;
	quoven_variant default_value;
} quoven_signal_argument_record; /* 52 bytes */

/* The signal's default values are those of its first `default_count`
   argument records. */
typedef struct quoven_signal_record {
	quoven_string name;
	int32_t argument_count;
	const quoven_signal_argument_record *arguments;
	int32_t default_count;
} quoven_signal_record;

typedef struct quoven_method_argument_record {
	quoven_string name;
	int32_t type;
	int32_t hint;
	quoven_string hint_string;
} quoven_method_argument_record; /* 24 bytes */

/* Per-object data of a language binding; see
   quoven_nativescript_register_instance_binding_data_functions. */
typedef struct quoven_instance_binding_functions {
	void *(*alloc_instance_binding_data)(void *p_data, const void *p_global_type_tag, quoven_object *p_object);
	void (*free_instance_binding_data)(void *p_data, void *p_binding);
	void (*refcount_incremented_instance_binding)(void *p_binding, quoven_object *p_object);
	quoven_bool (*refcount_decremented_instance_binding)(void *p_binding, quoven_object *p_object); /* true: the object may go */
	void *data;
	void (*free_data)(void *p_data);
} quoven_instance_binding_functions; /* 48 bytes */

/* NativeScript extension, version 1.0. */
typedef struct quoven_nativescript_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	void (*quoven_nativescript_register_class)(void *p_handle, const char *p_name, const char *p_base, quoven_instance_create_callback p_create_func, quoven_instance_destroy_callback p_destroy_func);
	void (*quoven_nativescript_register_tool_class)(void *p_handle, const char *p_name, const char *p_base, quoven_instance_create_callback p_create_func, quoven_instance_destroy_callback p_destroy_func);
	void (*quoven_nativescript_register_method)(void *p_handle, const char *p_name, const char *p_function_name, quoven_method_options p_options, quoven_instance_method_callback p_method);
	void (*quoven_nativescript_register_property)(void *p_handle, const char *p_name, const char *p_path, quoven_property_options *p_options, quoven_property_set_callback p_set_func, quoven_property_get_callback p_get_func);
	void (*quoven_nativescript_register_signal)(void *p_handle, const char *p_name, const quoven_signal_record *p_signal);
	void *(*quoven_nativescript_get_userdata)(quoven_object *p_instance);
} quoven_nativescript_api_struct;

/* NativeScript extension, version 1.1. */
typedef struct quoven_nativescript_1_1_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	void (*quoven_nativescript_set_method_argument_information)(void *p_handle, const char *p_name, const char *p_function_name, int p_num_args, const quoven_method_argument_record *p_args);
	void (*quoven_nativescript_set_class_documentation)(void *p_handle, const char *p_name, quoven_string p_documentation);
	void (*quoven_nativescript_set_method_documentation)(void *p_handle, const char *p_name, const char *p_function_name, quoven_string p_documentation);
	void (*quoven_nativescript_set_property_documentation)(void *p_handle, const char *p_name, const char *p_path, quoven_string p_documentation);
	void (*quoven_nativescript_set_signal_documentation)(void *p_handle, const char *p_name, const char *p_signal_name, quoven_string p_documentation);
	void (*quoven_nativescript_set_global_type_tag)(int p_idx, const char *p_name, const void *p_type_tag);
	const void *(*quoven_nativescript_get_global_type_tag)(int p_idx, const char *p_name);
	void (*quoven_nativescript_set_type_tag)(void *p_handle, const char *p_name, const void *p_type_tag);
	const void *(*quoven_nativescript_get_type_tag)(const quoven_object *p_object);
	int (*quoven_nativescript_register_instance_binding_data_functions)(quoven_instance_binding_functions p_binding_functions);
	void (*quoven_nativescript_unregister_instance_binding_data_functions)(int p_idx);
	void *(*quoven_nativescript_get_instance_binding_data)(int p_idx, quoven_object *p_object);
	void (*quoven_nativescript_profiling_add_data)(const char *p_signature, uint64_t p_time);
} quoven_nativescript_1_1_api_struct;

/* PluginScript: a library supplies a whole script language. The engine
   hands every callback the library's own data (language, script or
   instance data) and engine values by address; a returned String or
   Variant becomes the engine's. The descriptor is copied at registration,
   but the C strings and string arrays it points to are read on every call:
   keep them alive while the language exists. String arrays end in NULL. */
typedef void quoven_pluginscript_language_data;
typedef void quoven_pluginscript_script_data;
typedef void quoven_pluginscript_instance_data;

/* What a script's init answers; the values pass to the engine. */
typedef struct quoven_pluginscript_script_manifest {
	quoven_pluginscript_script_data *data;
	quoven_string_name name;
	quoven_bool is_tool;
	quoven_string_name base; /* empty, an engine class or a script's path */
	quoven_dictionary member_lines; /* name to line */
	quoven_array methods; /* method dictionaries, "rpc_mode" optional */
	quoven_array signals; /* method dictionaries */
	quoven_array properties; /* property dictionaries, "default_value" and "rset_mode" optional */
} quoven_pluginscript_script_manifest;

typedef struct quoven_pluginscript_instance_desc {
	quoven_pluginscript_instance_data *(*init)(quoven_pluginscript_script_data *p_data, quoven_object *p_owner); /* NULL: refused */
	void (*finish)(quoven_pluginscript_instance_data *p_data);
	quoven_bool (*set_prop)(quoven_pluginscript_instance_data *p_data, const quoven_string *p_name, const quoven_variant *p_value);
	quoven_bool (*get_prop)(quoven_pluginscript_instance_data *p_data, const quoven_string *p_name, quoven_variant *r_ret);
	quoven_variant (*call_method)(quoven_pluginscript_instance_data *p_data, const quoven_string_name *p_method, const quoven_variant **p_args, int p_argcount, quoven_variant_call_error *r_error);
	void (*notification)(quoven_pluginscript_instance_data *p_data, int p_notification);
	void (*get_rpc_mode)(void); /* never called */
	void (*get_rset_mode)(void); /* never called */
	void (*refcount_incremented)(quoven_pluginscript_instance_data *p_data); /* optional */
	quoven_bool (*refcount_decremented)(quoven_pluginscript_instance_data *p_data); /* optional; true: the object may go */
} quoven_pluginscript_instance_desc;

typedef struct quoven_pluginscript_script_desc {
	quoven_pluginscript_script_manifest (*init)(quoven_pluginscript_language_data *p_data, const quoven_string *p_path, const quoven_string *p_source, int *r_error);
	void (*finish)(quoven_pluginscript_script_data *p_data);
	quoven_pluginscript_instance_desc instance_desc;
} quoven_pluginscript_script_desc;

/* Fields marked optional may be NULL (or false). */
typedef struct quoven_pluginscript_language_desc {
	const char *name;
	const char *type;
	const char *extension;
	const char **recognized_extensions; /* at least one */
	quoven_pluginscript_language_data *(*init)(void);
	void (*finish)(quoven_pluginscript_language_data *p_data);
	const char **reserved_words; /* optional */
	const char **comment_delimiters; /* optional */
	const char **string_delimiters; /* optional */
	quoven_bool has_named_classes;
	quoven_bool supports_builtin_mode;
	/* Optional from here to add_global_constant. */
	quoven_string (*get_template_source_code)(quoven_pluginscript_language_data *p_data, const quoven_string *p_class_name, const quoven_string *p_base_class_name);
	quoven_bool (*validate)(quoven_pluginscript_language_data *p_data, const quoven_string *p_script, int *r_line_error, int *r_col_error, quoven_string *r_test_error, const quoven_string *p_path, quoven_pool_string_array *r_functions);
	int (*find_function)(quoven_pluginscript_language_data *p_data, const quoven_string *p_function, const quoven_string *p_code);
	quoven_string (*make_function)(quoven_pluginscript_language_data *p_data, const quoven_string *p_class, const quoven_string *p_name, const quoven_pool_string_array *p_args);
	int (*complete_code)(quoven_pluginscript_language_data *p_data, const quoven_string *p_code, const quoven_string *p_path, quoven_object *p_owner, quoven_array *r_options, quoven_bool *r_force, quoven_string *r_call_hint);
	void (*auto_indent_code)(quoven_pluginscript_language_data *p_data, quoven_string *p_code, int p_from_line, int p_to_line);
	void (*add_global_constant)(quoven_pluginscript_language_data *p_data, const quoven_string *p_variable, const quoven_variant *p_value); /* required */
	/* Optional: the debugger's questions. */
	quoven_string (*debug_get_error)(quoven_pluginscript_language_data *p_data);
	int (*debug_get_stack_level_count)(quoven_pluginscript_language_data *p_data);
	int (*debug_get_stack_level_line)(quoven_pluginscript_language_data *p_data, int p_level);
	quoven_string (*debug_get_stack_level_function)(quoven_pluginscript_language_data *p_data, int p_level);
	quoven_string (*debug_get_stack_level_source)(quoven_pluginscript_language_data *p_data, int p_level);
	void (*debug_get_stack_level_locals)(quoven_pluginscript_language_data *p_data, int p_level, quoven_pool_string_array *p_locals, quoven_array *p_values, int p_max_subitems, int p_max_depth);
	void (*debug_get_stack_level_members)(quoven_pluginscript_language_data *p_data, int p_level, quoven_pool_string_array *p_members, quoven_array *p_values, int p_max_subitems, int p_max_depth);
	void (*debug_get_globals)(quoven_pluginscript_language_data *p_data, quoven_pool_string_array *p_locals, quoven_array *p_values, int p_max_subitems, int p_max_depth);
	quoven_string (*debug_parse_stack_level_expression)(quoven_pluginscript_language_data *p_data, int p_level, const quoven_string *p_expression, int p_max_subitems, int p_max_depth);
	/* Optional: what the language offers every script. */
	void (*get_public_functions)(quoven_pluginscript_language_data *p_data, quoven_array *r_functions);
	void (*get_public_constants)(quoven_pluginscript_language_data *p_data, quoven_dictionary *r_constants);
	/* Profiling slots: never called. */
	void (*profiling_start)(void);
	void (*profiling_stop)(void);
	void (*profiling_get_accumulated_data)(void);
	void (*profiling_get_frame_data)(void);
	void (*profiling_frame)(void);
	quoven_pluginscript_script_desc script_desc;
} quoven_pluginscript_language_desc;

/* PluginScript extension, version 1.0. */
typedef struct quoven_pluginscript_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	void (*quoven_pluginscript_register_language)(const quoven_pluginscript_language_desc *p_desc);
} quoven_pluginscript_api_struct;

/* Android extension, version 1.1: present everywhere, inert on this platform. */
typedef struct quoven_android_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	void *(*quoven_android_get_env)(void);
	void *(*quoven_android_get_activity)(void);
	void *(*quoven_android_get_surface)(void);
	quoven_bool (*quoven_android_is_activity_resumed)(void);
} quoven_android_api_struct;

/* An XR interface a library implements (version 1.1 records are 152
   bytes; a 1.0 record may end after process). The library owns the record
   and keeps it valid and unchanged while the interface lives. Every
   function but constructor receives the data constructor returned. A
   function left NULL is reported as an error each time the engine would
   call it, and that call answers its empty result (false, 0, an empty
   name, an identity transform); fill in every one. Eyes: 0 mono, 1 left,
   2 right. */
typedef struct quoven_arvr_interface_qvnative {
	quoven_api_version version;
	void *(*constructor)(quoven_object *p_interface);
	void (*destructor)(void *p_data);
	quoven_string (*get_name)(const void *p_data); /* handed over to the engine */
	quoven_int (*get_capabilities)(const void *p_data);
	quoven_bool (*get_anchor_detection_is_enabled)(const void *p_data);
	void (*set_anchor_detection_is_enabled)(void *p_data, quoven_bool p_enable);
	quoven_bool (*is_stereo)(const void *p_data);
	quoven_bool (*is_initialized)(const void *p_data);
	quoven_bool (*initialize)(void *p_data);
	void (*uninitialize)(void *p_data);
	quoven_vector2 (*get_render_targetsize)(const void *p_data);
	quoven_transform (*get_transform_for_eye)(void *p_data, quoven_int p_eye, quoven_transform *p_cam_transform);
	void (*fill_projection_for_eye)(void *p_data, quoven_real *p_projection, quoven_int p_eye, quoven_real p_aspect, quoven_real p_z_near, quoven_real p_z_far);
	void (*commit_for_eye)(void *p_data, quoven_int p_eye, quoven_rid *p_render_target, quoven_rect2 *p_screen_rect);
	void (*process)(void *p_data);
	/* Read from version 1.1 on. */
	quoven_int (*get_external_texture_for_eye)(void *p_data, quoven_int p_eye);
	void (*notification)(void *p_data, quoven_int p_what);
	quoven_int (*get_camera_feed_id)(void *p_data);
} quoven_arvr_interface_qvnative;

/* XR extension, version 1.1. Controller ids name the XR server's
   controller trackers; 0 never names one. */
typedef struct quoven_arvr_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	void (*quoven_arvr_register_interface)(const quoven_arvr_interface_qvnative *p_interface);
	quoven_real (*quoven_arvr_get_worldscale)(void);
	quoven_transform (*quoven_arvr_get_reference_frame)(void);
	void (*quoven_arvr_blit)(quoven_int p_eye, quoven_rid *p_render_target, quoven_rect2 *p_rect);
	quoven_int (*quoven_arvr_get_texid)(quoven_rid *p_render_target);
	quoven_int (*quoven_arvr_add_controller)(char *p_device_name, quoven_int p_hand, quoven_bool p_tracks_orientation, quoven_bool p_tracks_position);
	void (*quoven_arvr_remove_controller)(quoven_int p_controller_id);
	void (*quoven_arvr_set_controller_transform)(quoven_int p_controller_id, quoven_transform *p_transform, quoven_bool p_tracks_orientation, quoven_bool p_tracks_position);
	void (*quoven_arvr_set_controller_button)(quoven_int p_controller_id, quoven_int p_button, quoven_bool p_is_pressed);
	void (*quoven_arvr_set_controller_axis)(quoven_int p_controller_id, quoven_int p_axis, quoven_real p_value, quoven_bool p_can_be_negative);
	quoven_real (*quoven_arvr_get_controller_rumble)(quoven_int p_controller_id);
} quoven_arvr_api_struct;

/* A video decoder for files the engine does not decode itself (136 bytes).
   The engine keeps a pointer to the record for the rest of the process:
   the record and its library stay loaded that long. Every function but
   constructor, get_decoder_name and get_file_extensions receives the data
   constructor returned for its playback; none may be NULL. Extensions are
   given in lower case, without the dot. */
typedef struct quoven_videodecoder_interface {
	quoven_api_version version; /* not read */
	void *next; /* not read */
	void *(*constructor)(quoven_object *p_playback);
	void (*destructor)(void *p_data);
	const char *(*get_decoder_name)(void);
	const char **(*get_file_extensions)(int *r_count);
	quoven_bool (*open_file)(void *p_data, void *p_file); /* read p_file with the file entries */
	quoven_real (*get_length)(const void *p_data);
	quoven_real (*get_playback_position)(const void *p_data); /* advances as frames are fetched */
	void (*seek)(void *p_data, quoven_real p_time);
	void (*set_audio_track)(void *p_data, quoven_int p_track);
	void (*update)(void *p_data, quoven_real p_delta);
	quoven_pool_byte_array *(*get_video_frame)(void *p_data); /* RGBA8 rows, NULL at the end; stays the library's */
	quoven_int (*get_audio_frames)(void *p_data, float *p_buffer, int p_frames); /* interleaved; frames written */
	quoven_int (*get_channels)(const void *p_data);
	quoven_int (*get_mix_rate)(const void *p_data);
	quoven_vector2 (*get_frame_size)(const void *p_data);
} quoven_videodecoder_interface;

/* Video decoder extension, version 0.1. */
typedef struct quoven_videodecoder_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	quoven_int (*quoven_videodecoder_file_read)(void *p_file, uint8_t *p_buf, int p_size); /* bytes read, -1 for no file */
	int64_t (*quoven_videodecoder_file_seek)(void *p_file, int64_t p_offset, int p_whence); /* lseek's whence; -1 out of range */
	void (*quoven_videodecoder_register_decoder)(const quoven_videodecoder_interface *p_interface);
} quoven_videodecoder_api_struct;

/* Network peers a library implements. A record is bound to an engine peer
   object (StreamPeerQVNative, PacketPeerQVNative, MultiplayerPeerQVNative)
   with the matching bind entry; every operation of the object then calls
   the record with its `data` first. The library keeps the record alive
   while it is bound; none of its functions may be NULL. Results marked
   quoven_error are the engine's error codes (0 is OK). */

typedef struct quoven_net_stream_peer {
	quoven_api_version version; /* not read */
	void *data;
	quoven_error (*get_data)(void *p_data, uint8_t *p_buffer, int p_bytes);
	quoven_error (*get_partial_data)(void *p_data, uint8_t *p_buffer, int p_bytes, int *r_received);
	quoven_error (*put_data)(void *p_data, const uint8_t *p_buffer, int p_bytes);
	quoven_error (*put_partial_data)(void *p_data, const uint8_t *p_buffer, int p_bytes, int *r_sent);
	int (*get_available_bytes)(const void *p_data);
} quoven_net_stream_peer;

/* get_packet's bytes stay the library's; they need only last until the
   next call on the same peer. */
typedef struct quoven_net_packet_peer {
	quoven_api_version version; /* not read */
	void *data;
	quoven_error (*get_packet)(void *p_data, const uint8_t **r_buffer, int *r_size);
	quoven_error (*put_packet)(void *p_data, const uint8_t *p_buffer, int p_size);
	int (*get_available_packet_count)(const void *p_data);
	int (*get_max_packet_size)(const void *p_data);
} quoven_net_packet_peer;

/* Transfer modes 0 unreliable, 1 unreliable ordered, 2 reliable; connection
   status 0 disconnected, 1 connecting, 2 connected. */
typedef struct quoven_net_multiplayer_peer {
	quoven_api_version version; /* not read */
	void *data;
	quoven_error (*get_packet)(void *p_data, const uint8_t **r_buffer, int *r_size);
	quoven_error (*put_packet)(void *p_data, const uint8_t *p_buffer, int p_size);
	int (*get_available_packet_count)(const void *p_data);
	int (*get_max_packet_size)(const void *p_data);
	void (*set_transfer_mode)(void *p_data, int p_mode);
	int (*get_transfer_mode)(const void *p_data);
	void (*set_target_peer)(void *p_data, int p_peer);
	int (*get_packet_peer)(const void *p_data);
	quoven_bool (*is_server)(const void *p_data);
	void (*poll)(void *p_data);
	int (*get_unique_id)(const void *p_data);
	void (*set_refuse_new_connections)(void *p_data, quoven_bool p_refuse);
	quoven_bool (*is_refusing_new_connections)(const void *p_data);
	int (*get_connection_status)(const void *p_data);
} quoven_net_multiplayer_peer;

/* The library behind the engine's WebRTC classes: one is registered at a
   time; `unregistered` runs once when a later registration replaces it. */
typedef struct quoven_net_webrtc_library {
	quoven_api_version version; /* not read */
	void (*unregistered)(void);
	quoven_error (*create_peer_connection)(quoven_object *p_connection); /* binds its record to the new object */
} quoven_net_webrtc_library;

/* Read by the WebRTC classes only. */
typedef struct quoven_net_webrtc_peer_connection quoven_net_webrtc_peer_connection;
typedef struct quoven_net_webrtc_data_channel quoven_net_webrtc_data_channel;

/* Network peer extension, version 3.1. */
typedef struct quoven_net_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	void (*quoven_net_bind_stream_peer)(quoven_object *p_obj, const quoven_net_stream_peer *p_interface);
	void (*quoven_net_bind_packet_peer)(quoven_object *p_obj, const quoven_net_packet_peer *p_interface);
	void (*quoven_net_bind_multiplayer_peer)(quoven_object *p_obj, const quoven_net_multiplayer_peer *p_interface);
} quoven_net_api_struct;

/* Network peer extension, version 3.2. */
typedef struct quoven_net_3_2_api_struct {
	uint32_t type;
	quoven_api_version version;
	const quoven_api_struct *next;
	quoven_error (*quoven_net_set_webrtc_library)(const quoven_net_webrtc_library *p_library);
	void (*quoven_net_bind_webrtc_peer_connection)(quoven_object *p_obj, const quoven_net_webrtc_peer_connection *p_interface);
	void (*quoven_net_bind_webrtc_data_channel)(quoven_object *p_obj, const quoven_net_webrtc_data_channel *p_interface);
} quoven_net_3_2_api_struct;

/* What <prefix>qvnative_init receives (72 bytes). The record and the path
   live only for the call; the tables for the whole process. */
typedef struct quoven_qvnative_init_options {
	quoven_bool editor_hint;
	uint64_t core_api_hash;
	uint64_t editor_api_hash;
	uint64_t no_api_hash;
	void (*report_version_mismatch)(const quoven_object *p_library, const char *p_what, quoven_api_version p_want, quoven_api_version p_have);
	void (*report_loading_error)(const quoven_object *p_library, const char *p_what);
	quoven_object *library; /* the library's description (borrowed) */
	const quoven_core_api_struct *api_struct;
	const quoven_string *opened_library_path;
} quoven_qvnative_init_options;

/* What <prefix>qvnative_terminate receives. */
typedef struct quoven_qvnative_terminate_options {
	quoven_bool editor_hint;
} quoven_qvnative_terminate_options;

#ifdef __cplusplus
}
#endif

#endif /* QUOVEN_NATIVE_H */
