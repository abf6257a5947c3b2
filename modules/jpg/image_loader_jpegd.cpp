#include "modules/jpg/image_loader_jpegd.h"

#include "core/io/file_access.h"
#include "modules/jpg/jpeg_decoder.h"

Error jpeg_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len) {
	JpegDecoder decoder(p_buffer, p_buffer_len > 0 ? size_t(p_buffer_len) : 0);
	if (decoder.error()) {
		return ERR_CANT_OPEN;
	}
	const int image_width = decoder.width();
	const int image_height = decoder.height();
	const int comps = decoder.components();
	if (comps != 1 && comps != 3) {
		return ERR_FILE_CORRUPT;
	}
	// Sides the image cannot take are refused before the pixels are
	// decoded: create would refuse them after the work, leave the image as
	// it was, and the load would answer OK for a picture it never made.
	if (image_width <= 0 || image_height <= 0 || image_width > Image::MAX_WIDTH || image_height > Image::MAX_HEIGHT) {
		return ERR_FILE_CORRUPT;
	}
	if (!decoder.begin_decoding()) {
		return ERR_FILE_CORRUPT;
	}

	PoolVector<uint8_t> data;
	if (data.resize(image_width * image_height * comps) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	{
		PoolVector<uint8_t>::Write dw = data.write();
		uint8_t *pw = dw.ptr();
		Vector<uint8_t> line;
		line.resize(image_width * 4);
		for (int y = 0; y < image_height; y++) {
			if (!decoder.decode_scanline(line.ptrw())) {
				return ERR_FILE_CORRUPT;
			}
			const uint8_t *src = line.ptr();
			if (comps == 1) {
				memcpy(pw, src, image_width);
				pw += image_width;
			} else {
				for (int x = 0; x < image_width; x++) {
					pw[0] = src[0];
					pw[1] = src[1];
					pw[2] = src[2];
					pw += 3;
					src += 4;
				}
			}
		}
	}
	p_image->create(image_width, image_height, false, comps == 1 ? Image::FORMAT_L8 : Image::FORMAT_RGB8, data);
	return OK;
}

// As many bytes as the file holds, read from the current position: a file
// handed over after a container's header leaves the array's tail unread,
// and zero.
static Error _read_file(FileAccess *f, PoolVector<uint8_t> &r_buffer) {
	QV_REPORTS_AS("load_image"); // the reading step of load_image
	const uint64_t src_image_len = f->get_len();
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);
	// An int-sized array cannot hold 2 GiB or more: its size would wrap.
	ERR_FAIL_COND_V(src_image_len > uint64_t(INT32_MAX), ERR_FILE_CORRUPT);
	Error err = r_buffer.resize(int(src_image_len));
	if (err != OK) {
		return err;
	}
	PoolVector<uint8_t>::Write w = r_buffer.write();
	const uint64_t got = f->get_buffer(w.ptr(), int(src_image_len));
	if (got < src_image_len) {
		memset(w.ptr() + got, 0, size_t(src_image_len - got));
	}
	f->close();
	return OK;
}

Error ImageLoaderJPG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	PoolVector<uint8_t> src_image;
	Error err = _read_file(f, src_image);
	if (err != OK) {
		return err;
	}
	PoolVector<uint8_t>::Read r = src_image.read();
	return jpeg_load_image_from_buffer(p_image.ptr(), r.ptr(), src_image.size());
}

void ImageLoaderJPG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("jpg");
	p_extensions->push_back("jpeg");
}

static Ref<Image> _jpegd_mem_loader_func(const uint8_t *p_png, int p_size) {
	Ref<Image> img;
	img.instance();
	Error err = jpeg_load_image_from_buffer(img.ptr(), p_png, p_size);
	ERR_FAIL_COND_V(err, Ref<Image>());
	return img;
}

ImageLoaderJPG::ImageLoaderJPG() {
	Image::_jpg_mem_loader_func = _jpegd_mem_loader_func;
}
