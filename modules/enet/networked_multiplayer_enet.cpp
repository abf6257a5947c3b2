/*
 * Runs a multiplayer peer, as server or client, on top of an ENet host. create_server or
 * create_client builds the host; poll then drains its events, keeps peer_map in step with the
 * connections and queues user packets in incoming_packets. A user packet starts with eight bytes,
 * the sender's id and the target id, which put_packet writes and the server reads to keep or relay
 * it. SYSCH_CONFIG carries the server's notices about other clients. get_packet lends out one
 * queued packet at a time, and close_connection releases everything so that the object can be
 * opened again.
 */
#include "modules/enet/networked_multiplayer_enet.h"

#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/object/class_db.h"
#include "core/os/os.h"
#include "modules/enet/enet_socket.h"

#include <cstdint>
#include <cstring>

// The event handlers run inside poll's loop: a rejected event is reported
// as the loop's "continue" and, for packets, released first, so nothing
// leaks and poll goes on to the next event.
#define ENET_SKIP_EVENT(m_cond)                                                                                     \
	if (unlikely(m_cond)) {                                                                                         \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Continuing."); \
		return;                                                                                                     \
	} else                                                                                                          \
		((void)0)

// For packets not yet queued: destroying one that incoming_packets holds would leave a dangling
// pointer there. The text of the condition goes into the report, so renaming a variable in it
// changes the message.
#define ENET_DROP_PACKET(m_cond, m_packet)                                                                          \
	if (unlikely(m_cond)) {                                                                                         \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Continuing."); \
		enet_packet_destroy(m_packet);                                                                              \
		return;                                                                                                     \
	} else                                                                                                          \
		((void)0)

NetworkedMultiplayerENet::NetworkedMultiplayerENet() :
		bind_ip("*") {
	// The hooks find this object through context, so it must keep its address while a host uses
	// them.
	compressor_hooks.context = this;
	compressor_hooks.compress = enet_compress;
	compressor_hooks.decompress = enet_decompress;
	compressor_hooks.destroy = enet_compressor_destroy;
}

NetworkedMultiplayerENet::~NetworkedMultiplayerENet() {
	// Tested first because close_connection reports an error on an inactive object.
	if (active) {
		close_connection();
	}
}

// Deletes the id that _on_connect allocated. The null left behind makes a second call harmless and
// tells _on_disconnect and _on_user_packet that this connection has no id.
void NetworkedMultiplayerENet::_free_id(ENetPeer *p_peer) {
	delete static_cast<int *>(p_peer->data);
	p_peer->data = nullptr;
}

// Both callers check the port's range first, so the cast to 16 bits loses nothing. The wildcard is
// passed as a flag in place of address bytes.
ENetAddress NetworkedMultiplayerENet::_bind_address(int p_port) const {
	ENetAddress address;
	if (bind_ip.is_wildcard()) {
		address.wildcard = 1;
	} else {
		enet_address_set_ip(address, bind_ip);
	}
	address.port = uint16_t(p_port);
	return address;
}

Error NetworkedMultiplayerENet::create_server(int p_port, int p_max_clients, int p_in_bandwidth, int p_out_bandwidth) {
	ERR_FAIL_COND_V(active, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	// 4095 equals ENET_PROTOCOL_MAXIMUM_PEER_ID, the largest id the wire header can name.
	ERR_FAIL_COND_V(p_max_clients < 1 || p_max_clients > 4095, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_in_bandwidth < 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_out_bandwidth < 0, ERR_INVALID_PARAMETER);
	// A server needs both key and certificate, whereas a client may go without a certificate.
	// Checked before the host exists, so failing here leaves nothing to release.
	ERR_FAIL_COND_V(dtls_enabled && (dtls_key.is_null() || dtls_cert.is_null()), ERR_INVALID_PARAMETER);

	ENetAddress address = _bind_address(p_port);
	host = enet_host_create(&address, p_max_clients, channel_count, p_in_bandwidth, p_out_bandwidth);
	ERR_FAIL_COND_V(!host, ERR_CANT_CREATE);
	// Swaps the socket before the first service call, so the host's traffic goes through DTLS from
	// the start.
	if (dtls_enabled) {
		enet_host_dtls_server_setup(host, &dtls_key, &dtls_cert);
	}
	enet_host_refuse_new_connections(host, refuse_new_connections);
	_setup_compressor();
	active = true;
	server = true;
	refuse_new_connections = false;
	// The server's id is fixed at 1; clients take ids from 2 up, and targets and system messages
	// rely on that.
	unique_id = 1;
	connection_status = CONNECTION_CONNECTED;
	return OK;
}

Error NetworkedMultiplayerENet::create_client(const String &p_address, int p_port, int p_in_bandwidth, int p_out_bandwidth, int p_client_port) {
	ERR_FAIL_COND_V(active, ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_client_port < 0 || p_client_port > 65535, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_in_bandwidth < 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_out_bandwidth < 0, ERR_INVALID_PARAMETER);

	// Port 0 leaves the choice of local port to the system, and bind_ip is not used in that case.
	// The host has room for one connection, the one to the server.
	if (p_client_port != 0) {
		ENetAddress address = _bind_address(p_client_port);
		host = enet_host_create(&address, 1, channel_count, p_in_bandwidth, p_out_bandwidth);
	} else {
		host = enet_host_create(nullptr, 1, channel_count, p_in_bandwidth, p_out_bandwidth);
	}
	ERR_FAIL_COND_V(!host, ERR_CANT_CREATE);
	// Done before enet_host_connect, so that the connection attempt itself uses DTLS. The address
	// is passed as the caller gave it and not as resolved, because the certificate is matched
	// against the host name.
	if (dtls_enabled) {
		enet_host_dtls_client_setup(host, &dtls_cert, dtls_verify, p_address.utf8().get_data());
	}
	enet_host_refuse_new_connections(host, refuse_new_connections);
	_setup_compressor();

	IP_Address ip;
	if (p_address.is_valid_ip_address()) {
		ip = IP_Address(p_address);
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_address);
	}
	// The host is destroyed before the reporting macro returns. With host null and active still
	// false, a later create call can start afresh; the failed connect below follows the same
	// pattern.
	if (!ip.is_valid()) {
		enet_host_destroy(host);
		host = nullptr;
	}
	ERR_FAIL_COND_V(!ip.is_valid(), ERR_CANT_RESOLVE);

	ENetAddress address;
	enet_address_set_ip(address, ip);
	address.port = uint16_t(p_port);
	unique_id = _gen_unique_id();
	// The id travels as the connect command's data, and the server's _on_connect takes it from
	// there as this client's id.
	ENetPeer *peer = enet_host_connect(host, &address, channel_count, unique_id);
	if (!peer) {
		enet_host_destroy(host);
		host = nullptr;
	}
	ERR_FAIL_COND_V(!peer, ERR_CANT_CREATE);

	// put_packet refuses to send until _on_connect changes this to CONNECTION_CONNECTED.
	connection_status = CONNECTION_CONNECTING;
	active = true;
	server = false;
	refuse_new_connections = false;
	return OK;
}

// Wraps modulo 2^32, which is well defined for unsigned values. Starting from 5381, a value of 1
// gives 5381 * 33 + 1 = 177574.
static uint32_t djb2_step(uint32_t p_hash, uint32_t p_value) {
	return p_hash * 33 + p_value;
}

// Ticks, wall time, the user folder and two addresses that move with
// address-space randomisation: different on every run and machine.
uint32_t NetworkedMultiplayerENet::_gen_unique_id() const {
	uint32_t id = 0;
	OS *os = OS::get_singleton();
	// 0 means everybody as a target and 1 is the server, so either result is drawn again; the
	// ticks will have moved on by then.
	while (id == 0 || id == 1) {
		uint32_t h = 5381;
		h = djb2_step(h, uint32_t(os->get_ticks_usec()));
		h = djb2_step(h, uint32_t(os->get_unix_time()));
		String dir = os->get_user_data_dir();
		uint64_t g = 5381;
		for (int i = 0; i < dir.length(); i++) {
			g = g * 33 + uint32_t(dir[i]);
		}
		h = djb2_step(h, uint32_t(g));
		h = djb2_step(h, uint32_t(reinterpret_cast<uintptr_t>(this)));
		// Only the variable's address matters; its value is not used.
		volatile int stack_marker = 0;
		h = djb2_step(h, uint32_t(reinterpret_cast<uintptr_t>(&stack_marker)));
		// Clears the top bit so that the id is positive as an int: 0x80000005 becomes 5. A
		// negative target means "all but this peer", so a negative id could not be addressed.
		id = h & 0x7FFFFFFF;
	}
	return id;
}

// Releases the packet lent out by get_packet. Resetting the record prevents a second destroy when
// poll, get_packet and close_connection call this in turn.
void NetworkedMultiplayerENet::_pop_current_packet() {
	if (current_packet.packet) {
		enet_packet_destroy(current_packet.packet);
		current_packet = Packet();
	}
}

void NetworkedMultiplayerENet::poll() {
	ERR_FAIL_COND(!active);
	// Ends the life of the buffer from the last get_packet, even if no new event is waiting.
	_pop_current_packet();
	// The handlers emit signals, and user code connected to them may call close_connection, which
	// nulls host and clears active. Both are therefore tested again before each service call.
	while (host && active) {
		ENetEvent event;
		// A time-out of 0 returns at once. 0 means no more events and a negative value an error;
		// both end this poll.
		if (enet_host_service(host, &event, 0) <= 0) {
			return;
		}
		switch (event.type) {
			case ENET_EVENT_TYPE_CONNECT:
				_on_connect(event);
				break;
			case ENET_EVENT_TYPE_DISCONNECT:
				_on_disconnect(event);
				break;
			case ENET_EVENT_TYPE_RECEIVE:
				// The channel alone separates system messages from user packets, which is why user
				// code may not pick SYSCH_CONFIG.
				if (event.channelID == SYSCH_CONFIG) {
					_on_system_message(event);
				} else {
					_on_user_packet(event);
				}
				break;
			default:
				break;
		}
	}
}

void NetworkedMultiplayerENet::_on_connect(const ENetEvent &p_event) {
	QV_REPORTS_AS("poll"); // an event of poll's loop
	// On the server this is the id the client chose in create_client. On a client it is 0, which
	// is turned into the server's id 1 below.
	int32_t data = int32_t(p_event.data);
	if (server) {
		if (refuse_new_connections) {
			enet_peer_reset(p_event.peer);
			return;
		}
		// Refuses 0 and 1, which are reserved, ids with the top bit set, which are negative here,
		// and ids already in use. A duplicate would overwrite the other client's entry in
		// peer_map. The reset comes first because the macro returns.
		if (data < 2 || peer_map.has(data)) {
			enet_peer_reset(p_event.peer);
			ENET_SKIP_EVENT(true);
		}
	}
	int id = data == 0 ? 1 : data;
	// Owned by the connection until _free_id; ENet does not free a peer's data. It also marks the
	// connection as announced.
	p_event.peer->data = new int(id);
	peer_map[id] = p_event.peer;
	connection_status = CONNECTION_CONNECTED;
	emit_signal("peer_connected", id);
	// A handler may have closed everything, in which case the peer in the event is gone with its
	// host.
	if (!active) {
		return;
	}
	if (server && !peer_map.has(id)) {
		// A handler let it go again, and the others were already told it
		// left: announcing it now would leave it in their lists for good.
		return;
	}
	if (server && server_relay) {
		// Introduces the newcomer and the earlier clients to each other. If 9 joins while 5 and 7
		// are connected, 9 is told to add 5 and 7, and each of them is told to add 9.
		Vector<int> ids;
		for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
			if (E->key() != id) {
				ids.push_back(E->key());
			}
		}
		for (int i = 0; i < ids.size(); i++) {
			_send_sys(p_event.peer, SYSMSG_ADD_PEER, ids[i]);
			_send_sys(peer_map[ids[i]], SYSMSG_ADD_PEER, id);
		}
	} else if (!server) {
		// Follows peer_connected, so the server is already in peer_map when this is emitted.
		emit_signal("connection_succeeded");
	}
}

// Handles connections that ended from the other side or after disconnect_peer with p_now false.
// The immediate form does this work itself and leaves a null id behind.
void NetworkedMultiplayerENet::_on_disconnect(const ENetEvent &p_event) {
	int *id = static_cast<int *>(p_event.peer->data);
	// Without an id the connection was not announced, or its leaving already was. On a client this
	// means that the server was never reached.
	if (!id) {
		if (!server) {
			emit_signal("connection_failed");
		}
		return;
	}
	if (!server) {
		emit_signal("server_disconnected");
		// The handler may have closed the connection already, and a second close would report an
		// error.
		if (active) {
			close_connection(100);
		}
		return;
	}
	// Copied out because a handler of the signal below may free the int, for example through
	// close_connection.
	int left = *id;
	if (server_relay) {
		// Sent while the leaver is still in peer_map, so it has to be excluded by its id.
		_send_sys_all(SYSMSG_REMOVE_PEER, left, left);
	}
	emit_signal("peer_disconnected", left);
	if (!active) {
		return; // closed by a handler, which freed every id
	}
	// Erased after the signal, so handlers still find the id in peer_map.
	peer_map.erase(left);
	_free_id(p_event.peer);
}

// Client side of the server's notices: a message number and a peer id, four bytes each. They keep
// the client's list of other clients up to date when the server relays.
void NetworkedMultiplayerENet::_on_system_message(const ENetEvent &p_event) {
	QV_REPORTS_AS("poll"); // an event of poll's loop
	const ENetEvent &event = p_event; // the name the reports give
	ENET_DROP_PACKET(event.packet->dataLength < 8, p_event.packet);
	// Only a server sends these, so one that arrives at a server is dropped.
	ENET_DROP_PACKET(server, p_event.packet);
	uint32_t message = decode_uint32(&p_event.packet->data[0]);
	int id = int(decode_uint32(&p_event.packet->data[4]));
	// The server's entry holds its connection: an announcement of id 1 would
	// empty it (the next send would go to no connection) or erase it (no
	// route to the server). Every other id is taken as it comes.
	ENET_DROP_PACKET(id == 1, p_event.packet);
	// Both fields have been read and nothing below needs the packet, so it is released before user
	// code runs in the signals.
	enet_packet_destroy(p_event.packet);
	if (message == SYSMSG_ADD_PEER) {
		// Null because there is no direct connection to another client. The entry makes the id a
		// valid target in put_packet, which sends by way of the server; close_connection and
		// get_peer_address check for the null.
		peer_map[id] = nullptr;
		emit_signal("peer_connected", id);
	} else if (message == SYSMSG_REMOVE_PEER) {
		peer_map.erase(id);
		emit_signal("peer_disconnected", id);
	}
}

// Takes a packet with its eight-byte header and either queues it, relays it or both. Each path
// must give the packet exactly one owner: the incoming queue, an ENet send, or a destroy here.
void NetworkedMultiplayerENet::_on_user_packet(const ENetEvent &p_event) {
	QV_REPORTS_AS("poll"); // an event of poll's loop
	ENetPacket *packet = p_event.packet;
	if (p_event.channelID >= channel_count) {
		enet_packet_destroy(packet);
		ENET_SKIP_EVENT(true);
	}
	const ENetEvent &event = p_event; // the name the reports give
	ENET_DROP_PACKET(event.packet->dataLength < 8, packet);
	uint32_t source = decode_uint32(&packet->data[0]);
	int target = int(decode_uint32(&packet->data[4]));
	Packet record;
	record.packet = packet;
	record.from = int(source);
	record.channel = p_event.channelID;
	// A client queues what it receives, because the server has already compared the source with
	// its connection and chosen the recipients.
	if (!server) {
		incoming_packets.push_back(record);
		return;
	}
	// The id is an int; reading it as its unsigned variant is allowed.
	const uint32_t *id = static_cast<const uint32_t *>(p_event.peer->data);
	ENET_DROP_PACKET(!id, packet);
	// The source in the header must be the id of the connection it came in on, so one client
	// cannot send in another's name.
	ENET_DROP_PACKET(source != *id, packet);
	// Addressed to the server alone, so it is queued even with relaying off.
	if (target == 1) {
		incoming_packets.push_back(record);
	} else if (!server_relay) {
		enet_packet_destroy(packet);
	} else if (target == 0) {
		// The queue keeps the original and each other client gets its own copy, so the packet's
		// life here does not depend on the sends.
		incoming_packets.push_back(record);
		for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
			if (uint32_t(E->key()) != source) {
				_send_copy(E->value(), p_event.channelID, packet);
			}
		}
	} else if (target < 0) {
		// Negated in 64 bits: the lowest int has no 32-bit negation, and
		// "all but 2147483648" leaves no peer out.
		const int64_t exclude = -int64_t(target);
		// With target -5 from client 3, all clients but 3 and 5 get a copy, and the server keeps
		// the original for itself.
		for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
			if (uint32_t(E->key()) != source && E->key() != exclude) {
				_send_copy(E->value(), p_event.channelID, packet);
			}
		}
		// Target -1 leaves out the server, so the original has no owner once the copies are made.
		if (exclude != 1) {
			incoming_packets.push_back(record);
		} else {
			enet_packet_destroy(packet);
		}
	} else {
		ENET_DROP_PACKET(!peer_map.has(target), packet);
		// Passes on the packet itself, header included, so the receiver sees the first sender's
		// id. After a failed send, a reference count of 0 means no queued command holds the packet
		// and it must be freed here.
		if (enet_peer_send(peer_map[target], p_event.channelID, packet) != 0 && packet->referenceCount == 0) {
			enet_packet_destroy(packet);
		}
	}
}

