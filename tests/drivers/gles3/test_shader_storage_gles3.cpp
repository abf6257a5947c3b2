// Shaders and materials in the GLES3 storage: deferred compiles into each
// mode's program, the usage each source reports, parameter lists, and the
// material block's bytes as the GPU holds them.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/object/property_info.h"
#include "servers/visual/shader_types.h"

#include <cstring>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

// Drives the storage through its public calls and then reads the shader and material records, the
// dirty lists and the GPU buffers directly. Setting code, parameters or defines queues a resource,
// and a flush such as update_dirty_resources compiles queued shaders and fills material blocks, so
// most tests set, flush, then look. The fixture's helpers create a resource and flush at once,
// handing back the record instead of its RID. Spatial shaders compile into a scene program that
// the fixture makes and the storage must have adopted first. The last test swaps entries of the GL
// function table to record the order of a flush.
typedef RasterizerStorageGLES3 S;

namespace {

// Stands in for a scene instance that owns a material and counts the notices about materials.
// Notices about bounds alone leave the count as it is, so a test can tell exactly how often a flag
// change was passed on.
struct CountingInstance : public RasterizerScene::InstanceBase {
	int material_changes = 0;
	void base_changed(bool p_aabb, bool p_materials) override {
		if (p_materials) {
			material_changes++;
		}
	}
	// Nothing to undo here: the instance lives on the test's stack and the test takes it off the
	// material itself.
	void base_removed() override {}
};

} // namespace

class GLShaderStorageTest : public GLDriverTest {
protected:
	// Set when this fixture made the tables itself, and left null when a singleton already
	// existed, so that TearDown deletes no one else's.
	ShaderTypes *types = nullptr;
	SceneShaderGLES3 *scene_program = nullptr;

	void SetUp() override {
		GLDriverTest::SetUp();
		// The base set-up can end with no storage. Returning here leaves scene_program and types
		// null, which is what the checks in TearDown rely on.
		if (!storage) {
			return;
		}
		// Made before any shader source is handed over, since parsing a mode's built-ins and
		// render modes draws on these tables.
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		// The 3D renderer's program, which spatial shaders compile into.
		scene_program = memnew(SceneShaderGLES3);
		scene_program->init();
		// Adoption comes after init, so the storage gets a program whose tables are already set
		// up.
		storage->adopt_scene_program(scene_program);
	}
	void TearDown() override {
		if (scene_program) {
			// The storage lets go of the program before it is finalized and deleted, otherwise it
			// would keep a pointer to freed memory during the base tear-down.
			storage->adopt_scene_program(nullptr);
			scene_program->finalize();
			memdelete(scene_program);
		}
		if (types) {
			memdelete(types);
		}
		GLDriverTest::TearDown();
	}
	// Creates a shader, gives it code and flushes everything that is dirty, not just this shader.
	// The pointer belongs to the storage and is dead once the RID is freed. A source that fails
	// still gives a record back, with valid false, so callers check that themselves.
	S::Shader *compiled(const String &p_code) {
		const RID rid = storage->shader_create();
		storage->shader_set_code(rid, p_code);
		storage->update_dirty_resources();
		return storage->shader_owner.get_or_null(rid);
	}
	// Makes a material on the given shader, or on none when passed null, and flushes so that its
	// block and texture slots are built. A test that needs a dirty material has to change it again
	// afterwards.
	S::Material *material_of(S::Shader *p_shader) {
		const RID rid = storage->material_create();
		storage->material_set_shader(rid, p_shader ? p_shader->self : RID());
		storage->update_dirty_resources();
		return storage->material_owner.get_or_null(rid);
	}
	// Goes back from a record to its RID, because the storage's public calls take RIDs while the
	// helpers return pointers.
	RID rid_of(S::Material *p_material) { return storage->material_owner.make_rid(p_material); }
	// The bytes of a material's uniform buffer as the GPU holds them.
	std::vector<uint8_t> block_bytes(const S::Material *p_material) {
		std::vector<uint8_t> bytes(p_material->uniform_buffer_size);
		// The bytes are read back from GL, not from a CPU copy, so layout and upload are both
		// covered. The material needs a buffer, which one without value uniforms does not have.
		// The binding is put back to 0 afterwards.
		GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, p_material->uniform_buffer);
		GLLoader::gl.GetBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(bytes.size()), bytes.data());
		GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
		return bytes;
	}
	static float float_at(const std::vector<uint8_t> &p_bytes, uint32_t p_offset) {
		float f;
		// Copying the bytes avoids reading a float through a byte pointer, which the language's
		// aliasing rules forbid. There is no bounds check: p_offset + 4 must not pass the end of
		// the vector.
		memcpy(&f, p_bytes.data() + p_offset, 4);
		return f;
	}
	static uint32_t u32_at(const std::vector<uint8_t> &p_bytes, uint32_t p_offset) {
		uint32_t u;
		memcpy(&u, p_bytes.data() + p_offset, 4);
		return u;
	}
};

