#include "modules/pvr/texture_loader_pvr.h"

#include "core/classes/image.h"
#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "modules/pvr/pvrtc.h"

RES make_image_texture(const Ref<Image> &p_image, uint32_t p_flags) {
	Object *object = ClassDB::instance("ImageTexture");
	ERR_FAIL_NULL_V_MSG(object, RES(), "No ImageTexture class to hold the image.");
	RES texture(Object::cast_to<Resource>(object));
	if (texture.is_null()) {
		memdelete(object);
		ERR_FAIL_V(RES());
	}
	Array args;
	args.push_back(p_image);
	args.push_back(p_flags);
	texture->callv("create_from_image", args);
	return texture;
}

RES ResourceFormatPVR::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return RES();
	}
	FileAccessRef faref(f);
	ERR_FAIL_COND_V(err, RES());
	if (r_error) {
		*r_error = ERR_FILE_CORRUPT;
	}

	const uint32_t hsize = f->get_32();
	ERR_FAIL_COND_V(hsize != 52, RES());
	const uint32_t height = f->get_32();
	const uint32_t width = f->get_32();
	const uint32_t mipmaps = f->get_32();
	const uint32_t flags = f->get_32();
	const uint32_t surfsize = f->get_32();
	f->seek(f->get_position() + 20); // bpp, rmask, gmask, bmask, amask
	uint8_t pvrid[5] = { 0, 0, 0, 0, 0 };
	f->get_buffer(pvrid, 4);
	ERR_FAIL_COND_V(String((char *)pvrid) != "PVR!", RES());
	f->get_32(); // surface count

	// A size the file cannot hold fails as a short read, without allocating it.
	const uint64_t left = f->get_len() > f->get_position() ? f->get_len() - f->get_position() : 0;
	PoolVector<uint8_t> data;
	if (surfsize <= left) {
		data.resize(int(MIN(surfsize, uint32_t(INT32_MAX))));
	}
	if (surfsize > left) {
		err = ERR_FILE_EOF;
		ERR_FAIL_COND_V(err != OK, RES());
	}
	ERR_FAIL_COND_V(data.size() == 0, RES());
	{
		PoolVector<uint8_t>::Write w = data.write();
		f->get_buffer(w.ptr(), surfsize);
	}
	err = f->get_error();
	ERR_FAIL_COND_V(err != OK, RES());

	Image::Format format = Image::FORMAT_MAX;
	switch (flags & 0xFF) {
		case 0x18:
		case 0xC:
			format = (flags & 0x8000) ? Image::FORMAT_PVRTC2A : Image::FORMAT_PVRTC2;
			break;
		case 0x19:
		case 0xD:
			format = (flags & 0x8000) ? Image::FORMAT_PVRTC4A : Image::FORMAT_PVRTC4;
			break;
		case 0x16:
			format = Image::FORMAT_L8;
			break;
		case 0x17:
			format = Image::FORMAT_LA8;
			break;
		case 0x20:
		case 0x80:
		case 0x81:
			format = Image::FORMAT_DXT1;
			break;
		case 0x21:
		case 0x22:
		case 0x82:
		case 0x83:
			format = Image::FORMAT_DXT3;
			break;
		case 0x23:
		case 0x24:
		case 0x84:
		case 0x85:
			format = Image::FORMAT_DXT5;
			break;
		case 0x4:
		case 0x15:
			format = Image::FORMAT_RGB8;
			break;
		case 0x5:
		case 0x12:
			format = Image::FORMAT_RGBA8;
			break;
		case 0x36:
			format = Image::FORMAT_ETC;
			break;
		default:
			ERR_FAIL_V(RES());
	}

	uint32_t tex_flags = 2 | 4; // repeat, filter
	if (mipmaps) {
		tex_flags |= 1;
	}
	// Sides past the limits (a side past 2^31 reads as negative) are refused
	// by the image before it sizes anything, which leaves it empty.
	Ref<Image> image = memnew(Image(int(width), int(height), mipmaps, format, data));
	ERR_FAIL_COND_V(image->empty(), RES());

	RES texture = make_image_texture(image, tex_flags);
	if (texture.is_valid() && r_error) {
		*r_error = OK;
	}
	return texture;
}

void ResourceFormatPVR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("pvr");
}

bool ResourceFormatPVR::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "Texture");
}

String ResourceFormatPVR::get_resource_type(const String &p_path) const {
	return p_path.get_extension().to_lower() == "pvr" ? "Texture" : "";
}

