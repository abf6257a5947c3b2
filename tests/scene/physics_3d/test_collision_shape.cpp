// The collision shape node over the real built-in server: its shape owner
// following the parent, the shape, transform and disabled flag reaching the
// server, a convex shape taken from sibling meshes, the debug outline child
// and the configuration advice.

#include "core/object/object_connection.h"
#include "scene/3d/mesh_instance.h"
#include "scene/physics_3d/collision_shape.h"
#include "scene/physics_3d/physics_body.h"
#include "scene/physics_3d/rigid_body.h"
#include "scene/resources/polygon_shapes_3d.h"
#include "scene/resources/primitive_meshes.h"
#include "tests/scene/physics_3d/physics_3d_fixture.h"
#include "tests/scene/physics_3d/warning_script.h"
#include "tests/support/test_os.h"

namespace QV_TEST_UNIT {

namespace {

class CollisionShapeTest : public Physics3DFixture {
protected:
	static std::vector<int> owners(CollisionObject *p_object) {
		std::vector<int> out;
		const Array a = p_object->call("get_shape_owners");
		for (int i = 0; i < a.size(); i++) {
			out.push_back(a[i]);
		}
		return out;
	}
};

TEST_F(CollisionShapeTest, OwnerFollowsTheParent) {
	Spatial *plain = memnew(Spatial);
	root()->add_child(plain);
	CollisionShape *node = memnew(CollisionShape);
	const Ref<BoxShape> box = box_shape();
	node->set_shape(box);
	node->set_transform(Transform(Basis(), Vector3(5, 6, 7)));
	node->set_disabled(true);
	plain->add_child(node);

	// Outside the tree: the owner comes at parenting, with shape, transform
	// and flag.
	StaticBody *body = memnew(StaticBody);
	const uint32_t other = body->create_shape_owner(body);
	body->shape_owner_add_shape(other, box_shape());
	plain->remove_child(node);
	body->add_child(node);
	const RID rid = body->get_rid();
	EXPECT_EQ(owners(body), (std::vector<int>{ 0, 1 }));
	EXPECT_EQ(body->shape_owner_get_owner(1), node);
	EXPECT_EQ(physics->body_get_shape(rid, 1), box->get_rid());
	EXPECT_EQ(physics->body_get_shape_transform(rid, 1).origin, Vector3(5, 6, 7));
	EXPECT_TRUE(body->is_shape_owner_disabled(1));
	root()->add_child(body);

	// A move sends the local transform, never the global one.
	body->set_transform(Transform(Basis(), Vector3(100, 0, 0)));
	node->set_transform(Transform(Basis(), Vector3(8, 9, 10)));
	EXPECT_EQ(physics->body_get_shape_transform(rid, 1).origin, Vector3(8, 9, 10));
	node->set_disabled(false);
	EXPECT_FALSE(body->is_shape_owner_disabled(1));

	// The same shape again moves to the end; null empties the owner.
	node->set_shape(box);
	EXPECT_EQ(body->shape_owner_get_shape_index(1, 0), 1);
	node->set_shape(Ref<Shape>());
	EXPECT_EQ(body->shape_owner_get_shape_count(1), 0);
	EXPECT_EQ(physics->body_get_shape_count(rid), 1);
	node->set_shape(box);
	EXPECT_EQ(physics->body_get_shape(rid, 1), box->get_rid());

	// Leaving the parent removes the owner and its server shape.
	body->remove_child(node);
	EXPECT_EQ(owners(body), (std::vector<int>{ 0 }));
	EXPECT_EQ(physics->body_get_shape_count(rid), 1);
	node->set_disabled(true); // reaches nobody
	EXPECT_FALSE(body->is_shape_owner_disabled(0));
	EXPECT_EQ(errors.count(), 0u);
	memdelete(node);
}

// Setting the same shape twice keeps one connection; the shape updates its
// own server data; a freed node leaves the shape unconnected.
TEST_F(CollisionShapeTest, ShapeChangesReachTheOwner) {
	StaticBody *body = memnew(StaticBody);
	CollisionShape *node = memnew(CollisionShape);
	const Ref<BoxShape> box = box_shape();
	node->set_shape(box);
	node->set_shape(box);
	body->add_child(node);
	List<Object::Connection> connections;
	box->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 1);
	box->set_extents(Vector3(2, 3, 4));
	EXPECT_EQ(Vector3(physics->shape_get_data(box->get_rid())), Vector3(2, 3, 4));
	memdelete(body);
	connections.clear();
	box->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 0);
}

TEST_F(CollisionShapeTest, ConvexShapeFromTheLastSiblingMesh) {
	Spatial *holder = memnew(Spatial);
	CollisionShape *node = memnew(CollisionShape);
	node->make_convex_from_brothers(); // no parent: nothing
	holder->add_child(node);
	node->make_convex_from_brothers(); // no sibling mesh: nothing
	EXPECT_TRUE(node->get_shape().is_null());
	for (real_t size : { 2.0f, 4.0f }) {
		Ref<CubeMesh> cube;
		cube.instance();
		cube->set_size(Vector3(size, size, size));
		MeshInstance *mi = memnew(MeshInstance);
		mi->set_mesh(cube);
		holder->add_child(mi);
	}
	holder->add_child(memnew(MeshInstance)); // without a mesh: skipped
	node->make_convex_from_brothers();
	const Ref<ConvexPolygonShape> convex = node->get_shape();
	ASSERT_TRUE(convex.is_valid());
	real_t extent = 0;
	const PoolVector<Vector3> points = convex->get_points();
	for (int i = 0; i < points.size(); i++) {
		extent = MAX(extent, points[i].x);
	}
	EXPECT_FLOAT_EQ(extent, 2.0f);
	memdelete(holder);
}

