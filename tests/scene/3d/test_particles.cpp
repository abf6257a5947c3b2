// Particles (GPU, 3D) over the working rendering server and the recording
// driver: the calls of a new node in order, each property reaching the
// server, the guards, draw passes and their properties, one-shot runs,
// pauses and visibility, the bounds and the configuration warning.

#include "scene/3d/particles.h"

#include "core/object/class_db.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/texture_curve.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "tests/scene/3d/spatial_fixture.h"
#include "tests/support/test_os.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

using State = RasterizerRecordingParticles;

// Tests compare two sides of a node: what its getters return and what the recording storage holds
// for its base RID. Calls travel from the node through the spy to that storage, so a test can
// check the calls themselves, their effect, or both.
class ParticlesTest : public SpatialFixture {
protected:
	// The cast is unchecked, so it holds only while the recording driver is the one installed as
	// the global storage.
	RasterizerStorageRecording *storage() { return static_cast<RasterizerStorageRecording *>(RedoruRezizeGlobals::storage); }
	// Returns a reference on purpose: tests also write through it to play the server's part, such
	// as ending a cycle. The state is found by the node's current base and dereferenced without a
	// check, so the node must be alive.
	State &state(const Particles *p_node) { return *storage()->get_particles_for_write(p_node->get_base()); }
	// The particles and base calls the spy sees while p_body runs.
	std::vector<std::string> particles_calls(const std::function<void()> &p_body) {
		// Clearing first drops whatever the fixture or earlier steps logged. The full, unfiltered
		// log stays in spy->calls after the return, and a test may read it there.
		spy->clear();
		spy->recording = true;
		p_body();
		spy->recording = false;
		std::vector<std::string> out;
		for (const std::string &c : spy->calls) {
			// 10 and 17 are the lengths of the two prefixes. A call name shorter than that simply
			// compares unequal.
			if (c.compare(0, 10, "particles_") == 0 || c.compare(0, 17, "instance_set_base") == 0) {
				out.push_back(c);
			}
		}
		return out;
	}
	// The node is put in the tree because frames, pausing and visibility reach it only there.
	Particles *node() {
		Particles *n = memnew(Particles);
		root()->add_child(n);
		return n;
	}
	// A null material is allowed and gives a mesh whose surface has none, which the warning test
	// needs as a case of its own.
	static Ref<Mesh> mesh_with(const Ref<Material> &p_material) {
		Ref<CubeMesh> mesh;
		mesh.instance();
		mesh->set_material(p_material);
		return mesh;
	}
};

} // namespace

