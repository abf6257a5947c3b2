/*
 * Builds the vertex data of primitive shapes on demand and keeps it as one surface of a server
 * mesh. While build_pending is set, the parameter setters only store their values; the first
 * getter that needs the surface runs _update, which fills the arrays, flips them if asked, uploads
 * them and clears the flag. From then on a parameter change rebuilds at once. The surface is
 * number 0 throughout, and the server mesh lives as long as the resource. The rest defines the
 * shapes' setters through macros and registers their properties.
 */
#include "scene/resources/primitive_meshes.h"

#include "core/base/error_macros.h"
#include "servers/redoru_rezize.h"

PrimitiveMesh::PrimitiveMesh() {
	server_mesh = _rs()->mesh_create();
}

// Ends the handle that get_rid gave out, so nothing may use it after the resource goes.
PrimitiveMesh::~PrimitiveMesh() {
	_rs()->free(server_mesh);
}

// Rebuilds the surface from the current parameters. It is const because const getters trigger it,
// so the change signal has to go through a const_cast.
void PrimitiveMesh::_update() const {
	Array arr;
	arr.resize(ARRAY_MAX);
	_create_mesh_array(arr);

	PoolVector<Vector3> points = arr[ARRAY_VERTEX];
	vertex_aabb = AABB();
	const int pc = points.size();
	// No vertices, as when _too_many_vertices refuses the counts, ends the build before the server
	// is touched: a surface uploaded earlier stays, and build_pending keeps its value, so a mesh
	// never built tries again at the next getter.
	ERR_FAIL_COND(pc == 0);
	{
		PoolVector<Vector3>::Read r = points.read();
		for (int i = 0; i < pc; i++) {
			// The first vertex places the box, so the origin is not drawn in: (1,0,0) and (2,1,0)
			// give position (1,0,0) and size (1,1,0).
			if (i == 0) {
				vertex_aabb.position = r[i];
			} else {
				vertex_aabb.expand_to(r[i]);
			}
		}
	}

	if (flip_faces) {
		PoolVector<Vector3> normals = arr[ARRAY_NORMAL];
		PoolVector<int> indices = arr[ARRAY_INDEX];
		// Both lists are needed: turning only one would leave the lighting and the visible side at
		// odds. A mesh lacking either goes up unflipped.
		if (normals.size() && indices.size()) {
			{
				PoolVector<Vector3>::Write w = normals.write();
				for (int i = 0; i < normals.size(); i++) {
					w[i] = -w[i];
				}
			}
			{
				PoolVector<int>::Write w = indices.write();
				for (int i = 0; i + 2 < indices.size(); i += 3) {
					// Swapping two corners reverses the winding, so the triangle 0, 1, 2 becomes
					// 1, 0, 2 and faces the other way. A trailing group of fewer than three
					// indices is left alone.
					SWAP(w[i + 0], w[i + 1]);
				}
			}
			// The pool arrays become separate copies once written to, so without storing them back
			// the upload would use the unflipped data.
			arr[ARRAY_NORMAL] = normals;
			arr[ARRAY_INDEX] = indices;
		}
	}

	RedoruRezize *rs = _rs();
	// Clearing first makes the new surface number 0, which the material call below and the getters
	// count on. The material is set on the surface, so it is handed over again after each rebuild.
	rs->mesh_clear(server_mesh);
	rs->mesh_add_surface_from_arrays(server_mesh, RedoruRezize::PrimitiveType(surface_primitive), arr, Array(), ARRAY_COMPRESS_DEFAULT);
	rs->mesh_surface_set_material(server_mesh, 0, material.is_null() ? RID() : material->get_rid());

	// Cleared before the signal: a listener that calls a getter would otherwise start another
	// build from inside this one.
	build_pending = false;
	PrimitiveMesh *self = const_cast<PrimitiveMesh *>(this);
	self->_clear_derived_cache();
	self->emit_changed();
}

// Returns true, with an error, above the limit; exactly the limit still passes. A double holds
// products that an int would overflow on: 50000 times 50000 is 2500000000, past the signed 32-bit
// range.
bool PrimitiveMesh::_too_many_vertices(double p_count) {
	ERR_FAIL_COND_V_MSG(p_count > double(MAX_GENERATED_VERTICES), true, "The primitive mesh's parameters ask for too many vertices.");
	return false;
}

// Parameter setters call this after storing. Three changes before the first build cost nothing
// until a getter runs; three changes after it cost three rebuilds.
void PrimitiveMesh::_request_update() {
	if (build_pending) {
		return;
	}
	_update();
}

int PrimitiveMesh::get_surface_count() const {
	if (build_pending) {
		_update();
	}
	return 1;
}