TEST_F(GLShaderStorageTest, CodeSettlesTheModeAndCompilesOnlyAtTheFlush) {
	struct Case {
		const char *code;
		int mode;
	};
	const Case cases[] = {
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", RedoruRezize::SHADER_SPATIAL },
		{ "shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }", RedoruRezize::SHADER_CANVAS_ITEM },
		{ "shader_type particles; void vertex() { VELOCITY = vec3(1.0); }", RedoruRezize::SHADER_PARTICLES },
		// An unknown type and no declaration both fall to spatial.
		{ "shader_type nonsense; void fragment() {}", RedoruRezize::SHADER_SPATIAL },
		{ "void fragment() {}", RedoruRezize::SHADER_SPATIAL },
	};
	// Indexed by the mode value, so the order must follow the shader mode numbers: spatial, canvas
	// item, particles.
	ShaderGLES3 *const managers[3] = { scene_program, storage->canvas_shader, &storage->shaders.particles };
	for (const Case &c : cases) {
		const RID rid = storage->shader_create();
		S::Shader *shader = storage->shader_owner.get_or_null(rid);
		storage->shader_set_code(rid, c.code);
		EXPECT_EQ(shader->mode, c.mode) << c.code;
		// Setting the code is enough to pick the manager and take an entry in it. The source
		// itself has not been compiled yet, hence valid is still false two checks below.
		EXPECT_EQ(shader->program_manager, managers[c.mode]) << c.code;
		EXPECT_TRUE(managers[c.mode]->has_custom_code(shader->code_id)) << c.code;
		EXPECT_FALSE(shader->valid) << c.code;
		storage->update_dirty_resources();
		// The flush takes the shader off the list whatever the outcome, so a bad source is not
		// tried again at each flush.
		EXPECT_FALSE(shader->dirty_item.in_list());
		storage->free(rid);
	}

	// Never given code: invalid through any number of flushes.
	const RID empty = storage->shader_create();
	// Two flushes, so that a shader without code is shown neither to become valid at the first nor
	// to change at the second.
	storage->update_dirty_resources();
	storage->update_dirty_resources();
	EXPECT_FALSE(storage->shader_owner.get_or_null(empty)->valid);
	EXPECT_TRUE(storage->shader_owner.get_or_null(empty)->uniforms.empty());

	// The same source again recompiles; the same mode keeps its entry, another
	// mode frees it and takes one from the new manager.
	S::Shader *shader = compiled("shader_type spatial; uniform float a; void fragment() { ALBEDO = vec3(a); }");
	// Both numbers are noted before the change. The version counts successful compiles, while the
	// code id names the entry in the program manager.
	const uint32_t version = shader->version;
	const uint32_t code_id = shader->code_id;
	storage->shader_set_code(shader->self, shader->code);
	EXPECT_TRUE(shader->dirty_item.in_list());
	storage->update_dirty_resources();
	EXPECT_EQ(shader->version, version + 1);
	// Same mode, so the entry is filled anew under its old id instead of being freed and taken
	// again.
	EXPECT_EQ(shader->code_id, code_id);
	storage->shader_set_code(shader->self, "shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }");
	// The old manager's entry goes when the code is set, before any flush, so a mode change leaves
	// nothing behind in the scene program.
	EXPECT_FALSE(scene_program->has_custom_code(code_id));
	EXPECT_TRUE(storage->canvas_shader->has_custom_code(shader->code_id));
	storage->free(shader->self);
	EXPECT_FALSE(storage->canvas_shader->has_custom_code(code_id));
	storage->free(empty);
}

TEST_F(GLShaderStorageTest, SpatialUsageRecordsRenderModesAndBuiltIns) {
	typedef S::Shader::Spatial Sp;
	struct Case {
		const char *code;
		// A plain function pointer is enough because the lambdas in the table capture nothing.
		bool (*check)(const S::Shader &);
	};
	const Case cases[] = {
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", [](const S::Shader &s) {
			 const Sp &p = s.spatial;
			 // The baseline of a shader with no render_mode: mix blending, opaque depth drawing,
			 // back faces culled. Writing ALBEDO alone raises none of the usage flags looked at
			 // here.
			 return p.blend_mode == S::SPATIAL_BLEND_MIX && p.depth_draw_mode == S::DEPTH_DRAW_OPAQUE && p.cull_mode == S::CULL_MODE_BACK && !p.uses_alpha && !p.unshaded && !p.uses_vertex;
		 } },
		{ "shader_type spatial; render_mode blend_add, depth_draw_alpha_prepass, cull_disabled, unshaded, depth_test_disable; void fragment() { ALBEDO = vec3(1.0); }", [](const S::Shader &s) {
			 const Sp &p = s.spatial;
			 return p.blend_mode == S::SPATIAL_BLEND_ADD && p.depth_draw_mode == S::DEPTH_DRAW_ALPHA_PREPASS && p.cull_mode == S::CULL_MODE_DISABLED && p.unshaded && p.no_depth_test;
		 } },
		{ "shader_type spatial; render_mode blend_mul, cull_front, vertex_lighting, world_vertex_coords, ensure_correct_normals; void fragment() { ALPHA = 0.5; }", [](const S::Shader &s) {
			 const Sp &p = s.spatial;
			 // No render mode here mentions alpha: writing ALPHA in the fragment function is what
			 // sets uses_alpha.
			 return p.blend_mode == S::SPATIAL_BLEND_MUL && p.cull_mode == S::CULL_MODE_FRONT && p.uses_vertex_lighting && p.uses_world_vertex_coords && p.uses_ensure_correct_normals && p.uses_alpha;
		 } },
		// Reading VERTEX is not writing it; writing MODELVIEW_MATRIX is.
		{ "shader_type spatial; void vertex() { float y = VERTEX.y; MODELVIEW_MATRIX = mat4(1.0) * y; } void fragment() { NORMALMAP = vec3(0.5); }", [](const S::Shader &s) {
			 const Sp &p = s.spatial;
			 // A write to NORMALMAP counts as use of the tangent, although the source never names
			 // TANGENT.
			 return !p.uses_vertex && p.writes_modelview_or_projection && p.uses_tangent;
		 } },
		{ "shader_type spatial; void vertex() { VERTEX.y += TIME; } void fragment() { vec4 s = texture(SCREEN_TEXTURE, vec2(0.0)) + texture(DEPTH_TEXTURE, vec2(0.0)); if (s.x > 1.0) { discard; } SSS_STRENGTH = 1.0; ALPHA_SCISSOR = 0.5; }", [](const S::Shader &s) {
			 const Sp &p = s.spatial;
			 // A compound assignment to one component, VERTEX.y +=, counts as a write. TIME stands
			 // in the vertex function alone, so the vertex flag is set and the fragment flag is
			 // not.
			 return p.uses_vertex && p.uses_time && s.uses_vertex_time && !s.uses_fragment_time && p.uses_discard && p.uses_sss && p.uses_alpha_scissor && p.uses_screen_texture && p.uses_depth_texture;
		 } },
	};
	for (const Case &c : cases) {
		S::Shader *shader = compiled(c.code);
		// Stops at a source that did not compile, as the flags below would then say nothing about
		// it.
		ASSERT_TRUE(shader->valid) << c.code;
		EXPECT_TRUE(c.check(*shader)) << c.code;
		storage->free(shader->self);
	}
}

