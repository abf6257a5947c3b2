// Soft bodies on the Bullet server: the mesh becomes nodes and faces, the
// parameters and pins survive rebuilds, only a soft world simulates, and
// collision exceptions wait for a mesh.

#include "modules/bullet/soft_body_bullet.h"
#include "scene/resources/mesh.h"
#include "servers/redoru_rezize.h"
#include "tests/modules/bullet/arrays_mesh.h"
#include "tests/modules/bullet/physics_servers_fixture.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"

#include <BulletSoftBody/btSoftBody.h>

#include <vector>

namespace QV_TEST_UNIT {

using bullet_test_meshes::ArraysMesh;

typedef PhysicsServer PS;


// A unit quad in the xz plane, its two triangles given by separate corner
// copies (six vertices, four positions), and a trailing vertex no
// triangle uses.
Ref<ArraysMesh> quad_mesh() {
	const std::vector<Vector3> v = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 0), Vector3(1, 0, 1), Vector3(0, 0, 1), Vector3(5, 5, 5) };
	return memnew(ArraysMesh(v, { 0, 1, 2, 3, 4, 5 }));
}

class BulletSoftBody : public ::testing::Test {
protected:
	ServerWorld3D w{ "Bullet" };
	RID soft;

	void SetUp() override {
		soft = w.server->soft_body_create();
		w.own(soft);
	}
	SoftBodyBullet *body() { return static_cast<BulletPhysicsServer *>(w.server)->get_soft_body_owner()->get_or_null(soft); }
};

TEST_F(BulletSoftBody, AMeshBecomesMergedNodesReversedFacesAndBendingLinks) {
	w.server->soft_body_set_mesh(soft, quad_mesh());
	btSoftBody *bt = body()->get_bt_soft_body();
	ASSERT_NE(bt, nullptr);
	EXPECT_EQ(bt->m_nodes.size(), 4);
	EXPECT_EQ(bt->m_faces.size(), 2);
	int bending = 0;
	for (int i = 0; i < bt->m_links.size(); i++) {
		bending += bt->m_links[i].m_bbending ? 1 : 0;
	}
	EXPECT_EQ(bt->m_links.size() - bending, 5); // four sides and the diagonal
	EXPECT_EQ(bending, 1); // the two corners off the diagonal
	// Triangle (0, 1, 2) is built as (2, 1, 0).
	EXPECT_EQ(bt->m_faces[0].m_n[0], &bt->m_nodes[2]);
	EXPECT_EQ(bt->m_faces[0].m_n[2], &bt->m_nodes[0]);
	EXPECT_EQ(w.server->soft_body_get_point_offset(soft, 6), Vector3(5, 5, 5));
	EXPECT_EQ(w.server->soft_body_get_point_offset(soft, 7), Vector3());
}

TEST_F(BulletSoftBody, ParametersAndPinsOutliveRebuilds) {
	EXPECT_EQ(w.server->soft_body_get_linear_stiffness(soft), 0.5);
	w.server->soft_body_set_total_mass(soft, -3);
	EXPECT_EQ(w.server->soft_body_get_total_mass(soft), 1.0);
	w.server->soft_body_set_linear_stiffness(soft, 0.25);
	w.server->soft_body_set_simulation_precision(soft, 9);
	w.server->soft_body_pin_point(soft, 2, true);
	w.server->soft_body_pin_point(soft, 2, true);
	EXPECT_TRUE(w.server->soft_body_is_point_pinned(soft, 2));
	EXPECT_FALSE(w.server->soft_body_is_point_pinned(soft, 3));

	w.server->soft_body_set_mesh(soft, quad_mesh());
	btSoftBody *bt = body()->get_bt_soft_body();
	ASSERT_NE(bt, nullptr);
	EXPECT_EQ(bt->m_cfg.piterations, 9);
	EXPECT_EQ(bt->m_nodes[2].m_im, 0);
	EXPECT_TRUE(w.server->soft_body_is_point_pinned(soft, 2));
	EXPECT_FALSE(w.server->soft_body_is_point_pinned(soft, 1));
	EXPECT_EQ(bt->m_materials[bt->m_materials.size() - 1]->m_kLST, 0.25);

	w.server->soft_body_pin_point(soft, 2, false);
	EXPECT_EQ(bt->m_nodes[2].m_im, 1);
	w.server->soft_body_pin_point(soft, 0, true);
	EXPECT_TRUE(w.server->soft_body_is_point_pinned(soft, 0));
	EXPECT_FALSE(w.server->soft_body_is_point_pinned(soft, 2));
	w.server->soft_body_remove_all_pinned_points(soft);
	EXPECT_FALSE(w.server->soft_body_is_point_pinned(soft, 0));

	// A point the body has no node for is refused, whatever the operation.
	ErrorCapture errors(true);
	const int nodes = body()->get_node_count();
	for (int point : { -1, nodes, nodes + 100 }) {
		SCOPED_TRACE(point);
		errors.clear();
		EXPECT_EQ(w.server->soft_body_get_point_global_position(soft, point), Vector3());
		w.server->soft_body_move_point(soft, point, Vector3(1, 2, 3));
		w.server->soft_body_pin_point(soft, point, true);
		EXPECT_FALSE(w.server->soft_body_is_point_pinned(soft, point));
		EXPECT_EQ(errors.count(), 4u);
		EXPECT_EQ(errors.errors.back().message, "The soft body has no node " + std::to_string(point) + ".");
	}
}

