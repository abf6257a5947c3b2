/*
 * Generates the box, cylinder or cone, sphere and torus brushes, and holds the base they share
 * with other shapes. Each build works out its exact face count, allocates a CSGFaceArrays for it,
 * adds faces with positions, UVs, smoothing, material and inversion, and returns what finish()
 * makes of them. A refused allocation gives an empty brush. The setters store a value and mark the
 * shape dirty, so several changes need not each build geometry. _arrays_to_brush is the other way
 * in, for shapes that arrive with arrays already filled.
 */
#include "modules/csg/csg_primitives.h"

#include "core/object/class_db.h"
#include "modules/csg/csg_face_arrays.h"

#include <cmath>


/* Primitive base */

CSGBrush *CSGPrimitive::_arrays_to_brush(const PoolVector<Vector3> &p_vertices, const PoolVector<Vector2> &p_uvs, const PoolVector<bool> &p_smooth, const PoolVector<Ref<Material>> &p_materials) {
	// Vertices come three to a face, the smoothing flags and materials one to a face. No vertices
	// give null, whereas failing to allocate the flags gives an empty brush; the caller receives
	// the new brush in either of the other cases.
	if (p_vertices.size() == 0) {
		return nullptr;
	}
	CSGBrush *brush = memnew(CSGBrush);
	PoolVector<bool> invert;
	if (invert.resize(p_vertices.size() / 3) != OK) {
		// The refused flags would be written through null; left out, the
		// faces would face the other way.
		ERR_FAIL_V_MSG(brush, "The face arrays of a CSG mesh cannot be allocated; the mesh is left empty.");
	}
	{
		// One flag per face, all alike, taken from invert_faces at build time. The write access
		// ends with this block, before the array is handed on.
		PoolVector<bool>::Write w = invert.write();
		for (int i = 0; i < invert.size(); i++) {
			w[i] = invert_faces;
		}
	}
	brush->build_from_faces(p_vertices, p_uvs, p_smooth, p_materials, invert);
	return brush;
}

void CSGPrimitive::set_invert_faces(bool p_invert) {
	// The flag is baked into the faces when they are built, so a real change needs a rebuild and
	// an equal value does not.
	if (invert_faces == p_invert) {
		return;
	}
	invert_faces = p_invert;
	_make_dirty();
}

void CSGPrimitive::_bind_methods() {
	ClassDB::bind_method("set_invert_faces", &CSGPrimitive::set_invert_faces);
	ClassDB::bind_method("is_inverting_faces", &CSGPrimitive::is_inverting_faces);
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "invert_faces"), "set_invert_faces", "is_inverting_faces");
}

namespace {

const char *const CSG_MATERIAL_HINT = "SpatialMaterial,ShaderMaterial";
// Minimum, maximum and step for the lengths of the box, cylinder and torus; "or_greater" lets
// typed values pass the maximum. It guides the inspector only, as the setters of those lengths do
// not enforce it.
const char *const CSG_EXTENT_HINT = "0.001,1000.0,0.001,or_greater";

} // namespace

/* Box */

CSGBrush *CSGBox::_build_brush() {
	const bool invert = is_inverting_faces();
	const Ref<Material> mat = material;
	CSGFaceArrays arrays;
	// Six sides of two triangles each.
	if (!arrays.allocate(12)) {
		return memnew(CSGBrush);
	}
	const Vector3 h(width * 0.5f, height * 0.5f, depth * 0.5f);
	// Sides 0 to 2 lie at +1 on axis i, and sides 3 to 5 at -1 on axis i - 3. Corners are first
	// placed on a cube from -1 to 1 and scaled to the half extents afterwards.
	for (int i = 0; i < 6; i++) {
		Vector3 corners[4];
		for (int j = 0; j < 4; j++) {
			const float s = j < 2 ? 1 : -1;
			const float t = (j % 2) == 0 ? 1 : -1;
			// The product s * t makes the four corners go round the side instead of crossing it.
			// For i = 0 they are (1, 1, 1), (1, 1, -1), (1, -1, -1), (1, -1, 1); with t alone the
			// second step would jump along the diagonal.
			const float v[3] = { 1, s, s * t };
			for (int k = 0; k < 3; k++) {
				if (i < 3) {
					// The modulo moves the fixed 1 to axis i and the other two values to the axes
					// after it: for i = 2 the order is z, x, y.
					corners[j][(i + k) % 3] = v[k];
				} else {
					// Negating a side's corners moves it to the opposite side but leaves its
					// winding facing inwards there. Filling the array from the end, 3 - j, turns
					// it round again.
					corners[3 - j][(i + k) % 3] = -v[k];
				}
			}
		}
		for (int j = 0; j < 4; j++) {
			corners[j] *= h;
		}
		const Vector2 uv[4] = { Vector2(0, 0), Vector2(0, 1), Vector2(1, 1), Vector2(1, 0) };
		// The square is split along the diagonal from corner 0 to corner 2, which the two
		// triangles walk in opposite directions.
		arrays.face(corners[0], corners[1], corners[2], uv[0], uv[1], uv[2], false, mat, invert);
		arrays.face(corners[2], corners[3], corners[0], uv[2], uv[3], uv[0], false, mat, invert);
	}
	return arrays.finish();
}

