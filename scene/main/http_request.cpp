#include "scene/main/http_request.h"

#include "core/base/thread.h"
#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/main/timer.h"

#include <cstdint>

namespace {

// Where a URL points. Filled by parse_target only when the whole URL is valid,
// so a refused redirect target leaves the running transfer untouched.
struct Target {
	String host;
	int port = 80;
	bool ssl = false;
	String path = "/";
};

Error parse_target(const String &p_url, Target &r_target) {
	QV_REPORTS_AS("_parse_url"); // the request's and the redirect's URL rules
	String url = p_url; // the names the reports of a refused URL have always shown
	String lower = url.to_lower();
	Target t;
	if (lower.begins_with("http://")) {
		url = url.substr(7, url.length() - 7);
	} else if (lower.begins_with("https://")) {
		url = url.substr(8, url.length() - 8);
		t.ssl = true;
		t.port = 443;
	} else {
		ERR_FAIL_V(ERR_INVALID_PARAMETER);
	}
	ERR_FAIL_COND_V(url.length() < 1, ERR_INVALID_PARAMETER);
	int slash = url.find("/");
	if (slash != -1) {
		t.path = url.substr(slash, url.length() - slash);
		url = url.substr(0, slash);
	}
	int colon = url.find(":");
	if (colon != -1) {
		const int port = url.substr(colon + 1, url.length() - colon - 1).to_int();
		url = url.substr(0, colon);
		ERR_FAIL_COND_V(port < 1 || port > 65535, ERR_INVALID_PARAMETER);
		t.port = port;
	}
	t.host = url;
	r_target = t;
	return OK;
}

// Header lines that carry credentials; they are not handed to another host.
bool is_credential_header(const String &p_line) {
	static const char *const names[] = { "authorization:", "proxy-authorization:", "cookie:" };
	String lower = p_line.strip_edges().to_lower();
	for (const char *n : names) {
		if (lower.begins_with(n)) {
			return true;
		}
	}
	return false;
}

} // namespace

HTTPRequest::HTTPRequest() {
	client.instance();
	timer = memnew(Timer);
	timer->set_one_shot(true);
	timer->connect("timeout", this, "_timeout");
	add_child(timer);
}

HTTPRequest::~HTTPRequest() {
	_close_file();
}

Error HTTPRequest::_parse_url(const String &p_url) {
	url = p_url;
	use_ssl = false;
	request_path = "";
	port = 80;
	request_sent = false;
	got_response = false;
	body_size = -1;
	body = PoolByteArray();
	downloaded_bytes = 0;
	redirections = 0;
	Target t;
	Error err = parse_target(p_url, t);
	if (err != OK) {
		return err;
	}
	url = t.host;
	port = t.port;
	use_ssl = t.ssl;
	request_path = t.path;
	return OK;
}

Error HTTPRequest::request(const String &p_url, const PoolStringArray &p_custom_headers, bool p_ssl_validate_domain, int p_method, const String &p_request_data) {
	ERR_FAIL_COND_V(!is_inside_tree(), ERR_UNCONFIGURED);
	ERR_FAIL_COND_V(requesting, ERR_BUSY);
	method = HTTPClient::Method(p_method);
	Error err = _parse_url(p_url);
	if (err != OK) {
		return err;
	}
	if (timeout > 0) {
		timer->stop();
		timer->start(timeout);
	}
	verify_host = p_ssl_validate_domain;
	custom_headers = Vector<String>();
	for (int i = 0; i < p_custom_headers.size(); i++) {
		custom_headers.push_back(p_custom_headers[i]);
	}
	request_body = p_request_data;
	requesting = true;
	report_queued = false;

	if (use_threads) {
		quit_requested = false;
		client->set_blocking_interrupted(false);
		client->set_blocking_mode(true);
		thread = Thread::create(_thread_func, this);
		if (!thread) {
			// No worker to be had (a process out of threads): refused here,
			// not answered OK for a transfer nobody will ever run, with the
			// node busy and silent until a timeout, if any.
			requesting = false;
			timer->stop();
			client->set_blocking_mode(false);
			ERR_FAIL_V_MSG(ERR_CANT_CREATE, "No thread could be started for the request.");
		}
		return OK;
	}
	client->set_blocking_mode(false);
	err = client->connect_to_host(url, port, use_ssl, verify_host);
	if (err != OK) {
		_report(RESULT_CANT_CONNECT);
		return ERR_CANT_CONNECT;
	}
	set_process_internal(true);
	return OK;
}

