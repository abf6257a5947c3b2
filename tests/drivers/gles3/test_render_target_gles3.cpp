// Render targets on a real context: what each combination of flags and
// multisampling allocates (the GL objects, their formats and sizes), the
// sizes of both mip chains, the multisampling limit, which flags
// reallocate, and external textures.

#include "tests/drivers/gles3/gl_test_context.h"
#include "tests/support/printed_lines.h"

#include "servers/visual/shader_types.h"

#include <algorithm>
#include <functional>
#include <string>

namespace QV_TEST_UNIT {

typedef RasterizerStorageGLES3::RenderTarget RT;
typedef RasterizerCanvas::Item Item;

struct TexLevel {
	GLint internal_format = 0, width = 0, height = 0;
};

TexLevel texture_level(GLuint p_texture, int p_level) {
	const GLFunctions &gl = GLLoader::gl;
	TexLevel out;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, p_texture);
	gl.GetTexLevelParameteriv(GL_TEXTURE_2D, p_level, GL_TEXTURE_INTERNAL_FORMAT, &out.internal_format);
	gl.GetTexLevelParameteriv(GL_TEXTURE_2D, p_level, GL_TEXTURE_WIDTH, &out.width);
	gl.GetTexLevelParameteriv(GL_TEXTURE_2D, p_level, GL_TEXTURE_HEIGHT, &out.height);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	return out;
}

struct Renderbuffer {
	GLint internal_format = 0, samples = 0, width = 0;
};

Renderbuffer renderbuffer(GLuint p_buffer) {
	const GLFunctions &gl = GLLoader::gl;
	Renderbuffer out;
	gl.BindRenderbuffer(GL_RENDERBUFFER, p_buffer);
	gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &out.internal_format);
	gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &out.samples);
	gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &out.width);
	gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
	return out;
}

std::string chain_sizes(const RT::Effects::MipMaps &p_chain) {
	std::string out;
	for (int i = 0; i < p_chain.sizes.size(); i++) {
		out += (i ? " " : "") + std::to_string(p_chain.sizes[i].width) + "x" + std::to_string(p_chain.sizes[i].height);
	}
	return out;
}

class GLRenderTargetTest : public GLDriverTest {
protected:
	RID make(int p_width, int p_height, std::initializer_list<std::pair<RasterizerStorage::RenderTargetFlags, bool>> p_flags = {}, RedoruRezize::ViewportMSAA p_msaa = RedoruRezize::VIEWPORT_MSAA_DISABLED) {
		const RID rid = storage->render_target_create();
		for (const auto &f : p_flags) {
			storage->render_target_set_flag(rid, f.first, f.second);
		}
		storage->render_target_set_msaa(rid, p_msaa);
		storage->render_target_set_size(rid, p_width, p_height);
		return rid;
	}
	RT *rt(RID p_rid) { return storage->render_target_owner.get_or_null(p_rid); }
};

