#ifndef QV_HTTP_CLIENT_H
#define QV_HTTP_CLIENT_H

// HTTPClient: HTTP/1.1 exchanges with one server over one TCP or TLS
// connection at a time, driven by poll: resolve, connect, handshake, send a
// request, read the response head, then read the body piece by piece
// (sized, chunked, or until the server closes). The connection stays open
// between requests unless the server asks to close it.
//
// Everything read here comes from a stranger: the response head is capped
// (RESPONSE_HEAD_MAX), its status line and lengths are checked, chunk size
// lines are bounded and checked digit by digit (extensions are not taken),
// and request lines refuse CR, LF and NUL so a caller's text cannot smuggle
// headers or a second request. A request write gives up on a server that
// stops reading (WRITE_STALL_USEC).
//
// A request write, and a read in blocking mode, that finds the socket full
// or empty waits in the socket's poll for it to be ready (in slices of
// WAIT_SLICE_MSEC, so a cancel from another thread is seen), never spinning.

#include "core/io/ip.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_tcp.h"
#include "core/templates/list.h"
#include "core/templates/vector.h"
#include "core/variant/dictionary.h"

#include <atomic>

class HTTPClient : public Reference {
	QVCLASS(HTTPClient, Reference);

public:
	enum ResponseCode {
		RESPONSE_CONTINUE = 100,
		RESPONSE_SWITCHING_PROTOCOLS = 101,
		RESPONSE_PROCESSING = 102,
		RESPONSE_OK = 200,
		RESPONSE_CREATED = 201,
		RESPONSE_ACCEPTED = 202,
		RESPONSE_NON_AUTHORITATIVE_INFORMATION = 203,
		RESPONSE_NO_CONTENT = 204,
		RESPONSE_RESET_CONTENT = 205,
		RESPONSE_PARTIAL_CONTENT = 206,
		RESPONSE_MULTI_STATUS = 207,
		RESPONSE_ALREADY_REPORTED = 208,
		RESPONSE_IM_USED = 226,
		RESPONSE_MULTIPLE_CHOICES = 300,
		RESPONSE_MOVED_PERMANENTLY = 301,
		RESPONSE_FOUND = 302,
		RESPONSE_SEE_OTHER = 303,
		RESPONSE_NOT_MODIFIED = 304,
		RESPONSE_USE_PROXY = 305,
		RESPONSE_SWITCH_PROXY = 306,
		RESPONSE_TEMPORARY_REDIRECT = 307,
		RESPONSE_PERMANENT_REDIRECT = 308,
		RESPONSE_BAD_REQUEST = 400,
		RESPONSE_UNAUTHORIZED = 401,
		RESPONSE_PAYMENT_REQUIRED = 402,
		RESPONSE_FORBIDDEN = 403,
		RESPONSE_NOT_FOUND = 404,
		RESPONSE_METHOD_NOT_ALLOWED = 405,
		RESPONSE_NOT_ACCEPTABLE = 406,
		RESPONSE_PROXY_AUTHENTICATION_REQUIRED = 407,
		RESPONSE_REQUEST_TIMEOUT = 408,
		RESPONSE_CONFLICT = 409,
		RESPONSE_GONE = 410,
		RESPONSE_LENGTH_REQUIRED = 411,
		RESPONSE_PRECONDITION_FAILED = 412,
		RESPONSE_REQUEST_ENTITY_TOO_LARGE = 413,
		RESPONSE_REQUEST_URI_TOO_LONG = 414,
		RESPONSE_UNSUPPORTED_MEDIA_TYPE = 415,
		RESPONSE_REQUESTED_RANGE_NOT_SATISFIABLE = 416,
		RESPONSE_EXPECTATION_FAILED = 417,
		RESPONSE_IM_A_TEAPOT = 418,
		RESPONSE_MISDIRECTED_REQUEST = 421,
		RESPONSE_UNPROCESSABLE_ENTITY = 422,
		RESPONSE_LOCKED = 423,
		RESPONSE_FAILED_DEPENDENCY = 424,
		RESPONSE_UPGRADE_REQUIRED = 426,
		RESPONSE_PRECONDITION_REQUIRED = 428,
		RESPONSE_TOO_MANY_REQUESTS = 429,
		RESPONSE_REQUEST_HEADER_FIELDS_TOO_LARGE = 431,
		RESPONSE_UNAVAILABLE_FOR_LEGAL_REASONS = 451,
		RESPONSE_INTERNAL_SERVER_ERROR = 500,
		RESPONSE_NOT_IMPLEMENTED = 501,
		RESPONSE_BAD_GATEWAY = 502,
		RESPONSE_SERVICE_UNAVAILABLE = 503,
		RESPONSE_GATEWAY_TIMEOUT = 504,
		RESPONSE_HTTP_VERSION_NOT_SUPPORTED = 505,
		RESPONSE_VARIANT_ALSO_NEGOTIATES = 506,
		RESPONSE_INSUFFICIENT_STORAGE = 507,
		RESPONSE_LOOP_DETECTED = 508,
		RESPONSE_NOT_EXTENDED = 510,
		RESPONSE_NETWORK_AUTH_REQUIRED = 511,
	};

