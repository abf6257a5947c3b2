// MeshInstance: the mesh as base, per-surface materials and blend-shape
// weights as stored properties, which material draws a surface, faces and
// boxes, skin bindings on the GPU, and the generators.

#include "scene/resources/primitive_meshes.h"
#include "scene/resources/spatial_material.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/scene/3d/mesh_instance_fixture.h"

namespace QV_TEST_UNIT {

namespace {

// The physics nodes the collision generators make, until the real ones are
// registered (then those are used).
class StaticBody : public Spatial {
	QVCLASS(StaticBody, Spatial);

protected:
	static void _bind_methods() {}
};

class CollisionShape : public Spatial {
	QVCLASS(CollisionShape, Spatial);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("set_shape", &CollisionShape::set_shape);
		ClassDB::bind_method("get_shape", &CollisionShape::get_shape);
	}

public:
	Ref<Resource> shape;
	void set_shape(const Ref<Resource> &p_shape) { shape = p_shape; }
	Ref<Resource> get_shape() const { return shape; }
};

class MeshInstanceTest : public MeshInstanceFixture {
protected:
	static Ref<SpatialMaterial> material() {
		Ref<SpatialMaterial> m;
		m.instance();
		return m;
	}
	static std::vector<std::string> dynamic_properties(Object *p_object) {
		List<PropertyInfo> props;
		p_object->get_property_list(&props);
		std::vector<std::string> names;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			const String n = E->get().name;
			if (n.begins_with("blend_shapes/") || n.begins_with("material/")) {
				names.push_back(n.utf8().get_data());
			}
		}
		return names;
	}
};

} // namespace

TEST_F(MeshInstanceTest, TheMeshIsTheBaseAndItsSurfacesHaveMaterialSlots) {
	Ref<ArrayMesh> three = triangles(3);
	MeshInstance *mi = instance(three, root());
	EXPECT_EQ(mi->get_base(), three->get_rid());
	EXPECT_EQ(mi->get_surface_material_count(), 3);
	const Ref<SpatialMaterial> m = material();
	record();
	mi->set("material/1", m);
	EXPECT_EQ(spy->calls, std::vector<std::string>({ "instance_set_surface_material(" + spy_rid(mi->get_instance()) + ", 1, " + spy_rid(m->get_rid()) + ")" }));
	EXPECT_EQ(mi->get_surface_material(1), m);
	EXPECT_EQ(errors.count(), 0u);

	// Index 3 is no property; the setter's guard reports it.
	bool valid = true;
	errors.clear();
	mi->set("material/3", m, &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.count(), 0u);
	mi->set_surface_material(3, m);
	EXPECT_EQ(errors.last(), "Index p_surface = 3 is out of bounds (materials.size() = 3).");

	// The same mesh keeps the materials; another one, even alike, drops them.
	mi->set_mesh(three);
	EXPECT_EQ(mi->get_surface_material(1), m);
	mi->set_mesh(triangles(3));
	EXPECT_TRUE(mi->get_surface_material(1).is_null());
	EXPECT_EQ(dynamic_properties(mi), std::vector<std::string>({ "material/0", "material/1", "material/2" }));
	mi->set_mesh(Ref<Mesh>());
	EXPECT_FALSE(mi->get_base().is_valid());
	EXPECT_TRUE(dynamic_properties(mi).empty());
	EXPECT_EQ(mi->get_aabb(), AABB());

	// A surface added to the mesh gets a slot of its own.
	mi->set_mesh(three);
	three->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, surface({ { Mesh::ARRAY_VERTEX, pool<Vector3>({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }) } }), Array(), 0);
	EXPECT_EQ(mi->get_surface_material_count(), 4);

	// The change handler is bound for scripts: called on a node without a
	// mesh it reports and keeps the (empty) slots.
	mi->set_mesh(Ref<Mesh>());
	errors.clear();
	mi->call("_mesh_changed");
	EXPECT_EQ(errors.last(), "Condition \"mesh.is_null()\" is true.");
	EXPECT_EQ(mi->get_surface_material_count(), 0);
}

