// Soft-body nodes on the Bullet server (the only one that simulates them)
// over the recording rendering server: a cloth that falls while one pinned
// corner stays, its vertex buffer read back from the rendering server; the
// mesh copy it simulates; the pinned-point and collision-exception
// properties, the parameters kept by the server, ray pickability and the
// configuration warning.

#include "core/object/message_queue.h"
#include "core/object/object_connection.h"
#include "modules/bullet/bullet_physics_server.h"
#include "scene/physics_3d/area.h"
#include "scene/physics_3d/physics_body.h"
#include "scene/physics_3d/soft_body.h"
#include "scene/resources/spatial_material.h"
#include "servers/redoru_rezize.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"
#include "tests/support/error_capture.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

Array values(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

// A square cloth of n x n cells in the xz plane, side p_size, its corner at
// the origin: normals up, uvs across, every vertex its own position.
Ref<ArrayMesh> cloth_mesh(int p_cells, real_t p_size) {
	PoolVector<Vector3> vertices, normals;
	PoolVector<Vector2> uvs;
	PoolVector<int> indices;
	const int side = p_cells + 1;
	for (int z = 0; z < side; z++) {
		for (int x = 0; x < side; x++) {
			vertices.push_back(Vector3(x * p_size / p_cells, 0, z * p_size / p_cells));
			normals.push_back(Vector3(0, 1, 0));
			uvs.push_back(Vector2(real_t(x) / p_cells, real_t(z) / p_cells));
		}
	}
	for (int z = 0; z < p_cells; z++) {
		for (int x = 0; x < p_cells; x++) {
			const int a = z * side + x;
			const int quad[6] = { a, a + 1, a + side, a + 1, a + side + 1, a + side };
			for (int i : quad) {
				indices.push_back(i);
			}
		}
	}
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	arrays[Mesh::ARRAY_VERTEX] = vertices;
	arrays[Mesh::ARRAY_NORMAL] = normals;
	arrays[Mesh::ARRAY_TEX_UV] = uvs;
	arrays[Mesh::ARRAY_INDEX] = indices;
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);
	return mesh;
}

class SoftBodyTest : public Physics3DFixture {
protected:
	void SetUp() override {
		Physics3DFixture::SetUp();
		physics->finish();
		memdelete(physics);
		physics = memnew(BulletPhysicsServer);
		physics->init();
		// The built-in server's world goes with a report: its space is not Bullet's.
		root()->set_world(Ref<World>(memnew(World)));
		errors.clear();
	}
	// One frame as the main loop runs it: physics, the deferred calls, the draw.
	void frames(int p_count) {
		for (int i = 0; i < p_count; i++) {
			physics_frame();
			MessageQueue::get_singleton()->flush();
			server->draw(false);
		}
	}
	SoftBody *cloth(const Vector3 &p_origin = Vector3()) {
		SoftBody *body = memnew(SoftBody);
		body->set_mesh(cloth_mesh(4, 2));
		body->set_transform(Transform(Basis(), p_origin));
		return body;
	}
	// The position vertex p_vertex has in the rendering server's copy.
	static Vector3 drawn_vertex(SoftBody *p_body, int p_vertex) {
		const SoftBodyRedoruRezizeHandler &h = p_body->get_mesh_handler();
		const PoolVector<uint8_t> bytes = RedoruRezize::get_singleton()->mesh_surface_get_array(p_body->get_mesh()->get_rid(), 0);
		float v[3] = {};
		const int at = p_vertex * h.get_record_stride() + h.get_vertex_offset();
		if (at + 12 <= bytes.size()) {
			memcpy(v, bytes.read().ptr() + at, 12);
		}
		return Vector3(v[0], v[1], v[2]);
	}
	RID space() { return root()->get_world()->get_space(); }
};

} // namespace

