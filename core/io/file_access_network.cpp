#include "core/io/file_access_network.h"

#include "core/base/error_macros.h"
#include "core/base/mutex.h"
#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/io/ip.h"
#include "core/io/stream_peer_tcp.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>

// The connection as the remote file client needs it: connect with a time
// limit, whole-count sends and receives that each give up after a time
// limit, a wait for the next reply, and a shutdown that wakes a blocked
// receive. The stream peer allows one thread to wait or read while another
// writes, which is how the client thread and the callers share it.
class RemoteFSConnection {
	Ref<StreamPeerTCP> peer;

	typedef std::chrono::steady_clock Clock;

	static int _left_msec(Clock::time_point p_deadline) {
		const int64_t left = std::chrono::duration_cast<std::chrono::milliseconds>(p_deadline - Clock::now()).count();
		return (int)CLAMP(left, (int64_t)0, (int64_t)INT_MAX);
	}

public:
	// Resolves the host (an address literal, or a name to its address of
	// any type) and starts the connection: the stream peer's own result. A
	// name that does not resolve is handed on as the invalid address, which
	// the stream peer refuses with its report.
	Error connect(const String &p_host, int p_port) {
		// A port past 65535 or below 0 would wrap in the 16-bit port and
		// reach another one. Port 0 is tried: the system refuses it as any
		// closed port.
		ERR_FAIL_COND_V(p_port < 0 || p_port > 65535, ERR_INVALID_PARAMETER);
		// Without a stream peer every call would go through null.
		ERR_FAIL_COND_V(!peer.is_valid(), ERR_UNAVAILABLE);
		IP *resolver = IP::get_singleton();
		IP_Address ip;
		if (p_host.is_valid_ip_address()) {
			ip = IP_Address(p_host);
		} else if (resolver) {
			ip = resolver->resolve_hostname(p_host, IP::TYPE_ANY);
		}
		return peer->connect_to_host(ip, (uint16_t)p_port);
	}

	// Waits at most p_timeout_msec for the started connection to settle;
	// sends and receives then wait at most that long each.
	Error wait_connected(int p_timeout_msec) {
		const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(MAX(p_timeout_msec, 0));
		// The attempt settles when the socket can write (or fails).
		while (peer->get_status() == StreamPeerTCP::STATUS_CONNECTING) {
			const int left = _left_msec(deadline);
			if (left == 0) {
				break;
			}
			peer->wait(NetSocket::POLL_TYPE_OUT, left);
		}
		if (peer->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
			peer->disconnect_from_host();
			return ERR_CANT_CONNECT;
		}
		peer->set_blocking_timeout(MAX(p_timeout_msec, 0));
		return OK;
	}

	void set_no_delay(bool p_enabled) {
		peer->set_no_delay(p_enabled);
	}

	Error put_data(const uint8_t *p_data, int p_count) {
		return peer->put_data(p_data, p_count);
	}

	// Exactly p_count bytes; an error when the peer closes first or the time runs out.
	Error get_data(uint8_t *p_data, int p_count) {
		return peer->get_data(p_data, p_count);
	}

	// Whether bytes (or the end of the stream) can be read within the time.
	bool wait_readable(int p_timeout_msec) {
		return peer->wait(NetSocket::POLL_TYPE_IN, p_timeout_msec) == OK;
	}

	// Ends both directions: a blocked receive returns at once.
	void shutdown() {
		peer->shutdown();
	}

	RemoteFSConnection() {
		peer.instance();
	}
};

// What a caller waits on for its reply or a reader for its page: posted
// when the answer is stored (or will not come), or the connection is lost.
// Its wait gives up after a time.
class RemoteFSSignal {
	std::mutex lock;
	std::condition_variable cond;
	bool posted = false;

public:
	void post() {
		{
			std::lock_guard<std::mutex> guard(lock);
			posted = true;
		}
		cond.notify_one();
	}
	// Takes the post once it is made, within p_msec; false when the time ran out first.
	bool wait_msec(int p_msec) {
		std::unique_lock<std::mutex> guard(lock);
		const bool got = cond.wait_for(guard, std::chrono::milliseconds(MAX(p_msec, 0)), [this]() { return posted; });
		posted = false;
		return got;
	}
	// Takes a post made since the last wait, if there is one.
	bool take() {
		std::lock_guard<std::mutex> guard(lock);
		const bool got = posted;
		posted = false;
		return got;
	}
};

