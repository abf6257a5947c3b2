// Canvas item and spatial shaders through the 2.1 driver's compiler: the
// GLSL ES 1.00 text of statements and expressions, the declarations of each
// stage, the defines and flags it reports, and canvas shaders spliced into
// the canvas program building on the context and passing glslangValidator.

#include "tests/drivers/gles2/gl2_test_context.h"

#include "drivers/gles2/rasterizer_canvas_gles2.h"
#include "drivers/gles2/shader_compiler_gles2.h"
#include "servers/visual/shader_types.h"

#include <string>

namespace QV_TEST_UNIT {

// Runs shader text through the GLES2 shader compiler and compares the generated pieces, uniform
// lists, usage flags and the storage's shader record with written-out expectations. compile_into
// is the common path: it points the compiler's actions at the fields of a Compiled, picks the mode
// from the text, and leaves the error code, code pieces and flags there for the assertions. The
// first fixture works on text without the driver. The second takes the canvas program and the
// storage from the driver: one test splices generated code in, builds it and removes it again, the
// other follows a single shader through changes of code and mode until it is freed.
struct Compiled {
	// Starts as a failure, so a record that never went through compile_into cannot pass for a good
	// compile.
	Error err = FAILED;
	ShaderCompilerGLES2::GeneratedCode gen;
	Map<StringName, ShaderLanguage::ShaderNode::Uniform> uniforms;
	// Targets for the compiler's flag pointers. They start false and are raised by a compile, so
	// each test compiles into a fresh record.
	bool writes_albedo = false, writes_x = false, uses_discard = false, uses_time = false, unshaded = false;
	// -1 stands for a blend mode that was never set; blend_add writes 1.
	int blend = -1;

