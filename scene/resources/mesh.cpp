/*
 * Derives triangles, faces and collision shapes from a mesh's surfaces, and implements the mesh
 * whose surface data lives on the rendering server. The shared part reads surfaces through the
 * per-surface getters and caches the triangle mesh until _clear_derived_cache drops it. ArrayMesh
 * keeps a small record beside each server surface; one index addresses both lists, so they must
 * agree in length and order. Adding or removing a surface therefore updates the server, the
 * records, the bounds and the cache together before the change is signalled. Blend shapes can be
 * added or cleared only while there are no surfaces.
 */
#include "scene/resources/mesh.h"

#include "core/base/error_macros.h"
#include "scene/resources/polygon_shapes_3d.h"
#include "scene/resources/surface_tool.h"
#include "servers/redoru_rezize.h"

// ---- Mesh ----

Mesh::~Mesh() {
	cached_debug_lines.resize(0);
	cached_triangle_mesh.unref();
}

// Needed whenever surfaces are added, removed or reloaded: generate_triangle_mesh returns a valid
// cached mesh without looking at the surfaces again.
void Mesh::_clear_derived_cache() {
	cached_triangle_mesh.unref();
	cached_debug_lines.resize(0);
}

// One masked comparison tests three bits: dynamic update must be set, vertex and normal
// compression must both be clear. Dynamic update together with compressed normals leaves two bits
// after the mask and fails. Other compression flags do not matter.
bool Mesh::surface_is_softbody_friendly(int p_idx) const {
	const uint32_t mask = ARRAY_FLAG_DYNAMIC_UPDATE | ARRAY_COMPRESS_VERTEX | ARRAY_COMPRESS_NORMAL;
	return (surface_get_format(p_idx) & mask) == ARRAY_FLAG_DYNAMIC_UPDATE;
}

// Works in two passes: the first adds up the corners so the array is sized once, the second copies
// them in surface order. Only PRIMITIVE_TRIANGLES surfaces take part; strips, fans, lines and
// points are skipped. A result is cached, a failure is not, so a mesh that failed is tried again
// on the next call.
Ref<TriangleMesh> Mesh::generate_triangle_mesh() const {
	if (cached_triangle_mesh.is_valid()) {
		return cached_triangle_mesh;
	}
	int facecount = 0;
	for (int i = 0; i < get_surface_count(); i++) {
		if (surface_get_primitive_type(i) != PRIMITIVE_TRIANGLES) {
			continue;
		}
		// An indexed surface contributes its indices, not its vertices: a quad with 4 vertices and
		// 6 indices adds 6 corners, which is two triangles.
		facecount += (surface_get_format(i) & ARRAY_FORMAT_INDEX) ? surface_get_array_index_len(i) : surface_get_array_len(i);
	}
	// The cache is known to be null here, so returning it means no triangle mesh. The total must
	// make whole triangles: 7 corners leave a remainder of 1 and give none.
	if (facecount == 0 || (facecount % 3) != 0) {
		return cached_triangle_mesh;
	}

	PoolVector<Vector3> faces;
	// Corners the allocator refuses (reported there) give no triangle mesh,
	// as a mesh without triangles does; they were written through null.
	if (faces.resize(facecount) != OK) {
		return cached_triangle_mesh;
	}
	PoolVector<Vector3>::Write w = faces.write();
	int widx = 0;
	for (int i = 0; i < get_surface_count(); i++) {
		if (surface_get_primitive_type(i) != PRIMITIVE_TRIANGLES) {
			continue;
		}
		const Array a = surface_get_arrays(i);
		// A surface was counted but its data cannot be had: the whole result is given up, not just
		// this surface's part.
		ERR_FAIL_COND_V(a.empty(), Ref<TriangleMesh>());
		const PoolVector<Vector3> vertices = a[ARRAY_VERTEX];
		PoolVector<Vector3>::Read vr = vertices.read();
		const int vc = vertices.size();
		if (surface_get_format(i) & ARRAY_FORMAT_INDEX) {
			const PoolVector<int> indices = a[ARRAY_INDEX];
			PoolVector<int>::Read ir = indices.read();
			const int ic = surface_get_array_index_len(i);
			// Counts and indices come from files too: nothing past either array is read.
			ERR_FAIL_COND_V_MSG(ic > indices.size() || widx + ic > facecount, Ref<TriangleMesh>(), "A surface has fewer indices than it reports.");
			for (int j = 0; j < ic; j++) {
				const int index = ir[j];
				// With 4 vertices the indices 0 to 3 pass, while 4 or -1 abandons the build before
				// anything is cached.
				ERR_FAIL_INDEX_V_MSG(index, vc, Ref<TriangleMesh>(), "A surface index names no vertex.");
				w[widx++] = vr[index];
			}
		} else {
			// The room was sized from the reported length but the copy runs over the real one: a
			// surface that reports 3 vertices and holds 6 would otherwise write past the end of
			// faces.
			ERR_FAIL_COND_V_MSG(widx + vc > facecount, Ref<TriangleMesh>(), "A surface has more vertices than it reports.");
			for (int j = 0; j < vc; j++) {
				w[widx++] = vr[j];
			}
		}
	}
	// Write access is given up before faces is handed on to create.
	w.release();
	// Corners no surface filled would stay at the origin: triangles the mesh
	// does not have, handed to collision and picking.
	ERR_FAIL_COND_V_MSG(widx != facecount, Ref<TriangleMesh>(), "A surface has fewer vertices than it reports.");

	Ref<TriangleMesh> mesh;
	mesh.instance();
	mesh->create(faces);
	// Stored last, so none of the failure returns above can leave a partly built mesh in the
	// cache.
	cached_triangle_mesh = mesh;
	return cached_triangle_mesh;
}

