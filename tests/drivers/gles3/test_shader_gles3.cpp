// The program manager on a small program of its own: what GL is handed for
// a variant (prefix, conditionals, the block's texts at the markers), which
// binds compile, which make GL calls, how custom code is rebuilt and freed,
// how failures are reported, and the tables' units and bindings.

#include "tests/drivers/gles3/gl_program_fixture.h"
#include "tests/support/printed_lines.h"

#include "core/math/color.h"
#include "core/math/transform.h"
#include "core/math/transform_2d.h"
#include "core/string/print_string.h"

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

const char *const PROBE_VERTEX = R"GLSL(
layout(location = 0) in highp vec4 vertex_attrib;
uniform float scale;
#ifdef USE_OFFSET
uniform vec2 offset;
#endif
#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

#ifdef BROKEN_LINK
out float mismatched;
#endif

VERTEX_SHADER_GLOBALS

void main() {
	vec4 position = vertex_attrib * scale;
#ifdef BROKEN_VERTEX
	position = no_such_position;
#endif
#ifdef BROKEN_LINK
	mismatched = 1.0;
#endif
	{

VERTEX_SHADER_CODE
	}
	gl_Position = position;
}
)GLSL";

const char *const PROBE_FRAGMENT = R"GLSL(
uniform sampler2D source;
uniform sampler2D mask;
uniform highp mat4 matrix;
uniform vec4 tint;
#if defined(USE_MATERIAL)
layout(std140) uniform UniformData {

MATERIAL_UNIFORMS
};
#endif

FRAGMENT_SHADER_GLOBALS

layout(location = 0) out vec4 frag_color;

#ifdef BROKEN_LINK
in vec4 mismatched; // the vertex stage writes a float: the link fails
#endif

void light_compute(inout vec4 color) {

LIGHT_SHADER_CODE
}

void main() {
	vec4 color = texture(source, vec2(0.5)) * texture(mask, vec2(0.5)) + tint + matrix[0];
#ifdef BROKEN
	color = no_such_value;
#endif
#ifdef BROKEN_LINK
	color += mismatched;
#endif
	{

FRAGMENT_SHADER_CODE
	}
	light_compute(color);
	frag_color = color;
}
)GLSL";

class ProbeProgramGLES3 : public ShaderGLES3 {
public:
	enum Conditionals {
		USE_OFFSET,
		USE_RED,
		BROKEN,
		BROKEN_VERTEX,
		BROKEN_LINK,
		CONDITIONAL_MAX,
	};
	enum Uniforms {
		SCALE,
		OFFSET,
		TINT,
		MATRIX,
		MISSING,
		UNIFORM_MAX,
	};
	String get_shader_name() const override { return "ProbeProgramGLES3"; }
	void init() override {
		static const char *const conditionals[] = { "#define USE_OFFSET\n", "#define USE_RED\n", "#define BROKEN\n", "#define BROKEN_VERTEX\n", "#define BROKEN_LINK\n" };
		static const char *const uniforms[] = { "scale", "offset", "tint", "matrix", "missing" };
		static const TexUnitPair units[] = { { "source", -1 }, { "mask", 2 } };
		static const UBOPair blocks[] = { { "UniformData", 3 } };
		setup(conditionals, CONDITIONAL_MAX, uniforms, UNIFORM_MAX, nullptr, 0, units, 2, blocks, 1, nullptr, 0, PROBE_VERTEX, PROBE_FRAGMENT);
	}
};

// Counts the GL calls that build and bind programs.
struct ProgramCallCounter {
	static int compiles, uses, deletes;
	static PFNGLCOMPILESHADERPROC real_compile;
	static PFNGLUSEPROGRAMPROC real_use;
	static PFNGLDELETEPROGRAMPROC real_delete;
	static void APIENTRY compile(GLuint p_shader) {
		compiles++;
		real_compile(p_shader);
	}
	static void APIENTRY use(GLuint p_program) {
		uses++;
		real_use(p_program);
	}
	static void APIENTRY remove(GLuint p_program) {
		deletes++;
		real_delete(p_program);
	}
	ProgramCallCounter() {
		real_compile = GLLoader::gl.CompileShader;
		real_use = GLLoader::gl.UseProgram;
		real_delete = GLLoader::gl.DeleteProgram;
		GLLoader::gl.CompileShader = compile;
		GLLoader::gl.UseProgram = use;
		GLLoader::gl.DeleteProgram = remove;
		reset();
	}
	~ProgramCallCounter() {
		GLLoader::gl.CompileShader = real_compile;
		GLLoader::gl.UseProgram = real_use;
		GLLoader::gl.DeleteProgram = real_delete;
	}
	static void reset() {
		compiles = uses = deletes = 0;
	}
};
int ProgramCallCounter::compiles = 0;
int ProgramCallCounter::uses = 0;
int ProgramCallCounter::deletes = 0;
PFNGLCOMPILESHADERPROC ProgramCallCounter::real_compile = nullptr;
PFNGLUSEPROGRAMPROC ProgramCallCounter::real_use = nullptr;
PFNGLDELETEPROGRAMPROC ProgramCallCounter::real_delete = nullptr;

