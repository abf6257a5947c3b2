// Spatial: the three caches over the local transform, the coalesced
// transform notifications and their order, top-level mode, disabled scale,
// visibility propagation, worlds on entering and leaving, reparenting, and
// the transform operations with their notification counts.

#include "core/math/math_funcs.h"
#include "scene/resources/world.h"
#include "tests/scene/3d/spatial_fixture.h"

namespace QV_TEST_UNIT {

namespace {

const float PI = Math_PI;

bool near(const Vector3 &p_a, const Vector3 &p_b, float p_eps = 1e-5f) {
	return (p_a - p_b).length() <= p_eps;
}

bool near(const Transform &p_a, const Transform &p_b, float p_eps = 1e-5f) {
	for (int i = 0; i < 3; i++) {
		if (!near(p_a.basis.get_axis(i), p_b.basis.get_axis(i), p_eps)) {
			return false;
		}
	}
	return near(p_a.origin, p_b.origin, p_eps);
}

std::vector<std::string> log_of(const std::string &p_what) {
	return scene_log_with(":" + p_what);
}

class SpatialTest : public SpatialFixture {};

} // namespace

TEST_F(SpatialTest, CachesKeepWhatWasWrittenLast) {
	LogSpatial *s = spatial(nullptr, "s");
	EXPECT_EQ(s->get_transform(), Transform());
	EXPECT_EQ(s->get_rotation(), Vector3());
	EXPECT_EQ(s->get_scale(), Vector3(1, 1, 1));
	EXPECT_TRUE(s->is_visible());
	EXPECT_FALSE(s->is_transform_notification_enabled());
	EXPECT_FALSE(s->is_local_transform_notification_enabled());
	EXPECT_FALSE(s->is_set_as_toplevel());
	EXPECT_FALSE(s->is_scale_disabled());

	// A whole transform replaces a pending rotation; reading the rotation
	// then decomposes the new basis.
	Basis rotated_scaled;
	rotated_scaled.set_euler_scale(Vector3(0, 0.5f, 0), Vector3(2, 3, 4));
	const Transform t(rotated_scaled, Vector3(1, 2, 3));
	s->set_rotation(Vector3(0.3f, 0, 0));
	s->set_transform(t);
	EXPECT_EQ(s->get_transform(), t);
	EXPECT_TRUE(near(s->get_rotation(), Vector3(0, 0.5f, 0)));
	EXPECT_TRUE(near(s->get_scale(), Vector3(2, 3, 4)));

	// Writing the scale right after a whole transform keeps its rotation.
	s->set_transform(t);
	s->set_scale(Vector3(1, 1, 1));
	EXPECT_TRUE(near(s->get_transform(), Transform(Basis(Vector3(0, 1, 0), 0.5f), Vector3(1, 2, 3))));

	// The origin is kept apart from the basis that rotation rebuilds.
	s->set_rotation(Vector3(0, 0, PI / 2));
	s->set_translation(Vector3(5, 6, 7));
	EXPECT_TRUE(near(s->get_transform(), Transform(Basis(Vector3(0, 0, 1), PI / 2), Vector3(5, 6, 7))));

	// Outside the tree the global transform reports and is the identity.
	errors.clear();
	EXPECT_EQ(s->get_global_transform(), Transform());
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_tree()\" is true. Returned: Transform()");
	memdelete(s);
}

TEST_F(SpatialTest, MovesBetweenFlushesCostOneNotificationEach) {
	LogSpatial *p = spatial(root(), "p");
	LogSpatial *a = spatial(p, "a");
	LogSpatial *b = spatial(p, "b");
	LogSpatial *c = spatial(p, "c");
	a->set_notify_transform(true);
	b->set_notify_transform(true);
	b->set_ignore_transform_notification(true);
	flush();
	scene_log().clear();

	for (int i = 1; i <= 3; i++) {
		p->set_translation(Vector3(i, 0, 0));
	}
	flush();
	EXPECT_EQ(log_of("TRANSFORM"), std::vector<std::string>({ "a:TRANSFORM" }));
	// The others hear nothing, but their global transforms are current.
	for (LogSpatial *s : { a, b, c }) {
		EXPECT_EQ(s->get_global_transform().origin, Vector3(3, 0, 0));
	}
	scene_log().clear();
	flush();
	EXPECT_TRUE(log_of("TRANSFORM").empty());
}

