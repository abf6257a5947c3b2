/*
 * Checks how a WorldEnvironment node puts its Environment into the world of the viewport above it
 * and takes it out again. Each test shows a fresh world in its own viewport, moves nodes or
 * environments in and out, and then compares the world's environment, the node's group membership
 * and the captured errors. The cases cover two nodes competing for one world, a null environment,
 * the setter outside and inside the tree, and a viewport that changes worlds.
 */
#include "scene/3d/world_environment.h"
#include "scene/resources/world.h"
#include "tests/scene/scene_fixture.h"

namespace QV_TEST_UNIT {

// warnings() compares the whole message, so the text has to match the node's wording exactly.
const char *const kOverriding = "World already has an environment (Another WorldEnvironment?), overriding.";

class WorldEnvironmentTest : public SceneFixture {
protected:
	// A viewport below the root showing a world of its own, so the root's
	// start-up environment stays out of the way.
	Viewport *viewport(const Ref<World> &p_world) {
		Viewport *vp = memnew(Viewport);
		vp->set_world(p_world);
		root()->add_child(vp);
		return vp;
	}
	static Ref<World> world() {
		Ref<World> w;
		w.instance();
		return w;
	}
	static Ref<Environment> env() {
		Ref<Environment> e;
		e.instance();
		return e;
	}
	static WorldEnvironment *node(const Ref<Environment> &p_env) {
		WorldEnvironment *n = memnew(WorldEnvironment);
		n->set_environment(p_env);
		return n;
	}
	// The name carries the id of the world's scenario, which keeps nodes of different worlds in
	// separate groups.
	static StringName group(const Ref<World> &p_world) {
		return "_world_environment_" + itos(p_world->get_scenario().get_id());
	}
	size_t warnings() const {
		size_t n = 0;
		for (const CapturedError &e : errors.errors) {
			// The comparison adds 0 or 1, so errors with another text or type are left out here
			// but still show in errors.count().
			n += e.error == kOverriding && e.type == ERROR_TYPE_WARNING;
		}
		return n;
	}
};


TEST_F(WorldEnvironmentTest, TheLastToInstallWinsAndOnlyTheCurrentOneTakesItOut) {
	struct Case {
		int leaving; // 0 the first node, 1 the second
		int left; // the environment the world keeps: -1 none
	};
	// If node 0 leaves, its environment is no longer the current one and envs[1] stays. If node 1
	// leaves, the world ends up with none: it does not fall back to envs[0], although node 0 is
	// still inside.
	const Case cases[] = { { 0, 1 }, { 1, -1 } };
	for (const Case &c : cases) {
		const Ref<World> w = world();
		Viewport *vp = viewport(w);
		const Ref<Environment> envs[] = { env(), env() };
		WorldEnvironment *nodes[] = { node(envs[0]), node(envs[1]) };
		errors.clear();
		vp->add_child(nodes[0]);
		EXPECT_EQ(errors.count(), 0u);
		EXPECT_EQ(w->get_environment(), envs[0]);
		EXPECT_TRUE(nodes[0]->is_in_group(group(w)));

		vp->add_child(nodes[1]);
		EXPECT_EQ(warnings(), 1u);
		EXPECT_TRUE(errors.has_from("_notification", kOverriding));
		EXPECT_EQ(w->get_environment(), envs[1]);
		EXPECT_TRUE(nodes[1]->is_in_group(group(w)));
		// Both in the group, nothing to show beyond the (empty) base text.
		EXPECT_EQ(nodes[0]->get_configuration_warning(), "");

		vp->remove_child(nodes[c.leaving]);
		EXPECT_EQ(w->get_environment(), c.left < 0 ? Ref<Environment>() : envs[c.left]) << c.leaving;
		EXPECT_EQ(nodes[c.leaving]->get_configuration_warning(), "");
		// A removed node no longer belongs to the viewport and is freed on its own; the other one
		// goes with vp.
		memdelete(nodes[c.leaving]);
		memdelete(vp);
	}
	// The list was cleared when the last round began, so the one entry is that round's overriding
	// warning.
	EXPECT_EQ(errors.count(), 1u); // nothing else was reported
}

TEST_F(WorldEnvironmentTest, ANullEnvironmentChangesNothing) {
	const Ref<World> w = world();
	const Ref<Environment> kept = env();
	// Set directly on the world, so that a null node clearing it on entry or exit would be
	// noticed.
	w->set_environment(kept);
	Viewport *vp = viewport(w);
	WorldEnvironment *n = node(Ref<Environment>());
	vp->add_child(n);
	EXPECT_EQ(w->get_environment(), kept);
	EXPECT_FALSE(n->is_in_group(group(w)));
	EXPECT_EQ(n->get_configuration_warning(), "");
	vp->remove_child(n);
	EXPECT_EQ(w->get_environment(), kept);
	EXPECT_EQ(errors.count(), 0u);
	memdelete(n);
}

TEST_F(WorldEnvironmentTest, TheSetterInstallsOnlyInsideTheTree) {
	const Ref<World> w = world();
	Viewport *vp = viewport(w);
	const Ref<Environment> e = env();
	WorldEnvironment *n = node(Ref<Environment>());
	n->set_environment(e);
	EXPECT_TRUE(w->get_environment().is_null());
	vp->add_child(n);
	EXPECT_EQ(w->get_environment(), e);

	// The installed resource again: out and back in, without a warning.
	n->set_environment(e);
	EXPECT_EQ(w->get_environment(), e);
	EXPECT_TRUE(n->is_in_group(group(w)));

	n->set_environment(Ref<Environment>());
	EXPECT_TRUE(w->get_environment().is_null());
	EXPECT_FALSE(n->is_in_group(group(w)));
	EXPECT_EQ(errors.count(), 0u);

	// Installing over another node's environment warns from the setter.
	vp->add_child(node(env()));
	// n holds a null environment by now, so the world was free and the second node installed
	// silently.
	EXPECT_EQ(errors.count(), 0u);
	n->set_environment(e);
	EXPECT_EQ(warnings(), 1u);
	EXPECT_TRUE(errors.has_from("set_environment", kOverriding));
	EXPECT_EQ(w->get_environment(), e);
}

TEST_F(WorldEnvironmentTest, TheEnvironmentFollowsTheViewportsWorld) {
	const Ref<World> a = world();
	const Ref<World> b = world();
	// With equal names the two group checks at the end could not both hold.
	ASSERT_NE(group(a), group(b));
	Viewport *vp = viewport(a);
	Node *mid = memnew(Node); // below a plain node, still told
	vp->add_child(mid);
	const Ref<Environment> e = env();
	WorldEnvironment *n = node(e);
	mid->add_child(n);
	vp->set_world(b);
	EXPECT_TRUE(a->get_environment().is_null());
	EXPECT_EQ(b->get_environment(), e);
	EXPECT_FALSE(n->is_in_group(group(a)));
	EXPECT_TRUE(n->is_in_group(group(b)));
	EXPECT_EQ(errors.count(), 0u);
}

} // namespace QV_TEST_UNIT
