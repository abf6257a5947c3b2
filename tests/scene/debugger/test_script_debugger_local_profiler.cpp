// The console debugger's profiler: the frame report (slowest first, shares
// of the frame time, at most once a second on the clock) and the table of
// totals at the end, line for line as printed.

#include "core/string/print_string.h"
#include "scene/debugger/script_debugger_local.h"
#include "tests/scene/debugger/profiled_language.h"
#include "tests/support/test_os.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

class LocalProfiler : public testing::Test {
protected:
	TestOS *os = static_cast<TestOS *>(OS::get_singleton());
	ProfiledLanguage language;
	ScriptDebuggerLocal *debugger = nullptr;
	PrintHandlerList handler;
	std::vector<std::string> lines;

	static void _print(void *p_self, const String &p_text, bool p_error) {
		static_cast<LocalProfiler *>(p_self)->lines.push_back(p_text.utf8().get_data());
	}
	void SetUp() override {
		os->fake_time = true;
		os->fake_ticks = 5000000;
		ScriptServer::register_language(&language);
		debugger = memnew(ScriptDebuggerLocal);
		handler.printfunc = _print;
		handler.userdata = this;
		add_print_handler(&handler);
	}
	void TearDown() override {
		remove_print_handler(&handler);
		memdelete(debugger);
		ScriptServer::unregister_language(&language);
		os->fake_time = false;
	}
	// What the next poll prints, p_usec after the last.
	std::vector<std::string> poll_after(uint64_t p_usec) {
		lines.clear();
		os->fake_ticks += p_usec;
		debugger->idle_poll();
		return lines;
	}
};

} // namespace

TEST_F(LocalProfiler, OffUntilStartedAndThenOnceASecond) {
	EXPECT_FALSE(debugger->is_profiling());
	EXPECT_TRUE(poll_after(2000000).empty());

	lines.clear();
	debugger->profiling_start();
	EXPECT_EQ(lines, std::vector<std::string>{ "BEGIN PROFILING" });
	EXPECT_EQ(language.starts, 1);
	EXPECT_TRUE(debugger->is_profiling());
	// The clock counts from the last report, not from the start.
	EXPECT_EQ(poll_after(0), std::vector<std::string>{ "FRAME: total: 0 script: 0/0 %" });
	EXPECT_TRUE(poll_after(999999).empty());
	debugger->profiling_set_frame_times(0.25f, 0.125f, 0.0625f, 0.016f);
	EXPECT_EQ(poll_after(1), std::vector<std::string>{ "FRAME: total: 0.25 script: 0/0 %" });
}

TEST_F(LocalProfiler, TheFrameReportListsTheSlowestFirstWithTheirShares) {
	debugger->profiling_start();
	language.frame = { profiled("quick", 2, 3000, 3000), profiled("slow", 7, 5000, 5000) };
	debugger->profiling_set_frame_times(0.02f, 0.01f, 0.005f, 0.016f);
	const std::vector<std::string> expected = {
		"FRAME: total: 0.02 script: 0.008/40 %",
		"0:slow",
		"\ttotal: 0.005/25 % \tself: 0.005/25 % tcalls: 7",
		"1:quick",
		"\ttotal: 0.003/15 % \tself: 0.003/15 % tcalls: 2",
	};
	EXPECT_EQ(poll_after(1000000), expected);
}

TEST_F(LocalProfiler, TheEndPrintsTheTotalsAgainstTheScriptTimeAndStops) {
	debugger->profiling_start();
	language.totals = { profiled("helper", 40, 250000, 250000), profiled("main", 1, 1000000, 750000) };
	lines.clear();
	debugger->profiling_end();
	const std::vector<std::string> expected = {
		"0:main",
		"\ttotal_ms: 1\tself_ms: 0.75total%: 100\tself%: 75\tcalls: 1",
		"1:helper",
		"\ttotal_ms: 0.25\tself_ms: 0.25total%: 25\tself%: 25\tcalls: 40",
	};
	EXPECT_EQ(lines, expected);
	EXPECT_EQ(language.stops, 1);
	EXPECT_FALSE(debugger->is_profiling());

	// Without records the end prints nothing and still stops.
	debugger->profiling_start();
	language.totals.clear();
	lines.clear();
	debugger->profiling_end();
	EXPECT_TRUE(lines.empty());
	EXPECT_EQ(language.stops, 2);
}

} // namespace QV_TEST_UNIT
