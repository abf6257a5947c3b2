#ifndef QV_WEBRTC_NATIVE_API_H
#define QV_WEBRTC_NATIVE_API_H

// The C tables through which a native library supplies WebRTC: the
// library's own table (registered once as the default), one table per peer
// connection and one per data channel, each bound to its engine object.
// Every entry gets the table's `data` first. Layouts are fixed for a 64-bit
// process (8-byte pointers and entries, 32-bit int, one-byte bool); the
// library owns every table and keeps it alive while it is registered or
// bound. Texts passed in are UTF-8 and live only during the call; a
// quoven_error is the engine's Error code as an int. Objects and
// dictionaries are the engine's own, passed by address.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int quoven_error;
typedef void quoven_object; // an engine Object
typedef void quoven_dictionary; // an engine Dictionary

typedef struct {
	uint64_t version; // the library's; never read
	void (*on_replaced)(void); // a later registration took this table's place
	quoven_error (*setup_peer_connection)(quoven_object *p_connection);
} webrtc_library_interface;

typedef struct {
	uint64_t version; // the library's; never read
	void *data;
	int (*get_connection_state)(void *);
	quoven_error (*initialize)(void *, quoven_dictionary *p_config);
	quoven_object *(*create_data_channel)(void *, const char *p_label, quoven_dictionary *p_options);
	quoven_error (*create_offer)(void *);
	void *next; // the library's own; never called, keeps the later offsets
	quoven_error (*set_remote_description)(void *, const char *p_type, const char *p_sdp);
	quoven_error (*set_local_description)(void *, const char *p_type, const char *p_sdp);
	quoven_error (*add_ice_candidate)(void *, const char *p_media, int p_index, const char *p_name);
	quoven_error (*poll)(void *);
	void (*close)(void *);
} webrtc_peer_connection_interface;

typedef struct {
	uint64_t version; // the library's; never read
	void *data;
	quoven_error (*get_packet)(void *, const uint8_t **r_buffer, int *r_size);
	quoven_error (*put_packet)(void *, const uint8_t *p_buffer, int p_size);
	int (*get_available_packet_count)(void *);
	int (*get_max_packet_size)(void *);
	void (*set_write_mode)(void *, int p_mode);
	int (*get_write_mode)(void *);
	bool (*was_string_packet)(void *);
	int (*get_ready_state)(void *);
	const char *(*get_label)(void *);
	bool (*is_ordered)(void *);
	int (*get_id)(void *);
	int (*get_max_packet_life_time)(void *);
	int (*get_max_retransmits)(void *);
	const char *(*get_protocol)(void *);
	bool (*is_negotiated)(void *);
	quoven_error (*poll)(void *);
	void (*close)(void *);
} webrtc_data_channel_interface;

// Makes p_library the default (null: none); the table it replaces hears
// on_replaced after it stopped being the default. Always OK.
quoven_error quoven_net_set_webrtc_library(const webrtc_library_interface *p_library);
// Binds a table to a WebRTCPeerConnectionQVNative (null unbinds).
void quoven_net_bind_webrtc_peer_connection(quoven_object *p_obj, const webrtc_peer_connection_interface *p_interface);
// Binds a table to a WebRTCDataChannelQVNative (null unbinds).
void quoven_net_bind_webrtc_data_channel(quoven_object *p_obj, const webrtc_data_channel_interface *p_interface);

#ifdef __cplusplus
}
#endif

#endif // QV_WEBRTC_NATIVE_API_H