TEST_F(ParticlesTest, ANewNodeSendsEverySettingOnceInOrder) {
	Particles *n = nullptr;
	// The node never enters a tree here, so every recorded call comes from its construction. It is
	// captured by reference because the checks below go on using it.
	const std::vector<std::string> calls = particles_calls([&] { n = memnew(Particles); });
	// The RID exists only once the node is built, so the expected list has to be put together
	// after the recording.
	const std::string p = spy_rid(n->get_base());
	// The order matters. Emitting is switched on before one-shot is set to false, so the one-shot
	// setter asks the server, finds the particles emitting and restarts them: that is where the
	// get_emitting and restart entries come from. The box is printed as position, then size.
	const std::vector<std::string> expected = {
		"particles_create()",
		"instance_set_base(" + spy_rid(n->get_instance()) + ", " + p + ")",
		"particles_set_emitting(" + p + ", True)",
		"particles_set_one_shot(" + p + ", False)",
		"particles_get_emitting(" + p + ")",
		"particles_restart(" + p + ")",
		"particles_set_amount(" + p + ", 8)",
		"particles_set_lifetime(" + p + ", 1)",
		"particles_set_fixed_fps(" + p + ", 0)",
		"particles_set_fractional_delta(" + p + ", True)",
		"particles_set_pre_process_time(" + p + ", 0)",
		"particles_set_explosiveness_ratio(" + p + ", 0)",
		"particles_set_randomness_ratio(" + p + ", 0)",
		"particles_set_custom_aabb(" + p + ", -4, -4, -4 - 8, 8, 8)",
		"particles_set_use_local_coordinates(" + p + ", True)",
		"particles_set_draw_passes(" + p + ", 1)",
		"particles_set_draw_order(" + p + ", 0)",
		"particles_set_speed_scale(" + p + ", 1)",
	};
	EXPECT_EQ(calls, expected);
	EXPECT_TRUE(n->is_emitting());
	// Internal processing serves only to watch a one-shot run, so a node that is not one-shot
	// stays idle.
	EXPECT_FALSE(n->is_processing_internal());
	EXPECT_EQ(n->get_amount(), 8);
	EXPECT_EQ(n->get_lifetime(), 1.0f);
	EXPECT_FALSE(n->get_one_shot());
	EXPECT_EQ(n->get_pre_process_time(), 0.0f);
	EXPECT_EQ(n->get_speed_scale(), 1.0f);
	EXPECT_EQ(n->get_explosiveness_ratio(), 0.0f);
	EXPECT_EQ(n->get_randomness_ratio(), 0.0f);
	EXPECT_EQ(n->get_fixed_fps(), 0);
	EXPECT_TRUE(n->get_fractional_delta());
	EXPECT_EQ(n->get_visibility_aabb(), AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	EXPECT_TRUE(n->get_use_local_coordinates());
	EXPECT_EQ(n->get_draw_order(), Particles::DRAW_ORDER_INDEX);
	EXPECT_EQ(n->get_draw_passes(), 1);
	EXPECT_TRUE(n->get_draw_pass_mesh(0).is_null());
	EXPECT_TRUE(n->get_process_material().is_null());
	// The node's own box is always empty: culling uses the server's.
	EXPECT_EQ(n->get_aabb(), AABB());
	EXPECT_EQ(n->get_faces(0).size(), 0);

	// Copied now, since the node cannot be asked for its base once it is deleted.
	const RID rid = n->get_base();
	// The filtered result is ignored because "free(" matches neither prefix; the next check reads
	// the spy's whole log instead.
	particles_calls([&] { memdelete(n); });
	EXPECT_EQ(spy->count("free(" + p + ")"), 1);
	EXPECT_EQ(storage()->get_particles(rid), nullptr);
}

TEST_F(ParticlesTest, TheClassAndItsConstantsAreRegistered) {
	EXPECT_EQ(ClassDB::get_parent_class("Particles"), StringName("GeometryInstance"));
	EXPECT_TRUE(ClassDB::can_instance("Particles"));
	Object *o = ClassDB::instance("Particles");
	// Stops the test here, as the loop below would dereference a null object.
	ASSERT_NE(o, nullptr);
	for (const char *name : { "Particles", "GeometryInstance", "VisualInstance", "Spatial", "Node", "Object" }) {
		EXPECT_TRUE(o->is_class(name)) << name;
	}
	memdelete(o);
	// The draw order is set and read as a plain number, so these values are part of what scenes
	// and scripts rely on. Renumbering them would change the meaning of stored scenes.
	const struct {
		const char *name;
		int value;
	} constants[] = { { "DRAW_ORDER_INDEX", 0 }, { "DRAW_ORDER_LIFETIME", 1 }, { "DRAW_ORDER_VIEW_DEPTH", 2 }, { "MAX_DRAW_PASSES", 4 } };
	for (const auto &c : constants) {
		EXPECT_EQ(ClassDB::get_integer_constant("Particles", c.name), c.value) << c.name;
	}
}

// Each property by name, as scene files and scripts set it, reaches the
// server unchanged (no setter clamps what its hint suggests).
TEST_F(ParticlesTest, EveryPropertyReachesTheServerAndGuardsKeepOldValues) {
	Particles *n = node();
	// holds looks at the server's state, while the loop also reads the property back from the
	// node, so a setter that only stores or only forwards fails.
	struct Case {
		const char *property;
		Variant value;
		std::function<bool(const State &)> holds;
	};
	// All cases run on one node and their effects add up: amount 2000000, lifetime 700.5 and three
	// draw passes are the old values the guards must preserve below. The fractions are exact in
	// binary, so comparing floats with == is sound here.
	const Case cases[] = {
		{ "emitting", false, [](const State &s) { return !s.emitting; } },
		{ "amount", 2000000, [](const State &s) { return s.amount == 2000000; } },
		{ "lifetime", 700.5, [](const State &s) { return s.lifetime == 700.5f; } },
		{ "one_shot", true, [](const State &s) { return s.one_shot; } },
		{ "preprocess", 3.25, [](const State &s) { return s.pre_process_time == 3.25f; } },
		{ "speed_scale", 100.0, [](const State &s) { return s.speed_scale == 100.0f; } },
		{ "explosiveness", 1.5, [](const State &s) { return s.explosiveness == 1.5f; } },
		{ "randomness", -0.5, [](const State &s) { return s.randomness == -0.5f; } },
		{ "fixed_fps", 30, [](const State &s) { return s.fixed_fps == 30; } },
		{ "fract_delta", false, [](const State &s) { return !s.fractional_delta; } },
		{ "visibility_aabb", AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), [](const State &s) { return s.current_aabb == AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)); } },
		{ "local_coords", false, [](const State &s) { return !s.use_local_coordinates; } },
		{ "draw_order", 2, [](const State &s) { return s.draw_order == RedoruRezize::PARTICLES_DRAW_ORDER_VIEW_DEPTH; } },
		// A number the server does not know reaches it unchanged.
		{ "draw_order", 5, [](const State &s) { return s.draw_order == 5; } },
		{ "draw_order", -1, [](const State &s) { return s.draw_order == -1; } },
		{ "draw_passes", 3, [](const State &s) { return s.draw_passes == 3; } },
	};
	for (const Case &c : cases) {
		n->set(c.property, c.value);
		EXPECT_TRUE(c.holds(state(n))) << c.property;
		EXPECT_EQ(n->get(c.property), c.value) << c.property;
	}
	Ref<ParticlesMaterial> material;
	material.instance();
	n->set("process_material", material);
	EXPECT_EQ(state(n).process_material, material->get_rid());
	// A null material must be sent as an empty RID; if the setter skipped it, the server would go
	// on using the previous one.
	n->set_process_material(Ref<Material>());
	EXPECT_FALSE(state(n).process_material.is_valid());

	const struct {
		std::function<void()> call;
		const char *error;
	} guards[] = {
		{ [n] { n->set_amount(0); }, "Condition \"p_amount < 1\" is true." },
		{ [n] { n->set_lifetime(0); }, "Condition \"p_lifetime <= 0\" is true." },
		{ [n] { n->set_lifetime(-1); }, "Condition \"p_lifetime <= 0\" is true." },
		{ [n] { n->set_draw_passes(0); }, "Condition \"p_count < 1\" is true." },
	};
	for (const auto &g : guards) {
		errors.clear();
		g.call();
		EXPECT_EQ(errors.last(), g.error);
		// The message alone could come from a similar check elsewhere; the file shows that the
		// node refused the value itself.
		EXPECT_EQ(errors.errors.back().file, "scene/3d/particles.cpp");
	}
	// Node and server are both compared, because a guard has to return before the value is stored
	// and before it is sent.
	EXPECT_EQ(n->get_amount(), 2000000);
	EXPECT_EQ(state(n).amount, 2000000);
	EXPECT_EQ(state(n).lifetime, 700.5f);
	EXPECT_EQ(n->get_draw_passes(), 3);
	EXPECT_EQ(state(n).draw_passes, 3);
}