TEST_F(GLShaderStorageTest, CanvasBatchFlagsAndBlockSizesFollowTheSource) {
	struct FlagCase {
		const char *body;
		uint32_t flags;
	};
	// The flags tell the canvas batcher what it may not bake into vertices: a shader that writes
	// COLOR rules out baked colours, one that moves VERTEX rules out baked positions, and the
	// third source does both.
	const FlagCase flag_cases[] = {
		{ "void fragment() { COLOR = vec4(1.0); }", S::BATCH_NO_COLOR_BAKING },
		{ "void vertex() { VERTEX.x += 1.0; }", S::BATCH_NO_VERTEX_BAKING },
		{ "void vertex() { VERTEX.x += 1.0; } void fragment() { COLOR *= MODULATE; }", S::BATCH_NO_COLOR_BAKING | S::BATCH_NO_VERTEX_BAKING },
		{ "void fragment() { }", 0 },
	};
	for (const FlagCase &c : flag_cases) {
		S::Shader *shader = compiled(String("shader_type canvas_item; ") + c.body);
		EXPECT_EQ(shader->canvas_item.batch_flags, c.flags) << c.body;
		// A recompile starts the flags over.
		storage->shader_set_code(shader->self, shader->code);
		storage->update_dirty_resources();
		EXPECT_EQ(shader->canvas_item.batch_flags, c.flags) << c.body;
		storage->free(shader->self);
	}

	struct SizeCase {
		const char *uniforms;
		uint32_t block_size;
	};
	// The sizes fit the std140 size rounded up to 16 plus a further 16 bytes. A float is 4, giving
	// 16 + 16 = 32; a vec4 is 16, also 32; a vec4 and a float are 20, giving 32 + 16 = 48. A
	// sampler takes no room in the block, so that size stays 0.
	const SizeCase size_cases[] = {
		{ "uniform sampler2D t;", 0 },
		{ "uniform float a;", 32 },
		{ "uniform vec4 a;", 32 },
		{ "uniform vec4 a; uniform float b;", 48 },
	};
	for (const SizeCase &c : size_cases) {
		S::Shader *shader = compiled(String("shader_type spatial; ") + c.uniforms + " void fragment() {}");
		EXPECT_EQ(shader->block_size, c.block_size) << c.uniforms;
		storage->free(shader->self);
	}
}

TEST_F(GLShaderStorageTest, CompileErrorsAndRecompilesTellTheMaterialsOrNot) {
	S::Shader *shader = compiled("shader_type spatial; uniform float a; void fragment() { ALBEDO = vec3(a); }");
	S::Material *material = material_of(shader);
	ASSERT_TRUE(shader->valid);
	// The helper's flush has already served the material, so a later appearance on the list comes
	// from what the test does next.
	EXPECT_FALSE(material->dirty_item.in_list());

	// A good recompile leaves the material on the dirty list once, dirty or not before.
	storage->material_set_param(rid_of(material), "a", 1.0);
	// Shader and material are now both dirty, which is the case where a recompile meets a material
	// already on the list.
	storage->shader_set_code(shader->self, shader->code);
	const uint32_t version = shader->version;
	storage->update_dirty_shaders_and_materials();
	EXPECT_EQ(shader->version, version + 1);

	storage->shader_set_code(shader->self, shader->code);
	// Shaders are drained by hand so that the material list can be looked at before it is served.
	// The loop ends because _update_shader takes its shader off the list.
	while (SelfList<S::Shader> *e = storage->shader_dirty_list.first()) {
		storage->_update_shader(e->self());
	}
	int listed = 0;
	for (SelfList<S::Material> *e = storage->material_dirty_list.first(); e; e = e->next()) {
		// Adds 1 for each entry that is this material, so a second listing would show up as 2.
		listed += e->self() == material;
	}
	EXPECT_EQ(listed, 1);
	storage->update_dirty_resources();

	// A source that does not parse: a shader error, nothing kept, nobody told.
	errors->clear();
	const uint32_t good_version = shader->version;
	storage->shader_set_code(shader->self, "shader_type spatial; void fragment() { ALBEDO = nope; }");
	storage->update_dirty_shaders_and_materials();
	// Asserted, not just expected, because the next line reads the first error.
	ASSERT_GE(errors->count(), 1u);
	EXPECT_EQ(errors->errors[0].type, ERROR_TYPE_SHADER);
	EXPECT_FALSE(shader->valid);
	EXPECT_TRUE(shader->uniforms.empty());
	EXPECT_EQ(shader->block_size, 0u);
	// A failed compile does not raise the version, so a version comparison sees no new build.
	EXPECT_EQ(shader->version, good_version);
	EXPECT_FALSE(material->dirty_item.in_list());

	// Freeing a dirty shader takes it off the list; its material loses it and is dirty.
	storage->shader_set_code(shader->self, "shader_type spatial; void fragment() {}");
	// Freed while still dirty and with no flush in between, so the free itself has to unlink the
	// shader. A list entry left behind would point into a freed record at the next flush.
	storage->free(shader->self);
	EXPECT_TRUE(storage->shader_dirty_list.first() == nullptr);
	// The material outlives its shader, and the pointer is cleared rather than left dangling.
	// Being dirty, it has its block and slots rebuilt for no shader at the next flush.
	EXPECT_EQ(material->shader, nullptr);
	EXPECT_TRUE(material->dirty_item.in_list());
	storage->free(rid_of(material));

	// Guards on RIDs that name no shader.
	errors->clear();
	storage->shader_set_code(RID(), "shader_type spatial;");
	EXPECT_TRUE(errors->has("Condition \"!shader\" is true."));
	EXPECT_EQ(storage->shader_get_code(RID()), String());
	EXPECT_TRUE(errors->has("Condition \"!shader\" is true. Returned: String()"));
}

