/*
 * Moves pixels between WebP streams and Image through libwebp. File loading reads everything into
 * one array and passes it to webp_load_image_from_buffer, which the memory hook also uses; that
 * function and the lossy unpacker both read the stream's features first and then share _decode for
 * the pixels. The packer goes the other way and puts a four-byte tag before the stream, which the
 * unpacker checks and skips. Constructing the loader installs the two Image hooks.
 */
#include "modules/webp/image_loader_webp.h"

#include "core/io/file_access.h"

#include <webp/decode.h>
#include <webp/encode.h>

// Decodes p_size bytes into r_data; false on failure. Sides over the image
// limits are refused before the pixels are allocated.
static bool _decode(const uint8_t *p_data, size_t p_size, const WebPBitstreamFeatures &p_features, PoolVector<uint8_t> &r_data) {
	if (p_features.width <= 0 || p_features.height <= 0 || p_features.width > Image::MAX_WIDTH || p_features.height > Image::MAX_HEIGHT) {
		return false;
	}
	const int channels = p_features.has_alpha ? 4 : 3;
	// Widened to 64 bits before multiplying, so the product cannot wrap before it is compared with
	// INT32_MAX. A 640x480 image with alpha needs 640 * 480 * 4 = 1228800 bytes, with a stride of
	// 2560.
	const int64_t datasize = int64_t(p_features.width) * p_features.height * channels;
	if (datasize > INT32_MAX || r_data.resize(int(datasize)) != OK) {
		return false;
	}
	PoolVector<uint8_t>::Write w = r_data.write();
	const int stride = p_features.width * channels;
	// The decoder writes straight into the array and returns null on failure, so r_data may then
	// hold partial pixels; callers drop it when this returns false.
	const uint8_t *ok = p_features.has_alpha ? WebPDecodeRGBAInto(p_data, p_size, w.ptr(), size_t(datasize), stride) : WebPDecodeRGBInto(p_data, p_size, w.ptr(), size_t(datasize), stride);
	return ok != nullptr;
}

Error webp_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len) {
	ERR_FAIL_NULL_V(p_image, ERR_INVALID_PARAMETER);
	WebPBitstreamFeatures features;
	if (p_buffer_len <= 0 || WebPGetFeatures(p_buffer, size_t(p_buffer_len), &features) != VP8_STATUS_OK) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	PoolVector<uint8_t> dst_image;
	const bool errdec = !_decode(p_buffer, size_t(p_buffer_len), features, dst_image);
	ERR_FAIL_COND_V(errdec, ERR_FILE_CORRUPT);
	// The format follows the same has_alpha flag that chose 4 or 3 channels in _decode, so the two
	// must change together.
	p_image->create(features.width, features.height, false, features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8, dst_image);
	return OK;
}

PoolVector<uint8_t> _webp_lossy_pack(const Ref<Image> &p_image, float p_quality) {
	ERR_FAIL_COND_V(p_image.is_null() || p_image->empty(), PoolVector<uint8_t>());
	// Works on a duplicate, because the conversion below would otherwise change the caller's
	// image.
	Ref<Image> img = p_image->duplicate();
	if (img->detect_alpha()) {
		img->convert(Image::FORMAT_RGBA8);
	} else {
		img->convert(Image::FORMAT_RGB8);
	}
	// A conversion refused (a block-compressed image, reported there) leaves
	// bytes that are no RGB or RGBA pixels, fewer than the encoder would read.
	ERR_FAIL_COND_V(img->get_format() != Image::FORMAT_RGB8 && img->get_format() != Image::FORMAT_RGBA8, PoolVector<uint8_t>());
	const Size2 s(img->get_width(), img->get_height());
	const PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	uint8_t *dst_buff = nullptr;
	size_t dst_size = 0;
	// Scales 0..1 to libwebp's 0..100 and clamps: 0.75 gives 75, 1.5 gives 100.
	const float quality = float(CLAMP(double(p_quality) * 100.0, 0.0, 100.0));
	if (img->get_format() == Image::FORMAT_RGB8) {
		dst_size = WebPEncodeRGB(r.ptr(), int(s.width), int(s.height), 3 * int(s.width), quality, &dst_buff);
	} else {
		dst_size = WebPEncodeRGBA(r.ptr(), int(s.width), int(s.height), 4 * int(s.width), quality, &dst_buff);
	}
	// Freed before the check below, which returns from the function.
	if (dst_size == 0) {
		WebPFree(dst_buff);
	}
	ERR_FAIL_COND_V(dst_size == 0, PoolVector<uint8_t>());
	PoolVector<uint8_t> dst;
	// The bound keeps 4 + dst_size within int. If the resize fails, the copy is skipped but the
	// encoder's buffer is still freed.
	if (dst_size < size_t(INT32_MAX - 4) && dst.resize(4 + int(dst_size)) == OK) {
		PoolVector<uint8_t>::Write w = dst.write();
		uint8_t *out = w.ptr();
		if (out) {
			memcpy(out, "WEBP", 4);
			memcpy(out + 4, dst_buff, dst_size);
		}
	}
	WebPFree(dst_buff);
	return dst;
}

