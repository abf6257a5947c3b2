/*
 * Implements the colour, server handle and node path calls by viewing the caller's image as the
 * engine's Color, RID or NodePath and forwarding to that type's own methods. Constructors build
 * the engine value directly in the storage at r_dest. Methods that yield a new colour, string or
 * path wrap it with qvn_image, which copy-constructs the value into a C struct returned by value.
 * No state is kept between calls, so each result depends on the images passed in and on the engine
 * objects they refer to.
 */
#include "modules/qvnative/c_api/color_rid_node_path_entries.h"

#include "core/object/resource.h"
#include "core/templates/rid.h"
#include "modules/qvnative/c_api/c_images.h"

namespace {

// The constness of the pointer picks between the two overloads: getters and conversions read
// through this one, while the channel setters need the mutable reference below.
inline const Color &qvn_color(const quoven_color *p_self) {
	return *qvn_value<Color>(p_self);
}
inline Color &qvn_color(quoven_color *p_self) {
	return *qvn_value<Color>(p_self);
}
// Node paths have a const view alone, because no call here edits a path in place; the destructor
// call goes through qvn_value directly.
inline const NodePath &qvn_path(const quoven_node_path *p_self) {
	return *qvn_value<NodePath>(p_self);
}

} // namespace

// Channel getters and setters.
#define QVN_COLOR_CHANNEL(m_c)                                                    \
	quoven_real quoven_color_get_##m_c(const quoven_color *p_self) {              \
		return qvn_color(p_self).m_c;                                             \
	}                                                                             \
	void quoven_color_set_##m_c(quoven_color *p_self, const quoven_real val) {    \
		qvn_color(p_self).m_c = val;                                              \
	}

