#include "modules/jpg/jpeg_decoder.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

// Plain C data only: a longjmp out of libjpeg skips destructors.
struct JpegDecoderState {
	jpeg_decompress_struct cinfo;
	jpeg_error_mgr jerr;
	jmp_buf jump;
	bool failed;
	bool started;
};

static void _error_exit(j_common_ptr p_cinfo) {
	JpegDecoderState *s = (JpegDecoderState *)p_cinfo->client_data;
	longjmp(s->jump, 1);
}

static void _output_message(j_common_ptr) {
	// Warnings of libjpeg stay quiet; the loader maps failures to codes.
}

// Corrupt-data warnings would let libjpeg go on with made-up data; treat
// each as an error instead.
static void _emit_message(j_common_ptr p_cinfo, int p_level) {
	if (p_level < 0) {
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
	jpeg_start_decompress(&s->cinfo);
	s->started = true;
	return true;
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
	JSAMPROW row = p_line;
	if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1) {
		_fail(state);
		return false;
	}
	return true;
}
