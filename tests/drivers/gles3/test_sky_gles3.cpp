// Skies filtered from a panorama: the radiance steps and the irradiance
// map read back from the GPU, their sizes in both radiance layouts, and a
// sky cleared of its panorama.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"

#include <vector>

namespace QV_TEST_UNIT {

namespace {

const char *const sky_array_setting = "rendering/quality/reflections/texture_array_reflections";

// One RGBA float texel of a layer (array) or level (2D) of a texture.
std::vector<float> sky_texel(GLenum p_target, GLuint p_texture, int p_layer_or_level, int p_x, int p_y) {
	GLuint fbo = 0;
	GLLoader::gl.GenFramebuffers(1, &fbo);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
	if (p_target == GL_TEXTURE_2D_ARRAY) {
		GLLoader::gl.FramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, p_texture, 0, p_layer_or_level);
	} else {
		GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_texture, p_layer_or_level);
	}
	std::vector<float> rgba(4);
	GLLoader::gl.ReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_FLOAT, rgba.data());
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	GLLoader::gl.DeleteFramebuffers(1, &fbo);
	return rgba;
}

} // namespace

class GLSkyTest : public GLDriverTest {
protected:
	// A flat panorama of one colour.
	RID flat_panorama(uint8_t p_r, uint8_t p_g, uint8_t p_b) {
		std::vector<uint8_t> rgba;
		for (int i = 0; i < 64 * 32; i++) {
			rgba.insert(rgba.end(), { p_r, p_g, p_b, 255 });
		}
		return make_texture(64, 32, rgba, RedoruRezize::TEXTURE_FLAG_FILTER);
	}
	void TearDown() override {
		if (ProjectSettings::get_singleton()) {
			ProjectSettings::get_singleton()->set(sky_array_setting, true);
			ProjectSettings::get_singleton()->set("rendering/quality/reflections/high_quality_ggx", true);
		}
		GLDriverTest::TearDown();
	}
};

TEST_F(GLSkyTest, AFlatPanoramaGivesItsColourAtEveryRoughnessAndAnEvenIrradiance) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID panorama = flat_panorama(128, 64, 192);
	const RID sky_rid = storage->sky_create();
	storage->sky_set_texture(sky_rid, panorama, 32);
	const RasterizerStorageGLES3::Sky *sky = storage->sky_owner.get_or_null(sky_rid);
	ASSERT_NE(sky->radiance, 0u);
	ASSERT_NE(sky->irradiance, 0u);
	for (int layer : { 0, 2, 5 }) { // from the panorama, and from the step before
		for (int y : { 16, 48 }) { // both hemispheres
			const std::vector<float> c = sky_texel(GL_TEXTURE_2D_ARRAY, sky->radiance, layer, 16, y);
			// The panorama's sRGB bytes, filtered as linear light.
			EXPECT_NEAR(c[0], 0.2158f, 0.01f) << layer << " " << y;
			EXPECT_NEAR(c[1], 0.0513f, 0.01f) << layer << " " << y;
			EXPECT_NEAR(c[2], 0.5271f, 0.01f) << layer << " " << y;
		}
	}
	const std::vector<float> lower = sky_texel(GL_TEXTURE_2D, sky->irradiance, 0, 16, 16);
	const std::vector<float> upper = sky_texel(GL_TEXTURE_2D, sky->irradiance, 0, 16, 48);
	EXPECT_GT(lower[2], lower[0]);
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(lower[i], upper[i], 0.02f) << i;
	}

	// Without a panorama the sky holds no maps.
	storage->sky_set_texture(sky_rid, RID(), 32);
	EXPECT_EQ(sky->radiance, 0u);
	EXPECT_EQ(sky->irradiance, 0u);
	EXPECT_TRUE(storage->free(sky_rid));
	storage->free(panorama);
	for (const CapturedError &e : errors->errors) {
		ADD_FAILURE() << e.error << " " << e.message;
	}
}