TEST_F(MeshInstanceTest, TheOverrideTheNodesMaterialOrTheMeshsDrawsASurface) {
	Ref<ArrayMesh> mesh = triangles(2);
	const Ref<SpatialMaterial> own = material(), node = material(), over = material();
	mesh->surface_set_material(0, own);
	mesh->surface_set_material(1, own);
	MeshInstance *mi = instance(mesh, root());
	mi->set_surface_material(1, node);
	EXPECT_EQ(mi->get_active_material(0), own);
	EXPECT_EQ(mi->get_active_material(1), node);
	record();
	mi->set_material_override(over);
	mi->set_material_override(over);
	EXPECT_EQ(spy->count("instance_geometry_set_material_override"), 1);
	EXPECT_EQ(mi->get_active_material(0), over);
	EXPECT_EQ(mi->get_active_material(1), over);

	// Faces for the solid and enclosing usages only, in the node's space.
	EXPECT_EQ(mi->get_faces(1).size(), 2);
	EXPECT_EQ(mi->get_faces(2).size(), 2);
	EXPECT_EQ(mi->get_faces(4).size(), 0);
	EXPECT_EQ(mi->get_aabb(), mesh->get_aabb());
}

TEST_F(MeshInstanceTest, BlendShapeWeightsAreStoredAndSentUnclamped) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_blend_shape("smile");
	mesh->add_blend_shape("blink");
	Array shape = surface({ { Mesh::ARRAY_VERTEX, pool<Vector3>({ Vector3(0, 1, 0), Vector3(1, 1, 0), Vector3(0, 1, 1) }) } });
	Array shapes;
	shapes.push_back(shape);
	shapes.push_back(shape);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, surface({ { Mesh::ARRAY_VERTEX, pool<Vector3>({ Vector3(), Vector3(1, 0, 0), Vector3(0, 0, 1) }) } }), shapes, 0);
	MeshInstance *mi = instance(mesh, root());
	EXPECT_EQ(dynamic_properties(mi), std::vector<std::string>({ "blend_shapes/blink", "blend_shapes/smile", "material/0" }));
	record();
	mi->set("blend_shapes/smile", 2.5f);
	EXPECT_EQ(mi->get("blend_shapes/smile"), Variant(2.5f));
	EXPECT_EQ(spy->calls, std::vector<std::string>({ "instance_set_blend_shape_weight(" + spy_rid(mi->get_instance()) + ", 0, 2.5)" }));
	bool valid = true;
	mi->set("blend_shapes/frown", 1.0f, &valid);
	EXPECT_FALSE(valid);
}

TEST_F(MeshInstanceTest, SkinsBindThroughTheSkeletonPathOnTheGPU) {
	// Not below a skeleton: drawn as it is.
	LogSpatial *plain = spatial(root(), "plain");
	MeshInstance *loose = instance(skinned_triangle(), plain);
	EXPECT_FALSE(attached_skeleton(loose).is_valid());
	EXPECT_EQ(loose->get_base(), loose->get_mesh()->get_rid());
	loose->set_skeleton_path(NodePath());
	EXPECT_FALSE(attached_skeleton(loose).is_valid());

	// Two instances of one skin share one binding and server skeleton.
	Ref<Skin> skin;
	skin.instance();
	skin->set_bind_count(2);
	skin->set_bind_bone(0, 0);
	skin->set_bind_bone(1, 1);
	MeshInstance *a = memnew(MeshInstance);
	MeshInstance *b = memnew(MeshInstance);
	for (MeshInstance *mi : { a, b }) {
		mi->set_mesh(skinned_triangle());
		mi->set_skin(skin);
		skeleton->add_child(mi);
	}
	ASSERT_TRUE(attached_skeleton(a).is_valid());
	EXPECT_EQ(attached_skeleton(a), attached_skeleton(b));
	EXPECT_EQ(a->get_base(), a->get_mesh()->get_rid());

	// Without a skin each builds its own from the rests, and keeps it.
	a->set_skin(Ref<Skin>());
	b->set_skin(Ref<Skin>());
	EXPECT_TRUE(a->get_skin().is_null());
	const RID own_a = attached_skeleton(a);
	EXPECT_NE(own_a, attached_skeleton(b));
	a->set_skeleton_path(NodePath(".."));
	EXPECT_EQ(attached_skeleton(a), own_a);

	// Leaving the world detaches it; entering again attaches it again.
	skeleton->remove_child(a);
	EXPECT_FALSE(attached_skeleton(a).is_valid());
	skeleton->add_child(a);
	EXPECT_EQ(attached_skeleton(a), own_a);
}