int PrimitiveMesh::surface_get_array_len(int p_idx) const {
	// Surface 0 is the only valid index; a wrong one gives -1 before any build is started.
	ERR_FAIL_INDEX_V(p_idx, 1, -1);
	if (build_pending) {
		_update();
	}
	return _rs()->mesh_surface_get_array_len(server_mesh, 0);
}

int PrimitiveMesh::surface_get_array_index_len(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, 1, -1);
	if (build_pending) {
		_update();
	}
	return _rs()->mesh_surface_get_array_index_len(server_mesh, 0);
}

Array PrimitiveMesh::surface_get_arrays(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, 1, Array());
	if (build_pending) {
		_update();
	}
	return _rs()->mesh_surface_get_arrays(server_mesh, 0);
}

Array PrimitiveMesh::surface_get_blend_shape_arrays(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, 1, Array());
	if (build_pending) {
		_update();
	}
	return Array();
}

uint32_t PrimitiveMesh::surface_get_format(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, 1, 0);
	if (build_pending) {
		_update();
	}
	return _rs()->mesh_surface_get_format(server_mesh, 0);
}

void PrimitiveMesh::surface_set_material(int p_idx, const Ref<Material> &p_material) {
	ERR_FAIL_INDEX(p_idx, 1);
	set_material(p_material);
}

// Needs no build, since the material is kept here as well as handed to the server.
Ref<Material> PrimitiveMesh::surface_get_material(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, 1, Ref<Material>());
	return material;
}

// The box of the vertices alone; custom_aabb goes to the server and is not mixed in here.
AABB PrimitiveMesh::get_aabb() const {
	if (build_pending) {
		_update();
	}
	return vertex_aabb;
}

// Builds first so that the handle's user finds a surface. The handle stays the same across
// rebuilds because _update refills the one mesh.
RID PrimitiveMesh::get_rid() const {
	if (build_pending) {
		_update();
	}
	return server_mesh;
}

Array PrimitiveMesh::get_mesh_arrays() const {
	return surface_get_arrays(0);
}

// Before the first build neither the server nor the listeners hear of the change here; _update
// then tells both.
void PrimitiveMesh::set_material(const Ref<Material> &p_material) {
	material = p_material;
	if (!build_pending) {
		// The coming first build hands it over otherwise.
		_rs()->mesh_surface_set_material(server_mesh, 0, material.is_null() ? RID() : material->get_rid());
		emit_changed();
	}
}

// Unlike the parameters this goes to the server at once, built or not, and causes no rebuild,
// since the vertices do not change.
void PrimitiveMesh::set_custom_aabb(const AABB &p_custom) {
	custom_aabb = p_custom;
	_rs()->mesh_set_custom_aabb(server_mesh, custom_aabb);
	emit_changed();
}

void PrimitiveMesh::set_flip_faces(bool p_enable) {
	// There is no comparison with the old value: setting the same one again rebuilds a built mesh.
	flip_faces = p_enable;
	_request_update();
}

void PrimitiveMesh::_bind_methods() {
	ClassDB::bind_method("_update", &PrimitiveMesh::_update);
	ClassDB::bind_method("set_material", &PrimitiveMesh::set_material);
	ClassDB::bind_method("get_material", &PrimitiveMesh::get_material);
	ClassDB::bind_method("get_mesh_arrays", &PrimitiveMesh::get_mesh_arrays);
	ClassDB::bind_method("set_custom_aabb", &PrimitiveMesh::set_custom_aabb);
	ClassDB::bind_method("get_custom_aabb", &PrimitiveMesh::get_custom_aabb);
	ClassDB::bind_method("set_flip_faces", &PrimitiveMesh::set_flip_faces);
	ClassDB::bind_method("get_flip_faces", &PrimitiveMesh::get_flip_faces);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "material", PROPERTY_HINT_RESOURCE_TYPE, "SpatialMaterial,ShaderMaterial"), "set_material", "get_material");
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "custom_aabb", PROPERTY_HINT_NONE, ""), "set_custom_aabb", "get_custom_aabb");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flip_faces"), "set_flip_faces", "get_flip_faces");
}

// ---- the shapes' parameters ----

// Stores a clamped parameter and rebuilds once built.
#define QV_PRIMITIVE_SETTER(m_class, m_setter, m_type, m_field, m_value) \
	void m_class::m_setter(m_type p_value) {                          \
		m_field = m_value;                                            \
		_request_update();                                            \
	}

// A count: raised to its least value below it. A count too large to
// build is kept; the build then makes nothing (_too_many_vertices).
#define QV_PRIMITIVE_COUNT_SETTER(m_class, m_setter, m_field, m_least) \
	void m_class::m_setter(int p_value) {                            \
		m_field = MAX(p_value, m_least);                             \
		_request_update();                                           \
	}

