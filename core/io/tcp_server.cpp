/*
 * Opens a non-blocking listening socket and wraps each accepted socket in a new StreamPeerTCP.
 * listen must succeed first; after that take_connection checks for a pending connection itself,
 * and stop closes the socket so that listen can be called again.
 */
#include "core/io/tcp_server.h"

#include "core/object/class_db.h"

Error TCP_Server::listen(uint16_t p_port, const IP_Address &p_bind_address) {
	ERR_FAIL_COND_V(!_sock.is_valid(), ERR_UNAVAILABLE);
	ERR_FAIL_COND_V(_sock->is_open(), ERR_ALREADY_IN_USE);
	ERR_FAIL_COND_V(!p_bind_address.is_valid() && !p_bind_address.is_wildcard(), ERR_INVALID_PARAMETER);
	IP::Type ip_type = IP::TYPE_ANY;
	if (p_bind_address.is_valid()) {
		ip_type = p_bind_address.is_ipv4() ? IP::TYPE_IPV4 : IP::TYPE_IPV6;
	}
	Error err = _sock->open(NetSocket::TYPE_TCP, ip_type);
	ERR_FAIL_COND_V(err != OK, ERR_CANT_CREATE);
	_sock->set_blocking_enabled(false);
	// Has to come before bind, which is where address reuse takes effect.
	_sock->set_reuse_address_enabled(true);
	if (_sock->bind(p_bind_address, p_port) != OK) {
		// Closed on failure, as a socket left open would make the next listen answer
		// ERR_ALREADY_IN_USE.
		_sock->close();
		return ERR_ALREADY_IN_USE;
	}
	if (_sock->listen(MAX_PENDING_CONNECTIONS) != OK) {
		_sock->close();
		return FAILED;
	}
	return OK;
}

bool TCP_Server::is_listening() const {
	ERR_FAIL_COND_V(!_sock.is_valid(), false);
	return _sock->is_open();
}

bool TCP_Server::is_connection_available() const {
	ERR_FAIL_COND_V(!_sock.is_valid(), false);
	if (!_sock->is_open()) {
		return false;
	}
	return _sock->poll(NetSocket::POLL_TYPE_IN, 0) == OK;
}

Ref<StreamPeerTCP> TCP_Server::take_connection() {
	Ref<StreamPeerTCP> conn;
	if (!is_connection_available()) {
		return conn;
	}
	IP_Address ip;
	uint16_t port = 0;
	Ref<NetSocket> ns = _sock->accept(ip, port);
	// The pending connection can vanish between the poll and the accept, so null is possible even
	// here.
	if (!ns.is_valid()) {
		return conn;
	}
	conn.instance();
	// The new peer starts as connecting and becomes connected at its first get_status or transfer.
	conn->accept_socket(ns, ip, port);
	return conn;
}

void TCP_Server::stop() {
	if (_sock.is_valid()) {
		_sock->close();
	}
}

void TCP_Server::_bind_methods() {
	ClassDB::bind_method("listen", &TCP_Server::listen, "*");
	ClassDB::bind_method("is_connection_available", &TCP_Server::is_connection_available);
	ClassDB::bind_method("is_listening", &TCP_Server::is_listening);
	ClassDB::bind_method("take_connection", &TCP_Server::take_connection);
	ClassDB::bind_method("stop", &TCP_Server::stop);
}

TCP_Server::TCP_Server() :
		_sock(NetSocket::create()) {
}

TCP_Server::~TCP_Server() {
	stop();
}