/* Client */

FileAccessNetworkClient *FileAccessNetworkClient::singleton = nullptr;

// The lifetime lock: guards `singleton` for the accessors, and each client's
// `closing` and `holds`. It outlives every client, unlike their own locks.
static std::mutex client_life_lock;
static std::condition_variable client_holds_ended;

// An accessor's hold on the client for one call: the client's locks,
// semaphore and connection stay until the hold ends. Refused (no client)
// once the client is being freed, unless p_while_closing: a close and an
// unregistering still reach it, as its thread reads what they change.
class RemoteFSClientHold {
public:
	FileAccessNetworkClient *client = nullptr;
	bool closing = false; // refused because the client is being freed: answered as a lost connection

	explicit RemoteFSClientHold(bool p_while_closing = false) {
		std::lock_guard<std::mutex> guard(client_life_lock);
		FileAccessNetworkClient *c = FileAccessNetworkClient::singleton;
		if (c && c->closing && !p_while_closing) {
			closing = true;
			return;
		}
		if (c) {
			c->holds++;
			client = c;
		}
	}
	~RemoteFSClientHold() {
		if (!client) {
			return;
		}
		std::lock_guard<std::mutex> guard(client_life_lock);
		if (--client->holds == 0 && client->closing) {
			client_holds_ended.notify_all();
		}
	}
	RemoteFSClientHold(const RemoteFSClientHold &) = delete;
	RemoteFSClientHold &operator=(const RemoteFSClientHold &) = delete;
};

bool FileAccessNetworkClient::_put_32(uint32_t p_value) {
	uint8_t b[4];
	for (int i = 0; i < 4; i++) {
		b[i] = (p_value >> (8 * i)) & 0xFF;
	}
	if (lost || connection->put_data(b, 4) != OK) {
		_connection_lost("a request could not be sent");
		return false;
	}
	return true;
}

bool FileAccessNetworkClient::_put_64(uint64_t p_value) {
	return _put_32((uint32_t)p_value) && _put_32((uint32_t)(p_value >> 32));
}

bool FileAccessNetworkClient::_put_string(const String &p_string) {
	CharString cs = p_string.utf8();
	if (!_put_32(cs.length())) {
		return false;
	}
	if (cs.length() > 0 && connection->put_data((const uint8_t *)cs.get_data(), cs.length()) != OK) {
		_connection_lost("a request could not be sent");
		return false;
	}
	return true;
}

bool FileAccessNetworkClient::_get_32(uint32_t &r_value) {
	uint8_t b[4];
	if (connection->get_data(b, 4) != OK) {
		return false;
	}
	r_value = b[0] | (b[1] << 8) | (b[2] << 16) | ((uint32_t)b[3] << 24);
	return true;
}

bool FileAccessNetworkClient::_get_64(uint64_t &r_value) {
	uint32_t lo, hi;
	if (!_get_32(lo) || !_get_32(hi)) {
		return false;
	}
	r_value = lo | ((uint64_t)hi << 32);
	return true;
}

Error FileAccessNetworkClient::connect(const String &p_host, int p_port, const String &p_password) {
	// A second client thread on the connection would split the replies
	// between the two, each reading parts of the other's.
	ERR_FAIL_COND_V(worker_thread, ERR_ALREADY_IN_USE);
	Error err = connection->connect(p_host, p_port);
	ERR_FAIL_COND_V(err != OK, err);
	// A connection that fails once started is said by the caller alone.
	if (connection->wait_connected(timeout_msec) != OK) {
		return ERR_CANT_CONNECT;
	}

	// The password goes out once; the copy made for sending is wiped.
	CharString pw = p_password.utf8();
	uint8_t len[4] = { (uint8_t)pw.length(), (uint8_t)(pw.length() >> 8), (uint8_t)(pw.length() >> 16), (uint8_t)(pw.length() >> 24) };
	err = connection->put_data(len, 4);
	if (err == OK && pw.length() > 0) {
		err = connection->put_data((const uint8_t *)pw.get_data(), pw.length());
	}
	if (pw.length() > 0) {
		memset(pw.ptrw(), 0, pw.length());
	}
	// A handshake that fails is said by the caller alone.
	if (err != OK) {
		return ERR_CONNECTION_ERROR;
	}
	uint32_t result = 1;
	if (!_get_32(result)) {
		return ERR_CONNECTION_ERROR;
	}
	if (result != 0) {
		return ERR_INVALID_PARAMETER;
	}

	connection->set_no_delay(true);
	worker_thread = Thread::create(_thread_func, this);
	// Without the thread no reply is ever read: every caller would wait forever.
	ERR_FAIL_COND_V(!worker_thread, ERR_CANT_CREATE);
	return OK;
}

