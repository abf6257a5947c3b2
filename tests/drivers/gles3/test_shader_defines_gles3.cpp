// Custom defines of spatial shaders given while the driver has no scene
// program yet (it is made with the 3D renderer): kept, listed, and taken
// by the program once there is one.

#include "tests/drivers/gles3/gl_test_context.h"

#include "drivers/gles3/program_classes_gles3.h"
#include "servers/visual/shader_types.h"

namespace QV_TEST_UNIT {

namespace {

Vector<String> defines_of(RasterizerStorageGLES3 *p_storage, RID p_shader) {
	Vector<String> defines;
	p_storage->shader_get_custom_defines(p_shader, &defines);
	return defines;
}

std::vector<std::string> program_defines(const ShaderGLES3 *p_program) {
	std::vector<std::string> out;
	for (int i = 0; i < p_program->get_custom_defines().size(); i++) {
		out.push_back(p_program->get_custom_defines()[i].get_data());
	}
	return out;
}

} // namespace

TEST_F(GLDriverTest, SpatialDefinesGivenBeforeTheSceneProgramReachIt) {
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	storage->adopt_scene_program(nullptr); // as before the first 3D view
	const RID shader = storage->shader_create();
	storage->shader_set_code(shader, "shader_type spatial; void fragment() { ALBEDO = vec3(1.0); }");
	storage->shader_add_custom_define(shader, "#define FIRST 1");
	storage->shader_add_custom_define(shader, "#define SECOND 2");
	storage->shader_remove_custom_define(shader, "#define FIRST 1");
	Vector<String> defines = defines_of(storage, shader);
	ASSERT_EQ(defines.size(), 1);
	EXPECT_EQ(defines[0], "#define SECOND 2");

	// The program made with the 3D renderer takes them, and they are
	// still the shader's list.
	SceneShaderGLES3 *program = memnew(SceneShaderGLES3);
	program->init();
	storage->adopt_scene_program(program);
	EXPECT_EQ(program_defines(program), std::vector<std::string>{ "#define SECOND 2" });
	defines = defines_of(storage, shader);
	ASSERT_EQ(defines.size(), 1);
	EXPECT_EQ(defines[0], "#define SECOND 2");
	storage->adopt_scene_program(nullptr);
	program->finalize();
	memdelete(program);
	storage->free(shader);
	if (types) {
		memdelete(types);
	}
}

} // namespace QV_TEST_UNIT