TEST_F(GLRenderTargetTest, FlagsAndMultisamplingDecideWhichBuffersExistAndTheirFormats) {
	GL_TEST_REQUIRE_CONTEXT();
	typedef RasterizerStorage S;
	struct Case {
		const char *what;
		std::initializer_list<std::pair<S::RenderTargetFlags, bool>> flags;
		RedoruRezize::ViewportMSAA msaa;
		GLint color_format;
		bool buffers, effects;
	};
	const Case cases[] = {
		{ "3D, HDR (as created)", {}, RedoruRezize::VIEWPORT_MSAA_DISABLED, GL_RGBA16F, true, true },
		{ "3D without HDR", { { S::RENDER_TARGET_FLAG_HDR, false } }, RedoruRezize::VIEWPORT_MSAA_DISABLED, GL_RGBA8, true, true },
		{ "2D", { { S::RENDER_TARGET_FLAG_NO_3D, true }, { S::RENDER_TARGET_FLAG_NO_3D_EFFECTS, true } }, RedoruRezize::VIEWPORT_MSAA_DISABLED, GL_RGB10_A2, false, false },
		{ "2D transparent", { { S::RENDER_TARGET_FLAG_NO_3D, true }, { S::RENDER_TARGET_FLAG_NO_3D_EFFECTS, true }, { S::RENDER_TARGET_FLAG_TRANSPARENT, true } }, RedoruRezize::VIEWPORT_MSAA_DISABLED, GL_RGBA8, false, false },
		{ "no effects, no MSAA", { { S::RENDER_TARGET_FLAG_NO_3D_EFFECTS, true } }, RedoruRezize::VIEWPORT_MSAA_DISABLED, GL_RGBA16F, false, false },
		{ "no effects, MSAA", { { S::RENDER_TARGET_FLAG_NO_3D_EFFECTS, true } }, RedoruRezize::VIEWPORT_MSAA_2X, GL_RGBA16F, true, false },
		{ "3D, MSAA", {}, RedoruRezize::VIEWPORT_MSAA_2X, GL_RGBA16F, true, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const RID rid = make(32, 16, c.flags, c.msaa);
		const RT *t = rt(rid);
		ASSERT_NE(t->fbo, 0u);
		EXPECT_EQ(texture_level(t->color, 0).internal_format, c.color_format);
		EXPECT_EQ(texture_level(t->depth, 0).internal_format, GL_DEPTH_COMPONENT24);
		EXPECT_EQ(t->buffers.active, c.buffers);
		// Without a 3D framebuffer the effects count as present: nothing to resolve.
		EXPECT_EQ(t->buffers.has_effects, c.effects || !c.buffers);
		EXPECT_EQ(t->buffers.fbo != 0, c.buffers);
		if (c.buffers) {
			const GLint samples = c.msaa == RedoruRezize::VIEWPORT_MSAA_DISABLED ? 0 : 2;
			EXPECT_EQ(renderbuffer(t->buffers.depth).internal_format, GL_DEPTH_COMPONENT24);
			EXPECT_EQ(renderbuffer(t->buffers.diffuse).internal_format, c.color_format);
			// GL may give more samples than asked, never fewer.
			EXPECT_GE(renderbuffer(t->buffers.diffuse).samples, samples);
			EXPECT_EQ(renderbuffer(t->buffers.diffuse).width, 32);
		}
		EXPECT_EQ(t->buffers.specular != 0, c.effects);
		EXPECT_EQ(t->buffers.effect_texture != 0, c.effects);
		EXPECT_EQ(t->effects.ssao.blur_textures[1] != 0, c.effects);
		EXPECT_EQ(t->exposure.fbo != 0, c.effects);
		if (c.effects) {
			EXPECT_EQ(renderbuffer(t->buffers.specular).internal_format, c.color_format);
			EXPECT_EQ(renderbuffer(t->buffers.normal_mr).internal_format, GL_RGBA8);
			EXPECT_EQ(renderbuffer(t->buffers.sss).internal_format, GL_R8);
			EXPECT_EQ(texture_level(t->buffers.effect_texture, 0).internal_format, c.color_format);
			EXPECT_EQ(texture_level(t->effects.ssao.blur_textures[0], 0).internal_format, GL_R8);
			EXPECT_EQ(texture_level(t->exposure.color, 0).internal_format, GL_R32F);
			EXPECT_EQ(texture_level(t->exposure.color, 0).width, 1);
			// Linear depth: four levels halving from half size, one framebuffer each.
			ASSERT_EQ(t->effects.ssao.depth_chain_framebuffers.size(), 4);
			const int widths[4] = { 16, 8, 4, 2 }, heights[4] = { 8, 4, 2, 1 };
			for (int level = 0; level < 4; level++) {
				const TexLevel l = texture_level(t->effects.ssao.depth_chain, level);
				EXPECT_EQ(l.internal_format, GL_R16UI);
				EXPECT_EQ(l.width, widths[level]);
				EXPECT_EQ(l.height, heights[level]);
			}
		}
		// The own texture shows the colour buffer in its format.
		const RID texture = storage->render_target_get_texture(rid);
		EXPECT_EQ(storage->texture_get_format(texture), c.color_format == GL_RGBA16F ? Image::FORMAT_RGBAH : Image::FORMAT_RGBA8);
		EXPECT_EQ(storage->texture_get_width(texture), 32u);
		storage->free(rid);
	}
	EXPECT_EQ(errors->count(), 0u);
}

TEST_F(GLRenderTargetTest, MipChainsHalveDownToTwoPixelsAndChainOneIsHalfSize) {
	GL_TEST_REQUIRE_CONTEXT();
	struct Case {
		int width, height;
		const char *chain0, *chain1;
	};
	const Case cases[] = {
		{ 1, 1, "1x1", "" }, // the one pixel still reaches the output through chain 0
		{ 1, 4, "1x4", "" },
		{ 2, 2, "2x2", "1x1" },
		{ 100, 3, "100x3", "50x1" },
		{ 8, 4, "8x4 4x2", "4x2" },
		{ 64, 32, "64x32 32x16 16x8 8x4 4x2", "32x16 16x8 8x4 4x2" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		const RID rid = make(c.width, c.height);
		const RT *t = rt(rid);
		EXPECT_EQ(chain_sizes(t->effects.mip_maps[0]), c.chain0);
		EXPECT_EQ(chain_sizes(t->effects.mip_maps[1]), c.chain1);
		for (int i = 0; i < 2; i++) {
			const RT::Effects::MipMaps &chain = t->effects.mip_maps[i];
			if (chain.sizes.size()) {
				EXPECT_EQ(chain.levels, chain.sizes.size() - 1);
				const TexLevel last = texture_level(chain.color, chain.levels);
				EXPECT_EQ(last.width, chain.sizes[chain.levels].width);
				EXPECT_EQ(last.height, chain.sizes[chain.levels].height);
				EXPECT_NE(chain.sizes[chain.levels].fbo, 0u);
			}
		}
		storage->free(rid);
	}
	// The no-sampling flag leaves both chains out.
	const RID rid = make(16, 16, { { RasterizerStorage::RENDER_TARGET_FLAG_NO_SAMPLING, true } });
	EXPECT_EQ(rt(rid)->effects.mip_maps[0].sizes.size(), 0);
	EXPECT_EQ(rt(rid)->effects.mip_maps[0].color, 0u);
	storage->free(rid);
	EXPECT_EQ(errors->count(), 0u);
}

// A new target's texture record holds no image yet (one channel, no
// flags); sized, it shows the colour buffer, sampled nearest until a
// caller asks for filtering: a 2x1 black and white target stretched over
// eight pixels.
TEST_F(GLRenderTargetTest, ItsTextureStartsUnfilteredAndOneChannel) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID source = storage->render_target_create();
	const RID texture = storage->render_target_get_texture(source);
	EXPECT_EQ(storage->texture_get_format(texture), Image::FORMAT_R8);
	EXPECT_EQ(storage->texture_get_flags(texture), 0u);
	storage->render_target_set_flag(source, RasterizerStorage::RENDER_TARGET_FLAG_NO_3D, true);
	storage->render_target_set_size(source, 2, 1);
	driver->set_current_render_target(source);
	driver->clear_render_target(Color(0, 0, 0, 1));
	Item *white = new_item();
	add_rect(white, Rect2(1, 0, 1, 1), Color(1, 1, 1, 1));
	draw_items({ white });
	EXPECT_EQ(storage->texture_get_flags(texture), 0u);
	for (const bool filter : { false, true }) {
		SCOPED_TRACE(filter ? "filtered" : "as made");
		if (filter) {
			storage->texture_set_flags(texture, RedoruRezize::TEXTURE_FLAG_FILTER);
		}
		const RID out = begin_target(8, 1, Color(0, 0, 0, 1));
		Item *stretched = new_item();
		add_rect(stretched, Rect2(0, 0, 8, 1), Color(1, 1, 1, 1), texture);
		draw_items({ stretched });
		const std::vector<Pixel> px = read_target(out, 8, 1);
		for (int x = 0; x < 8; x++) {
			if (!filter) {
				EXPECT_EQ(px[x].r, x < 4 ? 0 : 255) << x;
			} else if (x == 3 || x == 4) {
				// Between the two texel centres: a blend.
				EXPECT_GT(px[x].r, 20) << x;
				EXPECT_LT(px[x].r, 235) << x;
			}
		}
		storage->free(out);
	}
	storage->free(source);
	EXPECT_EQ(errors->count(), 0u);
}

// A target's texture is active from its creation, before any size: an
// upload is refused as one into a target's texture. A clear (a size of
// nothing) leaves it inactive, and an upload is refused as one into a
// texture without storage.
TEST_F(GLRenderTargetTest, ItsTextureIsActiveUntilAClearAndRefusesUploadsAsATargets) {
	GL_TEST_REQUIRE_CONTEXT();
	Ref<Image> image;
	image.instance();
	image->create(1, 1, false, Image::FORMAT_R8);
	const struct {
		const char *name;
		int width; // the size set before the upload (0: none set)
		bool active;
		const char *refusal;
	} cases[] = {
		{ "new", 0, true, "Condition \"texture->render_target\" is true." },
		{ "sized, then cleared", 4, false, "Condition \"!texture->active\" is true." },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const RID rid = storage->render_target_create();
		if (c.width) {
			storage->render_target_set_size(rid, c.width, c.width);
			storage->render_target_set_size(rid, 0, 0);
		}
		const RID texture = storage->render_target_get_texture(rid);
		EXPECT_EQ(storage->texture_owner.get_or_null(texture)->active, c.active);
		errors->clear();
		storage->texture_set_data(texture, image, 0);
		EXPECT_TRUE(errors->has_from("texture_set_data", c.refusal));
		EXPECT_EQ(errors->count(), 1u);
		errors->clear();
		storage->free(rid);
	}
}

// A size past the GPU's limit is kept as asked: its framebuffer cannot be
// complete, the allocation says so, and the target's texture holds no
// image; a size the GPU holds makes a working target again.
TEST_F(GLRenderTargetTest, ASizePastTheGPUsLimitFailsItsFramebufferAndSaysSo) {
	GL_TEST_REQUIRE_CONTEXT();
	const int too_wide = storage->config.max_texture_size + 1;
	PrintedLines printed;
	const RID rid = make(too_wide, 4);
	// GL refuses the colour and depth storage; its own reports are not
	// what this test reads.
	while (GLLoader::gl.GetError() != GL_NO_ERROR) {
	}
	errors->errors.erase(std::remove_if(errors->errors.begin(), errors->errors.end(), [](const CapturedError &e) { return e.error.find("GL ERROR") != std::string::npos; }), errors->errors.end());
	EXPECT_EQ(rt(rid)->width, too_wide);
	EXPECT_EQ(rt(rid)->height, 4);
	ASSERT_EQ(errors->count(), 1u);
	EXPECT_EQ(errors->last(), "Condition \"status != 0x8CD5\" is true.");
	EXPECT_EQ(errors->errors[0].function, "_render_target_allocate");
	ASSERT_EQ(printed.lines.size(), 1u);
	EXPECT_EQ(printed.lines[0].rfind("framebuffer fail, status: ", 0), 0u) << printed.lines[0];
	EXPECT_EQ(printed.lines[0].find("8cd5"), std::string::npos) << printed.lines[0];
	const RID texture = storage->render_target_get_texture(rid);
	EXPECT_EQ(storage->texture_get_width(texture), 0u);
	EXPECT_FALSE(storage->texture_owner.get_or_null(texture)->active);
	// The same size again is no change: nothing is tried or reported.
	storage->render_target_set_size(rid, too_wide, 4);
	EXPECT_EQ(errors->count(), 1u);
	EXPECT_EQ(printed.lines.size(), 1u);

	errors->clear();
	storage->render_target_set_size(rid, 8, 4);
	EXPECT_EQ(storage->texture_get_width(texture), 8u);
	EXPECT_TRUE(storage->texture_owner.get_or_null(texture)->active);
	EXPECT_EQ(errors->count(), 0u);
	storage->free(rid);
}

TEST_F(GLRenderTargetTest, MultisamplingFollowsItsTableAndFallsBackToTheMaximum) {
	GL_TEST_REQUIRE_CONTEXT();
	GLint max_samples = 0;
	GLLoader::gl.GetIntegerv(GL_MAX_SAMPLES, &max_samples);
	struct Case {
		RedoruRezize::ViewportMSAA msaa;
		int samples;
	};
	const Case cases[] = {
		{ RedoruRezize::VIEWPORT_MSAA_2X, 2 },
		{ RedoruRezize::VIEWPORT_MSAA_4X, 4 },
		{ RedoruRezize::VIEWPORT_MSAA_EXT_2X, 4 },
		{ RedoruRezize::VIEWPORT_MSAA_16X, 16 },
		{ RedoruRezize::VIEWPORT_MSAA_EXT_4X, 16 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.msaa));
		errors->clear();
		const RID rid = make(16, 16, {}, c.msaa);
		const bool over = c.samples > max_samples;
		// GL may round a sample count up, never past its maximum.
		const int asked = over ? max_samples : c.samples;
		for (GLuint buffer : { rt(rid)->buffers.diffuse, rt(rid)->buffers.sss }) {
			EXPECT_GE(renderbuffer(buffer).samples, asked);
			EXPECT_LE(renderbuffer(buffer).samples, max_samples);
		}
		if (over) {
			ASSERT_EQ(errors->count(), 1u);
			EXPECT_EQ(errors->last(), "MSAA must be <= GL_MAX_SAMPLES, falling-back to GL_MAX_SAMPLES = " + std::to_string(max_samples));
			EXPECT_EQ(errors->errors[0].type, ERROR_TYPE_WARNING);
			EXPECT_EQ(errors->errors[0].function, "_render_target_allocate");
		} else {
			EXPECT_EQ(errors->count(), 0u);
		}
		storage->free(rid);
	}
	errors->clear();
}