TEST_F(SpatialTest, FlushServesTheParentThenLaterSiblingsFirst) {
	LogSpatial *p = spatial(root(), "p");
	LogSpatial *a = spatial(p, "a");
	LogSpatial *b = spatial(p, "b");
	LogSpatial *g = spatial(a, "g");
	for (LogSpatial *s : { p, a, b, g }) {
		s->set_notify_transform(true);
	}
	flush();
	scene_log().clear();
	p->rotate_y(0.25f);
	flush();
	EXPECT_EQ(log_of("TRANSFORM"), std::vector<std::string>({ "p:TRANSFORM", "b:TRANSFORM", "a:TRANSFORM", "g:TRANSFORM" }));

	// Forcing delivers a pending notification once; a node that is not
	// pending gets none.
	scene_log().clear();
	a->force_update_transform();
	EXPECT_TRUE(log_of("TRANSFORM").empty());
	p->set_translation(Vector3(0, 1, 0));
	a->force_update_transform();
	EXPECT_EQ(log_of("TRANSFORM"), std::vector<std::string>({ "a:TRANSFORM" }));
	flush();
	EXPECT_EQ(log_of("TRANSFORM"), std::vector<std::string>({ "a:TRANSFORM", "p:TRANSFORM", "b:TRANSFORM", "g:TRANSFORM" }));

	// A node that leaves the tree while pending never hears of that move.
	scene_log().clear();
	p->set_translation(Vector3(0, 2, 0));
	p->remove_child(b);
	flush();
	EXPECT_EQ(log_of("TRANSFORM"), std::vector<std::string>({ "p:TRANSFORM", "a:TRANSFORM", "g:TRANSFORM" }));
	memdelete(b);
}

TEST_F(SpatialTest, TopLevelNodesKeepTheirPlaceInTheWorld) {
	LogSpatial *p = spatial(root(), "p");
	p->set_translation(Vector3(1, 0, 0));
	LogSpatial *t = spatial(nullptr, "t");
	t->set_translation(Vector3(0, 2, 0));
	t->set_as_toplevel(true);
	EXPECT_TRUE(t->is_set_as_toplevel());
	t->set_notify_transform(true);
	p->add_child(t);
	EXPECT_EQ(t->get_translation(), Vector3(1, 2, 0));
	flush();
	scene_log().clear();

	// The parent's moves pass it by.
	p->set_translation(Vector3(5, 0, 0));
	flush();
	EXPECT_TRUE(log_of("TRANSFORM").empty());
	EXPECT_EQ(t->get_global_transform().origin, Vector3(1, 2, 0));

	// Switching the mode at run time rewrites the local transform so that
	// the global one stays.
	t->set_as_toplevel(false);
	EXPECT_EQ(t->get_global_transform().origin, Vector3(1, 2, 0));
	EXPECT_EQ(t->get_translation(), Vector3(-4, 2, 0));
	t->set_as_toplevel(true);
	EXPECT_EQ(t->get_translation(), Vector3(1, 2, 0));

	// Leaving keeps the world transform as the local one; entering again
	// applies the parent once more.
	p->remove_child(t);
	EXPECT_EQ(t->get_translation(), Vector3(1, 2, 0));
	p->add_child(t);
	EXPECT_EQ(t->get_global_transform().origin, Vector3(6, 2, 0));
}

TEST_F(SpatialTest, DisabledScaleTakesEffectAtTheNextRecomputation) {
	LogSpatial *p = spatial(root(), "p");
	LogSpatial *c = spatial(p, "c");
	c->set_translation(Vector3(1, 0, 0));
	p->set_scale(Vector3(2, 2, 2));
	EXPECT_EQ(p->get_global_transform().basis.get_scale(), Vector3(2, 2, 2));
	p->set_disable_scale(true);
	EXPECT_EQ(p->get_global_transform().basis.get_scale(), Vector3(2, 2, 2)); // cached
	p->set_translation(Vector3());
	EXPECT_TRUE(near(p->get_global_transform().basis.get_scale(), Vector3(1, 1, 1)));
	EXPECT_TRUE(near(c->get_global_transform().origin, Vector3(1, 0, 0)));
	EXPECT_TRUE(near(c->get_global_transform().basis.get_scale(), Vector3(1, 1, 1)));
	EXPECT_EQ(p->get_scale(), Vector3(2, 2, 2)); // the local transform keeps it
}