TEST_F(MeshInstanceTest, DebugTangentsDrawEachVertexsFrame) {
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_POINTS,
			surface({ { Mesh::ARRAY_VERTEX, pool<Vector3>({ Vector3(), Vector3() }) },
					{ Mesh::ARRAY_NORMAL, pool<Vector3>({ Vector3(0, 1, 0), Vector3(0, 1, 0) }) },
					{ Mesh::ARRAY_TANGENT, pool<float>({ 1, 0, 0, 1, 1, 0, 0, -1 }) } }),
			Array(), 0);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, triangles(1)->surface_get_arrays(0), Array(), 0); // no tangents: no lines
	MeshInstance *mi = instance(mesh, root());
	mi->create_debug_tangents();
	ASSERT_EQ(mi->get_child_count(), 1);
	MeshInstance *debug = Object::cast_to<MeshInstance>(mi->get_child(0));
	ASSERT_TRUE(debug);
	EXPECT_EQ(debug->get_name(), "DebugTangents");
	EXPECT_EQ(debug->get_owner(), nullptr);
	const Array lines = debug->get_mesh()->surface_get_arrays(0);
	const PoolVector<Vector3> points = lines[Mesh::ARRAY_VERTEX];
	const PoolVector<Color> colors = lines[Mesh::ARRAY_COLOR];
	ASSERT_EQ(points.size(), 12);
	const Vector3 ends[] = { Vector3(0, 0.04f, 0), Vector3(0.04f, 0, 0), Vector3(0, 0, -0.04f), Vector3(0, 0.04f, 0), Vector3(0.04f, 0, 0), Vector3(0, 0, 0.04f) };
	const Color tints[] = { Color(0, 0, 1), Color(1, 0, 0), Color(0, 1, 0) };
	for (int i = 0; i < 6; i++) {
		EXPECT_TRUE(points[i * 2 + 1].is_equal_approx(ends[i])) << i;
		EXPECT_TRUE(colors[i * 2].is_equal_approx(tints[i % 3])) << i;
	}
	EXPECT_EQ(debug->get_mesh()->surface_get_primitive_type(0), Mesh::PRIMITIVE_LINES);

	// A mesh without tangents anywhere adds nothing.
	MeshInstance *flat = instance(triangles(2), root());
	flat->create_debug_tangents();
	EXPECT_EQ(flat->get_child_count(), 0);
}