void FileAccessNetworkClient::set_page_settings(int p_page_size, int p_read_ahead) {
	// A page of no bytes would divide every position by zero.
	page_size = MAX(p_page_size, 1);
	page_read_ahead = MAX(p_read_ahead, 1);
}

void FileAccessNetworkClient::_thread_func(void *p_client) {
	((FileAccessNetworkClient *)p_client)->_thread_loop();
}

void FileAccessNetworkClient::_thread_loop() {
	QV_REPORTS_AS("_thread_func"); // the client thread's body
	while (!quit_requested) {
		if (sem->wait() != OK) {
			ERR_PRINT("sem->wait() failed");
		}
		if (quit_requested || lost) {
			break; // nothing more goes over the connection
		}
		{
			MutexLock lock(io_lock);
			if (!_send_pending_reads()) {
				break;
			}
		}
		// Callers may send requests while the reply is on its way.
		const bool readable = connection->wait_readable(timeout_msec);
		if (quit_requested) {
			break;
		}
		MutexLock lock(io_lock);
		if (lost) {
			break; // what is still buffered must not answer callers already woken
		}
		if (!readable) {
			_connection_lost("the server did not answer in time");
			break;
		}
		if (!_read_reply()) {
			_connection_lost("the server did not answer as the protocol says");
			break;
		}
	}
}

bool FileAccessNetworkClient::_send_pending_reads() {
	// Taken out first: writing may find the connection lost, and waking the
	// readers then takes their page locks, which come before queue_lock.
	List<BlockRequest> to_send;
	{
		MutexLock lock(queue_lock);
		for (const List<BlockRequest>::Element *E = pending_reads.front(); E; E = E->next()) {
			to_send.push_back(E->get());
		}
		pending_reads.clear();
	}
	for (const List<BlockRequest>::Element *E = to_send.front(); E; E = E->next()) {
		const BlockRequest &br = E->get();
		if (!_put_32(br.id) || !_put_32(REQ_READ_BLOCK) || !_put_64(br.offset) || !_put_32(br.size)) {
			return false;
		}
	}
	return true;
}

