/*
 * Registers the transport interface with ClassDB: the methods come first, then the two properties
 * that name their accessors among them, then the constants and connection signals. The bound
 * methods are pure virtual, so a call made through them runs the concrete transport's code.
 */
#include "core/io/networked_multiplayer_peer.h"

#include "core/object/class_db.h"

void NetworkedMultiplayerPeer::_bind_methods() {
	ClassDB::bind_method("set_transfer_mode", &NetworkedMultiplayerPeer::set_transfer_mode);
	ClassDB::bind_method("get_transfer_mode", &NetworkedMultiplayerPeer::get_transfer_mode);
	ClassDB::bind_method("set_target_peer", &NetworkedMultiplayerPeer::set_target_peer);
	ClassDB::bind_method("get_packet_peer", &NetworkedMultiplayerPeer::get_packet_peer);
	ClassDB::bind_method("poll", &NetworkedMultiplayerPeer::poll);
	ClassDB::bind_method("get_connection_status", &NetworkedMultiplayerPeer::get_connection_status);
	ClassDB::bind_method("get_unique_id", &NetworkedMultiplayerPeer::get_unique_id);
	ClassDB::bind_method("set_refuse_new_connections", &NetworkedMultiplayerPeer::set_refuse_new_connections);
	ClassDB::bind_method("is_refusing_new_connections", &NetworkedMultiplayerPeer::is_refusing_new_connections);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "refuse_new_connections"), "set_refuse_new_connections", "is_refusing_new_connections");
	// The hint labels match TransferMode by position (0 Unreliable, 1 Unreliable Ordered, 2
	// Reliable), so reordering the enum or the string alone would mislabel the modes.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "transfer_mode", PROPERTY_HINT_ENUM, "Unreliable,Unreliable Ordered,Reliable"), "set_transfer_mode", "get_transfer_mode");

	BIND_CONSTANT(TRANSFER_MODE_UNRELIABLE);
	BIND_CONSTANT(TRANSFER_MODE_UNRELIABLE_ORDERED);
	BIND_CONSTANT(TRANSFER_MODE_RELIABLE);
	BIND_CONSTANT(CONNECTION_DISCONNECTED);
	BIND_CONSTANT(CONNECTION_CONNECTING);
	BIND_CONSTANT(CONNECTION_CONNECTED);
	BIND_CONSTANT(TARGET_PEER_BROADCAST);
	BIND_CONSTANT(TARGET_PEER_SERVER);

	// Only the two peer signals carry an id; the three below concern this peer's own connection
	// and pass no arguments.
	ADD_SIGNAL(MethodInfo("peer_connected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("peer_disconnected", PropertyInfo(Variant::INT, "id")));
	ADD_SIGNAL(MethodInfo("server_disconnected"));
	ADD_SIGNAL(MethodInfo("connection_succeeded"));
	ADD_SIGNAL(MethodInfo("connection_failed"));
}
