// The shading language: a corpus of sources with the result or the error
// and its line, the tokenizer's number rules, the tables, and every
// built-in signature checked against an outside GLSL compiler.

#include "servers/visual/shader_language.h"
#include "servers/visual/shader_types.h"
#include "tests/servers/shader_compile.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>

namespace QV_TEST_UNIT {

namespace {

// Gives gtest a type it can compare and print. The string is copied out of the buffer within the
// return expression, while the temporary made by utf8() still lives.
std::string utf8(const String &p_text) {
	return p_text.utf8().get_data();
}

// gtest builds a new fixture for each TEST_F, so no test sees the language state of another.
// Within one test the same language object serves every compile() call, one after the other, so a
// source must also compile the same after a failed one.
class ShaderCompile : public testing::Test {
protected:
	ShaderTypes types;
	// Keeps what the last compile left: the error text, the error line and the tree behind
	// get_shader(). Tests read these before they compile the next source, and fetch the tree again
	// after it.
	ShaderLanguage language;

	// OK, or the error text and line.
	std::pair<std::string, int> compile(const std::string &p_code) {
		// Success gives a fixed line of 0 and does not ask the language for one, so a test can
		// compare the whole pair with { "OK", 0 }.
		if (compile_shader(language, types, p_code) == OK) {
			return { "OK", 0 };
		}
		// Text and line are copied here, straight after the failure, so the pair stays valid when
		// the next source is compiled.
		return { utf8(language.get_error_text()), language.get_error_line() };
	}
};

struct CorpusCase {
	const char *source;
	const char *result; // "OK" or the error text
	int line; // of the error
};

// Messages are compared whole, even a trailing space, so rewording one in the language means
// changing its rows here. Neighbouring rows often mark both sides of a rule. An int literal is
// taken for a float in a uniform's default and in sin(1), but refused in "const float c = 1" and,
// as a variable, in sin(i). Array sizes pass at 2147483647, with 2147483646 as the last index, and
// fail at 2147483648. Keep such pairs together when changing one of them.
const CorpusCase corpus[] = {
	// declarations
	{ "", "Expected 'shader_type' at the beginning of shader. Valid types are: 'canvas_item', 'particles', 'spatial'", 1 },
	{ "shader_type spatial;", "OK", 0 },
	{ "shader_type foo;", "Invalid shader type. Valid types are: 'canvas_item', 'particles', 'spatial'", 1 },
	{ "shader_type spatial\nuniform float a;", "Expected ';' after 'shader_type <type>'.", 2 },
	{ "shader_type spatial;\nrender_mode unshaded, unshaded;", "Duplicate render mode: 'unshaded'", 2 },
	{ "shader_type canvas_item;\nrender_mode cull_back;", "Invalid render mode: 'cull_back'", 2 },
	{ "shader_type spatial;\nrender_mode unshaded uniform", "Unexpected token: UNIFORM", 2 },
	{ "shader_type spatial;\nrender_mode unshaded,;", "Expected identifier for render mode", 2 },
	{ "shader_type spatial;\nshader_type spatial;", "Expected constant, function, uniform or varying ", 2 },
	{ "shader_type spatial;\nuniform vec3 c : hint_color;", "Color hint is for vec4 only", 2 },
	{ "shader_type spatial;\nuniform float f : hint_white;", "This hint is only for sampler types", 2 },
	{ "shader_type spatial;\nuniform samplerCube s : hint_black;", "OK", 0 },
	{ "shader_type spatial;\nuniform float f : hint_range(-1, 1);\nuniform int i : hint_range(0, 10);", "OK", 0 },
	{ "shader_type spatial;\nuniform float f : hint_range(0, 1, -1);", "Expected integer constant after ','", 2 },
	{ "shader_type spatial;\nuniform float f : hint_range(0, 1];", "Expected ','", 2 },
	{ "shader_type spatial;\nuniform float f = 1.0 + 2.0;", "Expected constant expression after '='", 2 },
	{ "shader_type spatial;\nuniform float f = 1;\nuniform vec3 v = vec3(1.0, 2.0, 3.0);", "OK", 0 },
	{ "shader_type spatial;\nuniform vec3 v = 1.0;", "Can't convert constant to vec3", 2 },
	{ "shader_type spatial;\nuniform float f = 1.0 : hint_range(0, 1);", "Expected expression, found: HINT_RANGE", 2 },
	{ "shader_type spatial;\nvarying int v;", "Invalid type for varying, only float,vec2,vec3,vec4,mat2,mat3,mat4 or array of these types allowed.", 2 },
	{ "shader_type spatial;\nvarying vec2 v[0];", "Expected single integer constant > 0", 2 },
	// A size is its literal, at least 1 and within 32 bits: one past them is
	// refused, not cut to its low bits (4294967299 would declare 3).
	{ "shader_type spatial;\nvarying float v[4294967299];\nvoid vertex() {\n\tv[1] = 1.0;\n}", "Expected single integer constant > 0", 2 },
	{ "shader_type spatial;\nvarying float v[4294967297];", "Expected single integer constant > 0", 2 },
	{ "shader_type spatial;\nvarying float v[4294967296];", "Expected single integer constant > 0", 2 },
	{ "shader_type spatial;\nvarying float v[2147483648];", "Expected single integer constant > 0", 2 },
	{ "shader_type spatial;\nvarying float v[2147483647];\nvoid vertex() {\n\tv[2147483646] = 1.0;\n}", "OK", 0 },
	{ "shader_type spatial;\nvarying vec2 v = 1;", "Expected ';' or '['", 2 },
	{ "shader_type spatial;\nuniform float TIME;", "Redefinition of 'TIME'", 2 },
	{ "shader_type spatial;\nvarying float a;\nuniform float a;", "Redefinition of 'a'", 3 },
	{ "shader_type spatial;\nfloat c = 1.0;", "Expected 'const' keyword before constant definition", 2 },
	{ "shader_type spatial;\nconst float c;", "Expected initialization of constant", 2 },
	{ "shader_type spatial;\nconst float c = 1;", "Invalid assignment of 'int' to 'float'", 2 },
	{ "shader_type spatial;\nconst float c = sin(1.0);", "Expected constant expression after '='", 2 },
	{ "shader_type spatial;\nconst float a = 1.0, b = 1.0 + 2.0;", "OK", 0 },
	{ "shader_type spatial;\nconst float a = 1.0, a = 2.0;", "Redefinition of 'a'", 2 },
	{ "shader_type spatial;\nvoid f;", "Expected '(' after function identifier", 2 },
	{ "shader_type spatial;\nfloat[2] f() {}", "Cannot use arrays as return types", 2 },
	{ "shader_type spatial;\nsampler2D f() {}", "Invalid data type for constants or function return (samplers not allowed)", 2 },
	{ "shader_type spatial;\nvoid vertex(float a) {}", "Function 'vertex' expects no arguments.", 2 },
	{ "shader_type spatial;\nfloat vertex() { return 1.0; }", "Function 'vertex' must be of void return type.", 2 },
	{ "shader_type spatial;\nfloat f() {\n}", "Expected at least one return statement in a non-void function.", 3 },
	{ "shader_type spatial;\nfloat f(float a,) { return a; }", "OK", 0 },
	{ "shader_type spatial;\nfloat f(float a[2]) { return 1.0; }", "Arrays as parameters are not implemented yet", 2 },
	{ "shader_type spatial;\nfloat f(float a, float a) { return a; }", "Redefinition of 'a'", 2 },
	{ "shader_type spatial;\nvoid f();", "Expected '{' to begin function", 2 },
	{ "shader_type spatial;\nvoid fragment() {}\nvoid fragment() {}", "OK", 0 },
	// statements
	{ "shader_type spatial;\nvoid f() {\n\tfloat a = 1.0, b;\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tconst float c = sin(1.0);\n}", "Expected constant expression after '='", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tconst x = 1;\n}", "Invalid data type for variable (samplers not allowed)", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tlowp x;\n}", "Expected datatype after precision", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tint x;\n\t{ int x; }\n}", "Redefinition of 'x'", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tint i = 1.0;\n}", "Invalid assignment of 'float' to 'int'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[];\n}", "Expected array initialization", 3 },
	// The same for a local array's size.
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[4294967299];\n\tfloat b = a[1];\n}", "Expected integer constant > 0 or ']'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[4294967297];\n}", "Expected integer constant > 0 or ']'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[4294967296];\n}", "Expected integer constant > 0 or ']'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[2147483648];\n}", "Expected integer constant > 0 or ']'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[2147483647];\n\tfloat b = a[2147483646];\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[2] = {1.0};\n}", "Array size mismatch", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[2] = float[](1.0, 2.0);\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[2] = float[3](1.0, 2.0, 3.0);\n}", "Cannot convert from 'float[3]' to 'float[2]'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[3];\n\tfloat b = a[3];\n}", "Index [3] out of range [0..2]", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[3];\n\tfloat b = a;\n}", "Expected '[' or '.'", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tint x = 0;\n\tif (x) x = 1;\n}", "Expected boolean expression", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tif (true) }\n}", "Unexpected '}'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tswitch (1) {}\n}", "Unexpected '}'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tuint u;\n\tswitch (u) { case 1: break; }\n}", "Expected integer expression", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tswitch (1) { int a; }\n}", "Switch may contains only case and default blocks", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tswitch (1) {\n\tcase 1: break;\n\tcase 1: break;\n\t}\n}", "Duplicated case label: '1'", 6 },
	{ "shader_type spatial;\nvoid f() {\n\tswitch (1) { case +3: break; }\n}", "Expected integer constant", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tswitch (1) { default: break; case 1: break; }\n}", "Cases must be defined before default case.", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tcase 1: break;\n}", "case must be placed within switch block", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tint y;\n\tswitch (1) { case 1: { y = 1; break; } case -2: y = 2; }\n}", "OK", 0 },
	// A section that runs into the switch's brace ends the switch.
	{ "shader_type spatial;\nvoid f() {\n\tint a; int b;\n\tswitch (1) { case 0: a = 1; }\n\tb = 2;\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tint a;\n\tswitch (1) { case 0: a = 1; }\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tfor (int i = 0; i < 4; i++) {}\n\tint i;\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tfor (int i = 0; i; i++) {}\n}", "Middle expression is expected to be boolean.", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tbreak;\n}", "Breaking is not allowed here", 3 },
	// continue: in a loop, also from a switch section inside it; nowhere else.
	{ "shader_type spatial;\nvoid f() {\n\tfor (int i = 0; i < 3; i++) { switch (i) { case 1: continue; default: break; } }\n}", "OK", 0 },
	// Such a continue records its message, which a later fault reports.
	{ "shader_type spatial;\nvoid f() {\n\tfor (int i = 0; i < 3; i++) { switch (i) { case 1: continue; default: break; } }\n\tfloat x = y;\n}", "Continuing is not allowed here", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tcontinue;\n}", "Continuing is not allowed here", 3 },
	{ "shader_type spatial;\nvoid fragment() {\n\tcontinue;\n}", "Continuing is not allowed here", 3 },
	{ "shader_type spatial;\nvoid fragment() {\n\tfor (int i = 0; i < 3; i++) { switch (i) { case 1: continue; } }\n\tALBEDO = 1;\n}", "Continuing is not allowed here", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tswitch (1) { case 1: continue; }\n}", "Continuing is not allowed here", 3 },
	// A for's initialiser is no place for a jump, even in a loop; the loop
	// around it still takes a continue from a switch after the inner for.
	{ "shader_type spatial;\nvoid f() {\n\tfor (int i = 0; i < 2; i++) { for (continue; i < 3; i++) {} }\n}", "Continuing is not allowed here", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfor (int i = 0; i < 2; i++) { for (break; i < 3; i++) {} }\n}", "Breaking is not allowed here", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfor (int i = 0; i < 2; i++) { for (int j = 0; j < 3; j++) {} switch (i) { case 1: continue; } }\n}", "OK", 0 },
	// A for's initialiser is a declaration or an expression, the only first
	// parts a GLSL for header takes; any other statement there is refused.
	{ "shader_type spatial;\nvoid fragment() {\n\tint i;\n\tfor (return; i < 3; i++) {}\n}", "Expected variable declaration or expression as first part of for", 4 },
	{ "shader_type spatial;\nvoid fragment() {\n\tint i;\n\tfor (discard; i < 3; i++) {}\n}", "Expected variable declaration or expression as first part of for", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tint i;\n\tfor ({ i = 0; } i < 3; i++) {}\n}", "Expected variable declaration or expression as first part of for", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tint i;\n\tfor (if (true) i = 0; i < 3; i++) {}\n}", "Expected variable declaration or expression as first part of for", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tint i;\n\tfor (switch (i) { case 0: i = 1; } i < 3; i++) {}\n}", "Expected variable declaration or expression as first part of for", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tint i;\n\tfor (while (false) i++; i < 3; i++) {}\n}", "Expected variable declaration or expression as first part of for", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tint i;\n\tfor (do i++; while (false); i < 3; i++) {}\n}", "Expected variable declaration or expression as first part of for", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tint i;\n\tfor (for (i = 0; i < 1; i++) {} i < 3; i++) {}\n}", "Expected variable declaration or expression as first part of for", 4 },
	{ "shader_type spatial;\nvoid fragment() {\n\tint i;\n\tfor (i = 0; i < 3; i++) {}\n\tfor (i++; i < 6; i++) {}\n\tfor (const int n = 2, m = 3; i < n * m; i++) {}\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tint i;\n\tfor (; i < 3; i++) {}\n}", "Expected expression, found: SEMICOLON", 4 },
	{ "shader_type spatial;\nvoid vertex() {\n\treturn;\n}", "Using 'return' in 'vertex' processor function results in undefined behavior!", 3 },
	{ "shader_type spatial;\nvoid vertex() {\n\tif (true) { return; }\n}", "OK", 0 },
	{ "shader_type spatial;\nfloat f() {\n\treturn;\n}", "Expected return with expression of type 'float'", 3 },
	{ "shader_type spatial;\nfloat f() {\n\treturn 1;\n}", "Expected return expression of type 'float'", 3 },
	{ "shader_type spatial;\nvoid vertex() {\n\tdiscard;\n}", "Use of 'discard' is not allowed here.", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tint x = 0;\n\tdo x++; while (x < 3)\n}", "Expected ';'", 5 },
	{ "shader_type spatial;\nfloat f() {\n\tif (true) return 1.0;\n}", "OK", 0 },
	// expressions
	{ "shader_type spatial;\nvoid f() {\n\tvec4 v; mat3 m; vec3 a = v.xyz * m; vec3 b = m * v.xyz;\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tvec4 v;\n\tvec4 w = 2 * v;\n}", "Invalid arguments to operator '*' :int and vec4", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tmat2 m;\n\tm += m;\n}", "Invalid arguments to operator '+=' :mat2 and mat2", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tivec2 i;\n\tivec2 j = 2 % i;\n}", "Invalid arguments to operator '%' :int and ivec2", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat x = true ? 1.0 : 1;\n}", "Invalid argument to ternary ?: operator: bool and float and int", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tbool a; float x = a ? a ? 1.0 : 2.0 : 3.0;\n}", "Missing matching ':' for select operator", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tvec3 v;\n\tvec4 w = v.xyzw;\n}", "Invalid member for vec3 expression: .xyzw", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tmat3 m;\n\tvec3 c = m[3];\n}", "Index out of range (0-2)", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tvec3 v; int i;\n\tfloat x = v[i];\n}", "Only integer constants are allowed as index at the moment", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tvec3 v;\n\tfloat x = v[1.0];\n}", "Only integer datatypes are allowed for indexing", 4 },
	{ "shader_type spatial;\nvoid fragment() {\n\tTIME = 1.0;\n}", "Assignment to constant expression.", 3 },
	{ "shader_type spatial;\nuniform vec3 u;\nvoid fragment() {\n\tu.x = 1.0;\n}", "Assignment to uniform.", 4 },
	{ "shader_type spatial;\nvarying float v;\nvoid fragment() {\n\tv = 1.0;\n}", "Varyings can only be assigned in vertex function.", 4 },
	{ "shader_type spatial;\nuniform float u;\nvoid fragment() {\n\t++u;\n}", "Can't use increment/decrement operator in constant expression.", 4 },
	{ "shader_type spatial;\nuniform float u;\nvoid fragment() {\n\tu++;\n}", "Invalid use of increment/decrement operator in constant expression.", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat x = sin(1);\n\tfloat y = max(2, 3.0);\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid f() {\n\tint i;\n\tfloat x = sin(i);\n}", "Invalid arguments for built-in function: sin(int)", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tuint u;\n\tuint x = min(u, -5);\n}", "Invalid arguments for built-in function: min(uint,-int)", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat x;\n\tfloat y = modf(x, 2.0);\n}", "Argument 2 of function 'modf' is not a variable", 4 },
	{ "shader_type spatial;\nuniform float u;\nvoid f() {\n\tfloat x;\n\tfloat y = modf(x, u);\n}", "Argument 2 of function 'modf' can only take a local variable", 5 },
	{ "shader_type spatial;\nvoid f() {\n\tf();\n}", "Recursion is not allowed", 3 },
	{ "shader_type spatial;\nvoid vertex() {}\nvoid f() {\n\tvertex();\n}", "Function 'vertex can't be called from source code.", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat x = length();\n}", "Invalid arguments for built-in function: length()", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat a[3];\n\tint n = a.length();\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid g(out float a) {}\nvoid f() {\n\tg(1.0);\n}", "Constant value cannot be passed for 'out' parameter!", 4 },
	{ "shader_type spatial;\nvoid g(out float a) {}\nvoid f() {\n\tvec2 v;\n\tg(v.x);\n}", "OK", 0 },
	{ "shader_type spatial;\nvoid g() {}\nvoid f() {\n\tfloat g;\n\tg();\n}", "Expected function name", 5 },
	{ "shader_type spatial;\nvoid g() {}\nvoid f() {\n\tfloat x = g;\n}", "Can't use function as identifier: g", 4 },
	{ "shader_type spatial;\nvoid f() {\n\tvec4 s = sampler2D(1.0);\n}", "No matching constructor found for: 'sampler2D'", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tfloat x = 1.5.2;\n}", "Invalid numeric constant", 3 },
	{ "shader_type spatial;\nvoid f() {\n\tint x = 1;\n\t#\n}", "Tokenizer: Unknown character #35: '#'", 4 },
	{ "shader_type canvas_item;\nuniform sampler2D tex;\nvoid fragment() {\n\tCOLOR = texture(tex, UV) * vec4(1.0, 0.5, 0.5, 1.0);\n}", "OK", 0 },
	{ "shader_type particles;\nvoid vertex() {\n\tVELOCITY = vec3(0.0, 1.0, 0.0);\n}", "OK", 0 },
};