bool FileAccessNetworkClient::_read_reply() {
	QV_REPORTS_AS("_thread_func"); // a step of the client thread
	uint32_t id_bits, code;
	if (!_get_32(id_bits) || !_get_32(code)) {
		return false;
	}
	replies_read++;
	const int32_t id = (int32_t)id_bits;
	Map<int32_t, FileAccessNetwork *>::Element *E = accesses.find(id);
	FileAccessNetwork *fa = E ? E->value() : nullptr;
	if (code == REPLY_DATA && !fa) {
		// Owed to an accessor that is gone: read and dropped. Any other is
		// one reply too many, which would take another reply's wake-up.
		Map<int32_t, int>::Element *O = orphan_blocks.find(id);
		ERR_FAIL_COND_V_MSG(!O, false, "A block came that no request asked for.");
		if (--O->value() == 0) {
			orphan_blocks.erase(O);
		}
	}
	if (code == REPLY_DATA) {
		return _read_data_reply(fa);
	}
	// Any other reply answers a caller that waits for it.
	if (!accesses.has(id)) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"!accesses.has(id)\" is true.");
		_connection_lost(nullptr); // that report says it; the waiting callers are still woken
		return false;
	}
	// Posted, it would wake the accessor's next request before its own
	// reply came, which would then answer the request after it.
	ERR_FAIL_COND_V_MSG(!fa->awaiting_reply, false, "A reply came that no request asked for.");

	switch (code) {
		case REPLY_OPEN: {
			uint32_t status;
			if (!_get_32(status)) {
				return false;
			}
			if (status != 0) {
				fa->open_result = (Error)status; // the server's own code
				break;
			}
			uint64_t length;
			if (!_get_64(length)) {
				return false;
			}
			if (length > (uint64_t)INT32_MAX) {
				ERR_PRINT("A remote file of 2 GiB or more cannot be read.");
				fa->open_result = ERR_FILE_CANT_OPEN;
				break;
			}
			fa->total_size = length;
			fa->page_count = (int)((length + fa->page_size - 1) / fa->page_size);
			fa->open_result = OK;
			fa->opened = true;
		} break;
		case REPLY_FILE_EXISTS: {
			uint32_t exists;
			if (!_get_32(exists)) {
				return false;
			}
			fa->query_result = exists ? 1 : 0;
		} break;
		case REPLY_MODIFIED_TIME: {
			if (!_get_64(fa->query_result)) {
				return false;
			}
		} break;
		default:
			// Its length is unknown: the stream cannot be followed further.
			// Answering with it would wake its caller with no answer and keep
			// a connection whose next bytes, its payload, would be read as
			// another caller's reply.
			ERR_FAIL_V_MSG(false, "A reply of an unknown kind came.");
	}
	fa->_respond();
	return true;
}

bool FileAccessNetworkClient::_read_data_reply(FileAccessNetwork *p_access) {
	QV_REPORTS_AS("_thread_func"); // a step of the client thread
	uint64_t offset;
	uint32_t count;
	if (!_get_64(offset) || !_get_32(count)) {
		return false;
	}
	ERR_FAIL_COND_V_MSG(count > (uint32_t)INT32_MAX, false, "A block of the remote file system is too large to be a page.");
	int page = -1;
	const FileAccessNetwork::BlockFit fit = p_access ? p_access->_block_fits(offset, count, page) : FileAccessNetwork::BLOCK_DROP;
	if (fit == FileAccessNetwork::BLOCK_UNASKED) {
		return false; // it took the wake-up of a reply that will now never be read
	}
	if (fit == FileAccessNetwork::BLOCK_FITS) {
		Vector<uint8_t> block;
		block.resize(count);
		if (count > 0 && connection->get_data(block.ptrw(), count) != OK) {
			return false;
		}
		p_access->_set_block(page, block);
		return true;
	}
	// Not wanted (its accessor is gone or closed, or it cannot be the page):
	// read and dropped, keeping the stream in step.
	uint8_t scratch[16384];
	for (uint32_t left = count; left > 0;) {
		const int chunk = (int)MIN(left, (uint32_t)sizeof(scratch));
		if (connection->get_data(scratch, chunk) != OK) {
			return false;
		}
		left -= chunk;
	}
	if (p_access && page >= 0) {
		p_access->_refuse_block(page); // a reader waiting for it learns it will not come
	}
	return true;
}

void FileAccessNetworkClient::_connection_lost(const char *p_why) {
	if (lost.exchange(true)) {
		return;
	}
	if (p_why) {
		ERR_PRINT(String("The connection to the remote file system was lost: ") + p_why + ".");
	}
	connection->shutdown();
	for (Map<int32_t, FileAccessNetwork *>::Element *E = accesses.front(); E; E = E->next()) {
		E->value()->_wake_for_loss();
	}
	sem->post(); // the client thread ends
}

FileAccessNetworkClient::FileAccessNetworkClient() {
	sem = Semaphore::create();
	io_lock = Mutex::create();
	queue_lock = Mutex::create();
	connection = memnew(RemoteFSConnection);
	std::lock_guard<std::mutex> guard(client_life_lock);
	singleton = this;
}