GLint current_program() {
	GLint program = -1;
	GLLoader::gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
	return program;
}

// The source GL holds for the bound variant's stage.
std::string stage_source(GLuint p_program, GLenum p_stage) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint shaders[2] = {};
	GLsizei count = 0;
	gl.GetAttachedShaders(p_program, 2, &count, shaders);
	for (GLsizei i = 0; i < count; i++) {
		GLint type = 0;
		gl.GetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
		if (GLenum(type) != p_stage) {
			continue;
		}
		GLint length = 0;
		gl.GetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
		std::string text(size_t(length), '\0');
		gl.GetShaderSource(shaders[i], length, nullptr, &text[0]);
		text.resize(strlen(text.c_str()));
		return text;
	}
	return std::string();
}

ShaderGLES3::CustomCode probe_code(const char *p_fragment) {
	ShaderGLES3::CustomCode code;
	code.uniforms = "vec4 m_value;\n";
	code.vertex_globals = "float m_half(float x) { return x * 0.5; }\n";
	code.vertex = "\t\tposition.x = m_half(position.x);\n";
	code.fragment_globals = "vec4 m_twice(vec4 c) { return c * 2.0; }\n";
	code.fragment = p_fragment;
	code.light = "\tcolor.a = 1.0;\n";
	code.defines.push_back(String("#define USE_MATERIAL\n").utf8());
	return code;
}

class GLProgramManagerTest : public GLProgramTest {};

TEST_F(GLProgramManagerTest, StagesAreThePrefixTheConditionalsAndTheBlockAtTheMarkers) {
	ProbeProgramGLES3 probe;
	probe.init();
	ASSERT_EQ(probe.append_define("#define OWNER_VALUE 7\n"), OK);
	const uint32_t code = probe.add_custom_code();
	probe.set_custom_shader_code(code, probe_code("\t\tcolor = m_twice(m_value);\n"));
	probe.select_custom_code(code);
	probe._set_conditional(ProbeProgramGLES3::USE_RED, true);
	ASSERT_TRUE(probe.bind());

	// The owner's define as given and a line break of its own; one piece
	// per conditional: only the second is on.
	const std::string prefix = "#version 330\n#define GLES_OVER_GL\n#define OWNER_VALUE 7\n\n#define USE_RED\n#define USE_MATERIAL\nprecision highp float;\nprecision highp int;\n";
	const std::string vertex = stage_source(probe.get_program(), GL_VERTEX_SHADER);
	const std::string fragment = stage_source(probe.get_program(), GL_FRAGMENT_SHADER);
	ASSERT_EQ(vertex.compare(0, prefix.size(), prefix), 0) << vertex;
	ASSERT_EQ(fragment.compare(0, prefix.size(), prefix), 0) << fragment;
	// Each marker's line break and word give way to the block's text.
	EXPECT_NE(vertex.find("uniform UniformData {\nvec4 m_value;\n\n};"), std::string::npos) << vertex;
	EXPECT_NE(vertex.find("\nfloat m_half(float x) { return x * 0.5; }\n\n\nvoid main()"), std::string::npos) << vertex;
	EXPECT_NE(vertex.find("\t{\n\t\tposition.x = m_half(position.x);\n\n\t}"), std::string::npos) << vertex;
	EXPECT_NE(fragment.find("uniform UniformData {\nvec4 m_value;\n\n};"), std::string::npos) << fragment;
	EXPECT_NE(fragment.find("\nvec4 m_twice(vec4 c) { return c * 2.0; }\n\n\nlayout(location = 0)"), std::string::npos) << fragment;
	EXPECT_NE(fragment.find("inout vec4 color) {\n\tcolor.a = 1.0;\n\n}"), std::string::npos) << fragment;
	EXPECT_NE(fragment.find("\t{\n\t\tcolor = m_twice(m_value);\n\n\t}"), std::string::npos) << fragment;
	EXPECT_EQ(vertex.find("MATERIAL_UNIFORMS"), std::string::npos);
	EXPECT_EQ(fragment.find("FRAGMENT_SHADER_CODE"), std::string::npos);
	probe.finalize();

	// Without a block the markers leave nothing behind and the program builds.
	ProbeProgramGLES3 plain;
	plain.init();
	ASSERT_TRUE(plain.bind());
	EXPECT_EQ(stage_source(plain.get_program(), GL_VERTEX_SHADER).find("VERTEX_SHADER_CODE"), std::string::npos);
	plain.finalize();
}