TEST_F(ShaderCompile, Corpus) {
	// In scope for the whole loop. The rows are judged by what compile() returns, not by what was
	// captured here.
	ErrorCapture errors;
	for (const CorpusCase &c : corpus) {
		const std::pair<std::string, int> got = compile(c.source);
		// EXPECT rather than ASSERT, so one bad row does not hide the rows after it. The source is
		// printed because the loop gives no other clue to which row failed.
		EXPECT_EQ(got.first, c.result) << c.source;
		// Made a std::string so that the characters are compared and not the two pointers. The
		// line of an "OK" row is left out, as there is no error for it to belong to.
		if (std::string(c.result) != "OK") {
			EXPECT_EQ(got.second, c.line) << c.source;
		}
	}
}

// A break or return in a braced block of a switch section ends that block
// there; the statements after it belong to the section, and the block's
// closing brace ends the section, not the switch.
TEST_F(ShaderCompile, JumpInBracedBlockOfSectionLeavesSwitchBraceToSwitch) {
	// These sources test which brace closes what. In the first, the three closing braces must end
	// the block, the switch and the function in that order; if the block's brace were taken for
	// the switch's, the last one would be left over outside the function and the compile would
	// fail. The rows with "y = 3" after the switch check the same thing from inside: that
	// statement is valid only while the function is still open.
	const char *const sources[] = {
		"shader_type spatial;\nvoid f() {\n\tint x = 1;\n\tswitch (x) { case 1: { break; x = 2; } }\n}",
		"shader_type spatial;\nfloat g(int x) {\n\tswitch (x) { case 1: { return 1.0; x = 2; } }\n\treturn 0.0;\n}",
		"shader_type spatial;\nvoid f() {\n\tint x = 1; int y;\n\tswitch (x) { case 1: { { break; } y = 1; } }\n\ty = 3;\n}",
		"shader_type spatial;\nvoid f() {\n\tint x = 1; int y; bool c = true;\n\tswitch (x) { case 1: if (c) { break; y = 1; } }\n\ty = 3;\n}",
		// The next section runs into the switch's brace and ends the switch.
		"shader_type spatial;\nvoid f() {\n\tint x = 1; int y;\n\tswitch (x) { case 1: { break; x = 2; } case 2: y = 1; }\n\ty = 3;\n}",
		// Its brace right after the jump: the section goes on after the if.
		"shader_type spatial;\nvoid f() {\n\tint x = 1; int y; bool c = true;\n\tswitch (x) { case 1: if (c) { break; } y = 2; break; case 2: break; }\n\ty = 3;\n}",
		"shader_type spatial;\nvoid f() {\n\tint x = 1; int y; bool c = true;\n\tswitch (x) { case 1: if (c) { break; } y = 2; }\n\ty = 3;\n}",
	};
	for (const char *source : sources) {
		// The explicit std::string makes the pair the same type as compile() returns. Comparing
		// the whole pair prints both the error text and its line when a source is refused.
		EXPECT_EQ(compile(source), std::make_pair(std::string("OK"), 0)) << source;
	}
}

