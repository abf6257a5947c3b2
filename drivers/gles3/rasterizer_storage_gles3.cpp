#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "drivers/gles_common/gl_objects.h"

#include "core/config/project_settings.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/string/ustring.h"
#include "drivers/gles3/material_uniforms_gles3.h"
#include "drivers/gles_common/storage_texture_records.h"
#include "servers/visual/redoru_rezize_raster.h"

GLuint RasterizerStorageGLES3::system_fbo = 0;

#define GL_TEXTURE_MAX_ANISOTROPY_EXT 0x84FE
#define GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT 0x84FF
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#ifndef GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT 0x8C4D
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT 0x8C4E
#define GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0x8C4F
#endif
#ifndef GL_TEXTURE_SRGB_DECODE_EXT
#define GL_TEXTURE_SRGB_DECODE_EXT 0x8A48
#define GL_DECODE_EXT 0x8A49
#define GL_SKIP_DECODE_EXT 0x8A4A
#endif
#define QV_GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0x8C00
#define QV_GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0x8C01
#define QV_GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0x8C02
#define QV_GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0x8C03
#define QV_GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT 0x8A54
#define QV_GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT 0x8A55
#define QV_GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT 0x8A56
#define QV_GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT 0x8A57
#define QV_GL_ETC1_RGB8_OES 0x8D64
#define QV_GL_COMPRESSED_R11_EAC 0x9270
#define QV_GL_COMPRESSED_SIGNED_R11_EAC 0x9271
#define QV_GL_COMPRESSED_RG11_EAC 0x9272
#define QV_GL_COMPRESSED_SIGNED_RG11_EAC 0x9273
#define QV_GL_COMPRESSED_RGB8_ETC2 0x9274
#define QV_GL_COMPRESSED_SRGB8_ETC2 0x9275
#define QV_GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2 0x9276
#define QV_GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2 0x9277
#define QV_GL_COMPRESSED_RGBA8_ETC2_EAC 0x9278
#define QV_GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC 0x9279

// ---- formats ----

// One row per image format. Single-channel and two-channel formats are
// swizzled to read as luminance (and alpha) the way the image class
// defines them. The packed 16-bit formats and RGBE9995 keep the image's
// bit order, which is GL's for these types, so bytes go up as they are.
// A compressed format whose capability is missing goes up decompressed.
namespace {
enum FormatNeeds {
	NEEDS_CORE, // in every 3.3 context
	NEEDS_S3TC,
	NEEDS_RGTC,
	NEEDS_BPTC,
	NEEDS_PVRTC,
	NEEDS_ETC,
	NEEDS_ETC2,
};
struct FormatRow {
	Image::Format format;
	GLenum internal_format;
	GLenum srgb_internal_format; // the sRGB form, 0 for none
	GLenum format_gl;
	GLenum type;
	int pixel_size; // bytes of one texel when read back; 0 for block-compressed formats
	FormatNeeds needs;
	bool srgb; // the format's bytes may be sRGB, so decoding is switched per texture
	GLint swizzle[4]; // what the sampler returns for r, g, b, a
};
#define QV_RGBA { GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA }
#define QV_RGB1 { GL_RED, GL_GREEN, GL_BLUE, GL_ONE }
#define QV_RG01 { GL_RED, GL_GREEN, GL_ZERO, GL_ONE }
#define QV_R001 { GL_RED, GL_ZERO, GL_ZERO, GL_ONE }
const FormatRow FORMAT_ROWS[] = {
	{ Image::FORMAT_L8, GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, 1, NEEDS_CORE, false, { GL_RED, GL_RED, GL_RED, GL_ONE } },
	{ Image::FORMAT_LA8, GL_RG8, 0, GL_RG, GL_UNSIGNED_BYTE, 2, NEEDS_CORE, false, { GL_RED, GL_RED, GL_RED, GL_GREEN } },
	{ Image::FORMAT_R8, GL_R8, 0, GL_RED, GL_UNSIGNED_BYTE, 1, NEEDS_CORE, false, QV_R001 },
	{ Image::FORMAT_RG8, GL_RG8, 0, GL_RG, GL_UNSIGNED_BYTE, 2, NEEDS_CORE, false, QV_RG01 },
	{ Image::FORMAT_RGB8, GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE, 3, NEEDS_CORE, true, QV_RGB1 },
	{ Image::FORMAT_RGBA8, GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, NEEDS_CORE, true, QV_RGBA },
	{ Image::FORMAT_RGBA4444, GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 2, NEEDS_CORE, false, QV_RGBA },
	{ Image::FORMAT_RGBA5551, GL_RGB5_A1, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 2, NEEDS_CORE, false, QV_RGBA },
	{ Image::FORMAT_RF, GL_R32F, 0, GL_RED, GL_FLOAT, 4, NEEDS_CORE, false, QV_R001 },
	{ Image::FORMAT_RGF, GL_RG32F, 0, GL_RG, GL_FLOAT, 8, NEEDS_CORE, false, QV_RG01 },
	{ Image::FORMAT_RGBF, GL_RGB32F, 0, GL_RGB, GL_FLOAT, 12, NEEDS_CORE, false, QV_RGB1 },
	{ Image::FORMAT_RGBAF, GL_RGBA32F, 0, GL_RGBA, GL_FLOAT, 16, NEEDS_CORE, false, QV_RGBA },
	{ Image::FORMAT_RH, GL_R16F, 0, GL_RED, GL_HALF_FLOAT, 2, NEEDS_CORE, false, QV_R001 },
	{ Image::FORMAT_RGH, GL_RG16F, 0, GL_RG, GL_HALF_FLOAT, 4, NEEDS_CORE, false, QV_RG01 },
	{ Image::FORMAT_RGBH, GL_RGB16F, 0, GL_RGB, GL_HALF_FLOAT, 6, NEEDS_CORE, false, QV_RGB1 },
	{ Image::FORMAT_RGBAH, GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT, 8, NEEDS_CORE, false, QV_RGBA },
	{ Image::FORMAT_RGBE9995, GL_RGB9_E5, 0, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 4, NEEDS_CORE, false, QV_RGB1 },
	{ Image::FORMAT_DXT1, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_S3TC, true, QV_RGBA },
	{ Image::FORMAT_DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_S3TC, true, QV_RGBA },
	{ Image::FORMAT_DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_S3TC, true, QV_RGBA },
	{ Image::FORMAT_RGTC_R, GL_COMPRESSED_RED_RGTC1, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_RGTC, false, QV_R001 },
	{ Image::FORMAT_RGTC_RG, GL_COMPRESSED_RG_RGTC2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_RGTC, false, QV_RG01 },
	{ Image::FORMAT_BPTC_RGBA, GL_COMPRESSED_RGBA_BPTC_UNORM, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_BPTC, true, QV_RGBA },
	{ Image::FORMAT_BPTC_RGBF, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, 0, GL_RGB, GL_FLOAT, 0, NEEDS_BPTC, false, QV_RGB1 },
	{ Image::FORMAT_BPTC_RGBFU, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, 0, GL_RGB, GL_FLOAT, 0, NEEDS_BPTC, false, QV_RGB1 },
	{ Image::FORMAT_PVRTC2, QV_GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, QV_GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_PVRTC, true, QV_RGBA },
	{ Image::FORMAT_PVRTC2A, QV_GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, QV_GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_PVRTC, true, QV_RGBA },
	{ Image::FORMAT_PVRTC4, QV_GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, QV_GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_PVRTC, true, QV_RGBA },
	{ Image::FORMAT_PVRTC4A, QV_GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, QV_GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_PVRTC, true, QV_RGBA },
	{ Image::FORMAT_ETC, QV_GL_ETC1_RGB8_OES, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_ETC, false, QV_RGBA },
	{ Image::FORMAT_ETC2_R11, QV_GL_COMPRESSED_R11_EAC, 0, GL_RED, GL_UNSIGNED_BYTE, 0, NEEDS_ETC2, false, QV_R001 },
	{ Image::FORMAT_ETC2_R11S, QV_GL_COMPRESSED_SIGNED_R11_EAC, 0, GL_RED, GL_UNSIGNED_BYTE, 0, NEEDS_ETC2, false, QV_R001 },
	{ Image::FORMAT_ETC2_RG11, QV_GL_COMPRESSED_RG11_EAC, 0, GL_RG, GL_UNSIGNED_BYTE, 0, NEEDS_ETC2, false, QV_RG01 },
	{ Image::FORMAT_ETC2_RG11S, QV_GL_COMPRESSED_SIGNED_RG11_EAC, 0, GL_RG, GL_UNSIGNED_BYTE, 0, NEEDS_ETC2, false, QV_RG01 },
	{ Image::FORMAT_ETC2_RGB8, QV_GL_COMPRESSED_RGB8_ETC2, QV_GL_COMPRESSED_SRGB8_ETC2, GL_RGB, GL_UNSIGNED_BYTE, 0, NEEDS_ETC2, true, QV_RGBA },
	{ Image::FORMAT_ETC2_RGBA8, QV_GL_COMPRESSED_RGBA8_ETC2_EAC, QV_GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_ETC2, true, QV_RGBA },
	{ Image::FORMAT_ETC2_RGB8A1, QV_GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, QV_GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, GL_RGBA, GL_UNSIGNED_BYTE, 0, NEEDS_ETC2, true, QV_RGBA },
};
#undef QV_RGBA
#undef QV_RGB1
#undef QV_RG01
#undef QV_R001

const FormatRow *_format_row(Image::Format p_format) {
	for (const FormatRow &row : FORMAT_ROWS) {
		if (row.format == p_format) {
			return &row;
		}
	}
	return nullptr;
}

// The GL target of a texture type; 0 for the kinds not kept here.
GLenum _texture_target(RedoruRezize::TextureType p_type) {
	switch (p_type) {
		case RedoruRezize::TEXTURE_TYPE_2D:
			return GL_TEXTURE_2D;
		case RedoruRezize::TEXTURE_TYPE_CUBEMAP:
			return GL_TEXTURE_CUBE_MAP;
		case RedoruRezize::TEXTURE_TYPE_2D_ARRAY:
			return GL_TEXTURE_2D_ARRAY;
		case RedoruRezize::TEXTURE_TYPE_3D:
			return GL_TEXTURE_3D;
		default:
			return 0;
	}
}
} // namespace

// The whole level chain of a 2D array or 3D texture (one level without
// mipmaps): an array keeps its layers at every level, a 3D texture halves
// its depth too.
void RasterizerStorageGLES3::_texture_allocate_levels(Texture *p_texture) {
	const GLFunctions &gl = GLLoader::gl;
	const bool is_3d = p_texture->target == GL_TEXTURE_3D;
	const bool mipmaps = p_texture->flags & RedoruRezize::TEXTURE_FLAG_MIPMAPS;
	int w = p_texture->width, h = p_texture->height, d = p_texture->depth;
	int level = 0;
	while (true) {
		if (w == 0 && h == 0 && !(is_3d && d > 0)) {
			break;
		}
		gl.TexImage3D(p_texture->target, level, p_texture->gl_internal_format_cache, MAX(w, 1), MAX(h, 1), MAX(d, 1), 0, p_texture->gl_format_cache, p_texture->gl_type_cache, nullptr);
		if (!mipmaps) {
			break;
		}
		w = MAX(w, 1) / 2;
		h = MAX(h, 1) / 2;
		if (is_3d) {
			d = MAX(d, 1) / 2;
		}
		if (w == 0 && h == 0 && (!is_3d || d == 0)) {
			break;
		}
		level++;
	}
	gl.TexParameteri(p_texture->target, GL_TEXTURE_BASE_LEVEL, 0);
	gl.TexParameteri(p_texture->target, GL_TEXTURE_MAX_LEVEL, level);
}