TEST_F(SoftBodyTest, AClothFallsInTheDrawnMeshWhileItsPinnedCornerStays) {
	SoftBody *body = cloth(Vector3(0, 2, 0));
	body->set("pinned_points", values({ 0 }));
	root()->add_child(body);
	EXPECT_EQ(physics->soft_body_get_space(body->get_physics_rid()), space());

	// The node simulates its own one-surface copy, positions and normals
	// uncompressed and updatable.
	const Ref<Mesh> own = body->get_mesh();
	ASSERT_TRUE(Object::cast_to<ArrayMesh>(own.ptr()));
	EXPECT_EQ(own->get_surface_count(), 1);
	const uint32_t format = own->surface_get_format(0);
	EXPECT_FALSE(format & (Mesh::ARRAY_COMPRESS_VERTEX | Mesh::ARRAY_COMPRESS_NORMAL));
	EXPECT_TRUE(format & Mesh::ARRAY_FLAG_DYNAMIC_UPDATE);
	const PoolVector<uint8_t> first = RedoruRezize::get_singleton()->mesh_surface_get_array(own->get_rid(), 0);

	frames(1);
	ASSERT_TRUE(body->get_mesh_handler().is_prepared());
	EXPECT_TRUE(body->is_set_as_toplevel());
	EXPECT_EQ(body->get_transform(), Transform());
	const Vector3 corner = drawn_vertex(body, 0);
	const Vector3 far_corner = drawn_vertex(body, 24);
	EXPECT_NEAR(corner.y, 2, 0.01);
	EXPECT_NEAR(far_corner.x, 2, 0.01);
	EXPECT_NEAR(far_corner.z, 2, 0.01);

	frames(30);
	EXPECT_EQ(drawn_vertex(body, 0), corner);
	EXPECT_LT(drawn_vertex(body, 24).y, far_corner.y - 0.5);
	EXPECT_EQ(body->get_transform(), Transform());
	// The pin carried by no node is reported at the pin cache's one refresh.
	ASSERT_EQ(errors.errors.size(), 1u);
	EXPECT_EQ(errors.last(), "Spatial node not defined in the pinned point, Softbody undefined behaviour!");
	errors.clear();
	// The server's box follows the fallen cloth.
	const AABB box = RedoruRezize::get_singleton()->mesh_get_custom_aabb(own->get_rid());
	EXPECT_LT(box.position.y, far_corner.y - 0.5);

	// Only positions and normals are written: the uvs keep their bytes.
	const PoolVector<uint8_t> now = RedoruRezize::get_singleton()->mesh_surface_get_array(own->get_rid(), 0);
	ASSERT_EQ(now.size(), first.size());
	const SoftBodyRedoruRezizeHandler &h = body->get_mesh_handler();
	uint32_t offsets[Mesh::ARRAY_MAX];
	RedoruRezize::get_singleton()->mesh_surface_make_offsets_from_format(format, 25, 96, offsets);
	for (int v = 0; v < 25; v++) {
		const int at = v * h.get_record_stride() + offsets[Mesh::ARRAY_TEX_UV];
		EXPECT_EQ(memcmp(now.read().ptr() + at, first.read().ptr() + at, 4), 0) << v;
	}
	EXPECT_TRUE(errors.errors.empty()) << errors.last() << " in " << (errors.errors.empty() ? "" : errors.errors.back().function + " " + errors.errors.back().file + ":" + std::to_string(errors.errors.back().line));
}