	// Joins the define lines as they come, with no separator of its own. Order and repeats are
	// kept, because some cases compare both.
	std::string defines() const {
		std::string out;
		for (int i = 0; i < gen.defines.size(); i++) {
			out += gen.defines[i].get_data();
		}
		return out;
	}
};

std::string utf8(const String &p_text) {
	// The std::string copies the bytes before the temporary returned by utf8() is destroyed at the
	// end of the statement.
	return p_text.utf8().get_data();
}

// Fills a Compiled in one call. The actions are local and hold raw pointers into r_out, so they
// serve this compile alone. The compiler itself can be used again for the next shader.
void compile_into(ShaderCompilerGLES2 &p_compiler, const std::string &p_code, Compiled &r_out) {
	ShaderCompilerGLES2::IdentifierActions actions;
	actions.write_flag_targets["ALBEDO"] = &r_out.writes_albedo;
	// A name from the test shaders rather than a built-in: it lets a test see which statements on
	// a local variable count as writes.
	actions.write_flag_targets["x"] = &r_out.writes_x;
	actions.use_flag_targets["DISCARD"] = &r_out.uses_discard;
	actions.use_flag_targets["TIME"] = &r_out.uses_time;
	actions.mode_bool_targets["unshaded"] = &r_out.unshaded;
	// The pair is a target and the value to store in it when the render mode appears: here 1 goes
	// into blend.
	actions.mode_int_targets["blend_add"] = Pair<int *, int>(&r_out.blend, 1);
	actions.uniforms = &r_out.uniforms;
	String code;
	code.parse_utf8(p_code.c_str());
	// The mode follows the first characters of the text, so shader_type must open it; whatever is
	// not spatial is compiled as a canvas item.
	const RedoruRezize::ShaderMode mode = code.begins_with("shader_type spatial") ? RedoruRezize::SHADER_SPATIAL : RedoruRezize::SHADER_CANVAS_ITEM;
	r_out.err = p_compiler.compile(mode, code, &actions, "res://probe.shader", r_out.gen);
}

// Needs no context, as its tests look at text and flags and never bind a program. The shader types
// singleton is made just when none exists, and the same fixture then deletes it.
class GLES2ShaderCompilerTest : public testing::Test {
protected:
	ShaderTypes *types = nullptr;
	// Keeps the errors raised during the test. A test that provokes one clears it by hand, so
	// later messages belong to later compiles.
	ErrorCapture errors;
	void SetUp() override {
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		if (types) {
			memdelete(types);
		}
	}
};

// Names the part of the generated code a text case looks at. VERTEX_GLOBALS also changes how the
// text is compared: its declarations are looked for line by line.
enum Piece {
	FRAGMENT,
	FRAGMENT_GLOBALS,
	VERTEX,
	VERTEX_GLOBALS,
	LIGHT,
	DEFINES,
};

std::string piece_of(const Compiled &p_c, Piece p_piece) {
	switch (p_piece) {
		case FRAGMENT:
			return utf8(p_c.gen.fragment_code);
		case FRAGMENT_GLOBALS:
			return utf8(p_c.gen.fragment_globals);
		case VERTEX:
			return utf8(p_c.gen.vertex_code);
		case VERTEX_GLOBALS:
			return utf8(p_c.gen.vertex_globals);
		case LIGHT:
			return utf8(p_c.gen.light_code);
		case DEFINES:
			return p_c.defines();
	}
	return std::string();
}

struct TextCase {
	const char *what;
	const char *code; // after "shader_type canvas_item;\n" unless it names its own type
	Piece piece;
	const char *expected; // the whole piece when exact, else each of its lines somewhere in it
	bool exact;
};

// The expected texts hold the compiler's exact tabs, brackets and line breaks. User names gain the
// prefix m_, and a double underscore, which GLSL reserves, is written _dus_: _a becomes m__a and
// then m_dus_a, b__c becomes m_b_dus_c. Remainders are spelled out because GLSL ES 1.00 reserves
// the % operator: for 7 and 2 the text works out 7 - 2 * (7 / 2) = 7 - 6 = 1, and a divisor of 0
// yields 0 instead of a division by zero.
const TextCase TEXT_CASES[] = {
	{ "assignment and the generic operator", "void fragment() { float x; float y = 1.0; x = y + 1.0; }", FRAGMENT, "{\n\tfloat m_x;\n\tfloat m_y = 1.0;\n\tm_x = (m_y + 1.0);\n}\n", true },
	{ "remainder", "void fragment() { int a = 7; int b = 2; int c = a % b; }", FRAGMENT, "int m_c = (m_b == 0 ? 0 : m_a - m_b * (m_a / m_b))", false },
	{ "remainder assignment", "void fragment() { int a = 7; int b = 2; a %= b; }", FRAGMENT, "\tm_a = m_b == 0 ? 0 : m_a - m_b * (m_a / m_b);\n", false },
	// An operand that changes something is written once, through a function
	// both stages define first.
	{ "remainder of a changing operand", "void fragment() { int i = 0; int c = (i++ + 7) % 4; }", FRAGMENT, "int m_c = int_remainder((m_i++ + 7), 4)", false },
	{ "remainder of a user function's result", "int f(inout int x) { x++; return x; }\nvoid fragment() { int i = 0; int c = f(i) % 2; }", FRAGMENT, "int m_c = int_remainder(m_f(m_i), 2)", false },
	// A user function with in arguments only writes nothing: the plain text,
	// unless an argument itself changes something.
	{ "remainder of a reading user function's result", "int h(int z) { return z + 1; }\nvoid fragment() { int a = 1; int r = h(a) % 3; }", FRAGMENT, "int m_r = (3 == 0 ? 0 : m_h(m_a) - 3 * (m_h(m_a) / 3))", false },
	{ "remainder of a reading user function given a changing argument", "int h(int z) { return z + 1; }\nvoid fragment() { int a = 1; int r = h(a++) % 3; }", FRAGMENT, "int m_r = int_remainder(m_h(m_a++), 3)", false },
	{ "remainder assignment of a changing target", "void fragment() { int k[2]; int j = 0; k[j++] %= 2; }", FRAGMENT, "\tint_remainder_assign(m_k[m_j++], 2);\n", false },
	{ "remainder functions first", "uniform int u;\nvoid fragment() { int j = 0; int c = u; c %= ++j; }", FRAGMENT_GLOBALS,
			"int int_remainder(int a, int b) { return b == 0 ? 0 : a - b * (a / b); }\nint int_remainder_assign(inout int a, int b) { a = b == 0 ? 0 : a - b * (a / b); return a; }\nuniform highp int m_u;\n", true },
	{ "remainder of a built-in's result", "void fragment() { int a = 7; int c = int(abs(float(a))) % 2; }", FRAGMENT, "int m_c = (2 == 0 ? 0 : int(abs(float(m_a))) - 2 * (int(abs(float(m_a))) / 2))", false },
	{ "chained assignment", "void fragment() { float x = 1.0; float y = 1.0; x = y = 0.0; }", FRAGMENT, "\tm_x = m_y = 0.0;\n", false },
	{ "assignment used as a value", "void fragment() { float a = 1.0; float b = 2.0; float x = (a = b) + 1.0; }", FRAGMENT, "float m_x = ((m_a = m_b) + 1.0)", false },
	{ "negation", "void fragment() { float x = 1.0; float n = -x; }", FRAGMENT, "float m_n = -m_x", false },
	{ "postfix increment", "void fragment() { int i = 0; i++; }", FRAGMENT, "\tm_i++;\n", false },
	{ "select", "void fragment() { bool c = true; float p = 1.0; float q = 2.0; float r = c ? p : q; }", FRAGMENT, "float m_r = (m_c ? m_p : m_q)", false },
	{ "index", "void fragment() { vec3 v = COLOR.rgb; float w = v[2]; }", FRAGMENT, "float m_w = m_v[2]", false },
	{ "uint without suffix", "void fragment() { uint u = uint(3); }", FRAGMENT, "uint m_u = 3;", false },
	{ "large float", "void fragment() { float f = 1e20; }", FRAGMENT, "float m_f = 1e+20;", false },
	{ "float in six digits", "void fragment() { float f = 1234567.0; }", FRAGMENT, "float m_f = 1.23457e+06;", false },
	{ "unsigned vector as signed", "void fragment() { uvec2 u = uvec2(uint(1), uint(2)); }", FRAGMENT, "uvec2 m_u = ivec2(1,2);", false },
	{ "vector constant", "void fragment() { vec3 q = vec3(1.0, 2.0, 3.0); }", FRAGMENT, "vec3 m_q = vec3(1.0,2.0,3.0);", false },
	{ "boolean vector constant", "void fragment() { bvec2 b = bvec2(true, false); }", FRAGMENT, "bvec2 m_b = bvec2(true,false);", false },
	{ "texture on a 2D sampler", "uniform sampler2D t;\nvoid fragment() { COLOR = texture(t, UV); }", FRAGMENT, "\tcolor = texture2D(m_t, uv);\n", false },
	{ "texture on a cube sampler", "uniform samplerCube c;\nvoid fragment() { COLOR = texture(c, vec3(UV, 1.0)); }", FRAGMENT, "textureCube(m_c, vec3(uv, 1.0))", false },
	{ "textureLod on a 2D sampler", "uniform sampler2D t;\nvoid fragment() { COLOR = textureLod(t, UV, 1.0); }", FRAGMENT, "texture2DLod(m_t, uv, 1.0)", false },
	{ "mix on a boolean vector", "void fragment() { vec3 a = COLOR.rgb; vec3 b = a; bvec3 s = bvec3(true); vec3 m = mix(a, b, s); }", FRAGMENT, "vec3 m_m = select3(m_a, m_b, m_s)", false },
	{ "mix on a float", "void fragment() { vec3 a = COLOR.rgb; vec3 b = a; float s = 0.5; vec3 m = mix(a, b, s); }", FRAGMENT, "vec3 m_m = mix(m_a, m_b, m_s)", false },
	{ "user and built-in calls, constructor", "float f(inout vec2 p) { return p.x; }\nvoid fragment() { vec2 q = UV; float r = sin(f(q)); COLOR = vec4(r); }", FRAGMENT, "float m_r = sin(m_f(m_q));\n\tcolor = vec4(m_r);\n", false },
	{ "function definition", "float f(inout vec2 p, float k) { return p.x * k; }\nvoid fragment() { vec2 q = UV; COLOR.r = f(q, 2.0); }", FRAGMENT_GLOBALS, "\nfloat m_f(inout vec2 m_p, in float m_k)\n{\n\treturn (m_p.x * m_k);\n}\n", true },
	{ "names with underscores", "void fragment() { float _a = 1.0; float b__c = _a; }", FRAGMENT, "float m_dus_a = 1.0;\n\tfloat m_b_dus_c = m_dus_a", false },
	{ "if with a block", "void fragment() { int i = 0; if (i > 1) { return; } }", FRAGMENT, "{\n\tint m_i = 0;\n\tif ((m_i > 1))\n\t{\n\t\treturn;\n\t}\n}\n", true },
	{ "if and else", "void fragment() { if (UV.x > 0.5) { COLOR.r = 1.0; } else { COLOR.r = 0.0; } }", FRAGMENT, "\tif ((uv.x > 0.5))\n\t{\n\t\tcolor.r = 1.0;\n\t}\n\telse\n\t{\n\t\tcolor.r = 0.0;\n\t}\n", false },
	{ "for loop at its own level", "void fragment() { float x = 0.0; for (int i = 0; i < 4; i++) { x += 1.0; } }", FRAGMENT, "\tfor (int m_i = 0; (m_i < 4); m_i++)\n{\n\tm_x += 1.0;\n}\n", false },
	{ "do loop", "void fragment() { bool k = false; do { k = true; } while (k); }", FRAGMENT, "\tdo\t{\n\t\tm_k = true;\n\t}\n\twhile (m_k);}\n", false },
	{ "while, break and continue", "void fragment() { int i = 0; while (i < 3) { i++; if (i == 1) { continue; } break; } }", FRAGMENT, "\twhile ((m_i < 3))\n\t{\n\t\tm_i++;\n\t\tif ((m_i == 1))\n\t\t{\ncontinue;\t\t}\nbreak;\t}\n", false },
	{ "discard", "void fragment() { if (UV.x > 0.5) { discard; } }", FRAGMENT, "\t{\ndiscard;\t}\n}\n", false },
	{ "declarations", "void fragment() { float a = 1.0, b; const float c = 2.0; float w[3]; w[0] = a; }", FRAGMENT, "\tfloat m_a = 1.0;\n\tfloat m_b;\n\tconst float m_c = 2.0;\n\tfloat m_w[3];\n\tm_w[0] = m_a;\n", false },
	{ "uniform, varying and constant declarations", "uniform float a;\nuniform mediump float m;\nuniform bool b;\nuniform bvec2 bv;\nvarying vec3 n;\nconst float k = 2.0;\nvoid fragment() { COLOR.r = k; }", VERTEX_GLOBALS,
			"uniform highp float m_a;\nuniform bool m_b;\nuniform highp bvec2 m_bv;\nuniform mediump float m_m;\nvarying vec3 m_n;\nconst float m_k=2.0;\n", false },
	{ "canvas renames", "void vertex() { VERTEX = (EXTRA_MATRIX * WORLD_MATRIX * vec4(VERTEX, 0.0, 1.0)).xy; }", VERTEX, "\toutvec.xy = ((extra_matrix_instance * modelview_matrix) * vec4(outvec.xy, 0.0, 1.0)).xy;\n", false },
	{ "spatial renames", "shader_type spatial;\nvoid vertex() { UV.x = float(INSTANCE_ID); COLOR = vec4(VERTEX, 1.0); }", VERTEX, "{\n\tuv_interp.x = float(0);\n\tcolor_interp = vec4(vertex.xyz, 1.0);\n}\n", true },
	{ "member of an assigned built-in", "shader_type spatial;\nvoid fragment() { ALBEDO.r = 1.0; }", FRAGMENT, "\talbedo.r = 1.0;\n", false },
	// Render-mode defines first, then usage defines as first met: the
	// argument's before the callee's.
	{ "canvas defines", "render_mode skip_vertex_transform;\nvoid fragment() { vec2 p = SCREEN_PIXEL_SIZE; COLOR = vec4(sinh(p.x)); COLOR = vec4(1.0); }", DEFINES, "#define SKIP_TRANSFORM_USED\n#define SCREEN_UV_USED\n#define COLOR_USED\n#define SINH_USED\n", true },
	{ "reference after its target", "shader_type spatial;\nvoid vertex() { vec3 t = TANGENT; vec3 b = BINORMAL; }", DEFINES, "#define ENABLE_TANGENT_INTERP\n", true },
	{ "reference before its target", "shader_type spatial;\nvoid vertex() { vec3 b = BINORMAL; vec3 t = TANGENT; }", DEFINES, "#define ENABLE_TANGENT_INTERP\n#define ENABLE_TANGENT_INTERP\n", true },
	{ "light code define", "void light() { LIGHT = vec4(1.0); }", DEFINES, "#define USE_LIGHT_SHADER_CODE\n", true },
	{ "default spatial mode defines", "shader_type spatial;\nrender_mode diffuse_burley, specular_schlick_ggx;\nvoid fragment() { ALBEDO = vec3(1.0); }", DEFINES, "#define DIFFUSE_BURLEY\n#define SPECULAR_SCHLICK_GGX\n", true },
};

TEST_F(GLES2ShaderCompilerTest, StatementsExpressionsAndDeclarationsAreWrittenAsGLSLES100) {
	// One compiler serves all the cases, so a define or function carried over from one shader to
	// the next would show up in an exact comparison.
	ShaderCompilerGLES2 compiler;
	for (const TextCase &c : TEXT_CASES) {
		std::string code = c.code;
		// rfind with position 0 can match at the start only, which makes it a prefix test.
		if (code.rfind("shader_type", 0) != 0) {
			code = "shader_type canvas_item;\n" + code;
		}
		Compiled out;
		compile_into(compiler, code, out);
		EXPECT_EQ(out.err, OK) << c.what << ": " << errors.last();
		const std::string text = piece_of(out, c.piece);
		if (c.exact) {
			EXPECT_EQ(text, c.expected) << c.what;
		} else {
			// Lines whose order is not fixed (declarations by name) are looked for one by one.
			const bool by_line = c.piece == VERTEX_GLOBALS;
			std::string rest = c.expected;
			while (!rest.empty()) {
				// Takes one line with its newline, or for other pieces the whole text in one step.
				// An expected text for VERTEX_GLOBALS must end in a newline: without it find
				// returns npos, npos + 1 wraps to 0, and rest would never get shorter.
				const size_t end = by_line ? rest.find('\n') + 1 : rest.size();
				EXPECT_NE(text.find(rest.substr(0, end)), std::string::npos) << c.what << "\n" << text;
				rest = rest.substr(end);
			}
		}
	}
}

TEST_F(GLES2ShaderCompilerTest, UniformsFlagsTimeAndFunctionsPerStage) {
	ShaderCompilerGLES2 compiler;
	{
		Compiled out;
		compile_into(compiler, "shader_type canvas_item;\nrender_mode unshaded, blend_add;\nuniform float a;\nuniform sampler2D t : hint_black;\nuniform vec4 b;\n"
							   "float c(float v) { return v; }\nfloat b2(float v) { return v * 2.0; }\nfloat a2(float v) { return b2(v); }\nfloat lonely() { return sinh(1.0); }\n"
							   "void vertex() { VERTEX.x += a2(a); }\nvoid fragment() { COLOR = b * c(TIME); if (COLOR.a < 0.1) { discard; } }\nvoid light() { LIGHT = vec4(c(1.0)); }\n",
				out);
		ASSERT_EQ(out.err, OK) << errors.last();
		// The shader declares a, t, b in that order, but a and b take the first places and the
		// texture follows with an empty name; its real name is in texture_names. The size of 3
		// therefore counts the texture too.
		ASSERT_EQ(out.gen.uniform_names.size(), 3);
		EXPECT_EQ(out.gen.uniform_names[0], StringName("a"));
		EXPECT_EQ(out.gen.uniform_names[1], StringName("b"));
		EXPECT_EQ(out.gen.uniform_names[2], StringName());
		ASSERT_EQ(out.gen.texture_names.size(), 1);
		EXPECT_EQ(out.gen.texture_names[0], StringName("t"));
		EXPECT_EQ(out.gen.texture_hints[0], ShaderLanguage::ShaderNode::Uniform::HINT_BLACK);
		EXPECT_EQ(out.uniforms.size(), 3);
		EXPECT_TRUE(out.unshaded);
		EXPECT_EQ(out.blend, 1);
		EXPECT_TRUE(out.uses_discard);
		EXPECT_TRUE(out.uses_time);
		// TIME is read in fragment, as the argument of c, so the fragment stage alone is marked
		// although the shader has vertex code as well.
		EXPECT_TRUE(out.gen.uses_fragment_time);
		EXPECT_FALSE(out.gen.uses_vertex_time);
		// A function no entry calls is defined nowhere, yet its uses count.
		EXPECT_NE(out.defines().find("#define SINH_USED\n"), std::string::npos);
		// Callees before callers, each stage its own; c once for fragment and light.
		const std::string vg = utf8(out.gen.vertex_globals);
		const std::string fg = utf8(out.gen.fragment_globals);
		// a2 calls b2, so b2 must be defined earlier; sorting by name would put a2 first.
		EXPECT_LT(vg.find("float m_b2("), vg.find("float m_a2("));
		EXPECT_EQ(vg.find("float m_c("), std::string::npos);
		EXPECT_NE(fg.find("float m_c("), std::string::npos);
		// First and last match at the same place mean one definition, although both fragment and
		// light call c; the line before rules out that there is none.
		EXPECT_EQ(fg.find("float m_c("), fg.rfind("float m_c("));
		EXPECT_EQ(fg.find("m_lonely"), std::string::npos);
		// The entry's body is delivered in fragment_code, so no signature for it may appear among
		// the globals.
		EXPECT_EQ(fg.find("void fragment"), std::string::npos);
	}
	{
		// TIME read in vertex marks the vertex stage, in light the fragment
		// stage; a write flag comes only from an assignment's target.
		Compiled out;
		compile_into(compiler, "shader_type canvas_item;\nvoid vertex() { VERTEX.x += TIME; }\nvoid fragment() { float x = 1.0; x++; ++x; x %= 2.0 > 1.0 ? 1.0 : 1.0; }\n", out);
		ASSERT_NE(out.err, OK); // % on floats does not parse
		// The failed parse was wanted. Its error is removed so that a message printed for the next
		// compile is that compile's own.
		errors.errors.clear();
		Compiled again;
		compile_into(compiler, "shader_type canvas_item;\nvoid vertex() { VERTEX.x += TIME; }\nvoid fragment() { int x = 1; x++; ++x; x %= 2; }\n", again);
		ASSERT_EQ(again.err, OK) << errors.last();
		EXPECT_TRUE(again.gen.uses_vertex_time);
		EXPECT_FALSE(again.gen.uses_fragment_time);
		// The initialiser, x++, ++x and x %= 2 leave the flag down; the plain x = 1 in the shader
		// below raises it.
		EXPECT_FALSE(again.writes_x);
		Compiled light;
		compile_into(compiler, "shader_type canvas_item;\nvoid fragment() { int x; x = 1; }\nvoid light() { LIGHT = vec4(TIME); }\n", light);
		ASSERT_EQ(light.err, OK) << errors.last();
		EXPECT_TRUE(light.writes_x);
		EXPECT_FALSE(light.gen.uses_vertex_time);
		EXPECT_TRUE(light.gen.uses_fragment_time);
		// With no vertex function in the shader there is no body to write, and the piece stays
		// empty rather than holding a pair of braces.
		EXPECT_TRUE(light.gen.vertex_code.empty());
	}
	{
		Compiled out;
		compile_into(compiler, "shader_type spatial;\nvoid fragment() { ALBEDO.r = 1.0; }\n", out);
		ASSERT_EQ(out.err, OK) << errors.last();
		// Assigning to one member counts as a write to the whole built-in: the flag is registered
		// for ALBEDO and the shader assigns ALBEDO.r.
		EXPECT_TRUE(out.writes_albedo);
	}
	{
		// A parse error leaves the record as it was and names the line.
		Compiled out;
		// A marker: if the compiler cleared or part-filled the record before it failed, this text
		// would be gone.
		out.gen.vertex_code = "kept";
		compile_into(compiler, "shader_type canvas_item;\nvoid fragment() {\n\tCOLOR = undefined_thing;\n}\n", out);
		EXPECT_NE(out.err, OK);
		EXPECT_EQ(utf8(out.gen.vertex_code), "kept");
		ASSERT_FALSE(errors.errors.empty());
		EXPECT_EQ(errors.errors.back().line, 3);
		errors.errors.clear();
	}
}

// Adds the shader types to the driver fixture, whose canvas program, storage and scene the tests
// use. The base goes up first and comes down last.
class GLES2CanvasShaderProgramTest : public GLES2DriverTest {
protected:
	ShaderTypes *types = nullptr;
	void SetUp() override {
		GLES2DriverTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
	}
	void TearDown() override {
		if (types) {
			memdelete(types);
		}
		GLES2DriverTest::TearDown();
	}
};

// Canvas shaders of every kind of construct, spliced into the canvas
// program: each builds on the context and each stage passes the validator.
TEST_F(GLES2CanvasShaderProgramTest, CompiledCanvasShadersBuildAndValidate) {
	GL2_TEST_REQUIRE_CONTEXT();
	GL2_TEST_REQUIRE_GLSLANG();
	// The first source mixes by a boolean vector and passes a varying, the second has light code
	// and calls sinh and round, which GLSL 1.20 lacks. In the third, vertex works out (0 + 7) % 4
	// = 3, and fragment turns k[0] from 3 into 3 % 2 = 1 while j steps once.
	const char *const sources[] = {
		"shader_type canvas_item;\nuniform vec4 tint : hint_color;\nuniform sampler2D noise;\nuniform int steps = 3;\nvarying vec2 world;\n"
		"const float K = 0.5;\nfloat wave(float x) { return sin(x) * K; }\n"
		"void vertex() { world = (WORLD_MATRIX * vec4(VERTEX, 0.0, 1.0)).xy; VERTEX.y += wave(TIME); }\n"
		"void fragment() { vec4 c = texture(TEXTURE, UV) * tint; int n = steps % 2; for (int i = 0; i < 4; i++) { c.rgb += vec3(float(i)) * 0.01; }\n"
		"  c.rgb = mix(c.rgb, texture(noise, world).rgb, bvec3(n == 1)); c.a = mix(c.a, 1.0, float(n == 0)); if (c.a < 0.01) { discard; } COLOR = c * MODULATE; }\n",
		"shader_type canvas_item;\nrender_mode skip_vertex_transform;\nvoid vertex() { VERTEX = (EXTRA_MATRIX * (WORLD_MATRIX * vec4(VERTEX, 0.0, 1.0))).xy; }\n"
		"void fragment() { COLOR = textureLod(SCREEN_TEXTURE, SCREEN_UV + SCREEN_PIXEL_SIZE, 0.0); COLOR.r = sinh(COLOR.g) + round(COLOR.b); NORMAL = vec3(0.0, 0.0, 1.0); }\n"
		"void light() { LIGHT = LIGHT_COLOR * vec4(dot(NORMAL, vec3(LIGHT_VEC, LIGHT_HEIGHT))); SHADOW_VEC = LIGHT_VEC; }\n",
		// Remainders through the functions, in both stages.
		"shader_type canvas_item;\nvoid vertex() { int i = 0; int r = (i++ + 7) % 4; VERTEX.x += float(r); }\n"
		"void fragment() { int k[2]; k[0] = 3; int j = 0; k[j++] %= 2; COLOR = vec4(float(k[0])); }\n",
	};
	ShaderCompilerGLES2 compiler;
	// This is the driver's own canvas program, not a copy, so the lighting conditional and the
	// custom code set below must be undone for each source.
	ShaderGLES2 &program = canvas->canvas_program;
	typedef CanvasShaderGLES2 C;
	for (const char *source : sources) {
		Compiled out;
		compile_into(compiler, source, out);
		ASSERT_EQ(out.err, OK) << errors->last();
		const uint32_t code = program.create_custom_code();
		program.set_custom_shader_code(code, out.gen.vertex_code, out.gen.vertex_globals, out.gen.fragment_code, out.gen.light_code, out.gen.fragment_globals, out.gen.texture_names, out.gen.uniform_names, out.gen.defines);
		program.set_custom_code(code);
		// Each source is built without and with lighting, two versions of the program from the
		// same custom code, so light() is tried in the version that has lights.
		for (int lighting = 0; lighting < 2; lighting++) {
			program._set_conditional(C::USE_LIGHTING, lighting == 1);
			program.bind();
			const ShaderGLES2::Version *v = program.get_current_version();
			EXPECT_TRUE(v && v->ok) << source << (errors->count() ? ": " + errors->last() : "");
			EXPECT_EQ(gl2_validate_glsl(program.compose_source(false), false), "") << source << " vertex";
			EXPECT_EQ(gl2_validate_glsl(program.compose_source(true), true), "") << source << " fragment";
		}
		program._set_conditional(C::USE_LIGHTING, false);
		// The code is deselected before it is freed, so the program does not keep an id that no
		// longer exists.
		program.set_custom_code(0);
		program.free_custom_shader(code);
	}
	GLLoader::gl.UseProgram(0);
}

// The storage compiles a shader at the flush after its code is set and
// keeps what the compile found, per mode: a canvas shader's code in the
// canvas program, a spatial shader's flags and code in the scene program,
// a particles shader as text; code that fails leaves the shader invalid.
TEST_F(GLES2CanvasShaderProgramTest, StorageKeepsWhatEachCompileFound) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type spatial;\nrender_mode cull_disabled, depth_draw_always, unshaded, blend_mul;\nuniform sampler2D t : hint_normal;\n"
									 "void vertex() { VERTEX += NORMAL * TIME; }\nvoid fragment() { ALBEDO = texture(t, UV).rgb; ALPHA = 0.5; vec3 n = TANGENT; if (ALPHA < 0.1) { discard; } }\n");
	// A pointer to the storage's own record, not a snapshot: it shows each later change and must
	// not be read after the shader is freed.
	const RasterizerStorageGLES2::Shader *record = storage->shader_owner.get_or_null(shader);
	ASSERT_TRUE(record);
	EXPECT_FALSE(record->valid); // waits for the flush
	storage->update_dirty_resources();
	ASSERT_TRUE(record->valid) << errors->last();
	EXPECT_EQ(record->mode, RedoruRezize::SHADER_SPATIAL);
	EXPECT_EQ(record->program, &driver->scene->state.scene_shader);
	EXPECT_TRUE(driver->scene->state.scene_shader.has_custom_code(record->custom_code_id));
	const RasterizerStorageGLES2::Shader::Spatial &s = record->spatial;
	// The three numbers belong to cull_disabled, depth_draw_always and blend_mul in the
	// render_mode line above.
	EXPECT_EQ(s.cull_mode, 2);
	EXPECT_EQ(s.depth_draw_mode, 1);
	EXPECT_EQ(s.blend_mode, 3);
	// Each flag has its cause in the source: VERTEX is assigned, ALPHA, TIME and TANGENT appear,
	// and a discard stands in fragment.
	EXPECT_TRUE(s.unshaded && s.writes_vertex && s.uses_alpha && s.uses_discard && s.uses_time && s.uses_tangent);
	EXPECT_FALSE(s.uses_screen_texture || s.uses_depth_texture || s.writes_modelview_or_projection);
	EXPECT_TRUE(record->uses_vertex_time);
	EXPECT_FALSE(record->uses_fragment_time);
	ASSERT_EQ(record->texture_hints.size(), 1);
	EXPECT_EQ(record->texture_hints[0], ShaderLanguage::ShaderNode::Uniform::HINT_NORMAL);
	const uint32_t version = record->version;

	storage->shader_set_code(shader, "shader_type canvas_item;\nrender_mode light_only;\nvoid vertex() { VERTEX.x += 1.0; }\nvoid fragment() { COLOR = MODULATE * texture(SCREEN_TEXTURE, SCREEN_UV); }\n");
	storage->update_dirty_resources();
	ASSERT_TRUE(record->valid) << errors->last();
	// One new source and one flush raise the version by exactly one.
	EXPECT_EQ(record->version, version + 1);
	EXPECT_EQ(record->program, &canvas->canvas_program);
	// 0 means no custom code, so the move from the scene program to the canvas program must have
	// produced an id.
	ASSERT_NE(record->custom_code_id, 0u);
	EXPECT_TRUE(canvas->canvas_program.has_custom_code(record->custom_code_id));
	const RasterizerStorageGLES2::Shader::CanvasItem &c = record->canvas_item;
	EXPECT_EQ(c.light_mode, RasterizerStorageGLES2::Shader::LIGHT_MODE_LIGHT_ONLY);
	EXPECT_TRUE(c.uses_modulate && c.uses_color && c.uses_vertex && c.uses_screen_texture && c.uses_screen_uv);
	EXPECT_FALSE(c.uses_time);
	EXPECT_EQ(c.batch_flags, 3u);
	// The spatial flags stay as the last spatial compile left them.
	EXPECT_EQ(record->spatial.cull_mode, 2);
	const uint32_t code = record->custom_code_id;

	// New canvas code keeps the custom code; a failed compile leaves the
	// shader invalid with the code of its last good compile in the program.
	storage->shader_set_code(shader, "shader_type canvas_item;\nvoid fragment() { COLOR = nothing_here; }\n");
	storage->update_dirty_resources();
	EXPECT_FALSE(record->valid);
	EXPECT_TRUE(record->uniforms.empty());
	EXPECT_EQ(record->custom_code_id, code);
	// Failed code does not stay in the queue, where each flush would compile it again to the same
	// failure.
	EXPECT_FALSE(record->dirty_item.in_list());
	// Drops the error of the intended failure, so the count of 0 at the end covers the steps that
	// follow.
	errors->clear();

	// Particles: the custom code goes, nothing waits for a compile.
	storage->shader_set_code(shader, "shader_type particles;\nvoid vertex() { VELOCITY = vec3(1.0); }\n");
	// Read with no flush in between: the mode and the release of the custom code are settled when
	// the code is set.
	EXPECT_EQ(record->mode, RedoruRezize::SHADER_PARTICLES);
	EXPECT_EQ(record->custom_code_id, 0u);
	EXPECT_FALSE(canvas->canvas_program.has_custom_code(code));
	EXPECT_FALSE(record->dirty_item.in_list());
	EXPECT_EQ(storage->shader_get_code(shader), String("shader_type particles;\nvoid vertex() { VELOCITY = vec3(1.0); }\n"));

	storage->shader_set_code(shader, "shader_type canvas_item;\nvoid fragment() { COLOR = vec4(1.0); }\n");
	// The id is there before any flush: it is given when the code is set, and the compile comes
	// later. It is copied because the record goes with the shader.
	const uint32_t last = record->custom_code_id;
	ASSERT_NE(last, 0u);
	// Freed while its compile is still waiting: the custom code must go from the program and the
	// shader from its owner, with no error raised.
	storage->free(shader);
	EXPECT_FALSE(canvas->canvas_program.has_custom_code(last));
	EXPECT_FALSE(storage->shader_owner.owns(shader));
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

} // namespace QV_TEST_UNIT
