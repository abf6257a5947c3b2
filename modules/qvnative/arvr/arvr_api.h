#ifndef QV_NATIVE_ARVR_API_H
#define QV_NATIVE_ARVR_API_H

// The C entries of the XR extension table: registering a library's XR
// interface, reading the XR server, drawing a render target to the window
// and driving hand controllers, which also appear as joypads while one of
// the sixteen joypad slots is free. Failures are reported, never raised to
// the library.

#include "modules/qvnative/include/quoven_native.h"

void quoven_arvr_register_interface(const quoven_arvr_interface_qvnative *p_interface);
quoven_real quoven_arvr_get_worldscale();
quoven_transform quoven_arvr_get_reference_frame();
void quoven_arvr_blit(quoven_int p_eye, quoven_rid *p_render_target, quoven_rect2 *p_rect);
quoven_int quoven_arvr_get_texid(quoven_rid *p_render_target);
quoven_int quoven_arvr_add_controller(char *p_device_name, quoven_int p_hand, quoven_bool p_tracks_orientation, quoven_bool p_tracks_position);
void quoven_arvr_remove_controller(quoven_int p_controller_id);
void quoven_arvr_set_controller_transform(quoven_int p_controller_id, quoven_transform *p_transform, quoven_bool p_tracks_orientation, quoven_bool p_tracks_position);
void quoven_arvr_set_controller_button(quoven_int p_controller_id, quoven_int p_button, quoven_bool p_is_pressed);
void quoven_arvr_set_controller_axis(quoven_int p_controller_id, quoven_int p_axis, quoven_real p_value, quoven_bool p_can_be_negative);
quoven_real quoven_arvr_get_controller_rumble(quoven_int p_controller_id);

#endif // QV_NATIVE_ARVR_API_H