PoolVector<Face3> Mesh::get_faces() const {
	const Ref<TriangleMesh> tm = generate_triangle_mesh();
	// create's outcome is not examined when the mesh is cached, so a triangle mesh can be present
	// and still not valid; both cases give an empty list.
	if (tm.is_null() || !tm->is_valid()) {
		return PoolVector<Face3>();
	}
	return tm->get_faces();
}

// Flattens the faces to three corners each. Corner j of face i lands at i * 3 + j, so corner 1 of
// face 2 is element 7. Scripts reach this under the name get_faces, and create_trimesh_shape feeds
// on the same layout.
PoolVector<Vector3> Mesh::_get_faces_bind() const {
	const PoolVector<Face3> faces = get_faces();
	PoolVector<Vector3> corners;
	corners.resize(faces.size() * 3);
	PoolVector<Vector3>::Write w = corners.write();
	PoolVector<Face3>::Read r = faces.read();
	for (int i = 0; i < faces.size(); i++) {
		for (int j = 0; j < 3; j++) {
			w[i * 3 + j] = r[i].vertex[j];
		}
	}
	return corners;
}

// Returns null when the mesh yields no triangles, whether it has none or the build failed, so the
// result needs a check before use.
Ref<Shape> Mesh::create_trimesh_shape() const {
	const PoolVector<Vector3> corners = _get_faces_bind();
	if (corners.size() == 0) {
		return Ref<Shape>();
	}
	Ref<ConcavePolygonShape> shape = memnew(ConcavePolygonShape);
	shape->set_faces(corners);
	return shape;
}

// Gathers the stored vertices of every surface, whatever its primitive type, and ignores indices,
// since only the points matter to a hull. Unlike the trimesh version, a mesh without surfaces
// still gives a shape, one that was set with no points.
Ref<Shape> Mesh::create_convex_shape() const {
	PoolVector<Vector3> vertices;
	for (int i = 0; i < get_surface_count(); i++) {
		const Array a = surface_get_arrays(i);
		ERR_FAIL_COND_V(a.empty(), Ref<ConvexPolygonShape>());
		const PoolVector<Vector3> v = a[ARRAY_VERTEX];
		vertices.append_array(v);
	}
	Ref<ConvexPolygonShape> shape = memnew(ConvexPolygonShape);
	shape->set_points(vertices);
	return shape;
}