// ENet takes a channel in 8 bits and refuses one past the connection's
// channels. A channel past 255 is refused here as ENet would refuse it: cut
// to its low bits it went out on another channel (256 on the system channel,
// where the receiver read the packet as a peer leaving).
static int _send_on_channel(ENetPeer *p_peer, int p_channel, ENetPacket *p_packet) {
	return p_channel > 255 ? -1 : enet_peer_send(p_peer, uint8_t(p_channel), p_packet);
}

// Gives one connection a packet of its own with the same bytes and delivery flags. The sent flag
// is cleared because it records what happened to the source packet. The peer must not be null,
// which holds on the server: null entries are made only on clients.
void NetworkedMultiplayerENet::_send_copy(ENetPeer *p_peer, int p_channel, const ENetPacket *p_packet) {
	ENetPacket *copy = enet_packet_create(p_packet->data, p_packet->dataLength, p_packet->flags & ~ENET_PACKET_FLAG_SENT);
	if (_send_on_channel(p_peer, p_channel, copy) != 0 && copy->referenceCount == 0) {
		enet_packet_destroy(copy);
	}
}

// Builds the eight bytes that _on_system_message reads. Sent reliably, since a lost notice would
// leave the client's peer list wrong. ENet copies msg, so the local array may go out of scope.
void NetworkedMultiplayerENet::_send_sys(ENetPeer *p_peer, uint32_t p_message, uint32_t p_id) {
	uint8_t msg[8];
	encode_uint32(p_message, &msg[0]);
	encode_uint32(p_id, &msg[4]);
	ENetPacket *packet = enet_packet_create(msg, 8, ENET_PACKET_FLAG_RELIABLE);
	if (enet_peer_send(p_peer, SYSCH_CONFIG, packet) != 0 && packet->referenceCount == 0) {
		enet_packet_destroy(packet);
	}
}