	enum Method : int {
		METHOD_GET,
		METHOD_HEAD,
		METHOD_POST,
		METHOD_PUT,
		METHOD_DELETE,
		METHOD_OPTIONS,
		METHOD_TRACE,
		METHOD_CONNECT,
		METHOD_PATCH,
		METHOD_MAX
	};

	enum Status {
		STATUS_DISCONNECTED,
		STATUS_RESOLVING,
		STATUS_CANT_RESOLVE,
		STATUS_CONNECTING,
		STATUS_CANT_CONNECT,
		STATUS_CONNECTED,
		STATUS_REQUESTING,
		STATUS_BODY,
		STATUS_CONNECTION_ERROR,
		STATUS_SSL_HANDSHAKE_ERROR,
	};

	enum {
		HOST_MIN_LEN = 4,
		CHUNK_LINE_MAX = 32, // a chunk size line, CR LF included
		CHUNK_SIZE_MAX = 1 << 24,
		RESPONSE_HEAD_MAX = 64 * 1024, // a longer head is a broken or hostile server
		WRITE_STALL_USEC = 30 * 1000 * 1000, // a request write with no progress for this long fails
		WAIT_SLICE_MSEC = 50, // the longest a wait on the socket goes without looking at a cancel
	};

private:
	static const char *_methods[METHOD_MAX];

	// Read by another thread while a worker drives the client (a threaded
	// HTTPRequest's settings and progress): a plain field would be a data race.
	std::atomic<Status> status{ STATUS_DISCONNECTED };
	IP::ResolverID resolving = IP::RESOLVER_INVALID_ID; // pending resolver query or -1
	int conn_port = -1;
	String conn_host; // without scheme; also the Host header and the TLS server name
	bool use_ssl = false;
	bool verify_host = true;
	bool blocking = false; // reads wait for every byte asked for
	std::atomic<bool> blocking_interrupted{ false }; // set by another thread: blocking reads stop waiting
	bool ssl_handshake_started = false;
	bool head_request = false; // the last request was HEAD: its response has no body

	Vector<uint8_t> response_str; // the response head gathered so far
	bool chunked = false;
	Vector<uint8_t> chunk; // size line, chunk data or trailer line being read
	int chunk_left = 0; // bytes of the chunk, CR LF included, still to read
	bool chunk_trailer_part = false;
	int64_t body_size = -1; // Content-Length, or -1
	int64_t body_left = 0;
	bool read_until_eof = false;

	Ref<StreamPeerTCP> tcp_connection; // made once, reused for every connection
	Ref<StreamPeer> connection; // what requests and reads pass through
	bool own_transport = false; // connection runs over tcp_connection (plain or under our TLS)

	int response_num = 0;
	Vector<String> response_headers;
	int read_chunk_size = 4096; // 256 to 1 << 24

	Error _get_http_data(uint8_t *p_buffer, int p_bytes, int &r_received);
	Error _write_request(const uint8_t *p_data, int p_size);
	Ref<StreamPeerTCP> _transport() const;
	Error _wait_ready(NetSocket::PollType p_type);
	bool _parse_response_head(); // false (reported) for a malformed head
	Error _send_request(Method p_method, const String &p_url, const Vector<String> &p_headers, const uint8_t *p_body, int p_body_size, const char *p_function);
	PoolVector<uint8_t> _read_chunked_body(Error &r_err);
	PoolVector<uint8_t> _read_plain_body(Error &r_err);
	void _fail_chunk(const char *p_message);

	PoolStringArray _get_response_headers();
	Dictionary _get_response_headers_as_dictionary();
	Error _request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body);

protected:
	static void _bind_methods();

public:
	// The platform name in the default User-Agent; installed by core registration (the OS sits above this layer).
	static inline String (*platform_name_func)() = nullptr;

	Error request_raw(Method p_method, const String &p_url, const Vector<String> &p_headers, const PoolVector<uint8_t> &p_body);
	Error request(Method p_method, const String &p_url, const Vector<String> &p_headers, const String &p_body = String());

	Error connect_to_host(const String &p_host, int p_port = -1, bool p_ssl = false, bool p_verify_host = true);
	void set_connection(const Ref<StreamPeer> &p_connection);
	Ref<StreamPeer> get_connection() const { return connection; }
	void close();

	Status get_status() const { return status; }
	bool has_response() const { return response_headers.size() != 0; }
	bool is_response_chunked() const { return chunked; }
	int get_response_code() const { return response_num; }
	// The declared length as sent (it may exceed 32 bits), or -1.
	int64_t get_response_body_length() const { return body_size; }
	Error get_response_headers(List<String> *r_response);
	PoolVector<uint8_t> read_response_body_chunk();

	void set_blocking_mode(bool p_enable) { blocking = p_enable; }
	// Safe from another thread: a blocking read in progress, and every one
	// after it until this is cleared, returns what has arrived instead of
	// waiting for a server that may never send.
	void set_blocking_interrupted(bool p_interrupted) { blocking_interrupted = p_interrupted; }
	bool is_blocking_mode_enabled() const { return blocking; }
	void set_read_chunk_size(int p_size);
	int get_read_chunk_size() const { return read_chunk_size; }

	Error poll();

	String query_string_from_dict(const Dictionary &p_dict);

	HTTPClient();
	~HTTPClient() override;
};

#endif // QV_HTTP_CLIENT_H
