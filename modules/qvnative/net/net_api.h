#ifndef QV_NATIVE_NET_API_H
#define QV_NATIVE_NET_API_H

// The bind entries of the network peer tables.

#include "modules/qvnative/include/quoven_native.h"

extern "C" {
void quoven_net_bind_stream_peer(quoven_object *p_obj, const quoven_net_stream_peer *p_interface);
void quoven_net_bind_packet_peer(quoven_object *p_obj, const quoven_net_packet_peer *p_interface);
void quoven_net_bind_multiplayer_peer(quoven_object *p_obj, const quoven_net_multiplayer_peer *p_interface);
}

// The WebRTC entries of the 3.2 table, which the WebRTC module implements
// over records of its own layout (opaque here, as they are to libraries).
extern "C" {
quoven_error quoven_net_set_webrtc_library(const void *p_library);
void quoven_net_bind_webrtc_peer_connection(quoven_object *p_obj, const void *p_interface);
void quoven_net_bind_webrtc_data_channel(quoven_object *p_obj, const void *p_interface);
}

#endif // QV_NATIVE_NET_API_H