TEST_F(GLShaderStorageTest, DefinesBelongToTheModeAndDefaultTexturesToTheShader) {
	S::Shader *a = compiled("shader_type spatial; void fragment() {}");
	S::Shader *b = compiled("shader_type spatial; void fragment() {}");
	S::Shader *canvas = compiled("shader_type canvas_item; void fragment() {}");
	storage->shader_add_custom_define(a->self, "#define FOO 1");
	storage->shader_add_custom_define(a->self, "#define FOO 1");
	EXPECT_TRUE(a->dirty_item.in_list());
	// Both shaders share the spatial list, yet only the shader named in the call is marked for a
	// recompile.
	EXPECT_FALSE(b->dirty_item.in_list());
	Vector<String> defines;
	storage->shader_get_custom_defines(b->self, &defines);
	// Read through b although a added them: the list belongs to the mode's program. The same text
	// given twice is kept twice.
	ASSERT_EQ(defines.size(), 2);
	EXPECT_EQ(defines[0], "#define FOO 1");
	Vector<String> canvas_defines;
	storage->shader_get_custom_defines(canvas->self, &canvas_defines);
	EXPECT_EQ(canvas_defines.size(), 0);
	// Removed once per call; an absent one changes no list but still marks dirty.
	storage->update_dirty_resources();
	// Takes away one of the two copies that a added, 2 - 1 = 1, which shows again that the list is
	// shared.
	storage->shader_remove_custom_define(b->self, "#define FOO 1");
	storage->shader_remove_custom_define(b->self, "#define BAR");
	EXPECT_TRUE(b->dirty_item.in_list());
	// Emptied first, so that the size checked below counts just what this call gives.
	defines.resize(0);
	storage->shader_get_custom_defines(a->self, &defines);
	EXPECT_EQ(defines.size(), 1);
	// Any text is taken as written: a macro with parameters too.
	errors->clear();
	storage->shader_add_custom_define(a->self, "#define SQ(x) ((x) * (x))");
	defines.resize(0);
	storage->shader_get_custom_defines(a->self, &defines);
	ASSERT_EQ(defines.size(), 2);
	EXPECT_EQ(defines[1], "#define SQ(x) ((x) * (x))");
	EXPECT_TRUE(errors->errors.empty());
	storage->shader_remove_custom_define(a->self, "#define SQ(x) ((x) * (x))");

	const RID texture = make_texture(1, 1, { 255, 0, 0, 255 });
	storage->update_dirty_resources();
	storage->shader_set_default_texture_param(a->self, "t", texture);
	EXPECT_EQ(storage->shader_get_default_texture_param(a->self, "t"), texture);
	// Clears the dirty mark left by the accepted texture. Without this flush the check after the
	// refused one could not tell whether the refusal marked the shader.
	storage->update_dirty_resources();
	// Not a texture: refused, nothing marked.
	errors->clear();
	// A shader's RID is valid but not owned as a texture, which is the pair the guard looks for.
	storage->shader_set_default_texture_param(a->self, "t", a->self);
	EXPECT_TRUE(errors->has("Condition \"p_texture.is_valid() && !texture_owner.owns(p_texture)\" is true."));
	EXPECT_FALSE(a->dirty_item.in_list());
	// A null RID passes the guard, since that refuses valid RIDs only, and takes the default away.
	storage->shader_set_default_texture_param(a->self, "t", RID());
	EXPECT_EQ(storage->shader_get_default_texture_param(a->self, "t"), RID());
	storage->free(texture);
	storage->free(a->self);
	storage->free(b->self);
	storage->free(canvas->self);
}

