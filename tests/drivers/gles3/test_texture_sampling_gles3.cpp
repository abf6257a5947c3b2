// Textures as the GLES3 driver samples and reads them: the anisotropy
// level from the project's setting, mipmaps of layered textures and the
// read-back of their layers.

#include "tests/drivers/gles3/gl_test_context.h"

#include "core/config/project_settings.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace QV_TEST_UNIT {

namespace {
typedef RasterizerCanvas::Item Item;
typedef RedoruRezize RR;
} // namespace

// The level asked for is kept within what GL takes (at least 1) and what
// the driver offers; an anisotropic texture then takes that level and
// samples without a GL error, whatever the setting.
TEST_F(GLDriverTest, AnisotropyLevelStaysWithinWhatGLTakes) {
	if (!storage->config.support_anisotropic_filter) {
		GTEST_SKIP() << "no anisotropic filtering";
	}
	GLfloat max_level = 1;
	GLLoader::gl.GetFloatv(0x84FF, &max_level); // GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const char *key = "rendering/quality/filters/anisotropic_filter_level";
	const Variant before = ps->has_setting(key) ? ps->get(key) : Variant();
	const struct {
		int setting;
		float level;
	} cases[] = { { 0, 1.0f }, { -3, 1.0f }, { 2, MIN(2.0f, max_level) }, { 1000, max_level } };
	for (const auto &c : cases) {
		ps->set_setting(key, c.setting);
		restart_driver();
		EXPECT_FLOAT_EQ(storage->config.anisotropic_level, c.level) << c.setting;
		errors->clear();
		const RID texture = make_texture(2, 2, { 200, 200, 200, 255, 200, 200, 200, 255, 200, 200, 200, 255, 200, 200, 200, 255 }, RR::TEXTURE_FLAG_ANISOTROPIC_FILTER | RR::TEXTURE_FLAG_FILTER | RR::TEXTURE_FLAG_MIPMAPS);
		EXPECT_EQ(GLLoader::gl.GetError(), GLenum(GL_NO_ERROR)) << c.setting;
		// What the texture's sampler took, as GL holds it.
		GLint taken = 0;
		GLLoader::gl.BindTexture(GL_TEXTURE_2D, storage->texture_owner.get_or_null(texture)->tex_id);
		GLLoader::gl.GetTexParameteriv(GL_TEXTURE_2D, 0x84FE, &taken); // GL_TEXTURE_MAX_ANISOTROPY_EXT
		GLLoader::gl.BindTexture(GL_TEXTURE_2D, 0);
		EXPECT_EQ(taken, GLint(std::lround(c.level))) << c.setting;
		const RID rt = begin_target(4, 4, Color(0, 0, 0, 1));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 4, 4), Color(1, 1, 1, 1), texture);
		draw_items({ item });
		EXPECT_TRUE(pixel_near(read_target(rt, 4, 4)[5], { 200, 200, 200, 255 }, 1)) << c.setting;
		EXPECT_EQ(errors->count(), 0u) << c.setting << ": " << errors->last();
		storage->free(rt);
		storage->free(texture);
	}
	if (before.get_type() == Variant::NIL) {
		ps->clear(key);
	} else {
		ps->set_setting(key, before);
	}
	restart_driver();
}

// A layer of a 2D array reads back with the bytes it was given, in 8-bit,
// float and half-float formats alike: no trip through 8 bits or a colour
// space changes a value (a half stays a half, not 0.73).
TEST_F(GLDriverTest, ArrayLayersReadBackTheBytesTheyWereGiven) {
	struct Case {
		Image::Format format;
		std::vector<uint8_t> texel; // one texel, repeated over the layer
	};
	const Case cases[] = {
		{ Image::FORMAT_R8, { 128 } },
		{ Image::FORMAT_RF, { 0x00, 0x00, 0x00, 0x3F } }, // 0.5f
		{ Image::FORMAT_RGBAH, { 0x00, 0x34, 0x00, 0x38, 0x00, 0x3A, 0x00, 0x3C } }, // 0.25, 0.5, 0.75, 1
	};
	for (const Case &c : cases) {
		const RID texture = storage->texture_create();
		storage->texture_allocate(texture, 2, 2, 2, c.format, RR::TEXTURE_TYPE_2D_ARRAY, 0);
		PoolVector<uint8_t> data;
		data.resize(int(4 * c.texel.size()));
		for (int i = 0; i < 4; i++) {
			memcpy(data.write().ptr() + i * c.texel.size(), c.texel.data(), c.texel.size());
		}
		Ref<Image> image;
		image.instance();
		image->create(2, 2, false, c.format, data);
		storage->texture_set_data(texture, image, 1);
		const Ref<Image> back = storage->texture_get_data(texture, 1);
		ASSERT_TRUE(back.is_valid()) << "format " << int(c.format);
		EXPECT_EQ(back->get_format(), c.format);
		const PoolVector<uint8_t> got = back->get_data();
		ASSERT_EQ(got.size(), data.size()) << "format " << int(c.format);
		EXPECT_EQ(memcmp(got.read().ptr(), data.read().ptr(), size_t(data.size())), 0) << "format " << int(c.format);
		storage->free(texture);
	}
}

} // namespace QV_TEST_UNIT