// Radii, heights, sizes and left_to_right are stored as given, zero and negative included. Only
// the counts have a floor: set_radial_segments(2) stores 4, and set_rings(0) stores 1 for the
// capsule and sphere but 0 for the cylinder.
QV_PRIMITIVE_SETTER(CapsuleMesh, set_radius, float, radius, p_value)
QV_PRIMITIVE_SETTER(CapsuleMesh, set_mid_height, float, mid_height, p_value)
QV_PRIMITIVE_COUNT_SETTER(CapsuleMesh, set_radial_segments, radial_segments, 4)
QV_PRIMITIVE_COUNT_SETTER(CapsuleMesh, set_rings, rings, 1)
QV_PRIMITIVE_SETTER(CubeMesh, set_size, const Vector3 &, size, p_value)
QV_PRIMITIVE_COUNT_SETTER(CubeMesh, set_subdivide_width, subdivide_w, 0)
QV_PRIMITIVE_COUNT_SETTER(CubeMesh, set_subdivide_height, subdivide_h, 0)
QV_PRIMITIVE_COUNT_SETTER(CubeMesh, set_subdivide_depth, subdivide_d, 0)
QV_PRIMITIVE_SETTER(CylinderMesh, set_top_radius, float, top_radius, p_value)
QV_PRIMITIVE_SETTER(CylinderMesh, set_bottom_radius, float, bottom_radius, p_value)
QV_PRIMITIVE_SETTER(CylinderMesh, set_height, float, height, p_value)
QV_PRIMITIVE_COUNT_SETTER(CylinderMesh, set_radial_segments, radial_segments, 4)
QV_PRIMITIVE_COUNT_SETTER(CylinderMesh, set_rings, rings, 0)
QV_PRIMITIVE_SETTER(PlaneMesh, set_size, const Vector2 &, size, p_value)
QV_PRIMITIVE_COUNT_SETTER(PlaneMesh, set_subdivide_width, subdivide_w, 0)
QV_PRIMITIVE_COUNT_SETTER(PlaneMesh, set_subdivide_depth, subdivide_d, 0)
QV_PRIMITIVE_SETTER(PrismMesh, set_left_to_right, float, left_to_right, p_value)
QV_PRIMITIVE_SETTER(PrismMesh, set_size, const Vector3 &, size, p_value)
QV_PRIMITIVE_COUNT_SETTER(PrismMesh, set_subdivide_width, subdivide_w, 0)
QV_PRIMITIVE_COUNT_SETTER(PrismMesh, set_subdivide_height, subdivide_h, 0)
QV_PRIMITIVE_COUNT_SETTER(PrismMesh, set_subdivide_depth, subdivide_d, 0)
QV_PRIMITIVE_SETTER(QuadMesh, set_size, const Vector2 &, size, p_value)
QV_PRIMITIVE_SETTER(SphereMesh, set_radius, float, radius, p_value)
QV_PRIMITIVE_SETTER(SphereMesh, set_height, float, height, p_value)
QV_PRIMITIVE_COUNT_SETTER(SphereMesh, set_radial_segments, radial_segments, 4)
QV_PRIMITIVE_COUNT_SETTER(SphereMesh, set_rings, rings, 1)
QV_PRIMITIVE_SETTER(SphereMesh, set_is_hemisphere, bool, is_hemisphere, p_value)

#undef QV_PRIMITIVE_SETTER
#undef QV_PRIMITIVE_COUNT_SETTER

QuadMesh::QuadMesh() {
	surface_primitive = PRIMITIVE_TRIANGLES;
}

PointMesh::PointMesh() {
	// _update passes this on with the arrays, so each vertex is drawn as a point and not as a
	// triangle corner.
	surface_primitive = PRIMITIVE_POINTS;
}

// Binds "set_P"/"get_P" of a property and registers it, in that order.
#define QV_BIND_PARAMETER(m_class, m_name) \
	ClassDB::bind_method("set_" #m_name, &m_class::set_##m_name);               \
	ClassDB::bind_method("get_" #m_name, &m_class::get_##m_name);

namespace {
// Least, greatest and step for the inspector, with or_greater allowing entries above the greatest.
// They do not bind scripts, and the setters still apply: 1 radial segment picked there is stored
// as 4.
const char *const RADIUS_HINT = "0.001,100.0,0.001,or_greater";
const char *const SEGMENTS_HINT = "1,100,1,or_greater";
const char *const SUBDIVIDE_HINT = "0,100,1,or_greater";
} // namespace

void CapsuleMesh::_bind_methods() {
	// Names are pasted together, so radius needs set_radius and get_radius on the class. The
	// methods are bound before ADD_PROPERTY refers to them by name.
	QV_BIND_PARAMETER(CapsuleMesh, radius);
	QV_BIND_PARAMETER(CapsuleMesh, mid_height);
	QV_BIND_PARAMETER(CapsuleMesh, radial_segments);
	QV_BIND_PARAMETER(CapsuleMesh, rings);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, RADIUS_HINT), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "mid_height", PROPERTY_HINT_RANGE, RADIUS_HINT), "set_mid_height", "get_mid_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radial_segments", PROPERTY_HINT_RANGE, SEGMENTS_HINT), "set_radial_segments", "get_radial_segments");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rings", PROPERTY_HINT_RANGE, SEGMENTS_HINT), "set_rings", "get_rings");
}

