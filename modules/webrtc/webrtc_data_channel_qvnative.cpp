#include "modules/webrtc/webrtc_data_channel_qvnative.h"

#include "core/object/class_db.h"

#include <cstddef>

// A library's zero-terminated text, one code unit per byte (not decoded
// from UTF-8); null gives the empty text. Bytes are not sign-extended: a
// byte above 127 taken as signed would be a negative code unit, which is no
// character and encodes to nothing a script or a peer could read back.
static String _text_of_bytes(const char *p_text) {
	String out;
	for (const unsigned char *c = (const unsigned char *)p_text; c && *c; c++) {
		out += String::chr(*c);
	}
	return out;
}

void WebRTCDataChannelQVNative::_bind_methods() {
	// Whatever a library reports, the class default is binary.
	ClassDB::set_property_default_value(get_class_static(), "write_mode", WRITE_MODE_BINARY);
}

void WebRTCDataChannelQVNative::set_write_mode(WriteMode p_mode) {
	ERR_FAIL_COND(interface == NULL);
	interface->set_write_mode(interface->data, p_mode);
}

WebRTCDataChannel::WriteMode WebRTCDataChannelQVNative::get_write_mode() const {
	ERR_FAIL_COND_V(interface == NULL, WRITE_MODE_BINARY);
	return (WriteMode)interface->get_write_mode(interface->data);
}

bool WebRTCDataChannelQVNative::was_string_packet() const {
	ERR_FAIL_COND_V(interface == NULL, false);
	return interface->was_string_packet(interface->data);
}

WebRTCDataChannel::ChannelState WebRTCDataChannelQVNative::get_ready_state() const {
	ERR_FAIL_COND_V(interface == NULL, STATE_CLOSED);
	return (ChannelState)interface->get_ready_state(interface->data);
}

String WebRTCDataChannelQVNative::get_label() const {
	ERR_FAIL_COND_V(interface == NULL, "");
	return _text_of_bytes(interface->get_label(interface->data));
}

bool WebRTCDataChannelQVNative::is_ordered() const {
	ERR_FAIL_COND_V(interface == NULL, false);
	return interface->is_ordered(interface->data);
}

int WebRTCDataChannelQVNative::get_id() const {
	ERR_FAIL_COND_V(interface == NULL, -1);
	return interface->get_id(interface->data);
}

int WebRTCDataChannelQVNative::get_max_packet_life_time() const {
	ERR_FAIL_COND_V(interface == NULL, -1);
	return interface->get_max_packet_life_time(interface->data);
}

int WebRTCDataChannelQVNative::get_max_retransmits() const {
	ERR_FAIL_COND_V(interface == NULL, -1);
	return interface->get_max_retransmits(interface->data);
}

String WebRTCDataChannelQVNative::get_protocol() const {
	ERR_FAIL_COND_V(interface == NULL, "");
	return _text_of_bytes(interface->get_protocol(interface->data));
}

bool WebRTCDataChannelQVNative::is_negotiated() const {
	ERR_FAIL_COND_V(interface == NULL, false);
	return interface->is_negotiated(interface->data);
}

Error WebRTCDataChannelQVNative::poll() {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->poll(interface->data);
}

void WebRTCDataChannelQVNative::close() {
	ERR_FAIL_COND(interface == NULL);
	interface->close(interface->data);
}

int WebRTCDataChannelQVNative::get_available_packet_count() const {
	ERR_FAIL_COND_V(interface == NULL, 0);
	return interface->get_available_packet_count(interface->data);
}

Error WebRTCDataChannelQVNative::get_packet(const uint8_t **r_buffer, int &r_buffer_size) {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->get_packet(interface->data, r_buffer, &r_buffer_size);
}

Error WebRTCDataChannelQVNative::put_packet(const uint8_t *p_buffer, int p_buffer_size) {
	ERR_FAIL_COND_V(interface == NULL, ERR_UNCONFIGURED);
	return (Error)interface->put_packet(interface->data, p_buffer, p_buffer_size);
}

int WebRTCDataChannelQVNative::get_max_packet_size() const {
	ERR_FAIL_COND_V(interface == NULL, 0);
	return interface->get_max_packet_size(interface->data);
}

void quoven_net_bind_webrtc_data_channel(quoven_object *p_obj, const webrtc_data_channel_interface *p_interface) {
	WebRTCDataChannelQVNative *channel = Object::cast_to<WebRTCDataChannelQVNative>((Object *)p_obj);
	ERR_FAIL_NULL(channel); // a library naming an object of another class: the table would be stored through null
	channel->interface = p_interface;
}
