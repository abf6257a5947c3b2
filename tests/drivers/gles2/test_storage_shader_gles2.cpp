// Shaders in the 2.1 driver's storage: compiles wait for the flush (or a
// query that needs them), the uniforms offered as properties, default
// textures and the defines each program shares among its shaders.

#include "tests/drivers/gles2/storage_gles2_fixture.h"

#include "core/object/property_info.h"
#include "drivers/gles2/rasterizer_canvas_gles2.h"

namespace QV_TEST_UNIT {

// Feeds shader code to the storage, lets update_dirty_resources or a query compile it, and
// compares the shader's record, the offered parameters and the collected errors with what the code
// should give. Setting code, a default texture or a define puts the shader on a dirty list, and
// dirty_item shows whether it is still waiting there. A check on a compile result therefore comes
// after a flush or a parameter query, while checks on queueing come after a flush that emptied the
// list. The last tests follow what shaders share with others: the program that holds their code,
// the materials using them and the defines.
TEST_F(GLES2StorageTest, ShadersCompileAtTheFlushOrWhenAQueryNeedsThem) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID shader = storage->shader_create();
	S::Shader *record = shader_of(shader);
	ASSERT_TRUE(record);
	// A new shader is queued from its creation, before it has any code.
	EXPECT_TRUE(record->dirty_item.in_list());
	EXPECT_EQ(record->self, shader);
	// No code: invalid, silently.
	storage->update_dirty_resources();
	// The shader leaves the list even though it did not become valid, so later flushes don't try
	// it again until something changes.
	EXPECT_FALSE(record->dirty_item.in_list());
	EXPECT_FALSE(record->valid);
	List<PropertyInfo> params;
	storage->shader_get_param_list(shader, &params);
	EXPECT_TRUE(params.empty());
	EXPECT_EQ(errors->count(), 0u) << errors->last();

	// The mode comes from the declaration; anything but canvas_item and
	// particles is spatial.
	const struct {
		const char *code;
		RedoruRezize::ShaderMode mode;
		// Whether shader_set_code leaves the shader on the dirty list. Only the particles case
		// does not wait.
		bool waits;
	} modes[] = {
		{ "shader_type canvas_item;\nuniform float a;\nvoid fragment() { COLOR = vec4(a); }\n", RedoruRezize::SHADER_CANVAS_ITEM, true },
		{ "shader_type spatial;\nuniform float a;\nvoid fragment() { ALBEDO = vec3(a); }\n", RedoruRezize::SHADER_SPATIAL, true },
		{ "uniform float a;\n", RedoruRezize::SHADER_SPATIAL, true },
		{ "shader_type particles;\nvoid vertex() { VELOCITY = vec3(1.0); }\n", RedoruRezize::SHADER_PARTICLES, false },
	};
	for (const auto &m : modes) {
		// Takes the shader off the list before each case; otherwise the entry left by the case
		// before would hide that particles code queues nothing.
		storage->update_dirty_resources();
		storage->shader_set_code(shader, m.code);
		EXPECT_EQ(record->mode, m.mode) << m.code;
		EXPECT_EQ(record->dirty_item.in_list(), m.waits) << m.code;
	}
	// Particles keep what the last compile left; a compile that runs for
	// another reason leaves them invalid.
	storage->shader_set_code(shader, modes[0].code);
	storage->update_dirty_resources();
	// The shader must be valid here, or the next check could not tell a kept result from a failed
	// one.
	ASSERT_TRUE(record->valid) << errors->last();
	storage->shader_set_code(shader, modes[3].code);
	EXPECT_TRUE(record->valid);
	// The code has no texture named "t" and the RID is empty, yet the call still queues the
	// shader. That makes the flush compile the particles code.
	storage->shader_set_default_texture_param(shader, "t", RID());
	storage->update_dirty_resources();
	EXPECT_FALSE(record->valid);

	// The parameter list compiles a waiting shader first.
	storage->shader_set_code(shader, modes[0].code);
	// Taken after the new code is set, so the step of one counts just the compile that the
	// parameter query runs.
	const uint32_t version = record->version;
	params.clear();
	storage->shader_get_param_list(shader, &params);
	EXPECT_TRUE(record->valid);
	EXPECT_EQ(record->version, version + 1);
	// front() is null on an empty list, so the size has to stop the test first.
	ASSERT_EQ(params.size(), 1);
	EXPECT_EQ(params.front()->get().name, String("a"));
	storage->free(shader);
}

