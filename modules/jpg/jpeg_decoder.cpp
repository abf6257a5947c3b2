#include "modules/jpg/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <jerror.h>

// Plain C data only: a longjmp out of libjpeg skips destructors.
struct JpegDecoderState {
	jpeg_decompress_struct cinfo;
	jpeg_error_mgr jerr;
	jmp_buf jump;
	bool failed;
	bool started;
	// Chroma at a quarter of the luma's width (4:1:1): libjpeg would
	// replicate each chroma sample over its four pixels, so the planes are
	// read as stored and interpolated here. One band of 8 rows at a time,
	// in the library's image pool.
	bool quarter_chroma;
	JSAMPARRAY planes[3];
	int band_row; // the next row of the band to hand out; 8: read the next band
};

static void _error_exit(j_common_ptr p_cinfo) {
	JpegDecoderState *s = (JpegDecoderState *)p_cinfo->client_data;
	longjmp(s->jump, 1);
}

static void _output_message(j_common_ptr) {
	// Warnings of libjpeg stay quiet; the loader maps failures to codes.
}

// A warning that the scan data was damaged or cut would let libjpeg go on
// with made-up pixels: it ends the decoding as an error does. The others
// change no pixel: bytes skipped between two segments (some writers leave
// a few before the end marker, which a progressive stream reads before its
// first line, a baseline one never) and an unknown JFIF revision.
static void _emit_message(j_common_ptr p_cinfo, int p_level) {
	if (p_level >= 0) {
		return;
	}
	const int code = p_cinfo->err->msg_code;
	if (code != JWRN_EXTRANEOUS_DATA && code != JWRN_JFIF_MAJOR) {
		_error_exit(p_cinfo);
	}
}

static void _fail(JpegDecoderState *&r_state) {
	jpeg_destroy_decompress(&r_state->cinfo);
	free(r_state);
	r_state = nullptr;
}

JpegDecoder::JpegDecoder(const uint8_t *p_data, size_t p_size) {
	if (!p_data || p_size == 0 || p_size > 0x7FFFFFFF) {
		return;
	}
	JpegDecoderState *s = (JpegDecoderState *)calloc(1, sizeof(JpegDecoderState));
	if (!s) {
		return;
	}
	s->cinfo.err = jpeg_std_error(&s->jerr);
	s->jerr.error_exit = _error_exit;
	s->jerr.output_message = _output_message;
	s->jerr.emit_message = _emit_message;
	s->cinfo.client_data = s;
	jpeg_create_decompress(&s->cinfo);
	state = s;
	if (setjmp(s->jump)) {
		_fail(state);
		return;
	}
	jpeg_mem_src(&s->cinfo, p_data, (unsigned long)p_size);
	jpeg_read_header(&s->cinfo, TRUE);
}

JpegDecoder::~JpegDecoder() {
	if (state) {
		if (setjmp(state->jump) == 0 && state->started) {
			jpeg_abort_decompress(&state->cinfo);
		}
		jpeg_destroy_decompress(&state->cinfo);
		free(state);
	}
}

bool JpegDecoder::error() const {
	return state == nullptr;
}

int JpegDecoder::width() const {
	return state ? int(state->cinfo.image_width) : 0;
}

int JpegDecoder::height() const {
	return state ? int(state->cinfo.image_height) : 0;
}

int JpegDecoder::components() const {
	return state ? state->cinfo.num_components : 0;
}