void Mesh::_bind_methods() {
	ClassDB::bind_method("set_lightmap_size_hint", &Mesh::set_lightmap_size_hint);
	ClassDB::bind_method("get_lightmap_size_hint", &Mesh::get_lightmap_size_hint);
	ClassDB::bind_method("get_aabb", &Mesh::get_aabb);
	ClassDB::bind_method("get_surface_count", &Mesh::get_surface_count);
	ClassDB::bind_method("surface_get_arrays", &Mesh::surface_get_arrays);
	ClassDB::bind_method("surface_get_blend_shape_arrays", &Mesh::surface_get_blend_shape_arrays);
	ClassDB::bind_method("surface_set_material", &Mesh::surface_set_material);
	ClassDB::bind_method("surface_get_material", &Mesh::surface_get_material);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "lightmap_size_hint"), "set_lightmap_size_hint", "get_lightmap_size_hint");

	BIND_CONSTANT(PRIMITIVE_POINTS);
	BIND_CONSTANT(PRIMITIVE_LINES);
	BIND_CONSTANT(PRIMITIVE_LINE_STRIP);
	BIND_CONSTANT(PRIMITIVE_LINE_LOOP);
	BIND_CONSTANT(PRIMITIVE_TRIANGLES);
	BIND_CONSTANT(PRIMITIVE_TRIANGLE_STRIP);
	BIND_CONSTANT(PRIMITIVE_TRIANGLE_FAN);
	BIND_CONSTANT(BLEND_SHAPE_MODE_NORMALIZED);
	BIND_CONSTANT(BLEND_SHAPE_MODE_RELATIVE);
	BIND_CONSTANT(ARRAY_FORMAT_VERTEX);
	BIND_CONSTANT(ARRAY_FORMAT_NORMAL);
	BIND_CONSTANT(ARRAY_FORMAT_TANGENT);
	BIND_CONSTANT(ARRAY_FORMAT_COLOR);
	BIND_CONSTANT(ARRAY_FORMAT_TEX_UV);
	BIND_CONSTANT(ARRAY_FORMAT_TEX_UV2);
	BIND_CONSTANT(ARRAY_FORMAT_BONES);
	BIND_CONSTANT(ARRAY_FORMAT_WEIGHTS);
	BIND_CONSTANT(ARRAY_FORMAT_INDEX);
	BIND_CONSTANT(ARRAY_COMPRESS_BASE);
	BIND_CONSTANT(ARRAY_COMPRESS_VERTEX);
	BIND_CONSTANT(ARRAY_COMPRESS_NORMAL);
	BIND_CONSTANT(ARRAY_COMPRESS_TANGENT);
	BIND_CONSTANT(ARRAY_COMPRESS_COLOR);
	BIND_CONSTANT(ARRAY_COMPRESS_TEX_UV);
	BIND_CONSTANT(ARRAY_COMPRESS_TEX_UV2);
	BIND_CONSTANT(ARRAY_COMPRESS_BONES);
	BIND_CONSTANT(ARRAY_COMPRESS_WEIGHTS);
	BIND_CONSTANT(ARRAY_COMPRESS_INDEX);
	BIND_CONSTANT(ARRAY_FLAG_USE_2D_VERTICES);
	BIND_CONSTANT(ARRAY_FLAG_USE_16_BIT_BONES);
	BIND_CONSTANT(ARRAY_COMPRESS_DEFAULT);
	BIND_CONSTANT(ARRAY_VERTEX);
	BIND_CONSTANT(ARRAY_NORMAL);
	BIND_CONSTANT(ARRAY_TANGENT);
	BIND_CONSTANT(ARRAY_COLOR);
	BIND_CONSTANT(ARRAY_TEX_UV);
	BIND_CONSTANT(ARRAY_TEX_UV2);
	BIND_CONSTANT(ARRAY_BONES);
	BIND_CONSTANT(ARRAY_WEIGHTS);
	BIND_CONSTANT(ARRAY_INDEX);
	BIND_CONSTANT(ARRAY_MAX);
}

// ---- ArrayMesh ----