void _pvrtc_decompress(Image *p_img) {
	ERR_FAIL_COND(p_img->get_format() != Image::FORMAT_PVRTC2 && p_img->get_format() != Image::FORMAT_PVRTC2A && p_img->get_format() != Image::FORMAT_PVRTC4 && p_img->get_format() != Image::FORMAT_PVRTC4A);
	const bool _2bit = (p_img->get_format() == Image::FORMAT_PVRTC2 || p_img->get_format() == Image::FORMAT_PVRTC2A);
	const int width = p_img->get_width();
	const int height = p_img->get_height();
	const bool make_mipmaps = p_img->has_mipmaps();
	// A block grid whose sides are not powers of two would fail every block
	// lookup and decode nothing but the first block, with one report per
	// pixel (millions for a large image: the game stalls in its reports):
	// such an image is refused once instead, and Image::decompress fails.
	// The grid is what counts (a 6 x 6 image at 4 bits has a 2 x 2 grid).
	ERR_FAIL_COND_MSG(!pvrtc_grid_is_po2(_2bit, width, height), "PVRTC images need a block grid of power-of-two sides.");

	PoolVector<uint8_t> newdata;
	// A block the allocator refuses is not decoded into (a crash): the
	// image stays compressed, and Image::decompress fails.
	ERR_FAIL_COND(newdata.resize(width * height * 4) != OK);
	{
		const PoolVector<uint8_t> data = p_img->get_data();
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = newdata.write();
		// Small images hold less than the 2x2 block grid the decoder reads:
		// it reads a zero-padded copy instead.
		const int grid = pvrtc_grid_bytes(_2bit, width, height);
		ERR_FAIL_COND(grid < 0);
		if (data.size() < grid) {
			Vector<uint8_t> padded;
			padded.resize(grid);
			memset(padded.ptrw(), 0, grid);
			memcpy(padded.ptrw(), r.ptr(), data.size());
			decompress_pvrtc(padded.ptr(), _2bit, width, height, w.ptr());
		} else {
			decompress_pvrtc(r.ptr(), _2bit, width, height, w.ptr());
		}
	}
	p_img->create(width, height, false, Image::FORMAT_RGBA8, newdata);
	if (make_mipmaps) {
		p_img->generate_mipmaps();
	}
}

void _compress_pvrtc4(Image *p_img) {
	// Compressed input cannot be resampled or converted: left alone.
	ERR_FAIL_COND(p_img->is_compressed());
	Ref<Image> img = p_img->duplicate();

	bool make_mipmaps = false;
	const int w0 = img->get_width();
	const int h0 = img->get_height();
	const bool po2 = (w0 & (w0 - 1)) == 0;
	if (w0 != h0 || !po2) {
		make_mipmaps = img->has_mipmaps();
		img->resize_to_po2(true);
	}
	img->convert(Image::FORMAT_RGBA8);
	if (!img->has_mipmaps() && make_mipmaps) {
		img->generate_mipmaps();
	}
	const bool use_alpha = !img->empty() && img->detect_alpha() != Image::ALPHA_NONE;

	Ref<Image> new_img;
	new_img.instance();
	new_img->create(img->get_width(), img->get_height(), img->has_mipmaps(), use_alpha ? Image::FORMAT_PVRTC4A : Image::FORMAT_PVRTC4);
	PoolVector<uint8_t> data = new_img->get_data();
	{
		PoolVector<uint8_t>::Write wr = data.write();
		const PoolVector<uint8_t> src = img->get_data();
		PoolVector<uint8_t>::Read r = src.read();
		for (int i = 0; i <= new_img->get_mipmap_count() && r.ptr(); i++) {
			int ofs, size, w, h;
			img->get_mipmap_offset_size_and_dimensions(i, ofs, size, w, h);
			int dst_ofs, dst_size, dw, dh;
			new_img->get_mipmap_offset_size_and_dimensions(i, dst_ofs, dst_size, dw, dh);
			// Levels below 4 pixels keep their zero bytes.
			if (w < 4 || w != h || int64_t(w) * w / 2 > dst_size) {
				continue;
			}
			encode_pvrtc4(r.ptr() + ofs, w, wr.ptr() + dst_ofs);
		}
	}
	p_img->create(new_img->get_width(), new_img->get_height(), new_img->has_mipmaps(), new_img->get_format(), data);
}

ResourceFormatPVR::ResourceFormatPVR() {
	Image::_image_decompress_pvrtc = _pvrtc_decompress;
	Image::_image_compress_pvrtc4_func = _compress_pvrtc4;
	Image::_image_compress_pvrtc2_func = _compress_pvrtc4;
}
