/*
 * Registers the crypto service first and unregisters in the reverse order, so the default CA chain
 * that TLS and DTLS clients fall back on is the last to go.
 */
#include "modules/mbedtls/register_types.h"

#include "modules/mbedtls/crypto_mbedtls.h"
#include "modules/mbedtls/dtls_server_mbedtls.h"
#include "modules/mbedtls/packet_peer_mbed_dtls.h"
#include "modules/mbedtls/stream_peer_mbedtls.h"

void register_mbedtls_types() {
	CryptoMbedTLS::initialize_crypto();
	StreamPeerMbedTLS::initialize_ssl();
	PacketPeerMbedDTLS::initialize_dtls();
	DTLSServerMbedTLS::initialize_dtls_server();
}

void unregister_mbedtls_types() {
	DTLSServerMbedTLS::finalize_dtls_server();
	PacketPeerMbedDTLS::finalize_dtls();
	StreamPeerMbedTLS::finalize_ssl();
	CryptoMbedTLS::finalize_crypto();
}
