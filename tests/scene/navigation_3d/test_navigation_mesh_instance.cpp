// NavigationMeshInstance: registering with the Navigation found through
// Spatial parents, placed relative to it and moved with the node, and
// withdrawn when disabled, given another mesh or taken out of the tree.

#include "scene/navigation_3d/navigation_mesh_instance.h"

#include "scene/navigation_3d/navigation.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/support/error_capture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

Ref<NavigationMesh> unit_square() {
	Ref<NavigationMesh> nm;
	nm.instance();
	PoolVector<Vector3> v;
	v.push_back(Vector3(0, 0, 0));
	v.push_back(Vector3(0, 0, 1));
	v.push_back(Vector3(1, 0, 1));
	v.push_back(Vector3(1, 0, 0));
	nm->set_vertices(v);
	Vector<int> idx;
	for (int i = 0; i < 4; i++) {
		idx.push_back(i);
	}
	nm->add_polygon(idx);
	return nm;
}

class NavigationMeshInstanceTest : public SpatialFixture {
protected:
	Navigation *nav = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		nav = memnew(Navigation);
		nav->set_translation(Vector3(100, 0, 0)); // the graph is in its own space
		root()->add_child(nav);
	}
	// Where the graph places the square's corner nearest to (-50, 0, -50).
	Vector3 corner() { return nav->get_closest_point(Vector3(-50, 0, -50)); }
	Object *owner_at(const Vector3 &p_point) { return nav->get_closest_point_owner(p_point); }
};

} // namespace

TEST_F(NavigationMeshInstanceTest, RegistersRelativeToItsNavigation) {
	NavigationMeshInstance *fresh = memnew(NavigationMeshInstance);
	EXPECT_TRUE(fresh->is_enabled());
	EXPECT_TRUE(fresh->get_navigation_mesh().is_null());
	EXPECT_EQ(fresh->get_configuration_warning(), "");
	memdelete(fresh);

	Spatial *holder = memnew(Spatial);
	holder->set_translation(Vector3(2, 0, 0));
	nav->add_child(holder);
	NavigationMeshInstance *inst = memnew(NavigationMeshInstance);
	inst->set_translation(Vector3(0, 0, 3));
	inst->set_navigation_mesh(unit_square());
	holder->add_child(inst);
	EXPECT_EQ(corner(), Vector3(2, 0, 3));
	EXPECT_EQ(owner_at(Vector3(2.5f, 0, 3.5f)), inst);

	// Moving the node or its parent moves the registration; moving the
	// Navigation does not.
	holder->set_translation(Vector3(4, 0, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(corner(), Vector3(4, 0, 3));
	nav->set_translation(Vector3(-7, 0, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(corner(), Vector3(4, 0, 3));

	struct Case {
		const char *what;
		std::function<void()> change;
		bool registered;
	};
	const Case cases[] = {
		{ "disabled", [&] { inst->set_enabled(false); }, false },
		{ "enabled again", [&] { inst->set_enabled(true); }, true },
		{ "no mesh", [&] { inst->set_navigation_mesh(Ref<NavigationMesh>()); }, false },
		{ "another mesh", [&] { inst->set_navigation_mesh(unit_square()); }, true },
		{ "out of the tree", [&] { holder->remove_child(inst); }, false },
		{ "disabled outside, then back", [&] { inst->set_enabled(false); holder->add_child(inst); }, false },
		{ "enabled inside", [&] { inst->set_enabled(true); }, true },
	};
	for (const Case &c : cases) {
		c.change();
		EXPECT_EQ(owner_at(Vector3(4.5f, 0, 3.5f)) == inst, c.registered) << c.what;
	}
}

// The search stops at the first parent that is not a Spatial; a mesh
// without vertices registers but never links.
TEST_F(NavigationMeshInstanceTest, WhereNoNavigationIsFound) {
	Node *plain = memnew(Node);
	nav->add_child(plain);
	NavigationMeshInstance *inst = memnew(NavigationMeshInstance);
	inst->set_navigation_mesh(unit_square());
	plain->add_child(inst);
	EXPECT_EQ(owner_at(Vector3(0.5f, 0, 0.5f)), nullptr);

	NavigationMeshInstance *empty = memnew(NavigationMeshInstance);
	Ref<NavigationMesh> nothing;
	nothing.instance();
	empty->set_navigation_mesh(nothing);
	nav->add_child(empty);
	ErrorCapture errs;
	nav->remove_child(empty);
	EXPECT_TRUE(errs.has("Condition \"!nm.linked\" is true."));
	memdelete(empty);
}

} // namespace QV_TEST_UNIT
