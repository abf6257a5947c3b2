/*
 * Exposes the abstract channel's methods, its write_mode property and its two enums to ClassDB by
 * name. The bound methods are virtual, so a call by name reaches the implementing subclass.
 */
#include "modules/webrtc/webrtc_data_channel.h"

#include "core/object/class_db.h"

// Turns the constant's own identifier into its bound name, so the two cannot drift apart:
// WRITE_MODE_BINARY is bound as "WRITE_MODE_BINARY" with value 1. It uses unqualified names, so it
// works only inside the class's scope.
#define WEBRTC_BIND_ENUM(m_enum, m_constant) \
	ClassDB::bind_integer_constant(get_class_cstr_static(), m_enum, #m_constant, m_constant)

void WebRTCDataChannel::_bind_methods() {
	ClassDB::bind_method("poll", &WebRTCDataChannel::poll);
	ClassDB::bind_method("close", &WebRTCDataChannel::close);
	ClassDB::bind_method("was_string_packet", &WebRTCDataChannel::was_string_packet);
	ClassDB::bind_method("set_write_mode", &WebRTCDataChannel::set_write_mode);
	ClassDB::bind_method("get_write_mode", &WebRTCDataChannel::get_write_mode);
	ClassDB::bind_method("get_ready_state", &WebRTCDataChannel::get_ready_state);
	ClassDB::bind_method("get_label", &WebRTCDataChannel::get_label);
	ClassDB::bind_method("is_ordered", &WebRTCDataChannel::is_ordered);
	ClassDB::bind_method("get_id", &WebRTCDataChannel::get_id);
	ClassDB::bind_method("get_max_packet_life_time", &WebRTCDataChannel::get_max_packet_life_time);
	ClassDB::bind_method("get_max_retransmits", &WebRTCDataChannel::get_max_retransmits);
	ClassDB::bind_method("get_protocol", &WebRTCDataChannel::get_protocol);
	ClassDB::bind_method("is_negotiated", &WebRTCDataChannel::is_negotiated);

	// The accessors are given as strings and must match the names bound above.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "write_mode", PROPERTY_HINT_ENUM), "set_write_mode", "get_write_mode");

	WEBRTC_BIND_ENUM("WriteMode", WRITE_MODE_TEXT);
	WEBRTC_BIND_ENUM("WriteMode", WRITE_MODE_BINARY);
	WEBRTC_BIND_ENUM("ChannelState", STATE_CONNECTING);
	WEBRTC_BIND_ENUM("ChannelState", STATE_OPEN);
	WEBRTC_BIND_ENUM("ChannelState", STATE_CLOSING);
	WEBRTC_BIND_ENUM("ChannelState", STATE_CLOSED);
}
