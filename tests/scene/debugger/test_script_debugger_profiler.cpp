// The remote debugger's profiler against a loopback tool and a language
// that reports measured functions: the frame message (sorted functions up
// to the limit, signatures once, named server data), the frame after a
// break left out, the totals, the network reports and the video memory
// list in its order.

#include "core/io/multiplayer_api.h"
#include "scene/debugger/script_debugger_remote.h"
#include "servers/redoru_rezize.h"
#include "tests/scene/debugger/loopback_tool.h"
#include "tests/scene/debugger/profiled_language.h"
#include "tests/scene/scene_fixture.h"

namespace QV_TEST_UNIT {

namespace {

Array command(const char *p_name, const Variant &p_arg = Variant()) {
	Array cmd;
	cmd.push_back(p_name);
	if (p_arg.get_type() != Variant::NIL) {
		cmd.push_back(p_arg);
	}
	return cmd;
}

class DebuggerProfiler : public SceneFixture {
protected:
	LoopbackTool tool;
	ProfiledLanguage language;
	ScriptDebuggerRemote *debugger = nullptr;

	void SetUp() override {
		SceneFixture::SetUp();
		ScriptServer::register_language(&language);
		debugger = memnew(ScriptDebuggerRemote);
		ASSERT_EQ(debugger->connect_to_host("127.0.0.1", tool.port), OK);
		tool.accept_game();
	}
	void TearDown() override {
		memdelete(debugger);
		ScriptServer::unregister_language(&language);
		ScriptDebuggerRemote::resource_usage_func = nullptr;
		SceneFixture::TearDown();
	}
	// Polls until p_done holds (the tool's bytes need a moment to arrive).
	template <class F>
	void poll_until(F p_done, ScriptDebuggerRemote *p_debugger = nullptr) {
		ASSERT_TRUE(poll_debugger_until(p_debugger ? p_debugger : debugger, p_done)) << "not brought about by the debugger's polls in 20 s";
	}
};

} // namespace

TEST_F(DebuggerProfiler, AFrameCarriesTheSlowestFunctionsUpToTheLimitAndTheServersData) {
	tool.send(command("start_profiling", 2));
	poll_until([&]() { return language.starts > 0; });
	EXPECT_TRUE(debugger->is_profiling());
	language.frame = { profiled("slow", 1, 30, 5), profiled("fast", 4, 10, 10), profiled("mid", 2, 20, 20) };
	debugger->profiling_set_frame_times(0.5f, 0.25f, 0.125f, 0.0625f);
	Array first, second, other;
	first.push_back(1);
	second.push_back(2);
	other.push_back(3);
	debugger->add_profiling_frame_data("physics", first);
	debugger->add_profiling_frame_data("physics_2d", other);
	debugger->add_profiling_frame_data("physics", second); // replaces in place
	debugger->idle_poll();

	EXPECT_EQ(String(Array(tool.message("output")[0])[0]), "PROFILING ALRIGHT!");
	// Ascending total time: the two quickest make the limit of 2.
	const Array sig0 = tool.message("profile_sig");
	const Array sig1 = tool.message("profile_sig");
	EXPECT_EQ(String(sig0[0]), "fast");
	EXPECT_EQ(int(sig0[1]), 0);
	EXPECT_EQ(String(sig1[0]), "mid");
	EXPECT_EQ(int(sig1[1]), 1);
	const Array frame = tool.message("profile_frame");
	ASSERT_EQ(frame.size(), 8 + 2 * 2 + 4 * 2);
	const float times[] = { 0.5f, 0.25f, 0.125f, 0.0625f, 30 / 1e6f };
	for (int i = 0; i < 5; i++) {
		EXPECT_FLOAT_EQ(float(frame[1 + i]), times[i]) << i;
	}
	EXPECT_EQ(int(frame[6]), 2);
	EXPECT_EQ(int(frame[7]), 2);
	EXPECT_EQ(String(frame[8]), "physics");
	EXPECT_EQ(int(Array(frame[9])[0]), 2);
	EXPECT_EQ(String(frame[10]), "physics_2d");
	const Variant fast[] = { 0, 4, 10 / 1e6f, 10 / 1e6f };
	const Variant mid[] = { 1, 2, 20 / 1e6f, 20 / 1e6f };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(float(frame[12 + i]), float(fast[i])) << i;
		EXPECT_EQ(float(frame[16 + i]), float(mid[i])) << i;
	}

	// The next frame: signatures known, the server data gone.
	debugger->idle_poll();
	const Array next = tool.message("profile_frame");
	ASSERT_EQ(next.size(), 8 + 4 * 2);
	EXPECT_EQ(int(next[6]), 0);
	EXPECT_EQ(int(next[8]), 0);
}

