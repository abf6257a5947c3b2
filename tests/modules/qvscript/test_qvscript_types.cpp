// The static type passes: the exact message and position of each type
// error, the conversions and typed assignments they write into the tree,
// and the names they read from the engine (classes, global classes,
// autoloads, the language's global constants).

#include "modules/qvscript/qvscript_parser.h"
#include "tests/modules/qvscript/global_names.h"
#include "tests/modules/qvscript/tree_dump.h"
#include "tests/support/error_capture.h"

#include "core/config/project_settings.h"
#include "core/object/script_language.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Feeds small scripts to the parser and compares the outcome, position and message included, with
// an expected string. check does one parse with a parser of its own and folds the result into
// text; run_cases walks a table of sources and expected texts. A parse yields a single error, so a
// script with two mistakes also pins which check comes first. The engine-name test changes state
// that outlives a parser (the constant lookup, the project settings, the global class list) and
// undoes each change before it ends.
typedef QVScriptParser P;

// Gives the parser a base path but no path for the script itself, so a source cannot be recognised
// here as the script of a registered global class. The test of Ghost calls parse directly for that
// reason.
std::string check(const std::string &p_source, bool p_tree = false) {
	P parser;
	Error err = parser.parse(qv_string(p_source), "res://");
	if (err == OK) {
		// The cast is unchecked: it relies on the root of a parsed script being a ClassNode, and
		// is reached only when parse returned OK.
		return p_tree ? "OK\n" + TreeDump::dump(static_cast<const P::ClassNode *>(parser.get_parse_tree())) : "OK";
	}
	return "error " + std::to_string(parser.get_error_line()) + ":" + std::to_string(parser.get_error_column()) + ": " + qv_utf8(parser.get_error());
}

struct Case {
	const char *source;
	const char *expected;
};

// Takes a pointer and a count because an array passed as an argument loses its length. Callers
// compute the count with sizeof, so a new row needs no other change.
void run_cases(const Case *p_cases, size_t p_count) {
	ErrorCapture errors;
	for (size_t i = 0; i < p_count; i++) {
		EXPECT_EQ(check(p_cases[i].source), p_cases[i].expected) << p_cases[i].source;
	}
}