TEST_F(SoftBodyTest, VerticesSharingAPositionMoveAsOneAndAttachedPinsFollowTheirNode) {
	// Two triangles with separate copies of the diagonal's corners, and a
	// trailing vertex no triangle uses (the body has no node for it).
	Array arrays;
	arrays.resize(Mesh::ARRAY_MAX);
	PoolVector<Vector3> v;
	for (const Vector3 &p : { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1), Vector3(5, 5, 5) }) {
		v.push_back(p);
	}
	PoolVector<Vector3> n;
	n.resize(7);
	for (int i = 0; i < 7; i++) {
		n.set(i, Vector3(0, 1, 0));
	}
	PoolVector<int> idx;
	for (int i = 0; i < 6; i++) {
		idx.push_back(i);
	}
	arrays[Mesh::ARRAY_VERTEX] = v;
	arrays[Mesh::ARRAY_NORMAL] = n;
	arrays[Mesh::ARRAY_INDEX] = idx;
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays);

	Spatial *holder = memnew(Spatial);
	holder->set_name("Holder");
	root()->add_child(holder);
	SoftBody *body = memnew(SoftBody);
	body->set_mesh(mesh);
	root()->add_child(body);
	// Node 1 is the corner at (1, 0, 0): carried by the holder.
	body->pin_point(1, true, NodePath("../Holder"));
	EXPECT_EQ(body->get_pinned_point(0).offset, Vector3(1, 0, 0));
	frames(2);
	holder->set_transform(Transform(Basis(), Vector3(0, 3, 0)));
	frames(3);
	EXPECT_TRUE(drawn_vertex(body, 1).is_equal_approx(Vector3(1, 3, 0))) << String(drawn_vertex(body, 1)).utf8().get_data();
	for (int pair : { 0, 2 }) {
		SCOPED_TRACE(pair);
		const int other = pair == 0 ? 3 : 4;
		EXPECT_EQ(drawn_vertex(body, pair), drawn_vertex(body, other));
	}
	EXPECT_EQ(drawn_vertex(body, 6), Vector3(5, 5, 5));
	EXPECT_TRUE(errors.errors.empty()) << errors.last() << " in " << (errors.errors.empty() ? "" : errors.errors.back().function + " " + errors.errors.back().file + ":" + std::to_string(errors.errors.back().line));

	// A carrier out of the tree has no place in the world: the pin stays
	// where it was, quietly, until the carrier comes back.
	root()->remove_child(holder);
	frames(2);
	EXPECT_TRUE(drawn_vertex(body, 1).is_equal_approx(Vector3(1, 3, 0))) << String(drawn_vertex(body, 1)).utf8().get_data();
	EXPECT_TRUE(errors.errors.empty()) << errors.last();
	root()->add_child(holder);

	// A freed carrier leaves the pin where it is, with a report at the next refresh.
	holder->queue_delete();
	MessageQueue::get_singleton()->flush();
	body->set("attachments/0/spatial_attachment_path", NodePath());
	frames(1);
	EXPECT_TRUE(errors.has("Spatial node not defined in the pinned point, Softbody undefined behaviour!"));
}

TEST_F(SoftBodyTest, MovingTheNodeMovesTheBodyAndKeepsTheNodeAtIdentity) {
	SoftBody *body = cloth();
	root()->add_child(body);
	// The first frame's deferred reset to identity places the body too.
	frames(2);
	body->set_transform(Transform(Basis(), Vector3(10, 0, 0)));
	tree->flush_transform_notifications();
	EXPECT_EQ(body->get_transform(), Transform());
	EXPECT_NEAR(physics->soft_body_get_point_global_position(body->get_physics_rid(), 0).x, 10, 0.01);
	frames(1);
	EXPECT_NEAR(drawn_vertex(body, 0).x, 10, 0.1);

	// Leaving the world takes the body out of the space; the hook stays.
	root()->remove_child(body);
	EXPECT_EQ(physics->soft_body_get_space(body->get_physics_rid()), RID());
	EXPECT_TRUE(RedoruRezize::get_singleton()->is_connected("frame_pre_draw", body, "_draw_soft_mesh"));
	root()->add_child(body);
	EXPECT_EQ(physics->soft_body_get_space(body->get_physics_rid()), space());
	EXPECT_TRUE(errors.errors.empty()) << errors.last() << " in " << (errors.errors.empty() ? "" : errors.errors.back().function + " " + errors.errors.back().file + ":" + std::to_string(errors.errors.back().line));
}

TEST_F(SoftBodyTest, AReplacedMeshIsWrittenOnlyOnceTheServerSimulatesIt) {
	SoftBody *body = cloth();
	root()->add_child(body);
	frames(2);
	const Ref<ArrayMesh> other = cloth_mesh(1, 1);
	body->set_mesh(other);
	const PoolVector<uint8_t> before = RedoruRezize::get_singleton()->mesh_surface_get_array(other->get_rid(), 0);
	frames(3);
	const PoolVector<uint8_t> after = RedoruRezize::get_singleton()->mesh_surface_get_array(other->get_rid(), 0);
	ASSERT_EQ(after.size(), before.size());
	EXPECT_EQ(memcmp(after.read().ptr(), before.read().ptr(), before.size()), 0);

	// Entering a world again hands it over (not copied again): from then on it falls.
	root()->remove_child(body);
	root()->add_child(body);
	EXPECT_EQ(body->get_mesh(), Ref<Mesh>(other));
	frames(20);
	EXPECT_EQ(body->get_mesh_handler().get_mesh(), other->get_rid());
	EXPECT_LT(drawn_vertex(body, 3).y, -0.1);
	EXPECT_TRUE(errors.errors.empty()) << errors.last();
}