void HTTPRequest::cancel_request() {
	timer->stop();
	if (!requesting) {
		return;
	}
	if (!use_threads) {
		set_process_internal(false);
	} else if (thread) {
		quit_requested = true;
		// The worker may be waiting inside the client for a silent server.
		client->set_blocking_interrupted(true);
		Thread::wait_to_finish(thread);
		memdelete(thread);
		thread = nullptr;
	}
	_close_file();
	client->close();
	body = PoolByteArray();
	got_response = false;
	response_code = -1;
	request_sent = false;
	requesting = false;
}

// Queues the completion; the values travel inside the call.
void HTTPRequest::_report(int p_result, bool p_with_response, const PoolByteArray &p_body) {
	report_queued = true;
	call_deferred("_request_done", p_result, p_with_response ? response_code : 0,
			p_with_response ? response_headers : PoolStringArray(), p_body, Variant());
}

// What was written stays on disk, under whichever name it went to.
void HTTPRequest::_close_file() {
	if (!file) {
		return;
	}
	file->close();
	memdelete(file);
	file = nullptr;
}

bool HTTPRequest::_follow_redirect(const String &p_target, bool *r_ret) {
	Target t;
	if (p_target.begins_with("http")) {
		if (parse_target(p_target, t) != OK) {
			return false; // an unusable target: the redirect is the final response
		}
	} else {
		t.host = url;
		t.port = port;
		t.ssl = use_ssl;
		t.path = p_target;
	}
	// The caller's credentials are not handed to another host or port, nor
	// sent in the clear after a redirect away from TLS: a server could
	// otherwise steer them to whoever it names or onto a plain connection.
	if (t.host.to_lower() != url.to_lower() || t.port != port || (use_ssl && !t.ssl)) {
		Vector<String> kept;
		for (int i = 0; i < custom_headers.size(); i++) {
			if (!is_credential_header(custom_headers[i])) {
				kept.push_back(custom_headers[i]);
			}
		}
		custom_headers = kept;
	}
	client->close();
	int new_redirections = redirections + 1;
	url = t.host;
	port = t.port;
	use_ssl = t.ssl;
	request_path = t.path;
	if (client->connect_to_host(url, port, use_ssl, verify_host) != OK) {
		return false;
	}
	request_sent = false;
	got_response = false;
	body_size = -1;
	body = PoolByteArray();
	downloaded_bytes = 0;
	redirections = new_redirections;
	*r_ret = false;
	return true;
}

bool HTTPRequest::_handle_response(bool *r_ret) {
	if (!client->has_response()) {
		_report(RESULT_NO_RESPONSE);
		*r_ret = true;
		return true;
	}
	got_response = true;
	response_code = client->get_response_code();
	List<String> lines;
	client->get_response_headers(&lines);
	response_headers = PoolStringArray();
	for (const List<String>::Element *e = lines.front(); e; e = e->next()) {
		response_headers.push_back(e->get());
	}
	downloaded_bytes = 0;
	if (response_code != 301 && response_code != 302) {
		return false;
	}
	if (max_redirects >= 0 && redirections >= max_redirects) {
		_report(RESULT_REDIRECT_LIMIT_REACHED, true);
		*r_ret = true;
		return true;
	}
	String target;
	for (int i = 0; i < response_headers.size(); i++) {
		const String &line = response_headers[i];
		if (line.to_lower().begins_with("location: ")) {
			target = line.substr(9, line.length() - 9).strip_edges();
		}
	}
	if (target.empty()) {
		return false;
	}
	return _follow_redirect(target, r_ret);
}

