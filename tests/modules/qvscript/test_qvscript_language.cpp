// The language object in process: its source tooling (words, template,
// validation, function lookup and generation, re-indentation), its debugger
// queries and hand-over, globals added at start-up (autoloads) as names the
// compiler resolves, and reloading a script while its instances live.

#include "modules/qvscript/qvscript.h"
#include "modules/qvscript/qvscript_compiler.h"
#include "modules/qvscript/qvscript_functions.h"
#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "modules/qvscript/register_types.h"
#include "tests/modules/qvscript/token_dump.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/printed_lines.h"
#include "tests/support/temp_dir.h"

#include "core/config/project_settings.h"
#include "core/io/resource_loader.h"
#include "core/math/color.h"
#include "core/math/vector2.h"
#include "core/string/node_path.h"
#include "core/templates/pool_vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace QV_TEST_UNIT {

namespace {

// Records each break it is handed and what the language answers meanwhile.
class RecordingDebugger : public ScriptDebugger {
public:
	struct Break {
		bool can_continue = false;
		bool is_error = false;
		std::string error;
		int levels = 0;
	};
	std::vector<Break> breaks;

	void debug(ScriptLanguage *p_script, bool p_can_continue, bool p_is_error_breakpoint) override {
		breaks.push_back({ p_can_continue, p_is_error_breakpoint, qv_utf8(p_script->debug_get_error()), p_script->debug_get_stack_level_count() });
	}
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_profiling() const override { return false; }
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

std::vector<std::string> to_vector(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(qv_utf8(E->get()));
	}
	return out;
}

class QVScriptLanguageTest : public testing::Test {
protected:
	static void SetUpTestSuite() {
		register_qvscript_types();
		ScriptServer::init_languages();
	}
	static void TearDownTestSuite() { unregister_qvscript_types(); }

	QVScriptLanguage *lang() { return QVScriptLanguage::get_singleton(); }

	// A compiled script of p_source (asserts that it compiles).
	Ref<QVScript> compile(const std::string &p_source) {
		Ref<QVScript> script;
		script.instance();
		script->set_source_code(qv_string(p_source));
		EXPECT_EQ(script->reload(), OK) << p_source;
		return script;
	}

	void TearDown() override {
		// Leave no recorded parse error behind for the next test.
		lang()->_debug_parse_error_line = -1;
		lang()->_debug_parse_error_file = "";
	}
};

TEST_F(QVScriptLanguageTest, WordListsAndConstants) {
	List<String> words;
	words.push_back("kept");
	lang()->get_reserved_words(&words);
	const std::vector<std::string> w = to_vector(words);
	ASSERT_EQ(w.size(), size_t(1 + 53 + 90));
	EXPECT_EQ(w[1], "and");
	EXPECT_EQ(w[16], "void");
	EXPECT_EQ(w[53], "puppetsync");
	EXPECT_EQ(w[54], "sin");
	EXPECT_EQ(w.back(), "is_instance_valid");

	List<String> strings, comments;
	lang()->get_string_delimiters(&strings);
	lang()->get_comment_delimiters(&comments);
	EXPECT_EQ(to_vector(strings), (std::vector<std::string>{ "\"\"\" \"\"\"", "\" \"", "' '" }));
	EXPECT_EQ(to_vector(comments), (std::vector<std::string>{ "#" }));

	List<Pair<String, Variant>> constants;
	lang()->get_public_constants(&constants);
	ASSERT_EQ(constants.size(), 4);
	const char *names[] = { "PI", "TAU", "INF", "NAN" };
	int i = 0;
	for (List<Pair<String, Variant>>::Element *E = constants.front(); E; E = E->next(), i++) {
		EXPECT_EQ(qv_utf8(E->get().first), names[i]);
		EXPECT_EQ(E->get().second.get_type(), Variant::REAL);
	}
	EXPECT_EQ(double(constants.front()->get().second), 3.141592653589793);
	const double nan = constants.back()->get().second;
	EXPECT_TRUE(std::isnan(nan));
	EXPECT_FALSE(std::signbit(nan));

	List<MethodInfo> functions;
	lang()->get_public_functions(&functions);
	ASSERT_EQ(functions.size(), 93);
	EXPECT_EQ(String(functions.front()->get().name), "");
	EXPECT_EQ(functions.front()->get().return_value.usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT));
	EXPECT_EQ(String(functions.back()->prev()->prev()->get().name), "preload");
	EXPECT_EQ(String(functions.back()->prev()->get().return_value.hint_string), "QVScriptFunctionState");
	EXPECT_EQ(functions.back()->prev()->get().default_arguments.size(), 2);
	EXPECT_EQ(String(functions.back()->get().name), "assert");
}

TEST_F(QVScriptLanguageTest, FixedAnswers) {
	EXPECT_EQ(lang()->get_name(), "QVScript");
	EXPECT_EQ(lang()->get_extension(), "qv");
	EXPECT_EQ(lang()->execute_file("res://x.qv"), OK);
	EXPECT_TRUE(lang()->is_using_templates());
	EXPECT_TRUE(lang()->can_inherit_from_file());
	EXPECT_TRUE(lang()->supports_builtin_mode());
	EXPECT_FALSE(lang()->has_named_classes());
	EXPECT_EQ(lang()->validate_path("anything"), "");
	EXPECT_EQ(lang()->_get_indentation(), "\t");

	List<ScriptCodeCompletionOption> options;
	bool force = true;
	String hint = "kept";
	EXPECT_EQ(lang()->complete_code("func f():\n\tpa", "", nullptr, &options, force, hint), OK);
	EXPECT_TRUE(options.empty());
	EXPECT_TRUE(force);
	EXPECT_EQ(hint, "kept");
	ScriptLanguage::LookupResult lookup;
	EXPECT_EQ(lang()->lookup_code("", "x", "", nullptr, lookup), ERR_UNAVAILABLE);
	EXPECT_EQ(lang()->profiling_get_frame_data(nullptr, 0), 0);

	Script *created = lang()->create_script();
	ASSERT_TRUE(Object::cast_to<QVScript>(created));
	EXPECT_EQ(created->get_source_code(), "");
	Ref<Script> hold(created);
	// No language of this engine makes stand-in instances.
	EXPECT_EQ(hold->placeholder_instance_create(nullptr), nullptr);
}

TEST_F(QVScriptLanguageTest, Templates) {
	Ref<Script> script = lang()->get_template("Ignored", "Node");
	ASSERT_TRUE(script.is_valid());
	const std::string source = qv_utf8(script->get_source_code());
	EXPECT_EQ(source.rfind("extends Node\n", 0), 0u) << source;
	EXPECT_NE(source.find("func _ready():\n\tpass # Replace with function body.\n"), std::string::npos) << source;
	EXPECT_NE(source.find("#func _process(delta):\n#\tpass\n"), std::string::npos) << source;
	EXPECT_EQ(source.find('%'), std::string::npos) << source;
	EXPECT_FALSE(script->is_valid()); // not compiled
	EXPECT_EQ(script->get_path(), "");

	// Marks are replaced in order, so a base holding "%TS%" gets a tab.
	EXPECT_EQ(lang()->_get_processed_template("extends %BASE%%INT_TYPE%", "A%TS%B"), "extends A\tB");

	script->set_source_code("extends %BASE%\nvar x%FLOAT_TYPE% = 1\n%TS%");
	lang()->make_template("", "Sprite", script);
	EXPECT_EQ(script->get_source_code(), "extends Sprite\nvar x = 1\n\t");
}

TEST_F(QVScriptLanguageTest, MakeFunction) {
	const struct {
		std::vector<const char *> args;
		const char *expected;
	} cases[] = {
		{ {}, "func f():\n\tpass # Replace with function body.\n" },
		{ { "a" }, "func f(a):\n\tpass # Replace with function body.\n" },
		{ { "a:int", "b", "c: Node:x" }, "func f(a, b, c):\n\tpass # Replace with function body.\n" },
	};
	for (const auto &c : cases) {
		PoolVector<String> args;
		for (const char *a : c.args) {
			args.push_back(a);
		}
		EXPECT_EQ(qv_utf8(lang()->make_function("Ignored", "f", args)), c.expected);
	}
}