void NetworkedMultiplayerENet::_send_sys_all(uint32_t p_message, uint32_t p_id, int p_except) {
	for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
		if (E->key() != p_except) {
			_send_sys(E->value(), p_message, p_id);
		}
	}
}

// Sends one payload to target_peer with the current mode and channel. The eight-byte header in
// front lets the server route it and the receiver name its sender.
Error NetworkedMultiplayerENet::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(!active, ERR_UNCONFIGURED);
	ERR_FAIL_COND_V(connection_status != CONNECTION_CONNECTED, ERR_UNCONFIGURED);
	// A negative size from native code would wrap to a huge packet length.
	ERR_FAIL_COND_V(p_buffer_size < 0, ERR_INVALID_PARAMETER);

	int flags = 0;
	int channel = SYSCH_RELIABLE;
	switch (transfer_mode) {
		case TRANSFER_MODE_UNRELIABLE:
			// Unsequenced packets may arrive in any order. With always_ordered the flag is left
			// out, so the mode behaves like TRANSFER_MODE_UNRELIABLE_ORDERED and late packets are
			// dropped.
			flags = always_ordered ? 0 : ENET_PACKET_FLAG_UNSEQUENCED;
			channel = SYSCH_UNRELIABLE;
			break;
		case TRANSFER_MODE_UNRELIABLE_ORDERED:
			channel = SYSCH_UNRELIABLE;
			break;
		case TRANSFER_MODE_RELIABLE:
			flags = ENET_PACKET_FLAG_RELIABLE;
			break;
	}
	// A chosen channel replaces only the channel; the delivery flags still follow the mode. The
	// value -1 keeps the channel picked above.
	if (transfer_channel > 0) {
		channel = transfer_channel;
	}

	Map<int, ENetPeer *>::Element *E = nullptr;
	// Both signs need a known peer: 5 and -5 each look up id 5. A target of 0 needs no entry, so E
	// stays null and the branches below do not use it.
	if (target_peer != 0) {
		// Negated in 64 bits: the lowest int has no 32-bit negation and
		// names no peer.
		const int64_t named = target_peer < 0 ? -int64_t(target_peer) : int64_t(target_peer);
		E = named <= INT32_MAX ? peer_map.find(int(named)) : nullptr;
		ERR_FAIL_COND_V(!E, ERR_INVALID_PARAMETER);
	}
	if (!server) {
		ERR_FAIL_COND_V(!peer_map.has(1), ERR_BUG);
	}

	// A null source allocates the buffer without filling it, which lets header and payload be
	// written in place with one allocation.
	ENetPacket *packet = enet_packet_create(nullptr, p_buffer_size + 8, flags);
	encode_uint32(unique_id, &packet->data[0]);
	encode_uint32(uint32_t(target_peer), &packet->data[4]);
	// An empty payload is allowed and sends the header alone; p_buffer may then be null, since
	// memcpy is skipped.
	if (p_buffer_size > 0) {
		memcpy(&packet->data[8], p_buffer, p_buffer_size);
	}

	if (server) {
		if (target_peer == 0) {
			if (channel > 255) {
				enet_packet_destroy(packet); // no peer's channel: no send takes it
			} else {
				enet_host_broadcast(host, uint8_t(channel), packet);
			}
		} else if (target_peer < 0) {
			// Each recipient gets a copy and the packet built above serves as the template, so it
			// is destroyed after the loop. The negation cannot overflow, because the lookup above
			// has refused the lowest int.
			for (Map<int, ENetPeer *>::Element *F = peer_map.front(); F; F = F->next()) {
				if (F->key() != -target_peer) {
					_send_copy(F->value(), channel, packet);
				}
			}
			enet_packet_destroy(packet);
		} else if (_send_on_channel(E->value(), channel, packet) != 0 && packet->referenceCount == 0) {
			enet_packet_destroy(packet);
		}
	} else if (_send_on_channel(peer_map[1], channel, packet) != 0 && packet->referenceCount == 0) {
		enet_packet_destroy(packet);
	}
	// Puts the queued commands on the wire now instead of at the next poll.
	enet_host_flush(host);
	return OK;
}