// Input far deeper than the limit of 256 levels must end in an ordinary error message, whether the
// depth comes from expressions or from blocks. Just the text is checked, not the line.
TEST_F(ShaderCompile, NestingIsCapped) {
	// The 5000 parentheses are balanced and the expression is otherwise valid, so depth is the one
	// reason to refuse it.
	std::string deep = "shader_type spatial;\nvoid f() {\n\tfloat x = ";
	for (int i = 0; i < 5000; i++) {
		deep += "(";
	}
	deep += "1.0";
	for (int i = 0; i < 5000; i++) {
		deep += ")";
	}
	deep += ";\n}";
	EXPECT_EQ(compile(deep).first, "Nesting is too deep (more than 256 levels).");
	std::string blocks = "shader_type spatial;\nvoid f() ";
	// These braces are not closed. The limit has to stop the parser at about the 256th, long
	// before it reaches the end of the source, where it would find a different error.
	for (int i = 0; i < 5000; i++) {
		blocks += "{";
	}
	EXPECT_EQ(compile(blocks).first, "Nesting is too deep (more than 256 levels).");
	// Four levels, to show that ordinary nesting still passes after two sources that hit the limit
	// on the same language object.
	std::string ok = "shader_type spatial;\nvoid f() {\n\tfloat x = ((((1.0))));\n}";
	EXPECT_EQ(compile(ok).first, "OK");
}

