#include "drivers/png/image_loader_png.h"

#include "core/io/file_access.h"
#include "drivers/png/png_driver_common.h"

#include <cstring>

// Reads from the current position to the end: a file handed over after a
// container header gives the decoder exactly the embedded stream.
Error ImageLoaderPNG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const uint64_t len = f->get_len();
	const uint64_t pos = f->get_position();
	const uint64_t left = len > pos ? len - pos : 0;
	// An int-sized buffer cannot hold 2 GiB or more: its size would wrap.
	ERR_FAIL_COND_V(left > uint64_t(INT32_MAX), ERR_FILE_CORRUPT);
	PoolVector<uint8_t> file_buffer;
	Error err = file_buffer.resize(int(left));
	if (err) {
		f->close();
		return err;
	}
	int got = 0;
	{
		PoolVector<uint8_t>::Write writer = file_buffer.write();
		got = left ? int(f->get_buffer(writer.ptr(), int(left))) : 0;
	}
	f->close();
	PoolVector<uint8_t>::Read reader = file_buffer.read();
	return PNGDriverCommon::png_to_image(reader.ptr(), size_t(MAX(got, 0)), p_force_linear, p_image);
}

void ImageLoaderPNG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("png");
}

// The length of a PNG stream held in memory without one: its chunks walked
// up to IEND. Only for bytes the program itself carries (the default
// theme's images); 0 when they are no PNG stream or run past the limit.
static size_t _stream_length(const uint8_t *p_png) {
	static const uint8_t SIGNATURE[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
	static const size_t LIMIT = size_t(1) << 26;
	if (!p_png || memcmp(p_png, SIGNATURE, 8) != 0) {
		return 0;
	}
	size_t at = 8;
	while (at <= LIMIT) {
		const uint8_t *c = p_png + at;
		const size_t length = (size_t(c[0]) << 24) | (size_t(c[1]) << 16) | (size_t(c[2]) << 8) | c[3];
		at += length + 12; // length, type, data, CRC
		if (memcmp(c + 4, "IEND", 4) == 0) {
			return at;
		}
	}
	return 0;
}

Ref<Image> ImageLoaderPNG::load_mem_png(const uint8_t *p_png, int p_size) {
	Ref<Image> img;
	img.instance();
	// A negative length means none was kept: the stream ends at its IEND.
	const size_t size = p_size < 0 ? _stream_length(p_png) : size_t(p_size);
	const Error err = PNGDriverCommon::png_to_image(p_png, size, false, img);
	ERR_FAIL_COND_V(err, Ref<Image>());
	return img;
}

Ref<Image> ImageLoaderPNG::lossless_unpack_png(const PoolVector<uint8_t> &p_data) {
	const int len = p_data.size();
	ERR_FAIL_COND_V(len < 4, Ref<Image>());
	PoolVector<uint8_t>::Read r = p_data.read();
	ERR_FAIL_COND_V(r[0] != 'P' || r[1] != 'N' || r[2] != 'G' || r[3] != ' ', Ref<Image>());
	return load_mem_png(&r[4], len - 4);
}

PoolVector<uint8_t> ImageLoaderPNG::lossless_pack_png(const Ref<Image> &p_image) {
	PoolVector<uint8_t> out_buffer;
	if (out_buffer.resize(4) != OK) {
		ERR_FAIL_V(PoolVector<uint8_t>());
	}
	{
		PoolVector<uint8_t>::Write w = out_buffer.write();
		memcpy(w.ptr(), "PNG ", 4);
	}
	if (PNGDriverCommon::image_to_png(p_image, out_buffer)) {
		ERR_FAIL_V(PoolVector<uint8_t>());
	}
	return out_buffer;
}

ImageLoaderPNG::ImageLoaderPNG() {
	Image::_png_mem_loader_func = load_mem_png;
	Image::lossless_unpacker = lossless_unpack_png;
}