// A pin list the allocator will not let grow refuses the pin with the
// list's report and keeps the pins it had; the same pin holds once memory
// is back. Without a mesh the list alone says which points are pinned. The
// address-space room is too small for a block past the sanitizer's small
// ones, which the list needs after some sixteen thousand pins.
TEST_F(BulletSoftBody, APinListThatCannotGrowRefusesThePin) {
	// The cap clears the few megabytes of pools a Bullet world starts with.
	if (!in_allocation_capped_child("BulletSoftBody.APinListThatCannotGrowRefusesThePin", 16)) {
		return;
	}
	ErrorCapture errors;
	int refused = 0;
	{
		AddressSpaceRoom room = room_from_live_blocks(128 << 10);
		for (; errors.count() == 0 && refused < (1 << 16); refused++) {
			w.server->soft_body_pin_point(soft, refused, true);
		}
		refused--;
	}
	ASSERT_TRUE(errors.has_from("push_back", "Condition \"err\" is true. Returned: true"));
	EXPECT_FALSE(w.server->soft_body_is_point_pinned(soft, refused));
	EXPECT_TRUE(w.server->soft_body_is_point_pinned(soft, 0));
	EXPECT_TRUE(w.server->soft_body_is_point_pinned(soft, refused - 1));

	w.server->soft_body_pin_point(soft, refused, true);
	EXPECT_TRUE(w.server->soft_body_is_point_pinned(soft, refused));
	w.server->soft_body_pin_point(soft, 0, false);
	EXPECT_FALSE(w.server->soft_body_is_point_pinned(soft, 0));
	w.server->soft_body_remove_all_pinned_points(soft);
	EXPECT_FALSE(w.server->soft_body_is_point_pinned(soft, refused));
	end_allocation_capped_body();
}

TEST_F(BulletSoftBody, OnlyASoftWorldSimulatesIt) {
	ErrorCapture errors(true);
	w.server->soft_body_set_mesh(soft, quad_mesh());
	w.server->soft_body_pin_point(soft, 0, true);
	w.server->soft_body_set_transform(soft, Transform(Basis(), Vector3(0, 5, 0)));
	w.server->soft_body_set_space(soft, w.space);
	EXPECT_EQ(w.server->soft_body_get_point_global_position(soft, 1), Vector3(1, 5, 0));
	w.run(30);
	EXPECT_EQ(w.server->soft_body_get_point_global_position(soft, 0), Vector3(0, 5, 0)) << "pinned";
	EXPECT_LT(w.server->soft_body_get_point_global_position(soft, 2).y, 4.9);
	// A handle that names no space looks up to none: the body leaves its space.
	const RID not_a_space = w.server->body_create(PS::BODY_MODE_RIGID);
	w.own(not_a_space);
	errors.clear();
	w.server->soft_body_set_space(soft, not_a_space);
	EXPECT_EQ(w.server->soft_body_get_space(soft), RID());
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	w.server->soft_body_set_space(soft, w.space);

	ProjectSettings::get_singleton()->set("physics/3d/active_soft_world", false);
	const RID plain = w.server->space_create();
	ProjectSettings::get_singleton()->set("physics/3d/active_soft_world", true);
	w.own(plain);
	w.server->space_set_active(plain, true);
	errors.clear();
	w.server->soft_body_set_space(soft, plain);
	EXPECT_EQ(errors.last(), "Condition \"!is_using_soft_world()\" is true.");
	const Vector3 before = w.server->soft_body_get_point_global_position(soft, 2);
	w.run(10);
	EXPECT_EQ(w.server->soft_body_get_point_global_position(soft, 2), before);
}