// Declared types bind constants more tightly than variables: 1.5 is refused for an int constant
// and 1 for a float constant, but an int variable accepts 1.5. A String is refused for an int
// variable.
TEST(QVScriptTypes, ClassLevelChecks) {
	GlobalNames names;
	const Case cases[] = {
		{ "const script = 1", "error 1:17: The member \"script\" already exists in a parent class." },
		{ "var script", "error 1:11: The member \"script\" already exists in a parent class." },
		{ "extends Resource\nvar resource_name", "error 2:18: The member \"resource_name\" already exists in a parent class." },
		{ "const A: int = 1.5", "error 1:19: The constant value type (float) isn't compatible with declared type (int)." },
		{ "const A: float = 1", "error 1:19: The constant value type (int) isn't compatible with declared type (float)." },
		{ "const A: int = 5\nfunc f():\n\tA = 1", "error 3:7: Can't assign a new value to a constant." },
		{ "var x: int = 1.5", "OK" },
		{ "var x: int = 'a'", "error 1:17: The assigned expression's type (String) doesn't match the variable's type (int)." },
		{ "export(int) var s: String", "error 1:26: The export hint's type (int) doesn't match the variable's type (String)." },
		{ "export(int) var s", "OK" },
		{ "var x setget set_x\nfunc set_x(v):\n\tpass", "OK" },
		{ "var x setget set_x\nfunc set_x(v = 0):\n\tpass", "OK" },
		{ "var x setget set_x\nfunc set_x():\n\tpass", "error 1:6: The setter function needs to receive exactly 1 argument. See \"set_x()\" definition at line 2." },
		{ "var x setget set_x\nfunc set_x(a, b):\n\tpass", "error 1:6: The setter function needs to receive exactly 1 argument. See \"set_x()\" definition at line 2." },
		{ "var x: int setget set_x\nfunc set_x(v: String):\n\tpass", "error 1:6: The setter argument's type (String) doesn't match the variable's type (int). See \"set_x()\" definition at line 2." },
		{ "var x setget set_x\nstatic func set_x(v):\n\tpass", "error 1:6: The setter can't be a static function. See \"set_x()\" definition at line 2." },
		{ "var x setget set_x", "error 1:19: The setter function isn't defined." },
		{ "var x setget ,get_x\nfunc get_x(a):\n\treturn 1", "error 1:10: The getter function can't receive arguments. See \"get_x()\" definition at line 2." },
		{ "var x: int setget ,get_x\nfunc get_x() -> String:\n\treturn 's'", "error 1:12: The getter return type (String) doesn't match the variable's type (int). See \"get_x()\" definition at line 2." },
		{ "var x setget f, f\nfunc f(v = 0):\n\tpass", "error 1:6: The getter function isn't defined." },
		{ "var x setget s, g", "error 1:18: The setter function isn't defined." },
		{ "signal script_changed", "error 1:22: The signal \"script_changed\" already exists in a parent class." },
		{ "class A:\n\tsignal s\nclass B extends A:\n\tsignal s", "error 4:10: The signal \"s\" already exists in a parent class." },
		{ "func _init() -> void:\n\tpass", "OK" },
		{ "func _init() -> int:\n\treturn 1", "error 1:10: The constructor can't return a value." },
		{ "func f() -> int:\n\tif true:\n\t\treturn 1", "error 1:11: A non-void function must return a value in all possible paths." },
		// Code after a return does not open a path that does not return.
		{ "func f(c) -> int:\n\treturn 1\n\tif c:\n\t\tpass\n\tprint(c)", "OK" },
		{ "func f() -> int:\n\tyield()\n\treturn 'x'", "OK" },
		{ "func f(a: int = 'x'):\n\tpass", "error 1:6: Value type (String) doesn't match the type of argument 'a' (int)." },
		{ "var v: Nowhere", "error 1:15: The identifier \"Nowhere\" isn't a valid type (not a script or class), or couldn't be found on base \"self\"." },
		{ "class Inner:\n\tpass\nvar v: Inner\nvar w: Inner = Inner.new()", "OK" },
		{ "class Inner:\n\tpass\nvar v: Inner = Reference.new()", "OK" },
		{ "const K = 3\nvar v: K", "error 2:9: The identifier \"K\" isn't a valid type (not a script or class), or couldn't be found on base \"self\"." },
		{ "const A = 1.5\nconst B: int = 1\nfunc f(a: int = 'x'):\n\tpass\nvar x: int = 's'", "error 3:17: Value type (String) doesn't match the type of argument 'a' (int)." },
	};
	run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Assignment converts between numbers, so an int variable takes 2.5 by initialiser, = or +=, but
// return does not: 1.5 from an int function is an error. Where the type is unknown the check gives
// way: a variable declared as Reference cannot be cast to int, while an undeclared one holding the
// same kind of object passes.
TEST(QVScriptTypes, BlockChecks) {
	const Case cases[] = {
		{ "func f():\n\tvar x: int = 2.5", "OK" },
		{ "func f():\n\tvar x: int = 's'", "error 2:18: The assigned value type (String) doesn't match the variable's type (int)." },
		{ "func f():\n\tvar x: int = 5\n\tx = 2.5\n\tx += 2.5", "OK" },
		{ "func f():\n\tvar x: int = 5\n\tx += 's'", "error 3:10: Invalid operand types (\"int\" and \"String\") to assignment operator \"+\"." },
		{ "func f():\n\tvar x: int = 5\n\tx = 's'", "error 3:9: The assigned value's type (String) doesn't match the variable's type (int)." },
		{ "func f() -> void:\n\treturn 1", "error 2:10: A void function cannot return a value." },
		{ "func f() -> int:\n\treturn", "error 2:8: A non-void function must return a value." },
		{ "func f() -> int:\n\treturn 1.5", "error 2:12: The returned value type (float) doesn't match the function return type (int)." },
		{ "func f():\n\t'just a comment'", "OK" },
		{ "func f():\n\tvar v: Vector2\n\tvar a: float = v[1]\n\tvar b: float = v['x']", "OK" },
		{ "func f():\n\tvar s: String\n\tvar a = s['a']", "error 3:16: Can't get index \"a\" on base \"String\"." },
		{ "func f():\n\tvar i: int\n\tvar a = i[0]", "error 3:14: Can't get index \"0\" on base \"int\"." },
		{ "func f():\n\tvar i: int\n\tvar j: int\n\tvar a = i[j]", "error 4:14: Can't index on a value of type \"int\"." },
		{ "func f():\n\tvar a: Array\n\tvar s: String\n\tvar b = a[s]", "error 4:14: Invalid index type (String) for base \"Array\"." },
		{ "func f(x):\n\tvar a: Array\n\tvar b: int = a[x]", "OK" },
		{ "func f():\n\tvar r: Reference = Reference.new()\n\tvar i: int = r as int", "error 3:23: Invalid cast. Cannot convert from \"Reference\" to \"int\"." },
		{ "func f():\n\tvar r = Reference.new()\n\tvar i: int = r as int", "OK" },
		{ "func f():\n\tvar s: String\n\treturn s is int", "error 3:17: A value of type \"String\" will never be of type \"int\"." },
		{ "func f():\n\tvar s: String\n\treturn s is 5", "error 3:15: Invalid \"is\" test: the right operand isn't a type (neither a native type nor a script)." },
		{ "func f():\n\tyield(3, 'x')", "error 2:15: The first argument of \"yield()\" must be an object." },
		{ "func f():\n\tyield(Reference.new(), 3)", "error 2:27: The second argument of \"yield()\" must be a string." },
		{ "func f():\n\tvar a: int = 1 if true else 's'", "OK" },
		{ "func f():\n\tvar s: String\n\tvar b = -s", "error 3:12: Invalid operand type (\"String\") to unary operator \"- (negation)\"." },
		{ "func f():\n\tvar a: int\n\tvar b = a + 's'", "error 3:17: Invalid operand types (\"int\" and \"String\") to operator \"+\"." },
		{ "func f():\n\tvar s: String\n\tvar i: int\n\tvar v = Vector2(s, i)", "error 4:10: No constructor of 'Vector2' matches the signature 'Vector2(String, int)'." },
		{ "func f():\n\tvar a: float\n\tvar v: Vector2 = Vector2(a, a)", "OK" },
		{ "func f():\n\tvar s: String\n\ts.nope()", "error 3:10: The method \"nope\" isn't declared on base \"String\"." },
		{ "func f():\n\tvar s: String\n\tvar n: int = s.length()", "OK" },
		{ "func f():\n\tnope()", "OK" },
		{ "func f():\n\tprint(undeclared)", "error 2:19: The identifier \"undeclared\" isn't declared in the current scope." },
		{ "var m\nstatic func f():\n\treturn m", "error 3:10: Can't access member variable (\"m\") from a static function." },
		{ "const C = 1\nstatic func f():\n\treturn C", "OK" },
		{ "func f():\n\tvar x = 1\n\tif true:\n\t\tvar a: int = 's'\n\tvar b: int = 'x'", "error 5:18: The assigned value type (String) doesn't match the variable's type (int)." },
	};
	run_cases(cases, sizeof(cases) / sizeof(cases[0]));
}

// An int value refuses text, array and dictionary patterns. The rows on bindings match the untyped
// parameter x, so no type mismatch can come before the error they test. The list 1, [2] is
// accepted because it binds nothing.
TEST(QVScriptTypes, MatchRewrite) {
	const Case cases[] = {
		{ "func f():\n\tvar i: int\n\tmatch i:\n\t\t'text':\n\t\t\tpass", "error 4:8: The pattern type (String) isn't compatible with the type of the value to match (int)." },
		{ "func f():\n\tvar i: int\n\tmatch i:\n\t\t[..]:\n\t\t\tpass", "error 4:8: Cannot match an array pattern with a non-array expression." },
		{ "func f():\n\tvar i: int\n\tmatch i:\n\t\t{}:\n\t\t\tpass", "error 4:8: Cannot match an dictionary pattern with a non-dictionary expression." },
		// A binding in any pattern of a list, at the branch's line.
		{ "func f(x):\n\tmatch x:\n\t\t[var a], [var b]:\n\t\t\tpass\n\t\t_:\n\t\t\tpass", "error 3:8: Multipatterns can't contain bindings" },
		{ "func f(x):\n\tmatch x:\n\t\tvar a, 1:\n\t\t\tpass", "error 3:8: Multipatterns can't contain bindings" },
		{ "func f(x):\n\tmatch x:\n\t\t[var a], 1:\n\t\t\tpass", "error 3:8: Multipatterns can't contain bindings" },
		{ "func f(x):\n\tmatch x:\n\t\t1, [var a]:\n\t\t\tpass", "error 3:8: Multipatterns can't contain bindings" },
		// A file that ends in a line break, the match not last in it: the end
		// of the file is a line past its text (the column stays the end's).
		{ "func f(x):\n\tmatch x:\n\t\t[var a], [var b]:\n\t\t\tpass\nfunc g():\n\tpass\n", "error 3:1: Multipatterns can't contain bindings" },
		{ "func f(x):\n\tmatch x:\n\t\t1, [2]:\n\t\t\tpass", "OK" },
		{ "func f():\n\tvar i: int\n\tmatch i:\n\t\t1:\n\t\t\tpass", "OK" },
	};
	run_cases(cases, sizeof(cases) / sizeof(cases[0]));

	// A wide pattern becomes a long chain of tests, held to the bound on
	// expression depth instead of growing without limit.
	std::string wide = "func f(x):\n\tmatch x:\n\t\t[";
	// Each entry lengthens the same chain of tests, so the count has to stay above the depth bound
	// for the parse to fail.
	for (int i = 0; i < 1100; i++) {
		wide += "1, ";
	}
	wide += "]:\n\t\t\tpass";
	P parser;
	EXPECT_EQ(parser.parse(qv_string(wide)), ERR_PARSE_ERROR);
	// Compares only the first 31 characters, the length of that phrase, and leaves the rest of the
	// message free. check returns the whole message, so it is not used here.
	EXPECT_EQ(qv_utf8(parser.get_error()).compare(0, 31, "Expression is nested too deeply"), 0) << qv_utf8(parser.get_error());
	EXPECT_EQ(parser.get_error_line(), 3); // the pattern's, not the end of the file
}

// Names the checker reads from the engine: engine classes, global script
// classes, autoloads and the language's global constants.
TEST(QVScriptTypes, EngineNames) {
	ErrorCapture errors;
	const std::string uses_hooked = "func f():\n\tvar s: String = HOOKED";
	// The lookup is set on the parser class, not on one object, so it serves the parsers that
	// check creates and stays until replaced. Returning false says the name is not known here;
	// r_value is filled in only for HOOKED.
	P::set_global_constant_lookup([](const StringName &p_name, Variant &r_value, bool &r_named) {
		if (p_name != StringName("HOOKED")) {
			return false;
		}
		r_value = 2.5;
		r_named = false;
		return true;
	});
	// The type float comes from the value 2.5. The position is just after the name: the tab counts
	// as one column, HOOKED fills 18 to 23, and 24 is reported.
	EXPECT_EQ(check(uses_hooked), "error 2:24: The assigned value type (float) doesn't match the variable's type (String).");
	// A constant expression folds the global into a typed constant.
	EXPECT_EQ(check("const C = HOOKED * 2\nfunc f():\n\tvar s: String = C"), "error 3:19: The assigned value type (float) doesn't match the variable's type (String).");
	// Without this, later parses in the same process would still know HOOKED. The same source now
	// fails as undeclared, so nothing of the earlier answer was kept.
	P::set_global_constant_lookup(nullptr);
	EXPECT_EQ(check(uses_hooked), "error 2:24: The identifier \"HOOKED\" isn't declared in the current scope.");

	// An engine class is a type as a value; new() makes an instance of it.
	EXPECT_EQ(check("func f():\n\tvar r: Reference = Reference.new()\n\tvar o: Object = r"), "OK");
	// The bare class name has a type of its own and is no instance, so it does not fit an int.
	EXPECT_EQ(check("func f():\n\tvar i: int = Reference"), "error 2:24: The assigned value type (QVScriptNativeClass) doesn't match the variable's type (int).");

	// An autoload that loads nothing is passed over as a name and refused as
	// a type.
	ProjectSettings *own_settings = ProjectSettings::get_singleton() ? nullptr : memnew(ProjectSettings);
	// Goes through the singleton in either case: a settings object made just above has registered
	// itself by now, and one that existed before is used as it is.
	ProjectSettings::get_singleton()->set("autoload/Missing", "*missing.qv");
	EXPECT_EQ(check("var m: Missing"), "error 1:15: Couldn't fully load singleton script 'Missing' (possible cyclic reference or parse error).");
	EXPECT_EQ(check("func f():\n\treturn Missing"), "error 2:16: The identifier \"Missing\" isn't declared in the current scope.");
	// Matters when the settings existed before the test: they outlive it, and the entry would stay
	// visible to later parses.
	ProjectSettings::get_singleton()->clear("autoload/Missing");
	// Non-null only if this test created the settings, so an object that was there before is not
	// deleted.
	if (own_settings) {
		memdelete(own_settings);
	}

	// A global class whose script cannot be loaded; the file's own global
	// class name is its top class, loaded from nowhere.
	ScriptServer::add_global_class("Ghost", "Reference", "QVScript", "res://ghost.qv");
	// With no script path given, Ghost has to be loaded from its registered path, and the failure
	// is an error for a value as well as for a type. The autoload above differs: as a value it is
	// merely undeclared.
	EXPECT_EQ(check("func f():\n\treturn Ghost"), "error 2:14: The class \"Ghost\" was found in global scope, but its script couldn't be loaded.");
	EXPECT_EQ(check("var g: Ghost"), "error 1:13: The class \"Ghost\" was found in global scope, but its script couldn't be loaded.");
	P parser;
	// The last argument equals the path registered for Ghost, so the parser takes Ghost to be the
	// class it is reading and needs no load. That lets self be returned where Ghost is declared.
	EXPECT_EQ(parser.parse("var me: Ghost\nfunc f() -> Ghost:\n\treturn self", "res://", false, "res://ghost.qv"), OK) << qv_utf8(parser.get_error());
	// The class list is shared by the whole process, so Ghost must be gone before another test
	// parses a script that uses the name.
	ScriptServer::remove_global_class("Ghost");
}

} // namespace

} // namespace QV_TEST_UNIT
