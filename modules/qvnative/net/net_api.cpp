#include "modules/qvnative/net/net_api.h"

#include "modules/qvnative/net/multiplayer_peer_qvnative.h"
#include "modules/qvnative/net/packet_peer_qvnative.h"
#include "modules/qvnative/net/stream_peer_qvnative.h"

namespace {

// The peer of class T behind p_obj, or null with a report: a library must
// not make the engine write a record pointer into an object of another class.
template <class T>
T *net_bind_target(quoven_object *p_obj, const char *p_function) {
	T *peer = Object::cast_to<T>(static_cast<Object *>(p_obj));
	if (!peer) {
		_err_print_error(p_function, "modules/qvnative/net/net_api", __LINE__, ("The object to bind is no " + T::get_class_static() + ".").utf8().get_data());
	}
	return peer;
}

} // namespace

extern "C" {

void quoven_net_bind_stream_peer(quoven_object *p_obj, const quoven_net_stream_peer *p_interface) {
	if (StreamPeerQVNative *peer = net_bind_target<StreamPeerQVNative>(p_obj, "quoven_net_bind_stream_peer")) {
		peer->interface = p_interface;
	}
}

void quoven_net_bind_packet_peer(quoven_object *p_obj, const quoven_net_packet_peer *p_interface) {
	if (PacketPeerQVNative *peer = net_bind_target<PacketPeerQVNative>(p_obj, "quoven_net_bind_packet_peer")) {
		peer->interface = p_interface;
	}
}

void quoven_net_bind_multiplayer_peer(quoven_object *p_obj, const quoven_net_multiplayer_peer *p_interface) {
	if (MultiplayerPeerQVNative *peer = net_bind_target<MultiplayerPeerQVNative>(p_obj, "quoven_net_bind_multiplayer_peer")) {
		peer->interface = p_interface;
	}
}
}
