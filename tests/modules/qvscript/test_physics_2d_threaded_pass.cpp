// The 2D physics with a thread of their own (thread model 2), seen from a
// script's physics pass: the physics thread serves other threads' calls
// there, so a worker's getter returns while the main thread waits for the
// worker, and the main thread's creates take handles from the pools as any
// thread's off the physics thread do (the bodies' pool hands out the next
// body, whatever the area between took).

#include "tests/modules/qvscript/frame_driver_script.h"
#include "tests/main/quoven_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

TEST(ThreadedPhysics2DPass, AWorkersGetterReturnsAndCreatesComeFromThePools) {
	TempDir dir;
	dir.write("project.quoven", "config_version=4\n\n[application]\n\nconfig/name=\"Threaded pass\"\n\n[physics]\n\n2d/thread_model=2\n");
	dir.write("pass.qv",
			"extends SceneTree\n"
			QV_FRAME_DRIVER_CLASS
			"var body\n"
			"func getter(_u):\n"
			"\treturn Physics2DServer.body_get_param(body, Physics2DServer.BODY_PARAM_MASS)\n"
			"func step(frame):\n"
			"\tif frame != 2:\n"
			"\t\treturn\n"
			"\tif OS.get_environment(\"CASE\") == \"getter\":\n"
			"\t\tbody = Physics2DServer.body_create()\n"
			"\t\tPhysics2DServer.body_set_param(body, Physics2DServer.BODY_PARAM_MASS, 3.0)\n"
			"\t\tvar t = Thread.new()\n"
			"\t\tt.start(self, \"getter\", null)\n"
			"\t\tprint(\"worker's getter: \", t.wait_to_finish())\n"
			"\t\tPhysics2DServer.free_rid(body)\n"
			"\telse:\n"
			"\t\tvar a = Physics2DServer.body_create()\n"
			"\t\tvar area = Physics2DServer.area_create()\n"
			"\t\tvar c = Physics2DServer.body_create()\n"
			"\t\tprint(\"bodies apart: \", c.get_id() - a.get_id())\n"
			"\t\tfor x in [a, area, c]:\n"
			"\t\t\tPhysics2DServer.free_rid(x)\n"
			"\tquit()\n"
			"func _init():\n"
			"\tvar d = Driver.new()\n"
			"\td.on_frame = funcref(self, \"step\")\n"
			"\troot.add_child(d)\n");
	const struct {
		const char *name;
		const char *out;
	} cases[] = {
		{ "getter", "worker's getter: 3\n" },
		{ "creates", "bodies apart: 1\n" },
	};
	for (const auto &c : cases) {
		QuovenRunOptions options;
		options.cwd = dir.path();
		options.extra_env.push_back(std::string("CASE=") + c.name);
		// A getter that waits for a physics thread held by the main thread
		// never returns: the run is ended instead of holding up the suite.
		options.time_limit_s = 60;
		QuovenRun r = run_quoven(quoven_bare_exe(), { "--audio-driver", "Dummy", "--script", "pass.qv" }, options);
		EXPECT_EQ(r.signal, 0) << c.name << "\n" << r.err;
		EXPECT_EQ(r.exit_code, 0) << c.name << "\n" << r.err;
		EXPECT_EQ(quoven_after_banner(r.out), c.out) << c.name << "\n" << r.err;
		EXPECT_EQ(r.err.find("ERROR"), std::string::npos) << c.name << "\n" << r.err;
	}
}

} // namespace QV_TEST_UNIT