// Looks at the tree the parser leaves, not just at its verdict: constant expressions must come out
// as plain constant nodes holding their final values, and uniforms with their order, default and
// hint.
TEST_F(ShaderCompile, FoldsConstructorsAndNegation) {
	// ASSERT, because the lines below follow pointers into the tree, which is of use only after a
	// successful compile.
	ASSERT_EQ(compile("shader_type spatial;\nconst vec4 a = vec4(vec2(1.0, 2.0), 3.0, 4.0);\nconst mat2 m = mat2(2.0);\nconst int n = -5;").first, "OK");
	const ShaderLanguage::ShaderNode *shader = language.get_shader();
	// Must hold before the list is indexed from 0 to 2 below.
	ASSERT_EQ(shader->constant_list.size(), 3);
	// static_cast does not check the node's kind. The type test on the next line does, and ends
	// the test before the values of some other kind of node are read.
	const auto *a = static_cast<ShaderLanguage::ConstantNode *>(shader->constant_list[0].initializer);
	ASSERT_EQ(a->type, ShaderLanguage::Node::TYPE_CONSTANT);
	// vec4(vec2(1.0, 2.0), 3.0, 4.0) folds into the flat list 1, 2, 3, 4, so the last value sits
	// at index 3. If the vec2 were counted as one value there would be just three.
	EXPECT_EQ(a->values[3].real, 4.0f);
	const auto *m = static_cast<ShaderLanguage::ConstantNode *>(shader->constant_list[1].initializer);
	EXPECT_EQ(m->values[0].real, 2.0f);
	// A matrix made from one scalar has it on the diagonal and zeros elsewhere: mat2(2.0) is 2, 0,
	// 0, 2. Filling all four places with 2 would pass the check of index 0 and fail here.
	EXPECT_EQ(m->values[1].real, 0.0f);
	const auto *n = static_cast<ShaderLanguage::ConstantNode *>(shader->constant_list[2].initializer);
	// The minus sign is folded into the value, so the initializer is a constant of -5 and not an
	// operator node over 5. It is an int, hence read through sint.
	EXPECT_EQ(n->values[0].sint, -5);
	// A constructor of another cardinality is not folded, reported by the fold.
	{
		// The inner braces limit the capture to this one compile, so the message found below
		// cannot come from the sources before it.
		ErrorCapture errors;
		// mat2(1.0) brings 4 values where a mat3 needs 9, so the fold gives up. The source itself
		// is valid and must still compile: a failed fold is reported as an engine error, not as a
		// shader error.
		ASSERT_EQ(compile("shader_type canvas_item;\nvoid fragment() {\n\tmat3 m = mat3(mat2(1.0));\n}").first, "OK");
		// Matches on the reporting function's name as well as the text, so renaming
		// _reduce_expression means changing this line too.
		EXPECT_TRUE(errors.has_from("_reduce_expression", "Failed to reduce expression, values and cardinality mismatch.")) << errors.last();
	}

	// Uniform orders, defaults and hints.
	ASSERT_EQ(compile("shader_type spatial;\nuniform sampler2D a;\nuniform float b = 1;\nuniform sampler2D c;\nuniform vec4 d : hint_color = vec4(1.0);").first, "OK");
	// Refers into the tree of the compile just above, not into the one the shader pointer was
	// taken from.
	const auto &uniforms = language.get_shader()->uniforms;
	// Samplers and other uniforms are numbered by separate counters, each from 0. The declarations
	// alternate to show it: a and c get texture orders 0 and 1, b and d get orders 0 and 1. With
	// one shared counter c would be 2 and d would be 3.
	EXPECT_EQ(uniforms["a"].texture_order, 0);
	EXPECT_EQ(uniforms["b"].order, 0);
	EXPECT_EQ(uniforms["c"].texture_order, 1);
	EXPECT_EQ(uniforms["d"].order, 1);
	// The source says "= 1", an int literal. The stored default has already been converted, so it
	// is read as real.
	EXPECT_EQ(uniforms["b"].default_value[0].real, 1.0f);
	// The hint is passed along with the type because it takes part in the choice: this vec4
	// carries hint_color and must come out as a Color.
	EXPECT_EQ(ShaderLanguage::constant_value_to_variant(uniforms["d"].default_value, ShaderLanguage::TYPE_VEC4, uniforms["d"].hint).get_type(), Variant::COLOR);
}

