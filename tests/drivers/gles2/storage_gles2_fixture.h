#ifndef QV_TEST_STORAGE_GLES2_FIXTURE_H
#define QV_TEST_STORAGE_GLES2_FIXTURE_H

// GLES2StorageTest: the driver fixture with the shading language's types
// and small makers of the storage records the 3D side uses; TestInstance
// counts what the storage tells an instance.

#include "tests/drivers/gles2/gl2_test_context.h"

#include "servers/visual/shader_types.h"

class GLES2StorageTest : public GLES2DriverTest {
protected:
	ShaderTypes *types = nullptr;
	typedef RasterizerStorageGLES2 S;

	void SetUp() override {
		GLES2DriverTest::SetUp();
		if (!ShaderTypes::get_singleton()) {
			types = memnew(ShaderTypes);
		}
		// Start-up's reports (settings this fixture does not declare) are
		// not the test's; GL errors among them still fail it.
		if (errors) {
			for (const CapturedError &e : errors->errors) {
				EXPECT_EQ(e.error.find("GL ERROR"), std::string::npos) << e.error;
			}
			errors->clear();
		}
	}
	void TearDown() override {
		if (types) {
			memdelete(types);
			types = nullptr;
		}
		GLES2DriverTest::TearDown();
	}
	RID make_shader(const String &p_code) {
		const RID shader = storage->shader_create();
		storage->shader_set_code(shader, p_code);
		return shader;
	}
	RID make_material(RID p_shader) {
		const RID material = storage->material_create();
		storage->material_set_shader(material, p_shader);
		return material;
	}
	S::Shader *shader_of(RID p_shader) { return storage->shader_owner.get_or_null(p_shader); }
	S::Material *material_of(RID p_material) { return storage->material_owner.get_or_null(p_material); }
};

struct TestInstance : public RasterizerScene::InstanceBase {
	int aabb_changes = 0;
	int material_changes = 0;
	int removed = 0;
	void base_changed(bool p_aabb, bool p_materials) override {
		aabb_changes += p_aabb ? 1 : 0;
		material_changes += p_materials ? 1 : 0;
	}
	void base_removed() override { removed++; }
};

#endif // QV_TEST_STORAGE_GLES2_FIXTURE_H