Ref<Image> _webp_lossy_unpack(const PoolVector<uint8_t> &p_buffer) {
	// What remains after the tag. Requiring more than zero means at least 5 bytes, so r[0] to r[4]
	// exist.
	const int size = p_buffer.size() - 4;
	ERR_FAIL_COND_V(size <= 0, Ref<Image>());
	PoolVector<uint8_t>::Read r = p_buffer.read();
	ERR_FAIL_COND_V(r[0] != 'W' || r[1] != 'E' || r[2] != 'B' || r[3] != 'P', Ref<Image>());
	WebPBitstreamFeatures features;
	if (WebPGetFeatures(&r[4], size_t(size), &features) != VP8_STATUS_OK) {
		ERR_FAIL_V(Ref<Image>());
	}
	PoolVector<uint8_t> dst_image;
	const bool errdec = !_decode(&r[4], size_t(size), features, dst_image);
	ERR_FAIL_COND_V(errdec, Ref<Image>());
	Ref<Image> img = memnew(Image(features.width, features.height, false, features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8, dst_image));
	return img;
}

static Ref<Image> _webp_mem_loader_func(const uint8_t *p_png, int p_size) {
	Ref<Image> img;
	img.instance();
	Error err = webp_load_image_from_buffer(img.ptr(), p_png, p_size);
	// OK is zero, so any other code counts as a failure and gives a null reference instead of an
	// empty image.
	ERR_FAIL_COND_V(err, Ref<Image>());
	return img;
}

// As many bytes as the file holds, read from the current position: a file
// handed over after a container's header leaves the array's tail unread,
// and zero.
Error ImageLoaderWEBP::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const uint64_t src_image_len = f->get_len();
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);
	// An int-sized array cannot hold 2 GiB or more: its size would wrap.
	ERR_FAIL_COND_V(src_image_len > uint64_t(INT32_MAX), ERR_FILE_CORRUPT);
	PoolVector<uint8_t> src_image;
	Error err = src_image.resize(int(src_image_len));
	if (err != OK) {
		return err;
	}
	{
		// The block ends write access before the array is opened for reading below.
		PoolVector<uint8_t>::Write w = src_image.write();
		const uint64_t got = f->get_buffer(w.ptr(), int(src_image_len));
		// With a 100-byte file handed over at position 12, 88 bytes arrive and the last 12 are
		// zeroed.
		if (got < src_image_len) {
			memset(w.ptr() + got, 0, size_t(src_image_len - got));
		}
	}
	// The bytes are in memory now, so decoding no longer needs the file.
	f->close();
	PoolVector<uint8_t>::Read r = src_image.read();
	return webp_load_image_from_buffer(p_image.ptr(), r.ptr(), src_image.size());
}

void ImageLoaderWEBP::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("webp");
}

ImageLoaderWEBP::ImageLoaderWEBP() {
	// Both hooks are static members of Image, so they serve every image, not just those loaded
	// through this object.
	Image::_webp_mem_loader_func = _webp_mem_loader_func;
	Image::lossy_unpacker = _webp_lossy_unpack;
}