namespace {

// The two overloads let points_aabb be written once for both kinds of point: the element type
// picks the conversion at compile time.
inline Vector3 point_3d(const Vector2 &p_point) { return Vector3(p_point.x, p_point.y, 0); }
inline Vector3 point_3d(const Vector3 &p_point) { return p_point; }

// The box around p_len points (2D ones at z = 0); the empty box for none.
template <class T>
AABB points_aabb(const T *p_points, int p_len) {
	AABB aabb;
	for (int i = 0; i < p_len; i++) {
		const Vector3 v = point_3d(p_points[i]);
		if (i == 0) {
			// The first point starts a box of zero size. Growing the default box instead would
			// pull the origin in: points at x = 5 and x = 6 would span 0 to 6, not 5 to 6.
			aabb = AABB(v, Vector3());
		} else {
			aabb.expand_to(v);
		}
	}
	return aabb;
}

// The box of the vertex slot's points (2D points at z = 0), whether it held
// 2D ones, and their count. The 2D points are read where they are: a 3D
// copy of them is larger than the array the server has already taken, so
// the allocator could refuse it after the surface was added.
AABB vertex_aabb(const Variant &p_slot, bool *r_2d, int *r_len) {
	*r_2d = p_slot.get_type() == Variant::POOL_VECTOR2_ARRAY;
	if (*r_2d) {
		const PoolVector<Vector2> flat = p_slot;
		*r_len = flat.size();
		// The read access is a temporary that lives until the end of the full expression, so the
		// pointer stays valid while points_aabb runs. Storing the pointer first and using it in a
		// later statement would outlive the access.
		return points_aabb(flat.read().ptr(), *r_len);
	}
	const PoolVector<Vector3> points = p_slot;
	*r_len = points.size();
	return points_aabb(points.read().ptr(), *r_len);
}

// The hook of a lightmap unwrapper; this runtime installs none.
Error (*array_mesh_lightmap_unwrap_callback)(const Transform &, float) = nullptr;

} // namespace

// One server mesh serves the object for its whole life. Reloading clears it but does not replace
// it, so an RID handed out earlier still names this mesh.
ArrayMesh::ArrayMesh() {
	server_mesh = _rs()->mesh_create();
}

ArrayMesh::~ArrayMesh() {
	_rs()->free(server_mesh);
}

// Rebuilds the bounds from the boxes kept in the records, without reading vertices back from the
// server. The first box is copied, not merged, for the same reason as in points_aabb. No surfaces
// give the default box; custom_aabb is not involved.
void ArrayMesh::_recompute_aabb() {
	aabb = AABB();
	for (int i = 0; i < surfaces.size(); i++) {
		if (i == 0) {
			aabb = surfaces[i].aabb;
		} else {
			aabb.merge_with(surfaces[i].aabb);
		}
	}
}

// Must run straight after the server's add, with both lists equal beforehand: with 2 records the
// server has to report 3 surfaces now. Returns false and changes nothing otherwise.
bool ArrayMesh::_record_if_added(const Surface &p_surface) {
	// The server answers refusals only with its report: a surface it did not
	// add must get no record, or every later index would name the wrong one.
	if (_rs()->mesh_get_surface_count(server_mesh) != surfaces.size() + 1) {
		return false;
	}
	surfaces.push_back(p_surface);
	_recompute_aabb();
	return true;
}

void ArrayMesh::add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_compress_flags) {
	// Every slot must be present, used or not, because the slots are addressed by the ARRAY_
	// constants.
	ERR_FAIL_COND(p_arrays.size() != ARRAY_MAX);
	// The server packs the arrays, refusing what it cannot pack as given.
	_rs()->mesh_add_surface_from_arrays(server_mesh, RedoruRezize::PrimitiveType(p_primitive), p_arrays, p_blend_shapes, p_compress_flags);

	// The record is filled from the caller's arrays only after the server call, whose surface
	// count then decides whether it is kept.
	Surface s;
	int len = 0;
	s.aabb = vertex_aabb(p_arrays[ARRAY_VERTEX], &s.uses_2d_vertices, &len);
	ERR_FAIL_COND(len == 0);
	if (!_record_if_added(s)) {
		return;
	}
	// Reached only when the surface was really added: a refused one neither drops the cache nor
	// signals a change.
	_clear_derived_cache();
	emit_changed();
}

// Later surfaces move down by one in both lists: after removing 0 of three, the old 1 and 2 are 0
// and 1. Indices held by a caller have to be adjusted.
void ArrayMesh::surface_remove(int p_idx) {
	ERR_FAIL_INDEX(p_idx, surfaces.size());
	_rs()->mesh_remove_surface(server_mesh, p_idx);
	surfaces.remove(p_idx);
	_clear_derived_cache();
	_recompute_aabb();
	emit_changed();
}

void ArrayMesh::surface_update_region(int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) {
	ERR_FAIL_INDEX(p_surface, surfaces.size());
	_rs()->mesh_surface_update_region(server_mesh, p_surface, p_offset, p_data);
	emit_changed();
}