// Moves the oldest packet from the queue to current_packet and lends out its payload. The buffer
// stays owned by this object and is valid until the next successful get_packet, poll or
// close_connection.
Error NetworkedMultiplayerENet::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	ERR_FAIL_COND_V(incoming_packets.size() == 0, ERR_UNAVAILABLE);
	_pop_current_packet();
	current_packet = incoming_packets.front()->get();
	incoming_packets.erase(incoming_packets.front());
	*r_buffer = current_packet.packet->data + 8;
	// Cannot go negative, as _on_user_packet drops packets under eight bytes. A 12-byte packet
	// gives a payload of 4.
	r_buffer_size = int(current_packet.packet->dataLength - 8);
	return OK;
}

// Tells the connected peers, then tears down the host, the queue and the map. Handlers may call it
// from within poll, whose loop sees the cleared host and active and stops.
void NetworkedMultiplayerENet::close_connection(uint32_t p_wait_usec) {
	ERR_FAIL_COND(!active);
	_pop_current_packet();
	bool peers_disconnected = false;
	for (Map<int, ENetPeer *>::Element *E = peer_map.front(); E; E = E->next()) {
		// On a client the entries of other clients are null and have nothing to disconnect.
		if (E->value()) {
			enet_peer_disconnect_now(E->value(), unique_id);
			// Freed while the peers still exist: they live inside the host, which is destroyed
			// below without freeing their data.
			_free_id(E->value());
			peers_disconnected = true;
		}
	}
	if (peers_disconnected) {
		enet_host_flush(host);
		// Pauses, in microseconds, between the flush and the loss of the socket. Skipped when
		// nobody had to be told.
		if (p_wait_usec > 0) {
			OS::get_singleton()->delay_usec(p_wait_usec);
		}
	}
	enet_host_destroy(host);
	host = nullptr;
	active = false;
	// Packets never fetched belong to the queue, so they are destroyed one by one before the list
	// is cleared.
	for (List<Packet>::Element *E = incoming_packets.front(); E; E = E->next()) {
		enet_packet_destroy(E->get().packet);
	}
	incoming_packets.clear();
	peer_map.clear();
	unique_id = 1;
	connection_status = CONNECTION_DISCONNECTED;
}