bool HTTPRequest::_connected_step() {
	if (!request_sent) {
		if (client->request(method, request_path, custom_headers, request_body) != OK) {
			if (!quit_requested) { // a cancelled request ends without a report of its own
				_report(RESULT_CONNECTION_ERROR);
			}
			return true;
		}
		request_sent = true;
		return false;
	}
	if (!got_response) {
		bool ret = true;
		if (_handle_response(&ret)) {
			return ret;
		}
		_report(RESULT_SUCCESS, true);
		return true;
	}
	if (body_size < 0) {
		_report(RESULT_SUCCESS, true, body);
		return true;
	}
	_report(RESULT_CHUNKED_BODY_SIZE_MISMATCH, true);
	return true;
}

bool HTTPRequest::_body_step() {
	if (!got_response) {
		bool ret = true;
		if (_handle_response(&ret)) {
			return ret;
		}
		if (!client->is_response_chunked() && client->get_response_body_length() == 0) {
			_report(RESULT_SUCCESS, true);
			return true;
		}
		// The counts here are 32-bit: a longer declared body cannot be taken.
		const int64_t declared = client->get_response_body_length();
		if (declared > INT32_MAX) {
			_report(RESULT_BODY_SIZE_LIMIT_EXCEEDED, true);
			return true;
		}
		body_size = int(declared);
		if (body_size_limit >= 0 && body_size > body_size_limit) {
			_report(RESULT_BODY_SIZE_LIMIT_EXCEEDED, true);
			return true;
		}
		if (!download_file.empty()) {
			file = FileAccess::open(download_file, FileAccess::WRITE);
			if (!file) {
				_report(RESULT_DOWNLOAD_FILE_CANT_OPEN, true);
				return true;
			}
		}
	}
	client->poll();
	PoolByteArray chunk = client->read_response_body_chunk();
	if (chunk.size() > INT32_MAX - downloaded_bytes) {
		_report(RESULT_BODY_SIZE_LIMIT_EXCEEDED, true);
		return true;
	}
	downloaded_bytes += chunk.size();
	if (file) {
		PoolByteArray::Read r = chunk.read();
		file->store_buffer(r.ptr(), chunk.size());
		if (file->get_error() != OK) {
			_report(RESULT_DOWNLOAD_FILE_WRITE_ERROR, true);
			return true;
		}
	} else {
		body.append_array(chunk);
	}
	if (body_size_limit >= 0 && downloaded_bytes > body_size_limit) {
		_report(RESULT_BODY_SIZE_LIMIT_EXCEEDED, true);
		return true;
	}
	bool complete;
	if (body_size >= 0) {
		complete = downloaded_bytes == body_size;
	} else {
		// A body without a length ends with the server's orderly close, which
		// the client shows as disconnected whether a read or its poll met it,
		// over TLS too (with or without the close notice); a reset leaves it
		// in error, as does a chunked body cut short.
		complete = client->get_status() == HTTPClient::STATUS_DISCONNECTED;
	}
	if (!complete) {
		return false;
	}
	_report(RESULT_SUCCESS, true, body);
	return true;
}

// One move of the client's state machine; true once a report is queued.
bool HTTPRequest::_update_connection() {
	switch (client->get_status()) {
		case HTTPClient::STATUS_DISCONNECTED:
			_report(RESULT_CANT_CONNECT);
			return true;
		case HTTPClient::STATUS_RESOLVING:
		case HTTPClient::STATUS_CONNECTING:
		case HTTPClient::STATUS_REQUESTING:
			client->poll();
			return false;
		case HTTPClient::STATUS_CANT_RESOLVE:
			_report(RESULT_CANT_RESOLVE);
			return true;
		case HTTPClient::STATUS_CANT_CONNECT:
			_report(RESULT_CANT_CONNECT);
			return true;
		case HTTPClient::STATUS_CONNECTED:
			return _connected_step();
		case HTTPClient::STATUS_BODY:
			return _body_step();
		case HTTPClient::STATUS_CONNECTION_ERROR:
			_report(RESULT_CONNECTION_ERROR);
			return true;
		case HTTPClient::STATUS_SSL_HANDSHAKE_ERROR:
			_report(RESULT_SSL_HANDSHAKE_ERROR);
			return true;
	}
	ERR_FAIL_V(false);
}