// A bad index gives -1, which cannot be mistaken for a length; surface_get_array_index_len does
// the same.
int ArrayMesh::surface_get_array_len(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), -1);
	return _rs()->mesh_surface_get_array_len(server_mesh, p_idx);
}

int ArrayMesh::surface_get_array_index_len(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), -1);
	return _rs()->mesh_surface_get_array_index_len(server_mesh, p_idx);
}

// A bad index gives an empty array, the case the shape and triangle builders test for with
// empty().
Array ArrayMesh::surface_get_arrays(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), Array());
	return _rs()->mesh_surface_get_arrays(server_mesh, p_idx);
}

Array ArrayMesh::surface_get_blend_shape_arrays(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), Array());
	return _rs()->mesh_surface_get_blend_shape_arrays(server_mesh, p_idx);
}

uint32_t ArrayMesh::surface_get_format(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), 0);
	return _rs()->mesh_surface_get_format(server_mesh, p_idx);
}

// The answer for a bad index is lines, a kind that generate_triangle_mesh skips.
Mesh::PrimitiveType ArrayMesh::surface_get_primitive_type(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), PRIMITIVE_LINES);
	return PrimitiveType(_rs()->mesh_surface_get_primitive_type(server_mesh, p_idx));
}

void ArrayMesh::surface_set_material(int p_idx, const Ref<Material> &p_material) {
	ERR_FAIL_INDEX(p_idx, surfaces.size());
	// Setting the same material again is not a change, so neither the server nor the listeners
	// hear of it.
	if (surfaces[p_idx].material == p_material) {
		return;
	}
	// The record's reference keeps the material alive while it is assigned; the server is given
	// only its RID, or an empty one for null.
	surfaces.write[p_idx].material = p_material;
	_rs()->mesh_surface_set_material(server_mesh, p_idx, p_material.is_null() ? RID() : p_material->get_rid());
	emit_changed();
}

Ref<Material> ArrayMesh::surface_get_material(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), Ref<Material>());
	return surfaces[p_idx].material;
}

// A linear search in which the lowest index wins. surface_set_name does not ask for unique names,
// so two surfaces may share one.
int ArrayMesh::surface_find_by_name(const String &p_name) const {
	for (int i = 0; i < surfaces.size(); i++) {
		if (surfaces[i].name == p_name) {
			return i;
		}
	}
	return -1;
}

// Names exist only in the records; the server is not told of them.
void ArrayMesh::surface_set_name(int p_idx, const String &p_name) {
	ERR_FAIL_INDEX(p_idx, surfaces.size());
	surfaces.write[p_idx].name = p_name;
	emit_changed();
}

String ArrayMesh::surface_get_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), String());
	return surfaces[p_idx].name;
}

// Adds a shape under p_name, or under a numbered variant when that name is taken, so the stored
// name can differ from the one given. It must be called before the first surface is added.
void ArrayMesh::add_blend_shape(const StringName &p_name) {
	ERR_FAIL_COND(surfaces.size());
	StringName name = p_name;
	if (blend_shape_set.has(name)) {
		// "Key" taken: "Key 2", then "Key 3", each from the name as given.
		// The tries go on after the last number this name took: every number
		// below it is taken, and names only go all at once. Starting from 2
		// each time, every name of a file holding many equal ones (nothing
		// bounds how many) tried once per earlier one: quadratic, a load that
		// hangs.
		Map<StringName, int>::Element *next = blend_shape_numbers.find(p_name);
		if (!next) {
			next = blend_shape_numbers.insert(p_name, 2);
		}
		// If "Key 2" was added under that very name, a second "Key" tries 2, finds it taken and
		// becomes "Key 3", leaving 4 as the next number. The counter moves on before the test, so
		// a number is not tried twice.
		do {
			name = String(p_name) + " " + itos(next->value());
			next->value()++;
		} while (blend_shape_set.has(name));
	}
	// The list maps an index to its name and the set answers whether a name is taken; both hold
	// the same names and have to change together. The server gets only their count.
	blend_shapes.push_back(name);
	blend_shape_set.insert(name);
	_rs()->mesh_set_blend_shape_count(server_mesh, blend_shapes.size());
}

StringName ArrayMesh::get_blend_shape_name(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, blend_shapes.size(), StringName());
	return blend_shapes[p_index];
}