TEST_F(SpatialTest, ChainsOfSpatialsStopAtOtherNodes) {
	LogSpatial *top = spatial(root(), "top");
	top->set_translation(Vector3(0, 5, 0));
	Node *plain = add(top, "plain");
	LogSpatial *s = spatial(plain, "s");
	s->set_translation(Vector3(1, 0, 0));
	EXPECT_EQ(s->get_parent_spatial(), nullptr);
	EXPECT_EQ(s->get_global_transform(), s->get_transform());
	top->hide();
	EXPECT_TRUE(s->is_visible_in_tree());
}

TEST_F(SpatialTest, VisibilityReachesTheVisibleSubtreeOnly) {
	LogSpatial *p = spatial(root(), "p");
	LogSpatial *v = spatial(p, "v");
	LogSpatial *h = spatial(p, "h");
	LogSpatial *g = spatial(h, "g");
	LogNode *sink = add(root(), "sink");
	for (LogSpatial *s : { p, v, h, g }) {
		s->connect("visibility_changed", sink, "_on_signal", varray(String(s->get_name())));
	}
	h->hide();
	scene_log().clear();

	p->hide();
	EXPECT_EQ(scene_log(), std::vector<std::string>({ "p:VISIBILITY", "sink:\"p\"", "v:VISIBILITY", "sink:\"v\"" }));
	EXPECT_FALSE(v->is_visible_in_tree());
	EXPECT_FALSE(g->is_visible_in_tree());
	EXPECT_TRUE(g->is_visible());

	scene_log().clear();
	p->hide();
	h->show(); // below a hidden parent: told, still hidden in the tree
	EXPECT_EQ(scene_log(), std::vector<std::string>({ "h:VISIBILITY", "sink:\"h\"", "g:VISIBILITY", "sink:\"g\"" }));
	EXPECT_FALSE(g->is_visible_in_tree());

	// Outside the tree only the flag changes.
	root()->remove_child(p);
	scene_log().clear();
	p->show();
	EXPECT_TRUE(scene_log().empty());
	EXPECT_TRUE(v->is_visible_in_tree());
	memdelete(p);
}

TEST_F(SpatialTest, SubclassesFindTheirWorldWhileEnteringAndLeaving) {
	LogSpatial *s = spatial(nullptr, "s");
	std::vector<bool> had_world;
	s->on_notification = [&](LogSpatial *p_self, int p_what) {
		if (p_what == Spatial::NOTIFICATION_ENTER_WORLD || p_what == Spatial::NOTIFICATION_EXIT_WORLD) {
			had_world.push_back(p_self->get_world() == root()->find_world());
		}
	};
	root()->add_child(s);
	EXPECT_TRUE(s->is_inside_world());
	root()->remove_child(s);
	EXPECT_FALSE(s->is_inside_world());
	EXPECT_EQ(had_world, std::vector<bool>({ true, true }));
	// The subclass hears of the world before its own enter-tree handling
	// runs, and leaves it after its own exit-tree handling.
	EXPECT_EQ(log_of("E"), std::vector<std::string>({ "s:ENTER_WORLD", "s:ENTER", "s:EXIT", "s:EXIT_WORLD" }));

	errors.clear();
	EXPECT_TRUE(s->get_world().is_null());
	EXPECT_EQ(errors.last(), "Condition \"!is_inside_world()\" is true. Returned: Ref<World>()");
	memdelete(s);

	// A viewport that changes its world moves its spatials along.
	Viewport *vp = memnew(Viewport);
	root()->add_child(vp);
	LogSpatial *inner = spatial(vp, "inner");
	scene_log().clear();
	Ref<World> w;
	w.instance();
	vp->set_world(w);
	EXPECT_EQ(scene_log_with("_WORLD"), std::vector<std::string>({ "inner:EXIT_WORLD", "inner:ENTER_WORLD" }));
	EXPECT_EQ(inner->get_world(), w);
}