TEST_F(GLShaderStorageTest, ParameterListsValuesFirstThenSamplers) {
	const RID rid = storage->shader_create();
	// The sampler t is declared second but must come seventh, after the six values. Within each
	// group the order of declaration holds.
	storage->shader_set_code(rid, "shader_type spatial; uniform float a : hint_range(0, 1, 0.1); uniform sampler2D t; uniform vec4 c : hint_color; uniform vec4 p;"
								  " uniform int i : hint_range(-10, 128); uniform bvec3 f; uniform float tiny : hint_range(-0.0, 1, 0.0000001); uniform sampler3D v; void fragment() {}");
	struct Expected {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
	};
	// A vec4 is a COLOR with the colour hint and a PLANE without it. An integer range with no step
	// gets 1, and a bvec3 becomes one integer with a flag per component. The step 0.0000001 is
	// printed as 0 in the hint text.
	const Expected expected[] = {
		{ "a", Variant::REAL, PROPERTY_HINT_RANGE, "0,1,0.1" },
		{ "c", Variant::COLOR, PROPERTY_HINT_NONE, "" },
		{ "p", Variant::PLANE, PROPERTY_HINT_NONE, "" },
		{ "i", Variant::INT, PROPERTY_HINT_RANGE, "-10,128,1" },
		{ "f", Variant::INT, PROPERTY_HINT_FLAGS, "x,y,z" },
		{ "tiny", Variant::REAL, PROPERTY_HINT_RANGE, "-0,1,0" },
		{ "t", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture" },
		{ "v", Variant::OBJECT, PROPERTY_HINT_RESOURCE_TYPE, "Texture3D" },
	};
	// The dirty shader compiles first; a second call appends the same again.
	List<PropertyInfo> list;
	storage->shader_get_param_list(rid, &list);
	storage->shader_get_param_list(rid, &list);
	// Two calls of eight entries each. The list is never cleared by the call, and the loop below
	// wraps its index at 8 to compare both halves with one table.
	ASSERT_EQ(list.size(), 16);
	int i = 0;
	for (const List<PropertyInfo>::Element *e = list.front(); e; e = e->next(), i++) {
		const Expected &x = expected[i % 8];
		EXPECT_EQ(e->get().name, String(x.name)) << i;
		EXPECT_EQ(e->get().type, x.type) << x.name;
		EXPECT_EQ(e->get().hint, x.hint) << x.name;
		EXPECT_EQ(e->get().hint_string, String(x.hint_string)) << x.name;
		EXPECT_EQ(e->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT)) << x.name;
	}
	// A source that does not compile lists nothing.
	storage->shader_set_code(rid, "shader_type spatial; uniform float a; void fragment() { nope; }");
	// Emptied by hand because the call appends; otherwise the sixteen earlier entries would hide
	// that nothing was added.
	list.clear();
	storage->shader_get_param_list(rid, &list);
	EXPECT_EQ(list.size(), 0);
	storage->free(rid);
}

TEST_F(GLShaderStorageTest, SamplerParametersNameTheirKindInTheHintOnly) {
	const RID rid = storage->shader_create();
	storage->shader_set_code(rid, "shader_type spatial; uniform sampler2D t; uniform samplerCube sky; void fragment() {}");
	List<PropertyInfo> list;
	storage->shader_get_param_list(rid, &list);
	ASSERT_EQ(list.size(), 2);
	const char *kinds[] = { "Texture", "CubeMap" };
	int i = 0;
	for (const List<PropertyInfo>::Element *e = list.front(); e; e = e->next(), i++) {
		EXPECT_EQ(e->get().type, Variant::OBJECT) << i;
		EXPECT_EQ(e->get().hint, PROPERTY_HINT_RESOURCE_TYPE) << i;
		EXPECT_EQ(e->get().hint_string, String(kinds[i])) << i;
		// The kind of texture stands in hint_string alone, and class_name must stay empty.
		EXPECT_TRUE(e->get().class_name == StringName()) << i << ": " << String(e->get().class_name).utf8().get_data();
	}
	storage->free(rid);
}

TEST_F(GLShaderStorageTest, DefaultsFillTheBlockCellByCellAndColumnByColumn) {
	// Words of the block, floats or 32-bit integers, as the GPU reads them.
	const struct {
		const char *declaration;
		const char *name;
		bool integers;
		// One float table serves both readings: the small whole numbers used here are exact as
		// floats and are cast back to integers for the comparison. In the matrix rows the zeros
		// are padding, as each column starts on a new 16-byte cell.
		std::vector<float> words;
	} cases[] = {
		{ "uniform bvec3 u = bvec3(false, true, true);", "u", true, { 0, 1, 1 } },
		{ "uniform ivec2 u = ivec2(3, -4);", "u", true, { 3, -4 } },
		{ "uniform mat2 u = mat2(vec2(1.0, 2.0), vec2(3.0, 4.0));", "u", false, { 1, 2, 0, 0, 3, 4, 0, 0 } },
		{ "uniform mat3 u = mat3(vec3(1.0, 2.0, 3.0), vec3(4.0, 5.0, 6.0), vec3(7.0, 8.0, 9.0));", "u", false, { 1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0 } },
		{ "uniform mat4 u = mat4(vec4(1.0, 2.0, 3.0, 4.0), vec4(5.0, 6.0, 7.0, 8.0), vec4(9.0, 10.0, 11.0, 12.0), vec4(13.0, 14.0, 15.0, 16.0));", "u", false, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 } },
	};
	for (const auto &c : cases) {
		S::Shader *shader = compiled((String("shader_type spatial; ") + c.declaration + " void fragment() {}").utf8().get_data());
		ASSERT_TRUE(shader->valid) << c.declaration;
		S::Material *material = material_of(shader);
		storage->update_dirty_resources();
		const std::vector<uint8_t> bytes = block_bytes(material);
		// Offsets are indexed by the uniform's order number, so the name is looked up first to get
		// that number.
		const uint32_t offset = shader->block_offsets[shader->uniforms.find(c.name)->value().order];
		for (size_t k = 0; k < c.words.size(); k++) {
			if (c.integers) {
				EXPECT_EQ(int32_t(u32_at(bytes, offset + uint32_t(k) * 4)), int32_t(c.words[k])) << c.declaration << " word " << k;
			} else {
				// Word k lies 4 * k bytes into the uniform. For the mat3, word 4 is at byte 16 and
				// holds 4, the first value of the second column; word 3 is the padding in between.
				EXPECT_EQ(float_at(bytes, offset + uint32_t(k) * 4), c.words[k]) << c.declaration << " word " << k;
			}
		}
	}
}

