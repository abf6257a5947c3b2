/*
 * Keeps one key, chain and cookie context, and starts a DTLS connection from them for each valid
 * UDP peer handed in.
 */
#include "modules/mbedtls/dtls_server_mbedtls.h"

#include "modules/mbedtls/packet_peer_mbed_dtls.h"

Error DTLSServerMbedTLS::setup(Ref<CryptoKey> p_key, Ref<X509Certificate> p_cert, Ref<X509Certificate> p_ca_chain) {
	// A second setup without a stop between is refused here, before the stored key and chains
	// change.
	ERR_FAIL_COND_V(_cookies->setup() != OK, ERR_ALREADY_IN_USE);
	_key = p_key;
	_cert = p_cert;
	_ca_chain = p_ca_chain;
	return OK;
}

void DTLSServerMbedTLS::stop() {
	_cookies->clear();
}

Ref<PacketPeerDTLS> DTLSServerMbedTLS::take_connection(Ref<PacketPeerUDP> p_udp_peer) {
	Ref<PacketPeerMbedDTLS> out = memnew(PacketPeerMbedDTLS);
	ERR_FAIL_COND_V(!p_udp_peer.is_valid(), out);
	out->accept_peer(p_udp_peer, _key, _cert, _ca_chain, _cookies);
	return out;
}

DTLSServerMbedTLS::DTLSServerMbedTLS() :
		_cookies(memnew(CookieContextMbedTLS)) {
}

DTLSServerMbedTLS::~DTLSServerMbedTLS() {
	stop();
}