FileAccessNetworkClient::~FileAccessNetworkClient() {
	{
		std::lock_guard<std::mutex> guard(client_life_lock);
		closing = true; // no call starts through this client from now on
	}
	if (worker_thread) {
		quit_requested = true;
		connection->shutdown(); // a reply being read ends at once
		sem->post();
		Thread::wait_to_finish(worker_thread);
		memdelete(worker_thread);
	}
	{
		MutexLock lock(io_lock);
		lost = true;
		for (Map<int32_t, FileAccessNetwork *>::Element *E = accesses.front(); E; E = E->next()) {
			E->value()->_wake_for_loss();
		}
	}
	{
		// Freed while a call is inside, its locks, semaphore and connection
		// would be used after they were freed (a file still read on another
		// thread at shutdown). Every wait is woken and the connection is
		// shut, so the calls still inside end soon; none reaches this client
		// afterwards. (An accessor freed later finds no client, and is not
		// reached from here again.)
		std::unique_lock<std::mutex> guard(client_life_lock);
		client_holds_ended.wait(guard, [this]() { return holds == 0; });
		if (singleton == this) {
			singleton = nullptr;
		}
	}
	memdelete(connection);
	memdelete(sem);
	memdelete(io_lock);
	memdelete(queue_lock);
	accesses.clear();
	pending_reads.clear();
}

/* Accessor */

FileAccessNetwork::FileAccessNetwork() {
	reply_ready = memnew(RemoteFSSignal);
	page_ready = memnew(RemoteFSSignal);
	page_lock = Mutex::create();
	int settings_page_size = 0;
	int settings_read_ahead = 0;
	FileAccessNetworkClient::PageSettingsLookup lookup = nullptr;
	{
		RemoteFSClientHold hold;
		if (hold.closing) {
			return; // registered nowhere: its calls fail
		}
		// Without a client there is nothing to register with: it would be
		// reached through null, here and in every request.
		ERR_FAIL_COND(!hold.client);
		settings_page_size = hold.client->page_size;
		settings_read_ahead = hold.client->page_read_ahead;
		lookup = hold.client->page_settings_lookup;
	}
	// The settings as they are now (the project, read from the server after
	// the client connected, may set them); asked without a hold on the
	// client, whose freeing no settings call may hold up.
	if (lookup) {
		lookup(settings_page_size, settings_read_ahead);
	}
	page_size = MAX(settings_page_size, 1); // not 0: positions are divided by it
	page_read_ahead = MAX(settings_read_ahead, 1);
	// The client may have gone meanwhile: the file is then registered nowhere.
	RemoteFSClientHold hold;
	if (!hold.client) {
		return;
	}
	MutexLock lock(hold.client->io_lock);
	id = hold.client->next_id++;
	hold.client->accesses[id] = this;
}

FileAccessNetwork::~FileAccessNetwork() {
	close();
	RemoteFSClientHold hold(true);
	if (hold.client) {
		MutexLock lock(hold.client->io_lock);
		_unregister(hold.client);
	}
	memdelete(reply_ready);
	memdelete(page_ready);
	memdelete(page_lock);
}

bool FileAccessNetwork::_request_and_wait(uint32_t p_code, const String &p_path) {
	// Held through the wait: the client is freed only once it has woken it.
	RemoteFSClientHold hold;
	if (hold.closing) {
		return false; // as with a lost connection
	}
	FileAccessNetworkClient *client = hold.client;
	ERR_FAIL_COND_V(!client, false); // no client: nothing to send through
	uint64_t replies_before = 0;
	{
		MutexLock lock(client->io_lock);
		if (client->lost) {
			return false;
		}
		awaiting_reply = true;
		if (!client->_put_32(id) || !client->_put_32(p_code) || !client->_put_string(p_path)) {
			awaiting_reply = false;
			return false;
		}
		replies_before = client->replies_read;
	}
	const int timeout_msec = client->timeout_msec;
	client->sem->post();
	// The client thread's time limit is for each reply, so replies to other
	// requests (another file's blocks, a query on another thread) would keep
	// it from ever running out while this reply never comes: the wait has a
	// limit of its own.
	if (!reply_ready->wait_msec(timeout_msec)) {
		// Replies are read and stored under the client's lock: none comes
		// while this is decided, and once the connection is lost none is read.
		MutexLock lock(client->io_lock);
		if (!reply_ready->take()) { // a post made since the time ran out answers the wait
			// A server that sent nothing at all is the silence the client
			// thread's own wait reports, whichever of the two runs out first.
			const String why = client->replies_read == replies_before ? String("the server did not answer in time") : String("the server did not answer the ") + _request_name(p_code) + " \"" + p_path + "\" in time";
			client->_connection_lost(why.utf8().get_data());
			reply_ready->take(); // the loss's own wake-up of this wait, not left for a later one
		}
	}
	// Not under the client's lock: whoever posted wrote the flag first.
	return !awaiting_reply.exchange(false);
}