void CSGBox::set_width(float p_width) {
	width = p_width;
	_make_dirty();
}

void CSGBox::set_height(float p_height) {
	height = p_height;
	_make_dirty();
}

void CSGBox::set_depth(float p_depth) {
	depth = p_depth;
	_make_dirty();
}

void CSGBox::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGBox::_bind_methods() {
	ClassDB::bind_method("set_width", &CSGBox::set_width);
	ClassDB::bind_method("get_width", &CSGBox::get_width);
	ClassDB::bind_method("set_height", &CSGBox::set_height);
	ClassDB::bind_method("get_height", &CSGBox::get_height);
	ClassDB::bind_method("set_depth", &CSGBox::set_depth);
	ClassDB::bind_method("get_depth", &CSGBox::get_depth);
	ClassDB::bind_method("set_material", &CSGBox::set_material);
	ClassDB::bind_method("get_material", &CSGBox::get_material);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "width", PROPERTY_HINT_EXP_RANGE, CSG_EXTENT_HINT), "set_width", "get_width");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_EXP_RANGE, CSG_EXTENT_HINT), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "depth", PROPERTY_HINT_EXP_RANGE, CSG_EXTENT_HINT), "set_depth", "get_depth");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, CSG_MATERIAL_HINT), "set_material", "get_material");
}

/* Cylinder and cone */

CSGBrush *CSGCylinder::_build_brush() {
	const bool invert = is_inverting_faces();
	const Ref<Material> mat = material;
	CSGFaceArrays arrays;
	// Per side a cylinder has two wall triangles and one in each cap, and a cone one wall triangle
	// and one in the base: 8 sides make 32 or 16 faces. The cast comes before the multiplication
	// by sides, so the product is 64 bit.
	if (!arrays.allocate(int64_t(cone ? 2 : 4) * sides)) {
		return memnew(CSGBrush);
	}
	const float h = height * 0.5f;
	const Vector3 bottom_centre(0, -h, 0);
	const Vector3 top_centre(0, h, 0);
	const Vector2 centre_uv(0.5, 0.5);
	for (int i = 0; i < sides; i++) {
		// a and b are the fractions of the turn where this side starts and ends, and serve as U as
		// well. The last side ends at b = 1 rather than back at 0, so the texture does not run
		// backwards across it.
		const float a = float(i) / float(sides);
		const float b = float(i + 1) / float(sides);
		const float alpha = float(2.0 * 3.141592653589793 * a);
		const float beta = float(2.0 * 3.141592653589793 * b);
		const float ca = std::cos(alpha), sa = std::sin(alpha);
		const float cb = std::cos(beta), sb = std::sin(beta);
		const Vector3 bottom_a(radius * ca, -h, radius * sa);
		const Vector3 bottom_b(radius * cb, -h, radius * sb);
		// On a cone both top corners fall together at the apex. The second wall triangle and the
		// top cap would have no area, and the cone branches below leave them out.
		const Vector3 top_a = cone ? top_centre : Vector3(radius * ca, h, radius * sa);
		const Vector3 top_b = cone ? top_centre : Vector3(radius * cb, h, radius * sb);
		// Maps the rim onto a circle of radius 0.5 about the middle of the texture: angle 0 gives
		// (1, 0.5).
		const Vector2 disc_a(0.5f + 0.5f * ca, 0.5f + 0.5f * sa);
		const Vector2 disc_b(0.5f + 0.5f * cb, 0.5f + 0.5f * sb);

		arrays.face(bottom_a, bottom_b, top_b, Vector2(a, 0), Vector2(b, 0), Vector2(b, 1), smooth_faces, mat, invert);
		if (!cone) {
			arrays.face(top_b, top_a, bottom_a, Vector2(b, 1), Vector2(a, 1), Vector2(a, 0), smooth_faces, mat, invert);
		}
		// The base takes b before a and the top a before b, so they face opposite ways. Both are
		// flat whatever smooth_faces says, which keeps the rim from being smoothed into the wall.
		arrays.face(bottom_b, bottom_a, bottom_centre, disc_b, disc_a, centre_uv, false, mat, invert);
		if (!cone) {
			arrays.face(top_a, top_b, top_centre, disc_a, disc_b, centre_uv, false, mat, invert);
		}
	}
	return arrays.finish();
}

