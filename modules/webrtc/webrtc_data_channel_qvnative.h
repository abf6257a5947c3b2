#ifndef QV_WEBRTC_DATA_CHANNEL_QVNATIVE_H
#define QV_WEBRTC_DATA_CHANNEL_QVNATIVE_H

// WebRTCDataChannelQVNative: a data channel whose work a native library
// does. Every operation forwards to the table the library bound with
// quoven_net_bind_webrtc_data_channel, passing arguments and results
// through unchanged and copying no packet; while unbound each reports and
// returns a fixed default. Destroying it calls nothing in the library.

#include "modules/webrtc/webrtc_data_channel.h"
#include "modules/webrtc/webrtc_native_api.h"

class WebRTCDataChannelQVNative : public WebRTCDataChannel {
	QVCLASS(WebRTCDataChannelQVNative, WebRTCDataChannel);

protected:
	static void _bind_methods();

public:
	const webrtc_data_channel_interface *interface = NULL; // not owned; null while unbound

	void set_write_mode(WriteMode mode) override;
	WriteMode get_write_mode() const override;
	bool was_string_packet() const override;

	ChannelState get_ready_state() const override;
	String get_label() const override;
	bool is_ordered() const override;
	int get_id() const override;
	int get_max_packet_life_time() const override;
	int get_max_retransmits() const override;
	String get_protocol() const override;
	bool is_negotiated() const override;

	Error poll() override;
	void close() override;

	int get_available_packet_count() const override;
	Error get_packet(const uint8_t **r_buffer, int &r_buffer_size) override;
	Error put_packet(const uint8_t *p_buffer, int p_buffer_size) override;
	int get_max_packet_size() const override;
};

#endif // QV_WEBRTC_DATA_CHANNEL_QVNATIVE_H