void HTTPRequest::_request_done(int p_status, int p_code, const PoolStringArray &p_headers, const PoolByteArray &p_data) {
	cancel_request();
	Variant args[4] = { p_status, p_code, p_headers, p_data };
	const Variant *argp[4] = { &args[0], &args[1], &args[2], &args[3] };
	emit_signal("request_completed", argp, 4);
}

void HTTPRequest::_timeout() {
	// A report already queued (or queued by the worker before the join) ends
	// this request; a second one would emit two signals for one request.
	cancel_request();
	if (!report_queued) {
		_report(RESULT_TIMEOUT);
	}
}

void HTTPRequest::_thread_func(void *p_userdata) {
	HTTPRequest *hr = static_cast<HTTPRequest *>(p_userdata);
	if (hr->client->connect_to_host(hr->url, hr->port, hr->use_ssl, hr->verify_host) != OK) {
		hr->_report(RESULT_CANT_CONNECT);
		return;
	}
	while (!hr->quit_requested) {
		if (hr->_update_connection()) {
			return;
		}
		OS::get_singleton()->delay_usec(1);
	}
}

void HTTPRequest::_notification(int p_what) {
	if (p_what == NOTIFICATION_INTERNAL_PROCESS) {
		// Only while the node processes a request: a step on an idle node (a
		// notification sent by hand) would end a request never made, with
		// RESULT_CANT_CONNECT.
		if (!use_threads && is_processing_internal() && _update_connection()) {
			set_process_internal(false);
		}
	} else if (p_what == NOTIFICATION_EXIT_TREE) {
		if (requesting) {
			cancel_request();
		}
	}
}

HTTPClient::Status HTTPRequest::get_http_client_status() const {
	return client->get_status();
}

// The transfer settings change only while the client is disconnected. While
// a worker is there they are refused with a disconnected client too: the
// worker reads them (and drives the client) with no lock, so a change would
// be a data race, and a mode switched off under it would have the cancel
// that ends the request leave the worker running, on a node that may then
// be freed. The client is disconnected from the start of a threaded request
// until the worker connects, and again from the worker's end until the
// completion joins it, so its status alone is no guard there. A request on
// the main thread holds nothing of this.
#define QV_HTTP_REQUEST_IDLE_GUARD()                                           \
	ERR_FAIL_COND(get_http_client_status() != HTTPClient::STATUS_DISCONNECTED); \
	ERR_FAIL_COND_MSG(thread, "A request runs on a thread of its own, which reads this setting.")

void HTTPRequest::set_use_threads(bool p_use) {
	QV_HTTP_REQUEST_IDLE_GUARD();
	use_threads = p_use;
}

void HTTPRequest::set_body_size_limit(int p_bytes) {
	QV_HTTP_REQUEST_IDLE_GUARD();
	body_size_limit = p_bytes;
}

void HTTPRequest::set_download_file(const String &p_file) {
	QV_HTTP_REQUEST_IDLE_GUARD();
	download_file = p_file;
}

void HTTPRequest::set_download_chunk_size(int p_size) {
	QV_HTTP_REQUEST_IDLE_GUARD();
	client->set_read_chunk_size(p_size);
}

#undef QV_HTTP_REQUEST_IDLE_GUARD

int HTTPRequest::get_download_chunk_size() const {
	return client->get_read_chunk_size();
}

void HTTPRequest::set_timeout(int p_timeout) {
	ERR_FAIL_COND(p_timeout < 0);
	timeout = p_timeout;
}