void CSGCylinder::set_radius(float p_radius) {
	radius = p_radius;
	_make_dirty();
}

void CSGCylinder::set_height(float p_height) {
	height = p_height;
	_make_dirty();
}

void CSGCylinder::set_sides(int p_sides) {
	// The build divides by sides, and fewer than three enclose no volume. A refused value keeps
	// the old one.
	ERR_FAIL_COND(p_sides < 3);
	sides = p_sides;
	_make_dirty();
}

void CSGCylinder::set_cone(bool p_cone) {
	cone = p_cone;
	_make_dirty();
}

void CSGCylinder::set_smooth_faces(bool p_smooth) {
	smooth_faces = p_smooth;
	_make_dirty();
}

void CSGCylinder::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGCylinder::_bind_methods() {
	ClassDB::bind_method("set_radius", &CSGCylinder::set_radius);
	ClassDB::bind_method("get_radius", &CSGCylinder::get_radius);
	ClassDB::bind_method("set_height", &CSGCylinder::set_height);
	ClassDB::bind_method("get_height", &CSGCylinder::get_height);
	ClassDB::bind_method("set_sides", &CSGCylinder::set_sides);
	ClassDB::bind_method("get_sides", &CSGCylinder::get_sides);
	ClassDB::bind_method("set_cone", &CSGCylinder::set_cone);
	ClassDB::bind_method("is_cone", &CSGCylinder::is_cone);
	ClassDB::bind_method("set_material", &CSGCylinder::set_material);
	ClassDB::bind_method("get_material", &CSGCylinder::get_material);
	ClassDB::bind_method("set_smooth_faces", &CSGCylinder::set_smooth_faces);
	ClassDB::bind_method("get_smooth_faces", &CSGCylinder::get_smooth_faces);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_EXP_RANGE, CSG_EXTENT_HINT), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_EXP_RANGE, CSG_EXTENT_HINT), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "sides", PROPERTY_HINT_RANGE, "3,64,1"), "set_sides", "get_sides");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "cone"), "set_cone", "is_cone");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_faces"), "set_smooth_faces", "get_smooth_faces");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, CSG_MATERIAL_HINT), "set_material", "get_material");
}

/* Sphere */

CSGBrush *CSGSphere::_build_brush() {
	const bool invert = is_inverting_faces();
	const Ref<Material> mat = material;
	CSGFaceArrays arrays;
	// Each of the rings bands has two triangles per segment, except that the first and the last
	// have one, which makes 2 * (rings - 1). With 12 segments and 6 rings that is 120 faces; with
	// one ring it is none.
	if (!arrays.allocate(int64_t(2) * radial_segments * (rings - 1))) {
		return memnew(CSGBrush);
	}
	const double pi = 3.141592653589793;
	// Row p_m runs from the pole at -Y (0) to the pole at +Y (rings), and p_k is the step around
	// the Y axis. With 2 rings, row 1 is the equator: phi = pi * (1 / 2 - 0.5) = 0.
	auto point = [&](int p_m, int p_k) {
		const double phi = pi * (double(p_m) / double(rings) - 0.5);
		const double lambda = double(p_k) * (2.0 * pi) / double(radial_segments);
		const Vector3 unit(float(std::cos(phi) * std::cos(lambda)), float(std::sin(phi)), float(std::cos(phi) * std::sin(lambda)));
		return unit * radius;
	};
	// U reaches 1 at the last segment although its points meet those of segment 0, so the texture
	// ends there instead of wrapping back.
	auto uv = [&](int p_m, int p_k) {
		return Vector2(float(double(p_k) / double(radial_segments)), float(double(p_m) / double(rings)));
	};
	for (int i = 1; i <= rings; i++) {
		for (int j = radial_segments; j > 0; j--) {
			// Band i lies between rows i - 1 and i. This triangle has two corners on row i, which
			// in the last band are both the pole, so it would have no area there.
			if (i < rings) {
				arrays.face(point(i - 1, j), point(i, j), point(i, j - 1), uv(i - 1, j), uv(i, j), uv(i, j - 1), smooth_faces, mat, invert);
			}
			// The counterpart with two corners on row i - 1, left out in the first band, where
			// that row is the pole. These two conditions are what the allocated count is based on.
			if (i > 1) {
				arrays.face(point(i, j - 1), point(i - 1, j - 1), point(i - 1, j), uv(i, j - 1), uv(i - 1, j - 1), uv(i - 1, j), smooth_faces, mat, invert);
			}
		}
	}
	return arrays.finish();
}

