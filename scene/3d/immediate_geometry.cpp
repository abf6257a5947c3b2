/*
 * Turns calls made from code into immediate-mode batches on the rendering server and keeps a
 * bounding box next to them. A batch is opened with begin, filled by setting attributes and then
 * adding the vertex they belong to, and closed with end; clear starts over. The sphere builder
 * runs through the same vertex path, so its points count towards the box as well.
 */
#include "scene/3d/immediate_geometry.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

#include <cmath>

ImmediateGeometry::ImmediateGeometry() {
	im = RedoruRezize::get_singleton()->immediate_create();
	set_base(im);
}

ImmediateGeometry::~ImmediateGeometry() {
	RedoruRezize::get_singleton()->free(im);
}

// The server checks the primitive and the batch state; the node keeps its
// textures whatever it answers.
void ImmediateGeometry::begin(Mesh::PrimitiveType p_primitive, const Ref<Texture> &p_texture) {
	// Without a texture an empty handle is sent. The server gets only a handle, which holds no
	// reference, so the list below does; a texture used by two batches is listed twice.
	RedoruRezize::get_singleton()->immediate_begin(im, RedoruRezize::PrimitiveType(p_primitive), p_texture.is_valid() ? p_texture->get_rid() : RID());
	if (p_texture.is_valid()) {
		cached_textures.push_back(p_texture);
	}
}

void ImmediateGeometry::set_normal(const Vector3 &p_normal) {
	RedoruRezize::get_singleton()->immediate_normal(im, p_normal);
}

void ImmediateGeometry::set_tangent(const Plane &p_tangent) {
	RedoruRezize::get_singleton()->immediate_tangent(im, p_tangent);
}

void ImmediateGeometry::set_color(const Color &p_color) {
	RedoruRezize::get_singleton()->immediate_color(im, p_color);
}

void ImmediateGeometry::set_uv(const Vector2 &p_uv) {
	RedoruRezize::get_singleton()->immediate_uv(im, p_uv);
}

void ImmediateGeometry::set_uv2(const Vector2 &p_uv2) {
	RedoruRezize::get_singleton()->immediate_uv2(im, p_uv2);
}

void ImmediateGeometry::add_vertex(const Vector3 &p_vertex) {
	RedoruRezize::get_singleton()->immediate_vertex(im, p_vertex);
	// The first vertex replaces the box instead of growing it, or the origin would be included: x
	// = 5 then x = 7 gives position 5 and size 2, not 0 to 7.
	if (empty) {
		aabb.position = p_vertex;
		aabb.size = Vector3();
		empty = false;
	} else {
		aabb.expand_to(p_vertex);
	}
}

void ImmediateGeometry::end() {
	RedoruRezize::get_singleton()->immediate_end(im);
}

// The box keeps its values until the next vertex restarts it.
void ImmediateGeometry::clear() {
	RedoruRezize::get_singleton()->immediate_clear(im);
	empty = true;
	// The references go after the server has dropped the batches that name these textures.
	cached_textures.clear();
}

// Bands from the pole at -pi/2 up; longitudes from lons down to 1, which
// together with the corner order fixes the winding.
void ImmediateGeometry::add_sphere(int p_lats, int p_lons, float p_radius, bool p_add_uv) {
	const double pi = Math_PI;
	// A count of zero or less in either direction skips its loop and adds nothing.
	for (int i = 1; i <= p_lats; i++) {
		// With two bands the latitudes run from -pi/2 to 0 and from 0 to pi/2. At a pole the ring
		// radius is practically zero, so two corners of each cell fall together there.
		const double lat0 = pi * (-0.5 + double(i - 1) / p_lats);
		const double lat1 = pi * (-0.5 + double(i) / p_lats);
		const float z0 = float(std::sin(lat0));
		const double zr0 = std::cos(lat0);
		const float z1 = float(std::sin(lat1));
		const double zr1 = std::cos(lat1);
		for (int j = p_lons; j >= 1; j--) {
			const double lng0 = 2 * pi * double(j - 1) / p_lons;
			const double x0 = std::cos(lng0);
			const double y0 = std::sin(lng0);
			const double lng1 = 2 * pi * double(j) / p_lons;
			const double x1 = std::cos(lng1);
			const double y1 = std::sin(lng1);
			// Y is the up axis, so the sine of the latitude goes into the second component.
			// Corners 0 and 1 lie at the far longitude, 2 and 3 at the near one.
			const Vector3 v[4] = {
				Vector3(float(x1 * zr0), z0, float(y1 * zr0)),
				Vector3(float(x1 * zr1), z1, float(y1 * zr1)),
				Vector3(float(x0 * zr1), z1, float(y0 * zr1)),
				Vector3(float(x0 * zr0), z0, float(y0 * zr0)),
			};
			// Two triangles share the diagonal from corner 0 to corner 2; 4 bands of 8 cells thus
			// send 192 vertices.
			static const int order[6] = { 0, 1, 2, 2, 3, 0 };
			for (int k : order) {
				const Vector3 &p = v[k];
				if (p_add_uv) {
					// The angle around Y, from -pi to pi, is mapped to 0 to 1, and so is the
					// height from -1 to 1: the point (1, 0, 0) gets (0.75, 0.5).
					const double u = double(std::atan2(p.x, p.z)) / pi * 0.5 + 0.5;
					const double w = double(p.y) * 0.5 + 0.5;
					RedoruRezize::get_singleton()->immediate_uv(im, Vector2(float(u), float(w)));
					RedoruRezize::get_singleton()->immediate_tangent(im, Plane(Vector3(-p.z, p.y, p.x), 1));
				}
				// The point is still on the unit sphere here and so serves as its own normal; the
				// radius is applied only to the position. Attributes must precede the vertex that
				// takes them.
				RedoruRezize::get_singleton()->immediate_normal(im, p);
				add_vertex(p * p_radius);
			}
		}
	}
}

void ImmediateGeometry::_bind_methods() {
	ClassDB::bind_method("begin", &ImmediateGeometry::begin, Variant());
	ClassDB::bind_method("set_normal", &ImmediateGeometry::set_normal);
	ClassDB::bind_method("set_tangent", &ImmediateGeometry::set_tangent);
	ClassDB::bind_method("set_color", &ImmediateGeometry::set_color);
	ClassDB::bind_method("set_uv", &ImmediateGeometry::set_uv);
	ClassDB::bind_method("set_uv2", &ImmediateGeometry::set_uv2);
	ClassDB::bind_method("add_vertex", &ImmediateGeometry::add_vertex);
	ClassDB::bind_method("add_sphere", &ImmediateGeometry::add_sphere, true);
	ClassDB::bind_method("end", &ImmediateGeometry::end);
	ClassDB::bind_method("clear", &ImmediateGeometry::clear);
}
