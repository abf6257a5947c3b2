/* An in-memory network peer: what is put is what is read back, as a byte
   stream, as packets, and as a multiplayer transport whose settings are
   kept as given. The tests bind it to engine peer objects. */

#include <quoven_native.h>

#include <string.h>

/* Keeps network data in two static objects, a byte stream and a packet queue, and exposes them to
   the engine as records of function pointers. Init finds the net table, which the bind functions
   need; each of them clears the state and then attaches or detaches a record. The engine's calls
   then arrive with the state object as p_data. The packet and multiplayer records share one queue,
   so binding either one also empties the other's. */
static const quoven_net_api_struct *net;

void quoven_qvnative_init(quoven_qvnative_init_options *p_options) {
	const quoven_core_api_struct *api = p_options->api_struct;
	for (unsigned i = 0; i < api->num_extensions; i++) {
		if (api->extensions[i]->type == QUOVEN_API_TYPE_NET) {
			net = (const quoven_net_api_struct *)api->extensions[i];
		}
	}
}

/* The stream: one buffer, read from the front. */
typedef struct {
	uint8_t bytes[4096];
	int size;
} stream;

static stream the_stream;

static quoven_error s_put_partial(void *p_data, const uint8_t *p_buffer, int p_bytes, int *r_sent) {
	stream *s = p_data;
	const int room = (int)sizeof(s->bytes) - s->size;
	/* Takes only what fits and still returns 0; the count tells the caller. With 4090 bytes held,
	   a put of 10 stores 6. */
	const int n = p_bytes < room ? p_bytes : room;
	memcpy(s->bytes + s->size, p_buffer, n);
	s->size += n;
	*r_sent = n;
	return 0;
}

static quoven_error s_put(void *p_data, const uint8_t *p_buffer, int p_bytes) {
	int sent = 0;
	s_put_partial(p_data, p_buffer, p_bytes, &sent);
	/* A put that does not fit returns 1, but the part that fitted stays in the stream. */
	return sent == p_bytes ? 0 : 1;
}

static quoven_error s_get_partial(void *p_data, uint8_t *p_buffer, int p_bytes, int *r_received) {
	stream *s = p_data;
	const int n = p_bytes < s->size ? p_bytes : s->size;
	memcpy(p_buffer, s->bytes, n);
	/* The rest moves to the front so that reads always start at index 0. The ranges may overlap,
	   hence memmove: reading 4 of 10 bytes shifts 6 down. */
	memmove(s->bytes, s->bytes + n, s->size - n);
	s->size -= n;
	*r_received = n;
	return 0;
}

static quoven_error s_get(void *p_data, uint8_t *p_buffer, int p_bytes) {
	stream *s = p_data;
	/* All or nothing: with 3 bytes held, asking for 5 fails and consumes none, while s_get_partial
	   would hand over the 3. */
	if (p_bytes > s->size) {
		return 1;
	}
	int received = 0;
	return s_get_partial(p_data, p_buffer, p_bytes, &received);
}

static int s_available(const void *p_data) {
	return ((const stream *)p_data)->size;
}

/* The initialisers go by position, so the functions must stay in the order of the struct's fields. */
static const quoven_net_stream_peer stream_record = { { 3, 1 }, &the_stream, s_get, s_get_partial, s_put, s_put_partial, s_available };

/* Packets: a queue of up to 8; the packet handed out stays readable until the next call. */
typedef struct {
	uint8_t packets[8][256];
	int sizes[8];
	int count;
	uint8_t out[256];
	int mode, target, refuse, polls;
} packets;

static packets the_packets;

static quoven_error p_put(void *p_data, const uint8_t *p_buffer, int p_size) {
	packets *p = p_data;
	/* Checked before the copy, as each slot holds 256 bytes and there are 8 slots. A refused
	   packet leaves the queue as it was. */
	if (p->count == 8 || p_size > 256) {
		return 1;
	}
	memcpy(p->packets[p->count], p_buffer, p_size);
	p->sizes[p->count++] = p_size;
	return 0;
}