bool RasterizerStorageGLES3::get_format_info(Image::Format p_format, FormatInfo &r_info, uint32_t p_flags) const {
	// The translation of a texture's format, as its report names it.
	QV_REPORTS_AS("_get_gl_image_and_format");
	if (p_format >= Image::FORMAT_MAX) {
		// A value past the formats translates to nothing: said, and the
		// texture takes no GL format (no image can be uploaded into it,
		// since every image's format is a real one).
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed. Returning: Ref<Image>()");
		r_info = { 0, 0, 0, false, false };
		return true;
	}
	const FormatRow *row = _format_row(p_format);
	bool supported = row != nullptr;
	if (row) {
		switch (row->needs) {
			case NEEDS_CORE:
				break;
			case NEEDS_S3TC:
				supported = config.s3tc_supported;
				break;
			case NEEDS_RGTC:
				supported = config.rgtc_supported;
				break;
			case NEEDS_BPTC:
				supported = config.bptc_supported;
				break;
			case NEEDS_PVRTC:
				supported = config.pvrtc_supported;
				break;
			case NEEDS_ETC:
				supported = config.etc_supported;
				break;
			case NEEDS_ETC2:
				supported = config.etc2_supported;
				break;
		}
	}
	if (!supported) {
		return false;
	}
	r_info = { row->internal_format, row->format_gl, row->type, row->pixel_size == 0, row->srgb };
	if (row->srgb_internal_format && (config.srgb_decode_supported || (p_flags & RedoruRezize::TEXTURE_FLAG_CONVERT_TO_LINEAR))) {
		r_info.internal_format = row->srgb_internal_format;
	}
	return true;
}

// ---- set-up ----

// An 8×8 RGB texture of one colour with its levels, each given as what
// GL would make of the first (the same colour), which spares the first
// level generation at start-up; left bound.
static GLuint _make_solid_texture(const GLFunctions &gl, const uint8_t p_rgb[3]) {
	uint8_t texels[8 * 8 * 3];
	for (int i = 0; i < 8 * 8; i++) {
		memcpy(texels + i * 3, p_rgb, 3);
	}
	GLuint id = 0;
	gl.GenTextures(1, &id);
	gl.BindTexture(GL_TEXTURE_2D, id);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	for (int level = 0, side = 8; side > 0; level++, side /= 2) {
		gl.TexImage2D(GL_TEXTURE_2D, level, GL_RGB, side, side, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
	}
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
	return id;
}

GLuint RasterizerStorageGLES3::Resources::hint_texture(ShaderLanguage::ShaderNode::Uniform::Hint p_hint) const {
	typedef ShaderLanguage::ShaderNode::Uniform U;
	switch (p_hint) {
		case U::HINT_BLACK_ALBEDO:
		case U::HINT_BLACK:
			return black_tex;
		case U::HINT_NORMAL:
			return normal_tex;
		case U::HINT_ANISO:
			return anisotropy_tex;
		default:
			return white_tex;
	}
}

// White 3D (2×2×2, one level) and 2D-array (8×8, one layer, with its
// levels, given as for the 2D ones) textures; the targets are left unbound.
static GLuint _make_white_volume(const GLFunctions &gl) {
	uint8_t texels[2 * 2 * 2 * 3];
	memset(texels, 255, sizeof(texels));
	GLuint id = 0;
	gl.GenTextures(1, &id);
	gl.BindTexture(GL_TEXTURE_3D, id);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	gl.TexImage3D(GL_TEXTURE_3D, 0, GL_RGB, 2, 2, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, texels);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_BASE_LEVEL, 0);
	gl.TexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
	gl.BindTexture(GL_TEXTURE_3D, 0);
	return id;
}

static GLuint _make_white_array(const GLFunctions &gl) {
	uint8_t texels[8 * 8 * 3];
	memset(texels, 255, sizeof(texels));
	GLuint id = 0;
	gl.GenTextures(1, &id);
	gl.BindTexture(GL_TEXTURE_2D_ARRAY, id);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
	for (int level = 0, side = 8; side > 0; level++, side /= 2) {
		gl.TexImage3D(GL_TEXTURE_2D_ARRAY, level, GL_RGB, side, side, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
		gl.TexSubImage3D(GL_TEXTURE_2D_ARRAY, level, 0, 0, 0, side, side, 1, GL_RGB, GL_UNSIGNED_BYTE, texels);
	}
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
	gl.BindTexture(GL_TEXTURE_2D_ARRAY, 0);
	return id;
}

namespace {

// A setting the rendering server declares; p_default without it (tests, tools).
Variant storage_setting(const char *p_name, const Variant &p_default) {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	return settings && settings->has_setting(p_name) ? settings->get(p_name) : p_default;
}

} // namespace

bool RasterizerStorageGLES3::depth_prepass_allowed(const String &p_renderer, const String &p_disabled_for) {
	const Vector<String> names = p_disabled_for.split(",");
	for (int i = 0; i < names.size(); i++) {
		const String name = names[i].strip_edges();
		if (!name.empty() && p_renderer.findn(name) != -1) {
			return false;
		}
	}
	return true;
}

void RasterizerStorageGLES3::_read_project_config() {
	config.use_nearest_mip_filter = bool(storage_setting("rendering/quality/filters/use_nearest_mipmap_filter", false));
	config.use_texture_array_reflections = bool(storage_setting("rendering/quality/reflections/texture_array_reflections", true));
	// Off without the setting, as in tests and tools that declare none.
	config.use_depth_prepass = bool(storage_setting("rendering/quality/depth_prepass/enable", false)) &&
			depth_prepass_allowed(get_video_adapter_name(), String(storage_setting("rendering/quality/depth_prepass/disable_for_vendors", "")));
}

void RasterizerStorageGLES3::initialize() {
	const GLFunctions &gl = GLLoader::gl;
	gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &config.max_texture_size);
	config.use_rgba_2d_shadows = !config.framebuffer_float_supported;
	gl.GetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &config.max_texture_image_units);
	gl.GetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &config.max_3d_texture_size);
	gl.GetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &config.max_array_texture_layers);
	config.etc_supported = GLLoader::has_extension("GL_OES_compressed_ETC1_RGB8_texture");
	config.latc_supported = GLLoader::has_extension("GL_EXT_texture_compression_latc");
	config.bptc_supported = GLLoader::has_extension("GL_ARB_texture_compression_bptc");
	config.etc2_supported = false;
	config.s3tc_supported = config.rgtc_supported = true;
	config.pvrtc_supported = GLLoader::has_extension("GL_IMG_texture_compression_pvrtc");
	config.srgb_decode_supported = GLLoader::has_extension("GL_EXT_texture_sRGB_decode");
	config.support_anisotropic_filter = GLLoader::has_extension("GL_EXT_texture_filter_anisotropic");
	if (config.support_anisotropic_filter) {
		GLfloat max_level = 1;
		gl.GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &max_level);
		ProjectSettings *settings = ProjectSettings::get_singleton();
		const float wanted = settings && settings->has_setting("rendering/quality/filters/anisotropic_filter_level") ? float(int(settings->get("rendering/quality/filters/anisotropic_filter_level"))) : 4.0f;
		// Never below 1: GL refuses a smaller maximum anisotropy with
		// GL_INVALID_VALUE, so a setting of 0 would make every anisotropic
		// texture's sampler set-up an error.
		config.anisotropic_level = MIN(MAX(wanted, 1.0f), max_level);
	}

	const uint8_t white[3] = { 255, 255, 255 };
	const uint8_t black[3] = { 0, 0, 0 };
	const uint8_t normal[3] = { 128, 128, 255 };
	const uint8_t anisotropy[3] = { 255, 128, 0 };
	gl.ActiveTexture(GL_TEXTURE0);
	resources.white_tex = _make_solid_texture(gl, white);
	resources.black_tex = _make_solid_texture(gl, black);
	resources.normal_tex = _make_solid_texture(gl, normal);
	resources.anisotropy_tex = _make_solid_texture(gl, anisotropy);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	resources.white_tex_3d = _make_white_volume(gl);
	resources.white_tex_array = _make_white_array(gl);
	_make_quad();
	_make_blend_shape_buffers();
	frame.clear_color = Color(0, 0, 0, 1);

	// Only their tables now: each variant builds at its first bind.
	shaders.copy.init();
	shaders.blend_shapes.init();
	shaders.cubemap_filter.init();
	// Fewer filter samples for every radiance map when the project asks for speed.
	shaders.cubemap_filter.set_conditional(CubemapFilterShaderGLES3::LOW_QUALITY, !bool(storage_setting("rendering/quality/reflections/high_quality_ggx", true)));
	shaders.particles.init();
	// Filtering at a face's edge reads the neighbouring face, not the
	// edge texels repeated: a filtered cube map blends across its seams.
	gl.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
	_read_project_config();
}

void RasterizerStorageGLES3::_make_quad() {
	const GLFunctions &gl = GLLoader::gl;
	const float quad[16] = { -1, -1, 0, 0, -1, 1, 0, 1, 1, 1, 1, 1, 1, -1, 1, 0 }; // position, UV
	gl.GenBuffers(1, &resources.quad_vertex_buffer);
	gl.BindBuffer(GL_ARRAY_BUFFER, resources.quad_vertex_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
	gl.GenVertexArrays(1, &resources.quad_vertex_array);
	gl.BindVertexArray(resources.quad_vertex_array);
	gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
	gl.EnableVertexAttribArray(0);
	gl.VertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<const void *>(uintptr_t(8)));
	gl.EnableVertexAttribArray(4);
	gl.BindVertexArray(0);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
}

void RasterizerStorageGLES3::finalize() {
	const GLFunctions &gl = GLLoader::gl;
	GLuint ids[6] = { resources.white_tex, resources.black_tex, resources.normal_tex, resources.anisotropy_tex, resources.white_tex_3d, resources.white_tex_array };
	if (ids[0]) {
		gl.DeleteTextures(6, ids);
	}
	if (resources.quad_vertex_array) {
		gl.DeleteVertexArrays(1, &resources.quad_vertex_array);
		gl.DeleteBuffers(1, &resources.quad_vertex_buffer);
		gl.DeleteBuffers(2, resources.blend_shape_feedback_buffers);
		gl.DeleteVertexArrays(1, &resources.blend_shape_feedback_array);
	}
	resources = Resources();
	if (clear_probe.fbo) {
		gl.DeleteFramebuffers(1, &clear_probe.fbo);
		gl.DeleteTextures(1, &clear_probe.texture);
	}
	clear_probe = ClearProbe();
	shaders.copy.finalize();
	shaders.blend_shapes.finalize();
	shaders.cubemap_filter.finalize();
	shaders.particles.finalize();
}

