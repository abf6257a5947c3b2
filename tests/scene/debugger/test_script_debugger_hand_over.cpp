// A scene tree made while a script debugger is active hands the debugger
// its multiplayer object (and, to the remote debugger, itself); the tree's
// later replacement of that object is not handed over, and a tree that goes
// leaves no pointer to itself behind.

#include "core/io/multiplayer_api.h"
#include "scene/debugger/script_debugger_local.h"
#include "scene/debugger/script_debugger_remote.h"
#include "tests/scene/scene_fixture.h"

namespace QV_TEST_UNIT {

namespace {

using DebuggerHandOver = SceneFixture;

// A debugger of another kind that records what it is handed.
class RecordingDebugger : public ScriptDebugger {
public:
	bool remote = false;
	std::vector<Ref<MultiplayerAPI>> handed;
	void debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) override {}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_remote() const override { return remote; }
	void set_multiplayer(const Ref<MultiplayerAPI> &p_multiplayer) override { handed.push_back(p_multiplayer); }
	bool is_profiling() const override { return false; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

} // namespace

TEST_F(DebuggerHandOver, RemoteDebuggerTakesTheNewTreeAndItsMultiplayer) {
	ScriptDebuggerRemote debugger;
	EXPECT_EQ(debugger.get_scene_tree(), nullptr);
	EXPECT_TRUE(debugger.get_multiplayer().is_null());

	SceneTree *made = memnew(SceneTree);
	const Ref<MultiplayerAPI> first = made->get_multiplayer();
	ASSERT_TRUE(first.is_valid());
	EXPECT_EQ(debugger.get_scene_tree(), made);
	EXPECT_EQ(debugger.get_multiplayer(), first);
	EXPECT_EQ(first->get_root_node(), made->get_root());

	// Replacing the tree's object later is the tree's own business.
	Ref<MultiplayerAPI> second;
	second.instance();
	made->set_multiplayer(second);
	EXPECT_EQ(made->get_multiplayer(), second);
	EXPECT_EQ(debugger.get_multiplayer(), first);

	// The same object again changes nothing; another replaces it.
	debugger.set_multiplayer(first);
	EXPECT_EQ(debugger.get_multiplayer(), first);
	debugger.set_multiplayer(second);
	EXPECT_EQ(debugger.get_multiplayer(), second);

	// The debugger outlives the tree: the tree pointer goes with it, the
	// multiplayer object stays held (its root node now reads as gone).
	memdelete(made);
	EXPECT_EQ(debugger.get_scene_tree(), nullptr);
	EXPECT_EQ(debugger.get_multiplayer(), second);
	EXPECT_EQ(second->get_root_node(), nullptr);
}

TEST_F(DebuggerHandOver, EveryDebuggerGetsTheMultiplayerOnlyOursGetTheTree) {
	for (bool remote : { false, true }) {
		SCOPED_TRACE(remote ? "calls itself remote" : "local");
		RecordingDebugger debugger;
		debugger.remote = remote; // not the remote debugger class: never cast to it
		SceneTree *made = memnew(SceneTree);
		ASSERT_EQ(debugger.handed.size(), 1u);
		EXPECT_EQ(debugger.handed[0], made->get_multiplayer());
		Ref<MultiplayerAPI> other;
		other.instance();
		made->set_multiplayer(other);
		EXPECT_EQ(debugger.handed.size(), 1u);
		memdelete(made);
	}
	// The local debugger's own version does nothing, and no debugger at all is fine.
	{
		ScriptDebuggerLocal local;
		SceneTree *made = memnew(SceneTree);
		memdelete(made);
	}
	ASSERT_EQ(ScriptDebugger::get_singleton(), nullptr);
	SceneTree *alone = memnew(SceneTree);
	EXPECT_TRUE(alone->get_multiplayer().is_valid());
	memdelete(alone);
}

TEST_F(DebuggerHandOver, TreeGoneBeforeTheDebuggerWasMadeLeavesNothing) {
	// A tree made before the debugger was never handed over, and its end
	// must not clear the pointer of another tree.
	SceneTree *before = memnew(SceneTree);
	ScriptDebuggerRemote debugger;
	SceneTree *after = memnew(SceneTree);
	memdelete(before);
	EXPECT_EQ(debugger.get_scene_tree(), after);
	memdelete(after);
	EXPECT_EQ(debugger.get_scene_tree(), nullptr);
}

} // namespace QV_TEST_UNIT