// Checks the static tables without compiling anything. The exact counts are there to catch a row
// lost or added by accident, so a deliberate change to a table means updating its number here.
TEST(ShaderLanguageTables, NamesAndConversions) {
	EXPECT_EQ(utf8(ShaderLanguage::get_datatype_name(ShaderLanguage::TYPE_SAMPLEREXT)), "samplerExternalOES");
	// A value with no type behind it gives an empty name.
	EXPECT_EQ(utf8(ShaderLanguage::get_datatype_name(ShaderLanguage::DataType(31))), "");
	// A sampler counts as a single value, and its scalar type is that of the texels it returns, so
	// a usampler3D answers uint.
	EXPECT_EQ(ShaderLanguage::get_cardinality(ShaderLanguage::TYPE_SAMPLERCUBE), 1);
	EXPECT_EQ(ShaderLanguage::get_scalar_type(ShaderLanguage::TYPE_USAMPLER3D), ShaderLanguage::TYPE_UINT);
	Vector<ShaderLanguage::ConstantNode::Value> all_bits;
	ShaderLanguage::ConstantNode::Value v;
	// Sets all 32 bits, so that the same stored value tells the two conversions apart: read as
	// uint it is 4294967295, read as int it is -1. Comparing as int64_t keeps the large value from
	// being cut to 32 bits on the way.
	v.uint = 0xFFFFFFFF;
	all_bits.push_back(v);
	EXPECT_EQ(int64_t(ShaderLanguage::constant_value_to_variant(all_bits, ShaderLanguage::TYPE_UINT)), 4294967295LL);
	EXPECT_EQ(int64_t(ShaderLanguage::constant_value_to_variant(all_bits, ShaderLanguage::TYPE_INT)), -1);
	// An empty list gives a NIL variant instead of reading a first value that is not there. The
	// next check does the same with one value where a vec3 needs three.
	EXPECT_EQ(ShaderLanguage::constant_value_to_variant(Vector<ShaderLanguage::ConstantNode::Value>(), ShaderLanguage::TYPE_INT).get_type(), Variant::NIL);
	EXPECT_EQ(ShaderLanguage::constant_value_to_variant(all_bits, ShaderLanguage::TYPE_VEC3).get_type(), Variant::NIL) << "too few values";

	int rows = 0, high = 0;
	// The table has no stored length; an entry with a null name ends it.
	for (int i = 0; ShaderLanguage::builtin_func_defs[i].name; i++) {
		rows++;
		// A bool adds 0 or 1, so this counts the rows marked high_end_only.
		high += ShaderLanguage::builtin_func_defs[i].high_end_only;
	}
	EXPECT_EQ(rows, 593);
	EXPECT_EQ(high, 198);
	List<String> names;
	ShaderLanguage::get_builtin_funcs(&names);
	// Far fewer names than rows, since the overloads of a function share one name: 593 rows come
	// down to 94.
	EXPECT_EQ(names.size(), 94);
	EXPECT_EQ(utf8(names.front()->get()), "abs");

	// get_shader_type() reads just the head of a source and is more lenient than the compiler:
	// "shader_type particles" without its ';' still gives the type, while the corpus has compile()
	// refuse a missing one. Comments before the keyword are skipped. With no type to find, or a
	// comment that is not closed, the answer is an empty string and not an error.
	struct Shape {
		const char *text;
		std::string expected;
	} shapes[] = {
		{ "shader_type spatial;", "spatial" },
		{ "// c\n/* b */ shader_type canvas_item;", "canvas_item" },
		{ "shader_type particles", "particles" },
		{ "shader_type;", "" },
		{ "uniform float a;", "" },
		{ "/* open", "" },
	};
	for (const Shape &s : shapes) {
		EXPECT_EQ(utf8(ShaderLanguage::get_shader_type(s.text)), s.expected) << s.text;
	}

	ShaderTypes types;
	int variables = 0;
	for (RedoruRezize::ShaderMode mode : { RedoruRezize::SHADER_SPATIAL, RedoruRezize::SHADER_CANVAS_ITEM, RedoruRezize::SHADER_PARTICLES }) {
		const auto &stages = types.get_stage_functions(mode);
		for (auto *E = stages.front(); E; E = E->next()) {
			// Summed per stage, so a variable offered in two stages of a mode counts twice towards
			// the 144.
			variables += E->value().built_ins.size();
		}
	}
	EXPECT_EQ(variables, 144);
	EXPECT_EQ(types.get_render_modes(RedoruRezize::SHADER_SPATIAL).size(), 30);
	// The same name asked of two modes: MODULATE belongs to canvas_item and must not turn up in
	// spatial, so each mode keeps its own set.
	EXPECT_TRUE(ShaderLanguage::has_builtin(types.get_stage_functions(RedoruRezize::SHADER_CANVAS_ITEM), "MODULATE"));
	EXPECT_FALSE(ShaderLanguage::has_builtin(types.get_stage_functions(RedoruRezize::SHADER_SPATIAL), "MODULATE"));
}

