/*
 * Turns a tree of CSG nodes into one triangle mesh, and optionally one static collision body, both
 * held by the topmost node. A change travels upward through _make_dirty, which marks the nodes on
 * the way and has the root queue a deferred _update_shape. That update pulls geometry the other
 * way: _get_brush asks the visible children for their brushes, merges them into the node's own and
 * caches the result until the node is dirty again. The root then sorts the faces by material into
 * surfaces, works out normals and tangents, and hands the collision faces to the physics server.
 * parent_shape decides which role a node plays and is set on entering the tree, so most of the
 * work here does nothing or is put off outside it.
 */
#include "modules/csg/csg_shape.h"

#include "core/object/class_db.h"
#include "core/templates/oa_hash_map.h"
#include "scene/resources/surface_tool_tangents.h"
#include "scene/resources/world.h"
#include "servers/physics_server.h"
#include "servers/redoru_rezize.h"

#include <memory>

/* Brush tree */

void CSGShape::_make_dirty() {
	if (!is_inside_tree()) {
		return;
	}
	// The parent is told before this node's own flag matters. A hidden child is skipped by the
	// parent's rebuild and so stays dirty while the parent becomes clean; stopping at a dirty
	// child would lose later changes.
	if (parent_shape) {
		parent_shape->_make_dirty();
	} else if (!dirty) {
		// Queued only on the step from clean to dirty, so several changes in one frame cost one
		// rebuild. The flag is cleared in _get_brush, not here.
		call_deferred("_update_shape");
	}
	dirty = true;
}

void CSGShape::set_operation(Operation p_operation) {
	// The brush merge takes it as its own enumeration, which has no fixed type.
	ERR_FAIL_INDEX((int)p_operation, OPERATION_SUBTRACTION + 1);
	operation = p_operation;
	// The operation is used by the parent's merge, not by this node's own brush; the call matters
	// because it reaches the parent.
	_make_dirty();
}

// Returns the brush in this node's local space, rebuilding it if dirty. The node keeps ownership:
// callers must not free or change it, and the pointer dies at the next rebuild. Null is possible
// when _build_brush gives none and no visible child supplies one.
CSGBrush *CSGShape::_get_brush() {
	if (!dirty) {
		return cached_brush;
	}
	if (cached_brush) {
		memdelete(cached_brush);
		cached_brush = nullptr;
	}

	CSGBrush *n = _build_brush();
	for (int i = 0; i < get_child_count(); i++) {
		CSGShape *child = Object::cast_to<CSGShape>(get_child(i));
		if (!child || !child->is_visible_in_tree()) {
			continue;
		}
		CSGBrush *b = child->_get_brush();
		if (!b) {
			continue;
		}
		// Without a brush of its own, the node starts from a copy of the first child's brush, and
		// that child's operation is not applied. A copy is needed because the child still owns its
		// cached one.
		if (!n) {
			n = memnew(CSGBrush);
			n->copy_from(*b, child->get_transform());
			continue;
		}
		CSGBrush *moved = memnew(CSGBrush);
		// The child's transform is baked into the copy, which brings it into this node's space.
		// This is why moving a child must dirty its parent.
		moved->copy_from(*b, child->get_transform());
		CSGBrush *merged = memnew(CSGBrush);
		// Children are merged in tree order with the result so far as first operand, so reordering
		// them can change a subtraction. The cast relies on both enumerations using the same
		// values, and the snap is this node's, not the child's.
		CSGBrushOperation().merge_brushes(CSGBrushOperation::Operation(child->get_operation()), *n, *moved, *merged, snap);
		memdelete(n);
		memdelete(moved);
		n = merged;
	}

	// A NaN or infinite size or transform would give corners that end up in
	// the mesh, the box and the collision faces (the physics server refuses
	// the body's box on every step). The merge leaves such an operand out;
	// this catches the geometry no merge sees: a root's own, and a first
	// child's taken by a node without a brush of its own.
	if (n && !csg_brush_is_finite(*n)) {
		ERR_PRINT("CSG node geometry with a non-finite vertex is left empty.");
		// Only the faces are dropped. The brush stays non-null, so _update_shape passes its null
		// check and also replaces the old collision faces with none.
		n->faces.resize(0);
	}

	if (n && n->faces.size()) {
		// Starts at a real vertex, because growing a default box would pull in the origin: corners
		// from x = 5 to x = 7 would give a box from 0 to 7.
		brush_aabb = AABB(n->faces[0].vertices[0], Vector3());
		for (int i = 0; i < n->faces.size(); i++) {
			for (int k = 0; k < 3; k++) {
				brush_aabb.expand_to(n->faces[i].vertices[k]);
			}
		}
	} else {
		brush_aabb = AABB();
	}
	cached_brush = n;
	dirty = false;
	return n;
}