TEST_F(ParticlesTest, DrawPassesHoldMeshesAndOnlyTheirOwnPropertiesAreListed) {
	Particles *n = node();
	const Ref<Mesh> a = mesh_with(Ref<Material>()), b = mesh_with(Ref<Material>()), c = mesh_with(Ref<Material>());
	n->set_draw_passes(3);
	EXPECT_TRUE(n->get_draw_pass_mesh(2).is_null());
	// Property names count from one and the methods from zero: draw_pass_1 is index 0, and
	// draw_pass_2 below reads what was set at index 1.
	n->set("draw_pass_1", a);
	n->set_draw_pass_mesh(1, b);
	n->set_draw_pass_mesh(2, c);
	EXPECT_EQ(state(n).draw_pass_meshes[0], a->get_rid());
	EXPECT_EQ(state(n).draw_pass_meshes[2], c->get_rid());
	EXPECT_EQ(Ref<Mesh>(n->get("draw_pass_2")), b);
	// Taken while the node still holds the mesh, so shrinking to two passes must lower the count
	// by exactly one.
	const int refs = c->reference_get_count();
	n->set_draw_passes(2); // the third mesh goes
	EXPECT_EQ(c->reference_get_count(), refs - 1);
	EXPECT_EQ(state(n).draw_passes, 2);

	// Passes 3 and 4 are neither shown nor saved.
	List<PropertyInfo> props;
	n->get_property_list(&props);
	std::vector<std::string> listed;
	for (const List<PropertyInfo>::Element *e = props.front(); e; e = e->next()) {
		// The prefix also matches draw_passes itself, hence its place in the expected list.
		// Entries with a usage of zero are skipped, as they are hidden and not stored.
		if (e->get().name.begins_with("draw_pass") && e->get().usage) {
			listed.push_back(e->get().name.utf8().get_data());
		}
	}
	EXPECT_EQ(listed, std::vector<std::string>({ "draw_passes", "draw_pass_1", "draw_pass_2" }));

	errors.clear();
	// With two passes the valid indices are 0 and 1, so 2 is the first one refused.
	n->set_draw_pass_mesh(2, a);
	EXPECT_NE(errors.last().find("p_pass"), std::string::npos);
	EXPECT_NE(errors.last().find("draw_passes.size()"), std::string::npos);
	EXPECT_TRUE(n->get_draw_pass_mesh(-1).is_null());
	// One report from the setter with index 2 and one from the getter with -1, which still returns
	// a null mesh.
	EXPECT_EQ(errors.count(), 2u);
	// A script may ask for more passes than the editor offers.
	n->set_draw_passes(6);
	// Six is above MAX_DRAW_PASSES, which is 4, so the constant does not limit the setter.
	EXPECT_EQ(n->get_draw_passes(), 6);
	EXPECT_EQ(state(n).draw_passes, 6);
	n->set_draw_pass_mesh(5, c);
	EXPECT_EQ(state(n).draw_pass_meshes[5], c->get_rid());
	n->set_draw_pass_mesh(5, Ref<Mesh>());
	EXPECT_EQ(state(n).draw_pass_meshes[5], RID());
}