TEST_F(GLSkyTest, WithoutArrayReflectionsTheStepsAreMipLevels) {
	GL_TEST_REQUIRE_CONTEXT();
	ProjectSettings::get_singleton()->set(sky_array_setting, false);
	restart_driver(); // the layout is the project's at start-up
	const RID panorama = flat_panorama(255, 255, 255);
	const RID sky_rid = storage->sky_create();
	storage->sky_set_texture(sky_rid, panorama, 64);
	const RasterizerStorageGLES3::Sky *sky = storage->sky_owner.get_or_null(sky_rid);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, sky->radiance);
	for (int level = 0; level < 6; level++) {
		GLint w = 0, h = 0;
		GLLoader::gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
		GLLoader::gl.GetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
		EXPECT_EQ(w, 64 >> level);
		EXPECT_EQ(h, 128 >> level);
	}
	const std::vector<float> roughest = sky_texel(GL_TEXTURE_2D, sky->radiance, 5, 1, 1);
	EXPECT_NEAR(roughest[0], 1.0f, 0.02f);
	storage->free(sky_rid);
	storage->free(panorama);
	for (const CapturedError &e : errors->errors) {
		ADD_FAILURE() << e.error << " " << e.message;
	}
}

TEST_F(GLSkyTest, TheProjectsGgxQualityChoosesTheFilterSamplesAtStartUp) {
	// "high_quality_ggx" off filters the radiance with the program's few
	// samples (its LOW_QUALITY define), on or absent with the many.
	GL_TEST_REQUIRE_CONTEXT();
	const char *const setting = "rendering/quality/reflections/high_quality_ggx";
	for (bool high : { false, true }) {
		SCOPED_TRACE(high);
		ProjectSettings::get_singleton()->set(setting, high);
		restart_driver();
		const RID panorama = flat_panorama(200, 100, 50);
		const RID sky = storage->sky_create();
		storage->sky_set_texture(sky, panorama, 32);
		const std::string source = gl_program_source(storage->shaders.cubemap_filter.get_program());
		ASSERT_FALSE(source.empty());
		EXPECT_EQ(source.find("#define LOW_QUALITY\n") != std::string::npos, !high);
		storage->free(sky);
		storage->free(panorama);
	}
	for (const CapturedError &e : errors->errors) {
		ADD_FAILURE() << e.error << " " << e.message;
	}
}

// A panorama that names no texture is refused with a report and leaves the
// sky without maps; one never allocated, or a radiance size below one, gives
// the sky its maps all the same (GL says what it cannot fill).
TEST_F(GLSkyTest, OnlyAPanoramaThatNamesNoTextureIsRefused) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID panorama = flat_panorama(10, 20, 30);
	const RID never_allocated = storage->texture_create();
	const RID freed = storage->texture_create();
	storage->free(freed);
	const struct {
		const char *what;
		RID texture;
		int radiance_size;
		bool refused;
	} cases[] = { { "freed", freed, 32, true }, { "never allocated", never_allocated, 32, false }, { "size 0", panorama, 0, false }, { "size -1", panorama, -1, false } };
	const RID sky_rid = storage->sky_create();
	const RasterizerStorageGLES3::Sky *sky = storage->sky_owner.get_or_null(sky_rid);
	for (const auto &c : cases) {
		errors->clear();
		storage->sky_set_texture(sky_rid, c.texture, c.radiance_size);
		if (c.refused) {
			EXPECT_TRUE(errors->has_from("sky_set_texture", "Condition \"!source\" is true.")) << c.what << ": " << errors->last();
		} else {
			EXPECT_FALSE(errors->has_from("sky_set_texture", "Condition \"!source\" is true.")) << c.what;
		}
		EXPECT_EQ(sky->radiance != 0, !c.refused) << c.what;
		EXPECT_EQ(sky->irradiance != 0, !c.refused) << c.what;
		while (GLLoader::gl.GetError() != GL_NO_ERROR) {
		}
	}
	errors->clear();
	EXPECT_TRUE(storage->free(sky_rid));
	storage->free(never_allocated);
	storage->free(panorama);
	EXPECT_EQ(errors->count(), 0u);
}

TEST(GLSkyIrradianceSize, IsThePowerOfTwoBelowTheSettingAndAtMostTheRadiance) {
	const struct {
		int setting, radiance, size;
	} cases[] = { { 128, 256, 128 }, { 128, 64, 64 }, { 200, 256, 128 }, { 2048, 256, 256 }, { 2048, 4096, 2048 } };
	for (const auto &c : cases) {
		EXPECT_EQ(RasterizerStorageGLES3::sky_irradiance_size(c.setting, c.radiance), c.size) << c.setting << " " << c.radiance;
	}
}

} // namespace QV_TEST_UNIT