// The outline child is made only on request and replaced at the next one;
// nodes sharing a shape share its mesh.
TEST_F(CollisionShapeTest, DebugShapeChild) {
	CollisionShape *a = memnew(CollisionShape);
	CollisionShape *b = memnew(CollisionShape);
	root()->add_child(a);
	root()->add_child(b);
	a->_update_debug_shape();
	EXPECT_EQ(a->get_child_count(), 0);
	const Ref<BoxShape> box = box_shape();
	a->set_shape(box);
	b->set_shape(box);
	EXPECT_EQ(a->get_child_count(), 0);
	a->_update_debug_shape();
	b->_update_debug_shape();
	ASSERT_EQ(a->get_child_count(), 1);
	MeshInstance *first = Object::cast_to<MeshInstance>(a->get_child(0));
	ASSERT_TRUE(first);
	EXPECT_EQ(first->get_mesh(), Object::cast_to<MeshInstance>(b->get_child(0))->get_mesh());
	EXPECT_EQ(first->get_mesh()->get_surface_count(), 1);
	// A child freed by other hands is not touched again.
	memdelete(first);
	a->_update_debug_shape();
	a->set_shape(Ref<Shape>());
	a->_update_debug_shape(); // queues the last child's deletion
	EXPECT_EQ(a->get_child_count(), 1);
	frame();
	EXPECT_EQ(a->get_child_count(), 0);
}

// The outline a shape builds while a scene tree runs carries the tree's
// debug material, whoever asks for it; under another main loop it has none.
TEST_F(CollisionShapeTest, TheOutlineCarriesTheTreesDebugMaterial) {
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	struct Restore {
		TestOS *os;
		MainLoop *before;
		~Restore() { os->main_loop = before; }
	} restore{ os, os->main_loop };
	os->main_loop = nullptr;
	EXPECT_TRUE(box_shape()->get_debug_collision_mesh()->surface_get_material(0).is_null());
	os->main_loop = tree;
	const Ref<ArrayMesh> mesh = box_shape()->get_debug_collision_mesh();
	ASSERT_TRUE(mesh->surface_get_material(0).is_valid());
	EXPECT_EQ(Ref<Resource>(mesh->surface_get_material(0)), tree->get_debug_collision_material());
}

TEST_F(CollisionShapeTest, ConfigurationAdviceSeparators) {
	CollisionShape *node = memnew(CollisionShape);
	EXPECT_EQ(node->get_configuration_warning(), String());
	StaticBody *body = memnew(StaticBody);
	body->add_child(node);
	Ref<PlaneShape> plane;
	plane.instance();
	node->set_shape(plane);
	EXPECT_EQ(node->get_configuration_warning(), String());
	memdelete(body);
}

// With a warning of the node's own every failing check shows as one break.
TEST_F(CollisionShapeTest, EachFailingCheckAddsABreak) {
	enum Parent {
		NONE,
		SPATIAL,
		STATIC,
		RIGID,
	};
	enum Kind {
		NO_SHAPE,
		BOX,
		PLANE,
		MESH,
	};
	struct Case {
		Parent parent;
		RigidBody::Mode mode;
		Kind shape;
		const char *warning;
	};
	const Case cases[] = {
		{ NONE, RigidBody::MODE_RIGID, NO_SHAPE, "w\n\n\n\n" },
		{ SPATIAL, RigidBody::MODE_RIGID, MESH, "w\n\n" },
		{ STATIC, RigidBody::MODE_RIGID, BOX, "w" },
		{ STATIC, RigidBody::MODE_RIGID, NO_SHAPE, "w\n\n" },
		{ STATIC, RigidBody::MODE_RIGID, MESH, "w" },
		{ STATIC, RigidBody::MODE_RIGID, PLANE, "w\n\n" },
		// A triangle mesh gives a moving rigid body no mass.
		{ RIGID, RigidBody::MODE_RIGID, MESH, "w\n\n" },
		{ RIGID, RigidBody::MODE_CHARACTER, MESH, "w\n\n" },
		{ RIGID, RigidBody::MODE_KINEMATIC, MESH, "w\n\n" },
		{ RIGID, RigidBody::MODE_STATIC, MESH, "w" },
		{ RIGID, RigidBody::MODE_RIGID, BOX, "w" },
		{ RIGID, RigidBody::MODE_RIGID, PLANE, "w\n\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(&c - cases);
		Node *parent = nullptr;
		if (c.parent == SPATIAL) {
			parent = memnew(Spatial);
		} else if (c.parent == STATIC) {
			parent = memnew(StaticBody);
		} else if (c.parent == RIGID) {
			RigidBody *body = memnew(RigidBody);
			body->set_mode(c.mode);
			parent = body;
		}
		CollisionShape *node = memnew(CollisionShape);
		give_warning(node, "w");
		if (c.shape == BOX) {
			node->set_shape(box_shape());
		} else if (c.shape == PLANE) {
			node->set_shape(Ref<Shape>(memnew(PlaneShape)));
		} else if (c.shape == MESH) {
			node->set_shape(Ref<Shape>(memnew(ConcavePolygonShape)));
		}
		if (parent) {
			parent->add_child(node);
		}
		EXPECT_EQ(std::string(node->get_configuration_warning().utf8().get_data()), c.warning);
		memdelete(parent ? parent : node);
	}
}

} // namespace

} // namespace QV_TEST_UNIT