// Server only. The gentle form lets ENet finish what is queued and leaves the bookkeeping to
// _on_disconnect; the immediate form does the bookkeeping here, since ENet raises no event for it.
void NetworkedMultiplayerENet::disconnect_peer(int p_peer, bool p_now) {
	ERR_FAIL_COND(!active);
	ERR_FAIL_COND(!is_server());
	ERR_FAIL_COND(!peer_map.has(p_peer));
	ENetPeer *peer = peer_map[p_peer];
	if (!p_now) {
		// The peer stays in peer_map and can still send until poll reports the disconnect.
		enet_peer_disconnect_later(peer, 0);
		return;
	}
	enet_peer_disconnect_now(peer, 0);
	if (server_relay) {
		_send_sys_all(SYSMSG_REMOVE_PEER, p_peer, p_peer);
	}
	// The null id makes _on_disconnect ignore this connection, so its leaving is not announced
	// twice.
	_free_id(peer);
	emit_signal("peer_disconnected", p_peer);
	peer_map.erase(p_peer);
}

int NetworkedMultiplayerENet::get_available_packet_count() const {
	return incoming_packets.size();
}

int NetworkedMultiplayerENet::get_max_packet_size() const {
	// 2 to the 24th, or 16777216 bytes.
	return 1 << 24;
}