TEST_F(GLProgramManagerTest, VariantsCompileOnFirstBindAndStayCached) {
	ProbeProgramGLES3 probe;
	ProbeProgramGLES3 other;
	probe.init();
	other.init();
	ProgramCallCounter calls;

	ASSERT_TRUE(probe.bind());
	EXPECT_EQ(calls.compiles, 2);
	EXPECT_EQ(calls.uses, 3); // set-up of its units, back to none, then the bind
	calls.reset();

	// Unchanged, or changed and changed back: nothing to switch, no GL
	// call at all, and the variant stays in use.
	EXPECT_FALSE(probe.bind());
	probe._set_conditional(ProbeProgramGLES3::USE_OFFSET, true);
	probe._set_conditional(ProbeProgramGLES3::USE_OFFSET, false);
	EXPECT_FALSE(probe.bind());
	EXPECT_EQ(calls.compiles + calls.uses, 0);
	EXPECT_TRUE(probe.is_bound());

	probe._set_conditional(ProbeProgramGLES3::USE_OFFSET, true);
	ASSERT_TRUE(probe.bind());
	EXPECT_EQ(calls.compiles, 2);
	probe._set_conditional(ProbeProgramGLES3::USE_OFFSET, false);
	calls.reset();
	ASSERT_TRUE(probe.bind());
	EXPECT_EQ(calls.compiles, 0);
	EXPECT_EQ(calls.uses, 1);
	EXPECT_EQ(probe.variant_count(), 2);

	// Another manager's program in between: bound again, not rebuilt.
	ASSERT_TRUE(other.bind());
	calls.reset();
	ASSERT_TRUE(probe.bind());
	EXPECT_EQ(calls.uses, 1);
	EXPECT_EQ(calls.compiles, 0);
	EXPECT_EQ(current_program(), GLint(probe.get_program()));

	// New code for a block rebuilds its variant in place, the old program gone.
	const uint32_t code = probe.add_custom_code();
	probe.set_custom_shader_code(code, probe_code("\t\tcolor = m_value;\n"));
	probe.select_custom_code(code);
	ASSERT_TRUE(probe.bind());
	const int variants = probe.variant_count();
	calls.reset();
	probe.set_custom_shader_code(code, probe_code("\t\tcolor = m_twice(m_value);\n"));
	ASSERT_TRUE(probe.bind());
	EXPECT_EQ(calls.compiles, 2);
	EXPECT_EQ(calls.deletes, 1);
	EXPECT_EQ(probe.variant_count(), variants);

	// Freeing the block in use leaves no program; its variants go with it.
	calls.reset();
	probe.free_custom_shader(code);
	EXPECT_EQ(current_program(), 0);
	EXPECT_EQ(calls.deletes, 1);
	EXPECT_EQ(probe.variant_count(), variants - 1);
	errors->clear();
	// A bind that gets no variant leaves no program in use, not the one
	// another manager put there: a draw after it must not use that one.
	ASSERT_TRUE(other.bind());
	EXPECT_FALSE(probe.bind());
	EXPECT_EQ(current_program(), 0);
	EXPECT_TRUE(errors->has("Condition \"!custom_code_map.has(conditional_version.code_version)\" is true. Returned: __null"));
	EXPECT_TRUE(errors->has("Condition \"!version\" is true. Returned: false"));
	// Code chosen again, a later id; ids are never reused.
	probe.select_custom_code(0);
	EXPECT_TRUE(probe.bind());
	EXPECT_GT(probe.add_custom_code(), code);
	errors->clear();
	probe.finalize();
	other.finalize();
}