TEST_F(QVScriptLanguageTest, FindFunction) {
	const std::string code = "extends Node\n\nfunc _ready():\n\tpass\n\nclass Inner:\n\tfunc inner_f():\n\t\tpass\n\nstatic func helper(a):\n\treturn a\n";
	const struct {
		const char *name;
		const char *code;
		int line;
	} cases[] = {
		{ "_ready", code.c_str(), 3 },
		{ "helper", code.c_str(), 10 },
		{ "inner_f", code.c_str(), -1 }, // inner classes are not searched
		{ "Helper", code.c_str(), -1 }, // names are case-sensitive
		{ "missing", code.c_str(), -1 },
		{ "late", "var s = \"unterminated\nfunc late():\n\tpass\n", -1 }, // nothing after a scan error
		{ "f", "func f():\n\tpass", 1 },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(lang()->find_function(c.name, qv_string(c.code)), c.line) << c.name;
	}
}

TEST_F(QVScriptLanguageTest, Validate) {
	int line = -5, column = -5;
	String error;
	List<String> functions;
	functions.push_back("kept");
	const std::string good = "extends Reference\nfunc b():\n\tpass\nstatic func a():\n\tpass\nclass Inner:\n\tfunc c():\n\t\tpass\n\tclass Deeper:\n\t\tfunc d():\n\t\t\tpass\nfunc _init():\n\tpass\n";
	ASSERT_TRUE(lang()->validate(qv_string(good), line, column, error, "res://dir/a.qv", &functions));
	EXPECT_EQ(to_vector(functions), (std::vector<std::string>{ "kept", "b:2", "a:4", "Inner.c:7", "_init:12" }));
	EXPECT_EQ(line, -5); // untouched on success

	functions.clear();
	EXPECT_FALSE(lang()->validate("func f(:\n\tpass", line, column, error, "res://a.qv", &functions));
	EXPECT_EQ(line, 1);
	EXPECT_GT(column, 0);
	EXPECT_FALSE(error.empty());
	EXPECT_TRUE(functions.empty());
}

TEST_F(QVScriptLanguageTest, AutoIndent) {
	const struct {
		const char *code;
		int from;
		int to;
		const char *expected;
	} cases[] = {
		// Spaces become one tab per open level; trailing blanks and CR go.
		{ "func f():\n    var a = 1  \r\n    if a:\n        pass\n    return a", 0, 4, "func f():\n\tvar a = 1\n\tif a:\n\t\tpass\n\treturn a" },
		// Blank and comment lines keep their look and open no level.
		{ "func f():\n  # note  \n\n  pass", 0, 3, "func f():\n  # note  \n\n\tpass" },
		// Lines before the first line keep theirs but still count.
		{ "func f():\n   a\n   b", 2, 2, "func f():\n   a\n\tb" },
		// A dedent to a width between two levels opens a level of its own;
		// one below every level closes them all.
		{ "a\n  b\n      c\n    d\n e", 0, 4, "a\n\tb\n\t\tc\n\t\td\ne" },
		// The second line bounds nothing when it lies above the first line.
		{ "x\n y\n  z", 1, 0, "x\n\ty\n\t\tz" },
		// Tabs count as one column each, like spaces.
		{ "a\n\t\tb\n\tc\n\t\t\td", 0, 3, "a\n\tb\nc\n\td" },
	};
	for (const auto &c : cases) {
		String code = qv_string(c.code);
		lang()->auto_indent_code(code, c.from, c.to);
		EXPECT_EQ(qv_utf8(code), c.expected) << c.code;
	}
}

TEST_F(QVScriptLanguageTest, DebuggerHandOverAndLevelQueries) {
	ErrorCapture errors(true);
	// Without a debugger nothing is handed over or recorded.
	EXPECT_FALSE(lang()->debug_break_parse("res://a.qv", 12, "text"));
	EXPECT_FALSE(lang()->debug_break("Breakpoint"));
	EXPECT_EQ(lang()->debug_get_stack_level_count(), 0);
	EXPECT_EQ(lang()->_debug_call_stack, nullptr);

	// No levels: each level query fails its index guard.
	errors.clear();
	EXPECT_EQ(lang()->debug_get_stack_level_line(0), -1);
	EXPECT_EQ(lang()->debug_get_stack_level_source(0), "");
	EXPECT_EQ(lang()->debug_get_stack_level_function(0), "");
	EXPECT_EQ(lang()->debug_get_stack_level_instance(0), nullptr);
	ASSERT_EQ(errors.count(), 4u);
	EXPECT_NE(errors.errors[0].error.find("p_level"), std::string::npos) << errors.errors[0].error;
	EXPECT_NE(errors.errors[0].error.find("_debug_call_stack_pos"), std::string::npos) << errors.errors[0].error;
	EXPECT_TRUE(lang()->debug_get_current_stack_info().empty());

	// A debugger that comes after the language was made finds no call-level
	// array, and gets none later (see CallLevelArrayOnlyWithADebuggerAtConstruction).
	RecordingDebugger debugger;

	EXPECT_TRUE(lang()->debug_break_parse("res://a.qv", 12, "text"));
	ASSERT_EQ(debugger.breaks.size(), 1u);
	EXPECT_FALSE(debugger.breaks[0].can_continue);
	EXPECT_TRUE(debugger.breaks[0].is_error);
	EXPECT_EQ(debugger.breaks[0].error, "text");
	EXPECT_EQ(debugger.breaks[0].levels, 1);
	errors.clear();
	for (int level : { 0, 5, -1 }) {
		EXPECT_EQ(lang()->debug_get_stack_level_line(level), 12);
		EXPECT_EQ(lang()->debug_get_stack_level_source(level), "res://a.qv");
		EXPECT_EQ(lang()->debug_get_stack_level_function(level), "");
		EXPECT_EQ(lang()->debug_get_stack_level_instance(level), nullptr);
		List<String> names;
		List<Variant> values;
		lang()->debug_get_stack_level_locals(level, &names, &values);
		lang()->debug_get_stack_level_members(level, &names, &values);
		EXPECT_TRUE(names.empty());
		EXPECT_TRUE(values.empty());
	}
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(lang()->debug_get_error(), "text");
	EXPECT_TRUE(lang()->debug_get_current_stack_info().empty());

	// The scripts' built-ins read the same levels.
	Ref<QVScript> s = compile("extends Reference\nfunc f():\n\treturn get_stack()\n");
	Variant::CallError ce;
	Variant obj = s->_new(nullptr, 0, ce);
	Array stack = Object::cast_to<Object>(obj)->call("f");
	ASSERT_EQ(stack.size(), 1);
	Dictionary frame = stack[0];
	EXPECT_EQ(String(frame["source"]), "res://a.qv");
	EXPECT_EQ(int(frame["line"]), 12);
	EXPECT_EQ(String(frame["function"]), "");

	// A run-time break clears the recorded parse error.
	EXPECT_TRUE(lang()->debug_break("Breakpoint"));
	ASSERT_EQ(debugger.breaks.size(), 2u);
	EXPECT_TRUE(debugger.breaks[1].can_continue);
	EXPECT_FALSE(debugger.breaks[1].is_error);
	EXPECT_EQ(debugger.breaks[1].levels, 0);
	EXPECT_EQ(lang()->debug_get_error(), "Breakpoint");
	EXPECT_EQ(lang()->debug_get_stack_level_count(), 0);
	// The interpreter records no call levels: a running function is not
	// one, and the stack it reads is empty.
	errors.clear();
	Array running = Object::cast_to<Object>(obj)->call("f");
	EXPECT_TRUE(running.empty()) << running.size();
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_EQ(lang()->_debug_call_stack_pos, 0);
	EXPECT_EQ(lang()->_debug_call_stack, nullptr);

	// A script that does not parse is handed over with its path and line.
	Ref<QVScript> bad;
	bad.instance();
	bad->set_path("res://bad.qv");
	bad->set_source_code("extends Reference\nfunc f(:\n");
	EXPECT_EQ(bad->reload(), ERR_PARSE_ERROR);
	ASSERT_EQ(debugger.breaks.size(), 3u);
	EXPECT_EQ(debugger.breaks[2].error.rfind("Parser Error: ", 0), 0u) << debugger.breaks[2].error;
	EXPECT_EQ(lang()->debug_get_stack_level_source(0), "res://bad.qv");
	EXPECT_EQ(lang()->debug_get_stack_level_line(0), 2);
}