TEST_F(GLRenderTargetTest, OnlyAllocationFlagsAndChangesReallocate) {
	GL_TEST_REQUIRE_CONTEXT();
	typedef RasterizerStorage S;
	const RID rid = make(16, 16);
	RT *t = rt(rid);
	struct Step {
		std::function<void()> act;
		bool reallocates;
	};
	const Step steps[] = {
		{ [&] { storage->render_target_set_flag(rid, S::RENDER_TARGET_FLAG_TRANSPARENT, true); }, false },
		{ [&] { storage->render_target_set_flag(rid, S::RENDER_TARGET_FLAG_VFLIP, true); }, false },
		{ [&] { storage->render_target_set_flag(rid, S::RENDER_TARGET_FLAG_KEEP_3D_LINEAR, true); }, false },
		{ [&] { storage->render_target_set_flag(rid, S::RENDER_TARGET_FLAG_HDR, true); }, true }, // the value it had
		{ [&] { storage->render_target_set_flag(rid, S::RENDER_TARGET_FLAG_NO_SAMPLING, false); }, true },
		{ [&] { storage->render_target_set_size(rid, 16, 16); }, false },
		{ [&] { storage->render_target_set_size(rid, 20, 16); }, true },
		{ [&] { storage->render_target_set_msaa(rid, RedoruRezize::VIEWPORT_MSAA_DISABLED); }, false },
		{ [&] { storage->render_target_set_msaa(rid, RedoruRezize::VIEWPORT_MSAA_2X); }, true },
		{ [&] { storage->render_target_set_use_fxaa(rid, true); }, false },
	};
	int i = 0;
	for (const Step &s : steps) {
		SCOPED_TRACE(i++);
		// A reallocation makes new names; the old diffuse renderbuffer is
		// deleted, so GL no longer knows it.
		const GLuint before = t->buffers.diffuse;
		s.act();
		EXPECT_EQ(GLLoader::gl.IsRenderbuffer(before) == GL_TRUE, !s.reallocates);
		ASSERT_TRUE(t->buffers.active);
	}
	EXPECT_TRUE(t->use_fxaa);
	EXPECT_EQ(rt(rid)->width, 20);
	EXPECT_EQ(errors->count(), 0u);
	// A flag past the eight is refused: it would be stored past the table.
	storage->render_target_set_flag(rid, S::RENDER_TARGET_FLAG_MAX, true);
	EXPECT_EQ(errors->last(), "Index p_flag = 8 is out of bounds (RENDER_TARGET_FLAG_MAX = 8).");
	errors->clear();
	storage->free(rid);
}