// Every built-in row, as a GLSL ES 3.00 statement "T r = f(args);" on a
// line of its own, through glslangValidator: a row whose result or
// parameters are mistyped fails on its line.
TEST(ShaderLanguageBuiltins, EveryRowCompilesAsGLSL) {
	// The shell prints the tool's path if it can find it and nothing otherwise, so getting one
	// line of output is the test.
	FILE *probe = popen("command -v glslangValidator", "r");
	char path[512] = {};
	// The null check comes first, so fgets is not called when popen failed. The path itself is not
	// used later.
	const bool found = probe && fgets(path, sizeof(path), probe) != nullptr;
	if (probe) {
		pclose(probe);
	}
	if (!found) {
		// Skips instead of failing, so the suite still runs on a machine without the tool.
		// GTEST_SKIP also leaves the test here.
		GTEST_SKIP() << "glslangValidator is not installed (glslang-tools)";
	}

	// Writes a GLSL value for a type: ivec3 gives "ivec3(1)", uint gives "uint(1u)", mat3 gives
	// "mat3(1.0)". The literal inside matches the scalar type.
	auto value_of = [](ShaderLanguage::DataType p_type) -> std::string {
		const std::string name = utf8(ShaderLanguage::get_datatype_name(p_type));
		// Has to come before the switch. A sampler also has a scalar type, so a usampler3D would
		// otherwise become "usampler3D(1u)", which GLSL cannot construct. It is named by its
		// uniform instead, as declared below.
		if (ShaderLanguage::is_sampler_type(p_type)) {
			return "u_" + name;
		}
		switch (ShaderLanguage::get_scalar_type(p_type)) {
			case ShaderLanguage::TYPE_BOOL:
				return name + "(true)";
			case ShaderLanguage::TYPE_INT:
				return name + "(1)";
			case ShaderLanguage::TYPE_UINT:
				return name + "(1u)";
			default:
				return name + "(1.0)";
		}
	};

	// The #version line must be the first of the source. A GLSL ES fragment shader has no default
	// precision for float, so one is set before any float is declared.
	std::string source = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
	// One uniform for each sampler type, named the way value_of() refers to it. A table row using
	// a sampler type not listed here would fail as undeclared. The precision is spelled out
	// because GLSL ES 3.00 has no default for most of these types.
	const char *samplers[] = { "sampler2D", "isampler2D", "usampler2D", "sampler2DArray", "isampler2DArray", "usampler2DArray", "sampler3D", "isampler3D", "usampler3D", "samplerCube" };
	for (const char *s : samplers) {
		source += std::string("uniform highp ") + s + " u_" + s + ";\n";
	}
	source += "out vec4 o;\nvoid main() {\n";
	int line = 0;
	for (char c : source) {
		line += c == '\n';
	}
	// Maps a line of the generated source to the call written there, so an error from the tool can
	// name its row.
	std::map<int, std::string> rows;
	for (int i = 0; ShaderLanguage::builtin_func_defs[i].name; i++) {
		const ShaderLanguage::BuiltinFunctionDef &def = ShaderLanguage::builtin_func_defs[i];
		if (def.call_context != ShaderLanguage::CALL_CONTEXT_GLOBAL) {
			continue; // the array method length() is no GLSL function
		}
		bool external = false;
		std::string decls, call = std::string(def.name) + "(";
		// The arguments end at the first TYPE_VOID, or after four when all are in use; testing the
		// bound first keeps args[4] from being read.
		for (int a = 0; a < 4 && def.args[a] != ShaderLanguage::TYPE_VOID; a++) {
			external = external || def.args[a] == ShaderLanguage::TYPE_SAMPLEREXT;
			const std::string arg = "a" + std::to_string(a);
			// GLSL allows no local sampler variables, so a sampler goes into the call by its
			// uniform's name.
			if (ShaderLanguage::is_sampler_type(def.args[a])) {
				call += (a ? ", " : "") + value_of(def.args[a]);
			} else {
				// Other arguments become local variables and not literals, because out parameters
				// such as the second of modf need something to write to. A row f(vec2, float)
				// gives "vec2 a0 = vec2(1.0); float a1 = float(1.0); " and the call "f(a0, a1)".
				decls += utf8(ShaderLanguage::get_datatype_name(def.args[a])) + " " + arg + " = " + value_of(def.args[a]) + "; ";
				call += (a ? ", " : "") + arg;
			}
		}
		if (external) {
			continue; // samplerExternalOES needs an extension GLSL ES 3.00 lacks
		}
		call += ")";
		// Counted after both skips, since a skipped row writes no line. Each row must add exactly
		// one line, or the errors below would be put down to the wrong rows.
		line++;
		rows[line] = call + " -> " + utf8(ShaderLanguage::get_datatype_name(def.return_type));
		// The braces give each row its own scope, so the names a0, a1 and r can be used again on
		// every line. Assigning to r of the declared return type is what checks the result: GLSL
		// will not, for example, turn a vec3 into a vec2.
		source += "\t{ " + decls + utf8(ShaderLanguage::get_datatype_name(def.return_type)) + " r = " + call + "; }\n";
	}
	source += "\to = vec4(1.0);\n}\n";

	// Must outlive the run of the tool below, which reads its input from this directory.
	TempDir dir;
	const std::string file = dir.path() + "/rows.frag";
	// The unnamed stream closes at the end of this statement, so the whole text is on disk before
	// the tool opens the file.
	std::ofstream(file) << source;
	// The .frag ending tells glslangValidator which stage to compile for. popen passes on standard
	// output alone, so standard error is joined to it.
	FILE *run = popen(("glslangValidator " + file + " 2>&1").c_str(), "r");
	ASSERT_NE(run, nullptr);
	std::string output;
	char buf[1024];
	// A line longer than the buffer arrives in pieces, which the appending puts together again.
	while (fgets(buf, sizeof(buf), run)) {
		output += buf;
	}
	// Waits for the tool to finish and gives its exit status, so it comes after all the output has
	// been read.
	const int status = pclose(run);
	// Errors read "ERROR: 0:<line>: ..."; name the row of each.
	size_t at = 0;
	while ((at = output.find("ERROR: 0:", at)) != std::string::npos) {
		// "ERROR: 0:" is 9 characters long, so this starts at the line number, and atoi stops at
		// the colon after it.
		const int err_line = std::atoi(output.c_str() + at + 9);
		// One failure for each error, so a single run lists every bad row the tool reported. An
		// error on a line that is no row, such as the header, shows an empty name.
		ADD_FAILURE() << "row " << rows[err_line] << ": " << output.substr(at, output.find('\n', at) - at);
		// Steps past this match; otherwise find would return the same place forever.
		at++;
	}
	// Catches what the search above cannot, such as the tool failing to start or ending with a
	// message of another form.
	EXPECT_EQ(status, 0) << output;
	// Guards against passing with little tested. Of the 593 rows at most 42 may be skipped; a loop
	// that ended early or skipped too much would still produce a valid shader and no errors.
	EXPECT_GT(rows.size(), 550u);
}

} // namespace

} // namespace QV_TEST_UNIT