// The call-level array is sized from the setting by the language's
// constructor, and only when a debugger is active at that moment.
TEST_F(QVScriptLanguageTest, CallLevelArrayOnlyWithADebuggerAtConstruction) {
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	ProjectSettings::get_singleton()->set("debug/settings/qvscript/max_call_stack", 2000);
	const struct {
		bool debugger;
		bool array;
		int max;
	} cases[] = {
		{ true, true, 2000 },
		{ false, false, 0 },
	};
	for (const auto &c : cases) {
		std::unique_ptr<RecordingDebugger> debugger(c.debugger ? new RecordingDebugger : nullptr);
		unregister_qvscript_types();
		register_qvscript_types();
		lang()->init();
		EXPECT_EQ(lang()->_debug_call_stack != nullptr, c.array) << c.debugger;
		EXPECT_EQ(lang()->_debug_call_stack_max, c.max) << c.debugger;
		EXPECT_EQ(lang()->_debug_call_stack_pos, 0) << c.debugger;
	}
	// The next tests get a language made with the default setting.
	ProjectSettings::get_singleton()->clear("debug/settings/qvscript/max_call_stack");
	if (own_settings) {
		memdelete(own_settings);
	}
	unregister_qvscript_types();
	register_qvscript_types();
	lang()->init();
}

TEST_F(QVScriptLanguageTest, LocalsInScopeOrder) {
	RecordingDebugger debugger; // functions record their scopes only under a debugger
	Ref<QVScript> s = compile(
			"extends Reference\n" // 1
			"func f():\n" // 2
			"\tvar a = 1\n" // 3
			"\tif a:\n" // 4
			"\t\tvar b = 2\n" // 5
			"\t\tvar a2 = b\n" // 6
			"\tvar c = 3\n" // 7
			"\treturn c\n"); // 8
	const QVScriptFunction *f = s->get_member_functions()["f"];
	ASSERT_TRUE(f);
	ASSERT_FALSE(f->get_stack_debug().empty());

	auto names_at = [&](int p_line) {
		List<Pair<StringName, int>> vars;
		f->debug_get_stack_member_state(p_line, &vars);
		std::string out;
		for (List<Pair<StringName, int>>::Element *E = vars.front(); E; E = E->next()) {
			out += (out.empty() ? "" : " ") + qv_utf8(E->get().first);
		}
		return out;
	};
	// The compiler knows no line but that of the block it is in: a name is
	// recorded at the line its block begins on, and when a block ends its
	// names go at the line of the last block begun, here the if's (line 4),
	// which takes the function's own names with it when the function ends.
	const struct {
		int line;
		const char *names;
	} cases[] = { { 1, "" }, { 2, "a" }, { 3, "a" }, { 4, "" }, { 8, "" } };
	for (const auto &c : cases) {
		EXPECT_EQ(names_at(c.line), c.names) << "line " << c.line;
	}
	// Each name comes with the slot the frame keeps it in.
	List<Pair<StringName, int>> vars;
	f->debug_get_stack_member_state(3, &vars);
	ASSERT_EQ(vars.size(), 1);
	EXPECT_EQ(vars.front()->get().second, 0);
}

// Under a debugger the code stops only where an else block starts, an
// elif's included: a breakpoint on any other line is never met, and one on
// an else line is met each time that block runs.
TEST_F(QVScriptLanguageTest, OnlyElseBlocksAreLinesToStopOn) {
	RecordingDebugger debugger;
	Ref<QVScript> s = compile(
			"extends Reference\n" // 1
			"func f(x):\n" // 2
			"\tvar a = 1\n" // 3
			"\tif x == 1:\n" // 4
			"\t\ta = 2\n" // 5
			"\telif x == 2:\n" // 6
			"\t\ta = 3\n" // 7
			"\telse:\n" // 8
			"\t\ta = 4\n" // 9
			"\treturn a\n"); // 10
	Variant::CallError ce;
	Variant obj = s->_new(nullptr, 0, ce);
	const StringName source = s->get_member_functions()["f"]->get_source();
	const struct {
		int x;
		std::vector<int> stops; // the lines, of 1 to 10, whose breakpoint is met
	} cases[] = { { 1, {} }, { 2, { 6 } }, { 3, { 6, 8 } } };
	for (const auto &c : cases) {
		std::vector<int> stops;
		for (int line = 1; line <= 10; line++) {
			debugger.insert_breakpoint(line, source);
			debugger.breaks.clear();
			const Variant x = c.x;
			const Variant *args[] = { &x };
			Object::cast_to<Object>(obj)->call("f", args, 1, ce);
			debugger.remove_breakpoint(line, source);
			if (!debugger.breaks.empty()) {
				EXPECT_EQ(debugger.breaks.size(), 1u) << "line " << line;
				stops.push_back(line);
			}
		}
		EXPECT_EQ(stops, c.stops) << "x = " << c.x;
	}
}

TEST_F(QVScriptLanguageTest, AutoloadGlobalsResolveAndAreListed) {
	// Start-up adds an autoload first as null, then as its object.
	Ref<Reference> autoload;
	autoload.instance();
	lang()->add_global_constant("Settings", Variant());
	lang()->add_global_constant("Settings", autoload);
	Ref<QVScript> s = compile("extends Reference\nfunc f():\n\treturn Settings\n");
	Variant::CallError ce;
	Variant obj = s->_new(nullptr, 0, ce);
	EXPECT_EQ(Object::cast_to<Object>(obj)->call("f"), Variant(autoload));

	List<String> names;
	List<Variant> values;
	lang()->debug_get_globals(&names, &values);
	const std::vector<std::string> listed = to_vector(names);
	EXPECT_NE(std::find(listed.begin(), listed.end(), "Settings"), listed.end());
	for (const char *hidden : { "PI", "NAN", "Object", "Reference", "KEY_A", "OK", "ClassDB", "Engine" }) {
		EXPECT_EQ(std::find(listed.begin(), listed.end(), hidden), listed.end()) << hidden;
	}
	EXPECT_EQ(names.size(), values.size());
	lang()->add_global_constant("Settings", Variant()); // let go of the object
}

// Own members and constants only (inner classes are constants), added to
// what the caller's containers hold; a caller that wants neither passes null.
TEST_F(QVScriptLanguageTest, MembersAndConstantsOfTheScriptItself) {
	Ref<QVScript> s = compile("extends Reference\nvar a\nvar b\nconst K = 3\nclass Inner:\n\tvar x\n");
	Set<StringName> members;
	members.insert("kept");
	s->get_members(&members);
	EXPECT_EQ(members.size(), 3);
	EXPECT_TRUE(members.has("a") && members.has("b") && members.has("kept"));
	Map<StringName, Variant> constants;
	constants["K"] = 0;
	s->get_constants(&constants);
	EXPECT_EQ(int(constants["K"]), 3);
	EXPECT_TRUE(constants.has("Inner"));
	s->get_members(nullptr);
	s->get_constants(nullptr);
}