Color RasterizerStorageGLES3::window_color_as_target_holds(const Color &p_color, GLenum p_internal_format, GLenum p_type) {
	const GLFunctions &gl = GLLoader::gl;
	GLint draw_fbo = 0, read_fbo = 0;
	gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
	gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
	if (!clear_probe.fbo) {
		gl.GenTextures(1, &clear_probe.texture);
		gl.GenFramebuffers(1, &clear_probe.fbo);
	}
	if (clear_probe.internal_format != p_internal_format) {
		// The probe stores the colour as the target does: a half-float
		// target rounds differently from an 8-bit one.
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(GL_TEXTURE_2D, clear_probe.texture);
		gl.TexImage2D(GL_TEXTURE_2D, 0, p_internal_format, 1, 1, 0, GL_RGBA, p_type, nullptr);
		gl.BindTexture(GL_TEXTURE_2D, 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, clear_probe.fbo);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, clear_probe.texture, 0);
		clear_probe.internal_format = p_internal_format;
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, clear_probe.fbo);
	gl.ClearColor(p_color.r, p_color.g, p_color.b, p_color.a);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	uint8_t bytes[4] = { 0, 0, 0, 0 };
	gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
	clear_probe.reads++;
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fbo));
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fbo));
	// A quarter above the byte: rounding to nearest and cutting both land on it.
	auto channel = [](uint8_t p_byte) { return p_byte == 255 ? 1.0f : (p_byte + 0.25f) / 255.0f; };
	return Color(channel(bytes[0]), channel(bytes[1]), channel(bytes[2]), channel(bytes[3]));
}

const Color &RasterizerStorageGLES3::render_target_window_color(RenderTarget *p_rt) {
	if (!p_rt->window_color_known || p_rt->window_color_of != p_rt->owed_color) {
		const Texture *texture = texture_owner.get_or_null(p_rt->texture);
		// Before its first size the target's texture names no GL image.
		const bool allocated = texture && texture->active && texture->tex_id;
		p_rt->window_color = window_color_as_target_holds(p_rt->owed_color, allocated ? texture->gl_internal_format_cache : GL_RGBA8, allocated ? texture->gl_type_cache : GL_UNSIGNED_BYTE);
		p_rt->window_color_of = p_rt->owed_color;
		p_rt->window_color_known = true;
	}
	return p_rt->window_color;
}

void RasterizerStorageGLES3::render_target_serve_frame_clear() {
	RenderTarget *rt = frame.current_rt;
	if (!rt) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	gl.BindFramebuffer(GL_FRAMEBUFFER, frame.draw_fbo);
	if (!frame.clear_pending || !rt->fbo) {
		return; // a target without pixels has nothing to clear (fbo 0 is the window)
	}
	frame.clear_pending = false;
	const Color &c = frame.clear_color;
	gl.Disable(GL_SCISSOR_TEST);
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	gl.ClearColor(c.r, c.g, c.b, rt->flags[RENDER_TARGET_FLAG_TRANSPARENT] ? c.a : 1.0f);
	gl.Clear(GL_COLOR_BUFFER_BIT);
}

RasterizerStorageGLES3::RasterizerStorageGLES3() {
	list_instances_of(RedoruRezize::INSTANCE_MESH, &mesh_owner);
	list_instances_of(RedoruRezize::INSTANCE_MULTIMESH, &multimesh_owner);
	list_instances_of(RedoruRezize::INSTANCE_PARTICLES, &particles_owner);
}

RasterizerStorageGLES3::~RasterizerStorageGLES3() {
	// Records still alive at the end lose their GL names with the context;
	// their RIDs are freed by the owners' own destructors. A work list still
	// holding records reports it when it goes (before the records, which go
	// with their owners) and lets go of them.
	//
	// Materials go before the shaders whose lists they are in; a shader's
	// list must be empty when it goes.
	shader_owner.for_each([](Shader *p_shader) {
		while (SelfList<Material> *e = p_shader->materials.first()) {
			e->self()->shader = nullptr;
			p_shader->materials.remove(e);
		}
	});
}

// ---- textures ----

RID RasterizerStorageGLES3::texture_create() {
	Texture *texture = texture_owner.create();
	GLLoader::gl.GenTextures(1, &texture->tex_id);
	return texture_owner.make_rid(texture);
}

void RasterizerStorageGLES3::_texture_apply_sampler(Texture *p_texture) {
	const GLFunctions &gl = GLLoader::gl;
	const GLenum target = p_texture->target;
	const uint32_t flags = p_texture->flags;
	const bool use_mipmaps = (flags & RedoruRezize::TEXTURE_FLAG_MIPMAPS) && p_texture->mipmaps_ready;
	const bool filter = flags & RedoruRezize::TEXTURE_FLAG_FILTER;
	GLenum min_filter = filter ? GL_LINEAR : GL_NEAREST;
	if (use_mipmaps) {
		static const GLenum mipmapped[2][2] = { { GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST_MIPMAP_NEAREST }, { GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_NEAREST } };
		min_filter = mipmapped[filter][config.use_nearest_mip_filter];
	}
	gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, min_filter);
	gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
	GLenum wrap = GL_CLAMP_TO_EDGE;
	if (target == GL_TEXTURE_CUBE_MAP) {
		// Cube faces meet at their edges: they never repeat.
	} else if (flags & RedoruRezize::TEXTURE_FLAG_MIRRORED_REPEAT) {
		wrap = GL_MIRRORED_REPEAT;
	} else if (flags & RedoruRezize::TEXTURE_FLAG_REPEAT) {
		wrap = GL_REPEAT;
	}
	// The wrap goes on the texture's own target: a 2D-array or 3D texture
	// never edits whatever 2D texture the unit also holds.
	gl.TexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
	gl.TexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
	if (config.support_anisotropic_filter) {
		const bool aniso = flags & RedoruRezize::TEXTURE_FLAG_ANISOTROPIC_FILTER;
		gl.TexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, aniso ? config.anisotropic_level : 1.0f);
	}
	if (config.srgb_decode_supported && p_texture->srgb_format) {
		// sRGB bytes read as they are unless the texture asks for linear values.
		p_texture->srgb_decode_on = flags & RedoruRezize::TEXTURE_FLAG_CONVERT_TO_LINEAR;
		gl.TexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, p_texture->srgb_decode_on ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
	}
}

void RasterizerStorageGLES3::texture_srgb_decode_on(Texture *p_texture) {
	if (!config.srgb_decode_supported || !p_texture->srgb_format || p_texture->srgb_decode_on) {
		return;
	}
	GLLoader::gl.TexParameteri(p_texture->target, GL_TEXTURE_SRGB_DECODE_EXT, GL_DECODE_EXT);
	p_texture->srgb_decode_on = true;
}

void RasterizerStorageGLES3::texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags) {
	// A streamed texture is replaced every frame: a mipmap chain would be
	// rebuilt with each upload.
	if (p_flags & RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING) {
		p_flags &= ~RedoruRezize::TEXTURE_FLAG_MIPMAPS;
	}
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	// A target's texture names the target's colour buffer, which the target
	// owns. Before the target has a size it names none: its storage would
	// go to GL's default texture, which every such record would share and
	// read back at its own size, past the end of what it reads into.
	ERR_FAIL_COND(texture->render_target && !texture->tex_id);
	if (p_type == RedoruRezize::TEXTURE_TYPE_EXTERNAL) {
		_texture_allocate_external(texture, p_width, p_height, p_depth_3d, p_format, p_flags);
		return;
	}
	// The size and kind are stored as asked: GL refuses storage it cannot
	// hold (no size, one past its limit, oblong cube faces, a compressed
	// volume), and the texture then holds none.
	FormatInfo info;
	bool decompress = false;
	if (!get_format_info(p_format, info, p_flags)) {
		// A compressed format this GPU cannot sample is kept decompressed.
		get_format_info(Image::FORMAT_RGBA8, info, p_flags);
		decompress = true;
	}
	const GLenum target = _texture_target(p_type);
	ERR_FAIL_COND_MSG(!target, "Only 2D, cube map, 2D array and 3D textures are kept by this renderer.");
	// Made again as another kind, a target's texture would need a new name:
	// the target's colour buffer would be deleted from under its
	// framebuffer, and the target's next clear would delete that name a
	// second time, when it may name another texture, whose image would go.
	ERR_FAIL_COND(texture->render_target && p_type != RedoruRezize::TEXTURE_TYPE_2D);
	const bool layered = target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_3D;
	// The layer count sizes the list of kept images, and it may come from a
	// file (a layered texture's header): past what GL can hold it would
	// only ask for an allocation that large.
	ERR_FAIL_COND(layered && p_depth_3d > (target == GL_TEXTURE_3D ? config.max_3d_texture_size : config.max_array_texture_layers));

	const GLFunctions &gl = GLLoader::gl;
	if (texture->active && texture->target != target) {
		// A GL name keeps the target it was first bound to: a new kind needs a new name.
		gl.DeleteTextures(1, &texture->tex_id);
		gl.GenTextures(1, &texture->tex_id);
	}
	texture->width = texture->alloc_width = p_width;
	texture->height = texture->alloc_height = p_height;
	texture->depth = texture->alloc_depth = p_depth_3d;
	texture->uploaded_layers = 0;
	texture->kept_images.resize(0);
	texture->kept_images.resize(target == GL_TEXTURE_CUBE_MAP ? 6 : (layered ? MAX(p_depth_3d, 0) : 1));
	texture->format = p_format;
	texture->type = p_type;
	texture->flags = p_flags;
	texture->target = target;
	texture->gl_internal_format_cache = info.internal_format;
	texture->gl_format_cache = info.format;
	texture->gl_type_cache = info.type;
	texture->compressed = info.compressed;
	texture->decompress = decompress;
	texture->srgb_format = info.srgb;
	texture->srgb_decode_on = false;
	texture->mipmaps_ready = false;
	texture->mipmaps_owed = false;
	texture->mipmaps = 1;
	texture->data_size = 0;

	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(target, texture->tex_id);
	// A 2D texture or cube map gets its storage with its data, except that a
	// streamed 2D texture reserves its first level now, for its uploads to
	// replace in place. (A cube map takes no 2D image on its own target.)
	if (!info.format) {
		// No GL format to make storage in (a format value past the formats).
	} else if (layered) {
		_texture_allocate_levels(texture);
	} else if (target == GL_TEXTURE_2D && (p_flags & RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING)) {
		gl.TexImage2D(GL_TEXTURE_2D, 0, info.internal_format, p_width, p_height, 0, info.format, info.type, nullptr);
	}
	if (const FormatRow *row = _format_row(_texture_stored_format(texture))) {
		gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_R, row->swizzle[0]);
		gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_G, row->swizzle[1]);
		gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_B, row->swizzle[2]);
		gl.TexParameteri(target, GL_TEXTURE_SWIZZLE_A, row->swizzle[3]);
	}
	_texture_apply_sampler(texture);
	texture->active = true;
}