TEST_F(ParticlesTest, OneShotRunsPausesVisibilityAndBounds) {
	Particles *n = node();
	// One-shot while emitting is watched until the server stops emitting.
	n->set_one_shot(true);
	EXPECT_TRUE(n->is_processing_internal());
	frame(0.1);
	EXPECT_TRUE(n->is_processing_internal());
	// Written straight into the server's state, so the node hears nothing and can notice it only
	// by asking during its next processed frame.
	state(n).emitting = false; // the cycle ended on the server
	frame(0.1);
	EXPECT_FALSE(n->is_processing_internal());

	// Restarting goes to the server without watching the run again.
	const int restarts = state(n).restarts;
	n->restart();
	EXPECT_EQ(state(n).restarts, restarts + 1);
	// One-shot is still on and the particles emit again, yet the node does not resume watching.
	// The next step depends on this emission, since leaving one-shot restarts only particles that
	// are emitting.
	EXPECT_TRUE(state(n).emitting);
	EXPECT_FALSE(n->is_processing_internal());
	// Leaving one-shot while emitting restarts the particles.
	n->set_one_shot(false);
	EXPECT_EQ(state(n).restarts, restarts + 2);
	EXPECT_FALSE(n->is_processing_internal());

	// A paused node's particles stand still; the stored scale stays.
	n->set_speed_scale(2.5f);
	// Makes the node stop with the tree whatever mode it would inherit.
	n->set_pause_mode(Node::PAUSE_MODE_STOP);
	tree->set_pause(true);
	// Only the server gets the zero. The node keeps 2.5, which is how unpausing can send the right
	// scale again.
	EXPECT_EQ(state(n).speed_scale, 0.0f);
	EXPECT_EQ(n->get_speed_scale(), 2.5f);
	tree->set_pause(false);
	EXPECT_EQ(state(n).speed_scale, 2.5f);

	// Showing live particles brings them up to date first.
	n->hide();
	const int requests = state(n).process_requests;
	n->show();
	EXPECT_EQ(state(n).process_requests, requests + 1);
	n->set_emitting(false);
	n->hide();
	n->show();
	// With emission off, showing the node asks for nothing, so the count remains at the one
	// request made by the first show.
	EXPECT_EQ(state(n).process_requests, requests + 1);

	// The captured box is the server's measure; nothing is stored.
	state(n).current_aabb = AABB(Vector3(1, 1, 1), Vector3(2, 2, 2));
	EXPECT_EQ(n->capture_aabb(), AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)));
	EXPECT_EQ(n->get_visibility_aabb(), AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
}