// The server keeps simulating the body it was given while the node shows
// another mesh: the attached pin keeps following its node, also when the
// mesh is replaced before the first frame (which still makes the node
// top-level at identity). The shown mesh is never written into.
TEST_F(SoftBodyTest, AttachedPinsFollowTheirNodeWhileAReplacedMeshWaits) {
	for (int replaced_after : { 2, 0 }) {
		SCOPED_TRACE(replaced_after);
		Spatial *holder = memnew(Spatial);
		holder->set_name("Holder");
		root()->add_child(holder);
		SoftBody *body = cloth();
		root()->add_child(body);
		body->pin_point(0, true, NodePath("../Holder"));
		frames(replaced_after);
		const Ref<ArrayMesh> other = cloth_mesh(1, 1);
		body->set_mesh(other);
		const PoolVector<uint8_t> before = RedoruRezize::get_singleton()->mesh_surface_get_array(other->get_rid(), 0);

		holder->set_transform(Transform(Basis(), Vector3(5, 1, 0)));
		frames(3);
		const Vector3 pin = physics->soft_body_get_point_global_position(body->get_physics_rid(), 0);
		EXPECT_TRUE(pin.is_equal_approx(Vector3(5, 1, 0))) << String(pin).utf8().get_data();
		EXPECT_TRUE(body->is_set_as_toplevel());
		EXPECT_EQ(body->get_transform(), Transform());
		const PoolVector<uint8_t> after = RedoruRezize::get_singleton()->mesh_surface_get_array(other->get_rid(), 0);
		ASSERT_EQ(after.size(), before.size());
		EXPECT_EQ(memcmp(after.read().ptr(), before.read().ptr(), before.size()), 0);
		EXPECT_TRUE(errors.errors.empty()) << errors.last();
		memdelete(body);
		memdelete(holder);
	}
}

TEST_F(SoftBodyTest, MeshOwnershipAndTheFrameHookConnection) {
	// Without a mesh the server gets none and no hook is connected.
	SoftBody *bare = memnew(SoftBody);
	root()->add_child(bare);
	EXPECT_FALSE(RedoruRezize::get_singleton()->is_connected("frame_pre_draw", bare, "_draw_soft_mesh"));
	bare->_draw_soft_mesh();
	EXPECT_FALSE(bare->get_mesh_handler().is_prepared());

	// Two surfaces become one; surface 0 keeps its material and its override.
	Ref<ArrayMesh> mesh = cloth_mesh(1, 1);
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, mesh->surface_get_arrays(0));
	Ref<SpatialMaterial> material, override_material;
	material.instance();
	override_material.instance();
	mesh->surface_set_material(0, material);
	SoftBody *body = memnew(SoftBody);
	body->set_mesh(mesh);
	body->set_surface_material(0, override_material);
	root()->add_child(body);
	ASSERT_NE(body->get_mesh(), Ref<Mesh>(mesh));
	EXPECT_EQ(body->get_mesh()->get_surface_count(), 1);
	EXPECT_EQ(body->get_mesh()->surface_get_material(0), Ref<Material>(material));
	EXPECT_EQ(body->get_surface_material(0), Ref<Material>(override_material));
	// The override of surface 1 has no surface left.
	EXPECT_TRUE(errors.has("Index p_surface = 1 is out of bounds (materials.size() = 1).")) << errors.last();
	errors.clear();

	// Leaving and entering again keeps one connection and copies nothing.
	const Ref<Mesh> own = body->get_mesh();
	root()->remove_child(body);
	root()->add_child(body);
	EXPECT_EQ(body->get_mesh(), own);
	List<Object::Connection> connections;
	RedoruRezize::get_singleton()->get_signal_connection_list("frame_pre_draw", &connections);
	int hooks = 0;
	for (const List<Object::Connection>::Element *E = connections.front(); E; E = E->next()) {
		hooks += E->get().target == body;
	}
	EXPECT_EQ(hooks, 1);
	EXPECT_TRUE(errors.errors.empty()) << errors.last() << " in " << (errors.errors.empty() ? "" : errors.errors.back().function + " " + errors.errors.back().file + ":" + std::to_string(errors.errors.back().line));

	// A mesh without surfaces is reported and handed over unchanged; the
	// physics server finds no surface 0 and so no index array.
	Ref<ArrayMesh> empty;
	empty.instance();
	SoftBody *hollow = memnew(SoftBody);
	hollow->set_mesh(empty);
	root()->add_child(hollow);
	EXPECT_TRUE(errors.has("Condition \"!mesh->get_surface_count()\" is true."));
	EXPECT_EQ(errors.last(), "Condition \"!(soft_mesh->surface_get_format(0) & RedoruRezize::ARRAY_FORMAT_INDEX)\" is true.");
	EXPECT_EQ(hollow->get_mesh(), Ref<Mesh>(empty));
	// Its first frame asks the rendering server for surface 0 once, and
	// every frame sends the (empty) copy back: the server reports each.
	errors.clear();
	frames(3);
	std::vector<std::string> asked;
	for (const CapturedError &e : errors.errors) {
		EXPECT_EQ(e.error.find("Index p_surface = 0 is out of bounds"), 0u) << e.error;
		asked.push_back(e.function);
	}
	const std::vector<std::string> expected = { "mesh_surface_get_format", "mesh_surface_get_array_len",
		"mesh_surface_get_array_index_len", "mesh_surface_get_array", "mesh_surface_update_region",
		"mesh_surface_update_region", "mesh_surface_update_region" };
	EXPECT_EQ(asked, expected);
	errors.clear();
}

