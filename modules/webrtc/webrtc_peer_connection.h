#ifndef QV_WEBRTC_PEER_CONNECTION_H
#define QV_WEBRTC_PEER_CONNECTION_H

// WebRTCPeerConnection: one WebRTC connection to one remote peer as
// scripts and WebRTCMultiplayer see it: negotiation (offer, session
// descriptions, ICE candidates), data channels and the connection state.
// Abstract and without data: objects come from `_create`, which module
// registration points at the native-library implementation; until then
// creating one by name gives null. The three signals are declared here
// and emitted by the library.

#include "core/object/reference.h"
#include "core/variant/dictionary.h"
#include "modules/webrtc/webrtc_data_channel.h"

class WebRTCPeerConnection : public Reference {
	QVCLASS(WebRTCPeerConnection, Reference);

public:
	// Fixed width: the library may answer any int.
	enum ConnectionState : int32_t {
		STATE_NEW,
		STATE_CONNECTING,
		STATE_CONNECTED,
		STATE_DISCONNECTED,
		STATE_FAILED,
		STATE_CLOSED
	};

protected:
	static void _bind_methods();

public:
	static WebRTCPeerConnection *(*_create)(); // null until module registration
	static WebRTCPeerConnection *create() { return _create ? _create() : nullptr; }

	virtual ConnectionState get_connection_state() const = 0;

	virtual Error initialize(Dictionary p_config = Dictionary()) = 0;
	virtual Ref<WebRTCDataChannel> create_data_channel(String p_label, Dictionary p_options = Dictionary()) = 0;
	virtual Error create_offer() = 0;
	virtual Error set_remote_description(String type, String sdp) = 0;
	virtual Error set_local_description(String type, String sdp) = 0;
	virtual Error add_ice_candidate(String sdpMidName, int sdpMlineIndexName, String sdpName) = 0;
	virtual Error poll() = 0;
	virtual void close() = 0;
};

#endif // QV_WEBRTC_PEER_CONNECTION_H