TEST_F(DebuggerProfiler, ANegativeLimitKeepsTheLastOneSoEveryMessageCountsWhatItCarries) {
	tool.send(command("start_profiling", -1));
	poll_until([&]() { return language.starts > 0; });
	language.frame = { profiled("a", 1, 10, 10), profiled("b", 1, 20, 20), profiled("c", 1, 30, 30) };
	language.totals = language.frame;
	debugger->idle_poll();
	tool.message("output");
	// The limit of 16 from before holds: all three functions are sent, and
	// the count covers the three values of each.
	const Array frame = tool.message("profile_frame", "profile_sig");
	ASSERT_EQ(frame.size(), 8 + 4 * 3);
	EXPECT_EQ(int(frame[7]), 3);

	tool.send(command("stop_profiling"));
	poll_until([&]() { return language.stops > 0; });
	// Read in step: the frames sent meanwhile, then the totals.
	const Array total = tool.message("profile_total", "profile_frame");
	ASSERT_EQ(total.size(), 8 + 4 * 3);
	EXPECT_EQ(int(total[7]), 3);
}

TEST_F(DebuggerProfiler, TheFrameOfABreakIsLeftOutAndStoppingSendsTheTotals) {
	tool.send(command("start_profiling", 16));
	poll_until([&]() { return language.starts > 0; });
	debugger->idle_poll();
	tool.message("output");
	tool.message("profile_frame");

	// A break that the tool ends at once.
	tool.send(command("continue"));
	debugger->debug(&language);
	tool.message("debug_enter");
	tool.message("debug_exit");
	debugger->idle_poll();
	EXPECT_FALSE(tool.has_more());
	debugger->idle_poll();
	tool.message("profile_frame");

	language.totals = { profiled("whole", 9, 400, 300) };
	tool.send(command("stop_profiling"));
	poll_until([&]() { return language.stops > 0; });
	EXPECT_FALSE(debugger->is_profiling());
	// Frames went on until the command arrived.
	EXPECT_EQ(String(tool.message("profile_sig", "profile_frame")[0]), "whole");
	const Array total = tool.message("profile_total");
	ASSERT_EQ(total.size(), 8 + 4);
	EXPECT_EQ(int(total[6]), 0); // no server data in the totals
	EXPECT_EQ(int(total[7]), 1);
	EXPECT_EQ(int(total[9]), 9);
	debugger->idle_poll();
	EXPECT_EQ(String(Array(tool.message("output")[0])[0]), "PROFILING END!");
}

TEST_F(DebuggerProfiler, NetworkReportsNeedTheMultiplayerObject) {
	errors.errors.clear();
	tool.send(command("start_network_profiling"));
	// Without a multiplayer object each report is a guard error instead.
	poll_until([&]() { return errors.errors.size() >= 2; });
	EXPECT_EQ(errors.errors[0].function, "_send_network_bandwidth_usage");
	EXPECT_EQ(errors.errors[1].function, "_send_network_profiling_data");
	EXPECT_EQ(errors.errors[1].error, "Condition \"multiplayer.is_null()\" is true.");
	errors.errors.clear();

	ScriptDebuggerRemote with_multiplayer;
	LoopbackTool other;
	ASSERT_EQ(with_multiplayer.connect_to_host("127.0.0.1", other.port), OK);
	other.accept_game();
	with_multiplayer.set_multiplayer(Ref<MultiplayerAPI>(memnew(MultiplayerAPI)));
	other.send(command("start_network_profiling"));
	poll_until([&]() { return other.has_more(); }, &with_multiplayer);
	const Array bandwidth = other.message("network_bandwidth");
	ASSERT_EQ(bandwidth.size(), 2);
	EXPECT_EQ(int(bandwidth[0]), 0);
	EXPECT_EQ(int(bandwidth[1]), 0);
	EXPECT_TRUE(other.message("network_profile").empty());
	EXPECT_TRUE(errors.errors.empty());
}

TEST_F(DebuggerProfiler, VideoMemoryIsListedLargestFirstTiesByIdAndPast2GiB) {
	static RID ids[2];
	ids[0] = server->texture_create();
	ids[1] = server->texture_create();
	ScriptDebuggerRemote::resource_usage_func = [](List<ScriptDebuggerRemote::ResourceUsage> *r_usage) {
		const RID low = ids[0] < ids[1] ? ids[0] : ids[1];
		const RID high = ids[0] < ids[1] ? ids[1] : ids[0];
		r_usage->push_back({ "res://tie_high.png", "4x4 RGBA8", "Texture", high, 64 });
		r_usage->push_back({ "res://small.png", "2x2 RGBA8", "Texture", RID(), 16 });
		r_usage->push_back({ "res://huge.png", "65536x16384 RGBA8", "Texture", RID(), int64_t(4) << 30 });
		r_usage->push_back({ "res://tie_low.png", "4x4 RGBA8", "Texture", low, 64 });
	};
	tool.send(command("request_video_mem"));
	poll_until([&]() { return tool.has_more(); });
	const Array rows = tool.message("message:video_mem");
	ASSERT_EQ(rows.size(), 16);
	const char *order[] = { "res://huge.png", "res://tie_low.png", "res://tie_high.png", "res://small.png" };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(String(rows[4 * i]), order[i]) << i;
		EXPECT_EQ(String(rows[4 * i + 1]), "Texture");
	}
	EXPECT_EQ(String(rows[2]), "65536x16384 RGBA8");
	EXPECT_EQ(int64_t(rows[3]), int64_t(4) << 30);
	server->free(ids[0]);
	server->free(ids[1]);
}

} // namespace QV_TEST_UNIT
