// Reflection probe updates: when views queue a probe, the six faces and
// post-processing steps, one step a frame for probes updated once and the
// whole update within the frame for those updated always.

#include "tests/servers/visual/scene3d_fixture.h"
#include "tests/support/error_capture.h"

#include <algorithm>

namespace QV_TEST_UNIT {

namespace {

// Checks how reflection probes are queued, drawn and finished, by reading the draws and driver
// calls that the test renderer records. A test places probes, calls flush(), and then view(),
// which puts the probes a camera sees on reflection_probe_render_list. scene()->render_probes() is
// called by hand and works through that list, so one call stands for one frame. clear_records()
// goes before the step being checked, since the records pile up across views and probe faces
// alike.
class Scene3DReflection : public Scene3D {
protected:
	typedef RedoruRezizeScene::InstanceReflectionProbeData ProbeData;

	// A probe with a box of geometry on it, so that it has something to reflect.
	RID probe(const Transform &p_transform, RedoruRezize::ReflectionProbeUpdateMode p_mode) {
		RID base = server->reflection_probe_create();
		server->reflection_probe_set_update_mode(base, p_mode);
		// Without this geometry a view would pass the probe over, as the bare probe in a later
		// test shows.
		place(mesh(AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1))), p_transform);
		return place(base, p_transform);
	}
	// Draw records name a probe by this renderer handle and not by the scene instance's, so
	// comparisons with them go through here.
	RID probe_instance(RID p_probe) { return data<ProbeData>(p_probe)->probe_instance; }
	int queued() {
		int n = 0;
		for (auto *E = scene()->reflection_probe_render_list.first(); E; E = E->next()) {
			n++;
		}
		return n;
	}
	// The faces drawn for a probe since the records were cleared.
	std::vector<int> faces_of(RID p_probe) {
		// Keeps the order of drawing and skips the draws of camera views and other probes, so the
		// result can be compared with an exact sequence of faces.
		std::vector<int> out;
		for (int i = 0; i < renderer().scene_draws.size(); i++) {
			if (renderer().scene_draws[i].reflection_probe == probe_instance(p_probe)) {
				out.push_back(renderer().scene_draws[i].reflection_probe_pass);
			}
		}
		return out;
	}
};

TEST_F(Scene3DReflection, OnceProbesTakeOneStepAFrameOneAtATime) {
	RID a = probe(at(0, 0, -10), RedoruRezize::REFLECTION_PROBE_UPDATE_ONCE);
	RID b = probe(at(0, 0, -20), RedoruRezize::REFLECTION_PROBE_UPDATE_ONCE);
	flush();
	view(camera());
	ASSERT_EQ(queued(), 2);
	// The order in which a view queues two probes is not fixed by this test, so it is read from
	// the list.
	RID first = scene()->reflection_probe_render_list.first()->self()->owner->own_rid;
	RID second = first == a ? b : a;

	// Frames 0 to 5 draw one face each and frame 6 only post-processes, so it draws none. The
	// second probe waits through all seven.
	for (int frame = 0; frame < 7; frame++) {
		renderer().clear_records();
		scene()->render_probes();
		EXPECT_EQ(faces_of(first), frame < 6 ? std::vector<int>{ frame } : std::vector<int>{}) << frame;
		EXPECT_EQ(faces_of(second), std::vector<int>{}) << frame;
	}
	EXPECT_EQ(queued(), 1) << "post-processing answered done in frame 7";
	EXPECT_EQ(data<ProbeData>(second)->render_step, 0);
	renderer().clear_records();
	// With the first probe gone from the list, the second starts at face 0 in the very next frame.
	scene()->render_probes();
	EXPECT_EQ(faces_of(second), std::vector<int>{ 0 });
}

TEST_F(Scene3DReflection, AProbeInAModeOfNoNameStaysQueuedUnchanged) {
	// The value 2 is neither ONCE nor ALWAYS, so neither way of updating applies. The probe is
	// still queued by the view, but then no step runs and nothing removes it.
	RID p = probe(at(0, 0, -10), RedoruRezize::ReflectionProbeUpdateMode(2));
	flush();
	view(camera());
	ASSERT_EQ(queued(), 1);
	for (int frame = 0; frame < 3; frame++) {
		renderer().clear_records();
		scene()->render_probes();
		EXPECT_EQ(faces_of(p), std::vector<int>{}) << frame;
	}
	EXPECT_EQ(queued(), 1);
	EXPECT_EQ(data<ProbeData>(p)->render_step, 0);
}