TEST_F(GLShaderStorageTest, SpatialMaterialBlockHoldsItsValuesAsTheGPUReadsThem) {
	S::Shader *shader = compiled("shader_type spatial; uniform vec4 col : hint_color; uniform vec4 black : hint_color; uniform vec4 zeros;"
								 " uniform bvec3 flags; uniform ivec3 ints; uniform mat2 m2; uniform mat4 m4; uniform float def = 0.75; uniform vec4 defcol : hint_color = vec4(0.5);"
								 " void fragment() {}");
	S::Material *material = material_of(shader);
	const RID rid = rid_of(material);
	storage->material_set_param(rid, "col", Color(0.5, 0.5, 0.5, 0.5));
	// A bvec3 is set as a bit mask: 5 is binary 101, so x and z are on and y is off, read back
	// below as 1, 0, 1.
	storage->material_set_param(rid, "flags", 5);
	// Two numbers for an ivec3, on purpose: the third component has to come out as 0 rather than
	// as whatever lay behind the array.
	PoolVector<int> two;
	two.push_back(7);
	two.push_back(-3);
	storage->material_set_param(rid, "ints", two);
	// 50 and 60 are the origin, chosen to differ from the four basis values so that they would
	// stand out if they got into the block.
	storage->material_set_param(rid, "m2", Transform2D(1, 2, 3, 4, 50, 60));
	storage->material_set_param(rid, "m4", Transform(Basis(), Vector3(5, 6, 7)));
	storage->update_dirty_resources();
	// With no buffer there would be nothing to read back, so the test stops here.
	ASSERT_NE(material->uniform_buffer, 0u);
	const std::vector<uint8_t> bytes = block_bytes(material);
	const Map<StringName, ShaderLanguage::ShaderNode::Uniform> &u = shader->uniforms;
	auto offset = [&](const char *p_name) { return shader->block_offsets[u.find(p_name)->value().order]; };
	// sRGB colours become linear, alpha stays.
	EXPECT_NEAR(float_at(bytes, offset("col")), 0.214041f, 1e-5);
	// Alpha is the fourth float, 3 * 4 = 12 bytes in. It stays 0.5 while the same 0.5 in the red
	// channel becomes about 0.214.
	EXPECT_EQ(float_at(bytes, offset("col") + 12), 0.5f);
	// Unset: opaque black with the colour hint, zeros without.
	const float black[4] = { float_at(bytes, offset("black")), float_at(bytes, offset("black") + 4), float_at(bytes, offset("black") + 8), float_at(bytes, offset("black") + 12) };
	EXPECT_EQ(black[0] + black[1] + black[2], 0.0f);
	EXPECT_EQ(black[3], 1.0f);
	EXPECT_EQ(float_at(bytes, offset("zeros") + 12), 0.0f);
	EXPECT_EQ(u32_at(bytes, offset("flags")), 1u);
	EXPECT_EQ(u32_at(bytes, offset("flags") + 4), 0u);
	EXPECT_EQ(u32_at(bytes, offset("flags") + 8), 1u);
	EXPECT_EQ(int32_t(u32_at(bytes, offset("ints") + 4)), -3);
	EXPECT_EQ(u32_at(bytes, offset("ints") + 8), 0u);
	// mat2 has no room for an origin; mat4 ends in the origin and 1.
	for (int k = 0; k < 8; k++) {
		// Looks through the whole mat2, two columns of 16 bytes, which makes eight floats.
		EXPECT_NE(float_at(bytes, offset("m2") + k * 4), 50.0f) << k;
	}
	// The fourth column starts after twelve floats, at byte 48, and its last float is at byte 60.
	EXPECT_EQ(float_at(bytes, offset("m4") + 48), 5.0f);
	EXPECT_EQ(float_at(bytes, offset("m4") + 60), 1.0f);
	// Defaults go in as written, with no colour conversion.
	EXPECT_EQ(float_at(bytes, offset("def")), 0.75f);
	EXPECT_EQ(float_at(bytes, offset("defcol")), 0.5f);
	// Nil takes the value away: the getter answers the default.
	storage->material_set_param(rid, "def", 0.25);
	storage->material_set_param(rid, "def", Variant());
	// No flush is needed for this answer: with the stored value gone, the getter falls back to the
	// default written in the source.
	EXPECT_EQ(float(storage->material_get_param(rid, "def")), 0.75f);

	// The same colour in a canvas shader is stored as given.
	S::Shader *canvas = compiled("shader_type canvas_item; uniform vec4 col : hint_color; void fragment() {}");
	S::Material *canvas_material = material_of(canvas);
	storage->material_set_param(rid_of(canvas_material), "col", Color(0.5, 0.5, 0.5, 0.5));
	storage->update_dirty_resources();
	// The colour is the sole uniform, so it sits at offset 0. Here 0.5 stays 0.5, where the
	// spatial shader's block holds about 0.214.
	EXPECT_EQ(float_at(block_bytes(canvas_material), 0), 0.5f);

	// The buffer outlives a recompile of the same block size, not a new size.
	const GLuint buffer = material->uniform_buffer;
	storage->shader_set_code(shader->self, shader->code);
	storage->update_dirty_resources();
	// The same GL name shows that the buffer was kept and refilled, not deleted and made again.
	EXPECT_EQ(material->uniform_buffer, buffer);
	storage->shader_set_code(shader->self, "shader_type spatial; uniform float only; void fragment() {}");
	storage->update_dirty_resources();
	// A single float gives a 32-byte block, so the larger buffer of the old source had to be
	// replaced.
	EXPECT_EQ(material->uniform_buffer_size, 32u);
	EXPECT_EQ(block_bytes(material).size(), 32u);
	storage->free(rid_of(canvas_material));
	storage->free(canvas->self);
	storage->free(rid);
	storage->free(shader->self);
}

