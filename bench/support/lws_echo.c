/* The WebSocket benchmark's libwebsockets baseline, both ends:
 *   lws_echo server PORT              echoes every message it receives;
 *   lws_echo client PORT SIZE COUNT   after one warm-up echo, sends COUNT
 *                                     binary messages of SIZE bytes one at a
 *                                     time and prints the mean round trip in
 *                                     seconds.
 * Loopback only, no extensions (no compression), quiet logs. A message is
 * gathered whole from its fragments before it is echoed or counted. */

#include <libwebsockets.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* One message being gathered or sent; the buffer keeps LWS_PRE bytes in
 * front, which lws_write needs for the frame header. */
struct message {
	unsigned char *buf; /* LWS_PRE + cap bytes */
	size_t len; /* bytes gathered */
	size_t cap;
	int ready; /* a whole message waits to be written */
};

static int reserve(struct message *m, size_t p_len) {
	if (p_len <= m->cap) {
		return 0;
	}
	unsigned char *b = realloc(m->buf, LWS_PRE + p_len);
	if (!b) {
		return -1;
	}
	m->buf = b;
	m->cap = p_len;
	return 0;
}

/* Appends a fragment; 1 when the message is now whole. */
static int gather(struct lws *wsi, struct message *m, const void *p_in, size_t p_len) {
	if (reserve(m, m->len + p_len)) {
		return -1;
	}
	memcpy(m->buf + LWS_PRE + m->len, p_in, p_len);
	m->len += p_len;
	return lws_is_final_fragment(wsi) && lws_remaining_packet_payload(wsi) == 0;
}

static double now_seconds(void) {
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec + t.tv_nsec / 1e9;
}

/* ---- server */

static int server_callback(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len) {
	struct message *m = (struct message *)user;
	switch (reason) {
		case LWS_CALLBACK_ESTABLISHED:
			memset(m, 0, sizeof(*m));
			break;
		case LWS_CALLBACK_RECEIVE: {
			int whole = gather(wsi, m, in, len);
			if (whole < 0) {
				return -1;
			}
			if (whole) {
				m->ready = 1;
				lws_callback_on_writable(wsi);
			}
			break;
		}
		case LWS_CALLBACK_SERVER_WRITEABLE:
			if (m->ready) {
				if (lws_write(wsi, m->buf + LWS_PRE, m->len, LWS_WRITE_BINARY) < (int)m->len) {
					return -1;
				}
				m->ready = 0;
				m->len = 0;
			}
			break;
		case LWS_CALLBACK_CLOSED:
			free(m->buf);
			m->buf = NULL;
			break;
		default:
			break;
	}
	return 0;
}

/* ---- client */

static struct {
	size_t size;
	int count; /* timed echoes wanted */
	int received; /* echoes back, the warm-up included */
	double start;
	double mean;
	int done; /* 1 finished, -1 failed */
	struct message in;
	unsigned char *out; /* LWS_PRE + size bytes */
} client;

static int client_callback(struct lws *wsi, enum lws_callback_reasons reason, void *user, void *in, size_t len) {
	(void)user;
	switch (reason) {
		case LWS_CALLBACK_CLIENT_ESTABLISHED:
			lws_callback_on_writable(wsi);
			break;
		case LWS_CALLBACK_CLIENT_WRITEABLE:
			if (lws_write(wsi, client.out + LWS_PRE, client.size, LWS_WRITE_BINARY) < (int)client.size) {
				client.done = -1;
				return -1;
			}
			break;
		case LWS_CALLBACK_CLIENT_RECEIVE: {
			int whole = gather(wsi, &client.in, in, len);
			if (whole < 0) {
				client.done = -1;
				return -1;
			}
			if (!whole) {
				break;
			}
			if (client.in.len != client.size) {
				client.done = -1;
				return -1;
			}
			client.in.len = 0;
			client.received++;
			if (client.received == 1) {
				client.start = now_seconds();
			}
			if (client.received == client.count + 1) {
				client.mean = (now_seconds() - client.start) / client.count;
				client.done = 1;
				return -1; /* close */
			}
			lws_callback_on_writable(wsi);
			break;
		}
		case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
		case LWS_CALLBACK_CLIENT_CLOSED:
			if (!client.done) {
				client.done = -1;
			}
			break;
		default:
			break;
	}
	return 0;
}

static struct lws_context *make_context(lws_callback_function *p_callback, size_t p_user_size, int p_port) {
	static struct lws_protocols protocols[2];
	memset(protocols, 0, sizeof(protocols));
	protocols[0].name = "echo";
	protocols[0].callback = p_callback;
	protocols[0].per_session_data_size = p_user_size;
	protocols[0].rx_buffer_size = 128 * 1024;
	struct lws_context_creation_info info;
	memset(&info, 0, sizeof(info));
	info.port = p_port;
	info.iface = p_port == CONTEXT_PORT_NO_LISTEN ? NULL : "127.0.0.1";
	info.protocols = protocols;
	info.gid = -1;
	info.uid = -1;
	return lws_create_context(&info);
}

int main(int argc, char **argv) {
	lws_set_log_level(0, NULL);
	signal(SIGPIPE, SIG_IGN);
	if (argc == 3 && strcmp(argv[1], "server") == 0) {
		struct lws_context *context = make_context(server_callback, sizeof(struct message), atoi(argv[2]));
		if (!context) {
			return 1;
		}
		while (lws_service(context, 0) >= 0) {
		}
		lws_context_destroy(context);
		return 0;
	}
	if (argc != 5 || strcmp(argv[1], "client") != 0) {
		fprintf(stderr, "usage: lws_echo server PORT | lws_echo client PORT SIZE COUNT\n");
		return 2;
	}
	client.size = (size_t)atol(argv[3]);
	client.count = atoi(argv[4]);
	if (client.size == 0 || client.count <= 0) {
		return 2;
	}
	client.out = calloc(1, LWS_PRE + client.size);
	struct lws_context *context = make_context(client_callback, 0, CONTEXT_PORT_NO_LISTEN);
	if (!context || !client.out) {
		return 1;
	}
	struct lws_client_connect_info ci;
	memset(&ci, 0, sizeof(ci));
	ci.context = context;
	ci.address = "127.0.0.1";
	ci.port = atoi(argv[2]);
	ci.path = "/";
	ci.host = "127.0.0.1";
	ci.origin = "127.0.0.1";
	if (!lws_client_connect_via_info(&ci)) {
		return 1;
	}
	double deadline = now_seconds() + 120;
	while (!client.done && now_seconds() < deadline && lws_service(context, 0) >= 0) {
	}
	lws_context_destroy(context);
	if (client.done != 1) {
		return 1;
	}
	printf("%.9f\n", client.mean);
	return 0;
}