TEST_F(Scene3DReflection, AlwaysProbesFinishInTheFrame) {
	RID p = probe(at(1, 2, 3), RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS);
	const RID base = inst(p)->base;
	server->reflection_probe_set_extents(base, Vector3(2, 3, 4));
	server->reflection_probe_set_origin_offset(base, Vector3(0, 1, 0));
	// This raises the far plane where the wall is nearer. Along x the wall is at 2, so 3 is used.
	// Along y the offset of 1 leaves 3 - 1 = 2 one way, raised to 3, and 3 + 1 = 4 the other.
	// Along z it stays at 4.
	server->reflection_probe_set_max_distance(base, 3);
	// All three steps have to happen inside one render_probes() call, after the six faces and a
	// single begin.
	renderer().probe_postprocess_steps = 3;
	flush();
	view(camera(90, 1, 101));
	renderer().clear_records();
	const std::vector<std::string> calls = calls_of([this]() { scene()->render_probes(); });
	EXPECT_EQ(std::count(calls.begin(), calls.end(), "reflection_probe_instance_begin_render"), 1);
	EXPECT_EQ(std::count(calls.begin(), calls.end(), "reflection_probe_instance_postprocess_step"), 3);
	EXPECT_EQ(queued(), 0);

	// Each face sees at least to the box's wall along its direction.
	const float far[6] = { 3, 3, 4, 3, 4, 4 }; // |extent - offset| per face, at least 3
	// This also guards the loop: with only this probe drawn, and its faces in order,
	// scene_draws[f] is face f.
	ASSERT_EQ(faces_of(p), (std::vector<int>{ 0, 1, 2, 3, 4, 5 }));
	for (int f = 0; f < 6; f++) {
		const SceneDraw &draw = renderer().scene_draws[f];
		CameraMatrix expected;
		// A square view of 90 degrees covers one side of a cube, so six of them see every
		// direction. The first matrix entry depends on angle and aspect but not on the far plane,
		// which is checked apart.
		expected.set_perspective(90, 1, 0.01, far[f], false);
		EXPECT_NEAR(draw.projection.get_z_far(), far[f], 1e-3) << f;
		EXPECT_FLOAT_EQ(draw.projection.matrix[0][0], expected.matrix[0][0]) << f;
		EXPECT_TRUE(draw.transform.origin.is_equal_approx(Vector3(1, 3, 3))) << "the probe's place plus its offset";
		// A camera looks along its own -z, so turning that vector by the draw's basis must give
		// the face's direction.
		EXPECT_TRUE(draw.transform.basis.xform(Vector3(0, 0, -1)).is_equal_approx(RedoruRezizeScene::view_normals[f])) << f;
		EXPECT_FALSE(draw.orthogonal);
		EXPECT_FALSE(draw.shadow_atlas.is_valid()) << "the probe renders no shadows";
	}
}

// A renderer whose post-processing never says it is done would hold the
// frame for good: the update stops after more steps than any renderer
// takes, with a report, and the probe leaves the queue.
TEST_F(Scene3DReflection, AnAlwaysProbeThatNeverFinishesStopsWithinTheFrame) {
	RID p = probe(at(1, 2, 3), RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS);
	server->reflection_probe_set_extents(inst(p)->base, Vector3(2, 3, 4));
	// Far more steps than the 250 an update allows, so the renderer is still answering "not done"
	// when the limit is reached.
	renderer().probe_postprocess_steps = 1000;
	flush();
	view(camera(90, 1, 101));
	renderer().clear_records();
	ErrorCapture errors;
	const std::vector<std::string> calls = calls_of([this]() { scene()->render_probes(); });
	EXPECT_EQ(std::count(calls.begin(), calls.end(), "reflection_probe_instance_postprocess_step"), 250);
	EXPECT_EQ(queued(), 0);
	EXPECT_EQ(errors.last(), "A reflection probe's post-processing never finished: its update stops here.");
}

