// The order a 3D area reports the bodies that entered it in one step: the
// order of their handles, the one a Set<RID> keeps, not the order they were
// made in. The two differ only when handles reuse freed blocks, so the run
// has the address checker's hold on freed blocks off: five bodies made and
// freed first leave blocks that the five watched bodies take back in the
// reverse order.

#include "tests/modules/qvscript/frame_driver_script.h"
#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QV_TEST_UNIT {

TEST(ScriptFreedBlocksReusedAtOnce, AnAreaReportsBodiesEnteringInOneStepInHandleOrder) {
	TempDir dir;
	TempDir home;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Area order\"\n\n[physics]\n\n3d/physics_engine=\"QuovenPhysics\"\n");
	dir.write("order.qv",
			"extends SceneTree\n"
			QV_FRAME_DRIVER_CLASS
			"var made = []\n"
			"var heard = []\n"
			"func _event(_status, rid, _id, _other_shape, _self_shape):\n"
			"\theard.append(rid.get_id())\n"
			"func step(frame):\n"
			"\tif frame != 5:\n"
			"\t\treturn\n"
			"\tvar q = PhysicsShapeQueryParameters.new()\n"
			"\tq.exclude = made\n"
			"\tvar handle_order = []\n"
			"\tfor r in q.exclude:\n"
			"\t\thandle_order.append(r.get_id())\n"
			"\tvar made_order = []\n"
			"\tfor r in made:\n"
			"\t\tmade_order.append(r.get_id())\n"
			"\tprint(\"handles out of creation order: \", handle_order != made_order)\n"
			"\tprint(\"reported in handle order: \", heard == handle_order, \" \", heard, \" \", handle_order)\n"
			"\tquit()\n"
			"func _init():\n"
			"\tvar ps = PhysicsServer\n"
			"\tvar space = ps.space_create()\n"
			"\tps.space_set_active(space, true)\n"
			"\tvar big = ps.shape_create(PhysicsServer.SHAPE_SPHERE)\n"
			"\tps.shape_set_data(big, 5.0)\n"
			"\tvar area = ps.area_create()\n"
			"\tps.area_add_shape(area, big)\n"
			"\tps.area_set_monitor_callback(area, self, \"_event\")\n"
			"\tps.area_set_space(area, space)\n"
			"\tvar small = ps.shape_create(PhysicsServer.SHAPE_SPHERE)\n"
			"\tps.shape_set_data(small, 0.2)\n"
			"\tvar spare = []\n"
			"\tfor i in 5:\n"
			"\t\tspare.append(ps.body_create(PhysicsServer.BODY_MODE_KINEMATIC))\n"
			"\tfor b in spare:\n"
			"\t\tps.free_rid(b)\n"
			"\tfor i in 5:\n"
			"\t\tvar b = ps.body_create(PhysicsServer.BODY_MODE_KINEMATIC)\n"
			"\t\tps.body_add_shape(b, small)\n"
			"\t\tps.body_set_state(b, PhysicsServer.BODY_STATE_TRANSFORM, Transform(Basis(), Vector3(i - 2, 0, 0)))\n"
			"\t\tps.body_set_space(b, space)\n"
			"\t\tmade.append(b)\n"
			"\tvar d = Driver.new()\n"
			"\td.on_frame = funcref(self, \"step\")\n"
			"\troot.add_child(d)\n");
	const char *asan = getenv("ASAN_OPTIONS");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = home.path();
	options.time_limit_s = 120;
	options.extra_env = { std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0" };
	const QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "order.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.err;
	const std::string out = quoven_after_banner(r.out);
	// Without reuse the case shows nothing; say so rather than pass.
	EXPECT_NE(out.find("handles out of creation order: True\n"), std::string::npos) << out;
	EXPECT_NE(out.find("reported in handle order: True "), std::string::npos) << out;
	EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << r.err;
}

} // namespace QV_TEST_UNIT
