/* A stereo XR headset of our own: it registers an interface, keeps its
   state in the data its constructor returns, logs every call into xr_log
   and drives a hand controller through the XR table. */

#include <quoven_native.h>

#include <string.h>

/* Both tables stay unset until quoven_qvnative_init runs, so nothing else here may be called
   before it. */
static const quoven_core_api_struct *core;
static const quoven_arvr_api_struct *arvr;

/* These three are not static: the host looks them up by symbol name and reads their values
   directly. */
char xr_log[1024];
int xr_controller = 0;
float xr_worldscale = 0;

static void log_call(const char *p_what) {
	/* The 2 covers the semicolon and the terminating zero. An entry that does not fit is dropped
	   whole, never cut. */
	if (strlen(xr_log) + strlen(p_what) + 2 < sizeof(xr_log)) {
		strcat(xr_log, p_what);
		strcat(xr_log, ";");
	}
}

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	core = p_options->api_struct;
	for (unsigned i = 0; i < core->num_extensions; i++) {
		if (core->extensions[i]->type == QUOVEN_API_TYPE_ARVR) {
			/* The cast is sound only after the type check, because the list mixes tables of
			   different kinds. */
			arvr = (const quoven_arvr_api_struct *)core->extensions[i];
		}
	}
}

typedef struct {
	quoven_bool initialized;
	int frames;
} headset;

static headset the_headset;

static void *h_constructor(quoven_object *p_object) {
	log_call("constructor");
	/* There is one static headset, so a new registration restarts its frame count at zero and the
	   destructor has nothing to free. */
	memset(&the_headset, 0, sizeof(the_headset));
	return &the_headset;
}
static void h_destructor(void *p_data) { log_call("destructor"); }
static quoven_string h_get_name(const void *p_data) { return core->quoven_string_chars_to_utf8("Kitchen headset"); }
static quoven_int h_get_capabilities(const void *p_data) { return 2; /* stereo */ }
static quoven_bool h_get_anchor(const void *p_data) { return 0; }
static void h_set_anchor(void *p_data, quoven_bool p_enable) {}
static quoven_bool h_is_stereo(const void *p_data) { return 1; }
static quoven_bool h_is_initialized(const void *p_data) { return ((const headset *)p_data)->initialized; }
static quoven_bool h_initialize(void *p_data) {
	log_call("initialize");
	((headset *)p_data)->initialized = 1;
	return 1;
}
static void h_uninitialize(void *p_data) {
	log_call("uninitialize");
	((headset *)p_data)->initialized = 0;
}
static quoven_vector2 h_target_size(const void *p_data) {
	quoven_vector2 size;
	core->quoven_vector2_new(&size, 1600, 900);
	return size;
}
static quoven_transform h_eye(void *p_data, quoven_int p_eye, quoven_transform *p_camera) {
	quoven_transform eye;
	core->quoven_transform_new_identity(&eye);
	return eye;
}
/* A projection that keeps only the aspect, in the first element. */
static void h_projection(void *p_data, quoven_real *p_projection, quoven_int p_eye, quoven_real p_aspect, quoven_real p_near, quoven_real p_far) {
	/* The other elements keep what the caller put there. */
	p_projection[0] = p_aspect;
}
static void h_commit(void *p_data, quoven_int p_eye, quoven_rid *p_target, quoven_rect2 *p_rect) {
	log_call(p_eye == 1 ? "commit left" : "commit right");
	/* The whole rectangle goes through; the blit entry picks the eye's half, so 1600 by 900
	   becomes two 800 wide halves. */
	arvr->quoven_arvr_blit(p_eye, p_target, p_rect);
}
/* Frames are counted and not logged, so xr_log reads the same however many frames ran. */
static void h_process(void *p_data) { ((headset *)p_data)->frames++; }
static quoven_int h_external_texture(void *p_data, quoven_int p_eye) { return 0; }
static void h_notification(void *p_data, quoven_int p_what) {}
static quoven_int h_camera_feed(void *p_data) { return 0; }

/* The entries are positional and must follow the field order of the struct. Version 1.1 is what
   makes the host read the last three. */
static const quoven_arvr_interface_qvnative headset_record = {
	{ 1, 1 },
	h_constructor,
	h_destructor,
	h_get_name,
	h_get_capabilities,
	h_get_anchor,
	h_set_anchor,
	h_is_stereo,
	h_is_initialized,
	h_initialize,
	h_uninitialize,
	h_target_size,
	h_eye,
	h_projection,
	h_commit,
	h_process,
	h_external_texture,
	h_notification,
	h_camera_feed,
};

void xr_register(void) {
	/* A snapshot: a scale set after registration does not show here. */
	xr_worldscale = arvr->quoven_arvr_get_worldscale();
	arvr->quoven_arvr_register_interface(&headset_record);
}

int xr_frames(void) { return the_headset.frames; }

/* A right-hand wand whose trigger is pulled half way. */
void xr_add_wand(void) {
	/* A writable array, because the entry takes a non-const char pointer. */
	char name[] = "Wand";
	xr_controller = arvr->quoven_arvr_add_controller(name, 2, 1, 1);
	arvr->quoven_arvr_set_controller_button(xr_controller, 15, 1);
	/* The last argument says the value cannot be negative, so 0 to 1 is stretched to -1 to 1: 0.75
	   arrives as 0.5. */
	arvr->quoven_arvr_set_controller_axis(xr_controller, 2, 0.75f, 0);
}

void xr_remove_wand(void) {
	arvr->quoven_arvr_remove_controller(xr_controller);
}