TEST_F(Scene3DReflection, FacesSeeWhatTheProbeIsSetToSee) {
	RID p = probe(Transform(), RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS);
	const RID base = inst(p)->base;
	RID other = probe(at(0, 0, 1.5), RedoruRezize::REFLECTION_PROBE_UPDATE_ONCE); // within the first's box
	// A view offers only probes that have a reflection. With both marked, the first probe's
	// absence from its own faces must come from being left out on purpose, and the other can show
	// up at all.
	renderer().reflection_probe_instance_owner.get_or_null(probe_instance(p))->has_reflection = true;
	renderer().reflection_probe_instance_owner.get_or_null(probe_instance(other))->has_reflection = true;
	place(server->directional_light_create());
	RID world = server->environment_create();
	server->scenario_set_environment(scenario, world);
	// Probes are made with shadows off, and then their draws get no shadow atlas to compare.
	server->reflection_probe_set_enable_shadows(base, true);
	flush();
	view(camera());

	renderer().clear_records();
	scene()->render_probes();
	ASSERT_EQ(faces_of(p).size(), 6u);
	const SceneDraw &face = renderer().scene_draws[0]; // it was alone in the list
	EXPECT_EQ(face.environment, world);
	EXPECT_EQ(face.shadow_atlas, scene()->scenario_owner.get_or_null(scenario)->reflection_probe_shadow_atlas);
	EXPECT_TRUE(std::find(face.reflection_probes.ptr(), face.reflection_probes.ptr() + face.reflection_probes.size(), probe_instance(p)) == face.reflection_probes.ptr() + face.reflection_probes.size()) << "not in its own faces";
	// The other probe lies to one side, at z = 1.5, so not every face can see it. One draw that
	// lists it is enough.
	bool sees_other = false;
	for (int i = 0; i < renderer().scene_draws.size(); i++) {
		const SceneDraw &d = renderer().scene_draws[i];
		sees_other = sees_other || std::find(d.reflection_probes.ptr(), d.reflection_probes.ptr() + d.reflection_probes.size(), probe_instance(other)) != d.reflection_probes.ptr() + d.reflection_probes.size();
	}
	EXPECT_TRUE(sees_other);

	// A cull mask of 0: no geometry, no positional light, no probe; the sun stays.
	server->reflection_probe_set_cull_mask(base, 0);
	// The finished update left the probe up to date, and a view queues only probes that are dirty
	// or that the renderer wants redrawn.
	data<ProbeData>(p)->reflection_dirty = true;
	view(camera());
	renderer().clear_records();
	scene()->render_probes();
	int first_face = 0;
	// The probe is not assumed to be the first one drawn this time, so its first face is searched
	// for. The loop ends because the view above queued the probe again.
	while (renderer().scene_draws[first_face].reflection_probe != probe_instance(p)) {
		first_face++;
	}
	const SceneDraw &blind = renderer().scene_draws[first_face];
	EXPECT_EQ(blind.instances.size(), 0);
	EXPECT_EQ(blind.reflection_probes.size(), 0);
	// The directional light has no place in space to be culled by, so it is the one light left.
	EXPECT_EQ(blind.lights.size(), 1);
}

// The atlas handle exists from the scenario's creation, but its size, and with it the cost, waits
// until a probe that casts shadows is rendered.
TEST_F(Scene3DReflection, TheProbeShadowAtlasWaitsForTheFirstProbeWithShadows) {
	// Sizing the atlas is recognised by this exact recorded call, so the 1024 here has to match
	// the size the scene server asks for.
	const auto atlases_made = [](const std::vector<std::string> &p_calls) {
		return std::count(p_calls.begin(), p_calls.end(), std::string("shadow_atlas_set_size 1024"));
	};
	RID fresh;
	EXPECT_EQ(atlases_made(calls_of([&]() { fresh = server->scenario_create(); })), 0);
	// Its handle is taken with the scenario's, before the reflection atlas's,
	// so the handles made after a scenario number as they would with the
	// atlas sized there.
	const auto *record = scene()->scenario_owner.get_or_null(fresh);
	ASSERT_TRUE(record && record->reflection_probe_shadow_atlas.is_valid());
	EXPECT_EQ(record->reflection_probe_shadow_atlas.get_id(), fresh.get_id() + 1);
	EXPECT_EQ(record->reflection_atlas.get_id(), fresh.get_id() + 2);
	server->free(fresh);

	RID p = probe(Transform(), RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS);
	flush();
	view(camera());
	EXPECT_EQ(atlases_made(calls_of([this]() { scene()->render_probes(); })), 0) << "the probe casts no shadows";
	server->reflection_probe_set_enable_shadows(inst(p)->base, true);
	// The first update sizes the atlas, so it counts 1. The second finds it ready and counts 0,
	// and both draw with the same handle.
	for (int update = 0; update < 2; update++) {
		data<ProbeData>(p)->reflection_dirty = true;
		view(camera());
		renderer().clear_records();
		EXPECT_EQ(atlases_made(calls_of([this]() { scene()->render_probes(); })), update == 0 ? 1 : 0) << update;
		ASSERT_GT(renderer().scene_draws.size(), 0);
		const RID atlas = scene()->scenario_owner.get_or_null(scenario)->reflection_probe_shadow_atlas;
		EXPECT_TRUE(atlas.is_valid());
		EXPECT_EQ(renderer().scene_draws[0].shadow_atlas, atlas);
	}
}

