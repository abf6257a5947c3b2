/* A video decoder of known frames. A ".frames" file is the bytes "FRAMES"
   and then the frame count; the video is 2 x 2 pixels at 10 frames a
   second, every byte of frame i being 10 * i, with stereo sound whose
   samples count up from 0. The decoder reads its file only through the
   engine's file entries. What the engine calls is noted in decoder_log. */

#include <quoven_native.h>

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const quoven_core_api_struct *api;
static const quoven_videodecoder_api_struct *vd;

char decoder_log[4096];
int decoder_live; /* decoders constructed and not yet destroyed */

static void note(const char *p_format, ...) {
	size_t used = strlen(decoder_log);
	va_list args;
	va_start(args, p_format);
	vsnprintf(decoder_log + used, sizeof(decoder_log) - used, p_format, args);
	va_end(args);
	used = strlen(decoder_log);
	if (used + 1 < sizeof(decoder_log)) {
		decoder_log[used] = ';';
		decoder_log[used + 1] = 0;
	}
}

typedef struct {
	quoven_pool_byte_array frame; /* first: the entries want it 8-byte aligned */
	int frames; /* in the file */
	int fetched; /* frames handed out so far */
	float sample; /* next audio sample value */
} decoder;

static void *d_constructor(quoven_object *p_playback) {
	(void)p_playback;
	decoder *d = calloc(1, sizeof(decoder));
	api->quoven_pool_byte_array_new(&d->frame);
	decoder_live++;
	return d;
}

static void d_destructor(void *p_data) {
	decoder *d = p_data;
	api->quoven_pool_byte_array_destroy(&d->frame);
	free(d);
	decoder_live--;
	note("destructor");
}

static const char *d_name(void) {
	return "Known frames";
}

static const char **d_extensions(int *r_count) {
	static const char *extensions[] = { "frames", "MKV" };
	*r_count = 2;
	return extensions;
}

static quoven_bool d_open_file(void *p_data, void *p_file) {
	decoder *d = p_data;
	uint8_t header[7];
	if (!p_file || vd->quoven_videodecoder_file_read(p_file, header, 7) != 7 || memcmp(header, "FRAMES", 6) != 0) {
		note("refused");
		return 0;
	}
	d->frames = header[6];
	note("open %d", d->frames);
	return 1;
}

static quoven_real d_length(const void *p_data) {
	return ((const decoder *)p_data)->frames / 10.0f;
}

static quoven_real d_position(const void *p_data) {
	return ((const decoder *)p_data)->fetched / 10.0f;
}

static void d_seek(void *p_data, quoven_real p_time) {
	decoder *d = p_data;
	d->fetched = (int)(p_time * 10.0f + 0.5f);
	note("seek %d", d->fetched);
}

static void d_set_audio_track(void *p_data, quoven_int p_track) {
	(void)p_data;
	note("track %d", p_track);
}

static void d_update(void *p_data, quoven_real p_delta) {
	(void)p_data, (void)p_delta;
}

static quoven_pool_byte_array *d_frame(void *p_data) {
	decoder *d = p_data;
	if (d->fetched >= d->frames) {
		return NULL;
	}
	api->quoven_pool_byte_array_resize(&d->frame, 16);
	for (int i = 0; i < 16; i++) {
		api->quoven_pool_byte_array_set(&d->frame, i, (uint8_t)(10 * d->fetched));
	}
	d->fetched++;
	return &d->frame;
}

static quoven_int d_audio(void *p_data, float *p_buffer, int p_frames) {
	decoder *d = p_data;
	for (int i = 0; i < p_frames * 2; i++) {
		p_buffer[i] = d->sample++;
	}
	return p_frames;
}

static quoven_int d_channels(const void *p_data) {
	(void)p_data;
	return 2;
}

static quoven_int d_mix_rate(const void *p_data) {
	(void)p_data;
	return 44100;
}

static quoven_vector2 d_frame_size(const void *p_data) {
	(void)p_data;
	quoven_vector2 size;
	api->quoven_vector2_new(&size, 2, 2);
	return size;
}

static const quoven_videodecoder_interface known_frames = {
	{ 0, 1 }, NULL, d_constructor, d_destructor, d_name, d_extensions, d_open_file, d_length, d_position, d_seek,
	d_set_audio_track, d_update, d_frame, d_audio, d_channels, d_mix_rate, d_frame_size
};

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	api = p_options->api_struct;
	for (unsigned i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == QUOVEN_API_TYPE_VIDEODECODER) {
			vd = (const quoven_videodecoder_api_struct *)api->extensions[i];
		}
	}
	vd->quoven_videodecoder_register_decoder(&known_frames);
}