void CSGSphere::set_radius(float p_radius) {
	// Unlike the box and cylinder lengths, this one is checked: zero and negative radii are
	// refused and the old value stays.
	ERR_FAIL_COND(p_radius <= 0);
	radius = p_radius;
	_make_dirty();
}

void CSGSphere::set_radial_segments(int p_segments) {
	// Small values are raised to 4 instead of refused, so the getter can return another number
	// than was set: setting 1 reads back as 4.
	radial_segments = p_segments > 4 ? p_segments : 4;
	_make_dirty();
}

void CSGSphere::set_rings(int p_rings) {
	// Raised to at least 1, which keeps the divisions by rings in the build defined.
	rings = p_rings > 1 ? p_rings : 1;
	_make_dirty();
}

void CSGSphere::set_smooth_faces(bool p_smooth) {
	smooth_faces = p_smooth;
	_make_dirty();
}

void CSGSphere::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGSphere::_bind_methods() {
	ClassDB::bind_method("set_radius", &CSGSphere::set_radius);
	ClassDB::bind_method("get_radius", &CSGSphere::get_radius);
	ClassDB::bind_method("set_radial_segments", &CSGSphere::set_radial_segments);
	ClassDB::bind_method("get_radial_segments", &CSGSphere::get_radial_segments);
	ClassDB::bind_method("set_rings", &CSGSphere::set_rings);
	ClassDB::bind_method("get_rings", &CSGSphere::get_rings);
	ClassDB::bind_method("set_smooth_faces", &CSGSphere::set_smooth_faces);
	ClassDB::bind_method("get_smooth_faces", &CSGSphere::get_smooth_faces);
	ClassDB::bind_method("set_material", &CSGSphere::set_material);
	ClassDB::bind_method("get_material", &CSGSphere::get_material);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, "0.001,100.0,0.001"), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radial_segments", PROPERTY_HINT_RANGE, "1,100,1"), "set_radial_segments", "get_radial_segments");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rings", PROPERTY_HINT_RANGE, "1,100,1"), "set_rings", "get_rings");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_faces"), "set_smooth_faces", "get_smooth_faces");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, CSG_MATERIAL_HINT), "set_material", "get_material");
}

/* Torus */