/* Output */

namespace {

// The arrays of one mesh surface while it is filled. The Write members are declared after the
// arrays they open, so on an early return they are destroyed, and their access closed, before the
// arrays go.
struct CSGShapeUpdateSurface {
	PoolVector<Vector3> vertices;
	PoolVector<Vector3> normals;
	PoolVector<Vector2> uvs;
	PoolVector<float> tangents;
	Ref<Material> material;
	// Vertices written so far, and so the index of the next free one. It grows by 3 per face and
	// ends at the array size.
	int filled = 0;

	PoolVector<Vector3>::Write vertices_w;
	PoolVector<Vector3>::Write normals_w;
	PoolVector<Vector2>::Write uvs_w;
	PoolVector<float>::Write tangents_w;
};

// The generator hands its own context back; the surface is its user data.
const CSGShapeUpdateSurface *csg_tangent_surface(const void *p_context) {
	return static_cast<const CSGShapeUpdateSurface *>(static_cast<const TangentSpaceContext *>(p_context)->user_data);
}

int csg_tangent_faces(const void *p_context) {
	return csg_tangent_surface(p_context)->vertices.size() / 3;
}

int csg_tangent_face_vertices(const void *, int) {
	return 3;
}

void csg_tangent_position(const void *p_context, float r_out[], int p_face, int p_vertex) {
	const Vector3 &v = csg_tangent_surface(p_context)->vertices_w[p_face * 3 + p_vertex];
	r_out[0] = v.x;
	r_out[1] = v.y;
	r_out[2] = v.z;
}

void csg_tangent_normal(const void *p_context, float r_out[], int p_face, int p_vertex) {
	const Vector3 &v = csg_tangent_surface(p_context)->normals_w[p_face * 3 + p_vertex];
	r_out[0] = v.x;
	r_out[1] = v.y;
	r_out[2] = v.z;
}

void csg_tangent_uv(const void *p_context, float r_out[], int p_face, int p_vertex) {
	const Vector2 &v = csg_tangent_surface(p_context)->uvs_w[p_face * 3 + p_vertex];
	r_out[0] = v.x;
	r_out[1] = v.y;
}

// Stores the tangent and a handedness sign as four floats per vertex. With normal (0,0,1) and
// tangent (1,0,0) the cross product is (0,1,0); a bitangent of (0,1,0) then gives a dot product of
// -1 and sign -1, while (0,-1,0) gives +1.
void csg_tangent_set(const void *p_context, const float p_tangent[], const float p_bitangent[], float, float, bool, int p_face, int p_vertex) {
	const CSGShapeUpdateSurface *surface = csg_tangent_surface(p_context);
	const int i = p_face * 3 + p_vertex;
	const Vector3 normal = surface->normals_w[i];
	const Vector3 tangent(p_tangent[0], p_tangent[1], p_tangent[2]);
	const Vector3 bitangent(p_bitangent[0], p_bitangent[1], p_bitangent[2]);
	const float sign = (-bitangent).dot(normal.cross(tangent)) < 0 ? -1 : 1;
	float *t = surface->tangents_w.ptr() + i * 4;
	t[0] = tangent.x;
	t[1] = tangent.y;
	t[2] = tangent.z;
	t[3] = sign;
}

// Filled in by position, so the order must follow the members of TangentSpaceInterface; the null
// entry is a callback that is not supplied.
const TangentSpaceInterface csg_tangent_interface = {
	csg_tangent_faces,
	csg_tangent_face_vertices,
	csg_tangent_position,
	csg_tangent_normal,
	csg_tangent_uv,
	nullptr,
	csg_tangent_set,
};

// Points towards the side from which the corners run clockwise. For (0,0,0), (0,1,0), (1,0,0) it
// is (-1,0,0) x (0,-1,0) = (0,0,1). The face's invert flag is not looked at; callers apply it.
Vector3 csg_plane_normal(const CSGBrush::Face &p_face) {
	return (p_face.vertices[0] - p_face.vertices[2]).cross(p_face.vertices[0] - p_face.vertices[1]).normalized();
}

// An output array the allocator refused would be written through null: the
// shape shows nothing and collides with nothing instead.
void csg_leave_shape_empty(const Ref<ConcavePolygonShape> &p_collision) {
	QV_REPORTS_AS("_update_shape");
	if (p_collision.is_valid()) {
		p_collision->set_faces(PoolVector<Vector3>());
	}
	ERR_PRINT("The arrays of a CSG shape's mesh cannot be allocated; the shape is left empty.");
}

} // namespace

