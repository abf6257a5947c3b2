// The three peer classes forward to their bound records; unbound, each
// operation reports and answers the neutral value of its kind.

#include "core/object/class_db.h"
#include "modules/qvnative/net/multiplayer_peer_qvnative.h"
#include "modules/qvnative/net/packet_peer_qvnative.h"
#include "modules/qvnative/net/stream_peer_qvnative.h"

namespace {

const char *const net_peer_unbound = "Condition \"interface == __null\" is true.";
const char *const net_peer_unbound_error = "Condition \"interface == __null\" is true. Returned: ERR_UNCONFIGURED";
const char *const net_peer_unbound_zero = "Condition \"interface == __null\" is true. Returned: 0";

void net_peer_report(const char *p_function, const char *p_source, const char *p_error) {
	_err_print_error(p_function, p_source, __LINE__, p_error);
}

const char *const stream_source = "modules/qvnative/net/stream_peer_qvnative";
const char *const packet_source = "modules/qvnative/net/packet_peer_qvnative";
const char *const multiplayer_source = "modules/qvnative/net/multiplayer_peer_qvnative";

} // namespace

#define NET_PEER_GUARD(m_source, m_message, m_result)             \
	if (!interface) {                                             \
		net_peer_report(__FUNCTION__, m_source, m_message);       \
		return m_result;                                          \
	}

Error StreamPeerQVNative::put_data(const uint8_t *p_data, int p_bytes) {
	NET_PEER_GUARD(stream_source, net_peer_unbound_error, ERR_UNCONFIGURED);
	return (Error)interface->put_data(interface->data, p_data, p_bytes);
}

Error StreamPeerQVNative::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	NET_PEER_GUARD(stream_source, net_peer_unbound_error, ERR_UNCONFIGURED);
	return (Error)interface->put_partial_data(interface->data, p_data, p_bytes, &r_sent);
}

Error StreamPeerQVNative::get_data(uint8_t *p_buffer, int p_bytes) {
	NET_PEER_GUARD(stream_source, net_peer_unbound_error, ERR_UNCONFIGURED);
	return (Error)interface->get_data(interface->data, p_buffer, p_bytes);
}

Error StreamPeerQVNative::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	NET_PEER_GUARD(stream_source, net_peer_unbound_error, ERR_UNCONFIGURED);
	return (Error)interface->get_partial_data(interface->data, p_buffer, p_bytes, &r_received);
}

int StreamPeerQVNative::get_available_bytes() const {
	NET_PEER_GUARD(stream_source, net_peer_unbound_zero, 0);
	return interface->get_available_bytes(interface->data);
}

int PacketPeerQVNative::get_available_packet_count() const {
	NET_PEER_GUARD(packet_source, net_peer_unbound_zero, 0);
	return interface->get_available_packet_count(interface->data);
}

Error PacketPeerQVNative::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	NET_PEER_GUARD(packet_source, net_peer_unbound_error, ERR_UNCONFIGURED);
	return (Error)interface->get_packet(interface->data, r_buffer, &r_buffer_size);
}

Error PacketPeerQVNative::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	NET_PEER_GUARD(packet_source, net_peer_unbound_error, ERR_UNCONFIGURED);
	return (Error)interface->put_packet(interface->data, p_buffer, p_buffer_size);
}

int PacketPeerQVNative::get_max_packet_size() const {
	NET_PEER_GUARD(packet_source, net_peer_unbound_zero, 0);
	return interface->get_max_packet_size(interface->data);
}

int MultiplayerPeerQVNative::get_available_packet_count() const {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound_zero, 0);
	return interface->get_available_packet_count(interface->data);
}

Error MultiplayerPeerQVNative::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound_error, ERR_UNCONFIGURED);
	return (Error)interface->get_packet(interface->data, r_buffer, &r_buffer_size);
}

Error MultiplayerPeerQVNative::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound_error, ERR_UNCONFIGURED);
	return (Error)interface->put_packet(interface->data, p_buffer, p_buffer_size);
}

int MultiplayerPeerQVNative::get_max_packet_size() const {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound_zero, 0);
	return interface->get_max_packet_size(interface->data);
}

void MultiplayerPeerQVNative::set_transfer_mode(TransferMode p_mode) {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound, );
	interface->set_transfer_mode(interface->data, (int)p_mode);
}

NetworkedMultiplayerPeer::TransferMode MultiplayerPeerQVNative::get_transfer_mode() const {
	NET_PEER_GUARD(multiplayer_source, "Condition \"interface == __null\" is true. Returned: TRANSFER_MODE_UNRELIABLE", TRANSFER_MODE_UNRELIABLE);
	return (TransferMode)interface->get_transfer_mode(interface->data);
}

void MultiplayerPeerQVNative::set_target_peer(int p_peer_id) {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound, );
	interface->set_target_peer(interface->data, p_peer_id);
}

int MultiplayerPeerQVNative::get_packet_peer() const {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound_zero, 0);
	return interface->get_packet_peer(interface->data);
}

bool MultiplayerPeerQVNative::is_server() const {
	NET_PEER_GUARD(multiplayer_source, "Condition \"interface == __null\" is true. Returned: false", false);
	return interface->is_server(interface->data);
}

void MultiplayerPeerQVNative::poll() {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound, );
	interface->poll(interface->data);
}

int MultiplayerPeerQVNative::get_unique_id() const {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound_zero, 0);
	return interface->get_unique_id(interface->data);
}

void MultiplayerPeerQVNative::set_refuse_new_connections(bool p_enable) {
	NET_PEER_GUARD(multiplayer_source, net_peer_unbound, );
	interface->set_refuse_new_connections(interface->data, p_enable);
}

bool MultiplayerPeerQVNative::is_refusing_new_connections() const {
	NET_PEER_GUARD(multiplayer_source, "Condition \"interface == __null\" is true. Returned: true", true);
	return interface->is_refusing_new_connections(interface->data);
}

NetworkedMultiplayerPeer::ConnectionStatus MultiplayerPeerQVNative::get_connection_status() const {
	NET_PEER_GUARD(multiplayer_source, "Condition \"interface == __null\" is true. Returned: CONNECTION_DISCONNECTED", CONNECTION_DISCONNECTED);
	return (ConnectionStatus)interface->get_connection_status(interface->data);
}

void MultiplayerPeerQVNative::_bind_methods() {
	ClassDB::set_property_default_value(get_class_static(), "transfer_mode", 0);
	ClassDB::set_property_default_value(get_class_static(), "refuse_new_connections", true);
}

#undef NET_PEER_GUARD
