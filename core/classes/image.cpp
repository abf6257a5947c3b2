#include "core/classes/image.h"

#include "core/base/error_macros.h"
#include "core/math/math_funcs.h"

Image::ImageMemLoadFunc Image::_png_mem_loader_func = nullptr;
Image::ImageMemLoadFunc Image::_jpg_mem_loader_func = nullptr;
Image::ImageUnpackFunc Image::lossless_unpacker = nullptr;
Image::ImageUnpackFunc Image::lossy_unpacker = nullptr;

Image::Image(const uint8_t *p_mem_png_jpg, int p_len) {
	Ref<Image> decoded;
	if (_png_mem_loader_func) {
		decoded = _png_mem_loader_func(p_mem_png_jpg, p_len);
	}
	if ((decoded.is_null() || decoded->empty()) && _jpg_mem_loader_func) {
		decoded = _jpg_mem_loader_func(p_mem_png_jpg, p_len);
	}
	if (decoded.is_valid() && !decoded->empty()) {
		create(decoded->width, decoded->height, decoded->mipmaps, decoded->format, decoded->data);
	}
}

int Image::_pixel_size(Format p_format) {
	switch (p_format) {
		case FORMAT_L8:
		case FORMAT_R8:
			return 1;
		case FORMAT_LA8:
		case FORMAT_RG8:
			return 2;
		case FORMAT_RGB8:
			return 3;
		case FORMAT_RGBA8:
			return 4;
		default:
			return 0;
	}
}

Color Image::_read(const uint8_t *p_pixel, Format p_format) {
	const float k = 1.0f / 255;
	switch (p_format) {
		case FORMAT_L8:
			return Color(p_pixel[0] * k, p_pixel[0] * k, p_pixel[0] * k);
		case FORMAT_LA8:
			return Color(p_pixel[0] * k, p_pixel[0] * k, p_pixel[0] * k, p_pixel[1] * k);
		case FORMAT_R8:
			return Color(p_pixel[0] * k, 0, 0);
		case FORMAT_RG8:
			return Color(p_pixel[0] * k, p_pixel[1] * k, 0);
		case FORMAT_RGB8:
			return Color(p_pixel[0] * k, p_pixel[1] * k, p_pixel[2] * k);
		default:
			return Color(p_pixel[0] * k, p_pixel[1] * k, p_pixel[2] * k, p_pixel[3] * k);
	}
}

void Image::_write(uint8_t *p_pixel, Format p_format, const Color &p_color) {
	const float channels[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
	const float luminance = (p_color.r + p_color.g + p_color.b) / 3;
	const int size = _pixel_size(p_format);
	for (int i = 0; i < size; i++) {
		float v = channels[i];
		if (p_format == FORMAT_L8 || p_format == FORMAT_LA8) {
			v = i == 0 ? luminance : p_color.a;
		}
		p_pixel[i] = uint8_t(CLAMP(Math::round(v * 255), 0, 255));
	}
}

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	const int64_t expected = p_format == FORMAT_DXT1 ? int64_t((p_width + 3) / 4) * ((p_height + 3) / 4) * 8 : int64_t(p_width) * p_height * _pixel_size(p_format);
	ERR_FAIL_COND(p_width < 0 || p_height < 0 || p_data.size() != expected);
	width = p_width;
	height = p_height;
	mipmaps = p_use_mipmaps;
	format = p_format;
	data = p_data;
}

Ref<Resource> Image::duplicate(bool p_subresources) const {
	Ref<Image> copy;
	copy.instance();
	copy->width = width;
	copy->height = height;
	copy->mipmaps = mipmaps;
	copy->format = format;
	copy->data = data;
	return copy;
}

void Image::convert(Format p_new_format) {
	if (empty() || p_new_format == format) {
		return;
	}
	if (is_compressed() || p_new_format == FORMAT_DXT1) {
		ERR_FAIL();
	}
	PoolVector<uint8_t> converted;
	const int from_size = _pixel_size(format);
	const int to_size = _pixel_size(p_new_format);
	converted.resize(width * height * to_size);
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = converted.write();
		for (int i = 0; i < width * height; i++) {
			_write(w.ptr() + i * to_size, p_new_format, _read(r.ptr() + i * from_size, format));
		}
	}
	data = converted;
	format = p_new_format;
}

// Catmull-Rom weight of a sample at distance p_t.
static float _cubic_weight(float p_t) {
	p_t = Math::abs(p_t);
	if (p_t < 1) {
		return 1.5f * p_t * p_t * p_t - 2.5f * p_t * p_t + 1;
	}
	if (p_t < 2) {
		return -0.5f * p_t * p_t * p_t + 2.5f * p_t * p_t - 4 * p_t + 2;
	}
	return 0;
}

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	ERR_FAIL_COND(p_width <= 0 || p_height <= 0 || format != FORMAT_RGBA8);
	PoolVector<uint8_t> resized;
	resized.resize(p_width * p_height * 4);
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = resized.write();
		for (int y = 0; y < p_height; y++) {
			const float sy = (y + 0.5f) * height / p_height - 0.5f;
			for (int x = 0; x < p_width; x++) {
				const float sx = (x + 0.5f) * width / p_width - 0.5f;
				float sum[4] = {};
				float total = 0;
				for (int j = int(Math::floor(sy)) - 1; j <= int(Math::floor(sy)) + 2; j++) {
					for (int i = int(Math::floor(sx)) - 1; i <= int(Math::floor(sx)) + 2; i++) {
						const float weight = _cubic_weight(sx - i) * _cubic_weight(sy - j);
						const uint8_t *src = r.ptr() + (CLAMP(j, 0, height - 1) * width + CLAMP(i, 0, width - 1)) * 4;
						for (int c = 0; c < 4; c++) {
							sum[c] += src[c] * weight;
						}
						total += weight;
					}
				}
				for (int c = 0; c < 4; c++) {
					w.ptr()[(y * p_width + x) * 4 + c] = uint8_t(CLAMP(Math::round(sum[c] / total), 0, 255));
				}
			}
		}
	}
	data = resized;
	width = p_width;
	height = p_height;
}

Color Image::get_pixel(int p_x, int p_y) const {
	ERR_FAIL_INDEX_V(p_x, width, Color());
	ERR_FAIL_INDEX_V(p_y, height, Color());
	ERR_FAIL_COND_V(is_compressed(), Color());
	PoolVector<uint8_t>::Read r = data.read();
	return _read(r.ptr() + (p_y * width + p_x) * _pixel_size(format), format);
}