TEST_F(QVScriptLanguageTest, ReloadKeepsLiveMembersByName) {
	Ref<QVScript> s = compile("extends Reference\nvar a = 1\nvar b = 2\nfunc sum():\n\treturn a + b\n");
	Variant::CallError ce;
	Variant v = s->_new(nullptr, 0, ce);
	Object *o = v;
	o->set("a", 10);
	o->set("b", 20);
	EXPECT_EQ(int(o->call("sum")), 30);

	// New order, one member gone, one new: values follow their names.
	s->set_source_code("extends Reference\nvar c = 5\nvar b = 2\nvar a = 1\nfunc sum():\n\treturn a + b + c\n");
	ASSERT_EQ(s->reload(true), OK);
	EXPECT_EQ(int(o->get("a")), 10);
	EXPECT_EQ(int(o->get("b")), 20);
	// The new member starts as null, not with a value its slot held before.
	EXPECT_EQ(o->get("c").get_type(), Variant::NIL);
	o->set("c", 7);
	EXPECT_EQ(int(o->call("sum")), 37);
}

// The call-stack setting does not bound how deep script calls nest: past
// it, and far past it, they return their results with no report.
TEST_F(QVScriptLanguageTest, CallsNestPastTheCallStackSetting) {
	Ref<QVScript> s = compile("extends Reference\nfunc down(n):\n\tif n == 0:\n\t\treturn 0\n\treturn down(n - 1) + 1\n");
	Variant::CallError ce;
	Variant v = s->_new(nullptr, 0, ce);
	Object *o = v;
	const int saved = lang()->max_call_stack;
	lang()->max_call_stack = 64;
	// down(n) takes n + 1 levels.
	for (int n : { 63, 64, 5000 }) {
		SCOPED_TRACE(n);
		ErrorCapture errors;
		const Variant arg = n;
		const Variant *args[] = { &arg };
		const Variant result = o->call("down", args, 1, ce);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
		EXPECT_EQ(result.get_type(), Variant::INT);
		EXPECT_EQ(int(result), n);
	}
	lang()->max_call_stack = saved;
}

// Call sites remember the function they reached; a reload that redefines
// it must be seen by the next call, through self and through another object.
TEST_F(QVScriptLanguageTest, CallSitesFollowAReloadedMethod) {
	Ref<QVScript> callee = compile("extends Reference\nfunc f():\n\treturn 1\n");
	Ref<QVScript> caller = compile("extends Reference\nfunc g():\n\treturn 10\nfunc through_self():\n\treturn g()\nfunc through(o):\n\treturn o.f()\n");
	Variant::CallError ce;
	Variant target = callee->_new(nullptr, 0, ce);
	Variant v = caller->_new(nullptr, 0, ce);
	Object *o = v;
	const Variant *args[] = { &target };
	for (int i = 0; i < 2; i++) { // the second round reads the caches
		EXPECT_EQ(int(o->call("through", args, 1, ce)), 1);
		EXPECT_EQ(int(o->call("through_self")), 10);
	}

	callee->set_source_code("extends Reference\nfunc f():\n\treturn 2\n");
	ASSERT_EQ(callee->reload(true), OK);
	caller->set_source_code("extends Reference\nfunc g():\n\treturn 20\nfunc through_self():\n\treturn g()\nfunc through(o):\n\treturn o.f()\n");
	ASSERT_EQ(caller->reload(true), OK);
	EXPECT_EQ(int(o->call("through", args, 1, ce)), 2);
	EXPECT_EQ(int(o->call("through_self")), 20);

	// Only the callee changes: the caller's compiled code stays, its cache must not.
	callee->set_source_code("extends Reference\nfunc f():\n\treturn 3\n");
	ASSERT_EQ(callee->reload(true), OK);
	EXPECT_EQ(int(o->call("through", args, 1, ce)), 3);
}

// Under an allocation cap: a source file whose text the allocator has no
// room for fails to load as an unreadable one, with the allocator's report
// alone, and the process goes on.
TEST_F(QVScriptLanguageTest, SourceTheAllocatorRefusesFailsToLoad) {
	if (!in_allocation_capped_child("QVScriptLanguageTest.SourceTheAllocatorRefusesFailsToLoad", 8)) {
		return;
	}
	TempDir dir;
	{
		// 12 MB of comment, written in lines: no block of the test's own
		// holds the whole text.
		FILE *f = fopen(dir.path("big.qv").c_str(), "wb");
		ASSERT_TRUE(f);
		fputs("extends Reference\n", f);
		const std::string line(1023, '#');
		for (int i = 0; i < 12 * 1024; i++) {
			fputs((line + "\n").c_str(), f);
		}
		fclose(f);
	}
	ErrorCapture errors(true);
	Ref<QVScript> script;
	script.instance();
	EXPECT_EQ(script->load_source_code(dir.str("big.qv")), ERR_CANT_OPEN);
	EXPECT_EQ(script->get_source_code(), "");
	// Not read into the null pointer the refused buffer gave, which only the
	// kernel's refusal to write there turned into a short read.
	EXPECT_FALSE(errors.has_from("load_source_code", "Condition \"r != len\" is true. Returned: ERR_CANT_OPEN"));
	EXPECT_TRUE(ResourceLoader::load(dir.str("big.qv")).is_null());
	EXPECT_TRUE(errors.has_from("load", "Condition \"err != OK\" is true. Returned: RES()"));
	dir.write("small.qv", "extends Reference\nvar a = 1\n");
	EXPECT_EQ(script->load_source_code(dir.str("small.qv")), OK);
	end_allocation_capped_body();
}

// A source file too long for an int-sized buffer is refused: its length,
// cut to an int, would read as just its first bytes.
TEST_F(QVScriptLanguageTest, SourcePastTheBufferRangeIsRefused) {
	TempDir dir;
	dir.write("huge.qv", "var a = 1\n");
	// Cut to an int, the length is that of the text above; the rest takes no disk.
	ASSERT_EQ(truncate(dir.path("huge.qv").c_str(), (off_t(1) << 32) + 10), 0);
	ErrorCapture errors;
	Ref<QVScript> script;
	script.instance();
	EXPECT_EQ(script->load_source_code(dir.str("huge.qv")), ERR_FILE_CORRUPT);
	EXPECT_EQ(script->get_source_code(), "");
	ASSERT_FALSE(errors.errors.empty());
	EXPECT_EQ(errors.errors.back().message, "File too large to hold in memory: \"" + dir.path("huge.qv") + "\".");
}

TEST_F(QVScriptLanguageTest, ReloadRefusedWhileDerivedInstancesLive) {
	TempDir dir;
	dir.write("base.qv", "extends Reference\nvar a = 1\n");
	Ref<QVScript> base = ResourceLoader::load(dir.str("base.qv"));
	ASSERT_TRUE(base.is_valid());
	Ref<QVScript> derived = compile("extends \"" + dir.path("base.qv") + "\"\nvar d = 4\n");
	ASSERT_EQ(derived->get_base_script(), Ref<Script>(base));
	Variant::CallError ce;
	Variant v = derived->_new(nullptr, 0, ce);
	Object *o = v;
	ASSERT_TRUE(o);
	o->set("a", 9);

	ErrorCapture errors(true);
	base->set_source_code("extends Reference\nvar z = 0\nvar a = 1\n");
	EXPECT_EQ(base->reload(true), ERR_ALREADY_IN_USE);
	ASSERT_FALSE(errors.errors.empty());
	EXPECT_NE(errors.errors.back().message.find("while instances of scripts that extend it exist"), std::string::npos) << errors.errors.back().message;
	// The live instance still works on the old slot table.
	EXPECT_EQ(int(o->get("a")), 9);
	EXPECT_EQ(int(o->get("d")), 4);

	v = Variant(); // the derived instance goes: now the base may change
	EXPECT_EQ(base->reload(true), OK);
	EXPECT_TRUE(base->get_member_indices().has("z"));
}

