// The remote debugger's override camera commands: what reaches the hooks
// that start-up lends (converted arguments, the perspective or orthogonal
// choice), nothing without a tree, and short commands refused.

#include "scene/debugger/script_debugger_remote.h"
#include "tests/scene/debugger/loopback_tool.h"
#include "tests/scene/scene_fixture.h"

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// The hook lambdas capture nothing, so they log to this one list. It outlives each test, which is
// why SetUp empties it.
std::vector<std::string> &camera_calls() {
	static std::vector<std::string> calls;
	return calls;
}

// Expected transforms go through this same conversion, so the comparison does not depend on how a
// transform is printed.
std::string camera_text(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

class DebuggerCamera : public SceneFixture {
protected:
	LoopbackTool tool;
	ScriptDebuggerRemote *debugger = nullptr;
	ScriptDebuggerRemote::CameraOverrideHooks saved;

	void SetUp() override {
		SceneFixture::SetUp();
		camera_calls().clear();
		// The hooks are static, not per debugger: the copy kept here is put back in TearDown so
		// that later tests do not call these lambdas.
		saved = ScriptDebuggerRemote::camera_override_hooks;
		ScriptDebuggerRemote::CameraOverrideHooks &hooks = ScriptDebuggerRemote::camera_override_hooks;
		hooks.enable_2d = [](SceneTree *, bool p_on) { camera_calls().push_back("2d " + camera_text(p_on)); };
		hooks.set_2d = [](SceneTree *, const Transform2D &p_xform) { camera_calls().push_back("2d at " + camera_text(p_xform)); };
		hooks.enable_3d = [](SceneTree *, bool p_on) { camera_calls().push_back("3d " + camera_text(p_on)); };
		hooks.set_3d = [](SceneTree *, const Transform &p_xform, bool p_perspective, float p_a, float p_near, float p_far) {
			camera_calls().push_back("3d at " + camera_text(p_xform) + (p_perspective ? " perspective " : " orthogonal ") + camera_text(p_a) + " " + camera_text(p_near) + " " + camera_text(p_far));
		};
		debugger = memnew(ScriptDebuggerRemote);
		// Connecting before accepting works on one thread because the tool's socket is already
		// listening and its backlog holds the connection until accept_game takes it.
		ASSERT_EQ(debugger->connect_to_host("127.0.0.1", tool.port), OK);
		tool.accept_game();
	}
	void TearDown() override {
		memdelete(debugger);
		ScriptDebuggerRemote::camera_override_hooks = saved;
		SceneFixture::TearDown();
	}
	// Sends the commands, then a marker the game answers once it has served
	// everything before it.
	void serve(const std::vector<Array> &p_commands) {
		for (const Array &cmd : p_commands) {
			tool.send(cmd);
		}
		// Commands travel over one connection in order, so an answer to this last one means those
		// before it have been handled, even those that send no reply.
		Array marker;
		marker.push_back("request_video_mem");
		tool.send(marker);
		EXPECT_TRUE(poll_debugger_until(debugger, [&]() { return tool.has_more(); })) << "no answer to request_video_mem in 20 s";
		// Refused commands put "error" messages ahead of the reply; they are skipped here.
		tool.message("message:video_mem", "error");
	}
	static Array cmd(std::initializer_list<Variant> p_values) {
		Array a;
		for (const Variant &v : p_values) {
			a.push_back(v);
		}
		return a;
	}
};

} // namespace

TEST_F(DebuggerCamera, CommandsReachTheHooksOnlyWithATree) {
	const Transform2D shift(0, Vector2(100, 0));
	const Transform eye(Basis(), Vector3(0, 2, 5));
	// The arguments differ in type from what the hooks take: the integer 1 must arrive as "3d
	// True", and 70 and 100 as floats. The flag after the 3D transform picks perspective or
	// orthogonal.
	const std::vector<Array> commands = {
		cmd({ "override_camera_2D:set", true }),
		cmd({ "override_camera_2D:transform", shift }),
		cmd({ "override_camera_3D:set", 1 }),
		cmd({ "override_camera_3D:transform", eye, true, 70, 0.5, 100 }),
		cmd({ "override_camera_3D:transform", eye, false, 8, 1, 50 }),
	};
	serve(commands);
	// serve has already waited for the marker's answer, so an empty list means the commands were
	// dropped, not that they are still on their way.
	EXPECT_TRUE(camera_calls().empty()); // no tree yet

	debugger->set_scene_tree(tree);
	serve(commands);
	// The first round logged nothing, so the list must hold exactly these five calls, in the order
	// sent.
	const std::vector<std::string> expected = {
		"2d True",
		"2d at " + camera_text(shift),
		"3d True",
		"3d at " + camera_text(eye) + " perspective 70 0.5 100",
		"3d at " + camera_text(eye) + " orthogonal 8 1 50",
	};
	EXPECT_EQ(camera_calls(), expected);
	debugger->set_scene_tree(nullptr);
}

TEST_F(DebuggerCamera, ShortCommandsAreRefused) {
	debugger->set_scene_tree(tree);
	// Each command is one argument short; the last has four of its five values, lacking the far
	// distance.
	serve({ cmd({ "override_camera_2D:set" }), cmd({ "override_camera_2D:transform" }), cmd({ "override_camera_3D:set" }), cmd({ "override_camera_3D:transform", Transform(), true, 70, 0.5 }) });
	// A tree is set here, so only the missing arguments can have kept the hooks from being called.
	EXPECT_TRUE(camera_calls().empty());
	int refused = 0;
	for (const CapturedError &e : errors.errors) {
		// The comparison adds 1 for each error raised in that function, so errors from elsewhere
		// do not count.
		refused += e.function == "_serve_camera_override";
	}
	EXPECT_EQ(refused, 4);
	debugger->set_scene_tree(nullptr);
}

} // namespace QV_TEST_UNIT