// Rebuilds the mesh and collision faces of a root. It runs deferred, so the node may have gained a
// CSG parent since it was queued, in which case the root above does the output.
void CSGShape::_update_shape() {
	if (parent_shape) {
		return;
	}
	// The old mesh is let go first, so that every early return below leaves nothing on show.
	set_base(RID());
	output_mesh.unref();

	CSGBrush *n = _get_brush();
	ERR_FAIL_COND_MSG(!n, "");

	// One surface per material plus a last one for faces with material -1. With 2 materials there
	// are 3 surfaces, and -1 maps to index 2.
	const int surface_count = n->materials.size() + 1;
	Vector<int> face_count;
	if (face_count.resize(surface_count) != OK) {
		csg_leave_shape_empty(collision_shape);
		return;
	}
	for (int i = 0; i < surface_count; i++) {
		face_count.write[i] = 0;
	}

	// Smooth normals: the plane normals of every face at a position, summed.
	OAHashMap<Vector3, Vector3> vec_map;
	for (int i = 0; i < n->faces.size(); i++) {
		const CSGBrush::Face &face = n->faces[i];
		const int mat = face.material;
		ERR_CONTINUE(mat < -1 || mat >= face_count.size());
		const int s = mat == -1 ? surface_count - 1 : mat;
		// Each triangle adds a unit normal whatever its area. A cube side whose two triangles both
		// touch a corner therefore weighs twice there. Flat faces add to the sum as well, though
		// they don't read it.
		const Vector3 p = csg_plane_normal(face);
		for (int k = 0; k < 3; k++) {
			Vector3 sum;
			if (vec_map.lookup(face.vertices[k], sum)) {
				vec_map.set(face.vertices[k], sum + p);
			} else {
				vec_map.set(face.vertices[k], p);
			}
		}
		// Must count exactly the faces that the fill loop below writes. Both loops skip by the
		// same material test; if they drifted apart, the writes would miss the array size set from
		// this count.
		face_count.write[s]++;
	}

	// Each record keeps its arrays' write access open while it is filled.
	std::unique_ptr<CSGShapeUpdateSurface[]> surfaces(new CSGShapeUpdateSurface[surface_count]);
	CSGShapeUpdateSurface *sw = surfaces.get();
	for (int i = 0; i < surface_count; i++) {
		const int corners = face_count[i] * 3;
		if (sw[i].vertices.resize(corners) != OK || sw[i].normals.resize(corners) != OK || sw[i].uvs.resize(corners) != OK ||
				(calculate_tangents && sw[i].tangents.resize(corners * 4) != OK)) {
			csg_leave_shape_empty(collision_shape);
			return;
		}
	}
	// Write access is opened in a second pass, once all the resizes have succeeded.
	for (int i = 0; i < surface_count; i++) {
		if (i != surface_count - 1) {
			sw[i].material = n->materials[i];
		}
		sw[i].vertices_w = sw[i].vertices.write();
		sw[i].normals_w = sw[i].normals.write();
		sw[i].uvs_w = sw[i].uvs.write();
		if (calculate_tangents) {
			sw[i].tangents_w = sw[i].tangents.write();
		}
	}

	if (collision_shape.is_valid()) {
		PoolVector<Vector3> physics_faces;
		if (physics_faces.resize(n->faces.size() * 3) != OK) {
			csg_leave_shape_empty(collision_shape);
			return;
		}
		PoolVector<Vector3>::Write pw = physics_faces.write();
		for (int i = 0; i < n->faces.size(); i++) {
			const CSGBrush::Face &face = n->faces[i];
			pw[i * 3 + 0] = face.vertices[0];
			// An inverted face swaps its last two corners, which turns its winding. The brush
			// itself keeps the unturned order and the flag.
			pw[i * 3 + 1] = face.invert ? face.vertices[2] : face.vertices[1];
			pw[i * 3 + 2] = face.invert ? face.vertices[1] : face.vertices[2];
		}
		// Access is closed before the array is handed on.
		pw.release();
		collision_shape->set_faces(physics_faces);
	}

	for (int i = 0; i < n->faces.size(); i++) {
		const CSGBrush::Face &face = n->faces[i];
		// Maps a brush corner to its place in the triangle. With base 6 and an inverted face,
		// corner 1 goes to index 8 and corner 2 to index 7, each taking its UV and normal along.
		const int order[3] = { 0, face.invert ? 2 : 1, face.invert ? 1 : 2 };
		const int mat = face.material;
		ERR_CONTINUE(mat < -1 || mat >= face_count.size());
		const int s = mat == -1 ? surface_count - 1 : mat;
		CSGShapeUpdateSurface &surface = sw[s];
		const int base = surface.filled;
		const Vector3 p = csg_plane_normal(face);
		for (int j = 0; j < 3; j++) {
			const Vector3 &v = face.vertices[j];
			Vector3 normal = p;
			Vector3 sum;
			if (face.smooth && vec_map.lookup(v, sum)) {
				normal = sum.normalized();
			}
			// Both the plane normal and the smooth sum come from the unturned winding, so one
			// negation here serves either case and matches the swapped corners.
			if (face.invert) {
				normal = -normal;
			}
			const int k = base + order[j];
			surface.vertices_w[k] = v;
			surface.uvs_w[k] = face.uvs[j];
			surface.normals_w[k] = normal;
			if (calculate_tangents) {
				float *t = surface.tangents_w.ptr() + k * 4;
				// Gives the tangents a defined value before the generator runs; csg_tangent_set
				// overwrites them.
				t[0] = t[1] = t[2] = t[3] = 0;
			}
		}
		surface.filled += 3;
	}

	output_mesh.instance();
	for (int i = 0; i < surface_count; i++) {
		CSGShapeUpdateSurface &surface = sw[i];
		bool have_tangents = false;
		if (calculate_tangents) {
			TangentSpaceContext context;
			context.interface = &csg_tangent_interface;
			context.user_data = &surface;
			// Must run while the write access is still open, since the callbacks read and write
			// through it. If it fails, the surface is added without a tangent array rather than
			// with zeros.
			have_tangents = generate_tangent_space(&context);
		}
		surface.vertices_w.release();
		surface.normals_w.release();
		surface.uvs_w.release();
		surface.tangents_w.release();
		if (surface.filled == 0) {
			continue;
		}

		Array array;
		array.resize(Mesh::ARRAY_MAX);
		array[Mesh::ARRAY_VERTEX] = surface.vertices;
		array[Mesh::ARRAY_NORMAL] = surface.normals;
		array[Mesh::ARRAY_TEX_UV] = surface.uvs;
		if (calculate_tangents && have_tangents) {
			array[Mesh::ARRAY_TANGENT] = surface.tangents;
		}
		// Empty surfaces are skipped, so the mesh index can lag behind i: with surfaces 0 and 2
		// filled and 1 empty, surface 2 becomes mesh surface 1.
		const int idx = output_mesh->get_surface_count();
		output_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, array, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
		output_mesh->surface_set_material(idx, surface.material);
	}
	set_base(output_mesh->get_rid());
}

