// Textures of the OpenGL 2.1 storage: how each Image format reaches a GL
// that lacks RG, half-float and most compressed formats, the power-of-two
// work-around, uploads level by level and read-backs.

#include "drivers/gles2/rasterizer_storage_gles2.h"

#include "drivers/gles_common/gl_objects.h"

#include "core/base/error_macros.h"
#include "drivers/gles_common/storage_texture_records.h"
#include "servers/visual/redoru_rezize_raster.h"

namespace {
// These repeat the server's texture flags under short names with the same values, so a p_flags
// word passed in by a caller can be masked with them directly.
enum GLES2TextureFlags {
	TF_MIPMAPS = RedoruRezize::TEXTURE_FLAG_MIPMAPS,
	TF_REPEAT = RedoruRezize::TEXTURE_FLAG_REPEAT,
	TF_FILTER = RedoruRezize::TEXTURE_FLAG_FILTER,
	TF_MIRRORED_REPEAT = RedoruRezize::TEXTURE_FLAG_MIRRORED_REPEAT,
	TF_STREAMING = RedoruRezize::TEXTURE_FLAG_USED_FOR_STREAMING,
};

// Doubles from 1 until the value is reached, so 100 gives 128, while 64 is already a power of two
// and stays 64. Zero and negative sizes give 0. texture_allocate compares the result with the
// requested size to tell whether a texture must be enlarged.
int _gles2_next_po2(int p_value) {
	if (p_value <= 0) {
		return 0;
	}
	int po2 = 1;
	while (po2 < p_value) {
		po2 <<= 1;
	}
	return po2;
}

// How a format is taken when its capability is there; NEVER rows always
// go down their fallback.
enum GLES2FormatNeed {
	NEED_ALWAYS,
	NEED_NEVER,
	// From here down, each value is answered by one field of caps in the switch of
	// _get_gl_image_and_format. A new value needs a case there, otherwise its rows count as
	// unavailable.
	NEED_FLOAT,
	NEED_S3TC,
	NEED_RGTC,
	NEED_BPTC,
	NEED_PVRTC,
	NEED_ETC,
};
// What a format does when its capability is missing.
enum GLES2FormatFallback {
	// Only NEED_ALWAYS rows carry this, so their fallback is never consulted.
	FALLBACK_NONE,
	FALLBACK_RGB8, // converted to RGB8, with the row's message
	FALLBACK_RGBA8,
	// The image is decompressed, then converted to RGBA8 unless it came out as RGB8 or RGBA8. The
	// half-float rows use this path too, though they hold no compressed blocks.
	FALLBACK_DECOMPRESS,
};
// One line of the format table: the condition for native use, the three values handed to the GL
// upload calls, and what happens when the condition fails. NEED_NEVER rows leave the GL values at
// 0 because they are never copied out.
struct GLES2FormatRow {
	GLES2FormatNeed need;
	GLenum internal_format;
	GLenum format;
	GLenum type;
	// Chooses between glCompressedTexImage2D and the plain upload calls, and likewise between the
	// two read-back calls.
	bool compressed;
	GLES2FormatFallback fallback;
	// Printed without a null check whenever an RGB8 or RGBA8 fallback is taken, so every row with
	// one of those fallbacks needs a text. The other rows can leave it null.
	const char *message;
};

// By Image::Format value.
const GLES2FormatRow gles2_formats[] = {
	{ NEED_ALWAYS, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE, false, FALLBACK_NONE, nullptr }, // L8
	{ NEED_ALWAYS, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, false, FALLBACK_NONE, nullptr }, // LA8
	{ NEED_ALWAYS, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE, false, FALLBACK_NONE, nullptr }, // R8
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_RGB8, "RG texture not supported, converting to RGB8." }, // RG8
	{ NEED_ALWAYS, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false, FALLBACK_NONE, nullptr }, // RGB8
	{ NEED_ALWAYS, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, false, FALLBACK_NONE, nullptr }, // RGBA8
	{ NEED_ALWAYS, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, false, FALLBACK_NONE, nullptr }, // RGBA4444
	{ NEED_ALWAYS, GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, false, FALLBACK_NONE, nullptr }, // RGBA5551
	{ NEED_FLOAT, GL_ALPHA, GL_ALPHA, GL_FLOAT, false, FALLBACK_RGB8, "R float texture not supported, converting to RGB8." }, // RF
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_RGB8, "RG float texture not supported, converting to RGB8." }, // RGF
	{ NEED_FLOAT, GL_RGB, GL_RGB, GL_FLOAT, false, FALLBACK_RGB8, "RGB float texture not supported, converting to RGB8." }, // RGBF
	{ NEED_FLOAT, GL_RGBA, GL_RGBA, GL_FLOAT, false, FALLBACK_RGBA8, "RGBA float texture not supported, converting to RGBA8." }, // RGBAF
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // RH
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // RGH
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // RGBH
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // RGBAH
	{ NEED_ALWAYS, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE, false, FALLBACK_NONE, nullptr }, // RGBE9995 (special)
	{ NEED_S3TC, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // DXT1
	{ NEED_S3TC, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // DXT3
	{ NEED_S3TC, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // DXT5
	{ NEED_RGTC, GL_COMPRESSED_RED_RGTC1, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // RGTC_R
	{ NEED_RGTC, GL_COMPRESSED_RG_RGTC2, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // RGTC_RG
	{ NEED_BPTC, GL_COMPRESSED_RGBA_BPTC_UNORM, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // BPTC_RGBA
	{ NEED_BPTC, GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, GL_RGB, GL_FLOAT, true, FALLBACK_DECOMPRESS, nullptr }, // BPTC_RGBF
	{ NEED_BPTC, GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, GL_RGB, GL_FLOAT, true, FALLBACK_DECOMPRESS, nullptr }, // BPTC_RGBFU
	{ NEED_PVRTC, QV_GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // PVRTC2
	{ NEED_PVRTC, QV_GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // PVRTC2A
	{ NEED_PVRTC, QV_GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // PVRTC4
	{ NEED_PVRTC, QV_GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // PVRTC4A
	{ NEED_ETC, QV_GL_ETC1_RGB8_OES, GL_RGBA, GL_UNSIGNED_BYTE, true, FALLBACK_DECOMPRESS, nullptr }, // ETC
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // ETC2_R11
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // ETC2_R11S
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // ETC2_RG11
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // ETC2_RG11S
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // ETC2_RGB8
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // ETC2_RGBA8
	{ NEED_NEVER, 0, 0, 0, false, FALLBACK_DECOMPRESS, nullptr }, // ETC2_RGB8A1
};
// This catches a missing or extra row but not two swapped ones: the table is indexed by the
// format's value, so the order must follow the Image enum as well.
static_assert(sizeof(gles2_formats) / sizeof(gles2_formats[0]) == Image::FORMAT_ETC2_RGB8A1 + 1, "one row per Image format");
} // namespace

// Looks the format up in the table and returns the image to upload along with the GL values
// describing it. The result is p_image itself when its format is used as it stands, otherwise a
// converted image. A null p_image is allowed and asks for the formats alone, as texture_allocate
// and texture_get_data do. p_force_decompress demands plain RGB8 or RGBA8 pixels even where the
// GPU knows the compressed format, which resizing to a power of two needs.
Ref<Image> RasterizerStorageGLES2::_get_gl_image_and_format(const Ref<Image> &p_image, Image::Format p_format, uint32_t p_flags, Image::Format &r_real_format, GLenum &r_gl_format, GLenum &r_gl_internal_format, GLenum &r_gl_type, bool &r_compressed, bool p_force_decompress) const {
	r_gl_format = 0;
	r_compressed = false;
	r_real_format = p_format;
	Ref<Image> image = p_image;
	// The value indexes the table below, so both ends are checked first. The null image returned
	// here is what texture_set_data tests for.
	if (int(p_format) < 0 || int(p_format) > int(Image::FORMAT_ETC2_RGB8A1)) {
		ERR_FAIL_V(Ref<Image>());
	}
	const GLES2FormatRow &row = gles2_formats[p_format];
	bool available = false;
	switch (row.need) {
		case NEED_ALWAYS: available = true; break;
		case NEED_NEVER: available = false; break;
		case NEED_FLOAT: available = caps.float_textures; break;
		case NEED_S3TC: available = caps.s3tc; break;
		case NEED_RGTC: available = caps.rgtc; break;
		case NEED_BPTC: available = caps.bptc; break;
		case NEED_PVRTC: available = caps.pvrtc; break;
		case NEED_ETC: available = caps.etc; break;
	}
	bool need_decompress = false;
	if (available) {
		r_gl_internal_format = row.internal_format;
		r_gl_format = row.format;
		r_gl_type = row.type;
		r_compressed = row.compressed;
		// This returns ahead of the p_force_decompress test. r_real_format stays RGBE9995 although
		// the pixels are now RGB8, and texture_get_data corrects for that on its side.
		if (p_format == Image::FORMAT_RGBE9995) {
			// Decoded here, and never by the decompression path.
			if (image.is_valid()) {
				image = image->rgbe_to_srgb();
			}
			return image;
		}
	} else if (row.fallback == FALLBACK_RGB8 || row.fallback == FALLBACK_RGBA8) {
		ERR_PRINT(row.message);
		const bool rgba = row.fallback == FALLBACK_RGBA8;
		if (image.is_valid()) {
			// Converted on a copy: converting the caller's image itself would
			// change its format and size in the hands of whatever holds it (a
			// resource may share it, a float one would lose its values), and
			// under the render thread race the thread that owns it.
			image = image->duplicate();
			image->convert(rgba ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8);
		}
		// The outputs are set even without an image, so a caller that only asks for formats learns
		// what a later upload will use.
		r_real_format = rgba ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8;
		r_gl_format = rgba ? GL_RGBA : GL_RGB;
		r_gl_internal_format = r_gl_format;
		r_gl_type = GL_UNSIGNED_BYTE;
	} else {
		need_decompress = true;
	}

	// The usual exit: the row's native format, or the RGB8 or RGBA8 fallback, is already final.
	if (!need_decompress && !p_force_decompress) {
		return image;
	}
	// Without pixels there is nothing to decompress, and the outputs keep what was set above.
	if (image.is_null()) {
		return image;
	}
	// decompress and convert work in place, so they run on a copy and the caller's image keeps its
	// format.
	image = image->duplicate();
	image->decompress();
	ERR_FAIL_COND_V(image->is_compressed(), image);
	// Only these two formats are described to GL below, so anything else is brought to RGBA8
	// first. A half-float image, for example, leaves here as RGBA8.
	if (image->get_format() != Image::FORMAT_RGB8 && image->get_format() != Image::FORMAT_RGBA8) {
		image->convert(Image::FORMAT_RGBA8);
	}
	const bool rgba = image->get_format() == Image::FORMAT_RGBA8;
	r_gl_format = rgba ? GL_RGBA : GL_RGB;
	r_gl_internal_format = r_gl_format;
	r_gl_type = GL_UNSIGNED_BYTE;
	r_compressed = false;
	r_real_format = rgba ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8;
	return image;
}

// Frees the GL name and undoes the proxy links in both directions, so that no other record keeps a
// pointer to this one. Deleting the name needs the GL context to be current.
RasterizerStorageGLES2::Texture::~Texture() {
	if (tex_id) {
		GLLoader::gl.DeleteTextures(1, &tex_id);
	}
	// Textures that show this one as their proxy fall back to their own contents. The set is only
	// walked, not emptied, because it goes away with the record.
	for (Set<Texture *>::Element *E = proxy_owners.front(); E; E = E->next()) {
		E->get()->proxy = nullptr;
	}
	if (proxy) {
		proxy->proxy_owners.erase(this);
	}
}

// Only the GL name is made here. Target, size and formats come with texture_allocate, and
// texture_set_data refuses the texture until that has marked it active.
RID RasterizerStorageGLES2::texture_create() {
	Texture *texture = texture_owner.create();
	GLLoader::gl.GenTextures(1, &texture->tex_id);
	return texture_owner.make_rid(texture);
}

// Records the description of the texture, picks its GL target and number of layers, decides
// whether it must grow to a power of two, and caches its GL formats. Only a streaming texture gets
// its storage here; for the others texture_set_data creates each level as it uploads it.
void RasterizerStorageGLES2::texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags) {
	const GLFunctions &gl = GLLoader::gl;
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	// A streaming texture has storage for level 0 alone, made at the end of this method, so it
	// cannot have a mipmap chain.
	if (p_flags & TF_STREAMING) {
		p_flags &= ~TF_MIPMAPS;
	}
	texture->flags = p_flags;
	texture->width = p_width;
	texture->height = p_height;
	texture->format = p_format;
	texture->type = p_type;
	// One bit per cube face. Clearing them makes mipmap generation wait until all six faces have
	// been uploaded again.
	texture->stored_cube_sides = 0;

	switch (p_type) {
		case RedoruRezize::TEXTURE_TYPE_2D:
			texture->target = GL_TEXTURE_2D;
			texture->images.resize(1);
			break;
		case RedoruRezize::TEXTURE_TYPE_CUBEMAP:
			texture->target = GL_TEXTURE_CUBE_MAP;
			// The length of images is also the number of layers texture_set_data accepts, so a
			// cube map takes layers 0 to 5 and a 2D texture only 0.
			texture->images.resize(6);
			break;
		case RedoruRezize::TEXTURE_TYPE_EXTERNAL:
			texture->target = GL_TEXTURE_2D;
			texture->images.resize(0);
			gl_texture_external_setup(texture->tex_id);
			texture->active = true;
			// An external texture skips the size and format work below, and texture_set_data
			// refuses uploads to it.
			return;
		case RedoruRezize::TEXTURE_TYPE_2D_ARRAY:
		case RedoruRezize::TEXTURE_TYPE_3D:
			// The target is set even though the type is refused: texture_set_data recognises such
			// a texture by it and returns without a second error.
			texture->target = GL_TEXTURE_3D;
			ERR_PRINT("3D textures and Texture Arrays are not supported in GLES2. Please switch to the GLES3 backend.");
			return;
		default:
			ERR_PRINT("Unknown texture type!");
			return;
	}

	texture->alloc_width = texture->width;
	texture->alloc_height = texture->height;
	texture->resize_to_po2 = false;
	if (!caps.npot_repeat_mipmap) {
		const int po2_width = _gles2_next_po2(p_width);
		const int po2_height = _gles2_next_po2(p_height);
		// Hardware without full support for odd sizes can still show them, but not with mipmaps or
		// repeat. A 100x60 texture with repeat is therefore allocated as 128x64, while without
		// either flag it stays 100x60. width and height keep the requested size in both cases.
		if ((po2_width != p_width || po2_height != p_height) && (p_flags & (TF_MIPMAPS | TF_REPEAT))) {
			if (p_flags & TF_STREAMING) {
				ERR_PRINT("Streaming texture for non power of 2 or has mipmaps on this hardware: " + texture->path + "'. Mipmaps and repeat disabled.");
				// Streaming uploads are not resized, so here the flags give way instead of the
				// size. The change goes to texture->flags, which the rest of the method and later
				// uploads read.
				texture->flags &= ~(TF_MIPMAPS | TF_REPEAT);
			} else {
				texture->alloc_width = po2_width;
				texture->alloc_height = po2_height;
				texture->resize_to_po2 = true;
			}
		}
	}

	Image::Format real_format;
	// Called without an image to fill the format caches. It has to follow the power-of-two
	// decision, because a texture that will be resized must be held as plain pixels and not
	// compressed blocks.
	_get_gl_image_and_format(Ref<Image>(), texture->format, texture->flags, real_format, texture->gl_format_cache, texture->gl_internal_format_cache, texture->gl_type_cache, texture->compressed, texture->resize_to_po2);
	// Zero means that nothing has been uploaded yet, and texture_get_data then returns no image
	// unless the texture belongs to a render target.
	texture->data_size = 0;
	texture->mipmaps = 1;

	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(texture->target, texture->tex_id);
	if (texture->flags & TF_STREAMING) {
		gl.TexImage2D(texture->target, 0, texture->gl_internal_format_cache, texture->alloc_width, texture->alloc_height, 0, texture->gl_format_cache, texture->gl_type_cache, nullptr);
	}
	texture->active = true;
}

namespace {
// Sets the filters of the texture bound to p_target. A mipmap filter on a texture without its full
// chain makes it incomplete in GL, so p_ignore_mipmaps wins over the flag. With mipmaps,
// p_nearest_mipmap takes the closest level instead of blending two: filter plus mipmaps gives
// GL_LINEAR_MIPMAP_NEAREST instead of GL_LINEAR_MIPMAP_LINEAR.
void _gles2_set_filters(GLenum p_target, uint32_t p_flags, bool p_ignore_mipmaps, bool p_nearest_mipmap) {
	const GLFunctions &gl = GLLoader::gl;
	const bool filter = p_flags & TF_FILTER;
	GLenum min_filter;
	if (p_ignore_mipmaps) {
		min_filter = filter ? GL_LINEAR : GL_NEAREST;
	} else if (p_flags & TF_MIPMAPS) {
		if (filter) {
			min_filter = p_nearest_mipmap ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
		} else {
			min_filter = p_nearest_mipmap ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR;
		}
	} else {
		min_filter = filter ? GL_LINEAR : GL_NEAREST;
	}
	gl.TexParameteri(p_target, GL_TEXTURE_MIN_FILTER, GLint(min_filter));
	// GL has no mipmap variants for magnification, so only the filter flag matters here.
	gl.TexParameteri(p_target, GL_TEXTURE_MAG_FILTER, filter ? GL_LINEAR : GL_NEAREST);
}

// Cube maps are clamped whatever the flags say, since repeating would bring in texels from the
// opposite edge of a face. When both repeat flags are set, the mirrored one wins.
void _gles2_set_wrap(GLenum p_target, uint32_t p_flags) {
	const GLFunctions &gl = GLLoader::gl;
	if ((p_flags & (TF_REPEAT | TF_MIRRORED_REPEAT)) && p_target != GL_TEXTURE_CUBE_MAP) {
		const GLint mode = (p_flags & TF_MIRRORED_REPEAT) ? GL_MIRRORED_REPEAT : GL_REPEAT;
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
		gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
	} else {
		gl.TexParameteri(p_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		gl.TexParameteri(p_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}
}
} // namespace

// Converts the image to what the GPU takes, resizes it where needed, uploads it level by level and
// updates the memory count. p_layer is the cube face, or 0 for a 2D texture. texture_allocate must
// have run first, and the image must have the format given there.
void RasterizerStorageGLES2::texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) {
	const GLFunctions &gl = GLLoader::gl;
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	if (texture->target == GL_TEXTURE_3D) {
		return; // refused at allocation
	}
	ERR_FAIL_COND(!texture->active);
	ERR_FAIL_COND(texture->render_target);
	// A null image has no format to compare: the check below would read
	// through it.
	ERR_FAIL_COND(p_image.is_null());
	ERR_FAIL_COND(texture->format != p_image->get_format());
	ERR_FAIL_COND(texture->type == RedoruRezize::TEXTURE_TYPE_EXTERNAL);
	// The layer picks a kept image, a cube face and a stored-side bit: one
	// past the layers would be written and read beyond their tables.
	ERR_FAIL_INDEX(p_layer, texture->images.size());

	const bool streaming = texture->flags & TF_STREAMING;
	if (caps.textures_keep_original && !streaming) {
		// The image is kept as it was handed in, before any conversion. texture_get_data returns
		// it for cube maps.
		texture->images.write[p_layer] = p_image;
	}

	Image::Format real_format;
	GLenum format = 0, internal_format = 0, type = 0;
	bool compressed = false;
	Ref<Image> img = _get_gl_image_and_format(p_image, p_image->get_format(), texture->flags, real_format, format, internal_format, type, compressed, texture->resize_to_po2);
	// A format outside the table gives no image: its data would be read
	// through a null reference.
	ERR_FAIL_COND(img.is_null());

	if (texture->resize_to_po2) {
		if (p_image->is_compressed()) {
			ERR_PRINT("Texture '" + texture->path + "' is required to be a power of 2 because it uses either mipmaps or repeat, so it was decompressed. This will hurt performance and memory usage.");
		}
		// resize_to_po2 changes the image in place, so it must not run on the caller's own object.
		if (img == p_image) {
			img = img->duplicate();
		}
		img->resize_to_po2(false);
	}

	if (caps.shrink_all_x2_on_set_data && (p_image->has_mipmaps() || !p_image->is_compressed()) && !streaming) {
		texture->alloc_height = MAX(1, texture->alloc_height / 2);
		texture->alloc_width = MAX(1, texture->alloc_width / 2);
		if (texture->alloc_width == img->get_width() / 2 && texture->alloc_height == img->get_height() / 2) {
			img->shrink_x2();
		} else if (img->get_format() <= Image::FORMAT_RGBA8) {
			img->resize(texture->alloc_width, texture->alloc_height, Image::INTERPOLATE_BILINEAR);
		}
	}

	// A cube map is bound and configured as a whole, but its pixels are uploaded to one face at a
	// time.
	const GLenum blit_target = texture->target == GL_TEXTURE_CUBE_MAP ? gl_cube_face_targets[p_layer] : GL_TEXTURE_2D;
	texture->data_size = img->get_data().size();
	const PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read read = data.read();
	ERR_FAIL_COND(!read.ptr());

	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(texture->target, texture->tex_id);
	// GL cannot be relied on to build mipmaps from compressed blocks, so such a texture without
	// its own chain is sampled from level 0. This is set before the filters that depend on it, and
	// texture_set_flags reads it later.
	texture->ignore_mipmaps = compressed && !img->has_mipmaps();
	_gles2_set_filters(texture->target, texture->flags, texture->ignore_mipmaps, caps.nearest_mipmap_filter);
	_gles2_set_wrap(texture->target, texture->flags);

	// The image's mipmap count leaves out the base level, hence the added one: 8 mipmaps mean 9
	// uploads. Without the flag, or without a chain in the image, only level 0 is sent.
	const int mipmaps = ((texture->flags & TF_MIPMAPS) && img->has_mipmaps()) ? img->get_mipmap_count() + 1 : 1;
	int w = img->get_width();
	int h = img->get_height();
	int total = 0;
	for (int i = 0; i < mipmaps; i++) {
		int ofs = 0, size = 0;
		img->get_mipmap_offset_and_size(i, ofs, size);
		if (compressed) {
			gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
			gl.CompressedTexImage2D(blit_target, i, internal_format, w, h, 0, size, &read[ofs]);
		} else {
			// Rows are packed without padding. An RGB8 row of 5 pixels is 15 bytes, and GL's
			// default alignment of 4 would step 16 and skew the picture.
			gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
			// The storage of a streaming texture already exists from texture_allocate, so its
			// contents are replaced without allocating again.
			if (streaming) {
				gl.TexSubImage2D(blit_target, i, 0, 0, w, h, format, type, &read[ofs]);
			} else {
				gl.TexImage2D(blit_target, i, GLint(internal_format), w, h, 0, format, type, &read[ofs]);
			}
		}
		total += size;
		// Each side stops at 1 on its own, so an 8x2 image goes on as 4x1, 2x1 and 1x1.
		w = MAX(1, w >> 1);
		h = MAX(1, h >> 1);
	}
	// The size of the previous upload is taken out before the new one is added, so replacing the
	// same image over and over does not raise the count.
	info.texture_memory -= uint64_t(texture->total_data_size);
	texture->total_data_size = total;
	info.texture_memory += uint64_t(total);
	texture->stored_cube_sides |= (1 << p_layer);

	// GL builds the chain only when a single level was sent. Generating mipmaps for a cube map
	// with missing faces is a GL error, so it waits until the stored bits reach 63, all six faces.
	// The bits stay set, so a face replaced later rebuilds the chain at once.
	if ((texture->flags & TF_MIPMAPS) && mipmaps == 1 && !texture->ignore_mipmaps && (texture->type != RedoruRezize::TEXTURE_TYPE_CUBEMAP || texture->stored_cube_sides == (1 << 6) - 1)) {
		gl.GenerateMipmap(texture->target);
	}
	// This counts uploaded levels. It stays 1 when GL generated the rest, and texture_get_data
	// then reads back level 0 only.
	texture->mipmaps = mipmaps;
}

void RasterizerStorageGLES2::texture_set_data_partial(RID p_texture, const Ref<Image> &p_image, int src_x, int src_y, int src_w, int src_h, int dst_x, int dst_y, int p_dst_mip, int p_layer) {
	// Like every texture call, an unknown handle is named as such first.
	const Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	ERR_PRINT("Not implemented.");
}

// Returns a kept cube face if there is one, otherwise reads the levels back from GL into a new
// image. That image has the allocated size, which can be larger than the requested one after a
// power-of-two resize.
Ref<Image> RasterizerStorageGLES2::texture_get_data(RID p_texture, int p_layer) const {
	const GLFunctions &gl = GLLoader::gl;
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND_V(!texture, Ref<Image>());
	ERR_FAIL_COND_V(!texture->active, Ref<Image>());
	// A render target is filled by drawing and never by an upload, so a data_size of 0 does not
	// mean it is empty.
	ERR_FAIL_COND_V(texture->data_size == 0 && !texture->render_target, Ref<Image>());

	if (texture->type == RedoruRezize::TEXTURE_TYPE_CUBEMAP && p_layer >= 0 && p_layer < 6 && p_layer < texture->images.size() && texture->images[p_layer].is_valid()) {
		// This is the same object texture_set_data was given, not a copy.
		return texture->images[p_layer];
	}

	Image::Format real_format;
	GLenum gl_format, gl_internal_format, gl_type;
	bool compressed;
	_get_gl_image_and_format(Ref<Image>(), texture->format, texture->flags, real_format, gl_format, gl_internal_format, gl_type, compressed, false);
	// An RGBE9995 texture holds the decoded RGB8 bytes: read back as such.
	if (real_format == Image::FORMAT_RGBE9995) {
		real_format = Image::FORMAT_RGB8;
	}
	const bool with_mipmaps = texture->mipmaps > 1;
	const int data_size = Image::get_image_data_size(texture->alloc_width, texture->alloc_height, real_format, with_mipmaps);

	PoolVector<uint8_t> data;
	data.resize(data_size * 2); // generous: some drivers write past the level's end
	{
		// The write access ends with this block, before the vector is resized again below.
		PoolVector<uint8_t>::Write wb = data.write();
		gl.ActiveTexture(GL_TEXTURE0);
		gl.BindTexture(texture->target, texture->tex_id);
		// With a pack buffer bound, GL would take the pointers below as offsets into that buffer
		// and not as memory addresses.
		gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
		for (int i = 0; i < texture->mipmaps; i++) {
			int ofs = 0;
			if (i > 0) {
				// A level starts at the size of the whole chain less the size of the chain from
				// that level on. For 4x4 RGBA8 the levels take 64, 16 and 4 bytes, 84 in all, so
				// level 1 starts at 84 - 20 = 64 and level 2 at 84 - 4 = 80.
				ofs = Image::get_image_data_size(texture->alloc_width, texture->alloc_height, real_format, true) - Image::get_image_data_size(MAX(1, texture->alloc_width >> i), MAX(1, texture->alloc_height >> i), real_format, true);
			}
			if (texture->compressed) {
				gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
				gl.GetCompressedTexImage(texture->target, i, &wb[ofs]);
			} else {
				gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
				gl.GetTexImage(texture->target, i, texture->gl_format_cache, texture->gl_type_cache, &wb[ofs]);
			}
		}
	}
	// Cuts off the spare half, so that the image receives exactly the bytes its size and format
	// call for.
	data.resize(data_size);
	Ref<Image> image;
	image.instance();
	image->create(texture->alloc_width, texture->alloc_height, with_mipmaps, real_format, data);
	return image;
}

// Replaces all flags and applies wrap and filter to the GL texture at once. sky_set_texture calls
// it with the texture's own flags to restore the sampling it changed on the panorama. The texture
// stays bound to unit 0 afterwards.
void RasterizerStorageGLES2::texture_set_flags(RID p_texture, uint32_t p_flags) {
	const GLFunctions &gl = GLLoader::gl;
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	const uint32_t old_flags = texture->flags;
	texture->flags = p_flags;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(texture->target, texture->tex_id);
	_gles2_set_wrap(texture->target, texture->flags);
	if ((texture->flags & TF_MIPMAPS) && !texture->ignore_mipmaps) {
		// A chain is built only when the flag has just been turned on and the last upload brought
		// a single level. An uploaded chain is used as it is.
		if (!(old_flags & TF_MIPMAPS) && texture->mipmaps == 1) {
			gl.GenerateMipmap(texture->target);
		}
		_gles2_set_filters(texture->target, texture->flags, false, caps.nearest_mipmap_filter);
	} else {
		// The mipmap bit is masked for the filter choice alone. The stored flags keep it.
		_gles2_set_filters(texture->target, texture->flags & ~TF_MIPMAPS, false, caps.nearest_mipmap_filter);
	}
}

QV_TEXTURE_READ_BACKS(RasterizerStorageGLES2)

void RasterizerStorageGLES2::texture_set_proxy(RID p_texture, RID p_proxy) {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	// The old link is removed first, so a texture is registered with at most one proxy. An empty
	// handle therefore just clears the proxy, and a refused one below leaves the texture without
	// any.
	if (texture->proxy) {
		texture->proxy->proxy_owners.erase(texture);
		texture->proxy = nullptr;
	}
	if (p_proxy.is_valid()) {
		Texture *proxy = texture_owner.get_or_null(p_proxy);
		// A handle that names no texture has no record to register with:
		// it would be written through null.
		ERR_FAIL_COND(!proxy);
		ERR_FAIL_COND(proxy == texture);
		// Both directions are stored: the texture finds its proxy, and the destructor of the proxy
		// finds the textures whose pointers it must clear.
		proxy->proxy_owners.insert(texture);
		texture->proxy = proxy;
	}
}

// Gives the requested size, not the allocated one: a texture of 100x60 held as 128x64 still
// reports 100x60. Only one proxy step is followed.
Size2 RasterizerStorageGLES2::texture_size_with_proxy(RID p_texture) const {
	const Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND_V(!texture, Size2());
	if (texture->proxy) {
		return Size2(texture->proxy->width, texture->proxy->height);
	}
	return Size2(texture->width, texture->height);
}

// Only stores the wish; texture_bind_id acts on it when the texture is about to be used.
void RasterizerStorageGLES2::texture_set_force_redraw_if_visible(RID p_texture, bool p_enable) {
	Texture *texture = texture_owner.get_or_null(p_texture);
	ERR_FAIL_COND(!texture);
	texture->redraw_if_visible = p_enable;
}

// Returns the GL name to bind, without binding it, and notes that the texture is in use. A proxy
// replaces the texture entirely, so the active state, redraw wish and render target examined below
// are those of the proxy.
GLuint RasterizerStorageGLES2::texture_bind_id(RID p_texture, Texture **r_texture) const {
	Texture *texture = texture_owner.get_or_null(p_texture);
	if (texture && texture->proxy) {
		texture = texture->proxy;
	}
	// Filled before the checks below, so the caller gets the record of an inactive texture too,
	// and null for an unknown handle.
	if (r_texture) {
		*r_texture = texture;
	}
	if (!texture || !texture->active) {
		// Binding 0 in GL unbinds the unit, so a caller can pass the result on without a special
		// case.
		return 0;
	}
	if (texture->redraw_if_visible) {
		RedoruRezizeRaster::redraw_request();
	}
	// Sampling a render target's texture counts as using the target in this frame.
	if (texture->render_target) {
		texture->render_target->used_in_frame = true;
	}
	return texture->tex_id;
}