void ArrayMesh::clear_blend_shapes() {
	ERR_FAIL_COND(surfaces.size());
	blend_shapes.resize(0);
	blend_shape_set.clear();
	// The counters go with the names: one left at 3 would turn a second "Key" into "Key 3"
	// although "Key 2" is free again.
	blend_shape_numbers.clear();
	_rs()->mesh_set_blend_shape_count(server_mesh, 0);
}

void ArrayMesh::set_blend_shape_mode(BlendShapeMode p_mode) {
	blend_shape_mode = p_mode;
	// The cast relies on both enums numbering their modes alike, as the primitive type casts in
	// this class do.
	_rs()->mesh_set_blend_shape_mode(server_mesh, RedoruRezize::BlendShapeMode(p_mode));
}

// Kept apart from the computed bounds, which go on following the surfaces.
void ArrayMesh::set_custom_aabb(const AABB &p_custom) {
	custom_aabb = p_custom;
	_rs()->mesh_set_custom_aabb(server_mesh, custom_aabb);
	emit_changed();
}

void ArrayMesh::regen_normalmaps() {
	// The surfaces are rebuilt without their blend-shape arrays, which the
	// server would refuse for a mesh with blend shapes: all would be lost.
	ERR_FAIL_COND_MSG(blend_shapes.size(), "Tangents are not regenerated for a mesh with blend shapes.");
	Vector<Ref<SurfaceTool>> tools;
	Vector<String> names;
	// Every surface is copied into a tool before any is removed, since removal discards the data
	// the tools read and shifts the indices. Names are saved separately by the same index.
	for (int i = 0; i < get_surface_count(); i++) {
		Ref<SurfaceTool> st;
		st.instance();
		st->create_from(Ref<ArrayMesh>(this), i);
		tools.push_back(st);
		names.push_back(surfaces[i].name);
	}
	while (get_surface_count()) {
		// Index 0 is removed each time because the rest move down, so the loop ends once the mesh
		// is empty.
		surface_remove(0);
	}
	for (int i = 0; i < tools.size(); i++) {
		tools.write[i]->generate_tangents();
		tools.write[i]->commit(Ref<ArrayMesh>(this));
		// The names are the caller's data: the surfaces come back with them,
		// or a tangent rebuild would lose every name the mesh had.
		if (get_surface_count() == i + 1 && names[i] != "") {
			// The count test pairs tool i with surface i. If one commit adds nothing, the count
			// lags behind from then on and the remaining names are dropped, not given to the wrong
			// surfaces.
			surface_set_name(i, names[i]);
		}
	}
}

Error ArrayMesh::lightmap_unwrap(const Transform &p_base_transform, float p_texel_size) {
	// While the hook is null this reports ERR_UNCONFIGURED and leaves the mesh alone.
	ERR_FAIL_COND_V(!array_mesh_lightmap_unwrap_callback, ERR_UNCONFIGURED);
	return array_mesh_lightmap_unwrap_callback(p_base_transform, p_texel_size);
}

// Everything is emptied before the base reloads: add_blend_shape refuses to run while surfaces
// remain, and names left behind would turn a reloaded "Key" into "Key 2". The blend shape mode and
// custom bounds are not reset here.
void ArrayMesh::reload_from_file() {
	_rs()->mesh_clear(server_mesh);
	surfaces.resize(0);
	blend_shapes.resize(0);
	blend_shape_set.clear();
	blend_shape_numbers.clear();
	_rs()->mesh_set_blend_shape_count(server_mesh, 0);
	// The surfaces are gone: a reload that brings none back must not leave
	// the bounds of surfaces the mesh no longer has.
	_recompute_aabb();
	_clear_derived_cache();
	Resource::reload_from_file();
}