TEST_F(GLShaderStorageTest, MaterialTexturesFallBackToTheShadersDefaults) {
	S::Shader *shader = compiled("shader_type spatial; uniform sampler2D a; uniform sampler2DArray b; uniform sampler3D c; uniform isampler3D d; void fragment() {}");
	const RID red = make_texture(1, 1, { 255, 0, 0, 255 });
	const RID green = make_texture(1, 1, { 0, 255, 0, 255 });
	storage->shader_set_default_texture_param(shader->self, "a", red);
	S::Material *material = material_of(shader);
	// Four samplers and no values: the block size is 0 and no buffer is made.
	EXPECT_EQ(material->uniform_buffer, 0u);
	ASSERT_EQ(material->textures.size(), 4);
	// Slots follow the order of declaration, so slot 0 is a and takes the default set before the
	// material was made; b has no default and stays a null RID.
	EXPECT_EQ(material->textures[0], red);
	EXPECT_EQ(material->textures[1], RID());
	const bool flags_3d[4] = { false, true, true, false };
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(material->texture_3d_flags[i], flags_3d[i]) << i;
	}
	storage->material_set_param(rid_of(material), "a", green);
	storage->update_dirty_resources();
	// The material's own value goes before the shader's default.
	EXPECT_EQ(material->textures[0], green);
	// A null RID stored as the value still falls back.
	storage->material_set_param(rid_of(material), "a", RID());
	storage->update_dirty_resources();
	EXPECT_EQ(material->textures[0], red);

	// No shader: no buffer, no slots.
	S::Material *bare = material_of(nullptr);
	EXPECT_EQ(bare->uniform_buffer, 0u);
	EXPECT_EQ(bare->textures.size(), 0);
	storage->free(rid_of(bare));
	storage->free(rid_of(material));
	storage->free(shader->self);
	storage->free(red);
	storage->free(green);
}

TEST_F(GLShaderStorageTest, ShadowAndAnimationFlagsAreCachedAndPassedOn) {
	struct Case {
		const char *code;
		bool casts_shadows;
		bool animated;
	};
	const Case cases[] = {
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }", true, false },
		{ "shader_type spatial; void fragment() { ALPHA = 0.5; }", false, false },
		{ "shader_type spatial; render_mode depth_draw_alpha_prepass; void fragment() { ALPHA = 0.5; }", true, false },
		{ "shader_type spatial; render_mode blend_add; void fragment() { }", false, false },
		{ "shader_type spatial; void fragment() { if (TIME > 1.0) { discard; } }", true, true },
		{ "shader_type spatial; void vertex() { VERTEX.x += TIME; }", true, true },
		// Time alone, without moving vertices or discarding, changes nothing drawn.
		{ "shader_type spatial; void fragment() { ALBEDO = vec3(TIME); }", true, false },
	};
	for (const Case &c : cases) {
		S::Shader *shader = compiled(c.code);
		const RID rid = storage->material_create();
		storage->material_set_shader(rid, shader->self);
		// No flush stands between setting the shader and asking, so both answers must be right for
		// a material that was just changed.
		EXPECT_EQ(storage->material_casts_shadows(rid), c.casts_shadows) << c.code;
		EXPECT_EQ(storage->material_is_animated(rid), c.animated) << c.code;
		storage->free(rid);
		storage->free(shader->self);
	}

	// A change of the flags reaches the instances; a next pass that casts
	// makes the first one cast.
	S::Shader *alpha = compiled("shader_type spatial; void fragment() { ALPHA = 0.5; }");
	S::Shader *solid = compiled("shader_type spatial; void fragment() { }");
	S::Material *material = material_of(alpha);
	CountingInstance instance;
	storage->material_add_instance_owner(rid_of(material), &instance);
	// From an alpha shader to an opaque one, the shadow flag turns from false to true. The
	// instance must hear of that once, not once per query or flush.
	storage->material_set_shader(rid_of(material), solid->self);
	EXPECT_TRUE(storage->material_casts_shadows(rid_of(material)));
	EXPECT_EQ(instance.material_changes, 1);
	// Back to alpha, so that a true answer further down can come from the next pass alone.
	storage->material_set_shader(rid_of(material), alpha->self);
	S::Material *next = material_of(solid);
	storage->material_set_next_pass(rid_of(material), rid_of(next));
	EXPECT_TRUE(storage->material_casts_shadows(rid_of(material)));
	// The cache keeps the material's own answer, false, even though the query says true because of
	// the next pass. Code that reads the cache directly misses the chain.
	EXPECT_FALSE(material->casts_shadows_cache);
	// The instance is a local of this test, so the material must drop its pointer to it before the
	// scope ends.
	storage->material_remove_instance_owner(rid_of(material), &instance);

	// Priorities -128 to 127.
	errors->clear();
	storage->material_set_render_priority(rid_of(material), -128);
	EXPECT_EQ(material->render_priority, -128);
	storage->material_set_render_priority(rid_of(material), 127);
	storage->material_set_render_priority(rid_of(material), 128);
	storage->material_set_render_priority(rid_of(material), -129);
	// Values out of range are refused, not clamped or wrapped: after 128 and -129 the last
	// accepted 127 still stands.
	EXPECT_EQ(material->render_priority, 127);
	EXPECT_TRUE(errors->has("Condition \"priority > RedoruRezize::MATERIAL_RENDER_PRIORITY_MAX\" is true."));
	EXPECT_TRUE(errors->has("Condition \"priority < RedoruRezize::MATERIAL_RENDER_PRIORITY_MIN\" is true."));
	storage->free(rid_of(next));
	storage->free(rid_of(material));
	storage->free(alpha->self);
	storage->free(solid->self);
}