extern "C" {

// Placement construction treats r_dest as raw storage: it allocates nothing and runs no destructor
// for a value already there. The same holds for the other constructors below.
void quoven_color_new_rgba(quoven_color *r_dest, const quoven_real p_r, const quoven_real p_g, const quoven_real p_b, const quoven_real p_a) {
	memnew_placement(r_dest, Color(p_r, p_g, p_b, p_a));
}

void quoven_color_new_rgb(quoven_color *r_dest, const quoven_real p_r, const quoven_real p_g, const quoven_real p_b) {
	memnew_placement(r_dest, Color(p_r, p_g, p_b));
}

// The argument serves both as name suffix and as Color member, so QVN_COLOR_CHANNEL(r) defines
// quoven_color_get_r and quoven_color_set_r, which read and write the member r. The uses stand
// inside the extern "C" block so that the generated functions get C linkage.
QVN_COLOR_CHANNEL(r)
QVN_COLOR_CHANNEL(g)
QVN_COLOR_CHANNEL(b)
QVN_COLOR_CHANNEL(a)

quoven_real quoven_color_get_h(const quoven_color *p_self) {
	return qvn_color(p_self).get_h();
}

quoven_real quoven_color_get_s(const quoven_color *p_self) {
	return qvn_color(p_self).get_s();
}

quoven_real quoven_color_get_v(const quoven_color *p_self) {
	return qvn_color(p_self).get_v();
}

quoven_string quoven_color_as_string(const quoven_color *p_self) {
	// The explicit conversion matters: qvn_image deduces the type it constructs from its argument,
	// so passing the Color itself would place a Color in the bytes of a string image.
	return qvn_image<quoven_string>(qvn_color(p_self).operator String());
}

quoven_int quoven_color_to_rgba32(const quoven_color *p_self) {
	return (quoven_int)qvn_color(p_self).to_rgba32();
}

quoven_int quoven_color_to_argb32(const quoven_color *p_self) {
	return (quoven_int)qvn_color(p_self).to_argb32();
}

quoven_real quoven_color_gray(const quoven_color *p_self) {
	return qvn_color(p_self).gray();
}

quoven_color quoven_color_inverted(const quoven_color *p_self) {
	return qvn_image<quoven_color>(qvn_color(p_self).inverted());
}

quoven_color quoven_color_contrasted(const quoven_color *p_self) {
	return qvn_image<quoven_color>(qvn_color(p_self).contrasted());
}

quoven_color quoven_color_linear_interpolate(const quoven_color *p_self, const quoven_color *p_b, const quoven_real p_t) {
	return qvn_image<quoven_color>(qvn_color(p_self).linear_interpolate(qvn_color(p_b), p_t));
}

quoven_color quoven_color_blend(const quoven_color *p_self, const quoven_color *p_over) {
	return qvn_image<quoven_color>(qvn_color(p_self).blend(qvn_color(p_over)));
}

quoven_string quoven_color_to_html(const quoven_color *p_self, const quoven_bool p_with_alpha) {
	return qvn_image<quoven_string>(qvn_color(p_self).to_html(p_with_alpha));
}

quoven_bool quoven_color_operator_equal(const quoven_color *p_self, const quoven_color *p_b) {
	return qvn_color(p_self) == qvn_color(p_b);
}

quoven_bool quoven_color_operator_less(const quoven_color *p_self, const quoven_color *p_b) {
	return qvn_color(p_self) < qvn_color(p_b);
}

quoven_int quoven_color_to_abgr32(const quoven_color *p_self) {
	return (quoven_int)qvn_color(p_self).to_abgr32();
}

// The 64-bit forms return int64_t instead of quoven_int, and the cast keeps the bit pattern. A
// packed value with its top bit set therefore reads as negative: sixteen F digits in hex come back
// as -1, and a cast to uint64_t restores them.
int64_t quoven_color_to_abgr64(const quoven_color *p_self) {
	return (int64_t)qvn_color(p_self).to_abgr64();
}

int64_t quoven_color_to_argb64(const quoven_color *p_self) {
	return (int64_t)qvn_color(p_self).to_argb64();
}

int64_t quoven_color_to_rgba64(const quoven_color *p_self) {
	return (int64_t)qvn_color(p_self).to_rgba64();
}

quoven_color quoven_color_darkened(const quoven_color *p_self, const quoven_real p_amount) {
	return qvn_image<quoven_color>(qvn_color(p_self).darkened(p_amount));
}

// The result is a new image and the colour at p_self stays as it was, but p_self must still point
// to a colour, since the call goes through it.
quoven_color quoven_color_from_hsv(const quoven_color *p_self, const quoven_real p_h, const quoven_real p_s, const quoven_real p_v, const quoven_real p_a) {
	return qvn_image<quoven_color>(qvn_color(p_self).from_hsv(p_h, p_s, p_v, p_a));
}

quoven_color quoven_color_lightened(const quoven_color *p_self, const quoven_real p_amount) {
	return qvn_image<quoven_color>(qvn_color(p_self).lightened(p_amount));
}

void quoven_rid_new(quoven_rid *r_dest) {
	memnew_placement(r_dest, RID);
}

quoven_int quoven_rid_get_id(const quoven_rid *p_self) {
	return (quoven_int)qvn_value<RID>(p_self)->get_id();
}

void quoven_rid_new_with_resource(quoven_rid *r_dest, const quoven_object *p_from) {
	// The handle is constructed before the cast is tried, so r_dest holds a valid default RID even
	// when p_from is not a Resource, and the assignment below has a live object to write to.
	RID *rid = memnew_placement(r_dest, RID);
	const Resource *resource = Object::cast_to<Resource>(reinterpret_cast<const Object *>(p_from));
	if (resource) {
		*rid = resource->get_rid();
	}
}

quoven_bool quoven_rid_operator_equal(const quoven_rid *p_self, const quoven_rid *p_b) {
	return *qvn_value<RID>(p_self) == *qvn_value<RID>(p_b);
}

quoven_bool quoven_rid_operator_less(const quoven_rid *p_self, const quoven_rid *p_b) {
	return *qvn_value<RID>(p_self) < *qvn_value<RID>(p_b);
}

// The string at p_from is read through a const view and stays the caller's to destroy.
void quoven_node_path_new(quoven_node_path *r_dest, const quoven_string *p_from) {
	memnew_placement(r_dest, NodePath(*qvn_value<String>(p_from)));
}

// The new path is a separate NodePath object, so copy and source each need their own
// quoven_node_path_destroy.
void quoven_node_path_new_copy(quoven_node_path *r_dest, const quoven_node_path *p_src) {
	memnew_placement(r_dest, NodePath(qvn_path(p_src)));
}

void quoven_node_path_destroy(quoven_node_path *p_self) {
	// Ends the value but does not free the image's memory, which belongs to the caller. Call it
	// once per constructed path; the storage must be constructed again before it is used as a
	// path.
	qvn_value<NodePath>(p_self)->~NodePath();
}

quoven_string quoven_node_path_as_string(const quoven_node_path *p_self) {
	return qvn_image<quoven_string>(qvn_path(p_self).operator String());
}

quoven_bool quoven_node_path_is_absolute(const quoven_node_path *p_self) {
	return qvn_path(p_self).is_absolute();
}

quoven_int quoven_node_path_get_name_count(const quoven_node_path *p_self) {
	return qvn_path(p_self).get_name_count();
}

quoven_string quoven_node_path_get_name(const quoven_node_path *p_self, const quoven_int p_idx) {
	// String(...) fixes the type that qvn_image constructs, so the bytes really hold a String
	// whatever type get_name returns. The index is handed on without a range check here; take it
	// from 0 up to quoven_node_path_get_name_count minus 1.
	return qvn_image<quoven_string>(String(qvn_path(p_self).get_name(p_idx)));
}

quoven_int quoven_node_path_get_subname_count(const quoven_node_path *p_self) {
	return qvn_path(p_self).get_subname_count();
}

// Subnames are counted apart from names, so bound p_idx by quoven_node_path_get_subname_count, not
// by the name count.
quoven_string quoven_node_path_get_subname(const quoven_node_path *p_self, const quoven_int p_idx) {
	return qvn_image<quoven_string>(String(qvn_path(p_self).get_subname(p_idx)));
}

quoven_string quoven_node_path_get_concatenated_subnames(const quoven_node_path *p_self) {
	return qvn_image<quoven_string>(String(qvn_path(p_self).get_concatenated_subnames()));
}

quoven_bool quoven_node_path_is_empty(const quoven_node_path *p_self) {
	return qvn_path(p_self).is_empty();
}

quoven_bool quoven_node_path_operator_equal(const quoven_node_path *p_self, const quoven_node_path *p_b) {
	return qvn_path(p_self) == qvn_path(p_b);
}

// Returns a further path image, which the caller must destroy independently of p_self.
quoven_node_path quoven_node_path_get_as_property_path(const quoven_node_path *p_self) {
	return qvn_image<quoven_node_path>(qvn_path(p_self).get_as_property_path());
}
}

#undef QVN_COLOR_CHANNEL