// An external texture's contents come from outside the driver, through the
// GL name texture_get_texid gives: the record only samples it, linearly and
// clamped, on the 2D target.
void RasterizerStorageGLES3::_texture_allocate_external(Texture *p_texture, int p_width, int p_height, int p_depth, Image::Format p_format, uint32_t p_flags) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_texture->active && p_texture->target != GL_TEXTURE_2D) {
		// A GL name keeps the target it was first bound to.
		gl.DeleteTextures(1, &p_texture->tex_id);
		gl.GenTextures(1, &p_texture->tex_id);
	}
	p_texture->width = p_texture->alloc_width = p_width;
	p_texture->height = p_texture->alloc_height = p_height;
	p_texture->depth = p_texture->alloc_depth = p_depth;
	p_texture->uploaded_layers = 0;
	p_texture->format = p_format;
	p_texture->flags = p_flags;
	p_texture->type = RedoruRezize::TEXTURE_TYPE_EXTERNAL;
	p_texture->target = GL_TEXTURE_2D;
	p_texture->kept_images.resize(0);
	gl_texture_external_setup(p_texture->tex_id);
	p_texture->active = true;
}

// The one place that reads an image: its size, format and bytes.
void RasterizerStorageGLES3::texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_FAIL_COND(!texture->active);
	ERR_FAIL_COND(texture->render_target);
	ERR_FAIL_COND(p_image.is_null()); // before its format is read
	ERR_FAIL_COND(texture->format != p_image->get_format());
	ERR_FAIL_COND(texture->type == RedoruRezize::TEXTURE_TYPE_EXTERNAL);
	if (config.keep_images && !(texture->flags & RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING) && p_layer >= 0 && p_layer < texture->kept_images.size()) {
		texture->kept_images.write[p_layer] = p_image;
	}
	// What goes up: the image, or its decompressed copy.
	const Ref<Image> image = texture->decompress ? _texture_decompressed(p_image) : p_image;
	if (image->is_compressed() && texture->decompress) {
		return; // no decoder knows the format (said); its blocks cannot go up as RGBA8
	}
	if (config.shrink_textures_x2 && texture->target == GL_TEXTURE_2D && (p_image->has_mipmaps() || !p_image->is_compressed()) && !(texture->flags & RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING)) {
		// Only 2D textures: each upload halves the size again. A cube map's
		// faces would come out of different sizes (the second face half the
		// first), which leaves the cube map incomplete, sampled as black;
		// a layer of an array or a volume, written into the storage made
		// whole at allocation, would fill only its corner (a quarter of it
		// at the first layer, less at each later one), the rest keeping
		// what it held.
		_texture_shrink_x2(texture, image);
	}
	if (texture->target == GL_TEXTURE_CUBE_MAP) {
		ERR_FAIL_INDEX(p_layer, 6);
	}
	if (image->empty()) {
		// An image without data has no bytes to open for reading.
		texture->data_size = 0;
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!read.ptr()\" is true.");
		return;
	}
	if (texture->target != GL_TEXTURE_2D) {
		_texture_set_layer(texture, image, p_layer);
		return;
	}

	const GLFunctions &gl = GLLoader::gl;
	const int w = image->get_width();
	const int h = image->get_height();
	const PoolVector<uint8_t> data = image->get_data();
	PoolVector<uint8_t>::Read bytes = data.read();
	// An image that brings its own levels keeps them (an artist's or a
	// compressor's mipmaps are not the box filter GL would make); without
	// the mipmaps flag only its first level goes up.
	const bool mipmapped = texture->flags & RedoruRezize::TEXTURE_FLAG_MIPMAPS;
	const int levels = mipmapped && image->has_mipmaps() ? image->get_mipmap_count() + 1 : 1;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_2D, texture->tex_id);
	// Rows of texels are packed tight; compressed blocks ignore the
	// alignment. It is left as set: every upload sets its own first.
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, texture->compressed ? 4 : 1);
	uint64_t uploaded = 0;
	for (int i = 0; i < levels; i++) {
		int offset = 0, size = 0;
		image->get_mipmap_offset_and_size(i, offset, size);
		// GL halves each side down to 1, whatever block a format packs.
		const int lw = MAX(1, w >> i), lh = MAX(1, h >> i);
		const uint8_t *level = bytes.ptr() + offset;
		if (texture->compressed) {
			gl.CompressedTexImage2D(GL_TEXTURE_2D, i, texture->gl_internal_format_cache, lw, lh, 0, GLsizei(size), level);
		} else if (texture->flags & RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING) {
			// Into the storage the allocation reserved.
			gl.TexSubImage2D(GL_TEXTURE_2D, i, 0, 0, lw, lh, texture->gl_format_cache, texture->gl_type_cache, level);
		} else {
			gl.TexImage2D(GL_TEXTURE_2D, i, texture->gl_internal_format_cache, lw, lh, 0, texture->gl_format_cache, texture->gl_type_cache, level);
		}
		uploaded += uint64_t(size);
	}
	// The level now has the image's size, which may differ from the
	// allocated one (an image of another size, or one a shrink left as it
	// was); the record keeps the allocated size, which partial uploads and
	// later shrinks go by. A read-back takes GL's own size of the level.
	_texture_count_upload(texture, uploaded, p_layer);
	texture->data_size = uint64_t(data.size());
	texture->mipmaps = levels;
	texture->mipmaps_owed = false;
	if (levels > 1) {
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);
		texture->mipmaps_ready = true;
	} else if (mipmapped && !texture->compressed) {
		// A chain cut short by an earlier upload's level count grows back.
		// GL makes the levels when the texture is first drawn (or written
		// in part, or handed out by name), not here: their first making
		// compiles the driver's own blit programs, which on a software
		// rasteriser costs more than the rest of start-up, and a texture
		// that is never drawn (the default theme's font, in a game with
		// fonts of its own) never needs them. Level 0 stays as uploaded
		// until then, so the levels come out as they would have here.
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
		texture->mipmaps_owed = true;
		texture->mipmaps_ready = true;
	} else {
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
		texture->mipmaps_ready = false;
	}
	_texture_apply_sampler(texture);
}

// One layer of a cube map, 2D array or 3D texture, at the image's own
// size: a cube face takes that size (as a 2D texture does), an array layer
// or a volume slice is written into the storage made at allocation, from
// its corner (GL refuses one larger than that storage). A cube face or an
// array layer keeps the levels its image brings, as a 2D texture does. A
// 3D texture's level i holds depth >> i slices, each blending 2^i slices
// of level 0: a slice's own levels cannot give them, and written per slice
// they would land in the wrong slice (level 1, slice k holding slice k's
// image where slices 2k and 2k + 1 belong) or past the level's depth,
// which GL refuses and reports. So a slice that brings levels has GL make
// the volume's levels from the first levels of all slices.
void RasterizerStorageGLES3::_texture_set_layer(Texture *p_texture, const Ref<Image> &p_image, int p_layer) {
	// (A cube face was checked against the six; a layer the storage lacks
	// is GL's to refuse.)
	const bool cube = p_texture->target == GL_TEXTURE_CUBE_MAP;
	const GLFunctions &gl = GLLoader::gl;
	const PoolVector<uint8_t> data = p_image->get_data();
	PoolVector<uint8_t>::Read bytes = data.read();
	const bool mipmapped = p_texture->flags & RedoruRezize::TEXTURE_FLAG_MIPMAPS;
	const bool own_levels = mipmapped && p_image->has_mipmaps() && p_texture->target != GL_TEXTURE_3D;
	const int levels = own_levels ? p_image->get_mipmap_count() + 1 : 1;
	const int w = p_image->get_width(), h = p_image->get_height();
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(p_texture->target, p_texture->tex_id);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, p_texture->compressed ? 4 : 1);
	uint64_t uploaded = 0;
	for (int i = 0; i < levels; i++) {
		int offset = 0, size = 0;
		p_image->get_mipmap_offset_and_size(i, offset, size);
		uploaded += uint64_t(size);
		const int lw = MAX(1, w >> i), lh = MAX(1, h >> i);
		const uint8_t *level = bytes.ptr() + offset;
		if (p_texture->compressed && cube) {
			gl.CompressedTexImage2D(gl_cube_face_targets[p_layer], i, p_texture->gl_internal_format_cache, lw, lh, 0, GLsizei(size), level);
		} else if (p_texture->compressed) {
			gl.CompressedTexSubImage3D(p_texture->target, i, 0, 0, p_layer, lw, lh, 1, p_texture->gl_internal_format_cache, GLsizei(size), level);
		} else if (cube) {
			// Each level made anew at the image's size (an earlier image
			// of the face may have left another).
			gl.TexImage2D(gl_cube_face_targets[p_layer], i, p_texture->gl_internal_format_cache, lw, lh, 0, p_texture->gl_format_cache, p_texture->gl_type_cache, level);
		} else {
			gl.TexSubImage3D(p_texture->target, i, 0, 0, p_layer, lw, lh, 1, p_texture->gl_format_cache, p_texture->gl_type_cache, level);
		}
	}
	_texture_count_upload(p_texture, uploaded, p_layer);
	p_texture->data_size = uint64_t(data.size());
	p_texture->mipmaps = levels;
	p_texture->mipmaps_owed = false;
	// GL makes the levels of a cube map once all six faces are there, and
	// those of a volume whose slice brought levels (above). A layer of one
	// level is sampled from that level alone.
	const bool one_level = mipmapped && !p_texture->compressed && levels == 1;
	const bool generated = one_level && (cube ? p_texture->uploaded_layers == 0x3F : p_texture->target == GL_TEXTURE_3D && p_image->has_mipmaps());
	if (levels > 1) {
		gl.TexParameteri(p_texture->target, GL_TEXTURE_BASE_LEVEL, 0);
		gl.TexParameteri(p_texture->target, GL_TEXTURE_MAX_LEVEL, levels - 1);
		p_texture->mipmaps_ready = true;
	} else if (generated) {
		// The faces before the sixth, or a slice of one level, closed the
		// level range.
		gl.TexParameteri(p_texture->target, GL_TEXTURE_MAX_LEVEL, 1000);
		gl.GenerateMipmap(p_texture->target);
		p_texture->mipmaps_ready = true;
	} else if (mipmapped) {
		gl.TexParameteri(p_texture->target, GL_TEXTURE_BASE_LEVEL, 0);
		gl.TexParameteri(p_texture->target, GL_TEXTURE_MAX_LEVEL, 0);
		p_texture->mipmaps_ready = false;
	}
	_texture_apply_sampler(p_texture);
}

// What an upload counts: the bytes of its levels for each allocated layer
// (one at least), in place of what the texture counted before.
void RasterizerStorageGLES3::_texture_count_upload(Texture *p_texture, uint64_t p_bytes, int p_layer) {
	info.texture_memory -= p_texture->total_data_size;
	p_texture->total_data_size = p_bytes * uint64_t(MAX(p_texture->alloc_depth, 1));
	info.texture_memory += p_texture->total_data_size;
	if (p_layer >= 0 && p_layer < 16) {
		p_texture->uploaded_layers |= uint16_t(1u << p_layer);
	}
}