CSGBrush *CSGTorus::_build_brush() {
	float min_radius = inner_radius;
	float max_radius = outer_radius;
	// Equal radii leave a tube of no thickness, and there is nothing to build.
	if (min_radius == max_radius) {
		return nullptr;
	}
	if (min_radius > max_radius) {
		// Swapped in local copies only, so the properties keep the values they were given. It must
		// come before the tube radius is taken, which would otherwise be negative.
		std::swap(min_radius, max_radius);
	}
	// The radii are the nearest and farthest reach from the axis. Inner 2 and outer 3 give a tube
	// of radius 0.5 around a circle of radius 2.5.
	const float tube = (max_radius - min_radius) * 0.5f;
	const float centre = min_radius + tube;

	const bool invert = is_inverting_faces();
	const Ref<Material> mat = material;
	CSGFaceArrays arrays;
	if (!arrays.allocate(int64_t(sides) * ring_sides * 2)) {
		return memnew(CSGBrush);
	}
	auto angle = [](float p_fraction) {
		return float(2.0 * 3.141592653589793 * double(p_fraction));
	};
	// p_a turns about the Y axis and p_b around the tube. With radii 2 and 3, p_b = 0 gives the
	// outer edge at r = 3, and half a turn the inner edge at r = 2.
	auto point = [&](float p_a, float p_b) {
		const float r = tube * std::cos(p_b) + centre;
		return Vector3(std::cos(p_a) * r, tube * std::sin(p_b), std::sin(p_a) * r);
	};
	for (int i = 0; i < sides; i++) {
		// The end of one step equals the start of the next, being the same expression, so
		// neighbouring patches share identical corners; the last step ends at 1, so the UVs do not
		// jump back to 0.
		const float u0 = float(i) / float(sides);
		const float u1 = float(i + 1) / float(sides);
		const float a0 = angle(u0);
		const float a1 = angle(u1);
		for (int j = 0; j < ring_sides; j++) {
			const float v0 = float(j) / float(ring_sides);
			const float v1 = float(j + 1) / float(ring_sides);
			const float b0 = angle(v0);
			const float b1 = angle(v1);
			// The two triangles of a patch share the diagonal from (a0, b0) to (a1, b1) and walk
			// it in opposite directions, so they face the same way.
			arrays.face(point(a0, b0), point(a1, b1), point(a0, b1), Vector2(u0, v0), Vector2(u1, v1), Vector2(u0, v1), smooth_faces, mat, invert);
			arrays.face(point(a1, b0), point(a1, b1), point(a0, b0), Vector2(u1, v0), Vector2(u1, v1), Vector2(u0, v0), smooth_faces, mat, invert);
		}
	}
	return arrays.finish();
}

void CSGTorus::set_inner_radius(float p_radius) {
	// Neither radius is compared with the other here, since the build puts them in order. They can
	// therefore be set one at a time, in whichever order.
	inner_radius = p_radius;
	_make_dirty();
}

void CSGTorus::set_outer_radius(float p_radius) {
	outer_radius = p_radius;
	_make_dirty();
}

void CSGTorus::set_sides(int p_sides) {
	// Three is the least that closes a ring; the same bound holds for ring_sides around the tube.
	// Both are also divisors in the build.
	ERR_FAIL_COND(p_sides < 3);
	sides = p_sides;
	_make_dirty();
}

void CSGTorus::set_ring_sides(int p_ring_sides) {
	ERR_FAIL_COND(p_ring_sides < 3);
	ring_sides = p_ring_sides;
	_make_dirty();
}

void CSGTorus::set_smooth_faces(bool p_smooth) {
	smooth_faces = p_smooth;
	_make_dirty();
}

void CSGTorus::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_make_dirty();
}

void CSGTorus::_bind_methods() {
	ClassDB::bind_method("set_inner_radius", &CSGTorus::set_inner_radius);
	ClassDB::bind_method("get_inner_radius", &CSGTorus::get_inner_radius);
	ClassDB::bind_method("set_outer_radius", &CSGTorus::set_outer_radius);
	ClassDB::bind_method("get_outer_radius", &CSGTorus::get_outer_radius);
	ClassDB::bind_method("set_sides", &CSGTorus::set_sides);
	ClassDB::bind_method("get_sides", &CSGTorus::get_sides);
	ClassDB::bind_method("set_ring_sides", &CSGTorus::set_ring_sides);
	ClassDB::bind_method("get_ring_sides", &CSGTorus::get_ring_sides);
	ClassDB::bind_method("set_material", &CSGTorus::set_material);
	ClassDB::bind_method("get_material", &CSGTorus::get_material);
	ClassDB::bind_method("set_smooth_faces", &CSGTorus::set_smooth_faces);
	ClassDB::bind_method("get_smooth_faces", &CSGTorus::get_smooth_faces);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "inner_radius", PROPERTY_HINT_EXP_RANGE, CSG_EXTENT_HINT), "set_inner_radius", "get_inner_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "outer_radius", PROPERTY_HINT_EXP_RANGE, CSG_EXTENT_HINT), "set_outer_radius", "get_outer_radius");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "sides", PROPERTY_HINT_RANGE, "3,64,1"), "set_sides", "get_sides");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "ring_sides", PROPERTY_HINT_RANGE, "3,64,1"), "set_ring_sides", "get_ring_sides");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "smooth_faces"), "set_smooth_faces", "get_smooth_faces");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, CSG_MATERIAL_HINT), "set_material", "get_material");
}