TEST_F(GLProgramManagerTest, AFailedVariantReportsItsNumberedStageOnceAndBindsNothing) {
	ProbeProgramGLES3 probe;
	probe.init();
	ASSERT_TRUE(probe.bind());
	probe._set_conditional(ProbeProgramGLES3::BROKEN, true);
	errors->clear();
	{
		PrintedLines printed;
		EXPECT_FALSE(probe.bind());
		// The whole stage, prefix included, one numbered line each.
		ASSERT_GT(printed.lines.size(), 10u);
		EXPECT_EQ(printed.lines[0], "1: #version 330");
		// An off conditional adds no line: the numbers move with those on.
		EXPECT_EQ(printed.lines[2], "3: #define BROKEN");
		EXPECT_EQ(printed.lines[3], "4: precision highp float;");
		bool numbered = true;
		for (size_t i = 0; i < printed.lines.size(); i++) {
			numbered = numbered && printed.lines[i].rfind(std::to_string(i + 1) + ": ", 0) == 0;
		}
		EXPECT_TRUE(numbered);
	}
	bool named = false;
	for (const CapturedError &e : errors->errors) {
		named = named || (e.error.find("ProbeProgramGLES3: Fragment Program Compilation Failed:") == 0 && e.error.find("no_such_value") != std::string::npos);
	}
	EXPECT_TRUE(named);
	EXPECT_EQ(current_program(), 0);
	const size_t reports = engine_reports();
	EXPECT_FALSE(probe.bind());
	EXPECT_FALSE(probe.bind());
	EXPECT_EQ(engine_reports(), reports);
	EXPECT_EQ(current_program(), 0);
	// The working variant is still there.
	probe._set_conditional(ProbeProgramGLES3::BROKEN, false);
	EXPECT_TRUE(probe.bind());

	// The owner's defines go out as given, each with a line break of its
	// own: one that brings its break leaves an empty line in the listing.
	ProbeProgramGLES3 owned;
	owned.init();
	ASSERT_EQ(owned.append_define("#define FIRST 1\n"), OK);
	ASSERT_EQ(owned.append_define("#define SECOND 2"), OK);
	owned._set_conditional(ProbeProgramGLES3::BROKEN, true);
	{
		PrintedLines printed;
		EXPECT_FALSE(owned.bind());
		ASSERT_GT(printed.lines.size(), 6u);
		const char *const head[] = { "1: #version 330", "2: #define GLES_OVER_GL", "3: #define FIRST 1", "4: ", "5: #define SECOND 2", "6: #define BROKEN" };
		for (int i = 0; i < 6; i++) {
			EXPECT_EQ(printed.lines[i], head[i]);
		}
	}
	// Another manager's failure leaves no program in use, and the one that
	// was in use binds its unchanged key again instead of drawing with none.
	EXPECT_EQ(current_program(), 0);
	EXPECT_TRUE(probe.bind());
	EXPECT_EQ(current_program(), GLint(probe.get_program()));
	// Removal takes the very text that was added, break and all.
	owned.remove_define("#define FIRST 1");
	owned.remove_define("#define SECOND 2\n");
	EXPECT_EQ(owned.get_custom_defines().size(), 2);
	owned.remove_define("#define FIRST 1\n");
	owned.remove_define("#define SECOND 2");
	EXPECT_EQ(owned.get_custom_defines().size(), 0);
	owned.finalize();
	errors->clear();
	probe.finalize();
}

TEST_F(GLProgramManagerTest, EachStageThatFailsReportsItsFailureAndTheNullVariant) {
	// A failed vertex stage is reported once; a failed fragment stage and
	// a failed link are reported with the listing and once more. Each then
	// reports the null variant it gives, and bind the missing variant.
	struct Case {
		ProbeProgramGLES3::Conditionals broken;
		const char *failure;
		int reports;
	};
	const Case cases[] = {
		{ ProbeProgramGLES3::BROKEN_VERTEX, "ProbeProgramGLES3: Vertex Program Compilation Failed:", 1 },
		{ ProbeProgramGLES3::BROKEN, "ProbeProgramGLES3: Fragment Program Compilation Failed:", 2 },
		{ ProbeProgramGLES3::BROKEN_LINK, "ProbeProgramGLES3: Program LINK FAILED:", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.failure);
		ProbeProgramGLES3 probe;
		probe.init();
		probe._set_conditional(c.broken, true);
		errors->clear();
		{
			PrintedLines listing; // the numbered stage, not checked here
			EXPECT_FALSE(probe.bind());
		}
		// The listing reports under its own name; the build is a step of
		// finding the version, so its reports name get_current_version.
		std::vector<std::string> failures;
		for (const CapturedError &e : errors->errors) {
			if (e.error.rfind(c.failure, 0) == 0) {
				failures.push_back(e.function);
			}
		}
		std::vector<std::string> expected = { "_display_error_with_code" };
		if (c.reports == 2) {
			expected.push_back("get_current_version");
		}
		EXPECT_EQ(failures, expected);
		EXPECT_TRUE(errors->has_from("get_current_version", "Method failed. Returning: __null"));
		EXPECT_EQ(errors->last(), "Condition \"!version\" is true. Returned: false");
		errors->clear();
		probe.finalize();
	}
}