// Without a mesh there is no Bullet body to hold an exception: adding and
// removing one are refused with a report and change nothing.
// Exceptions made before the soft body has a mesh are kept, and act on the
// Bullet object the mesh builds (and on the one a new mesh rebuilds).
TEST_F(BulletSoftBody, CollisionExceptionsMadeBeforeTheMeshAreKept) {
	ErrorCapture errors(true);
	const RID other = w.server->body_create(PS::BODY_MODE_RIGID);
	w.own(other);
	const RID gone = w.server->body_create(PS::BODY_MODE_RIGID);
	w.own(gone);
	const auto exceptions = [this]() {
		List<RID> list;
		w.server->soft_body_get_collision_exceptions(soft, &list);
		return list.size();
	};
	const btCollisionObject *other_bt = static_cast<BulletPhysicsServer *>(w.server)->get_rigid_body_owner()->get_or_null(other)->get_bt_collision_object();
	const btCollisionObject *gone_bt = static_cast<BulletPhysicsServer *>(w.server)->get_rigid_body_owner()->get_or_null(gone)->get_bt_collision_object();
	w.server->soft_body_add_collision_exception(soft, other);
	w.server->soft_body_add_collision_exception(soft, gone);
	w.server->soft_body_remove_collision_exception(soft, gone);
	EXPECT_EQ(exceptions(), 1);

	for (int build = 0; build < 2; build++) {
		SCOPED_TRACE(build);
		w.server->soft_body_set_mesh(soft, quad_mesh());
		btSoftBody *bt = body()->get_bt_soft_body();
		ASSERT_NE(bt, nullptr);
		EXPECT_FALSE(bt->checkCollideWith(other_bt));
		EXPECT_TRUE(bt->checkCollideWith(gone_bt));
	}
	w.server->soft_body_remove_collision_exception(soft, other);
	EXPECT_EQ(exceptions(), 0);
	EXPECT_TRUE(body()->get_bt_soft_body()->checkCollideWith(other_bt));
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// A strip of 5000 distinct positions (past the 4096 a soft body once held)
// becomes a body of as many nodes.
TEST_F(BulletSoftBody, AMeshOfManyPositionsBecomesABodyOfAsManyNodes) {
	std::vector<Vector3> points;
	std::vector<int> triangles;
	for (int i = 0; i < 5000; i++) {
		points.push_back(Vector3(real_t(i / 2), 0, real_t(i % 2)));
		if (i >= 2) {
			triangles.insert(triangles.end(), { i - 2, i - 1, i });
		}
	}
	ErrorCapture errors(true);
	w.server->soft_body_set_mesh(soft, memnew(ArraysMesh(points, triangles)));
	EXPECT_EQ(errors.count(), 0u);
	ASSERT_NE(body()->get_bt_soft_body(), nullptr);
	EXPECT_EQ(body()->get_node_count(), 5000);
}

TEST_F(BulletSoftBody, MeshesThatCannotBeSimulatedAreRefused) {
	ErrorCapture errors(true);
	w.server->soft_body_set_mesh(soft, quad_mesh());
	btSoftBody *before = body()->get_bt_soft_body();
	struct Case {
		const char *what;
		Ref<ArraysMesh> mesh;
		const char *error; // null where the report is this server's own
	};
	// 46341 distinct positions with a triangle on the last: one node more than
	// a soft body holds, and the square of the count passes the int range.
	// The refusal comes before any build.
	std::vector<Vector3> fan_points;
	for (int i = 0; i < 46341; i++) {
		fan_points.push_back(Vector3(real_t(i), 0, real_t(i % 2)));
	}
	const Case cases[] = {
		{ "more nodes than a soft body holds", memnew(ArraysMesh(fan_points, { 0, 1, 46340 })),
				"Condition \"node_count > max_nodes\" is true." },
		{ "no index array", memnew(ArraysMesh({ Vector3(), Vector3(1, 0, 0), Vector3(0, 0, 1) }, {})),
				"Condition \"!(soft_mesh->surface_get_format(0) & RedoruRezize::ARRAY_FORMAT_INDEX)\" is true." },
		{ "an index past the vertices", memnew(ArraysMesh({ Vector3(), Vector3(1, 0, 0), Vector3(0, 0, 1) }, { 0, 1, 9 })), nullptr },
		{ "no triangle", memnew(ArraysMesh({ Vector3(), Vector3(1, 0, 0) }, { 0, 1 })), nullptr },
	};
	for (const Case &c : cases) {
		errors.clear();
		w.server->soft_body_set_mesh(soft, c.mesh);
		EXPECT_EQ(errors.count(), 1u) << c.what;
		if (c.error) {
			EXPECT_EQ(errors.last(), c.error) << c.what;
		}
		EXPECT_EQ(body()->get_bt_soft_body(), before) << c.what;
	}
	// Positions no triangle reaches make no node: the same points with one
	// triangle on the first three build a body of three nodes.
	errors.clear();
	w.server->soft_body_set_mesh(soft, memnew(ArraysMesh(fan_points, { 0, 1, 2 })));
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	ASSERT_NE(body()->get_bt_soft_body(), nullptr);
	EXPECT_EQ(body()->get_node_count(), 3);

	// The exception list and the write-back handler are written through: a
	// null one is reported, not followed.
	errors.clear();
	w.server->soft_body_get_collision_exceptions(soft, nullptr);
	w.server->soft_body_update_visual_server(soft, nullptr);
	ASSERT_EQ(errors.count(), 2u);
	EXPECT_EQ(errors.errors[0].error, "Parameter \"p_exceptions\" is null.");
	EXPECT_EQ(errors.errors[1].error, "Parameter \"p_handler\" is null.");

	w.server->soft_body_set_mesh(soft, Ref<Reference>());
	EXPECT_EQ(body()->get_bt_soft_body(), nullptr);
	EXPECT_EQ(w.server->soft_body_get_point_global_position(soft, 0), Vector3());
}

} // namespace QV_TEST_UNIT