// A script level that frees its object inside a notification: the base
// script's level is still told, on a live instance (ASan), and the object
// goes when the notification ends. The derived script's level runs first.
TEST_F(QVScriptLanguageTest, AnObjectFreedByItsScriptsNotificationGoesWhenItEnds) {
	TempDir dir;
	dir.write("told_base.qv", "extends Object\nvar told = []\nfunc _notification(what):\n\tif what == 7000:\n\t\ttold.append(\"base\")\n");
	Ref<QVScript> derived = compile("extends \"" + dir.path("told_base.qv") + "\"\nvar free_me = false\n"
										"func _notification(what):\n\tif what == 7000:\n\t\tif free_me:\n\t\t\tfree()\n\t\ttold.append(\"derived\")\n");
	for (bool free_me : { false, true }) {
		Variant::CallError ce;
		Object *o = derived->_new(nullptr, 0, ce);
		ASSERT_TRUE(o);
		const ObjectID id = o->get_instance_id();
		Array told;
		o->set("told", told);
		o->set("free_me", free_me);
		o->notification(7000);
		ASSERT_EQ(told.size(), 2);
		EXPECT_EQ(String(told[0]), "derived");
		EXPECT_EQ(String(told[1]), "base");
		EXPECT_EQ(ObjectDB::get_instance(id) == nullptr, free_me);
		if (!free_me) {
			memdelete(o);
		}
	}
}

TEST_F(QVScriptLanguageTest, NetworkModesWalkTheChainPastUnmarkedRedefinitions) {
	TempDir dir;
	dir.write("net_base.qv", "extends Reference\nremote func f():\n\tpass\nmaster var m = 1\nfunc plain():\n\tpass\n");
	Ref<QVScript> derived = compile("extends \"" + dir.path("net_base.qv") + "\"\nfunc f():\n\tpass\npuppet func g():\n\tpass\npuppet var p = 2\n");
	Variant::CallError ce;
	Variant v = derived->_new(nullptr, 0, ce);
	Object *o = v;
	ASSERT_TRUE(o && o->get_script_instance());
	const ScriptInstance *si = o->get_script_instance();
	struct Case {
		const char *name;
		bool member;
		int mode; // 0 disabled, 1 remote, 2 master, 3 puppet
	};
	const Case cases[] = {
		{ "f", false, 1 }, // redefined without a mode: the base's mode holds
		{ "g", false, 3 },
		{ "plain", false, 0 },
		{ "missing", false, 0 },
		{ "m", true, 2 },
		{ "p", true, 3 },
		{ "missing", true, 0 },
	};
	for (const Case &c : cases) {
		const int got = c.member ? si->get_rset_mode(c.name) : si->get_rpc_mode(c.name);
		EXPECT_EQ(got, c.mode) << c.name << (c.member ? " (member)" : " (method)");
	}
}