TEST_F(Scene3DReflection, ViewsQueueProbesThatAreDirtyOrAskedFor) {
	RID p = probe(at(0, 0, -10), RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS);
	RID bare = place(server->reflection_probe_create(), at(0, 0, -50)); // reflects nothing
	// Marked as having a reflection, so when it is neither queued nor offered to the view, the
	// reason is the lack of geometry around it.
	renderer().reflection_probe_instance_owner.get_or_null(probe_instance(bare))->has_reflection = true;
	flush();
	RID cam = camera();

	view(cam);
	view(cam);
	EXPECT_EQ(queued(), 1) << "seen twice, queued once";
	EXPECT_EQ(data<ProbeData>(p)->render_step, 0);
	// Queueing clears the flag, before anything is rendered, so a change that comes while the
	// probe waits can mark it again.
	EXPECT_FALSE(data<ProbeData>(p)->reflection_dirty);
	EXPECT_EQ(view(cam).reflection_probes.size(), 0) << "neither has a reflection to offer yet";
	scene()->render_probes();
	EXPECT_EQ(queued(), 0);

	view(cam);
	EXPECT_EQ(queued(), 0) << "up to date";
	ProbeData *pd = data<ProbeData>(p);
	// The probe's own dirty flag stays false here, so the renderer's wish alone has to put it on
	// the list.
	renderer().reflection_probe_instance_owner.get_or_null(pd->probe_instance)->needs_redraw = true;
	renderer().reflection_probe_instance_owner.get_or_null(pd->probe_instance)->has_reflection = true;
	const SceneDraw &asked = view(cam);
	// The probe is queued and offered in the same view: its existing reflection stays in use while
	// the new one waits to be rendered.
	EXPECT_EQ(queued(), 1);
	ASSERT_EQ(asked.reflection_probes.size(), 1);
	EXPECT_EQ(asked.reflection_probes[0], pd->probe_instance);
}

TEST_F(Scene3DReflection, TheRendererDecidesBeginAndEnd) {
	RID p = probe(at(0, 0, -10), RedoruRezize::REFLECTION_PROBE_UPDATE_ONCE);
	flush();
	view(camera());
	// The renderer may refuse to start. The update then counts as finished, so no face is drawn
	// and the probe does not hold up the list.
	renderer().probe_begin_render = false;
	renderer().clear_records();
	scene()->render_probes();
	EXPECT_EQ(faces_of(p).size(), 0u);
	EXPECT_EQ(queued(), 0) << "a refused begin ends the update";

	// Past the faces every step is post-processing, its answer the step's.
	EXPECT_EQ(calls_of([&]() { EXPECT_TRUE(scene()->_render_reflection_probe_step(inst(p), 9)); }), std::vector<std::string>{ "reflection_probe_instance_postprocess_step" });

	// Without a scenario there is nothing to draw. The step reports it and returns true, the same
	// answer as a finished update, so a caller does not keep retrying.
	server->instance_set_scenario(p, RID());
	ErrorCapture errors;
	EXPECT_TRUE(scene()->_render_reflection_probe_step(inst(p), 0));
	EXPECT_EQ(errors.last(), "Condition \"!scenario\" is true. Returned: true");
}

} // namespace

} // namespace QV_TEST_UNIT