const char *FileAccessNetwork::_request_name(uint32_t p_code) {
	switch (p_code) {
		case FileAccessNetworkClient::REQ_OPEN:
			return "open of";
		case FileAccessNetworkClient::REQ_FILE_EXISTS:
			return "file-exists query for";
		case FileAccessNetworkClient::REQ_MODIFIED_TIME:
			return "modified-time query for";
		default:
			return "request for";
	}
}

void FileAccessNetwork::_respond() {
	awaiting_reply = false;
	reply_ready->post();
}

Error FileAccessNetwork::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags != READ, ERR_UNAVAILABLE);
	RemoteFSClientHold hold;
	if (hold.closing) {
		close();
		return ERR_CONNECTION_ERROR; // as with a lost connection
	}
	FileAccessNetworkClient *client = hold.client;
	ERR_FAIL_COND_V(!client, ERR_UNCONFIGURED); // no client: nothing to send through
	close();
	{
		// The first open goes under the id taken at construction; a reopen
		// under a fresh one: blocks still on their way for an earlier open
		// would otherwise be taken for this one's pages. A file made under
		// a client that is gone takes a fresh one too: its id may be
		// another file's now.
		MutexLock lock(client->io_lock);
		if (id < 0 || opened_under_id || !_registered_with(client)) {
			_unregister(client);
			id = client->next_id++;
		}
		opened_under_id = true;
		client->accesses[id] = this;
		MutexLock plock(page_lock);
		pages.clear();
		awaited_page = -1;
	}
	pos = 0;
	at_eof = false;
	read_error = OK;
	current_page = -1;
	current_page_data = Vector<uint8_t>();
	path = p_path;
	open_result = ERR_CONNECTION_ERROR;
	if (!_request_and_wait(FileAccessNetworkClient::REQ_OPEN, p_path)) {
		return ERR_CONNECTION_ERROR;
	}
	return open_result;
}

uint64_t FileAccessNetwork::_get_modified_time(const String &p_file) {
	query_result = 0;
	return _request_and_wait(FileAccessNetworkClient::REQ_MODIFIED_TIME, p_file) ? query_result : 0;
}

bool FileAccessNetwork::file_exists(const String &p_path) {
	query_result = 0;
	return _request_and_wait(FileAccessNetworkClient::REQ_FILE_EXISTS, p_path) && query_result != 0;
}

uint32_t FileAccessNetwork::_get_unix_permissions(const String &p_file) {
	ERR_PRINT("Getting UNIX permissions from network drives is not implemented yet");
	return 0;
}

Error FileAccessNetwork::_set_unix_permissions(const String &p_file, uint32_t p_permissions) {
	ERR_PRINT("Setting UNIX permissions on network drives is not implemented yet");
	return ERR_UNAVAILABLE;
}

void FileAccessNetwork::close() {
	if (!opened) {
		return;
	}
	RemoteFSClientHold hold(true);
	FileAccessNetworkClient *client = hold.client;
	if (client) {
		MutexLock lock(client->io_lock);
		if (!client->lost && _registered_with(client) && client->_put_32(id)) {
			client->_put_32(FileAccessNetworkClient::REQ_CLOSE);
		}
		MutexLock plock(page_lock);
		pages.clear();
		page_count = 0; // late blocks of this open are dropped
		opened = false;
	} else {
		// Only under the locks while a client exists: its thread reads it.
		opened = false;
	}
	current_page = -1;
	current_page_data = Vector<uint8_t>();
}

void FileAccessNetwork::seek(uint64_t p_position) {
	ERR_FAIL_COND(!opened);
	at_eof = p_position > total_size;
	pos = MIN(p_position, total_size);
}