static quoven_error p_get(void *p_data, const uint8_t **r_buffer, int *r_size) {
	packets *p = p_data;
	if (p->count == 0) {
		return 1;
	}
	/* Copied out first, because the shift below overwrites slot 0 with the next packet. */
	memcpy(p->out, p->packets[0], p->sizes[0]);
	*r_buffer = p->out;
	*r_size = p->sizes[0];
	/* Lowered before the shift, so it counts the packets that remain: with 8 queued, 7 move down
	   and the read ends at the last slot. */
	p->count--;
	memmove(p->packets[0], p->packets[1], sizeof(p->packets[0]) * p->count);
	memmove(p->sizes, p->sizes + 1, sizeof(int) * p->count);
	return 0;
}

static int p_count(const void *p_data) {
	return ((const packets *)p_data)->count;
}

static int p_max(const void *p_data) {
	(void)p_data;
	/* Must match the slot size, the size of out and the limit in p_put. */
	return 256;
}

static const quoven_net_packet_peer packet_record = { { 3, 1 }, &the_packets, p_get, p_put, p_count, p_max };

static void m_set_mode(void *p_data, int p_mode) {
	((packets *)p_data)->mode = p_mode;
}
static int m_get_mode(const void *p_data) {
	return ((const packets *)p_data)->mode;
}
static void m_set_target(void *p_data, int p_peer) {
	((packets *)p_data)->target = p_peer;
}
static int m_packet_peer(const void *p_data) {
	/* Answers the target last set, so every packet seems to come from the peer being sent to. */
	return ((const packets *)p_data)->target;
}
static quoven_bool m_is_server(const void *p_data) {
	(void)p_data;
	return 1;
}
static void m_poll(void *p_data) {
	((packets *)p_data)->polls++;
}
static int m_unique_id(const void *p_data) {
	/* Shows from outside how often m_poll ran: after three polls the id is 1003. */
	return 1000 + ((const packets *)p_data)->polls;
}
static void m_set_refuse(void *p_data, quoven_bool p_refuse) {
	((packets *)p_data)->refuse = p_refuse;
}
static quoven_bool m_is_refusing(const void *p_data) {
	return (quoven_bool)((const packets *)p_data)->refuse;
}
static int m_status(const void *p_data) {
	(void)p_data;
	return 2;
}

/* Uses the same queue and packet functions as packet_record, with the mode, target, refuse and
   poll state held in the same object. */
static const quoven_net_multiplayer_peer multiplayer_record = { { 3, 1 }, &the_packets, p_get, p_put, p_count, p_max,
	m_set_mode, m_get_mode, m_set_target, m_packet_peer, m_is_server, m_poll, m_unique_id, m_set_refuse, m_is_refusing, m_status };

/* Binds (p_bind true) or unbinds the records; the tests call these with engine objects. */
void netpeer_bind_stream(quoven_object *p_obj, int p_bind) {
	/* A size of 0 is enough to empty the stream, since bytes past size are not read. This happens
	   on unbinding as well. */
	the_stream.size = 0;
	net->quoven_net_bind_stream_peer(p_obj, p_bind ? &stream_record : NULL);
}

void netpeer_bind_packet(quoven_object *p_obj, int p_bind) {
	memset(&the_packets, 0, sizeof(the_packets));
	net->quoven_net_bind_packet_peer(p_obj, p_bind ? &packet_record : NULL);
}

void netpeer_bind_multiplayer(quoven_object *p_obj, int p_bind) {
	/* Clears the settings and the poll count along with the queue, so the unique id is 1000 again
	   after each bind or unbind. */
	memset(&the_packets, 0, sizeof(the_packets));
	net->quoven_net_bind_multiplayer_peer(p_obj, p_bind ? &multiplayer_record : NULL);
}