bool JpegDecoder::begin_decoding() {
	if (!state) {
		return false;
	}
	JpegDecoderState *s = state;
	if (setjmp(s->jump)) {
		_fail(state);
		return false;
	}
	if (s->cinfo.num_components == 1) {
		s->cinfo.out_color_space = JCS_GRAYSCALE;
	} else if (s->cinfo.num_components == 3) {
		s->cinfo.out_color_space = JCS_EXT_RGBX;
	} else {
		_fail(state);
		return false;
	}
	s->cinfo.do_fancy_upsampling = TRUE;
	const jpeg_component_info *comp = s->cinfo.comp_info;
	s->quarter_chroma = s->cinfo.num_components == 3 && s->cinfo.jpeg_color_space == JCS_YCbCr &&
			comp[0].h_samp_factor == 4 && comp[0].v_samp_factor == 1 &&
			comp[1].h_samp_factor == 1 && comp[1].v_samp_factor == 1 &&
			comp[2].h_samp_factor == 1 && comp[2].v_samp_factor == 1;
	s->cinfo.raw_data_out = s->quarter_chroma ? TRUE : FALSE;
	jpeg_start_decompress(&s->cinfo);
	s->started = true;
	if (s->quarter_chroma) {
		for (int c = 0; c < 3; c++) {
			// Whole MCUs wide, as the library writes them.
			const JDIMENSION blocks = (comp[c].width_in_blocks + comp[c].h_samp_factor - 1) / comp[c].h_samp_factor * comp[c].h_samp_factor;
			s->planes[c] = (*s->cinfo.mem->alloc_sarray)((j_common_ptr)&s->cinfo, JPOOL_IMAGE, blocks * DCTSIZE, DCTSIZE);
		}
		s->band_row = DCTSIZE;
	}
	return true;
}

static inline uint8_t _clamp_byte(int p_value) {
	return uint8_t(p_value < 0 ? 0 : (p_value > 255 ? 255 : p_value));
}

// One row of a 4:1:1 band as R, G, B and a padding byte a pixel. Each
// chroma sample's centre lies in the middle of its four pixels; a pixel
// takes the linear blend of the two samples its own centre falls between
// (weights 5:3 and 7:1 of the nearer one; at 2x the same blend gives 3:1),
// the outermost samples standing alone. Then the JFIF conversion to RGB.
static void _quarter_chroma_row(const JpegDecoderState *s, int p_row, uint8_t *p_line) {
	const JSAMPLE *luma = s->planes[0][p_row];
	const JSAMPLE *chroma[2] = { s->planes[1][p_row], s->planes[2][p_row] };
	const int width = int(s->cinfo.output_width);
	const int last = int(s->cinfo.comp_info[1].downsampled_width) - 1;
	static const int near_weight[4] = { 5, 7, 7, 5 };
	for (int x = 0; x < width; x++) {
		const int k = x >> 2;
		const int j = x & 3;
		const int other = j < 2 ? (k > 0 ? k - 1 : 0) : (k < last ? k + 1 : last);
		int value[2];
		for (int c = 0; c < 2; c++) {
			value[c] = (near_weight[j] * chroma[c][k] + (8 - near_weight[j]) * chroma[c][other] + 4) >> 3;
		}
		// 16-bit fixed point, offset by 2^24 so that no negative is shifted.
		const int y = luma[x];
		const int cb = value[0] - 128;
		const int cr = value[1] - 128;
		p_line[0] = _clamp_byte(y + ((91881 * cr + 32768 + (1 << 24)) >> 16) - 256);
		p_line[1] = _clamp_byte(y + ((-22554 * cb - 46802 * cr + 32768 + (1 << 24)) >> 16) - 256);
		p_line[2] = _clamp_byte(y + ((116130 * cb + 32768 + (1 << 24)) >> 16) - 256);
		p_line[3] = 0xFF;
		p_line += 4;
	}
}

bool JpegDecoder::decode_scanline(uint8_t *p_line) {
	if (!state || !state->started) {
		return false;
	}
	JpegDecoderState *s = state;
	if (setjmp(s->jump)) {
		_fail(state);
		return false;
	}
	if (s->quarter_chroma) {
		if (s->band_row == DCTSIZE) {
			if (jpeg_read_raw_data(&s->cinfo, s->planes, DCTSIZE) != DCTSIZE) {
				_fail(state);
				return false;
			}
			s->band_row = 0;
		}
		_quarter_chroma_row(s, s->band_row++, p_line);
		return true;
	}
	JSAMPROW row = p_line;
	if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1) {
		_fail(state);
		return false;
	}
	return true;
}