TEST_F(SoftBodyTest, PinnedPointsAsStoredProperties) {
	SoftBody *body = memnew(SoftBody);
	const RID rid = body->get_physics_rid();
	const auto pinned = [&](int p_point) { return physics->soft_body_is_point_pinned(rid, p_point); };

	body->set("pinned_points", values({ 5, 7 }));
	EXPECT_TRUE(pinned(5));
	EXPECT_TRUE(pinned(7));
	EXPECT_EQ(body->get("pinned_points"), Variant(values({ 5, 7 })));
	ASSERT_EQ(body->get_pinned_point_count(), 2);
	EXPECT_TRUE(body->get_pinned_point(1).spatial_attachment_path.is_empty());
	EXPECT_EQ(body->get_pinned_point(1).offset, Vector3());

	body->set("attachments/0/offset", Vector3(1, 2, 3));
	body->set("attachments/0/spatial_attachment_path", NodePath("Nowhere"));
	body->set("pinned_points", values({ 5 }));
	EXPECT_FALSE(pinned(7));
	EXPECT_TRUE(pinned(5));
	EXPECT_EQ(body->get("attachments/0/offset"), Variant(Vector3(1, 2, 3)));
	EXPECT_EQ(body->get("attachments/0/spatial_attachment_path"), Variant(NodePath("Nowhere")));

	body->set("pinned_points", values({ 6 }));
	EXPECT_FALSE(pinned(5));
	EXPECT_TRUE(pinned(6));
	EXPECT_EQ(body->get("attachments/0/point_index"), Variant(6));
	EXPECT_TRUE(body->get_pinned_point(0).spatial_attachment_path.is_empty());
	EXPECT_EQ(body->get_pinned_point(0).offset, Vector3(1, 2, 3));

	// Keys this node does not answer change nothing.
	body->set("attachments/2/offset", Vector3(9, 9, 9));
	body->set("attachments/0/point_index", 11);
	body->set("attachments/0/colour", 1);
	EXPECT_EQ(body->get("pinned_points"), Variant(values({ 6 })));
	EXPECT_EQ(body->get("attachments/2/offset"), Variant());
	// The first part of a name decides: anything after "pinned_points/" is
	// still the list.
	EXPECT_EQ(body->get("pinned_points/x"), Variant(values({ 6 })));
	body->set("pinned_points/x", values({ 1, 2 }));
	EXPECT_EQ(body->get("pinned_points"), Variant(values({ 1, 2 })));
	body->set("pinned_points", values({ 6 }));

	List<PropertyInfo> list;
	body->get_property_list(&list);
	std::vector<std::string> dynamic;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		const String name = E->get().name;
		if (name == "pinned_points" || name.begins_with("attachments/")) {
			dynamic.push_back(name.utf8().get_data());
		}
	}
	EXPECT_EQ(dynamic, (std::vector<std::string>{ "pinned_points", "attachments/0/point_index", "attachments/0/spatial_attachment_path", "attachments/0/offset" }));
	memdelete(body);
}