void FileAccessNetwork::seek_end(int64_t p_position) {
	seek(total_size + (uint64_t)p_position); // a sum below 0 wraps far past the end
}

uint64_t FileAccessNetwork::get_position() const {
	ERR_FAIL_COND_V(!opened, 0);
	return pos;
}

uint64_t FileAccessNetwork::get_len() const {
	ERR_FAIL_COND_V(!opened, 0);
	return total_size;
}

bool FileAccessNetwork::eof_reached() const {
	ERR_FAIL_COND_V(!opened, false);
	return at_eof;
}

Error FileAccessNetwork::get_error() const {
	if (read_error != OK) {
		return read_error;
	}
	return pos == total_size ? ERR_FILE_EOF : OK;
}

void FileAccessNetwork::_request_page(FileAccessNetworkClient *p_client, int p_page) const {
	// page_lock held.
	if (p_page >= page_count) {
		return;
	}
	Page &pg = pages[p_page];
	if (pg.requested || !pg.bytes.empty()) {
		return;
	}
	FileAccessNetworkClient *client = p_client;
	{
		MutexLock lock(client->queue_lock);
		FileAccessNetworkClient::BlockRequest br;
		br.id = id;
		br.offset = (uint64_t)p_page * page_size;
		br.size = page_size;
		client->pending_reads.push_back(br);
	}
	pg.requested = true;
	blocks_in_flight++;
	client->sem->post();
}

bool FileAccessNetwork::_fetch_page(int p_page) const {
	// Held through the wait: the client is freed only once it has woken it.
	RemoteFSClientHold hold;
	FileAccessNetworkClient *client = hold.client;
	if (!client) { // none, or being freed: as with a lost connection
		read_error = ERR_CONNECTION_ERROR;
		return false;
	}
	const int timeout_msec = client->timeout_msec;
	page_lock->lock();
	const bool present = !pages[p_page].bytes.empty();
	if (!present && client->lost) {
		page_lock->unlock();
		read_error = ERR_CONNECTION_ERROR;
		return false;
	}
	if (!present) {
		awaited_page = p_page;
	}
	for (int i = 0; i < MAX(page_read_ahead, 1); i++) {
		_request_page(client, p_page + i);
	}
	page_lock->unlock();
	{
		// Sent now: the client thread may be waiting for a reply that only
		// comes later.
		MutexLock lock(client->io_lock);
		if (!client->lost) {
			client->_send_pending_reads();
		}
	}
	if (present) {
		return true;
	}

	// The client thread's time limit is for each reply, so replies to other
	// requests (another file's, a query on another thread) would keep it
	// from ever running out while this page's block never comes: the wait
	// has a limit of its own.
	if (!page_ready->wait_msec(timeout_msec)) {
		bool timed_out = false;
		{
			// Blocks are stored under the client's lock: none comes while this is decided.
			MutexLock lock(client->io_lock);
			{
				MutexLock plock(page_lock);
				awaited_page = -1; // nothing posts from now on
				timed_out = !page_ready->take(); // a post made since the time ran out answers the wait
			}
			if (timed_out) {
				client->_connection_lost((String("the server did not send a page of \"") + path + "\" in time").utf8().get_data());
			}
		}
		if (timed_out) {
			read_error = ERR_CONNECTION_ERROR;
			return false;
		}
	}
	MutexLock lock(page_lock);
	awaited_page = -1;
	if (!pages[p_page].bytes.empty()) {
		return true;
	}
	read_error = lost_seen ? ERR_CONNECTION_ERROR : ERR_FILE_CORRUPT;
	return false;
}

