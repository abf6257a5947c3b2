#ifndef QV_WEBRTC_PEER_CONNECTION_QVNATIVE_H
#define QV_WEBRTC_PEER_CONNECTION_QVNATIVE_H

// WebRTCPeerConnectionQVNative: a peer connection whose work a native
// library does. `_create` (the WebRTCPeerConnection hook) makes one and
// hands it to the registered library's setup_peer_connection, which binds
// a table to it; every operation then forwards to that table, texts as
// UTF-8, results unchanged. Unbound, each reports and returns a fixed
// default. Destroying it calls nothing in the library.

#include "modules/webrtc/webrtc_native_api.h"
#include "modules/webrtc/webrtc_peer_connection.h"

class WebRTCPeerConnectionQVNative : public WebRTCPeerConnection {
	QVCLASS(WebRTCPeerConnectionQVNative, WebRTCPeerConnection);

protected:
	static void _bind_methods() {}

public:
	static const webrtc_library_interface *default_library; // not owned; null while none is registered
	const webrtc_peer_connection_interface *interface = NULL; // not owned; null while unbound

	static WebRTCPeerConnection *_create();

	ConnectionState get_connection_state() const override;

	Error initialize(Dictionary p_config = Dictionary()) override;
	Ref<WebRTCDataChannel> create_data_channel(String p_label, Dictionary p_options = Dictionary()) override;
	Error create_offer() override;
	Error set_remote_description(String type, String sdp) override;
	Error set_local_description(String type, String sdp) override;
	Error add_ice_candidate(String sdpMidName, int sdpMlineIndexName, String sdpName) override;
	Error poll() override;
	void close() override;
};

#endif // QV_WEBRTC_PEER_CONNECTION_QVNATIVE_H
