// Listener: the viewport's one current listener (the first to enter, one
// asked to be, the successor when it leaves or is cleared), the "current"
// property and the listener transform.

#include "scene/3d/listener.h"
#include "scene/main/viewport.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

class ListenerTest : public SpatialFixture {
protected:
	Listener *listener(Node *p_parent = nullptr) {
		Listener *l = memnew(Listener);
		if (p_parent) {
			p_parent->add_child(l);
		}
		return l;
	}
};

} // namespace

TEST_F(ListenerTest, TheViewportKeepsOneCurrentListener) {
	Listener *a = listener(root());
	EXPECT_EQ(root()->get_listener(), a); // alone: current without asking
	EXPECT_EQ(a->get("current"), Variant(true));
	Listener *b = listener(root());
	EXPECT_EQ(root()->get_listener(), a);

	// Asked outside the tree: nothing moves until it enters, then it takes over.
	Listener *c = listener();
	c->make_current();
	EXPECT_TRUE(c->is_current());
	EXPECT_EQ(root()->get_listener(), a);
	root()->add_child(c);
	EXPECT_EQ(root()->get_listener(), c);
	EXPECT_FALSE(a->is_current());

	// Leaving hands over; coming back reclaims.
	root()->remove_child(c);
	EXPECT_TRUE(root()->get_listener() == a || root()->get_listener() == b);
	EXPECT_TRUE(c->is_current());
	root()->add_child(c);
	EXPECT_EQ(root()->get_listener(), c);

	// Clearing one that is not current leaves the viewport's choice alone;
	// clearing the current one picks the lowest address still in the tree.
	b->clear_current();
	EXPECT_EQ(root()->get_listener(), c);
	c->clear_current();
	EXPECT_EQ(root()->get_listener(), a < b ? a : b);
	memdelete(c);
	memdelete(b);
	memdelete(a);
	EXPECT_EQ(root()->get_listener(), nullptr);
}

TEST_F(ListenerTest, TheCurrentPropertyTakesAnyTruthValue) {
	Listener *a = listener(root());
	Listener *b = listener(root());
	const Variant truthy[] = { true, 3, "yes" };
	const Variant falsy[] = { false, 0, Variant(), "" };
	for (const Variant &v : truthy) {
		a->make_current();
		b->set("current", v);
		EXPECT_EQ(root()->get_listener(), b) << String(v).utf8().get_data();
	}
	for (const Variant &v : falsy) {
		b->make_current();
		b->set("current", v);
		EXPECT_EQ(root()->get_listener(), a) << String(v).utf8().get_data();
	}
	bool listed = false;
	List<PropertyInfo> props;
	a->get_property_list(&props);
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		listed = listed || (E->get().name == "current" && E->get().type == Variant::BOOL);
	}
	EXPECT_TRUE(listed);
	memdelete(b);
	memdelete(a);
}

TEST_F(ListenerTest, ListenerTransformDropsScaleAndShear) {
	Listener *l = listener(root());
	Basis skew(Vector3(2, 0, 0), Vector3(1, 3, 0), Vector3(0, 0, 0.5f));
	l->set_global_transform(Transform(skew, Vector3(4, 5, 6)));
	const Transform t = l->get_listener_transform();
	EXPECT_EQ(t.origin, Vector3(4, 5, 6));
	const Basis should_be_identity = t.basis * t.basis.transposed();
	EXPECT_TRUE(should_be_identity.is_equal_approx(Basis()));
	EXPECT_NEAR(t.basis.determinant(), 1, 1e-5);
	memdelete(l);
}

} // namespace QV_TEST_UNIT