TEST_F(SpatialTest, ReparentedNodesTakeTheirNewParentsTransform) {
	LogSpatial *a = spatial(root(), "a");
	LogSpatial *b = spatial(root(), "b");
	a->set_translation(Vector3(10, 0, 0));
	b->set_transform(Transform(Basis(Vector3(0, 0, 1), PI / 2), Vector3(0, 3, 0)));
	LogSpatial *n = spatial(a, "n");
	LogSpatial *leaf = spatial(n, "leaf");
	n->set_translation(Vector3(1, 0, 0));
	leaf->set_translation(Vector3(0, 1, 0));
	leaf->set_notify_transform(true);
	EXPECT_TRUE(near(leaf->get_global_transform().origin, Vector3(11, 1, 0)));
	flush();
	scene_log().clear();

	a->remove_child(n);
	b->add_child(n);
	flush();
	EXPECT_EQ(log_of("TRANSFORM"), std::vector<std::string>({ "leaf:TRANSFORM" }));
	EXPECT_TRUE(near(n->get_global_transform().origin, Vector3(0, 4, 0)));
	EXPECT_TRUE(near(leaf->get_global_transform().origin, Vector3(-1, 4, 0)));
	// The old parent's moves no longer reach it; the new one's do.
	a->set_translation(Vector3());
	b->set_translation(Vector3(0, 0, 2));
	EXPECT_TRUE(near(leaf->get_global_transform().origin, Vector3(-1, 1, 2)));
}

TEST_F(SpatialTest, OperationsMoveInTheFrameTheyName) {
	LogSpatial *parent = spatial(root(), "parent");
	parent->set_transform(Transform(Basis(Vector3(0, 0, 1), PI / 2), Vector3(1, 1, 1)));
	LogSpatial *s = spatial(parent, "s");
	struct Case {
		const char *name;
		Transform start;
		std::function<void(Spatial *)> op;
		Transform local; // expected local transform after
	};
	const Basis turned_x(Vector3(1, 0, 0), PI / 2);
	const Case cases[] = {
		{ "rotate_y", Transform(), [](Spatial *p) { p->rotate_y(PI / 2); }, Transform(Basis(Vector3(0, 1, 0), PI / 2)) },
		{ "rotate (parent frame)", Transform(turned_x), [](Spatial *p) { p->rotate(Vector3(0, 1, 0), PI / 2); }, Transform(Basis(Vector3(0, 1, 0), PI / 2) * turned_x) },
		{ "rotate_object_local", Transform(turned_x), [](Spatial *p) { p->rotate_object_local(Vector3(0, 1, 0), PI / 2); }, Transform(turned_x * Basis(Vector3(0, 1, 0), PI / 2)) },
		{ "translate (own axes, scaled)", Transform(Basis().scaled(Vector3(2, 1, 1))), [](Spatial *p) { p->translate(Vector3(1, 0, 0)); }, Transform(Basis().scaled(Vector3(2, 1, 1)), Vector3(2, 0, 0)) },
		{ "translate_object_local", Transform(Basis().scaled(Vector3(2, 1, 1))), [](Spatial *p) { p->translate_object_local(Vector3(1, 0, 0)); }, Transform(Basis().scaled(Vector3(2, 1, 1)), Vector3(2, 0, 0)) },
		{ "scale_object_local", Transform(turned_x), [](Spatial *p) { p->scale_object_local(Vector3(1, 2, 1)); }, Transform(turned_x * Basis().scaled(Vector3(1, 2, 1))) },
		// In the world: the parent turns world y into local -x.
		{ "global_translate", Transform(), [](Spatial *p) { p->global_translate(Vector3(0, 1, 0)); }, Transform(Basis(), Vector3(1, 0, 0)) },
		{ "orthonormalize", Transform(Basis().scaled(Vector3(3, 3, 3)), Vector3(1, 2, 3)), [](Spatial *p) { p->orthonormalize(); }, Transform(Basis(), Vector3(1, 2, 3)) },
		{ "set_identity", Transform(turned_x, Vector3(4, 4, 4)), [](Spatial *p) { p->set_identity(); }, Transform() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		s->set_transform(c.start);
		c.op(s);
		EXPECT_TRUE(near(s->get_transform(), c.local));
	}

	// Global scale keeps the global origin and doubles every global axis.
	s->set_transform(Transform(turned_x, Vector3(0, 2, 0)));
	const Transform before = s->get_global_transform();
	s->global_scale(Vector3(2, 2, 2));
	const Transform after = s->get_global_transform();
	EXPECT_TRUE(near(after.origin, before.origin));
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(after.basis.get_axis(i).length(), 2, 1e-5);
	}
	// Global rotation turns about the node's own position.
	s->global_rotate(Vector3(0, 1, 0), PI);
	EXPECT_TRUE(near(s->get_global_transform().origin, before.origin));

	// Round trips and relative transforms.
	const Vector3 p(0.5f, -2, 7);
	EXPECT_TRUE(near(s->to_local(s->to_global(p)), p, 1e-4f));
	LogSpatial *leaf = spatial(s, "leaf");
	leaf->set_translation(Vector3(0, 0, 1));
	EXPECT_TRUE(near(leaf->get_relative_transform(parent), s->get_transform() * leaf->get_transform()));
	EXPECT_EQ(leaf->get_relative_transform(leaf), Transform());
}

