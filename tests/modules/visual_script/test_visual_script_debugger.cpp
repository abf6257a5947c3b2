// The debugger hand-off: creation-time and run-time stops, what the
// language answers while stopped, and stops declined off the main thread
// or without a debugger.

#include "tests/modules/visual_script/visual_script_fixture.h"
#include "tests/support/error_capture.h"

#include "core/base/thread.h"

#include <string>
#include <thread>

namespace QV_TEST_UNIT {

namespace {

// Records each stop with what the language answers while stopped.
class VSRecordingDebugger : public ScriptDebugger {
public:
	struct Stop {
		bool can_continue = true;
		bool is_error = false;
		std::string error;
		int levels = -1;
		int line = -1;
		std::string source;
		std::string function;
	};
	std::vector<Stop> stops;

	void debug(ScriptLanguage *p_lang, bool p_can_continue, bool p_is_error_breakpoint) override {
		Stop s;
		s.can_continue = p_can_continue;
		s.is_error = p_is_error_breakpoint;
		s.error = p_lang->debug_get_error().utf8().get_data();
		s.levels = p_lang->debug_get_stack_level_count();
		if (s.levels > 0) {
			s.line = p_lang->debug_get_stack_level_line(0);
			s.source = p_lang->debug_get_stack_level_source(0).utf8().get_data();
			s.function = p_lang->debug_get_stack_level_function(0).utf8().get_data();
		}
		stops.push_back(s);
	}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_profiling() const override { return false; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

} // namespace

TEST_F(VisualScriptTest, DebuggerStops) {
	VisualScriptLanguage *lang = VisualScriptLanguage::singleton;
	VSRecordingDebugger debugger;
	vs->set_path("res://stops.vs");
	vs->add_function("broken");
	add_function("fails", 1);
	int o = add("fails", op(Variant::OP_NEGATE));
	int r = add("fails", ret(true));
	vs->sequence_connect("fails", 0, 0, r);
	vs->data_connect("fails", 0, 0, o, 0);
	vs->data_connect("fails", o, 0, r, 0);

	ErrorCapture errors;
	ScriptOwner owner(vs);
	ASSERT_EQ(debugger.stops.size(), 1u);
	const VSRecordingDebugger::Stop &parse = debugger.stops[0];
	EXPECT_FALSE(parse.can_continue);
	EXPECT_TRUE(parse.is_error);
	EXPECT_EQ(parse.error, "No start node in function: broken");
	EXPECT_EQ(parse.levels, 1);
	EXPECT_EQ(parse.line, 0);
	EXPECT_EQ(parse.source, "res://stops.vs");
	EXPECT_EQ(parse.function, "");

	// A run-time stop takes the place of the report and shows no levels.
	errors.clear();
	call_on(owner.object, "fails", { "text" });
	ASSERT_EQ(debugger.stops.size(), 2u);
	EXPECT_EQ(debugger.stops[1].error, "Negate: Invalid argument of type: String");
	EXPECT_EQ(debugger.stops[1].levels, 0);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(lang->debug_get_stack_level_line(0), -1); // no levels: an index report
	EXPECT_EQ(errors.count(), 1u);

	// Off the main thread the stop is declined and nothing changes.
	bool taken = true;
	std::thread worker([&]() { taken = lang->debug_break_error("from a worker"); });
	worker.join();
	EXPECT_FALSE(taken);
	EXPECT_EQ(lang->debug_get_error(), "Negate: Invalid argument of type: String");
}

} // namespace QV_TEST_UNIT