void NetworkedMultiplayerENet::set_transfer_mode(TransferMode p_mode) {
	transfer_mode = p_mode;
}

NetworkedMultiplayerPeer::TransferMode NetworkedMultiplayerENet::get_transfer_mode() const {
	return transfer_mode;
}

void NetworkedMultiplayerENet::set_target_peer(int p_peer) {
	target_peer = p_peer;
}

// Looks at the head of the queue, the packet the next get_packet will return, so it has to be
// called before get_packet. Reports an error and returns 1 when the queue is empty.
int NetworkedMultiplayerENet::get_packet_peer() const {
	ERR_FAIL_COND_V(!active, 1);
	ERR_FAIL_COND_V(incoming_packets.size() == 0, 1);
	return incoming_packets.front()->get().from;
}

// Also describes the packet still to be fetched; get_last_packet_channel describes the one already
// fetched.
int NetworkedMultiplayerENet::get_packet_channel() const {
	ERR_FAIL_COND_V(!active, -1);
	ERR_FAIL_COND_V(incoming_packets.size() == 0, -1);
	return incoming_packets.front()->get().channel;
}

int NetworkedMultiplayerENet::get_last_packet_channel() const {
	ERR_FAIL_COND_V(!active, -1);
	// Null before the first get_packet and again after poll, so the channel must be read before
	// polling.
	ERR_FAIL_COND_V(!current_packet.packet, -1);
	return current_packet.channel;
}