// Gives a transform and mesh pair, or an empty array when there is no output mesh, as for a node
// under a CSG parent. It does not rebuild, so a change still waiting for the deferred update is
// not seen.
Array CSGShape::get_meshes() const {
	Array arr;
	if (output_mesh.is_valid()) {
		arr.resize(2);
		arr[0] = Transform();
		arr[1] = output_mesh;
	}
	return arr;
}

// Gives three vertices per face in local space, rebuilding a dirty brush first. Unlike the
// collision faces, these keep the stored winding even where a face is inverted.
PoolVector<Vector3> CSGShape::get_brush_faces() {
	ERR_FAIL_COND_V(!is_inside_tree(), PoolVector<Vector3>());
	CSGBrush *b = _get_brush();
	if (!b) {
		return PoolVector<Vector3>();
	}
	PoolVector<Vector3> faces;
	// A refused array would be written through null.
	ERR_FAIL_COND_V_MSG(faces.resize(b->faces.size() * 3) != OK, PoolVector<Vector3>(), "The faces of a CSG brush cannot be copied out; none are given.");
	PoolVector<Vector3>::Write w = faces.write();
	for (int i = 0; i < b->faces.size(); i++) {
		for (int k = 0; k < 3; k++) {
			w[i * 3 + k] = b->faces[i].vertices[k];
		}
	}
	return faces;
}