void CubeMesh::_bind_methods() {
	QV_BIND_PARAMETER(CubeMesh, size);
	QV_BIND_PARAMETER(CubeMesh, subdivide_width);
	QV_BIND_PARAMETER(CubeMesh, subdivide_height);
	QV_BIND_PARAMETER(CubeMesh, subdivide_depth);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_width", PROPERTY_HINT_RANGE, SUBDIVIDE_HINT), "set_subdivide_width", "get_subdivide_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_height", PROPERTY_HINT_RANGE, SUBDIVIDE_HINT), "set_subdivide_height", "get_subdivide_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_depth", PROPERTY_HINT_RANGE, SUBDIVIDE_HINT), "set_subdivide_depth", "get_subdivide_depth");
}

void CylinderMesh::_bind_methods() {
	QV_BIND_PARAMETER(CylinderMesh, top_radius);
	QV_BIND_PARAMETER(CylinderMesh, bottom_radius);
	QV_BIND_PARAMETER(CylinderMesh, height);
	QV_BIND_PARAMETER(CylinderMesh, radial_segments);
	QV_BIND_PARAMETER(CylinderMesh, rings);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "top_radius", PROPERTY_HINT_RANGE, RADIUS_HINT), "set_top_radius", "get_top_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bottom_radius", PROPERTY_HINT_RANGE, RADIUS_HINT), "set_bottom_radius", "get_bottom_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, RADIUS_HINT), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radial_segments", PROPERTY_HINT_RANGE, SEGMENTS_HINT), "set_radial_segments", "get_radial_segments");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rings", PROPERTY_HINT_RANGE, SEGMENTS_HINT), "set_rings", "get_rings");
}

void PlaneMesh::_bind_methods() {
	QV_BIND_PARAMETER(PlaneMesh, size);
	QV_BIND_PARAMETER(PlaneMesh, subdivide_width);
	QV_BIND_PARAMETER(PlaneMesh, subdivide_depth);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_width", PROPERTY_HINT_RANGE, SUBDIVIDE_HINT), "set_subdivide_width", "get_subdivide_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_depth", PROPERTY_HINT_RANGE, SUBDIVIDE_HINT), "set_subdivide_depth", "get_subdivide_depth");
}

void PrismMesh::_bind_methods() {
	QV_BIND_PARAMETER(PrismMesh, left_to_right);
	QV_BIND_PARAMETER(PrismMesh, size);
	QV_BIND_PARAMETER(PrismMesh, subdivide_width);
	QV_BIND_PARAMETER(PrismMesh, subdivide_height);
	QV_BIND_PARAMETER(PrismMesh, subdivide_depth);
	// Without or_greater the inspector stays within -2 to 2, while the setter takes any value from
	// code.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "left_to_right", PROPERTY_HINT_RANGE, "-2.0,2.0,0.1"), "set_left_to_right", "get_left_to_right");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "size"), "set_size", "get_size");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_width", PROPERTY_HINT_RANGE, SUBDIVIDE_HINT), "set_subdivide_width", "get_subdivide_width");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_height", PROPERTY_HINT_RANGE, SUBDIVIDE_HINT), "set_subdivide_height", "get_subdivide_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "subdivide_depth", PROPERTY_HINT_RANGE, SUBDIVIDE_HINT), "set_subdivide_depth", "get_subdivide_depth");
}

void QuadMesh::_bind_methods() {
	QV_BIND_PARAMETER(QuadMesh, size);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "size"), "set_size", "get_size");
}

void SphereMesh::_bind_methods() {
	QV_BIND_PARAMETER(SphereMesh, radius);
	QV_BIND_PARAMETER(SphereMesh, height);
	QV_BIND_PARAMETER(SphereMesh, radial_segments);
	QV_BIND_PARAMETER(SphereMesh, rings);
	QV_BIND_PARAMETER(SphereMesh, is_hemisphere);
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radius", PROPERTY_HINT_RANGE, RADIUS_HINT), "set_radius", "get_radius");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "height", PROPERTY_HINT_RANGE, RADIUS_HINT), "set_height", "get_height");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "radial_segments", PROPERTY_HINT_RANGE, SEGMENTS_HINT), "set_radial_segments", "get_radial_segments");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "rings", PROPERTY_HINT_RANGE, SEGMENTS_HINT), "set_rings", "get_rings");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "is_hemisphere"), "set_is_hemisphere", "get_is_hemisphere");
}

#undef QV_BIND_PARAMETER
