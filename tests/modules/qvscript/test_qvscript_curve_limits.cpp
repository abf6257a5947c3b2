// Curves whose bake and tessellation run into the engine's bounds, through
// the real executable: a zigzag of 300 segments 1000 long at a bake
// interval of 0.001 bakes all of its 6.8 million points (they stopped at
// 4.2 million: the length, the point at an offset past them and its offset
// were wrong); a zigzag of 100000 segments stops at the point bound with
// one report; a tessellation far past the depth bound ends with the
// polyline of the bound. Millions of points are seconds of work for the
// program built without sanitizers and minutes under them, so it is the
// one run.

#include "tests/main/quoven_process.h"
#include "tests/modules/qvscript/script_limits.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace QV_TEST_UNIT {

TEST(CurveLimits, LongBakesAndDeepTessellationsEndAtTheirBounds) {
	const std::string exe = script_limits::little_memory_exe();
	if (exe.empty()) {
		GTEST_SKIP() << "QV_UNSANITIZED_BARE names no program built without sanitizers";
	}
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Curve limits\"\n");
	dir.write("curves.qv",
			"extends SceneTree\n"
			"func _init():\n"
			"\tvar plane = Curve2D.new()\n"
			"\tvar space = Curve3D.new()\n"
			"\tfor i in range(301):\n"
			"\t\tplane.add_point(Vector2(i % 2 * 1000, i))\n"
			"\t\tspace.add_point(Vector3(i % 2 * 1000, i, 0))\n"
			"\tfor c in [plane, space]:\n"
			"\t\tc.bake_interval = 0.001\n"
			"\t\tvar at = c.interpolate_baked(6000)\n"
			"\t\tprint(c.get_baked_points().size(), \" \", stepify(c.get_baked_length(), 0.001), \" \", stepify(at.x, 0.01), \" \", stepify(at.y, 0.01), \" \", stepify(c.get_closest_offset(at), 0.01))\n"
			"\tvar far = Curve2D.new()\n"
			"\tfor i in range(100001):\n"
			"\t\tfar.add_point(Vector2(i % 2 * 1000, i))\n"
			"\tfar.bake_interval = 0.001\n"
			"\tprint(far.get_baked_points().size())\n"
			"\tvar cusp = Curve2D.new()\n"
			"\tcusp.add_point(Vector2(0, 0), Vector2(), Vector2(3, 0))\n"
			"\tcusp.add_point(Vector2(-9, -9), Vector2(12, 12))\n"
			"\tvar cusp3 = Curve3D.new()\n"
			"\tcusp3.add_point(Vector3(0, 0, 0), Vector3(), Vector3(3, 0, 0))\n"
			"\tcusp3.add_point(Vector3(-9, -9, 0), Vector3(12, 12, 0))\n"
			"\tprint(cusp.tessellate(100000, 170).size(), \" \", cusp3.tessellate(100000, 170).size())\n"
			"\tquit()\n");
	QuovenRunOptions options;
	options.cwd = dir.path();
	options.home = dir.path("home");
	options.time_limit_s = 120;
	const QuovenRun r = run_quoven(exe.c_str(), { "--audio-driver", "Dummy", "--script", "curves.qv" }, options);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n" << r.err;
	// The counts and the baked length are those of the walk, and of the
	// look down to depth 22 into the segment with a cusp (the program
	// curve_tessellation_depth's), worked out apart from the engine.
	EXPECT_EQ(quoven_after_banner(r.out),
			"6805224 6805.222 589.32 264.59 5873.95\n"
			"6805224 6805.222 589.32 264.59 5873.95\n"
			"16777217\n"
			"43148 43148\n")
			<< r.err;
	// One report: the far path's.
	EXPECT_EQ(count_of(r.err, "ERROR"), 1u) << r.err;
	EXPECT_EQ(count_of(r.err, "Curve bake stopped: too many points for the bake interval."), 1u) << r.err;
}

} // namespace QV_TEST_UNIT