bool NetworkedMultiplayerENet::is_server() const {
	ERR_FAIL_COND_V(!active, false);
	return server;
}

int NetworkedMultiplayerENet::get_unique_id() const {
	ERR_FAIL_COND_V(!active, 0);
	return int(unique_id);
}

// While active, the host is told as well. _on_connect tests the field too, which turns away a
// connection whose event comes up after the change.
void NetworkedMultiplayerENet::set_refuse_new_connections(bool p_enable) {
	refuse_new_connections = p_enable;
	if (active) {
		enet_host_refuse_new_connections(host, p_enable);
	}
}

bool NetworkedMultiplayerENet::is_refusing_new_connections() const {
	return refuse_new_connections;
}

NetworkedMultiplayerPeer::ConnectionStatus NetworkedMultiplayerENet::get_connection_status() const {
	return connection_status;
}

// Returns an empty address when the peer is unknown. A client can ask only about the server, the
// one peer it has a connection to.
IP_Address NetworkedMultiplayerENet::get_peer_address(int p_peer_id) const {
	// Tested before the map is indexed below, so that the lookups find an existing entry.
	ERR_FAIL_COND_V(!peer_map.has(p_peer_id), IP_Address());
	ERR_FAIL_COND_V(!is_server() && p_peer_id != 1, IP_Address());
	ERR_FAIL_COND_V(peer_map[p_peer_id] == NULL, IP_Address()); // NULL: the report reads "__null"
	return enet_address_to_ip(peer_map[p_peer_id]->address);
}

int NetworkedMultiplayerENet::get_peer_port(int p_peer_id) const {
	ERR_FAIL_COND_V(!peer_map.has(p_peer_id), 0);
	ERR_FAIL_COND_V(!is_server() && p_peer_id != 1, 0);
	ERR_FAIL_COND_V(peer_map[p_peer_id] == NULL, 0);
	return peer_map[p_peer_id]->address.port;
}

// Accepts -1, which means "choose by transfer mode", and the channels below channel_count except
// the system one. With a count of 8 that is -1 and 1 to 7.
void NetworkedMultiplayerENet::set_transfer_channel(int p_channel) {
	ERR_FAIL_COND(p_channel < -1 || p_channel >= channel_count);
	ERR_FAIL_COND(p_channel == SYSCH_CONFIG);
	transfer_channel = p_channel;
}

int NetworkedMultiplayerENet::get_transfer_channel() const {
	return transfer_channel;
}

// Fixed while active, because the host and the connection were created with this count. It may not
// go below SYSCH_MAX, or the built-in channels that put_packet and _send_sys use would not exist.
void NetworkedMultiplayerENet::set_channel_count(int p_channel) {
	ERR_FAIL_COND(active);
	ERR_FAIL_COND(p_channel < SYSCH_MAX);
	channel_count = p_channel;
}

int NetworkedMultiplayerENet::get_channel_count() const {
	return channel_count;
}

void NetworkedMultiplayerENet::set_always_ordered(bool p_ordered) {
	always_ordered = p_ordered;
}

bool NetworkedMultiplayerENet::is_always_ordered() const {
	return always_ordered;
}

void NetworkedMultiplayerENet::set_server_relay_enabled(bool p_enabled) {
	// Cannot change while active: clients learn of each other through notices sent as peers join,
	// so turning it on midway would leave earlier ones unannounced.
	ERR_FAIL_COND(active);
	server_relay = p_enabled;
}

bool NetworkedMultiplayerENet::is_server_relay_enabled() const {
	return server_relay;
}

void NetworkedMultiplayerENet::set_bind_ip(const IP_Address &p_ip) {
	// The wildcard is tested by itself because it does not count as a valid address. A new value
	// takes effect at the next create call that binds a port.
	ERR_FAIL_COND(!p_ip.is_valid() && !p_ip.is_wildcard());
	bind_ip = p_ip;
}

void NetworkedMultiplayerENet::set_dtls_enabled(bool p_enabled) {
	ERR_FAIL_COND(active);
	dtls_enabled = p_enabled;
}

bool NetworkedMultiplayerENet::is_dtls_enabled() const {
	return dtls_enabled;
}

// Used by create_client alone; the server set-up is given no verify setting.
void NetworkedMultiplayerENet::set_dtls_verify_enabled(bool p_enabled) {
	ERR_FAIL_COND(active);
	dtls_verify = p_enabled;
}