// The script's constructor on a script that did not compile answers the
// invalid-method error and prints nothing: the compile has said why.
TEST_F(QVScriptLanguageTest, NewOnAScriptThatDidNotCompileIsQuiet) {
	Ref<QVScript> bad;
	bad.instance();
	bad->set_source_code("extends Reference\nfunc f(:\n");
	{
		ErrorCapture quiet;
		EXPECT_EQ(bad->reload(), ERR_PARSE_ERROR);
	}
	ErrorCapture errors;
	Variant::CallError ce;
	const Variant made = bad->_new(nullptr, 0, ce);
	EXPECT_EQ(made.get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_METHOD_NOT_FOUND);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// Reloading every script of the language from its file is no service of a
// shipped game's language: a script keeps the code it was compiled from.
TEST_F(QVScriptLanguageTest, ReloadAllScriptsLeavesScriptsAsTheyAre) {
	TempDir dir;
	dir.write("kept.qv", "extends Reference\nfunc f():\n\treturn 1\n");
	Ref<QVScript> s = ResourceLoader::load(dir.str("kept.qv"));
	ASSERT_TRUE(s.is_valid());
	dir.write("kept.qv", "extends Reference\nfunc f():\n\treturn 2\n");
	lang()->reload_all_scripts();
	Variant::CallError ce;
	Variant o = s->_new(nullptr, 0, ce);
	EXPECT_EQ(int(Object::cast_to<Object>(o)->call("f")), 1);
	EXPECT_NE(qv_utf8(s->get_source_code()).find("return 1"), std::string::npos);
}

// The base class a script file's header names, followed through the files
// it extends by path (and the inner classes named after the path) to an
// engine class, a relative path from the folder of the file that names it;
// files that extend each other end the walk, and a file that cannot be read
// is no report.
TEST_F(QVScriptLanguageTest, GlobalClassNameFollowsBasesThroughFiles) {
	TempDir dir;
	dir.write("b.qv", "extends Node2D\n");
	dir.write("a.qv", "class_name AFile\nextends \"" + dir.path("b.qv") + "\"\n");
	dir.write("d.qv", "extends Reference\nclass Inner extends Sprite:\n\tpass\n");
	dir.write("c.qv", "extends \"" + dir.path("d.qv") + "\".Inner\n");
	dir.write("rel_inner.qv", "extends \"d.qv\".Inner\n");
	dir.write("rel_file.qv", "extends \"b.qv\"\n");
	dir.write("loop.qv", "extends \"" + dir.path("loop.qv") + "\"\n");
	dir.write("plain.qv", "func f():\n\tpass\n");
	struct Case {
		const char *file;
		const char *name;
		const char *base;
	};
	const Case cases[] = {
		{ "a.qv", "AFile", "Node2D" },
		{ "c.qv", "", "Sprite" },
		{ "plain.qv", "", "Reference" },
		{ "loop.qv", "", "unset" },
		{ "rel_inner.qv", "", "Sprite" },
		{ "rel_file.qv", "", "Node2D" },
	};
	ErrorCapture errors;
	for (const Case &c : cases) {
		String base = "unset";
		String icon = "unset";
		EXPECT_EQ(qv_utf8(lang()->get_global_class_name(dir.str(c.file), &base, &icon)), c.name) << c.file;
		EXPECT_EQ(qv_utf8(base), c.base) << c.file;
		EXPECT_EQ(qv_utf8(icon), "") << c.file;
	}
	String untouched = "unset";
	EXPECT_EQ(qv_utf8(lang()->get_global_class_name(dir.str("missing.qv"), &untouched)), "");
	EXPECT_EQ(qv_utf8(untouched), "unset");
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// A class of the file as a run-time type: found through the inner classes
// that lead to it from the outermost one. A class the compiled file does
// not have is a fault of the parse tree, said as such, and gives no type.
TEST_F(QVScriptLanguageTest, ClassTypesResolveThroughInnerClasses) {
	typedef QVScriptParser::ClassNode ClassNode;
	QVScriptParser parser;
	ASSERT_EQ(parser.parse(qv_string("extends Reference\nclass A:\n\tclass B:\n\t\tvar x = 1\n"), ""), OK);
	Ref<QVScript> script;
	script.instance();
	QVScriptCompiler compiler;
	ASSERT_EQ(compiler.compile(&parser, script.ptr()), OK);
	ClassNode *top = const_cast<ClassNode *>(static_cast<const ClassNode *>(parser.get_parse_tree()));
	ASSERT_EQ(top->subclasses.size(), 1);
	ClassNode *a = top->subclasses[0];
	ASSERT_EQ(a->subclasses.size(), 1);
	const QVScript *a_script = script->get_subclasses().find("A")->value().ptr();
	ClassNode stray;
	stray.name = "Nope";
	stray.owner = a;
	const struct Case {
		ClassNode *node;
		const QVScript *expected; // null: no type
	} cases[] = {
		{ top, script.ptr() },
		{ a->subclasses[0], a_script->get_subclasses().find("B")->value().ptr() },
		{ &stray, nullptr },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		QVScriptParser::DataType type;
		type.has_type = true;
		type.kind = QVScriptParser::DataType::CLASS;
		type.class_type = c.node;
		const QVScriptDataType result = compiler._qvtype_from_datatype(type, script.ptr());
		EXPECT_EQ(result.has_type, c.expected != nullptr) << qv_utf8(String(c.node->name));
		EXPECT_EQ(result.script_type, (const Script *)c.expected) << qv_utf8(String(c.node->name));
		EXPECT_EQ(errors.has("Parser bug: Cannot locate datatype class."), c.expected == nullptr) << errors.last();
	}
}

// The built-in dispatcher with a number past the table: one past the last
// is reported, anything further is not a number any source can give.
TEST_F(QVScriptLanguageTest, BuiltInNumbersPastTheTable) {
	const Variant arg = 1.0;
	const Variant *args[] = { &arg };
	struct Case {
		int number;
		bool reported;
	};
	for (const Case &c : { Case{ QVScriptFunctions::FUNC_MAX, true }, Case{ QVScriptFunctions::FUNC_MAX + 1, false }, Case{ -1, false } }) {
		ErrorCapture errors;
		Variant ret = "kept";
		Variant::CallError ce;
		QVScriptFunctions::call(QVScriptFunctions::Function(c.number), args, 1, ret, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << c.number;
		EXPECT_TRUE(ret == Variant("kept")) << c.number;
		EXPECT_EQ(errors.has("Method failed."), c.reported) << c.number;
		EXPECT_EQ(errors.count(), c.reported ? 1u : 0u) << c.number << " " << errors.last();
	}
}

// Built-ins that refuse a call say how through the call error: the kind, and
// for a refused argument its place and the type it should have had.
TEST_F(QVScriptLanguageTest, BuiltInRefusalsSetTheirCallErrors) {
	const struct Case {
		QVScriptFunctions::Function function;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
		Variant result;
	} cases[] = {
		// A zero step is no argument fault: the call itself cannot go on.
		{ QVScriptFunctions::FUNC_RANGE, { 0, 1, 0 }, Variant::CallError::CALL_METHOD_NOT_FOUND, 0, Variant::NIL, "Step argument is zero!" },
		// Whether objects are written or read is said by a bool only.
		{ QVScriptFunctions::FUNC_VAR2BYTES, { 1, 1 }, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE, 1, Variant::BOOL, Variant() },
		{ QVScriptFunctions::FUNC_BYTES2VAR, { PoolByteArray(), 1 }, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE, 1, Variant::BOOL, Variant() },
		// Only an object (or nothing) has an instance dictionary.
		{ QVScriptFunctions::FUNC_INST2DICT, { 5 }, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE, 0, Variant::NIL, Variant() },
		// A color name that is not a text: the place of the fault alone.
		{ QVScriptFunctions::FUNC_COLORN, { 5 }, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE, 0, Variant::NIL, Variant() },
		// A count past the most a variable-count built-in takes is refused
		// with that most, before any argument is read.
		{ QVScriptFunctions::FUNC_RANGE, { 1, 2, 3, 4 }, Variant::CallError::CALL_TOO_MANY_ARGUMENTS, 3, Variant::NIL, Variant() },
		{ QVScriptFunctions::FUNC_COLORN, { 5, 1, 2 }, Variant::CallError::CALL_TOO_MANY_ARGUMENTS, 2, Variant::NIL, Variant() },
		{ QVScriptFunctions::FUNC_VAR2BYTES, { 1, 1, 3 }, Variant::CallError::CALL_TOO_MANY_ARGUMENTS, 2, Variant::NIL, Variant() },
		{ QVScriptFunctions::FUNC_BYTES2VAR, { PoolByteArray(), false, 3 }, Variant::CallError::CALL_TOO_MANY_ARGUMENTS, 2, Variant::NIL, Variant() },
	};
	for (const Case &c : cases) {
		std::vector<const Variant *> args;
		for (const Variant &a : c.args) {
			args.push_back(&a);
		}
		Variant ret;
		Variant::CallError ce;
		QVScriptFunctions::call(c.function, args.data(), int(args.size()), ret, ce);
		const std::string name = qv_utf8(QVScriptFunctions::get_func_name(c.function));
		EXPECT_EQ(ce.error, c.error) << name;
		EXPECT_EQ(ce.arg_index, c.argument) << name;
		EXPECT_EQ(ce.expected_type, c.expected) << name;
		EXPECT_TRUE(ret == c.result) << name << ": " << qv_utf8(String(ret));
	}
}

// A value of a freed object is not valid once a new object lives at its
// address (the allocator hands it out again at once; here both are made in
// one buffer, so the reuse is certain).
TEST_F(QVScriptLanguageTest, IsInstanceValidOfAFreedObjectWhoseAddressIsTaken) {
	alignas(Object) unsigned char place[sizeof(Object)];
	Object *first = new (place) Object;
	const Variant freed = first;
	first->~Object();
	Object *second = new (place) Object;
	ASSERT_EQ((void *)second, (void *)place);
	ASSERT_TRUE(ObjectDB::is_live_object(second));
	const Variant live = second;
	for (const auto &c : { std::make_pair(&freed, false), std::make_pair(&live, true) }) {
		const Variant *args[1] = { c.first };
		Variant ret;
		Variant::CallError ce;
		QVScriptFunctions::call(QVScriptFunctions::FUNC_IS_INSTANCE_VALID, args, 1, ret, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(ret == Variant(c.second)) << c.second;
	}
	second->~Object();
}

// Tools are told nothing of a built-in's arguments or result: each record
// is empty but for the result that may be any value, and the language lists
// the same records.
TEST_F(QVScriptLanguageTest, BuiltInRecordsAreEmpty) {
	List<MethodInfo> functions;
	lang()->get_public_functions(&functions);
	const List<MethodInfo>::Element *E = functions.front();
	for (int i = 0; i < QVScriptFunctions::FUNC_MAX; i++, E = E->next()) {
		ASSERT_TRUE(E);
		const MethodInfo mi = QVScriptFunctions::get_function_info(QVScriptFunctions::Function(i));
		EXPECT_EQ(String(mi.name), "") << i;
		EXPECT_EQ(mi.arguments.size(), 0) << i;
		EXPECT_EQ(mi.default_arguments.size(), 0) << i;
		EXPECT_EQ(mi.flags, uint32_t(METHOD_FLAG_NORMAL)) << i;
		EXPECT_EQ(mi.return_value.type, Variant::NIL) << i;
		EXPECT_EQ(mi.return_value.usage, uint32_t(PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_NIL_IS_VARIANT)) << i;
		EXPECT_EQ(mi.return_value.hint, PROPERTY_HINT_NONE) << i;
		EXPECT_EQ(mi.id, 0) << i;
		EXPECT_EQ(qv_utf8(String(Variant(Dictionary(mi)))), qv_utf8(String(Variant(Dictionary(E->get()))))) << i;
	}
}

// print_debug prints its arguments, followed by the place of the first call
// level when the language has one (the line of a parse error, here).
TEST_F(QVScriptLanguageTest, PrintDebugNamesThePlaceOfTheFirstCallLevel) {
	const Variant a = "x", b = 5;
	const Variant *args[] = { &a, &b };
	const auto printed_by_call = [&]() {
		PrintedLines printed;
		Variant ret = 1;
		Variant::CallError ce;
		QVScriptFunctions::call(QVScriptFunctions::FUNC_PRINT_DEBUG, args, 2, ret, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(ret.get_type(), Variant::NIL);
		return printed.lines;
	};
	EXPECT_EQ(printed_by_call(), std::vector<std::string>({ "x5" }));
	lang()->_debug_parse_error_line = 7;
	lang()->_debug_parse_error_file = "res://broken.qv";
	EXPECT_EQ(printed_by_call(), std::vector<std::string>({ "x5\n   At: res://broken.qv:7:()" }));
}

// len counts what each container's own size method counts, and refuses
// every other value; str of values is their texts one after the other.
TEST_F(QVScriptLanguageTest, BuiltInLengthsAndTextsAsTheValuesGiveThem) {
	Array array;
	array.push_back(1);
	array.push_back("b");
	Dictionary dictionary;
	dictionary[1] = 2;
	const Variant pair[] = { Variant(1), Variant(2) };
	std::vector<Variant> values = { String("h\u00e9llo"), String(), dictionary, Dictionary(), array, Array(), 7, -7, 2.5, true, Variant(), Vector2(1, 2), NodePath("a/b") };
	for (int type = Variant::POOL_BYTE_ARRAY; type <= Variant::POOL_COLOR_ARRAY; type++) {
		const Variant *from[] = { &pair[0], &pair[1] };
		Variant::CallError ce;
		const Variant two = Variant::construct(Variant::ARRAY, from, 2, ce, true);
		const Variant *args[] = { &two };
		values.push_back(Variant::construct(Variant::Type(type), args, 1, ce, true));
	}
	for (const Variant &v : values) {
		const std::string what = qv_utf8(Variant::get_type_name(v.get_type()) + " " + String(v));
		const Variant *args[] = { &v, &v };
		Variant ret;
		Variant::CallError ce;
		QVScriptFunctions::call(QVScriptFunctions::FUNC_LEN, args, 1, ret, ce);
		const Variant::Type t = v.get_type();
		if (t == Variant::STRING) {
			EXPECT_TRUE(ret == Variant(String(v).length())) << what;
		} else if (t == Variant::DICTIONARY || t == Variant::ARRAY || t >= Variant::POOL_BYTE_ARRAY) {
			Variant container = v;
			Variant::CallError size_ce;
			EXPECT_TRUE(ret == container.call("size", nullptr, 0, size_ce)) << what;
			EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << what;
		} else {
			EXPECT_EQ(ce.error, Variant::CallError::CALL_ARGUMENT_NOT_CONVERTIBLE) << what;
			EXPECT_EQ(ce.expected_type, Variant::OBJECT) << what;
			EXPECT_TRUE(ret == Variant("Object can't provide a length.")) << what;
		}
		QVScriptFunctions::call(QVScriptFunctions::FUNC_STR, args, 1, ret, ce);
		EXPECT_TRUE(ret == Variant(String(v))) << what;
		QVScriptFunctions::call(QVScriptFunctions::FUNC_STR, args, 2, ret, ce);
		EXPECT_TRUE(ret == Variant(String(v) + String(v))) << what;
	}
}

// clamp compares ints as ints only when all three are ints, and otherwise
// as floats wherever the float stands; Color8's fourth argument is its
// alpha, in 255ths as the others.
TEST_F(QVScriptLanguageTest, BuiltInsOfMixedOrOptionalArguments) {
	typedef QVScriptFunctions F;
	const struct Case {
		F::Function function;
		std::vector<Variant> args;
		Variant result;
	} cases[] = {
		{ F::FUNC_CLAMP, { 5, 0, 2.5 }, 2.5 },
		{ F::FUNC_CLAMP, { -1, 0.5, 3 }, 0.5 },
		{ F::FUNC_CLAMP, { 1.5, 0, 3 }, 1.5 },
		{ F::FUNC_CLAMP, { 7, 0, 3 }, 3 },
		{ F::FUNC_COLOR8, { 255, 0, 0, 128 }, Color(1, 0, 0, 128 / 255.0f) },
		{ F::FUNC_COLOR8, { 0, 51, 102 }, Color(0, 51 / 255.0f, 102 / 255.0f, 1) },
	};
	for (const Case &c : cases) {
		std::vector<const Variant *> args;
		String what = QVScriptFunctions::get_func_name(c.function);
		for (const Variant &a : c.args) {
			args.push_back(&a);
			what += " " + Variant::get_type_name(a.get_type()) + " " + String(a);
		}
		Variant ret;
		Variant::CallError ce;
		QVScriptFunctions::call(c.function, args.data(), int(args.size()), ret, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK) << qv_utf8(what);
		EXPECT_TRUE(ret.get_type() == c.result.get_type() && ret == c.result) << qv_utf8(what) << ": " << qv_utf8(String(ret));
	}
}

// The interpreter hands a built-in its destination, which is often the
// temporary of the first argument: each built-in reads its arguments before
// it writes its result, so a call whose result is its first argument gives
// what a call into a fresh value gives, refusals included.
TEST_F(QVScriptLanguageTest, BuiltInsWhoseResultIsTheirFirstArgument) {
	typedef QVScriptFunctions F;
	Array array;
	array.push_back(3);
	Dictionary dictionary;
	dictionary["k"] = array;
	const struct Case {
		F::Function function;
		std::vector<Variant> args;
	} cases[] = {
		{ F::FUNC_SIN, { 0.5 } }, { F::FUNC_ABS, { -3 } }, { F::FUNC_ABS, { "x" } }, { F::FUNC_POW, { 2, 10 } },
		{ F::FUNC_LERP, { Vector2(1, 2), Vector2(3, 6), 0.5 } }, { F::FUNC_WRAPI, { 7, 2, 5 } }, { F::FUNC_MAXIMUM, { 2, 3.5 } },
		{ F::FUNC_CLAMP, { 9, 1, 4 } }, { F::FUNC_CONVERT, { "12", Variant::INT } }, { F::FUNC_CONVERT, { 1, 99 } },
		{ F::FUNC_TYPEOF, { array } }, { F::FUNC_CHAR, { 65 } }, { F::FUNC_ORD, { "A" } }, { F::FUNC_ORD, { "AB" } },
		{ F::FUNC_STR, { "a", 1, array } }, { F::FUNC_STR, { dictionary } }, { F::FUNC_COLOR8, { 255, 0, 0 } }, { F::FUNC_LEN, { array } },
		{ F::FUNC_CLAMP, { 5, 0, 2.5 } }, { F::FUNC_COLOR8, { 255, 0, 0, 128 } },
		{ F::FUNC_LEN, { 5 } }, { F::FUNC_VAR2STR, { dictionary } }, { F::FUNC_STR2VAR, { "Vector2(1, 2)" } }, { F::FUNC_STR2VAR, { "" } },
		{ F::FUNC_VAR2BYTES, { dictionary } }, { F::FUNC_BYTES2VAR, { PoolByteArray() } }, { F::FUNC_RANGE, { 1, 7, 2 } },
		{ F::FUNC_RANGE, { 0, 1, 0 } }, { F::FUNC_TO_JSON, { dictionary } }, { F::FUNC_PARSE_JSON, { "[1, 2]" } }, { F::FUNC_VALIDATE_JSON, { "[1," } },
		{ F::FUNC_HASH, { "abc" } }, { F::FUNC_COLORN, { "red", 0.5 } }, { F::FUNC_INST2DICT, { Variant() } }, { F::FUNC_IS_INSTANCE_VALID, { 5 } },
	};
	for (const Case &c : cases) {
		const std::string name = qv_utf8(QVScriptFunctions::get_func_name(c.function));
		std::vector<Variant> fresh_args = c.args;
		std::vector<const Variant *> args;
		for (const Variant &a : fresh_args) {
			args.push_back(&a);
		}
		Variant expected;
		Variant::CallError expected_ce;
		QVScriptFunctions::call(c.function, args.data(), int(args.size()), expected, expected_ce);
		std::vector<Variant> aliased_args = c.args;
		args.clear();
		for (const Variant &a : aliased_args) {
			args.push_back(&a);
		}
		Variant::CallError ce;
		QVScriptFunctions::call(c.function, args.data(), int(args.size()), aliased_args[0], ce);
		EXPECT_EQ(ce.error, expected_ce.error) << name;
		EXPECT_TRUE(aliased_args[0].get_type() == expected.get_type() && aliased_args[0].hash_compare(expected)) << name << ": " << qv_utf8(String(aliased_args[0])) << ", not " << qv_utf8(String(expected));
	}
}

// decimals answers as step_decimals does, and warns of its old name on the
// first call of the process only.
TEST_F(QVScriptLanguageTest, DecimalsWarnsOnlyOnce) {
	const Variant x = 0.25;
	const Variant *args[] = { &x };
	size_t warnings = 0;
	for (int call = 0; call < 2; call++) {
		ErrorCapture errors;
		Variant ret;
		Variant::CallError ce;
		QVScriptFunctions::call(QVScriptFunctions::FUNC_DECIMALS, args, 1, ret, ce);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(ret == Variant(1)) << qv_utf8(String(ret));
		warnings += errors.count();
		if (call == 1) {
			EXPECT_EQ(errors.count(), 0u) << errors.last();
		}
	}
	EXPECT_LE(warnings, 1u);
}

// The loader tells a tokenised file by its exact ending: a file whose
// ending is written in capitals is read as source text (which does not
// compile).
TEST_F(QVScriptLanguageTest, TokenisedFilesByTheirExactEnding) {
	TempDir dir;
	const Vector<uint8_t> tokens = QVScriptTokenizerBuffer::parse_code_string("extends Reference\nfunc f():\n\treturn 3\n");
	ASSERT_GT(tokens.size(), 0);
	const std::string bytes((const char *)tokens.ptr(), tokens.size());
	dir.write("lower.qvc", bytes);
	dir.write("upper.QVC", bytes);
	Ref<QVScript> lower = ResourceLoader::load(dir.str("lower.qvc"));
	ASSERT_TRUE(lower.is_valid());
	EXPECT_TRUE(lower->is_valid());
	ErrorCapture errors;
	Error err = OK;
	Ref<QVScript> upper = ResourceLoader::load(dir.str("upper.QVC"), "", false, &err);
	// Tokens read as text do not compile: the script is there, invalid.
	ASSERT_TRUE(upper.is_valid());
	EXPECT_FALSE(upper->is_valid());
	EXPECT_EQ(err, OK);
}

// Script files at the edges of loading: an empty source file is a script
// with empty text, and a source that does not compile is still the file's
// script, invalid; a file that cannot be read or decoded is no script, with
// the reports of the steps that failed, in order, and the load's error is
// ERR_FILE_CANT_OPEN whatever the cause.
TEST_F(QVScriptLanguageTest, ScriptFilesAtTheEdgesOfLoading) {
	TempDir dir;
	dir.write("empty.qv", "");
	dir.write("broken.qv", "extends Reference\nfunc f(\n");
	dir.write("bad.qv", "\xff\xfe");
	dir.write("empty.qvc", "");
	const struct Case {
		const char *file;
		bool loads;
		bool compiles;
		std::vector<std::string> reports; // as printed ({file}: the file's path), in this order, among any others
	} cases[] = {
		{ "empty.qv", true, true, {} },
		{ "broken.qv", true, false, { "Method failed. Returning: ERR_PARSE_ERROR" } },
		{ "bad.qv", false, false, { "Method failed. Returning: ERR_INVALID_DATA", "Condition \"err != OK\" is true. Returned: RES()" } },
		{ "missing.qv", false, false, { "Condition \"err\" is true. Returned: err", "Condition \"err != OK\" is true. Returned: RES()" } },
		// A tokenised file that is missing reads as no tokens at all.
		{ "empty.qvc", false, false, { "Condition \"bytecode.size() == 0\" is true. Returned: ERR_PARSE_ERROR", "Condition \"err != OK\" is true. Returned: RES()" } },
		{ "missing.qvc", false, false, { "Method failed. Returning: Vector<uint8_t>()", "Condition \"bytecode.size() == 0\" is true. Returned: ERR_PARSE_ERROR", "Condition \"err != OK\" is true. Returned: RES()" } },
	};
	for (const Case &c : cases) {
		ErrorCapture errors;
		Error err = OK;
		Ref<QVScript> script = ResourceLoader::load(dir.str(c.file), "", true, &err);
		EXPECT_EQ(script.is_valid(), c.loads) << c.file;
		EXPECT_EQ(err, c.loads ? OK : ERR_FILE_CANT_OPEN) << c.file;
		if (c.loads && script.is_valid()) {
			EXPECT_EQ(script->is_valid(), c.compiles) << c.file;
			if (c.compiles) {
				EXPECT_EQ(qv_utf8(script->get_source_code()), "") << c.file;
				EXPECT_EQ(errors.count(), 0u) << c.file << ": " << errors.last();
			}
		}
		size_t at = 0;
		for (std::string report : c.reports) {
			const size_t file_at = report.find("{file}");
			if (file_at != std::string::npos) {
				report.replace(file_at, 6, qv_utf8(dir.str(c.file)));
			}
			// A report prints its message, or its error text when it has none.
			while (at < errors.count() && (errors.errors[at].message.empty() ? errors.errors[at].error : errors.errors[at].message) != report) {
				at++;
			}
			EXPECT_LT(at, errors.count()) << c.file << ": missing " << report;
			at++;
		}
	}
	// The dependency scan of a file it cannot open reports that alone and adds nothing.
	{
		Ref<ResourceFormatLoaderQVScript> loader;
		loader.instance();
		ErrorCapture errors;
		List<String> deps;
		loader->get_dependencies(dir.str("missing.qv"), &deps, false);
		EXPECT_EQ(deps.size(), 0);
		ASSERT_EQ(errors.count(), 1u);
		EXPECT_EQ(errors.errors[0].error, "Condition \"!file\" is true.");
		EXPECT_EQ(errors.errors[0].function, "get_dependencies");
	}
	// Called alone, the reader's own report comes before the empty buffer's, and nothing else.
	const struct Direct {
		const char *file;
		std::vector<std::string> reports;
	} direct[] = {
		{ "empty.qvc", { "Condition \"bytecode.size() == 0\" is true. Returned: ERR_PARSE_ERROR" } },
		{ "missing.qvc", { "Method failed. Returning: Vector<uint8_t>()", "Condition \"bytecode.size() == 0\" is true. Returned: ERR_PARSE_ERROR" } },
	};
	for (const Direct &d : direct) {
		ErrorCapture errors;
		Ref<QVScript> script;
		script.instance();
		EXPECT_EQ(script->load_byte_code(dir.str(d.file)), ERR_PARSE_ERROR) << d.file;
		std::vector<std::string> texts;
		for (size_t i = 0; i < errors.count(); i++) {
			texts.push_back(errors.errors[i].message.empty() ? errors.errors[i].error : errors.errors[i].message);
		}
		EXPECT_EQ(texts, d.reports) << d.file;
	}
}

// A parser holding no class tree (here none at all) is refused by the
// compiler with the condition it tests, under its own name, and no compile
// error text.
TEST_F(QVScriptLanguageTest, CompilerRefusesATreeWithoutAClassAtItsHead) {
	QVScriptParser parser;
	Ref<QVScript> script;
	script.instance();
	QVScriptCompiler compiler;
	ErrorCapture errors;
	EXPECT_EQ(compiler.compile(&parser, script.ptr(), false), ERR_INVALID_DATA);
	ASSERT_EQ(errors.count(), 1u);
	EXPECT_EQ(errors.errors[0].function, "compile");
	EXPECT_EQ(errors.last(), "Condition \"root->type != QVScriptParser::Node::TYPE_CLASS\" is true. Returned: ERR_INVALID_DATA");
	EXPECT_EQ(qv_utf8(compiler.get_error()), "");
}

// The guards of instancing report the texts of the conditions they test:
// an owner of the wrong class, a non-static function called on the script,
// and a base class the class registry cannot make (no call error then).
TEST_F(QVScriptLanguageTest, InstancingGuardsReportTheirConditions) {
	Ref<QVScript> s = compile("extends Reference\nfunc member():\n\treturn 1\n");
	{
		ErrorCapture errors;
		Object *plain = memnew(Object);
		EXPECT_EQ(s->instance_create(plain), nullptr);
		memdelete(plain);
		EXPECT_TRUE(errors.has("Method failed. Returning: __null")) << errors.last();
	}
	{
		ErrorCapture errors;
		Variant::CallError ce;
		EXPECT_EQ(s->call("member", nullptr, 0, ce).get_type(), Variant::NIL);
		EXPECT_TRUE(errors.has("Condition \"!E->get()->is_static()\" is true. Returned: Variant()")) << errors.last();
	}
	{
		Ref<QVScript> virtual_base = compile("extends Script\n");
		ErrorCapture errors;
		Variant::CallError ce;
		EXPECT_EQ(virtual_base->_new(nullptr, 0, ce).get_type(), Variant::NIL);
		EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
		EXPECT_TRUE(errors.has("Condition \"!owner\" is true. Returned: Variant()")) << errors.last();
	}
}

} // namespace

} // namespace QV_TEST_UNIT