void ArrayMesh::_bind_methods() {
	ClassDB::bind_method("add_blend_shape", &ArrayMesh::add_blend_shape);
	ClassDB::bind_method("get_blend_shape_count", &ArrayMesh::get_blend_shape_count);
	ClassDB::bind_method("get_blend_shape_name", &ArrayMesh::get_blend_shape_name);
	ClassDB::bind_method("clear_blend_shapes", &ArrayMesh::clear_blend_shapes);
	ClassDB::bind_method("set_blend_shape_mode", &ArrayMesh::set_blend_shape_mode);
	ClassDB::bind_method("get_blend_shape_mode", &ArrayMesh::get_blend_shape_mode);
	// The trailing values are defaults for the last two parameters, so a script may leave out the
	// blend shapes and the compression flags.
	ClassDB::bind_method("add_surface_from_arrays", &ArrayMesh::add_surface_from_arrays, Array(), int(ARRAY_COMPRESS_DEFAULT));
	ClassDB::bind_method("surface_remove", &ArrayMesh::surface_remove);
	ClassDB::bind_method("surface_update_region", &ArrayMesh::surface_update_region);
	ClassDB::bind_method("surface_get_array_len", &ArrayMesh::surface_get_array_len);
	ClassDB::bind_method("surface_get_array_index_len", &ArrayMesh::surface_get_array_index_len);
	ClassDB::bind_method("surface_get_format", &ArrayMesh::surface_get_format);
	ClassDB::bind_method("surface_get_primitive_type", &ArrayMesh::surface_get_primitive_type);
	ClassDB::bind_method("surface_find_by_name", &ArrayMesh::surface_find_by_name);
	ClassDB::bind_method("surface_set_name", &ArrayMesh::surface_set_name);
	ClassDB::bind_method("surface_get_name", &ArrayMesh::surface_get_name);
	// Every mesh answers these: they are registered for the class Mesh.
	ClassDB::bind_method("create_trimesh_shape", &Mesh::create_trimesh_shape);
	ClassDB::bind_method("create_convex_shape", &Mesh::create_convex_shape);
	ClassDB::bind_method("create_outline", &Mesh::create_outline);
	ClassDB::bind_methodfi(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR, create_method_bind(&ArrayMesh::regen_normalmaps), "regen_normalmaps", nullptr, 0);
	ClassDB::bind_methodfi(METHOD_FLAG_NORMAL | METHOD_FLAG_EDITOR, create_method_bind(&ArrayMesh::lightmap_unwrap), "lightmap_unwrap", nullptr, 0);
	// Scripts get the flattened corner list under this name, three Vector3 per triangle, not the
	// Face3 values that the C++ get_faces returns.
	ClassDB::bind_method("get_faces", &Mesh::_get_faces_bind);
	ClassDB::bind_method("generate_triangle_mesh", &Mesh::generate_triangle_mesh);
	ClassDB::bind_method("set_custom_aabb", &ArrayMesh::set_custom_aabb);
	ClassDB::bind_method("get_custom_aabb", &ArrayMesh::get_custom_aabb);

	// The hint's names match the modes by position, so their order must follow the enum's values.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "blend_shape_mode", PROPERTY_HINT_ENUM, "Normalized,Relative", PROPERTY_USAGE_NOEDITOR), "set_blend_shape_mode", "get_blend_shape_mode");
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "custom_aabb"), "set_custom_aabb", "get_custom_aabb");

	BIND_CONSTANT(NO_INDEX_ARRAY);
	BIND_CONSTANT(ARRAY_WEIGHTS_SIZE);
	// From here on the names repeat those bound for Mesh, which makes them constants of ArrayMesh
	// itself too.
	BIND_CONSTANT(ARRAY_VERTEX);
	BIND_CONSTANT(ARRAY_NORMAL);
	BIND_CONSTANT(ARRAY_TANGENT);
	BIND_CONSTANT(ARRAY_COLOR);
	BIND_CONSTANT(ARRAY_TEX_UV);
	BIND_CONSTANT(ARRAY_TEX_UV2);
	BIND_CONSTANT(ARRAY_BONES);
	BIND_CONSTANT(ARRAY_WEIGHTS);
	BIND_CONSTANT(ARRAY_INDEX);
	BIND_CONSTANT(ARRAY_MAX);
	BIND_CONSTANT(ARRAY_FORMAT_VERTEX);
	BIND_CONSTANT(ARRAY_FORMAT_NORMAL);
	BIND_CONSTANT(ARRAY_FORMAT_TANGENT);
	BIND_CONSTANT(ARRAY_FORMAT_COLOR);
	BIND_CONSTANT(ARRAY_FORMAT_TEX_UV);
	BIND_CONSTANT(ARRAY_FORMAT_TEX_UV2);
	BIND_CONSTANT(ARRAY_FORMAT_BONES);
	BIND_CONSTANT(ARRAY_FORMAT_WEIGHTS);
	BIND_CONSTANT(ARRAY_FORMAT_INDEX);
}