TEST_F(GLProgramManagerTest, TablesGiveUnitsAndBindingsAndGuardsRefuseBadIndices) {
	const GLFunctions &gl = GLLoader::gl;
	ProbeProgramGLES3 probe;
	probe.init();
	ASSERT_TRUE(probe.bind());
	const GLuint program = probe.get_program();
	GLint unit = -1;
	gl.GetUniformiv(program, gl.GetUniformLocation(program, "source"), &unit);
	EXPECT_EQ(unit, probe.get_max_texture_units() - 1);
	gl.GetUniformiv(program, gl.GetUniformLocation(program, "mask"), &unit);
	EXPECT_EQ(unit, 2);
	EXPECT_EQ(probe.get_uniform_location(ProbeProgramGLES3::MISSING), -1);
	EXPECT_EQ(probe.get_uniform_location(ProbeProgramGLES3::OFFSET), -1); // not in this variant
	// Outside the table: no uniform, and nothing read past the locations.
	EXPECT_EQ(probe.get_uniform_location(ProbeProgramGLES3::UNIFORM_MAX), -1);
	EXPECT_EQ(probe.get_uniform_location(-1), -1);

	// Matrices go column by column: basis columns, then the origin.
	Transform t(Basis(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9)), Vector3(10, 11, 12));
	probe.set_uniform(ProbeProgramGLES3::MATRIX, t);
	float m[16] = {};
	gl.GetUniformfv(program, probe.get_uniform_location(ProbeProgramGLES3::MATRIX), m);
	const float expected[16] = { 1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 10, 11, 12, 1 };
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(m[i], expected[i]) << i;
	}
	probe.set_uniform(ProbeProgramGLES3::MATRIX, Transform2D(1, 2, 3, 4, 5, 6));
	gl.GetUniformfv(program, probe.get_uniform_location(ProbeProgramGLES3::MATRIX), m);
	const float expected_2d[16] = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1 };
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(m[i], expected_2d[i]) << i;
	}
	probe.set_uniform(ProbeProgramGLES3::TINT, Color(0.25, 0.5, 0.75, 1));
	gl.GetUniformfv(program, probe.get_uniform_location(ProbeProgramGLES3::TINT), m);
	EXPECT_EQ(m[2], 0.75f);
	probe.set_uniform(ProbeProgramGLES3::MISSING, 1.0f); // location -1: nothing sent

	// A custom block's uniform block gets its binding.
	const uint32_t code = probe.add_custom_code();
	probe.set_custom_shader_code(code, probe_code("\t\tcolor = m_value;\n"));
	probe.select_custom_code(code);
	ASSERT_TRUE(probe.bind());
	GLint binding = -1;
	gl.GetActiveUniformBlockiv(probe.get_program(), gl.GetUniformBlockIndex(probe.get_program(), "UniformData"), GL_UNIFORM_BLOCK_BINDING, &binding);
	EXPECT_EQ(binding, 3);

	errors->clear();
	probe._set_conditional(ProbeProgramGLES3::CONDITIONAL_MAX, true);
	EXPECT_EQ(probe._get_uniform(ProbeProgramGLES3::UNIFORM_MAX), -1);
	probe.init(); // the tables are fixed once a variant exists
	probe.set_custom_shader_code(99, probe_code(""));
	probe.free_custom_shader(99);
	EXPECT_EQ(engine_reports(), 5u);
	EXPECT_TRUE(errors->has("Condition \"version\" is true."));
	EXPECT_TRUE(errors->has("Condition \"!custom_code_map.has(p_code_id)\" is true."));
	EXPECT_FALSE(probe.bind()); // the key did not change: nothing to switch
	EXPECT_TRUE(probe.is_bound());
	probe.unbind();
	errors->clear();
	EXPECT_EQ(probe._get_uniform(ProbeProgramGLES3::SCALE), -1);
	EXPECT_TRUE(errors->has("Condition \"!version\" is true. Returned: -1"));
	errors->clear();
	probe.finalize();
}

} // namespace QV_TEST_UNIT
