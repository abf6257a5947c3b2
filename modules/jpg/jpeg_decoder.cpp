#include "modules/jpg/jpeg_decoder.h"

#include "core/base/typedefs.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include <jerror.h>

// Chroma the library would replicate (any subsampling other than 2x across,
// 2x down or both, and those on a plane two samples wide or less) is read
// as stored and interpolated here, one band of rows at a time. A plane's
// view of the band: its rows as stored, the one above the band, and the
// band after it (for the row below the band's last): two bands and a row
// a plane, in the library's image pool.
struct JpegPlane {
	int expand_h, expand_v; // output pixels a sample spans each way
	int width, height; // in samples
	int band_rows; // rows a band holds
	JSAMPARRAY band[2]; // [current] and the next band
	JSAMPROW above; // the last row of the band before
	int *blend; // a row blended down, at 2 x expand_v its value
	JSAMPROW out; // a row at the output's width
};

// Plain C data only: a longjmp out of libjpeg skips destructors.
struct JpegDecoderState {
	jpeg_decompress_struct cinfo;
	jpeg_error_mgr jerr;
	jmp_buf jump;
	bool failed;
	bool started;
	bool own_upsampling;
	JpegPlane *planes; // three, in the image pool, when upsampling here
	int current; // which of band[] is the current band
	JDIMENSION band; // the current band's index
	int band_row; // the next output row of the band; band_rows: read the next band
	int band_rows; // output rows a band holds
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

// The next band of every plane into band[p_slot]; a short read ends the
// decoding as an error does.
static void _read_band(JpegDecoderState *s, int p_slot) {
	JSAMPARRAY bands[3] = { s->planes[0].band[p_slot], s->planes[1].band[p_slot], s->planes[2].band[p_slot] };
	if (jpeg_read_raw_data(&s->cinfo, bands, JDIMENSION(s->band_rows)) != JDIMENSION(s->band_rows)) {
		longjmp(s->jump, 1);
	}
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
	// A plane sampled at a fraction of the largest sampling the library
	// cannot expand: the stream is one it does not take, refused with those
	// here rather than as a damaged one once decoding starts.
	for (int c = 0; c < s->cinfo.num_components; c++) {
		const jpeg_component_info &comp = s->cinfo.comp_info[c];
		if (s->cinfo.max_h_samp_factor % comp.h_samp_factor || s->cinfo.max_v_samp_factor % comp.v_samp_factor) {
			_fail(state);
			return;
		}
	}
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

// Whether the library would replicate some plane's samples: it
// interpolates planes at the output's size, half as wide, half as tall, or
// both, those half as wide only when more than two samples wide. Planes
// whose sampling does not divide the largest are left to the library,
// which refuses them.
static bool _needs_own_upsampling(const jpeg_decompress_struct &p_cinfo) {
	if (p_cinfo.num_components != 3 || (p_cinfo.jpeg_color_space != JCS_YCbCr && p_cinfo.jpeg_color_space != JCS_RGB)) {
		return false;
	}
	bool replicated = false;
	for (int c = 0; c < 3; c++) {
		const jpeg_component_info &comp = p_cinfo.comp_info[c];
		if (p_cinfo.max_h_samp_factor % comp.h_samp_factor || p_cinfo.max_v_samp_factor % comp.v_samp_factor) {
			return false;
		}
		const int h = p_cinfo.max_h_samp_factor / comp.h_samp_factor;
		const int v = p_cinfo.max_v_samp_factor / comp.v_samp_factor;
		const bool interpolated = (h == 1 && v <= 2) || (h == 2 && v <= 2 && comp.downsampled_width > 2);
		replicated = replicated || !interpolated;
	}
	return replicated;
}

// The planes' bands and rows, in the image pool; the first band (and the
// second, holding the row below the first band's last) read.
static void _start_own_upsampling(JpegDecoderState *s) {
	jpeg_decompress_struct &cinfo = s->cinfo;
	const JDIMENSION out_width = cinfo.output_width;
	s->planes = (JpegPlane *)(*cinfo.mem->alloc_small)((j_common_ptr)&cinfo, JPOOL_IMAGE, 3 * sizeof(JpegPlane));
	for (int c = 0; c < 3; c++) {
		const jpeg_component_info &comp = cinfo.comp_info[c];
		JpegPlane &plane = s->planes[c];
		plane.expand_h = cinfo.max_h_samp_factor / comp.h_samp_factor;
		plane.expand_v = cinfo.max_v_samp_factor / comp.v_samp_factor;
		plane.width = int(comp.downsampled_width);
		plane.height = int(comp.downsampled_height);
		plane.band_rows = comp.v_samp_factor * DCTSIZE;
		// Whole MCUs wide, as the library writes them.
		const JDIMENSION stored = (comp.width_in_blocks + comp.h_samp_factor - 1) / comp.h_samp_factor * comp.h_samp_factor * DCTSIZE;
		for (int b = 0; b < 2; b++) {
			plane.band[b] = (*cinfo.mem->alloc_sarray)((j_common_ptr)&cinfo, JPOOL_IMAGE, stored, JDIMENSION(plane.band_rows));
		}
		plane.above = (JSAMPROW)(*cinfo.mem->alloc_large)((j_common_ptr)&cinfo, JPOOL_IMAGE, stored);
		plane.blend = (int *)(*cinfo.mem->alloc_large)((j_common_ptr)&cinfo, JPOOL_IMAGE, size_t(plane.width) * sizeof(int));
		plane.out = (JSAMPROW)(*cinfo.mem->alloc_large)((j_common_ptr)&cinfo, JPOOL_IMAGE, out_width);
	}
	s->band_rows = cinfo.max_v_samp_factor * DCTSIZE;
	s->current = 0;
	s->band = 0;
	s->band_row = 0;
	_read_band(s, 0);
	if (cinfo.total_iMCU_rows > 1) {
		_read_band(s, 1);
	}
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
	s->own_upsampling = _needs_own_upsampling(s->cinfo);
	s->cinfo.raw_data_out = s->own_upsampling ? TRUE : FALSE;
	jpeg_start_decompress(&s->cinfo);
	s->started = true;
	if (s->own_upsampling) {
		_start_own_upsampling(s);
	}
	return true;
}

static inline uint8_t _clamp_byte(int p_value) {
	return uint8_t(p_value < 0 ? 0 : (p_value > 255 ? 255 : p_value));
}

// Where output pixel p falls among the samples of a plane that spans
// p_expand pixels a sample: the nearer sample's index, the other one's
// (towards the pixel; the outermost samples stand alone) and the nearer
// one's weight out of 2 x p_expand. Each sample's centre lies in the
// middle of its pixels, and a pixel takes the linear blend of the two
// samples its own centre falls between: 3:1 at 2x, 5:3 and 7:1 at 4x.
struct JpegTap {
	int near, other, weight;
};
static inline JpegTap _tap(int p_pixel, int p_expand, int p_last) {
	const int k = p_pixel / p_expand;
	const int offset = 2 * (p_pixel - k * p_expand) + 1 - p_expand; // to the pixel's centre, in half pixels
	JpegTap tap;
	tap.near = k;
	tap.other = offset < 0 ? (k > 0 ? k - 1 : 0) : (k < p_last ? k + 1 : p_last);
	tap.weight = 2 * p_expand - (offset < 0 ? -offset : offset);
	return tap;
}

// A plane's row as stored, by its index in the plane: the band's own, the
// one above it or the first of the next band.
static inline const JSAMPLE *_plane_row(const JpegDecoderState *s, const JpegPlane &p_plane, int p_row) {
	const int first = int(s->band) * p_plane.band_rows;
	if (p_row < first) {
		return p_plane.above;
	}
	if (p_row >= first + p_plane.band_rows) {
		return p_plane.band[1 - s->current][p_row - first - p_plane.band_rows];
	}
	return p_plane.band[s->current][p_row - first];
}

// Output row p_row of a plane at the output's width in p_plane.out:
// blended down, then across, rounded once.
static void _upsample_row(const JpegDecoderState *s, JpegPlane &p_plane, int p_row) {
	const int width = int(s->cinfo.output_width);
	const JpegTap down = _tap(p_row, p_plane.expand_v, p_plane.height - 1);
	const JSAMPLE *near = _plane_row(s, p_plane, down.near);
	if (p_plane.expand_h == 1 && p_plane.expand_v == 1) {
		memcpy(p_plane.out, near, size_t(width));
		return;
	}
	const JSAMPLE *other = _plane_row(s, p_plane, down.other);
	const int other_weight = 2 * p_plane.expand_v - down.weight;
	for (int i = 0; i < p_plane.width; i++) {
		p_plane.blend[i] = down.weight * near[i] + other_weight * other[i];
	}
	const int scale = 4 * p_plane.expand_h * p_plane.expand_v;
	for (int x = 0; x < width; x++) {
		const JpegTap across = _tap(x, p_plane.expand_h, p_plane.width - 1);
		const int value = across.weight * p_plane.blend[across.near] + (2 * p_plane.expand_h - across.weight) * p_plane.blend[across.other];
		p_plane.out[x] = JSAMPLE((value + scale / 2) / scale);
	}
}

// The next output row as R, G, B and a padding byte a pixel: the planes
// upsampled, then (YCbCr streams) the JFIF conversion to RGB.
static void _own_upsampled_row(JpegDecoderState *s, uint8_t *p_line) {
	const int row = int(s->band) * s->band_rows + s->band_row;
	for (int c = 0; c < 3; c++) {
		_upsample_row(s, s->planes[c], row);
	}
	const int width = int(s->cinfo.output_width);
	const JSAMPLE *c0 = s->planes[0].out, *c1 = s->planes[1].out, *c2 = s->planes[2].out;
	if (s->cinfo.jpeg_color_space == JCS_RGB) {
		for (int x = 0; x < width; x++) {
			p_line[0] = c0[x];
			p_line[1] = c1[x];
			p_line[2] = c2[x];
			p_line[3] = 0xFF;
			p_line += 4;
		}
		return;
	}
	for (int x = 0; x < width; x++) {
		// 16-bit fixed point, offset by 2^24 so that no negative is shifted.
		const int y = c0[x];
		const int cb = c1[x] - 128;
		const int cr = c2[x] - 128;
		p_line[0] = _clamp_byte(y + ((91881 * cr + 32768 + (1 << 24)) >> 16) - 256);
		p_line[1] = _clamp_byte(y + ((-22554 * cb - 46802 * cr + 32768 + (1 << 24)) >> 16) - 256);
		p_line[2] = _clamp_byte(y + ((116130 * cb + 32768 + (1 << 24)) >> 16) - 256);
		p_line[3] = 0xFF;
		p_line += 4;
	}
}

// The next row of a stream upsampled here; false past the last row. Kept
// out of decode_scanline, whose library path the loader's row loop calls
// for every common stream and inlines with it.
static QV_NO_INLINE bool _own_scanline(JpegDecoderState *s, uint8_t *p_line) {
	if (JDIMENSION(int(s->band) * s->band_rows + s->band_row) >= s->cinfo.output_height) {
		return false;
	}
	if (s->band_row == s->band_rows) {
		// On to the next band: the current one's last rows become the rows
		// above it, and the band after it is read.
		for (int c = 0; c < 3; c++) {
			const JpegPlane &plane = s->planes[c];
			memcpy(plane.above, plane.band[s->current][plane.band_rows - 1], size_t(plane.width));
		}
		s->current = 1 - s->current;
		s->band++;
		s->band_row = 0;
		if (s->band + 1 < s->cinfo.total_iMCU_rows) {
			_read_band(s, 1 - s->current);
		}
	}
	_own_upsampled_row(s, p_line);
	s->band_row++;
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
	if (s->own_upsampling) {
		return _own_scanline(s, p_line);
	}
	JSAMPROW row = p_line;
	if (jpeg_read_scanlines(&s->cinfo, &row, 1) != 1) {
		_fail(state);
		return false;
	}
	return true;
}