int FileAccessNetwork::get_buffer(uint8_t *p_dst, int p_length) const {
	ERR_FAIL_COND_V(p_length < 0, -1);
	if (!opened) {
		return 0;
	}
	read_error = OK;
	if (pos + p_length > total_size) {
		at_eof = true;
		p_length = (int)(total_size - pos);
	}
	int done = 0;
	while (done < p_length) {
		const int page = (int)(pos / page_size);
		if (page != current_page) {
			if (!_fetch_page(page)) {
				ERR_PRINT(String("The remote file \"") + path + (read_error == ERR_CONNECTION_ERROR ? "\" could not be read: the connection was lost." : "\" could not be read: the server sent a bad block."));
				return done;
			}
			MutexLock lock(page_lock);
			current_page = page;
			current_page_data = pages[page].bytes;
		}
		const int in_page = (int)(pos - (uint64_t)page * page_size);
		const int n = MIN(p_length - done, current_page_data.size() - in_page);
		memcpy(p_dst + done, current_page_data.ptr() + in_page, n);
		done += n;
		pos += n;
	}
	return done;
}

uint8_t FileAccessNetwork::get_8() const {
	uint8_t b = 0;
	get_buffer(&b, 1);
	return b;
}

void FileAccessNetwork::flush() {
	ERR_FAIL();
}

void FileAccessNetwork::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

FileAccessNetwork::BlockFit FileAccessNetwork::_block_fits(uint64_t p_offset, uint32_t p_count, int &r_page) const {
	QV_REPORTS_AS("_set_block"); // the block's checks, made before it is read
	// Client thread, io_lock held: opened, page_count and page_size are stable.
	MutexLock lock(page_lock);
	ERR_FAIL_COND_V_MSG(blocks_in_flight == 0, BLOCK_UNASKED, "A block came that no request asked for.");
	const int page = p_offset > (uint64_t)INT32_MAX ? -1 : (int)(p_offset / page_size);
	if (!opened) {
		blocks_in_flight--;
		// A late block of a closed file, whose page table is gone.
		if (page < 0 || page >= page_count) {
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, page, page_count, "page", "pages.size()");
			return BLOCK_DROP;
		}
	}
	const Map<int, Page>::Element *E = page >= 0 ? pages.find(page) : nullptr;
	ERR_FAIL_COND_V_MSG(p_offset % page_size != 0 || !E || !E->value().requested, BLOCK_UNASKED, "A block came that no request asked for.");
	blocks_in_flight--;
	r_page = page;
	const uint64_t expected = page == page_count - 1 ? total_size - (uint64_t)page * page_size : (uint64_t)page_size;
	if (p_count != expected) {
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, page == page_count - 1 ? "Condition \"p_block.size() != total_size - page * page_size\" is true." : "Condition \"p_block.size() != page_size\" is true.");
		return BLOCK_DROP;
	}
	return BLOCK_FITS;
}

void FileAccessNetwork::_set_block(int p_page, const Vector<uint8_t> &p_block) {
	MutexLock lock(page_lock);
	Page &pg = pages[p_page];
	pg.bytes = p_block;
	pg.requested = false;
	if (awaited_page == p_page) {
		awaited_page = -1;
		page_ready->post();
	}
}

void FileAccessNetwork::_refuse_block(int p_page) {
	MutexLock lock(page_lock);
	Map<int, Page>::Element *E = pages.find(p_page);
	if (E) {
		E->value().requested = false; // a later read asks again
	}
	if (awaited_page == p_page) {
		awaited_page = -1;
		page_ready->post();
	}
}

// Ids start again at 0 with each client: a file of a client that is gone
// may hold the id of another file of the one now in place, whose record,
// blocks and open file on the server are not this file's to end.
bool FileAccessNetwork::_registered_with(const FileAccessNetworkClient *p_client) const {
	const Map<int32_t, FileAccessNetwork *>::Element *E = p_client->accesses.find(id);
	return E && E->get() == this;
}

void FileAccessNetwork::_unregister(FileAccessNetworkClient *p_client) {
	FileAccessNetworkClient *client = p_client;
	if (!_registered_with(client)) {
		return;
	}
	client->accesses.erase(id);
	MutexLock lock(page_lock);
	if (blocks_in_flight > 0) {
		client->orphan_blocks[id] = blocks_in_flight;
	}
	blocks_in_flight = 0;
}

void FileAccessNetwork::_wake_for_loss() {
	// io_lock held.
	lost_seen = true;
	if (awaiting_reply) {
		reply_ready->post();
	}
	MutexLock lock(page_lock);
	if (awaited_page != -1) {
		awaited_page = -1;
		page_ready->post();
	}
}