Ref<Image> RasterizerStorageGLES3::texture_get_data(RID p_texture, int p_layer) const {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND_V(!texture, Ref<Image>());
	ERR_FAIL_COND_V(!texture->active, Ref<Image>());
	// Storage that was never given an image holds nothing to read (its
	// zeros are GL's); a target's texture holds what was drawn.
	ERR_FAIL_COND_V(texture->data_size == 0 && !texture->render_target, Ref<Image>());
	const bool cube = texture->target == GL_TEXTURE_CUBE_MAP;
	if (texture->target != GL_TEXTURE_2D) {
		if (cube) {
			// A face past the sixth has no target to read from.
			ERR_FAIL_INDEX_V(p_layer, 6, Ref<Image>());
		} else if (p_layer < 0 || p_layer >= texture->depth) {
			// The record's depth is the allocated one.
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, p_layer, texture->depth, "p_layer", "texture->alloc_depth");
			return Ref<Image>();
		}
		if (cube && p_layer < texture->kept_images.size() && texture->kept_images[p_layer].is_valid()) {
			return texture->kept_images[p_layer];
		}
		if (!cube) {
			return _texture_get_layer(texture, p_layer);
		}
	}
	if (texture->render_target) {
		render_target_serve_owed_clear(texture->render_target);
	}
	// In the texture's own format, as GL is asked for it: a target's colour
	// buffer as the target stores it (half floats for an HDR target), a
	// cube face as its format's row gives it.
	const Image::Format format = _texture_stored_format(texture);
	const FormatRow *row = _format_row(format);
	const GLenum gl_format = !cube && texture->gl_format_cache ? texture->gl_format_cache : row->format_gl;
	const GLenum gl_type = !cube && texture->gl_type_cache ? texture->gl_type_cache : row->type;
	// The rows come as GL stores them, first row first: a target drawn
	// with its vertical flip on holds canvas row y in that row y, one drawn
	// without it holds the canvas bottom row first. Every level the last
	// upload brought comes back with it.
	PoolVector<uint8_t> data;
	int w = 0, h = 0;
	bool mipmaps = false;
	_texture_read_levels(texture, cube ? gl_cube_face_targets[p_layer] : GL_TEXTURE_2D, format, gl_format, gl_type, texture->render_target ? 1 : texture->mipmaps, data, w, h, mipmaps);
	if (!cube && texture->gl_internal_format_cache == GL_RGB10_A2) {
		// Ten bits a channel (two of alpha) come as one word a pixel: the
		// top eight of each make the RGBA8 bytes.
		PoolVector<uint8_t>::Write bytes = data.write();
		uint8_t *px = bytes.ptr();
		for (int i = 0; i < data.size() / 4; i++) {
			uint32_t word;
			memcpy(&word, px + i * 4, 4);
			px[i * 4 + 0] = uint8_t((word >> 2) & 0xFF);
			px[i * 4 + 1] = uint8_t((word >> 12) & 0xFF);
			px[i * 4 + 2] = uint8_t((word >> 22) & 0xFF);
			px[i * 4 + 3] = uint8_t((word >> 30) * 85);
		}
	}
	Ref<Image> image;
	image.instance();
	image->create(w, h, mipmaps, format, data);
	return image;
}

// A copy of a compressed image decompressed and converted to RGBA8; the
// copy stays compressed, and that is said, when no decoder knows the
// format (the caller's image is never changed).
Ref<Image> RasterizerStorageGLES3::_texture_decompressed(const Ref<Image> &p_image) {
	// Part of the format translation, as its report names it.
	QV_REPORTS_AS("_get_gl_image_and_format");
	Ref<Image> image = p_image->duplicate();
	image->decompress();
	ERR_FAIL_COND_V(image->is_compressed(), image);
	image->convert(Image::FORMAT_RGBA8);
	return image;
}

// Halves the allocated size of a texture (each call halves it again) and
// brings the image to it: shrunk when it is twice that size, resized when
// it is an 8-bit format, else left at its own size. The image is changed
// in place, as the caller gave it.
void RasterizerStorageGLES3::_texture_shrink_x2(Texture *p_texture, const Ref<Image> &p_image) {
	p_texture->alloc_width = MAX(1, p_texture->alloc_width / 2);
	p_texture->alloc_height = MAX(1, p_texture->alloc_height / 2);
	if (p_image->get_width() / 2 == p_texture->alloc_width && p_image->get_height() / 2 == p_texture->alloc_height) {
		p_image->shrink_x2();
	} else if (p_image->get_format() <= Image::FORMAT_RGBA8) {
		p_image->resize(p_texture->alloc_width, p_texture->alloc_height, Image::INTERPOLATE_BILINEAR);
	}
}

void RasterizerStorageGLES3::texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int src_x, int src_y, int src_w, int src_h, int dst_x, int dst_y, int p_dst_mip, int p_layer) {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_FAIL_COND(!texture->active);
	ERR_FAIL_COND(texture->render_target);
	ERR_FAIL_COND(p_image.is_null());
	ERR_FAIL_COND(texture->format != p_image->get_format());
	ERR_FAIL_COND(src_w <= 0 || src_h <= 0);
	ERR_FAIL_COND(src_x < 0 || src_y < 0 || src_x + src_w > p_image->get_width() || src_y + src_h > p_image->get_height());
	ERR_FAIL_COND(dst_x < 0 || dst_y < 0 || dst_x + src_w > texture->alloc_width || dst_y + src_h > texture->alloc_height);
	ERR_FAIL_COND(p_dst_mip < 0 || p_dst_mip >= texture->mipmaps);
	ERR_FAIL_COND(texture->type == RedoruRezize::TEXTURE_TYPE_EXTERNAL);
	const bool cube = texture->target == GL_TEXTURE_CUBE_MAP;
	if (cube) {
		ERR_FAIL_INDEX(p_layer, 6);
	}
	// The whole image goes as it is; a part of it is cut out first (of
	// the decompressed copy where the GPU lacks the format).
	Ref<Image> source = p_image;
	if (texture->decompress) {
		source = _texture_decompressed(p_image);
		if (source->is_compressed()) {
			return; // as in texture_set_data
		}
	}
	if (src_x != 0 || src_y != 0 || src_w != p_image->get_width() || src_h != p_image->get_height()) {
		source = source->get_rect(Rect2(src_x, src_y, src_w, src_h));
	}
	const PoolVector<uint8_t> data = source->get_data();
	PoolVector<uint8_t>::Read bytes = data.read();
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	// The levels come from the level 0 of the upload, not from this write.
	_texture_make_owed_levels(texture);
	gl.BindTexture(texture->target, texture->tex_id);
	gl.PixelStorei(GL_UNPACK_ALIGNMENT, texture->compressed ? 4 : 1);
	if (texture->target == GL_TEXTURE_2D || cube) {
		const GLenum target = cube ? gl_cube_face_targets[p_layer] : GL_TEXTURE_2D;
		if (texture->compressed) {
			gl.CompressedTexSubImage2D(target, p_dst_mip, dst_x, dst_y, src_w, src_h, texture->gl_internal_format_cache, GLsizei(data.size()), bytes.ptr());
		} else {
			gl.TexSubImage2D(target, p_dst_mip, dst_x, dst_y, src_w, src_h, texture->gl_format_cache, texture->gl_type_cache, bytes.ptr());
		}
	} else if (texture->compressed) {
		gl.CompressedTexSubImage3D(texture->target, p_dst_mip, dst_x, dst_y, p_layer, src_w, src_h, 1, texture->gl_internal_format_cache, GLsizei(data.size()), bytes.ptr());
	} else {
		gl.TexSubImage3D(texture->target, p_dst_mip, dst_x, dst_y, p_layer, src_w, src_h, 1, texture->gl_format_cache, texture->gl_type_cache, bytes.ptr());
	}
	gl.TexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, (texture->flags & RedoruRezize::TEXTURE_FLAG_FILTER) ? GL_LINEAR : GL_NEAREST);
}

// One image of a texture as GL holds it, read level by level: a 2D
// texture's (p_image_target GL_TEXTURE_2D) or a cube face (its face
// target), compressed ones as their blocks. Its size is GL's, the size of
// the image last uploaded to it, which need not be the allocated one (an
// image of another size goes up at its own): read at the allocated size, a
// larger level would be written past the buffer, and a smaller one would
// come back as an image of the wrong size. Its levels are read while they
// continue that size's chain, up to p_max_levels (a level left from an
// earlier, larger image would not fit the image made here). One that holds
// nothing reads as zeros of the allocated size.
void RasterizerStorageGLES3::_texture_read_levels(const Texture *p_texture, GLenum p_image_target, Image::Format p_format, GLenum p_gl_format, GLenum p_gl_type, int p_max_levels, PoolVector<uint8_t> &r_data, int &r_width, int &r_height, bool &r_mipmaps) const {
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(p_texture->target, p_texture->tex_id);
	auto level_size = [&](int p_level, GLint &r_w, GLint &r_h, GLint &r_bytes) {
		r_w = r_h = r_bytes = 0;
		gl.GetTexLevelParameteriv(p_image_target, p_level, GL_TEXTURE_WIDTH, &r_w);
		gl.GetTexLevelParameteriv(p_image_target, p_level, GL_TEXTURE_HEIGHT, &r_h);
		if (p_texture->compressed && r_w > 0) {
			gl.GetTexLevelParameteriv(p_image_target, p_level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &r_bytes);
		}
	};
	GLint gw = 0, gh = 0, gbytes = 0;
	level_size(0, gw, gh, gbytes);
	const bool held = gw > 0 && gh > 0;
	const int w = held ? gw : p_texture->alloc_width, h = held ? gh : p_texture->alloc_height;
	int levels = 0;
	if (held) {
		const int chain = Image::get_image_required_mipmaps(w, h, p_format) + 1;
		for (int i = 0; i < MIN(p_max_levels, chain); i++) {
			int chain_levels = 0;
			const int offset = i == 0 ? 0 : Image::_get_dst_image_size(w, h, p_format, chain_levels, i - 1);
			const int end = Image::_get_dst_image_size(w, h, p_format, chain_levels, i);
			level_size(i, gw, gh, gbytes);
			const bool fits = p_texture->compressed ? gbytes == end - offset : (gw == MAX(1, w >> i) && gh == MAX(1, h >> i));
			if (!fits) {
				break;
			}
			levels = i + 1;
		}
	}
	const bool mipmaps = levels > 1;
	r_data.resize(Image::get_image_data_size(w, h, p_format, mipmaps));
	PoolVector<uint8_t>::Write bytes = r_data.write();
	memset(bytes.ptr(), 0, r_data.size());
	gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
	gl.PixelStorei(GL_PACK_ALIGNMENT, p_texture->compressed ? 4 : 1);
	for (int i = 0; i < levels; i++) {
		int chain = 0;
		const int offset = i == 0 ? 0 : Image::_get_dst_image_size(w, h, p_format, chain, i - 1);
		if (p_texture->compressed) {
			gl.GetCompressedTexImage(p_image_target, i, bytes.ptr() + offset);
		} else {
			gl.GetTexImage(p_image_target, i, p_gl_format, p_gl_type, bytes.ptr() + offset);
		}
	}
	r_width = w;
	r_height = h;
	r_mipmaps = mipmaps;
}