TEST_F(SpatialTest, LookAtAimsMinusZAndKeepsTheScale) {
	LogSpatial *s = spatial(root(), "s");
	s->set_scale(Vector3(2, 2, 2));
	s->set_notify_local_transform(true);
	scene_log().clear();
	s->look_at(Vector3(0, 0, 5), Vector3(0, 1, 0));
	EXPECT_EQ(log_of("LOCAL").size(), 2u);
	EXPECT_TRUE(near(s->get_scale(), Vector3(2, 2, 2)));
	EXPECT_TRUE(near(-s->get_global_transform().basis.get_axis(2).normalized(), Vector3(0, 0, 1)));

	// Straight up with up = y is refused; with up = z it works.
	const Transform kept = s->get_transform();
	errors.clear();
	s->look_at(Vector3(0, 10, 0), Vector3(0, 1, 0));
	EXPECT_EQ(errors.last(), "Condition \"p_up.cross(p_target - p_pos) == Vector3()\" is true.");
	EXPECT_EQ(errors.errors.back().function, "look_at_from_position");
	EXPECT_EQ(s->get_transform(), kept);
	s->look_at(Vector3(0, 0, 0), Vector3(0, 1, 0));
	EXPECT_EQ(errors.last(), "Condition \"p_pos == p_target\" is true.");
	s->look_at(Vector3(0, 10, 0), Vector3(0, 0, 1));
	EXPECT_TRUE(near(-s->get_global_transform().basis.get_axis(2).normalized(), Vector3(0, 1, 0)));

	// Every other writer sends one local notification; reading sends none.
	scene_log().clear();
	s->rotate_x(0.1f);
	s->translate(Vector3(1, 0, 0));
	s->to_global(Vector3());
	s->get_relative_transform(s);
	EXPECT_EQ(log_of("LOCAL").size(), 2u);
}

TEST_F(SpatialTest, DegreesReadBackAsTheBasisDecomposes) {
	LogSpatial *s = spatial(nullptr, "s");
	s->set_rotation_degrees(Vector3(90, 0, 0));
	EXPECT_TRUE(near(s->get_rotation_degrees(), Vector3(90, 0, 0), 1e-4f));
	s->set_rotation_degrees(Vector3(0, 270, 0));
	EXPECT_TRUE(near(s->get_rotation_degrees(), Vector3(0, 270, 0), 1e-4f));
	s->translate(Vector3(1, 0, 0)); // rewrites the whole transform
	EXPECT_TRUE(near(s->get_rotation_degrees(), Vector3(0, -90, 0), 1e-3f));
	memdelete(s);
}

TEST_F(SpatialTest, OnlyTheMatrixAndTheFlagAreStored) {
	LogSpatial *s = spatial(nullptr, "s");
	List<PropertyInfo> props;
	s->get_property_list(&props);
	std::vector<std::string> stored;
	bool seen_spatial = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (pi.usage & PROPERTY_USAGE_CATEGORY) {
			seen_spatial = pi.name == "Spatial";
			continue;
		}
		if (seen_spatial && (pi.usage & PROPERTY_USAGE_STORAGE)) {
			stored.push_back(String(pi.name).utf8().get_data());
		}
	}
	EXPECT_EQ(stored, std::vector<std::string>({ "transform", "visible" }));
	memdelete(s);
}

} // namespace QV_TEST_UNIT
