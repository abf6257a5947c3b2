#ifndef QV_HTTP_REQUEST_H
#define QV_HTTP_REQUEST_H

// HTTPRequest: a node that runs one whole HTTP(S) request at a time through
// its own HTTPClient: it sends the caller's method, header lines and body,
// follows 301/302 redirects up to max_redirects, keeps the body in memory or
// writes it to download_file, and ends every started request with exactly one
// "request_completed" (result, response code, headers, body), always emitted on
// the main thread from a deferred call. The transfer runs one step per idle
// frame, or on a worker thread with use_threads. A child one-shot timer aborts
// requests that outlive `timeout` seconds.
//
// A download is written to download_file, which is created or truncated
// when the body starts, and what was written stays there when the transfer
// fails or is cancelled.

#include "core/io/http_client.h"
#include "scene/main/node.h"

#include <atomic>

class Timer;
class FileAccess;
class Thread;

class HTTPRequest : public Node {
	QVCLASS(HTTPRequest, Node);

public:
	enum Result {
		RESULT_SUCCESS,
		RESULT_CHUNKED_BODY_SIZE_MISMATCH,
		RESULT_CANT_CONNECT,
		RESULT_CANT_RESOLVE,
		RESULT_CONNECTION_ERROR,
		RESULT_SSL_HANDSHAKE_ERROR,
		RESULT_NO_RESPONSE,
		RESULT_BODY_SIZE_LIMIT_EXCEEDED,
		RESULT_REQUEST_FAILED,
		RESULT_DOWNLOAD_FILE_CANT_OPEN,
		RESULT_DOWNLOAD_FILE_WRITE_ERROR,
		RESULT_REDIRECT_LIMIT_REACHED,
		RESULT_TIMEOUT,
	};

private:
	bool requesting = false; // set by a started request, cleared by every cancel
	String request_path; // path and query, from the first "/"
	String url; // reduced to the host name by parsing
	int port = 80; // 1..65535 once parsed
	Vector<String> custom_headers; // sent with every request of a transfer
	bool verify_host = false;
	bool use_ssl = false;
	HTTPClient::Method method = HTTPClient::METHOD_GET;
	String request_body;
	bool request_sent = false; // on the current connection
	Ref<HTTPClient> client; // never null
	PoolByteArray body; // in-memory body of the current response
	bool use_threads = false;
	bool got_response = false; // headers of the current response handled
	int response_code = 0; // -1 after a cancel
	PoolStringArray response_headers;
	String download_file; // empty: the body stays in memory
	FileAccess *file = nullptr; // the open download file
	int body_size = -1; // declared length; -1 unknown or chunked
	int downloaded_bytes = 0;
	int body_size_limit = -1; // negative: no limit
	int redirections = 0;
	int max_redirects = 8; // negative: no limit
	int timeout = 0; // seconds; 0: none
	std::atomic<bool> quit_requested{ false }; // written by the main thread, read by the worker
	Thread *thread = nullptr; // the worker of a threaded transfer
	Timer *timer = nullptr; // child one-shot timer
	bool report_queued = false; // one report per request: a late timeout adds none

	Error _parse_url(const String &p_url);
	bool _update_connection();
	bool _handle_response(bool *r_ret);
	bool _follow_redirect(const String &p_target, bool *r_ret);
	bool _connected_step();
	bool _body_step();
	void _report(int p_result, bool p_with_response = false, const PoolByteArray &p_body = PoolByteArray());
	void _close_file();
	static void _thread_func(void *p_userdata);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Error request(const String &p_url, const PoolStringArray &p_custom_headers = PoolStringArray(), bool p_ssl_validate_domain = true, int p_method = 0, const String &p_request_data = String());
	void cancel_request();
	HTTPClient::Status get_http_client_status() const;

	void set_use_threads(bool p_use);
	bool is_using_threads() const { return use_threads; }
	void set_body_size_limit(int p_bytes);
	int get_body_size_limit() const { return body_size_limit; }
	void set_max_redirects(int p_max) { max_redirects = p_max; }
	int get_max_redirects() const { return max_redirects; }
	void set_download_file(const String &p_file);
	String get_download_file() const { return download_file; }
	void set_download_chunk_size(int p_size);
	int get_download_chunk_size() const;
	int get_downloaded_bytes() const { return downloaded_bytes; }
	int get_body_size() const { return body_size; }
	void set_timeout(int p_timeout);
	int get_timeout() { return timeout; }

	void _redirect_request(const String &p_url) {}
	void _request_done(int p_status, int p_code, const PoolStringArray &p_headers, const PoolByteArray &p_data);
	void _timeout();

	// Test view of the parsed target.
	String get_parsed_host() const { return url; }
	int get_parsed_port() const { return port; }
	String get_parsed_path() const { return request_path; }
	bool is_parsed_ssl() const { return use_ssl; }

	HTTPRequest();
	~HTTPRequest();
};

#endif // QV_HTTP_REQUEST_H
