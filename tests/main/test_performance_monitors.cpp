// The performance monitors: the table's sources, numbers outside it, the
// process times the frame loop stores, a second instance, and the
// constants scripts see.

#include "core/object/class_db.h"
#include "core/object/resource.h"
#include "core/os/engine.h"
#include "main/performance_monitors.h"
#include "servers/physics_2d/physics_2d_server_sw.h"
#include "tests/support/recording/rasterizer_recording_driver.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "scene/main/node.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// The argument array of a call with one argument.
Array one(const Variant &p_arg) {
	Array args;
	args.push_back(p_arg);
	return args;
}

TEST(Performance, MonitorsReadTheirSources) {
	Engine engine;
	Performance performance;
	ClassDB::register_class<Performance>();

	EXPECT_EQ(performance.get_monitor(Performance::TIME_FPS), 1.0f) << "no window has closed yet";
	EXPECT_EQ(performance.get_monitor(Performance::TIME_PROCESS), 0.0f);
	EXPECT_EQ(performance.get_monitor(Performance::TIME_PHYSICS_PROCESS), 0.0f);
	for (Performance::Monitor m : { Performance::MEMORY_STATIC, Performance::MEMORY_DYNAMIC, Performance::MEMORY_STATIC_MAX, Performance::MEMORY_DYNAMIC_MAX }) {
		EXPECT_EQ(performance.get_monitor(m), 0.0f);
	}
	for (int outside : { 31, -1, 1000 }) {
		EXPECT_EQ(performance.get_monitor(Performance::Monitor(outside)), 0.0f) << outside;
	}

	const float objects = performance.get_monitor(Performance::OBJECT_COUNT);
	{
		Object extra;
		EXPECT_EQ(performance.get_monitor(Performance::OBJECT_COUNT), objects + 1);
	}
	const float resources = performance.get_monitor(Performance::OBJECT_RESOURCE_COUNT);
	{
		Ref<Resource> cached;
		cached.instance();
		cached->set_path("res://performance_monitor_test.res");
		EXPECT_EQ(performance.get_monitor(Performance::OBJECT_RESOURCE_COUNT), resources + 1);
	}
	EXPECT_EQ(performance.get_monitor(Performance::OBJECT_NODE_COUNT), 0.0f) << "no scene tree";
	{
		const float orphans = performance.get_monitor(Performance::OBJECT_ORPHAN_NODE_COUNT);
		Node *orphan = memnew(Node);
		EXPECT_EQ(performance.get_monitor(Performance::OBJECT_ORPHAN_NODE_COUNT), orphans + 1);
		memdelete(orphan);
		EXPECT_EQ(performance.get_monitor(Performance::OBJECT_ORPHAN_NODE_COUNT), orphans);
	}

	engine._set_frames_per_second(58);
	performance.set_process_time(0.004f);
	performance.set_physics_process_time(2500 / 1000000.0);
	EXPECT_EQ(performance.get_monitor(Performance::TIME_FPS), 58.0f);
	EXPECT_EQ(performance.get_monitor(Performance::TIME_PROCESS), 0.004f);
	EXPECT_EQ(performance.get_monitor(Performance::TIME_PHYSICS_PROCESS), 0.0025f);

	// A second instance answers from the same sources, but its times stay 0.
	Object *second = ClassDB::instance("Performance");
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(Performance::get_singleton(), &performance);
	EXPECT_EQ(float(second->callv("get_monitor", one(Performance::TIME_PROCESS))), 0.0f);
	EXPECT_EQ(float(second->callv("get_monitor", one(Performance::TIME_FPS))), 58.0f);
	memdelete(second);

	// The 2D physics monitors read the server's counts of its last step.
	{
		Physics2DServerSW physics;
		physics.init();
		const RID space = physics.space_create();
		physics.space_set_active(space, true);
		const RID shape = physics.circle_shape_create();
		physics.shape_set_data(shape, 4.0);
		RID bodies[2];
		for (int i = 0; i < 2; i++) {
			bodies[i] = physics.body_create();
			physics.body_add_shape(bodies[i], shape);
			physics.body_set_state(bodies[i], Physics2DServer::BODY_STATE_TRANSFORM, Transform2D(0, Vector2(i * 6.0f, 0)));
			physics.body_set_space(bodies[i], space);
		}
		physics.step(1.0f / 60.0f);
		EXPECT_EQ(performance.get_monitor(Performance::PHYSICS_2D_ACTIVE_OBJECTS), 2.0f);
		EXPECT_EQ(performance.get_monitor(Performance::PHYSICS_2D_COLLISION_PAIRS), 1.0f);
		EXPECT_EQ(performance.get_monitor(Performance::PHYSICS_2D_ISLAND_COUNT), 1.0f);
		// The server leaves what it made to its owner: the test frees it.
		for (const RID &body : bodies) {
			physics.free(body);
		}
		physics.free(shape);
		physics.free(space);
		physics.finish();
	}
	EXPECT_EQ(performance.get_monitor(Performance::PHYSICS_2D_ACTIVE_OBJECTS), 0.0f) << "no server";

	// The rendering monitors ask the renderer for the figure of the same
	// name; the four memory ones are numbered in another order there. The
	// renderer answers the last frame's counts, its memory figures, their
	// sum as the video memory used, and 0 for the total it cannot know.
	{
		Rasterizer::set_create_func(RasterizerRecording::create_current);
		RedoruRezize *server = memnew(RedoruRezizeRaster);
		RasterizerRecording *driver = RasterizerRecording::last_created;
		RasterizerStorageCommon::Info &info = driver->storage.info;
		RasterizerStorageCommon::Info::Counts &last = info.last_frame_counts;
		last.objects = 100;
		last.vertices = 101;
		last.material_changes = 102;
		last.shader_changes = 103;
		last.surface_changes = 104;
		last.draw_calls = 105;
		last.items_2d = 106;
		last.draw_calls_2d = 107;
		info.texture_memory = 110;
		info.vertex_memory = 111;
		const struct {
			Performance::Monitor monitor;
			float value;
		} render[] = {
			{ Performance::RENDER_OBJECTS_IN_FRAME, 100 },
			{ Performance::RENDER_VERTICES_IN_FRAME, 101 },
			{ Performance::RENDER_MATERIAL_CHANGES_IN_FRAME, 102 },
			{ Performance::RENDER_SHADER_CHANGES_IN_FRAME, 103 },
			{ Performance::RENDER_SURFACE_CHANGES_IN_FRAME, 104 },
			{ Performance::RENDER_DRAW_CALLS_IN_FRAME, 105 },
			{ Performance::RENDER_2D_ITEMS_IN_FRAME, 106 },
			{ Performance::RENDER_2D_DRAW_CALLS_IN_FRAME, 107 },
			{ Performance::RENDER_VIDEO_MEM_USED, 221 },
			{ Performance::RENDER_TEXTURE_MEM_USED, 110 },
			{ Performance::RENDER_VERTEX_MEM_USED, 111 },
			{ Performance::RENDER_USAGE_VIDEO_MEM_TOTAL, 0 },
		};
		for (const auto &r : render) {
			EXPECT_EQ(performance.get_monitor(r.monitor), r.value) << r.monitor;
		}
		memdelete(server);
	}
	EXPECT_EQ(performance.get_monitor(Performance::RENDER_2D_ITEMS_IN_FRAME), 0.0f) << "no server";

	EXPECT_EQ(ClassDB::get_integer_constant("Performance", "MONITOR_MAX"), 31);
	EXPECT_EQ(ClassDB::get_integer_constant("Performance", "AUDIO_OUTPUT_LATENCY"), 30);
	EXPECT_EQ(ClassDB::get_integer_constant("Performance", "RENDER_USAGE_VIDEO_MEM_TOTAL"), 23);
}

} // namespace

} // namespace QV_TEST_UNIT