// Surfaces whose arrays read back as an empty list, not the nine slots: a
// plane asking for too many vertices builds nothing, and a stored surface
// without vertices. They draw no lines; the surfaces after them still do.
TEST_F(MeshInstanceTest, DebugTangentsSkipSurfacesWithoutArrays) {
	// The mesh and the server report what they could not read; the
	// generator itself skips without a report.
	auto reported_by_the_generator = [this]() {
		for (const CapturedError &e : errors.errors) {
			if (e.function == "create_debug_tangents") {
				return true;
			}
		}
		return false;
	};
	Ref<PlaneMesh> plane;
	plane.instance();
	plane->set_subdivide_width(100000);
	plane->set_subdivide_depth(100000);
	MeshInstance *nothing = instance(plane, root());
	errors.clear();
	nothing->create_debug_tangents();
	EXPECT_EQ(nothing->get_child_count(), 0);
	EXPECT_FALSE(reported_by_the_generator()) << errors.last();

	Ref<ArrayMesh> mesh;
	mesh.instance();
	Dictionary empty;
	empty["primitive"] = int(Mesh::PRIMITIVE_POINTS);
	empty["format"] = int(Mesh::ARRAY_FORMAT_VERTEX | Mesh::ARRAY_FORMAT_NORMAL | Mesh::ARRAY_FORMAT_TANGENT);
	empty["vertex_count"] = 0;
	empty["array_data"] = PoolVector<uint8_t>();
	empty["aabb"] = AABB();
	mesh->set("surfaces/0", empty);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_POINTS,
			surface({ { Mesh::ARRAY_VERTEX, pool<Vector3>({ Vector3() }) },
					{ Mesh::ARRAY_NORMAL, pool<Vector3>({ Vector3(0, 1, 0) }) },
					{ Mesh::ARRAY_TANGENT, pool<float>({ 1, 0, 0, 1 }) } }),
			Array(), 0);
	ASSERT_EQ(mesh->get_surface_count(), 2);
	MeshInstance *mi = instance(mesh, root());
	errors.clear();
	mi->create_debug_tangents();
	ASSERT_EQ(mi->get_child_count(), 1);
	const MeshInstance *debug = Object::cast_to<MeshInstance>(mi->get_child(0));
	ASSERT_TRUE(debug);
	EXPECT_EQ(debug->get_mesh()->surface_get_array_len(0), 6);
	EXPECT_FALSE(reported_by_the_generator()) << errors.last();
}

TEST_F(MeshInstanceTest, CollisionGeneratorsNeedAMeshWithFaces) {
	MeshInstance *empty = instance(Ref<Mesh>(), root());
	errors.clear();
	empty->create_trimesh_collision();
	empty->create_convex_collision();
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].function, "create_trimesh_collision");
	EXPECT_EQ(errors.errors[1].function, "create_convex_collision");
	EXPECT_EQ(errors.last(), "Condition \"!static_body\" is true.");
	EXPECT_EQ(empty->get_child_count(), 0);

	if (!ClassDB::class_exists("StaticBody")) {
		ClassDB::register_class<StaticBody>();
	}
	if (!ClassDB::class_exists("CollisionShape")) {
		ClassDB::register_class<CollisionShape>();
	}
	PhysicsServerSW *physics = memnew(PhysicsServerSW); // the shapes own server shapes
	Node *owner = add(root(), "owner");
	Ref<ArrayMesh> box;
	box.instance();
	PoolVector<Vector3> corners;
	for (int i = 0; i < 12 * 3; i++) {
		corners.push_back(Vector3(i % 2, (i / 2) % 2, (i / 4) % 2));
	}
	box->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, surface({ { Mesh::ARRAY_VERTEX, corners } }), Array(), 0);
	MeshInstance *rock = instance(box, owner);
	rock->set_name("Rock");
	rock->set_owner(owner);
	rock->create_trimesh_collision();
	rock->create_convex_collision();
	ASSERT_EQ(rock->get_child_count(), 2);
	Node *body = rock->get_child(0);
	EXPECT_EQ(body->get_name(), "Rock_col");
	EXPECT_TRUE(body->is_class("StaticBody"));
	EXPECT_EQ(body->get_owner(), owner);
	ASSERT_EQ(body->get_child_count(), 1);
	EXPECT_EQ(body->get_child(0)->get_owner(), owner);
	const Ref<Resource> trimesh = body->get_child(0)->call("get_shape", Variant(), Variant(), Variant(), Variant(), Variant());
	EXPECT_TRUE(trimesh->is_class("ConcavePolygonShape"));
	EXPECT_EQ(PoolVector<Vector3>(trimesh->get("data")).size(), 36);
	const Ref<Resource> convex = rock->get_child(1)->get_child(0)->call("get_shape", Variant(), Variant(), Variant(), Variant(), Variant());
	EXPECT_TRUE(convex->is_class("ConvexPolygonShape"));
	EXPECT_NE(rock->get_child(1)->get_name(), "Rock_col"); // made unique
	root()->remove_child(owner);
	memdelete(owner);
	box.unref();
	memdelete(physics);
}

} // namespace QV_TEST_UNIT