bool NetworkedMultiplayerENet::is_dtls_verify_enabled() const {
	return dtls_verify;
}

// Needed by a server only; create_client does not pass it on.
void NetworkedMultiplayerENet::set_dtls_key(Ref<CryptoKey> p_key) {
	ERR_FAIL_COND(active);
	dtls_key = p_key;
}

// A server presents this certificate. A client trusts it when checking the server, or uses the
// default CA chain when it is null.
void NetworkedMultiplayerENet::set_dtls_certificate(Ref<X509Certificate> p_cert) {
	ERR_FAIL_COND(active);
	dtls_cert = p_cert;
}

// Trailing values are defaults for the last parameters: create_server needs only a port and then
// allows 32 clients, and create_client needs an address and a port. disconnect_peer defaults to
// the gentle form.
void NetworkedMultiplayerENet::_bind_methods() {
	ClassDB::bind_method("create_server", &NetworkedMultiplayerENet::create_server, 32, 0, 0);
	ClassDB::bind_method("create_client", &NetworkedMultiplayerENet::create_client, 0, 0, 0);
	ClassDB::bind_method("close_connection", &NetworkedMultiplayerENet::close_connection, 100);
	ClassDB::bind_method("disconnect_peer", &NetworkedMultiplayerENet::disconnect_peer, false);
	ClassDB::bind_method("set_compression_mode", &NetworkedMultiplayerENet::set_compression_mode);
	ClassDB::bind_method("get_compression_mode", &NetworkedMultiplayerENet::get_compression_mode);
	ClassDB::bind_method("set_bind_ip", &NetworkedMultiplayerENet::set_bind_ip);
	ClassDB::bind_method("set_dtls_enabled", &NetworkedMultiplayerENet::set_dtls_enabled);
	ClassDB::bind_method("is_dtls_enabled", &NetworkedMultiplayerENet::is_dtls_enabled);
	ClassDB::bind_method("set_dtls_key", &NetworkedMultiplayerENet::set_dtls_key);
	ClassDB::bind_method("set_dtls_certificate", &NetworkedMultiplayerENet::set_dtls_certificate);
	ClassDB::bind_method("set_dtls_verify_enabled", &NetworkedMultiplayerENet::set_dtls_verify_enabled);
	ClassDB::bind_method("is_dtls_verify_enabled", &NetworkedMultiplayerENet::is_dtls_verify_enabled);
	ClassDB::bind_method("get_peer_address", &NetworkedMultiplayerENet::get_peer_address);
	ClassDB::bind_method("get_peer_port", &NetworkedMultiplayerENet::get_peer_port);
	ClassDB::bind_method("get_packet_channel", &NetworkedMultiplayerENet::get_packet_channel);
	ClassDB::bind_method("get_last_packet_channel", &NetworkedMultiplayerENet::get_last_packet_channel);
	ClassDB::bind_method("set_transfer_channel", &NetworkedMultiplayerENet::set_transfer_channel);
	ClassDB::bind_method("get_transfer_channel", &NetworkedMultiplayerENet::get_transfer_channel);
	ClassDB::bind_method("set_channel_count", &NetworkedMultiplayerENet::set_channel_count);
	ClassDB::bind_method("get_channel_count", &NetworkedMultiplayerENet::get_channel_count);
	ClassDB::bind_method("set_always_ordered", &NetworkedMultiplayerENet::set_always_ordered);
	ClassDB::bind_method("is_always_ordered", &NetworkedMultiplayerENet::is_always_ordered);
	ClassDB::bind_method("set_server_relay_enabled", &NetworkedMultiplayerENet::set_server_relay_enabled);
	ClassDB::bind_method("is_server_relay_enabled", &NetworkedMultiplayerENet::is_server_relay_enabled);

	// Properties go through the setters above, so a change refused while active is refused here as
	// well.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "compression_mode", PROPERTY_HINT_ENUM, "None,Range Coder,FastLZ,ZLib,ZStd"), "set_compression_mode", "get_compression_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "transfer_channel"), "set_transfer_channel", "get_transfer_channel");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "channel_count"), "set_channel_count", "get_channel_count");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "always_ordered"), "set_always_ordered", "is_always_ordered");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "server_relay"), "set_server_relay_enabled", "is_server_relay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "dtls_verify"), "set_dtls_verify_enabled", "is_dtls_verify_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_dtls"), "set_dtls_enabled", "is_dtls_enabled");

	BIND_CONSTANT(COMPRESS_NONE);
	BIND_CONSTANT(COMPRESS_RANGE_CODER);
	BIND_CONSTANT(COMPRESS_FASTLZ);
	BIND_CONSTANT(COMPRESS_ZLIB);
	BIND_CONSTANT(COMPRESS_ZSTD);
}