/* Collision */

void CSGShape::_create_collision_body() {
	PhysicsServer *ps = PhysicsServer::get_singleton();
	collision_shape.instance();
	collision_body = ps->body_create(PhysicsServer::BODY_MODE_STATIC, false);
	ps->body_set_state(collision_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
	ps->body_add_shape(collision_body, collision_shape->get_rid(), Transform(), false);
	ps->body_set_space(collision_body, get_world()->get_space());
	ps->body_attach_object_instance_id(collision_body, uint32_t(get_instance_id()));
	// Setting the fields to themselves pushes the stored values to the body, which only now
	// exists.
	set_collision_layer(collision_layer);
	set_collision_mask(collision_mask);
}

void CSGShape::_free_collision_body() {
	PhysicsServer::get_singleton()->free(collision_body);
	// Clearing the RID makes the layer and mask setters store their value without calling the
	// server.
	collision_body = RID();
	collision_shape.unref();
}

void CSGShape::set_use_collision(bool p_enable) {
	if (use_collision == p_enable) {
		return;
	}
	use_collision = p_enable;
	// Outside the tree the choice is only stored; entering the tree creates the body from it.
	if (!is_inside_tree() || !is_root_shape()) {
		return;
	}
	if (use_collision) {
		_create_collision_body();
		_make_dirty(); // the next update fills the faces
	} else {
		_free_collision_body();
	}
}

void CSGShape::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	if (collision_body.is_valid()) {
		PhysicsServer::get_singleton()->body_set_collision_layer(collision_body, p_layer);
	}
}

void CSGShape::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	if (collision_body.is_valid()) {
		PhysicsServer::get_singleton()->body_set_collision_mask(collision_body, p_mask);
	}
}

// The four bit accessors refuse a bit number outside 0..31: the shift would
// pass the 32-bit value (undefined; on x86 bit 33 sets or reads bit 1).
void CSGShape::set_collision_layer_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	// Starting from layer 5 (binary 101), setting bit 1 gives 7 and clearing bit 2 gives 1. The
	// unsigned 1u keeps the shift to bit 31 well defined.
	set_collision_layer(p_value ? collision_layer | (1u << p_bit) : collision_layer & ~(1u << p_bit));
}

bool CSGShape::get_collision_layer_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_layer & (1u << p_bit);
}

void CSGShape::set_collision_mask_bit(int p_bit, bool p_value) {
	ERR_FAIL_INDEX(p_bit, 32);
	set_collision_mask(p_value ? collision_mask | (1u << p_bit) : collision_mask & ~(1u << p_bit));
}

bool CSGShape::get_collision_mask_bit(int p_bit) const {
	ERR_FAIL_INDEX_V(p_bit, 32, false);
	return collision_mask & (1u << p_bit);
}

void CSGShape::set_calculate_tangents(bool p_calculate) {
	calculate_tangents = p_calculate;
	_make_dirty();
}

/* Node life */

void CSGShape::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Node *parent = get_parent();
			if (parent) {
				parent_shape = Object::cast_to<CSGShape>(parent);
			}
			if (parent_shape) {
				// A node that was a root earlier may still hold its mesh. Its geometry now appears
				// in the root's mesh, so keeping this one would draw it twice.
				set_base(RID());
				output_mesh.unref();
			}
			if (use_collision && is_root_shape()) {
				_create_collision_body();
			}
			_make_dirty();
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (parent_shape) {
				// The parent is told while the pointer is still set; after it is cleared, a change
				// here can no longer reach it.
				parent_shape->_make_dirty();
			}
			parent_shape = nullptr;
			if (use_collision && collision_body.is_valid()) {
				_free_collision_body();
			}
			_make_dirty();
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED:
		case NOTIFICATION_LOCAL_TRANSFORM_CHANGED: {
			// Only the parent is dirtied: the node's own brush is in local space and depends on
			// neither its transform nor its visibility, while the parent's merge uses both.
			if (parent_shape) {
				parent_shape->_make_dirty();
			}
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED: {
			if (use_collision && is_root_shape() && collision_body.is_valid()) {
				// Moving a root needs no rebuild, because the collision faces are in local space
				// and the body carries the transform.
				PhysicsServer::get_singleton()->body_set_state(collision_body, PhysicsServer::BODY_STATE_TRANSFORM, get_global_transform());
			}
		} break;
	}
}

