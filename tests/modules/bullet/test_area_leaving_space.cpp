// An area taken out of its space while it overlaps a body, by its own
// monitor callback during the query flush: the built-in server reports the
// overlap as removed in that flush, Bullet drops it unreported, each as its
// area_reports_overlaps_on_leaving_space says (the area node relies on the
// answer). On Bullet, an Area taken out of the tree by a handler of its own
// signal is then cleared once the handler is done, so that back in the
// tree the overlap Bullet reports again is counted once and ends when the
// body goes: the script program the built-in server runs, run on Bullet.

#include "tests/modules/bullet/bullet_program_run.h"
#include "tests/modules/bullet/physics_servers_fixture.h"
#include "tests/support/temp_dir.h"

#include <fstream>
#include <sstream>

namespace QV_TEST_UNIT {

namespace {

typedef PhysicsServer PS;

// Records the monitor events and takes the area out of its space at the
// first added one.
class LeavingAreaRecorder : public Object {
	QVCLASS(LeavingAreaRecorder, Object);

protected:
	static void _bind_methods() {
		ClassDB::bind_method("event", &LeavingAreaRecorder::event);
	}

public:
	PhysicsServer *server = nullptr;
	RID area;
	std::vector<int> statuses;
	void event(int p_status, RID, int64_t, int, int) {
		statuses.push_back(p_status);
		if (p_status == PS::AREA_BODY_ADDED && statuses.size() == 1) {
			server->area_set_space(area, RID());
		}
	}
};

class AreaLeavingSpace : public ::testing::TestWithParam<const char *> {
protected:
	static void SetUpTestSuite() {
		if (!ClassDB::class_exists("LeavingAreaRecorder")) {
			ClassDB::register_class<LeavingAreaRecorder>();
		}
	}
};

} // namespace

TEST_P(AreaLeavingSpace, ReportsTheOverlapsItHeldAsTheServerSays) {
	ServerWorld3D w(GetParam());
	w.server->area_set_param(w.space, PS::AREA_PARAM_GRAVITY, 0.0);
	LeavingAreaRecorder recorder;
	recorder.server = w.server;
	recorder.area = w.area(w.box_shape(Vector3(2, 2, 2)), Vector3());
	w.server->area_set_monitor_callback(recorder.area, &recorder, "event");
	w.body(PS::BODY_MODE_KINEMATIC, w.box_shape(Vector3(0.5, 0.5, 0.5)), Vector3());
	w.run(4);
	const bool reports = w.server->area_reports_overlaps_on_leaving_space();
	EXPECT_EQ(reports, std::string(GetParam()) == "QuovenPhysics");
	const std::vector<int> expected = reports ? std::vector<int>{ PS::AREA_BODY_ADDED, PS::AREA_BODY_REMOVED } : std::vector<int>{ PS::AREA_BODY_ADDED };
	EXPECT_EQ(recorder.statuses, expected);
}

INSTANTIATE_TEST_SUITE_P(BothServers, AreaLeavingSpace, ::testing::Values("QuovenPhysics", "Bullet"));

TEST(AreaLeavingTreeOnBullet, EndsTheOverlapsOnceTheHandlerIsDone) {
	const std::string name = "physics_area_3d_leaves_tree_from_handler.qv";
	std::ifstream in(std::string(QV_QVSCRIPT_PROGRAMS) + "/" + name);
	std::stringstream program;
	program << in.rdbuf();
	ASSERT_FALSE(program.str().empty());
	const QuovenRun r = bullet_test_runs::run_on_bullet(name, program.str());
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n"
							  << r.err;
	// Bullet reports a frame later than the built-in server. The area taken
	// out ("Left") gets its exits from the clearing, shape signals first;
	// the one put back ("Back") as on the built-in server.
	EXPECT_EQ(quoven_after_banner(r.out),
			"2 Back body_entered BodyB in\n"
			"2 Back body_shape_entered BodyB in\n"
			"2 Back body_shape_exited BodyB in\n"
			"2 Back body_exited BodyB in\n"
			"2 Left body_entered BodyL in\n"
			"2 Left body_shape_entered BodyL out\n"
			"2 Left body_shape_exited BodyL out\n"
			"2 Left body_exited BodyL out\n"
			"3 Back body_entered BodyB in\n"
			"3 Back body_shape_entered BodyB in\n"
			"7 Left body_entered BodyL in\n"
			"7 Left body_shape_entered BodyL in\n"
			"11 Left body_exited BodyL in\n"
			"11 Left body_shape_exited BodyL in\n"
			"11 Back body_exited BodyB in\n"
			"11 Back body_shape_exited BodyB in\n"
			"overlapping: 0 0\n")
			<< r.err;
	const std::string guard = "ERROR: _clear_monitoring: Condition \"locked\" is true.";
	const size_t first = r.err.find(guard);
	ASSERT_NE(first, std::string::npos) << r.err;
	EXPECT_NE(r.err.find(guard, first + guard.size()), std::string::npos) << r.err;
	for (const char *bad : { "LeakSanitizer", "AddressSanitizer", "runtime error" }) {
		EXPECT_EQ(r.err.find(bad), std::string::npos) << r.err;
	}
}


// The program of the built-in server's kept direct state, run on Bullet.
// Bullet calls the bodies back in the other order, so the body whose
// receiver goes is made first here, to be queued last: the state a script
// kept still reads that body once its receiver is gone.
TEST(KeptDirectStateOnBullet, ReadsTheLastBodyQueuedEvenWhenItsReceiverIsGone) {
	const std::string name = "physics_3d_kept_state_receiver_gone.qv";
	std::ifstream in(std::string(QV_QVSCRIPT_PROGRAMS) + "/" + name);
	std::stringstream read;
	read << in.rdbuf();
	std::string program = read.str();
	const std::string live = "\tPhysicsServer.body_set_force_integration_callback(body_at(1), live, \"cb\")\n";
	const std::string gone = "\tPhysicsServer.body_set_force_integration_callback(body_at(2), gone, \"cb\")\n";
	const size_t at = program.find(live + gone);
	ASSERT_NE(at, std::string::npos);
	program.replace(at, live.size() + gone.size(), gone + live);
	const QuovenRun r = bullet_test_runs::run_on_bullet(name, program);
	EXPECT_EQ(r.exit_code, 0) << r.signal << "\n"
							  << r.err;
	EXPECT_EQ(quoven_after_banner(r.out),
			"frame 2: kept state reads x = 2\n"
			"frame 3: kept state reads x = 2\n"
			"frame 4: kept state reads x = 1\n");
}

} // namespace QV_TEST_UNIT