// A layer of a 2D array or a slice of a 3D texture. GL reads a whole array
// or volume at once: the layer is taken out of it. Read as stored, not
// drawn through an 8-bit framebuffer with the sRGB curve, which would hand
// back other data than was set (a float layer of 0.5 reading 0.74, an
// 8-bit one curved as well): every layer comes back as it was set; a
// compressed one as GL decompresses it, RGBA8. The size read is the storage's as GL holds it:
// the texture's, unless GL refused the allocation (a size, layer count or
// kind it cannot hold), when it is what an earlier allocation left, or
// nothing; a layer the storage does not hold reads as no image.
Ref<Image> RasterizerStorageGLES3::_texture_get_layer(const Texture *p_texture, int p_layer) const {
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(p_texture->target, p_texture->tex_id);
	GLint w = 0, h = 0, d = 0;
	gl.GetTexLevelParameteriv(p_texture->target, 0, GL_TEXTURE_WIDTH, &w);
	gl.GetTexLevelParameteriv(p_texture->target, 0, GL_TEXTURE_HEIGHT, &h);
	gl.GetTexLevelParameteriv(p_texture->target, 0, GL_TEXTURE_DEPTH, &d);
	const Image::Format format = p_texture->compressed ? Image::FORMAT_RGBA8 : _texture_stored_format(p_texture);
	const FormatRow *row = _format_row(format);
	const uint64_t layer_bytes = uint64_t(MAX(w, 0)) * uint64_t(MAX(h, 0)) * uint64_t(row->pixel_size);
	// (An image holds at most 2 GiB.)
	if (!layer_bytes || p_layer >= d || layer_bytes > uint64_t(INT32_MAX)) {
		return Ref<Image>();
	}
	LocalVector<uint8_t, uint64_t> all;
	all.resize(layer_bytes * uint64_t(d));
	gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
	// A layer read through a framebuffer would set no alignment: the
	// caller's is given back.
	GLint caller_alignment = 4;
	gl.GetIntegerv(GL_PACK_ALIGNMENT, &caller_alignment);
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.GetTexImage(p_texture->target, 0, row->format_gl, row->type, all.ptr());
	gl.PixelStorei(GL_PACK_ALIGNMENT, caller_alignment);
	PoolVector<uint8_t> data;
	data.resize(int(layer_bytes));
	memcpy(data.write().ptr(), all.ptr() + uint64_t(p_layer) * layer_bytes, size_t(layer_bytes));
	Ref<Image> image;
	image.instance();
	image->create(w, h, false, format, data);
	return image;
}

void RasterizerStorageGLES3::texture_set_flags(RID p_texture, uint32_t p_flags) {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	if (texture->render_target) {
		// A target's texture keeps its sampling; only filtering may change.
		p_flags &= RedoruRezize::TEXTURE_FLAG_FILTER;
	}
	const bool had_mipmaps = texture->flags & RedoruRezize::TEXTURE_FLAG_MIPMAPS;
	texture->flags = p_flags;
	if (!texture->active) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(texture->target, texture->tex_id);
	// Levels an image brought stay; a texture uploaded as one level gets
	// its chain now (its level range opened again: the upload closed it).
	if (!had_mipmaps && (p_flags & RedoruRezize::TEXTURE_FLAG_MIPMAPS) && !texture->compressed && texture->total_data_size && texture->mipmaps == 1) {
		gl.TexParameteri(texture->target, GL_TEXTURE_MAX_LEVEL, 1000);
		gl.GenerateMipmap(texture->target);
		texture->mipmaps_owed = false;
		texture->mipmaps_ready = true;
	}
	_texture_apply_sampler(texture);
}

QV_TEXTURE_READ_BACKS(RasterizerStorageGLES3)

Size2 RasterizerStorageGLES3::texture_size_with_proxy(RID p_texture) const {
	const Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND_V(!texture, Size2());
	const Texture *shown = texture_resolve(p_texture);
	return Size2(shown->width, shown->height);
}

void RasterizerStorageGLES3::texture_set_proxy(RID p_proxy, RID p_base) {
	Texture *texture = texture_owner.get_or_null(p_proxy);
	ERR_FAIL_COND(!texture);
	// The old link goes first, also when the new one is refused.
	_texture_unlink_proxy(texture, p_proxy);
	if (!p_base.is_valid()) {
		return;
	}
	Texture *proxy = texture_owner.get_or_null(p_base);
	// A handle that names no texture has no list to join: joining it would
	// write through a null record.
	ERR_FAIL_COND(!proxy);
	ERR_FAIL_COND(proxy == texture);
	proxy->proxied_by.insert(p_proxy);
	texture->proxy_of = p_base;
}

void RasterizerStorageGLES3::_texture_unlink_proxy(Texture *p_texture, RID p_self) {
	if (Texture *base = texture_owner.get_or_null(p_texture->proxy_of)) {
		base->proxied_by.erase(p_self);
	}
	p_texture->proxy_of = RID();
}

void RasterizerStorageGLES3::_texture_drop_links(Texture *p_texture, RID p_self) {
	// Those drawn through this record draw themselves again. Their link
	// must not outlive it: the slot it leaves is given to a later record,
	// and the old handle would then name that one, an unrelated texture
	// they would draw.
	for (Set<RID>::Element *e = p_texture->proxied_by.front(); e; e = e->next()) {
		if (Texture *linked = texture_owner.get_or_null(e->get())) {
			linked->proxy_of = RID();
		}
	}
	p_texture->proxied_by.clear();
	_texture_unlink_proxy(p_texture, p_self);
}

void RasterizerStorageGLES3::texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	texture->force_redraw_if_visible = p_enable;
}

RasterizerStorageGLES3::Texture *RasterizerStorageGLES3::texture_resolve_for_drawing(RID p_texture) const {
	const Texture *own = p_texture.is_valid() ? texture_owner.get_or_null(p_texture) : nullptr;
	if (own && own->force_redraw_if_visible) {
		RedoruRezizeRaster::redraw_request();
	}
	return texture_resolve(p_texture);
}

RasterizerStorageGLES3::Texture *RasterizerStorageGLES3::texture_resolve(RID p_texture) const {
	// One link is followed: the base's own proxy is not looked at.
	Texture *texture = p_texture.is_valid() ? texture_owner.get_or_null(p_texture) : nullptr;
	if (texture && texture->proxy_of.is_valid()) {
		if (Texture *base = texture_owner.get_or_null(texture->proxy_of)) {
			texture = base;
		}
	}
	if (texture) {
		_texture_make_owed_levels(texture);
		// Every reader comes through here (the canvas, 3D materials, skies,
		// particles): a target that drew nothing since its clear is cleared
		// before it is sampled, not shown with what it held before.
		if (texture->render_target) {
			render_target_serve_owed_clear(texture->render_target);
		}
	}
	return texture;
}

void RasterizerStorageGLES3::_texture_make_owed_levels(Texture *p_texture) const {
	if (!p_texture->mipmaps_owed) {
		return;
	}
	p_texture->mipmaps_owed = false;
	const GLFunctions &gl = GLLoader::gl;
	GLint bound = 0;
	gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	gl.BindTexture(GL_TEXTURE_2D, p_texture->tex_id);
	gl.GenerateMipmap(GL_TEXTURE_2D);
	gl.BindTexture(GL_TEXTURE_2D, GLuint(bound));
}

uint32_t RasterizerStorageGLES3::texture_get_texid(RID p_texture) const {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND_V(!texture, 0);
	// Whoever takes the name may sample it.
	_texture_make_owed_levels(texture);
	return texture->tex_id;
}

void RasterizerStorageGLES3::texture_bind(RID p_texture, uint32_t p_texture_no) {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0 + p_texture_no);
	_texture_make_owed_levels(texture);
	gl.BindTexture(texture->target, texture->tex_id);
}

GLuint RasterizerStorageGLES3::texture_bind_id(RID p_texture, Texture **r_texture) {
	Texture *texture = texture_resolve_for_drawing(p_texture);
	if (r_texture) {
		*r_texture = texture;
	}
	// Cube maps and layered textures cannot sit on the 2D target the
	// canvas binds: they draw as no texture.
	if (!texture || !texture->active || texture->target != GL_TEXTURE_2D) {
		return resources.white_tex;
	}
	if (texture->render_target) {
		texture->render_target->used_in_frame = true;
		render_target_serve_owed_clear(texture->render_target);
	}
	return texture->tex_id;
}

void RasterizerStorageGLES3::_texture_release(Texture *p_texture) {
	if (p_texture->tex_id && !p_texture->render_target) {
		GLLoader::gl.DeleteTextures(1, &p_texture->tex_id);
	}
	info.texture_memory -= p_texture->total_data_size;
	p_texture->tex_id = 0;
}

// ---- render targets ----

RID RasterizerStorageGLES3::render_target_create() {
	RenderTarget *rt = render_target_owner.create();
	Texture *texture = texture_owner.create();
	texture->render_target = rt;
	// Until a size makes its colour buffer the record holds no image: a
	// one-channel format and no flags (sampled nearest until a caller
	// asks for filtering).
	texture->format = Image::FORMAT_R8;
	texture->flags = 0;
	// Active from the start: the record stands for the target's image, and
	// what is refused on it (an upload) is refused as a target's texture.
	// A clear leaves it inactive; an allocation makes it active again.
	texture->active = true;
	rt->texture = texture_owner.make_rid(texture);
	return render_target_owner.make_rid(rt);
}

void RasterizerStorageGLES3::render_target_serve_owed_clear(RenderTarget *p_rt) const {
	if (!p_rt->clear_owed) {
		return;
	}
	p_rt->clear_owed = false;
	if (!p_rt->fbo) {
		return;
	}
	// Reads happen in the middle of other drawing: leave its state alone.
	const GLFunctions &gl = GLLoader::gl;
	GLint draw_fbo = 0, read_fbo = 0, mask[4] = { 1, 1, 1, 1 };
	gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_fbo);
	gl.GetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_fbo);
	gl.GetIntegerv(GL_COLOR_WRITEMASK, mask);
	const bool scissor = gl.IsEnabled(GL_SCISSOR_TEST);
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_rt->fbo);
	gl.Disable(GL_SCISSOR_TEST);
	gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	const Color &c = p_rt->owed_color;
	gl.ClearColor(c.r, c.g, c.b, c.a);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	gl.ColorMask(GLboolean(mask[0]), GLboolean(mask[1]), GLboolean(mask[2]), GLboolean(mask[3]));
	if (scissor) {
		gl.Enable(GL_SCISSOR_TEST);
	}
	gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(draw_fbo));
	gl.BindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(read_fbo));
}

namespace {

const GLenum RT_FRAMEBUFFER_COMPLETE_ = GL_FRAMEBUFFER_COMPLETE;

// Samples by ViewportMSAA value; the two EXT modes ask for more than their
// names say.
const int RT_MSAA_SAMPLES[] = { 0, 2, 4, 8, 16, 4, 16 };

void rt_delete_framebuffer(GLuint &r_fbo) {
	if (r_fbo) {
		GLLoader::gl.DeleteFramebuffers(1, &r_fbo);
		r_fbo = 0;
	}
}

void rt_delete_texture(GLuint &r_texture) {
	if (r_texture) {
		GLLoader::gl.DeleteTextures(1, &r_texture);
		r_texture = 0;
	}
}

void rt_delete_renderbuffer(GLuint &r_buffer) {
	if (r_buffer) {
		GLLoader::gl.DeleteRenderbuffers(1, &r_buffer);
		r_buffer = 0;
	}
}

// A new 2D texture bound on the active unit, with nearest sampling and
// clamped edges, level 0 allocated without data.
GLuint rt_make_texture(GLenum p_internal, int p_width, int p_height, GLenum p_format, GLenum p_type) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint id = 0;
	gl.GenTextures(1, &id);
	gl.BindTexture(GL_TEXTURE_2D, id);
	gl.TexImage2D(GL_TEXTURE_2D, 0, p_internal, p_width, p_height, 0, p_format, p_type, nullptr);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	return id;
}

