// MeshInstance's generators: a static body with a trimesh or convex shape
// of the mesh, and a debug view of every vertex's normal, tangent and
// binormal. The physics nodes live in an area of their own and are made by
// class name; while they are not registered the collision generators find
// no body to build and report it.

#include "core/object/class_db.h"
#include "scene/3d/mesh_instance.h"
#include "scene/resources/shape.h"
#include "scene/resources/spatial_material.h"

// A new StaticBody holding one CollisionShape with the shape, or null.
static Node *_create_collision_node(const Ref<Mesh> &p_mesh, bool p_convex) {
	if (p_mesh.is_null()) {
		return nullptr;
	}
	const Ref<Shape> shape = p_convex ? p_mesh->create_convex_shape() : p_mesh->create_trimesh_shape();
	if (shape.is_null()) {
		return nullptr;
	}
	Node *static_body = Object::cast_to<Node>(ClassDB::instance("StaticBody"));
	if (!static_body) {
		return nullptr;
	}
	Node *cshape = Object::cast_to<Node>(ClassDB::instance("CollisionShape"));
	if (!cshape) {
		memdelete(static_body);
		return nullptr;
	}
	cshape->call("set_shape", shape, Variant(), Variant(), Variant(), Variant());
	static_body->add_child(cshape);
	return static_body;
}

// Each generator checks the body it made, so the report names it.
static void _add_collision(MeshInstance *p_node, Node *static_body) {
	static_body->set_name(String(p_node->get_name()) + "_col");
	p_node->add_child(static_body);
	if (p_node->get_owner()) {
		static_body->set_owner(p_node->get_owner());
		static_body->get_child(0)->set_owner(p_node->get_owner());
	}
}

void MeshInstance::create_trimesh_collision() {
	Node *static_body = _create_collision_node(mesh, false);
	ERR_FAIL_COND(!static_body);
	_add_collision(this, static_body);
}

void MeshInstance::create_convex_collision() {
	Node *static_body = _create_collision_node(mesh, true);
	ERR_FAIL_COND(!static_body);
	_add_collision(this, static_body);
}

// Lines of 0.04 times the stored vectors, in the node's units: blue
// normals, red tangents, green binormals (the tangent's sign times the
// normalised cross product of normal and tangent).
void MeshInstance::create_debug_tangents() {
	if (mesh.is_null()) {
		return;
	}
	PoolVector<Vector3> lines;
	PoolVector<Color> colors;
	for (int i = 0; i < mesh->get_surface_count(); i++) {
		const Array arrays = mesh->surface_get_arrays(i);
		// A surface with nothing to read back (stored without vertices, or
		// a primitive mesh that built nothing) comes as an empty list: it
		// has no positions, and indexing it would read through a null
		// pointer and crash.
		if (arrays.size() != Mesh::ARRAY_MAX) {
			continue;
		}
		const PoolVector<Vector3> verts = arrays[Mesh::ARRAY_VERTEX];
		const PoolVector<Vector3> norms = arrays[Mesh::ARRAY_NORMAL];
		if (norms.size() == 0) {
			continue;
		}
		const PoolVector<float> tangents = arrays[Mesh::ARRAY_TANGENT];
		if (tangents.size() == 0) {
			continue;
		}
		// The arrays of a surface go together; a short one ends the lines.
		const int count = MIN(verts.size(), MIN(norms.size(), tangents.size() / 4));
		for (int j = 0; j < count; j++) {
			const Vector3 v = verts[j];
			const Vector3 n = norms[j];
			const Vector3 t = Vector3(tangents[j * 4 + 0], tangents[j * 4 + 1], tangents[j * 4 + 2]);
			const Vector3 b = (n.cross(t)).normalized() * tangents[j * 4 + 3];
			lines.push_back(v);
			colors.push_back(Color(0, 0, 1));
			lines.push_back(v + n * 0.04f);
			colors.push_back(Color(0, 0, 1));
			lines.push_back(v);
			colors.push_back(Color(1, 0, 0));
			lines.push_back(v + t * 0.04f);
			colors.push_back(Color(1, 0, 0));
			lines.push_back(v);
			colors.push_back(Color(0, 1, 0));
			lines.push_back(v + b * 0.04f);
			colors.push_back(Color(0, 1, 0));
		}
	}
	if (lines.size() == 0) {
		return;
	}
	Ref<SpatialMaterial> sm;
	sm.instance();
	sm->set_flag(SpatialMaterial::FLAG_UNSHADED, true);
	sm->set_flag(SpatialMaterial::FLAG_SRGB_VERTEX_COLOR, true);
	sm->set_flag(SpatialMaterial::FLAG_ALBEDO_FROM_VERTEX_COLOR, true);

	Ref<ArrayMesh> am;
	am.instance();
	Array a;
	a.resize(Mesh::ARRAY_MAX);
	a[Mesh::ARRAY_VERTEX] = lines;
	a[Mesh::ARRAY_COLOR] = colors;
	am->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, a, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
	am->surface_set_material(0, sm);

	MeshInstance *mi = memnew(MeshInstance);
	mi->set_mesh(am);
	mi->set_name("DebugTangents");
	add_child(mi);
}