TEST_F(ParticlesTest, TheConfigurationWarningNamesMissingMeshesAndMaterials) {
	Ref<ParticlesMaterial> plain, animated, curved;
	plain.instance();
	animated.instance();
	animated->set_param(ParticlesMaterial::PARAM_ANIM_SPEED, 1);
	curved.instance();
	Ref<CurveTexture> curve;
	curve.instance();
	// The curve is left empty: having a texture on the offset is enough to count as animated.
	curved->set_param_texture(ParticlesMaterial::PARAM_ANIM_OFFSET, curve);
	Ref<SpatialMaterial> billboard, flat;
	billboard.instance();
	billboard->set_billboard_mode(SpatialMaterial::BILLBOARD_PARTICLES);
	flat.instance();
	Ref<ShaderMaterial> shader_material;
	shader_material.instance();
	const struct {
		const char *name;
		Ref<Material> process;
		Ref<Material> pass_material; // of a mesh in pass 1; null: no mesh
		// This flag alone decides whether pass 1 gets a mesh. With a null pass_material the mesh
		// is still there, only without a material, as in "all set".
		bool mesh;
		Ref<Material> override_material;
		const char *warning;
	} cases[] = {
		{ "nothing set", Ref<Material>(), Ref<Material>(), false, Ref<Material>(), "- \n- " },
		{ "a mesh, no material", Ref<Material>(), Ref<Material>(), true, Ref<Material>(), "- " },
		{ "a plain material, no mesh", plain, Ref<Material>(), false, Ref<Material>(), "- " },
		{ "all set", plain, Ref<Material>(), true, Ref<Material>(), "" },
		{ "frames animated on a flat mesh", animated, flat, true, Ref<Material>(), "- " },
		{ "an offset curve on a flat mesh", curved, flat, true, Ref<Material>(), "- " },
		{ "frames on a particles billboard", animated, billboard, true, Ref<Material>(), "" },
		{ "frames through a shader material", animated, shader_material, true, Ref<Material>(), "" },
		{ "frames through the override", animated, flat, true, billboard, "" },
		{ "a shader process material", shader_material, flat, true, Ref<Material>(), "" },
	};
	for (const auto &c : cases) {
		// A fresh node for each case keeps meshes and materials of one case out of the next.
		Particles *n = node();
		n->set_process_material(c.process);
		if (c.mesh) {
			n->set_draw_pass_mesh(0, mesh_with(c.pass_material));
		}
		// The override replaces the mesh's own material when drawing, so a particles billboard
		// here satisfies the check even though the mesh is flat.
		n->set_material_override(c.override_material);
		EXPECT_EQ(n->get_configuration_warning(), String(c.warning)) << c.name;
		// The deletion is only queued and no frame runs inside the loop. Each warning depends on
		// its own node, so others waiting under the root do not matter.
		n->queue_delete();
	}
	// The fallback driver keeps no particles, and says nothing about them.
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	os->video_driver = OS::VIDEO_DRIVER_GLES2;
	// A bare node, the same set-up that yields two entries in the first case, so the driver check
	// must come before the others.
	Particles *n = node();
	EXPECT_EQ(n->get_configuration_warning(), String());
	// The OS object is a singleton shared with other tests, so the driver is put back.
	os->video_driver = OS::VIDEO_DRIVER_GLES3;
}

} // namespace QV_TEST_UNIT