TEST_F(GLES2StorageTest, ModeChangesMoveTheCustomCode) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID shader = make_shader("shader_type canvas_item;\nvoid fragment() { COLOR = vec4(1.0); }\n");
	S::Shader *record = shader_of(shader);
	// The id is there before any flush: it is handed out when the code is set, not when it
	// compiles.
	const uint32_t code = record->custom_code_id;
	ASSERT_NE(code, 0u);
	storage->shader_set_code(shader, "shader_type canvas_item;\nvoid fragment() { COLOR = vec4(0.5); }\n");
	// New code for the same mode reuses the id and replaces the text behind it.
	EXPECT_EQ(record->custom_code_id, code);
	// Spatial: the code moves to the scene program.
	storage->shader_set_code(shader, "shader_type spatial;\nvoid fragment() { ALBEDO = vec3(1.0); }\n");
	// The canvas program drops the code as soon as the mode changes, with no flush in between.
	EXPECT_FALSE(canvas->canvas_program.has_custom_code(code));
	ASSERT_NE(storage->scene_program, nullptr);
	EXPECT_EQ(record->program, storage->scene_program);
	// The id is read from the record again, since the one saved above belonged to the canvas
	// program and the scene program may have given another.
	EXPECT_TRUE(storage->scene_program->has_custom_code(record->custom_code_id));
	storage->update_dirty_resources();
	EXPECT_TRUE(record->valid) << errors->last();
	storage->free(shader);
}

TEST_F(GLES2StorageTest, CompiledFlagsByMode) {
	GL2_TEST_REQUIRE_CONTEXT();
	const struct {
		const char *code;
		// Stays at 1 unless the code has a render mode for it; cull_disabled gives 2. The
		// canvas_item cases show the same 1 because they never set it.
		int cull_mode;
		// A set of bits that stays 0 for spatial shaders. Reading COLOR gives 1, while moving
		// VERTEX and reading MODULATE in one shader gives 3, which is 1 and 2 together.
		uint32_t batch_flags;
		// Writing NORMALMAP is enough to turn this on, although the code never names a tangent.
		bool uses_tangent;
	} cases[] = {
		{ "shader_type spatial;\nvoid fragment() { ALBEDO = vec3(1.0); }\n", 1, 0, false },
		{ "shader_type spatial;\nrender_mode cull_disabled;\nvoid fragment() { NORMALMAP = vec3(0.5); }\n", 2, 0, true },
		{ "shader_type canvas_item;\nvoid fragment() { COLOR = COLOR * 0.5; }\n", 1, 1, false },
		{ "shader_type canvas_item;\nvoid vertex() { VERTEX.x += 1.0; }\nvoid fragment() { COLOR = MODULATE; }\n", 1, 3, false },
	};
	for (const auto &c : cases) {
		// A new shader for each case, so no flag can be left over from the case before.
		const RID shader = make_shader(c.code);
		storage->update_dirty_resources();
		const S::Shader *record = shader_of(shader);
		ASSERT_TRUE(record->valid) << c.code << errors->last();
		EXPECT_EQ(record->spatial.cull_mode, c.cull_mode) << c.code;
		EXPECT_EQ(record->canvas_item.batch_flags, c.batch_flags) << c.code;
		EXPECT_EQ(record->spatial.uses_tangent, c.uses_tangent) << c.code;
		storage->free(shader);
	}
}

TEST_F(GLES2StorageTest, ScreenAndDepthTexturesAreReportedOncePerRun) {
	GL2_TEST_REQUIRE_CONTEXT();
	const char *code = "shader_type spatial;\nvoid fragment() { ALBEDO = texture(SCREEN_TEXTURE, SCREEN_UV).rgb + texture(DEPTH_TEXTURE, SCREEN_UV).rgb; }\n";
	const RID a = make_shader(code);
	storage->update_dirty_resources();
	// The report is only a notice: the shader still compiles and can be used.
	EXPECT_TRUE(shader_of(a)->valid);
	// An earlier compile of such code in the same run would use the report up, and this check
	// would then fail.
	EXPECT_TRUE(errors->has("Using both SCREEN_TEXTURE and DEPTH_TEXTURE is not supported in GLES2"));
	errors->clear();
	const RID b = make_shader(code);
	storage->update_dirty_resources();
	// The second shader has the same code and compiles too, but the report is not repeated for it.
	EXPECT_EQ(errors->count(), 0u) << errors->last();
	storage->free(a);
	storage->free(b);
}