// Below a CSG parent all the collision properties are hidden, as only the root has a body. On
// other nodes the layer and mask are hidden while collision is off, but use_collision stays
// visible so that it can be turned on.
void CSGShape::_validate_property(PropertyInfo &p_property) const {
	const bool collision_property = p_property.name.begins_with("collision_");
	if ((collision_property || p_property.name.begins_with("use_collision")) && is_inside_tree() && !is_root_shape()) {
		p_property.usage = PROPERTY_USAGE_NOEDITOR;
	} else if (collision_property && !bool(get("use_collision"))) {
		p_property.usage = PROPERTY_USAGE_NOEDITOR | (1 << 20);
	}
}

void CSGShape::_bind_methods() {
	// The deferred call in _make_dirty finds the method by this name, so the two strings must stay
	// the same.
	ClassDB::bind_method("_update_shape", &CSGShape::_update_shape);
	ClassDB::bind_method("is_root_shape", &CSGShape::is_root_shape);
	ClassDB::bind_method("set_operation", &CSGShape::set_operation);
	ClassDB::bind_method("get_operation", &CSGShape::get_operation);
	ClassDB::bind_method("set_snap", &CSGShape::set_snap);
	ClassDB::bind_method("get_snap", &CSGShape::get_snap);
	ClassDB::bind_method("set_use_collision", &CSGShape::set_use_collision);
	ClassDB::bind_method("is_using_collision", &CSGShape::is_using_collision);
	ClassDB::bind_method("set_collision_layer", &CSGShape::set_collision_layer);
	ClassDB::bind_method("get_collision_layer", &CSGShape::get_collision_layer);
	ClassDB::bind_method("set_collision_mask", &CSGShape::set_collision_mask);
	ClassDB::bind_method("get_collision_mask", &CSGShape::get_collision_mask);
	ClassDB::bind_method("set_collision_mask_bit", &CSGShape::set_collision_mask_bit);
	ClassDB::bind_method("get_collision_mask_bit", &CSGShape::get_collision_mask_bit);
	ClassDB::bind_method("set_collision_layer_bit", &CSGShape::set_collision_layer_bit);
	ClassDB::bind_method("get_collision_layer_bit", &CSGShape::get_collision_layer_bit);
	ClassDB::bind_method("set_calculate_tangents", &CSGShape::set_calculate_tangents);
	ClassDB::bind_method("is_calculating_tangents", &CSGShape::is_calculating_tangents);
	ClassDB::bind_method("get_meshes", &CSGShape::get_meshes);

	// The hint names are matched to values by position, so they must follow the order of the
	// Operation enumeration.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "operation", PROPERTY_HINT_ENUM, "Union,Intersection,Subtraction"), "set_operation", "get_operation");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "snap", PROPERTY_HINT_RANGE, "0.0001,1,0.001"), "set_snap", "get_snap");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "calculate_tangents"), "set_calculate_tangents", "is_calculating_tangents");
	ADD_GROUP("Collision", "collision_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_collision"), "set_use_collision", "is_using_collision");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_layer", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_layer", "get_collision_layer");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "collision_mask", PROPERTY_HINT_LAYERS_3D_PHYSICS), "set_collision_mask", "get_collision_mask");

	BIND_CONSTANT(OPERATION_UNION);
	BIND_CONSTANT(OPERATION_INTERSECTION);
	BIND_CONSTANT(OPERATION_SUBTRACTION);
}

CSGShape::CSGShape() {
	// Asks for the local transform notification, which is off by default; without it, moving a
	// child would not dirty its parent.
	set_notify_local_transform(true);
}

CSGShape::~CSGShape() {
	// Only the node's own brush is freed. Parents work on transformed copies, so none of them
	// points to it.
	if (cached_brush) {
		memdelete(cached_brush);
	}
}