// Out of the tree, as a scene loads, the path's offset is computed from
// global transforms that report and answer the identity; the stored offset
// arrives after the path and stays.
TEST_F(SoftBodyTest, AnAttachmentNamedOutsideTheTreeTakesTheOffsetStoredAfterIt) {
	ErrorCapture errors(true);
	SoftBody *body = memnew(SoftBody);
	Spatial *anchor = memnew(Spatial);
	anchor->set_name("Anchor");
	anchor->set_translation(Vector3(5, 0, 0));
	body->add_child(anchor);
	body->set("pinned_points", values({ 5 }));
	body->set("attachments/0/spatial_attachment_path", NodePath("Anchor"));
	EXPECT_TRUE(errors.has("Condition \"!is_inside_tree()\" is true. Returned: Transform()"));
	body->set("attachments/0/offset", Vector3(1, 2, 3));
	EXPECT_EQ(body->get_pinned_point(0).spatial_attachment_path, NodePath("Anchor"));
	EXPECT_EQ(body->get_pinned_point(0).offset, Vector3(1, 2, 3));
	memdelete(body);
}

TEST_F(SoftBodyTest, CollisionExceptionsAndTheirGuards) {
	StaticBody *wall = memnew(StaticBody);
	Area *zone = memnew(Area);
	root()->add_child(wall);
	root()->add_child(zone);
	SoftBody *body = cloth();
	root()->add_child(body);
	body->add_collision_exception_with(wall);
	body->add_collision_exception_with(zone);
	const Array exceptions = body->get_collision_exceptions();
	ASSERT_EQ(exceptions.size(), 2);
	int bodies = 0, nulls = 0;
	for (int i = 0; i < 2; i++) {
		Object *o = exceptions[i];
		bodies += o == wall;
		nulls += o == nullptr;
	}
	EXPECT_EQ(bodies, 1);
	EXPECT_EQ(nulls, 1); // the area is no physics body
	body->remove_collision_exception_with(zone);
	EXPECT_EQ(body->get_collision_exceptions().size(), 1);
	EXPECT_TRUE(errors.errors.empty()) << errors.last() << " in " << (errors.errors.empty() ? "" : errors.errors.back().function + " " + errors.errors.back().file + ":" + std::to_string(errors.errors.back().line));

	Node *plain = memnew(Node);
	root()->add_child(plain);
	struct Case {
		Node *node;
		const char *report;
	};
	const Case cases[] = {
		{ nullptr, "Parameter \"p_node\" is null." },
		{ plain, "Condition \"!collision_object\" is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.report);
		errors.clear();
		body->add_collision_exception_with(c.node);
		EXPECT_EQ(errors.last(), c.report);
		errors.clear();
		body->remove_collision_exception_with(c.node);
		EXPECT_EQ(errors.last(), c.report);
	}

	// The parent to ignore is added when the node becomes ready.
	SoftBody *child = cloth();
	child->set_parent_collision_ignore(NodePath(".."));
	wall->add_child(child);
	EXPECT_EQ(Variant(child->get_collision_exceptions()), Variant(values({ Variant(wall) })));
	errors.clear();
	SoftBody *lost = cloth();
	lost->set_parent_collision_ignore(NodePath("../Missing"));
	root()->add_child(lost);
	ASSERT_EQ(errors.errors.size(), 2u);
	EXPECT_EQ(errors.errors[1].error, "Parameter \"p_node\" is null.");
}

TEST_F(SoftBodyTest, ParametersLiveInTheServerAndCollisionBitsReachIt) {
	SoftBody *body = memnew(SoftBody);
	const RID rid = body->get_physics_rid();
	struct Case {
		const char *property;
		double initial, set;
	};
	const Case cases[] = {
		{ "simulation_precision", 5, 12 },
		{ "total_mass", 1, 3.5 },
		{ "linear_stiffness", 0.5, 0.25 },
		{ "areaAngular_stiffness", 0.5, 0.75 },
		{ "volume_stiffness", 0.5, 0.125 },
		{ "pressure_coefficient", 0, 40 },
		{ "damping_coefficient", 0.01, 0.5 },
		{ "drag_coefficient", 0, 0.5 },
		{ "pose_matching_coefficient", 0, 0.25 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.property);
		EXPECT_NEAR(double(body->get(c.property)), c.initial, 1e-6);
		body->set(c.property, c.set);
		EXPECT_NEAR(double(body->get(c.property)), c.set, 1e-6);
	}
	EXPECT_EQ(physics->soft_body_get_simulation_precision(rid), 12);
	// The server keeps a positive mass.
	body->set_total_mass(-3);
	EXPECT_EQ(body->get_total_mass(), 1.0f);

	body->set_collision_layer_bit(3, true);
	EXPECT_EQ(body->get_collision_layer(), 9u);
	EXPECT_EQ(physics->soft_body_get_collision_layer(rid), 9u);
	body->set_collision_mask_bit(0, false);
	EXPECT_EQ(physics->soft_body_get_collision_mask(rid), 0u);
	EXPECT_FALSE(body->get_collision_mask_bit(0));
	EXPECT_TRUE(body->get_collision_layer_bit(3));
	body->set("collision_mask", 6);
	EXPECT_EQ(physics->soft_body_get_collision_mask(rid), 6u);
	// A bit outside 0..31 names no bit: nothing changes and it reads false.
	for (int bit : { 32, 33, -1 }) {
		SCOPED_TRACE(bit);
		body->set_collision_layer_bit(bit, false);
		body->set_collision_mask_bit(bit, true);
		EXPECT_EQ(body->get_collision_layer(), 9u);
		EXPECT_EQ(body->get_collision_mask(), 6u);
		EXPECT_FALSE(body->get_collision_mask_bit(bit));
		EXPECT_FALSE(body->get_collision_layer_bit(bit));
	}
	errors.clear();

	// Pickability reaches the server only on a change, and only while visible.
	EXPECT_TRUE(body->is_ray_pickable());
	root()->add_child(body);
	EXPECT_FALSE(physics->soft_body_is_ray_pickable(rid));
	body->hide();
	body->set_ray_pickable(true);
	EXPECT_FALSE(physics->soft_body_is_ray_pickable(rid));
	body->show();
	EXPECT_TRUE(physics->soft_body_is_ray_pickable(rid));
}

TEST_F(SoftBodyTest, ConfigurationWarningAddsOnlyBreaks) {
	struct Case {
		bool mesh;
		real_t column;
		const char *warning;
	};
	const Case cases[] = {
		{ false, 1, "" },
		{ true, 1.06f, "" },
		{ true, 1.04f, "" },
	};
	for (const Case &c : cases) {
		SoftBody *body = memnew(SoftBody);
		if (c.mesh) {
			body->set_mesh(cloth_mesh(1, 1));
		}
		body->set_transform(Transform(Basis().scaled(Vector3(c.column, 1, 1)), Vector3()));
		EXPECT_EQ(body->get_configuration_warning(), String(c.warning));
		memdelete(body);
	}
}

} // namespace QV_TEST_UNIT

