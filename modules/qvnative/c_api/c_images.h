#ifndef QV_NATIVE_C_IMAGES_H
#define QV_NATIVE_C_IMAGES_H

// The C images of engine values are the values' own bytes: the entries view
// a library's image as the engine type in place. The asserts pin every
// layout the C header publishes.

#include "core/math/aabb.h"
#include "core/math/color.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/string/node_path.h"
#include "core/variant/variant.h"
#include "modules/qvnative/include/quoven_native.h"

#include <new>

static_assert(sizeof(quoven_variant) == sizeof(Variant), "a variant image is a Variant");
static_assert(sizeof(quoven_string) == sizeof(String), "a string image is a String");
static_assert(sizeof(quoven_string_name) == sizeof(StringName), "a name image is a StringName");
static_assert(sizeof(quoven_array) == sizeof(Array), "an array image is an Array");
static_assert(sizeof(quoven_dictionary) == sizeof(Dictionary), "a dictionary image is a Dictionary");
static_assert(sizeof(quoven_node_path) == sizeof(NodePath), "a node path image is a NodePath");
static_assert(sizeof(quoven_vector2) == sizeof(Vector2) && sizeof(quoven_vector3) == sizeof(Vector3), "vector images");
static_assert(sizeof(quoven_rect2) == sizeof(Rect2) && sizeof(quoven_plane) == sizeof(Plane), "rect and plane images");
static_assert(sizeof(quoven_quat) == sizeof(Quat) && sizeof(quoven_color) == sizeof(Color), "quat and color images");
static_assert(sizeof(quoven_aabb) == sizeof(AABB) && sizeof(quoven_transform2d) == sizeof(Transform2D), "aabb and 2D transform images");
static_assert(sizeof(quoven_basis) == sizeof(Basis) && sizeof(quoven_transform) == sizeof(Transform), "basis and transform images");
static_assert(sizeof(quoven_core_api_struct) == 5992, "the first core table");
static_assert(sizeof(quoven_qvnative_init_options) == 72, "the init options");
static_assert(offsetof(quoven_qvnative_init_options, api_struct) == 56, "the tables in the init options");
static_assert(sizeof(quoven_variant_call_error) == 12, "the call error record");
static_assert(sizeof(quoven_arvr_interface_qvnative) == 152, "the XR interface record");

// The engine value behind an image (the library's memory, viewed in place).
template <class T, class C>
inline T *qvn_value(C *p_image) {
	return reinterpret_cast<T *>(p_image);
}
template <class T, class C>
inline const T *qvn_value(const C *p_image) {
	return reinterpret_cast<const T *>(p_image);
}

// A new image owning p_value (moved into the image's bytes).
template <class C, class T>
inline C qvn_image(const T &p_value) {
	C image;
	new (reinterpret_cast<T *>(&image)) T(p_value);
	return image;
}

#endif // QV_NATIVE_C_IMAGES_H