void HTTPRequest::_bind_methods() {
	ClassDB::bind_method("request", &HTTPRequest::request, PoolStringArray(), true, 0, String());
	ClassDB::bind_method("cancel_request", &HTTPRequest::cancel_request);
	ClassDB::bind_method("get_http_client_status", &HTTPRequest::get_http_client_status);
	ClassDB::bind_method("set_use_threads", &HTTPRequest::set_use_threads);
	ClassDB::bind_method("is_using_threads", &HTTPRequest::is_using_threads);
	ClassDB::bind_method("set_body_size_limit", &HTTPRequest::set_body_size_limit);
	ClassDB::bind_method("get_body_size_limit", &HTTPRequest::get_body_size_limit);
	ClassDB::bind_method("set_max_redirects", &HTTPRequest::set_max_redirects);
	ClassDB::bind_method("get_max_redirects", &HTTPRequest::get_max_redirects);
	ClassDB::bind_method("set_download_file", &HTTPRequest::set_download_file);
	ClassDB::bind_method("get_download_file", &HTTPRequest::get_download_file);
	ClassDB::bind_method("get_downloaded_bytes", &HTTPRequest::get_downloaded_bytes);
	ClassDB::bind_method("get_body_size", &HTTPRequest::get_body_size);
	ClassDB::bind_method("_redirect_request", &HTTPRequest::_redirect_request);
	ClassDB::bind_method("_request_done", &HTTPRequest::_request_done);
	ClassDB::bind_method("set_timeout", &HTTPRequest::set_timeout);
	ClassDB::bind_method("get_timeout", &HTTPRequest::get_timeout);
	ClassDB::bind_method("set_download_chunk_size", &HTTPRequest::set_download_chunk_size);
	ClassDB::bind_method("get_download_chunk_size", &HTTPRequest::get_download_chunk_size);
	ClassDB::bind_method("_timeout", &HTTPRequest::_timeout);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "download_file", PROPERTY_HINT_FILE), "set_download_file", "get_download_file");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "download_chunk_size", PROPERTY_HINT_RANGE, "256,16777216"), "set_download_chunk_size", "get_download_chunk_size");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_threads"), "set_use_threads", "is_using_threads");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "body_size_limit", PROPERTY_HINT_RANGE, "-1,2000000000"), "set_body_size_limit", "get_body_size_limit");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_redirects", PROPERTY_HINT_RANGE, "-1,64"), "set_max_redirects", "get_max_redirects");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "timeout", PROPERTY_HINT_RANGE, "0,86400"), "set_timeout", "get_timeout");

	ADD_SIGNAL(MethodInfo("request_completed", PropertyInfo(Variant::INT, "result"), PropertyInfo(Variant::INT, "response_code"),
			PropertyInfo(Variant::POOL_STRING_ARRAY, "headers"), PropertyInfo(Variant::POOL_BYTE_ARRAY, "body")));

	BIND_CONSTANT(RESULT_SUCCESS);
	BIND_CONSTANT(RESULT_CHUNKED_BODY_SIZE_MISMATCH);
	BIND_CONSTANT(RESULT_CANT_CONNECT);
	BIND_CONSTANT(RESULT_CANT_RESOLVE);
	BIND_CONSTANT(RESULT_CONNECTION_ERROR);
	BIND_CONSTANT(RESULT_SSL_HANDSHAKE_ERROR);
	BIND_CONSTANT(RESULT_NO_RESPONSE);
	BIND_CONSTANT(RESULT_BODY_SIZE_LIMIT_EXCEEDED);
	BIND_CONSTANT(RESULT_REQUEST_FAILED);
	BIND_CONSTANT(RESULT_DOWNLOAD_FILE_CANT_OPEN);
	BIND_CONSTANT(RESULT_DOWNLOAD_FILE_WRITE_ERROR);
	BIND_CONSTANT(RESULT_REDIRECT_LIMIT_REACHED);
	BIND_CONSTANT(RESULT_TIMEOUT);
}