// A renderbuffer on the bound framebuffer's attachment.
GLuint rt_make_renderbuffer(GLenum p_attachment, GLenum p_internal, int p_samples, int p_width, int p_height) {
	const GLFunctions &gl = GLLoader::gl;
	GLuint id = 0;
	gl.GenRenderbuffers(1, &id);
	gl.BindRenderbuffer(GL_RENDERBUFFER, id);
	if (p_samples) {
		gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, p_samples, p_internal, p_width, p_height);
	} else {
		gl.RenderbufferStorage(GL_RENDERBUFFER, p_internal, p_width, p_height);
	}
	gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, p_attachment, GL_RENDERBUFFER, id);
	return id;
}

void rt_print_status(const char *p_prefix, GLenum p_status) {
	print_line(String(p_prefix) + String::num_int64(int64_t(p_status), 16));
}

} // namespace

void RasterizerStorageGLES3::_render_target_clear(RenderTarget *p_rt) {
	p_rt->clear_owed = false; // a new colour buffer starts from its own clear
	if (p_rt->fbo) {
		rt_delete_framebuffer(p_rt->fbo);
		rt_delete_texture(p_rt->color);
	}
	RenderTarget::Buffers &buffers = p_rt->buffers;
	if (buffers.active) {
		rt_delete_framebuffer(buffers.fbo);
		rt_delete_renderbuffer(buffers.depth);
		rt_delete_renderbuffer(buffers.diffuse);
		if (buffers.has_effects) {
			rt_delete_renderbuffer(buffers.specular);
			rt_delete_renderbuffer(buffers.normal_mr);
			rt_delete_renderbuffer(buffers.sss);
			rt_delete_framebuffer(buffers.effect_framebuffer);
			rt_delete_texture(buffers.effect_texture);
		}
	}
	// An allocation that failed part-way leaves names behind the flags:
	// free whatever exists.
	rt_delete_framebuffer(buffers.fbo);
	rt_delete_renderbuffer(buffers.depth);
	rt_delete_renderbuffer(buffers.diffuse);
	rt_delete_renderbuffer(buffers.specular);
	rt_delete_renderbuffer(buffers.normal_mr);
	rt_delete_renderbuffer(buffers.sss);
	rt_delete_framebuffer(buffers.effect_framebuffer);
	rt_delete_texture(buffers.effect_texture);
	buffers.active = false;
	buffers.has_effects = false;
	rt_delete_texture(p_rt->depth);
	RenderTarget::Effects::SSAO &ssao = p_rt->effects.ssao;
	for (int i = 0; i < 2; i++) {
		rt_delete_framebuffer(ssao.blur_framebuffers[i]);
		rt_delete_texture(ssao.blur_textures[i]);
	}
	for (int i = 0; i < ssao.depth_chain_framebuffers.size(); i++) {
		GLuint fbo = ssao.depth_chain_framebuffers[i];
		rt_delete_framebuffer(fbo);
	}
	ssao.depth_chain_framebuffers.resize(0);
	rt_delete_texture(ssao.depth_chain);
	rt_delete_framebuffer(p_rt->exposure.fbo);
	rt_delete_texture(p_rt->exposure.color);
	_render_target_release_external(p_rt);
	if (Texture *texture = texture_owner.get_or_null(p_rt->texture)) {
		texture->tex_id = 0;
		texture->active = false;
		texture->width = texture->height = texture->alloc_width = texture->alloc_height = 0;
	}
	for (int i = 0; i < 2; i++) {
		RenderTarget::Effects::MipMaps &chain = p_rt->effects.mip_maps[i];
		for (int j = 0; j < chain.sizes.size(); j++) {
			GLuint fbo = chain.sizes[j].fbo;
			rt_delete_framebuffer(fbo);
		}
		chain.sizes.resize(0);
		rt_delete_texture(chain.color);
		chain.levels = 0;
	}
	if (p_rt->back_fbo) {
		rt_delete_framebuffer(p_rt->back_fbo);
		rt_delete_texture(p_rt->back_color);
	}
}

void RasterizerStorageGLES3::_render_target_release_external(RenderTarget *p_rt) {
	if (!p_rt->external.fbo) {
		return;
	}
	rt_delete_framebuffer(p_rt->external.fbo);
	// The GL texture is the caller's: only the record goes.
	if (Texture *texture = texture_owner.get_or_null(p_rt->external.texture)) {
		texture->tex_id = 0;
		texture->active = false;
		texture->width = texture->height = texture->alloc_width = texture->alloc_height = 0;
		_texture_drop_links(texture, p_rt->external.texture);
		texture_owner.free(p_rt->external.texture);
	}
	p_rt->external.texture = RID();
}

void RasterizerStorageGLES3::_render_target_allocate(RenderTarget *p_rt) {
	if (p_rt->width <= 0 || p_rt->height <= 0) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	const bool *flags = p_rt->flags;
	GLenum internal_format = GL_RGBA8, type = GL_UNSIGNED_BYTE;
	Image::Format image_format = Image::FORMAT_RGBA8;
	if (flags[RENDER_TARGET_FLAG_HDR] && config.framebuffer_half_float_supported && !flags[RENDER_TARGET_FLAG_NO_3D]) {
		internal_format = GL_RGBA16F;
		type = GL_HALF_FLOAT;
		image_format = Image::FORMAT_RGBAH;
	} else if (flags[RENDER_TARGET_FLAG_NO_3D_EFFECTS] && !flags[RENDER_TARGET_FLAG_TRANSPARENT]) {
		internal_format = GL_RGB10_A2;
		type = GL_UNSIGNED_INT_2_10_10_10_REV;
	}

	gl.ActiveTexture(GL_TEXTURE0);
	gl.GenFramebuffers(1, &p_rt->fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_rt->fbo);
	p_rt->depth = rt_make_texture(GL_DEPTH_COMPONENT24, p_rt->width, p_rt->height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, p_rt->depth, 0);
	p_rt->color = rt_make_texture(internal_format, p_rt->width, p_rt->height, GL_RGBA, type);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_rt->color, 0);
	const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	if (status != RT_FRAMEBUFFER_COMPLETE_) {
		rt_print_status("framebuffer fail, status: ", status);
		ERR_PRINT("Condition \"status != 0x8CD5\" is true.");
		return;
	}
	// A fresh target shows transparent black until something is drawn.
	gl.BindFramebuffer(GL_FRAMEBUFFER, p_rt->fbo);
	gl.ClearColor(0, 0, 0, 0);
	gl.Clear(GL_COLOR_BUFFER_BIT);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	if (Texture *texture = texture_owner.get_or_null(p_rt->texture)) {
		texture->tex_id = p_rt->color;
		texture->format = image_format;
		texture->width = texture->alloc_width = p_rt->width;
		texture->height = texture->alloc_height = p_rt->height;
		texture->active = true;
		texture->gl_internal_format_cache = internal_format;
		texture->gl_format_cache = GL_RGBA;
		texture->gl_type_cache = type;
		gl.BindTexture(GL_TEXTURE_2D, p_rt->color);
		_texture_apply_sampler(texture);
		gl.BindTexture(GL_TEXTURE_2D, 0);
	}

	if (flags[RENDER_TARGET_FLAG_NO_3D] || (flags[RENDER_TARGET_FLAG_NO_3D_EFFECTS] && p_rt->msaa == RedoruRezize::VIEWPORT_MSAA_DISABLED)) {
		p_rt->buffers.active = false;
		p_rt->buffers.has_effects = true;
	} else {
		if (!_render_target_allocate_3d(p_rt, internal_format, type)) {
			return;
		}
		if (p_rt->buffers.has_effects && !_render_target_allocate_ssao(p_rt)) {
			return;
		}
	}
	_render_target_allocate_mip_chains(p_rt, internal_format, type);
}

bool RasterizerStorageGLES3::_render_target_allocate_3d(RenderTarget *p_rt, GLenum p_internal_format, GLenum p_type) {
	QV_REPORTS_AS("_render_target_allocate"); // a stage of the allocation
	const GLFunctions &gl = GLLoader::gl;
	RenderTarget::Buffers &buffers = p_rt->buffers;
	const int w = p_rt->width, h = p_rt->height;
	buffers.active = true;
	const int msaa = int(p_rt->msaa);
	int samples = msaa >= 0 && msaa < int(sizeof(RT_MSAA_SAMPLES) / sizeof(RT_MSAA_SAMPLES[0])) ? RT_MSAA_SAMPLES[msaa] : 0;
	GLint max_samples = 0;
	gl.GetIntegerv(GL_MAX_SAMPLES, &max_samples);
	if (samples > max_samples) {
		WARN_PRINT("MSAA must be <= GL_MAX_SAMPLES, falling-back to GL_MAX_SAMPLES = " + itos(max_samples));
		samples = max_samples;
	}

	gl.GenFramebuffers(1, &buffers.fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, buffers.fbo);
	buffers.depth = rt_make_renderbuffer(GL_DEPTH_ATTACHMENT, GL_DEPTH_COMPONENT24, samples, w, h);
	buffers.diffuse = rt_make_renderbuffer(GL_COLOR_ATTACHMENT0, p_internal_format, samples, w, h);
	if (p_rt->flags[RENDER_TARGET_FLAG_NO_3D_EFFECTS]) {
		// Only a multisampled 3D image: resolved into the front buffer as it is.
		buffers.has_effects = false;
		gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
		gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		return true;
	}
	buffers.has_effects = true;
	buffers.specular = rt_make_renderbuffer(GL_COLOR_ATTACHMENT1, p_internal_format, samples, w, h);
	buffers.normal_mr = rt_make_renderbuffer(GL_COLOR_ATTACHMENT2, GL_RGBA8, samples, w, h);
	buffers.sss = rt_make_renderbuffer(GL_COLOR_ATTACHMENT3, GL_R8, samples, w, h);
	GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
	if (status != RT_FRAMEBUFFER_COMPLETE_) {
		rt_print_status("err status: ", status);
		_render_target_clear(p_rt);
		ERR_PRINT("Condition \"status != 0x8CD5\" is true.");
		return false;
	}

	gl.GenFramebuffers(1, &buffers.effect_framebuffer);
	gl.BindFramebuffer(GL_FRAMEBUFFER, buffers.effect_framebuffer);
	buffers.effect_texture = rt_make_texture(p_internal_format, w, h, GL_RGBA, p_type);
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffers.effect_texture, 0);
	status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	if (status != RT_FRAMEBUFFER_COMPLETE_) {
		rt_print_status("err status: ", status);
		_render_target_clear(p_rt);
		ERR_PRINT("Condition \"status != 0x8CD5\" is true.");
		return false;
	}
	return true;
}