namespace {

// Writes a letter for each GL call of the dirty flush that shows which
// kind of resource it serves: M a multimesh upload, T texture unit 0
// chosen, S a skeleton upload, U a material block, D and d the rasterizer
// discard of the particle step turned on and off.
struct FlushCallLog {
	// Static because GL entries are plain function pointers with no room for an object. So there
	// can be one log at a time, and a new one starts the text over.
	static std::string calls;
	static GLFunctions real;
	static void APIENTRY buffer_data(GLenum p_target, GLsizeiptr p_size, const void *p_data, GLenum p_usage) {
		// Uploads to other buffer targets add no letter but are still passed on, so the flush does
		// its real work under the log.
		calls += p_target == GL_UNIFORM_BUFFER ? "U" : (p_target == GL_ARRAY_BUFFER ? "M" : "");
		real.BufferData(p_target, p_size, p_data, p_usage);
	}
	static void APIENTRY active_texture(GLenum p_unit) {
		calls += p_unit == GL_TEXTURE0 ? "T" : "";
		real.ActiveTexture(p_unit);
	}
	static void APIENTRY tex_sub_image(GLenum p_target, GLint p_level, GLint p_x, GLint p_y, GLsizei p_w, GLsizei p_h, GLenum p_format, GLenum p_type, const void *p_data) {
		// Logs each upload of this kind whatever the texture, so the letter means a skeleton only
		// while no other texture data is sent during the flush.
		calls += "S";
		real.TexSubImage2D(p_target, p_level, p_x, p_y, p_w, p_h, p_format, p_type, p_data);
	}
	static void APIENTRY enable(GLenum p_cap) {
		calls += p_cap == GL_RASTERIZER_DISCARD ? "D" : "";
		real.Enable(p_cap);
	}
	static void APIENTRY disable(GLenum p_cap) {
		calls += p_cap == GL_RASTERIZER_DISCARD ? "d" : "";
		real.Disable(p_cap);
	}
	FlushCallLog() {
		// The table is copied before the entries are replaced. The other way round, real would
		// hold the wrappers and each would call itself without end.
		real = GLLoader::gl;
		GLLoader::gl.BufferData = buffer_data;
		GLLoader::gl.ActiveTexture = active_texture;
		GLLoader::gl.TexSubImage2D = tex_sub_image;
		GLLoader::gl.Enable = enable;
		GLLoader::gl.Disable = disable;
		calls.clear();
	}
	~FlushCallLog() {
		// Puts the whole table back, not just the five entries, so a change made to any other
		// entry while the log lives is undone as well.
		GLLoader::gl = real;
	}
};
std::string FlushCallLog::calls;
GLFunctions FlushCallLog::real;

} // namespace

TEST_F(GLShaderStorageTest, TheDirtyFlushServesMultimeshesSkeletonsMaterialsThenParticles) {
	// Serves whatever the set-up left dirty, so that the log shows the test's own resources.
	storage->update_dirty_resources();
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type canvas_item; uniform float level; void fragment() { COLOR = vec4(level); }");
	// The shader is compiled before the log starts, which leaves the material as the thing to
	// serve from the shader side.
	storage->update_dirty_resources();
	const RID material = storage->material_create();
	storage->material_set_shader(material, shader);
	const RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 2, RedoruRezize::MULTIMESH_TRANSFORM_3D, RedoruRezize::MULTIMESH_COLOR_NONE, RedoruRezize::MULTIMESH_CUSTOM_DATA_NONE);
	const RID skeleton = storage->skeleton_create();
	storage->skeleton_allocate(skeleton, 2, false);
	std::string order;
	{
		FlushCallLog log;
		storage->update_dirty_resources();
		// Copied out while the log is alive, since the next one clears the text.
		order = FlushCallLog::calls;
	}
	// M is the multimesh, T and S the skeleton's texture on unit 0, the two U the material's
	// block, and D with d the particle step. The resources were made in another order, material
	// first, so the letters show the order of the flush itself.
	EXPECT_EQ(order, "MTSUUDd"); // the material's block made, then filled
	// Nothing dirty: texture unit 0 is still chosen and the discard still
	// turned on and off around the (empty) particle step.
	{
		FlushCallLog log;
		storage->update_dirty_resources();
		order = FlushCallLog::calls;
	}
	EXPECT_EQ(order, "TDd");
	storage->free(skeleton);
	storage->free(mm);
	storage->free(material);
	storage->free(shader);
}

} // namespace QV_TEST_UNIT