TEST_F(GLES2StorageTest, ParameterListOrderTypesAndHints) {
	GL2_TEST_REQUIRE_CONTEXT();
	// The samplers are mixed in among the other uniforms on purpose: sky is declared first, yet
	// the list below has it eighth.
	const RID shader = make_shader("shader_type spatial;\n"
								   "uniform samplerCube sky;\n"
								   "uniform float a : hint_range(0, 10, 0.5);\n"
								   "uniform sampler2D t;\n"
								   "uniform int b;\n"
								   "uniform vec4 tint : hint_color;\n"
								   "uniform vec4 plane;\n"
								   "uniform bvec3 mask;\n"
								   "uniform mat4 m;\n"
								   "uniform ivec2 cells;\n"
								   "void fragment() { ALBEDO = texture(t, UV).rgb + textureLod(sky, vec3(a), 0.0).rgb + tint.rgb + plane.xyz + vec3(float(b) + float(cells.x)) + (m * vec4(1.0)).xyz; if (mask.x) { discard; } }\n");
	List<PropertyInfo> params;
	// There was no flush before this, so the query itself compiles the shader.
	storage->shader_get_param_list(shader, &params);
	ASSERT_TRUE(shader_of(shader)->valid) << errors->last();
	// Plain uniforms come first in the order they are declared, then the textures in theirs. The
	// hint decides between types: a vec4 with hint_color is offered as a colour and one without as
	// a plane. A bvec3 becomes one integer with a flag for each component.
	const struct {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_text;
	} expected[] = {
		{ "a", Variant::REAL, PROPERTY_HINT_RANGE, "0,10,0.5" },
		{ "b", Variant::INT, PROPERTY_HINT_NONE, "" },
		{ "tint", Variant::COLOR, PROPERTY_HINT_NONE, "" },
		{ "plane", Variant::PLANE, PROPERTY_HINT_NONE, "" },
		{ "mask", Variant::INT, PROPERTY_HINT_FLAGS, "x,y,z" },
		{ "m", Variant::TRANSFORM, PROPERTY_HINT_NONE, "" },
		{ "cells", Variant::POOL_INT_ARRAY, PROPERTY_HINT_NONE, "" },
		{ "sky", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "CubeMap" },
		{ "t", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
	};
	// The loop indexes expected by list position, so a longer list would read past its end if the
	// test went on.
	ASSERT_EQ(params.size(), int(sizeof(expected) / sizeof(expected[0])));
	// Declared outside the loop because it ends up as the number of entries, 9, and the second
	// query must then bring the list to 18.
	int i = 0;
	for (const List<PropertyInfo>::Element *e = params.front(); e; e = e->next(), i++) {
		const PropertyInfo &p = e->get();
		EXPECT_EQ(p.name, String(expected[i].name)) << i;
		EXPECT_EQ(p.type, expected[i].type) << expected[i].name;
		EXPECT_EQ(p.hint, expected[i].hint) << expected[i].name;
		EXPECT_EQ(p.hint_string, String(expected[i].hint_text)) << expected[i].name;
		EXPECT_EQ(p.usage, uint32_t(PROPERTY_USAGE_DEFAULT)) << expected[i].name;
	}
	// The list is appended to, not replaced.
	storage->shader_get_param_list(shader, &params);
	EXPECT_EQ(params.size(), 2 * i);
	storage->free(shader);
}

TEST_F(GLES2StorageTest, DefaultTexturesAndGuards) {
	GL2_TEST_REQUIRE_CONTEXT();
	const RID shader = make_shader("shader_type canvas_item;\nuniform sampler2D t;\nvoid fragment() { COLOR = texture(t, UV); }\n");
	const RID material = make_material(shader);
	storage->update_dirty_resources();
	const RID tex = make_texture(1, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 4 });
	// A material's RID is valid but has no texture behind it, so it gets past the is_valid half of
	// the condition and is caught by the owns half.
	const RID not_a_texture = storage->material_create();

	storage->shader_set_default_texture_param(shader, "t", not_a_texture);
	EXPECT_TRUE(errors->has("Condition \"p_texture.is_valid() && !texture_owner.owns(p_texture)\" is true."));
	// The flush above had emptied the list, so this shows that the refusal comes before the shader
	// is queued. The next check shows that nothing was stored either.
	EXPECT_FALSE(shader_of(shader)->dirty_item.in_list());
	EXPECT_EQ(storage->shader_get_default_texture_param(shader, "t"), RID());

	// A default reaches the materials through a recompile.
	storage->shader_set_default_texture_param(shader, "t", tex);
	EXPECT_EQ(storage->shader_get_default_texture_param(shader, "t"), tex);
	EXPECT_TRUE(shader_of(shader)->dirty_item.in_list());
	storage->update_dirty_resources();
	ASSERT_EQ(material_of(material)->textures.size(), 1);
	// The material sets no texture of its own for "t", so it takes the shader's default once the
	// recompile has refreshed it.
	EXPECT_EQ(material_of(material)->textures[0].second, tex);
	// An empty RID is accepted and removes the default; the condition refuses only valid RIDs that
	// are not textures.
	storage->shader_set_default_texture_param(shader, "t", RID());
	storage->update_dirty_resources();
	EXPECT_EQ(material_of(material)->textures[0].second, RID());

	errors->clear();
	List<PropertyInfo> params;
	Vector<String> defines;
	storage->shader_set_code(RID(), "");
	storage->shader_get_param_list(RID(), &params);
	// A RID of another kind fails the shader lookup just as an empty one does.
	storage->shader_get_custom_defines(not_a_texture, &defines);
	EXPECT_EQ(storage->shader_get_code(RID()), String());
	EXPECT_EQ(storage->shader_get_default_texture_param(RID(), "t"), RID());
	EXPECT_TRUE(errors->has("Condition \"!shader\" is true."));
	// The getters add their fallback value to the report, which tells these two apart from the
	// calls that return nothing.
	EXPECT_TRUE(errors->has("Condition \"!shader\" is true. Returned: \"\""));
	EXPECT_TRUE(errors->has("Condition \"!shader\" is true. Returned: RID()"));
	EXPECT_TRUE(params.empty() && defines.empty());
	errors->clear();
	storage->free(material);
	storage->free(not_a_texture);
	storage->free(shader);
	storage->free(tex);
}