bool RasterizerStorageGLES3::_render_target_allocate_ssao(RenderTarget *p_rt) {
	QV_REPORTS_AS("_render_target_allocate"); // a stage of the allocation
	const GLFunctions &gl = GLLoader::gl;
	RenderTarget::Effects::SSAO &ssao = p_rt->effects.ssao;
	auto complete = [&]() {
		const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
		gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		if (status == RT_FRAMEBUFFER_COMPLETE_) {
			return true;
		}
		_render_target_clear(p_rt);
		ERR_PRINT("Condition \"status != 0x8CD5\" is true.");
		return false;
	};
	for (int i = 0; i < 2; i++) {
		gl.GenFramebuffers(1, &ssao.blur_framebuffers[i]);
		gl.BindFramebuffer(GL_FRAMEBUFFER, ssao.blur_framebuffers[i]);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, p_rt->depth, 0);
		ssao.blur_textures[i] = rt_make_texture(GL_R8, p_rt->width, p_rt->height, GL_RED, GL_UNSIGNED_BYTE);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ssao.blur_textures[i], 0);
		if (!complete()) {
			return false;
		}
	}

	// Linear depth is written and read as unsigned integers (the minify
	// and SSAO programs use a usampler): an unsigned format, so that the
	// values up to 65535 they store survive. Levels never shrink below one
	// pixel, or a small target's deepest framebuffer could never be complete.
	gl.GenTextures(1, &ssao.depth_chain);
	gl.BindTexture(GL_TEXTURE_2D, ssao.depth_chain);
	int w = MAX(p_rt->width / 2, 1), h = MAX(p_rt->height / 2, 1);
	for (int level = 0; level < 4; level++) {
		gl.TexImage2D(GL_TEXTURE_2D, level, GL_R16UI, w, h, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
		w = MAX(w / 2, 1);
		h = MAX(h / 2, 1);
	}
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
	for (int level = 0; level < 4; level++) {
		GLuint fbo = 0;
		gl.GenFramebuffers(1, &fbo);
		ssao.depth_chain_framebuffers.push_back(fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, ssao.depth_chain, level);
		if (!complete()) {
			return false;
		}
	}

	RenderTarget::Exposure &exposure = p_rt->exposure;
	gl.GenFramebuffers(1, &exposure.fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, exposure.fbo);
	if (config.framebuffer_float_supported) {
		exposure.color = rt_make_texture(GL_R32F, 1, 1, GL_RED, GL_FLOAT);
	} else if (config.framebuffer_half_float_supported) {
		exposure.color = rt_make_texture(GL_R16F, 1, 1, GL_RED, GL_HALF_FLOAT);
	} else {
		exposure.color = rt_make_texture(GL_RGB10_A2, 1, 1, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV);
	}
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, exposure.color, 0);
	return complete();
}

bool RasterizerStorageGLES3::_render_target_allocate_mip_chains(RenderTarget *p_rt, GLenum p_internal_format, GLenum p_type) {
	QV_REPORTS_AS("_render_target_allocate"); // a stage of the allocation
	if (p_rt->flags[RENDER_TARGET_FLAG_NO_SAMPLING]) {
		return true;
	}
	const GLFunctions &gl = GLLoader::gl;
	for (int i = 0; i < 2; i++) {
		RenderTarget::Effects::MipMaps &chain = p_rt->effects.mip_maps[i];
		if (chain.sizes.size()) {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"rt->effects.mip_maps[i].sizes.size()\" is true.");
			return false;
		}
		int w = i == 0 ? p_rt->width : p_rt->width >> 1;
		int h = i == 0 ? p_rt->height : p_rt->height >> 1;
		if (w < 1 || h < 1) {
			// A side of one pixel has no half-size chain, but chain 0 stays:
			// the 3D frame reads its image from chain 0's first level to
			// reach the output, so without it a 3D view one pixel wide or
			// high would never show what it looks at.
			continue;
		}
		gl.GenTextures(1, &chain.color);
		gl.BindTexture(GL_TEXTURE_2D, chain.color);
		RenderTarget::Effects::MipMaps::Size size;
		size.width = w;
		size.height = h;
		chain.sizes.push_back(size);
		while ((w >> 1) >= 2 && (h >> 1) >= 2) {
			w >>= 1;
			h >>= 1;
			size.width = w;
			size.height = h;
			chain.sizes.push_back(size);
		}
		const int levels = chain.sizes.size() - 1;
		w = chain.sizes[0].width;
		h = chain.sizes[0].height;
		for (int level = 0; level <= levels; level++) {
			gl.TexImage2D(GL_TEXTURE_2D, level, p_internal_format, w, h, 0, GL_RGBA, p_type, nullptr);
			w = MAX(1, w >> 1);
			h = MAX(1, h >> 1);
		}
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels);
		gl.Disable(GL_SCISSOR_TEST);
		gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		if (!p_rt->buffers.active) {
			gl.DepthMask(GL_TRUE);
		}
		for (int j = 0; j <= levels; j++) {
			RenderTarget::Effects::MipMaps::Size &entry = chain.sizes.write[j];
			gl.GenFramebuffers(1, &entry.fbo);
			gl.BindFramebuffer(GL_FRAMEBUFFER, entry.fbo);
			gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, chain.color, j);
			const bool with_depth = i == 0 && j == 0;
			if (with_depth) {
				gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, p_rt->depth, 0);
			}
			const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
			if (status != RT_FRAMEBUFFER_COMPLETE_) {
				gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
				_render_target_clear(p_rt);
				ERR_PRINT("Condition \"status != 0x8CD5\" is true.");
				return false;
			}
			gl.Viewport(0, 0, entry.width, entry.height);
			const float magenta[4] = { 1, 0, 1, 0 };
			gl.ClearBufferfv(GL_COLOR, 0, magenta);
			if (with_depth) {
				const float far_depth = 1.0f;
				gl.ClearBufferfv(GL_DEPTH, 0, &far_depth);
			}
		}
		gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		chain.levels = levels;
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}
	gl.BindTexture(GL_TEXTURE_2D, 0);
	return true;
}

void RasterizerStorageGLES3::render_target_set_position(RID p_render_target, int p_x, int p_y) {
	// A GLES3 target always draws into its own buffers and reaches the window
	// through the blit, so its place on the screen is never needed here.
}

void RasterizerStorageGLES3::render_target_set_size(RID p_render_target, int p_width, int p_height) {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	if (rt->width == p_width && rt->height == p_height) {
		return;
	}
	// Stored as asked: a size the GPU cannot hold fails the framebuffer
	// check of the allocation, which says so.
	_render_target_clear(rt);
	rt->width = p_width;
	rt->height = p_height;
	_render_target_allocate(rt);
}

RID RasterizerStorageGLES3::render_target_get_texture(RID p_render_target) const {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND_V(!rt, RID());
	return rt->external.fbo ? rt->external.texture : rt->texture;
}

void RasterizerStorageGLES3::render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	// The flags are a table of eight: another index would write past it.
	ERR_FAIL_INDEX(p_flag, RENDER_TARGET_FLAG_MAX);
	rt->flags[p_flag] = p_value;
	switch (p_flag) {
		case RENDER_TARGET_FLAG_NO_3D_EFFECTS:
		case RENDER_TARGET_FLAG_NO_3D:
		case RENDER_TARGET_FLAG_NO_SAMPLING:
		case RENDER_TARGET_FLAG_HDR:
			_render_target_clear(rt);
			_render_target_allocate(rt);
			break;
		case RENDER_TARGET_FLAG_TRANSPARENT: {
			// A target allocated opaque without 3D effects keeps two bits of
			// alpha: made transparent over that buffer, every alpha drawn
			// into it would be rounded to thirds (a half-transparent rect
			// reads back 0.67). Such a buffer is made again with eight bits;
			// any other already holds its alpha and stays.
			const Texture *texture = p_value && rt->fbo ? texture_owner.get_or_null(rt->texture) : nullptr;
			if (texture && texture->gl_internal_format_cache == GL_RGB10_A2) {
				_render_target_clear(rt);
				_render_target_allocate(rt);
			}
		} break;
		default:
			break;
	}
}

void RasterizerStorageGLES3::render_target_set_msaa(RID p_render_target, RedoruRezize::ViewportMSAA p_msaa) {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	if (rt->msaa == p_msaa) {
		return;
	}
	_render_target_clear(rt);
	rt->msaa = p_msaa;
	_render_target_allocate(rt);
}

void RasterizerStorageGLES3::render_target_set_external_texture(RID p_render_target, unsigned int p_texture_id) {
	RenderTarget *rt = render_target_owner.get_or_null(p_render_target);
	ERR_FAIL_COND(!rt);
	if (!p_texture_id) {
		_render_target_release_external(rt);
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	Texture *texture = nullptr;
	if (!rt->external.fbo) {
		gl.GenFramebuffers(1, &rt->external.fbo);
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->external.fbo);
		texture = texture_owner.create();
		texture->render_target = rt;
		texture->format = Image::FORMAT_RGBA8;
		texture->type = RedoruRezize::TEXTURE_TYPE_2D;
		texture->target = GL_TEXTURE_2D;
		texture->active = true;
		rt->external.texture = texture_owner.make_rid(texture);
	} else {
		gl.BindFramebuffer(GL_FRAMEBUFFER, rt->external.fbo);
		texture = texture_owner.get_or_null(rt->external.texture);
	}
	if (texture) {
		texture->tex_id = p_texture_id;
		texture->width = texture->alloc_width = rt->width;
		texture->height = texture->alloc_height = rt->height;
	}
	gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_texture_id, 0);
	const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
	gl.BindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	if (status != RT_FRAMEBUFFER_COMPLETE_) {
		rt_print_status("framebuffer fail, status: ", status);
		ERR_PRINT("Condition \"status != 0x8CD5\" is true.");
	}
}

// ---- lifetime and queries ----

bool RasterizerStorageGLES3::free(RID p_rid) {
	if (_free_geometry(p_rid) || _free_shadow_objects(p_rid) || free_common_record(p_rid) || _free_gi_objects(p_rid) || _free_sky(p_rid) || _free_particles(p_rid)) {
		return true;
	}
	if (RenderTarget *rt = render_target_owner.get_or_null(p_rid)) {
		if (frame.current_rt == rt) {
			frame.current_rt = nullptr;
			frame.clear_pending = false;
		}
		_render_target_clear(rt);
		if (Texture *texture = texture_owner.get_or_null(rt->texture)) {
			_texture_drop_links(texture, rt->texture);
		}
		texture_owner.free(rt->texture);
		render_target_owner.free(p_rid);
		return true;
	}
	if (Texture *texture = texture_owner.get_or_null(p_rid)) {
		// A target's own texture goes with the target, never alone.
		ERR_FAIL_COND_V(texture->render_target, true);
		_texture_drop_links(texture, p_rid);
		_texture_release(texture);
		texture_owner.free(p_rid);
		return true;
	}
	if (_free_shader_or_material(p_rid)) {
		return true;
	}
	return false;
}

bool RasterizerStorageGLES3::has_os_feature(const String &p_feature) const {
	if (p_feature == "bptc") {
		return config.bptc_supported;
	}
	if (p_feature == "s3tc") {
		return config.s3tc_supported;
	}
	if (p_feature == "etc") {
		return config.etc_supported;
	}
	if (p_feature == "etc2") {
		return config.etc2_supported;
	}
	if (p_feature == "pvrtc") {
		return config.pvrtc_supported;
	}
	return false;
}

String RasterizerStorageGLES3::get_video_adapter_name() const {
	const GLubyte *name = GLLoader::gl.GetString ? GLLoader::gl.GetString(GL_RENDERER) : nullptr;
	return name ? String((const char *)name) : String();
}

String RasterizerStorageGLES3::get_video_adapter_vendor() const {
	const GLubyte *name = GLLoader::gl.GetString ? GLLoader::gl.GetString(GL_VENDOR) : nullptr;
	return name ? String((const char *)name) : String();
}
