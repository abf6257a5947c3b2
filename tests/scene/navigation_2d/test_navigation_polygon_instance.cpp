// NavigationPolygonInstance: one registration with the Navigation2D above
// it (through Node2D ancestors only), placed by its relative transform and
// kept in step with its transform, resource, enabled flag and place in the
// tree. What the graph holds is read back through the closest-point owner.

#include "scene/navigation_2d/navigation_2d.h"
#include "scene/navigation_2d/navigation_polygon_instance.h"
#include "tests/scene/navigation_2d/navigation_fixture.h"
#include "tests/scene/scene_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using namespace navigation_fixture;

class NavigationPolygonInstanceTest : public SceneFixture {
protected:
	Navigation2D *nav = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		nav = memnew(Navigation2D);
		root()->add_child(nav);
	}
	NavigationPolygonInstance *instance(Node *p_parent, const Vector2 &p_pos) {
		NavigationPolygonInstance *n = memnew(NavigationPolygonInstance);
		n->set_position(p_pos);
		p_parent->add_child(n);
		return n;
	}
	// Who answers for the middle of the unit square placed at p_at.
	Object *owner_at(const Vector2 &p_at) const { return nav->get_closest_point(p_at + Vector2(0.7, 0.2)) == p_at + Vector2(0.7, 0.2) ? nav->get_closest_point_owner(p_at + Vector2(0.7, 0.2)) : nullptr; }
};

TEST_F(NavigationPolygonInstanceTest, RegistersWhileInTheTreeEnabledAndGivenAPolygon) {
	NavigationPolygonInstance *n = instance(nav, Vector2(100, 0));
	EXPECT_EQ(nav->get_closest_point_owner(Vector2()), nullptr);
	n->set_navigation_polygon(square_polygon(0, 0, 1));
	EXPECT_EQ(owner_at(Vector2(100, 0)), n);

	n->set_position(Vector2(200, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(owner_at(Vector2(200, 0)), n);
	EXPECT_EQ(owner_at(Vector2(100, 0)), nullptr);

	// Moving the Navigation2D moves nothing in its own space.
	nav->set_position(Vector2(0, 50));
	tree->flush_transform_notifications();
	EXPECT_EQ(owner_at(Vector2(200, 0)), n);

	n->set_enabled(false);
	EXPECT_EQ(nav->get_closest_point_owner(Vector2()), nullptr);
	n->set_enabled(true);
	EXPECT_EQ(owner_at(Vector2(200, 0)), n);

	// Another resource replaces the registration; none leaves none.
	n->set_navigation_polygon(square_polygon(5, 0, 1));
	EXPECT_EQ(owner_at(Vector2(205, 0)), n);
	EXPECT_EQ(owner_at(Vector2(200, 0)), nullptr);
	n->set_navigation_polygon(Ref<NavigationPolygon>());
	EXPECT_EQ(nav->get_closest_point_owner(Vector2()), nullptr);

	// Leaving the tree unregisters; a disabled node outside it only keeps
	// the flag, and entering again registers according to it.
	n->set_navigation_polygon(square_polygon(0, 0, 1));
	nav->remove_child(n);
	EXPECT_EQ(nav->get_closest_point_owner(Vector2()), nullptr);
	n->set_enabled(false);
	nav->add_child(n);
	EXPECT_EQ(nav->get_closest_point_owner(Vector2()), nullptr);
	n->set_enabled(true);
	EXPECT_EQ(owner_at(Vector2(200, 0)), n);
	EXPECT_EQ(errors.count(), 0u);
}

// The Navigation2D is found through Node2D ancestors only, and the
// registration is placed by the product of the transforms between.
TEST_F(NavigationPolygonInstanceTest, FindsTheNavigationThroughNode2DAncestors) {
	Node2D *middle = memnew(Node2D);
	middle->set_position(Vector2(10, 0));
	middle->set_scale(Vector2(2, 2));
	nav->add_child(middle);
	NavigationPolygonInstance *deep = instance(middle, Vector2(5, 5));
	deep->set_navigation_polygon(square_polygon(0, 0, 0.5));
	EXPECT_EQ(owner_at(Vector2(20, 10)), deep);

	Node *plain = memnew(Node);
	nav->add_child(plain);
	NavigationPolygonInstance *hidden = instance(plain, Vector2(300, 0));
	hidden->set_navigation_polygon(square_polygon(0, 0, 1));
	EXPECT_EQ(owner_at(Vector2(300, 0)), nullptr);

	// Its warning: one separator per missing piece after the base text,
	// which is empty here, so nothing shows; and nothing at all outside.
	EXPECT_EQ(hidden->get_configuration_warning(), "");
	NavigationPolygonInstance *loose = memnew(NavigationPolygonInstance);
	EXPECT_EQ(loose->get_configuration_warning(), "");
	memdelete(loose);
}

// "changed" of the registered resource re-registers nothing: the graph
// keeps the polygons of the last linking until the next move.
TEST_F(NavigationPolygonInstanceTest, ResourceChangesWaitForTheNextMove) {
	Ref<NavigationPolygon> np = square_polygon(0, 0, 1);
	NavigationPolygonInstance *n = instance(nav, Vector2(0, 0));
	n->set_navigation_polygon(np);
	np->add_outline(square_outline(50, 0, 1));
	np->make_polygons_from_outlines();
	EXPECT_EQ(owner_at(Vector2(0, 0)), n);
	EXPECT_EQ(owner_at(Vector2(50, 0)), nullptr);
	n->set_position(Vector2(1, 0));
	tree->flush_transform_notifications();
	EXPECT_EQ(owner_at(Vector2(51, 0)), n);
}

} // namespace

} // namespace QV_TEST_UNIT