TEST_F(GLES2StorageTest, CustomDefinesAreSharedByTheShadersOfAProgram) {
	GL2_TEST_REQUIRE_CONTEXT();
	const char *code = "shader_type canvas_item;\nvoid fragment() { COLOR = vec4(1.0); }\n";
	const RID a = make_shader(code);
	const RID b = make_shader(code);
	storage->update_dirty_resources();
	storage->shader_add_custom_define(a, "#define TINT_RED\n");
	Vector<String> defines;
	// The define was added through a and is read through b, as both have their code in the canvas
	// program.
	storage->shader_get_custom_defines(b, &defines);
	ASSERT_EQ(defines.size(), 1);
	EXPECT_EQ(defines[0], String("#define TINT_RED\n"));
	EXPECT_TRUE(shader_of(a)->dirty_item.in_list());
	// Only the shader named in the call is queued, even though the define applies to both.
	EXPECT_FALSE(shader_of(b)->dirty_item.in_list());
	storage->update_dirty_resources();
	EXPECT_TRUE(shader_of(a)->valid) << errors->last();
	EXPECT_TRUE(canvas->canvas_program.get_current_version() && canvas->canvas_program.get_current_version()->ok);
	// find gives -1 when the text is absent, so this proves that the define reached the source of
	// the program.
	EXPECT_NE(canvas->canvas_program.compose_source(false).find("#define TINT_RED"), -1);

	// Removing a text that is not there changes nothing but still queues
	// the shader; removing through another shader of the mode works.
	storage->shader_remove_custom_define(a, "#define OTHER\n");
	// The flush above had emptied the list, so this entry comes from the removal that found
	// nothing.
	EXPECT_TRUE(shader_of(a)->dirty_item.in_list());
	storage->shader_remove_custom_define(b, "#define TINT_RED\n");
	// Cleared first, so that what is left afterwards can only come from the next query.
	defines.resize(0);
	storage->shader_get_custom_defines(a, &defines);
	EXPECT_TRUE(defines.empty());
	storage->update_dirty_resources();
	storage->free(a);
	storage->free(b);
	// Leaves no program current in the GL context, which would otherwise keep the last one bound
	// for whatever runs next.
	GLLoader::gl.UseProgram(0);
}

} // namespace QV_TEST_UNIT
