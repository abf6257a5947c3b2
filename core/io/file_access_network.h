#ifndef QV_FILE_ACCESS_NETWORK_H
#define QV_FILE_ACCESS_NETWORK_H

// The remote file system, a development aid: "res://" files read from a
// file server over one TCP connection.
//
// FileAccessNetworkClient (one per process) owns the connection, sends the
// password, and runs one thread that sends the queued page reads and reads
// every reply, handing it to the accessor whose id it carries. Each request
// that expects a reply posts `sem` once, and the thread reads one reply per
// post, so the wake-up count is the protocol's flow control.
//
// FileAccessNetwork reads one remote file in pages, several asked for at a
// time (read-ahead); the client thread stores each page as it arrives. The
// reader sends its queued page requests itself, so they never wait behind a
// slow reply. Read-only.
//
// Every wait on the network has a time limit, and the connection counts as
// lost when a read or write fails, a reply (the next one, or the one a
// caller waits for) or an awaited page does not come in time, or the server
// breaks the protocol: a reply nobody waits for or of an unknown kind, a
// block that was not asked for or that no page can be. (One reply too many
// would take the wake-up of a real one, leaving a caller waiting.)
// Losing it wakes every waiting caller: pending and later opens, queries
// and reads fail with ERR_CONNECTION_ERROR instead of blocking. There is no
// reconnection. Each reopen takes a fresh id, so blocks still in flight for
// an earlier open are dropped as blocks of a closed (or gone) accessor.
//
// The password is sent once and never printed, logged or kept.
//
// Locks: io_lock (writing to the connection, reading one reply once it is
// on its way, `accesses`, `next_id`, request flags),
// queue_lock (`pending_reads`), and each accessor's page_lock (its pages and
// awaited page). Order: io_lock before page_lock before queue_lock.
// An accessor is used by one thread at a time.
//
// Lifetime: an accessor reaches the client only through a hold on it for
// the length of one call (its waits included). Freeing the client first
// refuses new calls (they fail as with a lost connection), ends the client
// thread, wakes every waiting accessor, and frees the client's locks,
// semaphore and connection only once no hold is left: a thread still
// reading when the client goes (at shutdown, a file read on another
// thread) would otherwise use them after they were freed.

#include "core/io/file_access.h"
#include "core/templates/list.h"
#include "core/templates/map.h"

#include <atomic>

class FileAccessNetwork;
class Mutex;
class RemoteFSClientHold;
class RemoteFSConnection;
class RemoteFSSignal;
class Semaphore;
class Thread;

class FileAccessNetworkClient {
public:
	typedef void (*PageSettingsLookup)(int &r_page_size, int &r_read_ahead);

private:
	struct BlockRequest {
		int32_t id = 0;
		uint64_t offset = 0;
		int32_t size = 0;
	};

	static FileAccessNetworkClient *singleton;

	List<BlockRequest> pending_reads; // queued, not yet sent; under queue_lock
	Semaphore *sem = nullptr; // one post per request that expects a reply
	Thread *worker_thread = nullptr; // null until connected
	std::atomic<bool> quit_requested{ false };
	std::atomic<bool> lost{ false }; // the connection is gone for good
	Mutex *io_lock = nullptr;
	Mutex *queue_lock = nullptr;
	Map<int32_t, FileAccessNetwork *> accesses; // registered accessors, not owned; under io_lock
	Map<int32_t, int> orphan_blocks; // blocks still owed to ids no longer registered; under io_lock
	RemoteFSConnection *connection = nullptr; // owned
	int32_t next_id = 0; // only grows; under io_lock
	uint64_t replies_read = 0; // replies begun (of any kind); under io_lock
	int page_size = 65536; // what accessors made from now on use, unless the lookup says otherwise
	int page_read_ahead = 4;
	PageSettingsLookup page_settings_lookup = nullptr;
	// The longest wait for the server (connecting, the handshake, each
	// reply): a server that accepts and never answers would otherwise hang
	// every caller, and the game, for good.
	int timeout_msec = 30000;
	// Under the lifetime lock (file_access_network.cpp): the destructor has
	// begun, and the accessors' calls that hold this client.
	bool closing = false;
	int holds = 0;

	static void _thread_func(void *p_client);
	void _thread_loop();
	bool _send_pending_reads();
	bool _read_reply();
	bool _read_data_reply(FileAccessNetwork *p_access);
	// Marks the connection lost (once, reported with p_why unless it is
	// null: the caller has said it) and wakes every waiting caller.
	void _connection_lost(const char *p_why);

	// Requests (io_lock held); false when the connection is lost.
	bool _put_32(uint32_t p_value);
	bool _put_64(uint64_t p_value);
	bool _put_string(const String &p_string);
	bool _get_32(uint32_t &r_value);
	bool _get_64(uint64_t &r_value);

	friend class FileAccessNetwork;
	friend class RemoteFSClientHold;

public:
	enum {
		REQ_OPEN,
		REQ_READ_BLOCK,
		REQ_CLOSE,
		REQ_FILE_EXISTS,
		REQ_MODIFIED_TIME,
	};
	enum {
		REPLY_OPEN,
		REPLY_DATA,
		REPLY_FILE_EXISTS,
		REPLY_MODIFIED_TIME,
	};
	static const int DEFAULT_PORT = 6010;

	static FileAccessNetworkClient *get_singleton() { return singleton; }

