// The 2.1 driver's program manager (source cutting, composition, lazy
// builds, custom code, uniform uploads) and its program texts: every
// variant the driver binds compiles on the context and passes
// glslangValidator.

#include "tests/drivers/gles2/gl2_test_context.h"

#include "core/math/basis.h"
#include "core/variant/array.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <utility>

namespace QV_TEST_UNIT {

// A program of the test's own: two conditionals, three uniforms, a sampler
// counted from the top of the units, and every insertion marker.
const char *probe_conditionals[] = { "#define USE_GLES_OVER_GL\n", "#define USE_A\n", "#define USE_B\n", "#define USE_C\n" };
// The position in this table is the index _get_uniform takes. "unused" stands in neither source
// text, so index 2 has no location in a linked program.
const char *probe_uniforms[] = { "tint", "shift", "unused" };
const ShaderGLES2::AttributePair probe_attributes[] = { { "vertex", 0 } };
// A negative unit is added to the context's unit count: with 16 units, -1 gives unit 15 and -4
// gives unit 12.
const ShaderGLES2::TexUnitPair probe_units[] = { { "top_tex", -1 }, { "fourth_tex", -4 } };

// Each marker sits on a line of its own. The cut takes the newline before the marker along with it
// and leaves the one after it, so every later piece starts with a newline.
const char *probe_vertex =
		"attribute vec2 vertex;\n"
		"uniform vec2 shift;\n"
		"\nVERTEX_SHADER_GLOBALS\n"
		"void main() {\n"
		"\nVERTEX_SHADER_CODE\n"
		"	gl_Position = vec4(vertex + shift, 0.0, 1.0);\n"
		"}\n";
// Custom fragment code lands between the declaration of c and its use, so it can change the colour
// by writing to c. Light code goes into light(), which main() doesn't call.
const char *probe_fragment =
		"uniform vec4 tint;\n"
		"uniform sampler2D top_tex;\n"
		"uniform sampler2D fourth_tex;\n"
		"\nFRAGMENT_SHADER_GLOBALS\n"
		"void light() {\n"
		"\nLIGHT_SHADER_CODE\n"
		"}\n"
		"void main() {\n"
		"	vec4 c = tint * texture2D(top_tex, vec2(0.5)) * texture2D(fourth_tex, vec2(0.5));\n"
		"\nFRAGMENT_SHADER_CODE\n"
		"	gl_FragColor = c;\n"
		"}\n";

// Smallest concrete program for driving the ShaderGLES2 base class directly. A test may swap
// either text, but only before init(), which hands the pointers to setup().
class ProbeShaderGLES2 : public ShaderGLES2 {
public:
	const char *vertex = probe_vertex;
	const char *fragment = probe_fragment;
	String get_shader_name() const override { return "ProbeShaderGLES2"; }
	void init() override {
		// The counts must match the arrays. They bound the indices as well: with 4 conditionals, 0
		// to 3 are accepted and 4 is refused.
		setup(probe_conditionals, 4, probe_uniforms, 3, probe_attributes, 1, probe_units, 2, vertex, fragment);
	}
};

// Adds nothing to GLES2DriverTest but a suite name; errors, storage and canvas used below are
// inherited from it.
class GLES2ProgramTest : public GLES2DriverTest {};

TEST_F(GLES2ProgramTest, SourcesAreCutAtTheMarkers) {
	struct Case {
		const char *vertex;
		const char *fragment;
		// Vertex text is cut at two markers into three pieces, fragment text at three markers into
		// four. A missing marker leaves an empty piece, so the later pieces keep their index.
		const char *pieces[7]; // vertex 0-2, fragment 0-3
	};
	// The first row has no markers, so all the text stays in piece 0. In the last row the vertex
	// text lacks only its code marker, which leaves vertex piece 2 empty.
	const Case cases[] = {
		{ "void main() {}\n", "void main() {}\n", { "void main() {}\n", "", "", "void main() {}\n", "", "", "" } },
		{ "a\nVERTEX_SHADER_GLOBALS\nb\nVERTEX_SHADER_CODE\nc", "d\nFRAGMENT_SHADER_GLOBALS\ne\nFRAGMENT_SHADER_CODE\nf",
				{ "a", "\nb", "\nc", "d", "", "\ne", "\nf" } }, // no light marker: fragment piece 1 stays empty
		{ "a\nVERTEX_SHADER_GLOBALS\nb", "d\nFRAGMENT_SHADER_GLOBALS\ne\nLIGHT_SHADER_CODE\nl\nFRAGMENT_SHADER_CODE\nf",
				{ "a", "\nb", "", "d", "\ne", "\nl", "\nf" } },
	};
	for (const Case &c : cases) {
		// A fresh probe for each row, so no pieces carry over from the text cut before.
		ProbeShaderGLES2 probe;
		probe.vertex = c.vertex;
		probe.fragment = c.fragment;
		probe.init();
		for (int i = 0; i < 7; i++) {
			// The flat index maps to a stage and a piece: 2 is vertex piece 2, 3 is fragment piece
			// 0 and 6 is fragment piece 3.
			const CharString &piece = probe.get_piece(i >= 3, i >= 3 ? i - 3 : i);
			EXPECT_EQ(std::string(piece.get_data()), std::string(c.pieces[i])) << c.vertex << " piece " << i;
		}
	}
}

TEST_F(GLES2ProgramTest, CompositionOrderOfDefinesConditionalsAndCustomCode) {
	ProbeShaderGLES2 probe;
	probe.init();
	probe.add_custom_define("#define FROM_MANAGER");
	// Set in reverse on purpose: the expected head lists USE_A before USE_C, so the defines follow
	// the table and not the order of the calls.
	probe._set_conditional(3, true);
	probe._set_conditional(1, true);
	const uint32_t code = probe.create_custom_code();
	Vector<CharString> defines;
	defines.push_back(String("#define FROM_CODE\n").utf8());
	// After the id come vertex code, vertex globals, fragment code, light code and fragment
	// globals. This test only composes the text and never binds, so the snippets need not compile;
	// the vertex main(), for one, has no c.
	probe.set_custom_shader_code(code, "c.x = 1.0;", "float vg;", "c.y = 1.0;", "float l;", "float fg;", Vector<StringName>(), Vector<StringName>(), defines);
	probe.set_custom_code(code);
	// GLSL wants #version ahead of everything but comments and white space. The manager's define
	// was added without a newline and still has to end up on a line of its own, while the custom
	// code's define brings its own.
	const String head = "#version 120\n#define USE_GLES_OVER_GL\n#define FROM_MANAGER\n#define USE_A\n#define USE_C\n#define FROM_CODE\n";
	const String vertex = probe.compose_source(false);
	EXPECT_TRUE(vertex.begins_with(head)) << vertex.utf8().get_data();
	EXPECT_LT(vertex.find("float vg;"), vertex.find("void main"));
	EXPECT_GT(vertex.find("c.x = 1.0;"), vertex.find("void main"));
	const String fragment = probe.compose_source(true);
	EXPECT_TRUE(fragment.begins_with(head));
	// Globals must come before light() and light code before main(), which pins each snippet to
	// its own marker and not just to the right stage.
	EXPECT_LT(fragment.find("float fg;"), fragment.find("void light"));
	EXPECT_LT(fragment.find("float l;"), fragment.find("void main"));
	EXPECT_GT(fragment.find("c.y = 1.0;"), fragment.find("void main"));
}

TEST_F(GLES2ProgramTest, VersionsBuildOnceAndSamplersTakeTheTopUnits) {
	ProbeShaderGLES2 probe;
	probe.init();
	// bind() returns true when it has made another program current, which tells the caller that
	// its uniforms must be sent again.
	EXPECT_TRUE(probe.bind());
	EXPECT_FALSE(probe.bind()); // unchanged: no GL call, nothing to send again
	probe._set_conditional(2, true);
	EXPECT_TRUE(probe.bind());
	// Each combination of conditionals is a version of its own: one with USE_B off and one with it
	// on.
	EXPECT_EQ(probe.get_version_count(), 2);
	probe._set_conditional(2, false);
	EXPECT_TRUE(probe.bind());
	EXPECT_EQ(probe.get_version_count(), 2); // built before: reused

	ShaderGLES2::Version *v = probe.get_current_version();
	ASSERT_TRUE(v && v->ok);
	EXPECT_EQ(probe._get_uniform(2), -1); // declared in the table, absent from the text
	const GLFunctions &gl = GLLoader::gl;
	// Starts at -1, which no bound sampler holds, so a query that writes nothing can't pass for a
	// match.
	GLint unit = -1;
	gl.GetUniformiv(v->id, gl.GetUniformLocation(v->id, "top_tex"), &unit);
	EXPECT_EQ(unit, storage->caps.max_texture_units - 1);
	gl.GetUniformiv(v->id, gl.GetUniformLocation(v->id, "fourth_tex"), &unit);
	EXPECT_EQ(unit, storage->caps.max_texture_units - 4);
	probe._set_conditional(4, true); // past the table: refused
	EXPECT_NE(errors->last().find("p_which"), std::string::npos);
	gl.UseProgram(0);
}

TEST_F(GLES2ProgramTest, FailedBuildIsReportedOnceAndNewCodeRebuilds) {
	ProbeShaderGLES2 probe;
	probe.init();
	const uint32_t code = probe.create_custom_code();
	// The bad text fills the fragment code slot, so the vertex stage still compiles and the report
	// has to name the fragment stage.
	probe.set_custom_shader_code(code, "", "", "this is not glsl", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	probe.set_custom_code(code);
	EXPECT_FALSE(probe.bind());
	bool reported = false;
	for (const CapturedError &e : errors->errors) {
		// A find() result of 0 means the message starts with this text; the compiler's own log may
		// follow it and differs between drivers.
		reported = reported || e.error.find("ProbeShaderGLES2: Fragment shader compilation failed:") == 0;
	}
	EXPECT_TRUE(reported);
	const size_t reports = errors->count();
	// bind() also returns false for a failed build, so the return value alone can't tell this from
	// an unchanged program. The unchanged report count shows that no second compile took place.
	EXPECT_FALSE(probe.bind());
	EXPECT_EQ(errors->count(), reports); // not retried
	probe.set_custom_shader_code(code, "", "", "c.w = 0.5;", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	EXPECT_TRUE(probe.bind()); // the code's revision moved on: rebuilt in place
	EXPECT_EQ(probe.get_version_count(), 1);

	// Freeing the code also drops the versions built with it, and the count goes from 1 to 0. The
	// program must be released from the context too: the query below expects 0 although the test
	// never calls UseProgram itself.
	probe.free_custom_shader(code);
	EXPECT_FALSE(probe.has_custom_code(code));
	EXPECT_EQ(probe.get_version_count(), 0);
	GLint current = -1;
	GLLoader::gl.GetIntegerv(GL_CURRENT_PROGRAM, &current);
	EXPECT_EQ(current, 0);
	// The id is gone by now, so a second free must be refused with a report.
	probe.free_custom_shader(code);
	EXPECT_TRUE(errors->has("Condition \"!custom_code_map.has(p_code_id)\" is true."));
	errors->clear(); // the failed compile above reported on purpose
}

TEST_F(GLES2ProgramTest, BuildFailuresReportTheirGuards) {
	ProbeShaderGLES2 probe;
	probe.init();
	const uint32_t broken = probe.create_custom_code();
	probe.set_custom_shader_code(broken, "", "", "this is not glsl", "", "", Vector<StringName>(), Vector<StringName>(), Vector<CharString>());
	const uint32_t freed = probe.create_custom_code();
	// Bound once while the code still exists, so the failure further down comes from the freeing
	// and not from the code itself.
	probe.set_custom_code(freed);
	ASSERT_TRUE(probe.bind());
	probe.free_custom_shader(freed); // the requested key still names it
	// The build is a step of finding the version; bind reports the version it lacks.
	const struct {
		uint32_t code;
		// Each pair must be found among the captured errors: the inner function reports why there
		// is no version, then bind() reports that it got none. "__null" is what NULL expands to in
		// GCC and Clang.
		std::vector<std::pair<const char *, const char *>> reports; // function, text
	} cases[] = {
		{ broken, { { "get_current_version", "Method failed. Returning: __null" }, { "bind", "Condition \"!version\" is true. Returned: false" } } },
		{ freed, { { "get_current_version", "Condition \"!cc\" is true. Returned: __null" }, { "bind", "Condition \"!version\" is true. Returned: false" } } },
	};
	for (const auto &c : cases) {
		// Cleared for each case, so a report left by the previous one can't satisfy this one; both
		// cases expect the same text from bind().
		errors->clear();
		probe.set_custom_code(c.code);
		EXPECT_FALSE(probe.bind()) << c.code;
		for (const auto &report : c.reports) {
			EXPECT_TRUE(errors->has_from(report.first, report.second)) << report.second << " / " << errors->last();
		}
	}
	errors->clear(); // every report above was asked for
}

TEST_F(GLES2ProgramTest, MaterialValuesDefaultsAndZeros) {
	ProbeShaderGLES2 probe;
	// These texts declare none of the probe's table uniforms or samplers, which leaves only the
	// material's own uniforms in the linked program.
	probe.vertex = "attribute vec2 vertex;\nVERTEX_SHADER_GLOBALS\nvoid main() { gl_Position = vec4(vertex, 0.0, 1.0); }\n";
	probe.fragment = "\nFRAGMENT_SHADER_GLOBALS\nvoid main() {\n\nFRAGMENT_SHADER_CODE\n}\n";
	probe.init();
	const uint32_t code = probe.create_custom_code();
	// Material names are given bare, while the GLSL text spells them with an "m_" prefix: "amount"
	// is looked up as m_amount.
	Vector<StringName> names;
	names.push_back("amount");
	names.push_back("cells");
	names.push_back("xform");
	names.push_back("dflt");
	// The output reads all four uniforms. A linker may drop one that has no effect, and its
	// location would then be -1 with nothing to read back.
	probe.set_custom_shader_code(code, "", "", "gl_FragColor = vec4(m_amount, float(m_cells.x + m_cells.z), m_xform[3].x, m_dflt);", "",
			"uniform float m_amount;\nuniform ivec3 m_cells;\nuniform mat4 m_xform;\nuniform float m_dflt;\n", Vector<StringName>(), names, Vector<CharString>());
	probe.set_custom_code(code);
	ASSERT_TRUE(probe.bind());
	ShaderGLES2::Version *v = probe.get_current_version();
	const GLFunctions &gl = GLLoader::gl;
	// Seed values that use_material would not send: 7 must survive in m_cells, which shows that
	// nothing was written, and 9 must be gone from m_amount, which shows that zero was really
	// sent. glUniform writes to the current program, so this has to follow bind().
	gl.Uniform3i(gl.GetUniformLocation(v->id, "m_cells"), 7, 7, 7);
	gl.Uniform1f(gl.GetUniformLocation(v->id, "m_amount"), 9);

	typedef ShaderLanguage SL;
	Map<StringName, SL::ShaderNode::Uniform> uniforms;
	uniforms["amount"].type = SL::TYPE_FLOAT;
	// None of the four is a texture, so each carries a texture_order of -1.
	uniforms["amount"].texture_order = -1;
	uniforms["cells"].type = SL::TYPE_IVEC3;
	uniforms["cells"].texture_order = -1;
	uniforms["xform"].type = SL::TYPE_MAT4;
	uniforms["xform"].texture_order = -1;
	uniforms["dflt"].type = SL::TYPE_FLOAT;
	uniforms["dflt"].texture_order = -1;
	SL::ConstantNode::Value half;
	// 0.25 is exact in binary floating point, so the value read back can be compared for equality.
	half.real = 0.25f;
	uniforms["dflt"].default_value.push_back(half);
	Map<StringName, Variant> params;
	Array two;
	two.push_back(1);
	two.push_back(2);
	params["cells"] = two; // wrong size: nothing is sent
	// An identity basis with its origin at (3, 4, 5). GL stores matrices by column, so the origin
	// lands in m[12] to m[14] and m[15] is 1.
	params["xform"] = Transform(Basis(), Vector3(3, 4, 5));
	// Writes into the program bound above, so it must come after bind(). "dflt" has no entry in
	// params and falls back to its default.
	probe.use_material(uniforms, params); // "amount" has no value and no default: zero

	GLint cells[3] = {};
	gl.GetUniformiv(v->id, gl.GetUniformLocation(v->id, "m_cells"), cells);
	EXPECT_EQ(cells[0], 7);
	GLfloat value = -1;
	gl.GetUniformfv(v->id, gl.GetUniformLocation(v->id, "m_amount"), &value);
	EXPECT_EQ(value, 0.0f);
	gl.GetUniformfv(v->id, gl.GetUniformLocation(v->id, "m_dflt"), &value);
	EXPECT_EQ(value, 0.25f);
	GLfloat m[16] = {};
	gl.GetUniformfv(v->id, gl.GetUniformLocation(v->id, "m_xform"), m);
	EXPECT_EQ(m[0], 1.0f);
	EXPECT_EQ(m[12], 3.0f);
	EXPECT_EQ(m[14], 5.0f);
	EXPECT_EQ(m[15], 1.0f);
	gl.UseProgram(0);
}

// Each built-in program takes exactly the conditionals and uniforms of its
// table: the last of each is taken, the one past it refused. The canvas
// program's samplers sit on the units counted from the top.
TEST_F(GLES2ProgramTest, BuiltInProgramsTakeTheirTablesAndNoMore) {
	// These four are made by the test and need init() before their tables can be asked; the other
	// programs in the list belong to the fixture's storage and canvas.
	TonemapShaderGLES2 tonemap;
	CubeToDpShaderGLES2 cube_to_dp;
	EffectBlurShaderGLES2 blur;
	SceneShaderGLES2 scene;
	for (ShaderGLES2 *p : std::initializer_list<ShaderGLES2 *>{ &tonemap, &cube_to_dp, &blur, &scene }) {
		p->init();
	}
	struct Case {
		ShaderGLES2 *program;
		// Counts, not last indices: with 11 conditionals, 10 must be taken and 11 refused.
		int conditionals;
		int uniforms;
	};
	const Case cases[] = {
		{ &storage->programs.copy, 11, 7 },
		{ &storage->programs.cubemap_filter, 6, 3 },
		{ &canvas->canvas_program, 26, 25 },
		{ &canvas->shadow_program, 2, 4 },
		{ &canvas->lens_program, 1, 7 },
		{ &scene, 32, 63 },
		{ &tonemap, 20, 4 },
		{ &cube_to_dp, 1, 4 },
		{ &blur, 14, 14 },
	};
	// An index past a table is refused by its bound check, which names
	// p_which; asking a uniform of a program never bound reports otherwise.
	auto refusals = [this]() {
		int n = 0;
		for (const CapturedError &e : errors->errors) {
			n += e.error.find("p_which") != std::string::npos;
		}
		errors->clear();
		return n;
	};
	for (const Case &c : cases) {
		const std::string name = c.program->get_shader_name().utf8().get_data();
		errors->clear();
		c.program->_set_conditional(c.conditionals - 1, true);
		// Switched off again at once, so the probing leaves no conditional set on a program the
		// fixture owns.
		c.program->_set_conditional(c.conditionals - 1, false);
		c.program->_get_uniform(c.uniforms - 1);
		EXPECT_EQ(refusals(), 0) << name;
		// A table of 32 fills every bit of a 32-bit mask, as the scene program's does, so no index
		// past it is tried there.
		if (c.conditionals < 32) {
			c.program->_set_conditional(c.conditionals, true);
			EXPECT_EQ(refusals(), 1) << name << ": conditional " << c.conditionals << " taken";
		}
		c.program->_get_uniform(c.uniforms);
		EXPECT_EQ(refusals(), 1) << name << ": uniform " << c.uniforms << " taken";
	}
	errors->clear();

	typedef CanvasShaderGLES2 C;
	C &program = canvas->canvas_program;
	// The samplers are read from the lighting variant, since a location exists only for a sampler
	// that is active in the linked program.
	program.set_conditional(C::USE_LIGHTING, true);
	program.bind();
	const ShaderGLES2::Version *v = program.get_current_version();
	ASSERT_TRUE(v && v->ok);
	const GLFunctions &gl = GLLoader::gl;
	for (const std::pair<const char *, int> &unit : { std::make_pair("color_texture", -1), std::make_pair("normal_texture", -2), std::make_pair("light_texture", -6) }) {
		GLint bound = -1;
		gl.GetUniformiv(v->id, gl.GetUniformLocation(v->id, unit.first), &bound);
		// With 16 units, color_texture must be on 15, normal_texture on 14 and light_texture on
		// 10.
		EXPECT_EQ(bound, storage->caps.max_texture_units + unit.second) << unit.first;
	}
	// The canvas program outlives this block, so the conditional is put back before leaving it.
	program.set_conditional(C::USE_LIGHTING, false);
	gl.UseProgram(0);
}

TEST_F(GLES2ProgramTest, EveryDriverVariantCompilesAndValidates) {
	GL2_TEST_REQUIRE_GLSLANG();
	typedef CanvasShaderGLES2 C;
	// The conditional sets the driver binds (and a few it may).
	const std::vector<std::vector<int>> canvas_sets = {
		{},
		{ C::USE_TEXTURE_RECT },
		{ C::USE_ATTRIB_LIGHT_ANGLE, C::USE_ATTRIB_MODULATE, C::USE_ATTRIB_LARGE_VERTEX },
		{ C::USE_SKELETON, C::USE_PIXEL_SNAP },
		{ C::USE_INSTANCING, C::USE_INSTANCE_CUSTOM },
		{ C::USE_LIGHTING, C::USE_TEXTURE_RECT },
		{ C::USE_LIGHTING, C::USE_SHADOWS, C::SHADOW_FILTER_PCF13, C::SHADOW_USE_GRADIENT, C::USE_RGBA_SHADOWS },
		{ C::USE_LIGHTING, C::USE_SHADOWS, C::SHADOW_FILTER_NEAREST, C::SHADOW_VEC_USED, C::USE_ATTRIB_LIGHT_ANGLE },
		{ C::SCREEN_TEXTURE_USED, C::SCREEN_UV_USED, C::USE_FORCE_REPEAT },
	};
	// The post-effect programs belong to the 3D renderer: made here.
	TonemapShaderGLES2 tonemap;
	CubeToDpShaderGLES2 cube_to_dp;
	EffectBlurShaderGLES2 blur;
	tonemap.init();
	cube_to_dp.init();
	blur.init();
	typedef TonemapShaderGLES2 T;
	typedef EffectBlurShaderGLES2 B;
	struct Program {
		ShaderGLES2 *program;
		// One list of conditional indices per variant. An empty inner list is still a variant, the
		// one with nothing switched on, so { {} } means one build and not none.
		std::vector<std::vector<int>> sets;
	};
	const std::vector<Program> programs = {
		{ &canvas->canvas_program, canvas_sets },
		{ &canvas->shadow_program, { {}, { CanvasShadowShaderGLES2::USE_RGBA_SHADOWS } } },
		{ &canvas->lens_program, { {} } },
		{ &storage->programs.copy, { {}, { CopyShaderGLES2::USE_COPY_SECTION, CopyShaderGLES2::USE_NO_ALPHA }, { CopyShaderGLES2::USE_CUBEMAP }, { CopyShaderGLES2::USE_PANORAMA, CopyShaderGLES2::USE_MULTIPLIER }, { CopyShaderGLES2::USE_ASYM_PANO }, { CopyShaderGLES2::SEP_CBCR_TEXTURE, CopyShaderGLES2::YCBCR_TO_RGB, CopyShaderGLES2::USE_DISPLAY_TRANSFORM, CopyShaderGLES2::USE_CUSTOM_ALPHA } } },
		{ &storage->programs.cubemap_filter, { { CubemapFilterShaderGLES2::LOW_QUALITY }, { CubemapFilterShaderGLES2::USE_SOURCE_PANORAMA }, { CubemapFilterShaderGLES2::USE_DIRECT_WRITE } } },
		{ &tonemap, { {}, { T::USE_FXAA, T::USE_BCS, T::USE_COLOR_CORRECTION }, { T::USE_MULTI_TEXTURE_GLOW, T::USE_GLOW_LEVEL1, T::USE_GLOW_LEVEL2, T::USE_GLOW_LEVEL7, T::USE_GLOW_SCREEN }, { T::USE_GLOW_LEVEL3, T::USE_GLOW_SOFTLIGHT }, { T::USE_GLOW_LEVEL1, T::USE_GLOW_REPLACE } } },
		{ &cube_to_dp, { {} } },
		{ &blur, { { B::GLOW_GAUSSIAN_HORIZONTAL, B::GLOW_FIRST_PASS }, { B::GLOW_GAUSSIAN_VERTICAL, B::USE_BLUR_SECTION }, { B::DOF_FAR_BLUR, B::DOF_QUALITY_LOW }, { B::DOF_FAR_BLUR, B::DOF_QUALITY_HIGH, B::USE_ORTHOGONAL_PROJECTION }, { B::DOF_NEAR_BLUR, B::DOF_QUALITY_MEDIUM, B::DOF_NEAR_FIRST_TAP } } },
	};
	for (const Program &p : programs) {
		for (const std::vector<int> &set : p.sets) {
			// Starts from a known state, because conditionals stay set between variants. Bit 0 is
			// left as it is. Indices past a short table are refused with a report: the lens
			// program, with one conditional, refuses all 31.
			for (int bit = 1; bit < 32; bit++) {
				p.program->_set_conditional(bit, false);
			}
			// Drops the refusals from the loop above, so the last error added to the failure text
			// belongs to this variant.
			errors->clear();
			for (int bit : set) {
				p.program->_set_conditional(bit, true);
			}
			// The result is not tested, since false can also mean that the program was already
			// current; the version's ok flag decides below.
			p.program->bind();
			const ShaderGLES2::Version *v = p.program->get_current_version();
			std::string label = p.program->get_shader_name().utf8().get_data();
			// Names the variant by its conditional numbers, so a failure can be traced back to its
			// row.
			for (int bit : set) {
				label += " " + std::to_string(bit);
			}
			EXPECT_TRUE(v && v->ok) << label << (errors->count() ? ": " + errors->last() : "");
			// An empty result means the validator accepted the text. compose_source() works from
			// the conditionals set at this moment, so both calls must come before the bits are
			// cleared again.
			EXPECT_EQ(gl2_validate_glsl(p.program->compose_source(false), false), "") << label << " vertex";
			EXPECT_EQ(gl2_validate_glsl(p.program->compose_source(true), true), "") << label << " fragment";
		}
		// Leaves the program in its plain variant, as several of them are shared through the
		// fixture.
		for (int bit = 1; bit < 32; bit++) {
			p.program->_set_conditional(bit, false);
		}
	}
	errors->clear(); // out-of-range conditional bits above were refused on purpose
	GLLoader::gl.UseProgram(0);
}

} // namespace QV_TEST_UNIT