namespace QV_TEST_UNIT {

namespace {

class SoftBodyBuiltInServerTest : public Physics3DFixture {};

} // namespace

// The built-in server simulates no soft bodies: the node still takes its
// mesh copy and its frame hook. The server refuses the empty handle it gave
// the node where the node attaches itself and where it frees the body.
TEST_F(SoftBodyBuiltInServerTest, TheNodeRunsWithoutASimulation) {
	SoftBody *body = memnew(SoftBody);
	EXPECT_FALSE(body->get_physics_rid().is_valid());
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has_from("body_attach_object_instance_id", "Condition \"!body\" is true."));
	errors.clear();
	Ref<ArrayMesh> mesh = cloth_mesh(2, 1);
	body->set_mesh(mesh);
	body->set_transform(Transform(Basis(), Vector3(0, 1, 0)));
	root()->add_child(body);
	EXPECT_NE(body->get_mesh(), Ref<Mesh>(mesh));
	for (int i = 0; i < 3; i++) {
		physics_frame();
		MessageQueue::get_singleton()->flush();
		server->draw(false);
	}
	EXPECT_TRUE(body->get_mesh_handler().is_prepared());
	EXPECT_EQ(body->get_transform(), Transform());
	root()->remove_child(body);
	EXPECT_TRUE(errors.errors.empty()) << errors.last() << " in " << (errors.errors.empty() ? "" : errors.errors.back().function);
	memdelete(body);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_TRUE(errors.has_from("free", "Method failed."));
}

} // namespace QV_TEST_UNIT