// A 2D target allocated opaque keeps two bits of alpha; a viewport turns
// its background transparent after its size and usage have allocated it.
// Half-transparent green drawn over the cleared target reads back half
// alpha through the target's texture in either order, by each blend mode
// that writes the drawn alpha on a transparent target.
TEST_F(GLRenderTargetTest, TargetTurnedTransparentAfterItsAllocationKeepsTheAlphaDrawn) {
	GL_TEST_REQUIRE_CONTEXT();
	typedef RasterizerStorage S;
	ShaderTypes *types = ShaderTypes::get_singleton() ? nullptr : memnew(ShaderTypes);
	const struct {
		bool transparent_after_allocation;
		const char *render_mode; // none: the default canvas program (mix)
		Color read;
	} cases[] = {
		{ false, nullptr, Color(0, 0.5, 0, 0.5) },
		{ true, nullptr, Color(0, 0.5, 0, 0.5) },
		{ true, "blend_premul_alpha", Color(0, 1, 0, 0.5) },
		{ true, "blend_disabled", Color(0, 1, 0, 0.5) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(std::string(c.render_mode ? c.render_mode : "mix") + (c.transparent_after_allocation ? ", transparent after allocation" : ", transparent first"));
		const RID rid = c.transparent_after_allocation
				? make(8, 8, { { S::RENDER_TARGET_FLAG_NO_3D, true }, { S::RENDER_TARGET_FLAG_NO_3D_EFFECTS, true } })
				: make(8, 8, { { S::RENDER_TARGET_FLAG_TRANSPARENT, true }, { S::RENDER_TARGET_FLAG_NO_3D, true }, { S::RENDER_TARGET_FLAG_NO_3D_EFFECTS, true } });
		if (c.transparent_after_allocation) {
			storage->render_target_set_flag(rid, S::RENDER_TARGET_FLAG_TRANSPARENT, true);
		}
		driver->set_current_render_target(rid);
		driver->clear_render_target(Color(0, 0, 0, 0));
		Item *item = new_item();
		add_rect(item, Rect2(0, 0, 8, 8), Color(0, 1, 0, 0.5));
		RID shader, material;
		if (c.render_mode) {
			shader = storage->shader_create();
			storage->shader_set_code(shader, String("shader_type canvas_item;\nrender_mode ") + c.render_mode + ";\n");
			material = storage->material_create();
			storage->material_set_shader(material, shader);
			item->material = material;
		}
		draw_items({ item });
		Ref<Image> image = storage->texture_get_data(storage->render_target_get_texture(rid), 0);
		ASSERT_TRUE(image.is_valid());
		image->lock();
		const Color px = image->get_pixel(1, 1);
		image->unlock();
		EXPECT_NEAR(px.r, c.read.r, 1.5 / 255);
		EXPECT_NEAR(px.g, c.read.g, 1.5 / 255);
		EXPECT_NEAR(px.b, c.read.b, 1.5 / 255);
		EXPECT_NEAR(px.a, c.read.a, 1.5 / 255);
		driver->set_current_render_target(RID());
		storage->free(rid);
		if (c.render_mode) {
			storage->free(material);
			storage->free(shader);
		}
	}
	if (types) {
		memdelete(types);
	}
	EXPECT_EQ(errors->count(), 0u) << errors->last();
}

TEST_F(GLRenderTargetTest, ExternalTextureStandsInForTheOwnTextureAndStaysTheCallers) {
	GL_TEST_REQUIRE_CONTEXT();
	const GLFunctions &gl = GLLoader::gl;
	const RID rid = make(8, 8, { { RasterizerStorage::RENDER_TARGET_FLAG_NO_3D, true } });
	const RID own = storage->render_target_get_texture(rid);
	GLuint external = 0;
	gl.GenTextures(1, &external);
	gl.BindTexture(GL_TEXTURE_2D, external);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	gl.BindTexture(GL_TEXTURE_2D, 0);

	storage->render_target_set_external_texture(rid, external);
	const RID shown = storage->render_target_get_texture(rid);
	EXPECT_NE(shown, own);
	EXPECT_TRUE(storage->texture_owner.owns(shown));
	EXPECT_EQ(storage->texture_get_width(shown), 8u);
	EXPECT_NE(rt(rid)->external.fbo, 0u);
	// Setting it again keeps the framebuffer and the record.
	const GLuint fbo = rt(rid)->external.fbo;
	storage->render_target_set_external_texture(rid, external);
	EXPECT_EQ(rt(rid)->external.fbo, fbo);
	EXPECT_EQ(storage->render_target_get_texture(rid), shown);

	storage->render_target_set_external_texture(rid, 0);
	EXPECT_EQ(storage->render_target_get_texture(rid), own);
	EXPECT_FALSE(storage->texture_owner.owns(shown));
	EXPECT_EQ(gl.IsTexture(external), GL_TRUE);

	// Freeing the target frees its own texture record too, and the external
	// texture's GL object survives that as well.
	storage->render_target_set_external_texture(rid, external);
	storage->free(rid);
	EXPECT_FALSE(storage->texture_owner.owns(own));
	EXPECT_EQ(gl.IsTexture(external), GL_TRUE);
	gl.DeleteTextures(1, &external);
	EXPECT_EQ(errors->count(), 0u);
}

// With an external texture, a 3D view draws into the external framebuffer;
// the 2D drawn after it must land there too, and the window shows that
// framebuffer: the 3D picture under the 2D overlay.
TEST_F(GLRenderTargetTest, AfterAThreeDimensionalViewTheExternalFramebufferTakesTheTwoDimensionalOverlayAndReachesTheWindow) {
	GL_TEST_REQUIRE_CONTEXT();
	const GLFunctions &gl = GLLoader::gl;
	const RID rid = make(4, 4);
	GLuint external = 0;
	gl.GenTextures(1, &external);
	gl.BindTexture(GL_TEXTURE_2D, external);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	storage->render_target_set_external_texture(rid, external);
	const GLuint external_fbo = rt(rid)->external.fbo;
	ASSERT_NE(external_fbo, 0u);

	struct Case {
		bool drawn_3d;
		GLuint (*expected)(const RT *);
	};
	const Case cases[] = {
		{ false, [](const RT *p_rt) { return p_rt->fbo; } },
		{ true, [](const RT *p_rt) { return p_rt->external.fbo; } },
	};
	for (const Case &c : cases) {
		driver->set_current_render_target(rid);
		driver->restore_render_target(c.drawn_3d);
		GLint bound = 0;
		gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
		EXPECT_EQ(GLuint(bound), c.expected(rt(rid))) << "3D drawn: " << c.drawn_3d;
		driver->set_current_render_target(RID());
	}

	// The 3D view's picture (red), then a green 2D rect over the top half.
	driver->set_current_render_target(rid);
	gl.BindFramebuffer(GL_FRAMEBUFFER, external_fbo);
	gl.ClearColor(1, 0, 0, 1);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	driver->restore_render_target(true);
	RasterizerCanvas::Item *item = new_item();
	add_rect(item, Rect2(0, 0, 4, 2), Color(0, 1, 0, 1));
	draw_items({ item });
	driver->blit_render_target_to_screen(rid, Rect2(0, 0, 4, 4));
	driver->end_frame(false);
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	gl.ReadBuffer(GL_BACK);
	const int h = GLTestContext::window_height();
	uint8_t top[4], bottom[4];
	gl.ReadPixels(1, h - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, top);
	gl.ReadPixels(1, h - 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bottom);
	EXPECT_TRUE(pixel_near({ top[0], top[1], top[2], 255 }, { 0, 255, 0, 255 }, 0));
	EXPECT_TRUE(pixel_near({ bottom[0], bottom[1], bottom[2], 255 }, { 255, 0, 0, 255 }, 0));

	storage->free(rid);
	gl.DeleteTextures(1, &external);
	EXPECT_EQ(errors->count(), 0u);
}

} // namespace QV_TEST_UNIT