	// Connects, sends the password and starts the client thread.
	Error connect(const String &p_host, int p_port, const String &p_password = String());
	// Page size and read-ahead (pages asked for at once) of the accessors
	// made from now on.
	void set_page_settings(int p_page_size, int p_read_ahead);
	// Asked by every accessor when it is made, for the page settings then in
	// force (start-up installs a reader of the project settings, which live
	// above this layer); it changes only what it sets. Called on the thread
	// that makes the accessor, without the client's locks.
	void set_page_settings_lookup(PageSettingsLookup p_lookup) { page_settings_lookup = p_lookup; }
	// The longest wait for the server (connecting, each reply), in milliseconds.
	void set_timeout(int p_msec) { timeout_msec = p_msec; }
	bool is_connection_lost() const { return lost; }

	FileAccessNetworkClient();
	~FileAccessNetworkClient();
	FileAccessNetworkClient(const FileAccessNetworkClient &) = delete;
	FileAccessNetworkClient &operator=(const FileAccessNetworkClient &) = delete;
};

class FileAccessNetwork : public FileAccess {
	struct Page {
		bool requested = false; // asked for, block not arrived
		Vector<uint8_t> bytes; // empty until the block arrives
	};

	RemoteFSSignal *reply_ready = nullptr; // posted when the awaited open or query reply is stored (or the connection is lost)
	RemoteFSSignal *page_ready = nullptr; // posted when the awaited page arrives, is refused, or the connection is lost
	Mutex *page_lock = nullptr;
	bool opened = false;
	String path; // the file last opened, named in the reports of its reads
	uint64_t total_size = 0; // the open file's length (below 2^31)
	mutable uint64_t pos = 0; // never beyond total_size
	int32_t id = -1; // registered under it with the client
	bool opened_under_id = false; // an open went out under id (blocks may be owed to it); under io_lock
	std::atomic<bool> awaiting_reply{ false }; // an open or query is waiting for its reply; set under io_lock
	// The client woke this accessor for a lost connection. Kept here: a
	// woken caller must not reach into the client, which may be gone.
	mutable std::atomic<bool> lost_seen{ false };
	mutable bool at_eof = false;
	mutable int current_page = -1; // the page last read from; -1 for none
	mutable Vector<uint8_t> current_page_data; // a share of that page's bytes
	int page_size = 65536;
	int page_read_ahead = 4;
	int page_count = 0; // pages of the open file
	mutable int awaited_page = -1; // the page a blocked reader waits for; under page_lock
	mutable Map<int, Page> pages; // the pages asked for or arrived; under page_lock
	mutable int blocks_in_flight = 0; // block requests of this id not yet answered; under page_lock
	mutable Error read_error = OK; // why the last read came up short, besides the end
	Error open_result = OK;
	uint64_t query_result = 0;

	// Sends a request that expects a reply and waits for it, at most the
	// client's time-out; false when the connection is lost. A wait that runs
	// out loses the connection, naming the request and its path.
	bool _request_and_wait(uint32_t p_code, const String &p_path);
	static const char *_request_name(uint32_t p_code); // for the report of a reply that did not come
	void _request_page(FileAccessNetworkClient *p_client, int p_page) const;
	// Waits until the page's bytes are there, at most the client's time-out;
	// false (read_error set) when they will not come. A wait that runs out
	// loses the connection, as a reply that does not come in time does.
	bool _fetch_page(int p_page) const;
	void _respond(); // client thread: the awaited reply is stored
	enum BlockFit {
		BLOCK_FITS, // a requested page, of its size
		BLOCK_DROP, // dropped (reported): for a closed file, or of the wrong size
		BLOCK_UNASKED, // no request asked for it: the server broke the protocol
	};
	// Client thread: what to do with a block (r_page: its page, when it is a requested one).
	BlockFit _block_fits(uint64_t p_offset, uint32_t p_count, int &r_page) const;
	void _set_block(int p_page, const Vector<uint8_t> &p_block);
	void _refuse_block(int p_page);
	void _wake_for_loss();
	// Unregisters the id (p_client's io_lock held); blocks still owed to it will be dropped.
	bool _registered_with(const FileAccessNetworkClient *p_client) const; // io_lock held
	void _unregister(FileAccessNetworkClient *p_client);

	friend class FileAccessNetworkClient;

public:
	Error _open(const String &p_path, int p_mode_flags) override;
	uint64_t _get_modified_time(const String &p_file) override;
	uint32_t _get_unix_permissions(const String &p_file) override;
	Error _set_unix_permissions(const String &p_file, uint32_t p_permissions) override;

	void close() override;
	bool is_open() const override { return opened; }

	void seek(uint64_t p_position) override;
	void seek_end(int64_t p_position = 0) override;
	uint64_t get_position() const override;
	uint64_t get_len() const override;
	bool eof_reached() const override;

	uint8_t get_8() const override;
	int get_buffer(uint8_t *p_dst, int p_length) const override;

	// ERR_CONNECTION_ERROR or ERR_FILE_CORRUPT after a read the server could
	// not serve; else ERR_FILE_EOF at the end.
	Error get_error() const override;
	void flush() override;
	void store_8(uint8_t p_dest) override;

	bool file_exists(const String &p_path) override;

	FileAccessNetwork();
	~FileAccessNetwork();
};

#endif // QV_FILE_ACCESS_NETWORK_H
