#include "modules/hdr/image_loader_hdr.h"

#include "core/classes/image_pixels.h"
#include "core/io/file_access.h"

#include <cmath>

static float _srgb_to_linear(float c) {
	const double d = c;
	return float(d < 0.04045 ? d * 0.07739938080495357 : std::pow((d + 0.055) * 0.9478672985781991, 2.4));
}

Error ImageLoaderHDR::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	String header = f->get_token();
	ERR_FAIL_COND_V(header != "#?RADIANCE" && header != "#?RGBE", ERR_FILE_UNRECOGNIZED);

	while (true) {
		String line = f->get_line();
		ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_UNRECOGNIZED);
		if (line == "") {
			break;
		}
		if (line.begins_with("FORMAT=")) {
			ERR_FAIL_COND_V(line != "FORMAT=32-bit_rle_rgbe", ERR_FILE_UNRECOGNIZED);
		} else if (line.begins_with("#")) {
			continue;
		} else {
			WARN_PRINT("Ignoring unsupported header information in HDR: " + line + ".");
		}
	}

	String token = f->get_token();
	ERR_FAIL_COND_V(token != "-Y", ERR_FILE_CORRUPT);
	const int64_t height = f->get_token().to_int64();
	token = f->get_token();
	ERR_FAIL_COND_V(token != "+X", ERR_FILE_CORRUPT);
	const int64_t width = f->get_line().to_int64();
	// The sides come from the file and size the pixel array: refused before
	// it is allocated, as width x height x 4 may wrap its int size. A side
	// past the Image limit is refused too: Image::create would refuse it and
	// keep the target as it was, and the load would still answer OK.
	ERR_FAIL_COND_V(width <= 0 || height <= 0 || width > Image::MAX_WIDTH || height > Image::MAX_HEIGHT, ERR_FILE_CORRUPT);

	PoolVector<uint8_t> imgdata;
	Error err = imgdata.resize(int(width * height * 4));
	if (err != OK) {
		return err;
	}
	{
		PoolVector<uint8_t>::Write w = imgdata.write();
		uint8_t *ptr = w.ptr();
		if (width < 8 || width >= 32768) {
			const uint64_t need = uint64_t(width * height * 4);
			ERR_FAIL_COND_V(f->get_buffer(ptr, int(need)) < int(need), ERR_FILE_CORRUPT);
		} else {
			for (int64_t j = 0; j < height; ++j) {
				uint8_t *line = ptr + j * width * 4;
				const int c1 = f->get_8();
				const int c2 = f->get_8();
				int len = f->get_8();
				if (c1 != 2 || c2 != 2 || (len & 0x80)) {
					// A flat line: these three bytes and one more are pixel 0.
					line[0] = uint8_t(c1);
					line[1] = uint8_t(c2);
					line[2] = uint8_t(len);
					line[3] = f->get_8();
					const uint64_t rest = uint64_t((width - 1) * 4);
					ERR_FAIL_COND_V(f->get_buffer(&line[4], int(rest)) < int(rest), ERR_FILE_CORRUPT);
					continue;
				}
				len = (len << 8) | f->get_8();
				ERR_FAIL_COND_V(len != width, ERR_FILE_CORRUPT);
				for (int i = 0; i < 4; ++i) {
					int64_t x = 0;
					while (x < width) {
						ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
						int count = f->get_8();
						// A packet past the end of the line would write beyond
						// the image's buffer (past the last line, out of it).
						if (count > 128) {
							count -= 128;
							ERR_FAIL_COND_V(x + count > width, ERR_FILE_CORRUPT);
							const uint8_t z = f->get_8();
							for (int k = 0; k < count; ++k) {
								line[(x++) * 4 + i] = z;
							}
						} else {
							// A count of 0 copies nothing and decoding goes on: each
							// packet still takes its count byte, so a line padded with
							// them past the end of the data meets the end-of-data
							// check above.
							ERR_FAIL_COND_V(x + count > width, ERR_FILE_CORRUPT);
							for (int k = 0; k < count; ++k) {
								line[(x++) * 4 + i] = f->get_8();
							}
						}
					}
				}
			}
			ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
		}

		for (int64_t i = 0; i < width * height; i++) {
			uint8_t *px = ptr + i * 4;
			const float exp = float(std::pow(2.0f, float(px[3]) - 128.0f));
			float r = float(px[0]) * exp / 255.0f;
			float g = float(px[1]) * exp / 255.0f;
			float b = float(px[2]) * exp / 255.0f;
			if (p_force_linear) {
				r = _srgb_to_linear(r);
				g = _srgb_to_linear(g);
				b = _srgb_to_linear(b);
			}
			// The RGB9_E5 packing of EXT_texture_shared_exponent, as set_pixel does it.
			const uint32_t word = image_color_to_rgbe(Color(r, g, b));
			px[0] = uint8_t(word);
			px[1] = uint8_t(word >> 8);
			px[2] = uint8_t(word >> 16);
			px[3] = uint8_t(word >> 24);
		}
	}
	p_image->create(int(width), int(height), false, Image::FORMAT_RGBE9995, imgdata);
	return OK;
}

void ImageLoaderHDR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("hdr");
}
