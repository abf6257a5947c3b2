#include "core/io/ip.h"

#include "core/base/mutex.h"
#include "core/base/semaphore.h"
#include "core/base/thread.h"
#include "core/object/class_db.h"
#include "core/templates/hash_map.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

#include <atomic>

struct _IP_ResolverPrivate {
	struct QuerySlot {
		IP::ResolverStatus status = IP::RESOLVER_STATUS_NONE; // only under the lock
		IP_Address address; // the result; cleared while waiting
		String hostname; // the name last queued here
		IP::Type type = IP::TYPE_NONE; // the family last queued here
	};

	QuerySlot queue[IP::RESOLVER_MAX_QUERIES];
	Mutex *mutex = nullptr; // recursive; over queue and cache
	Semaphore *semaphore = nullptr; // one post per lookup queued for the thread; null without a thread
	Thread *thread = nullptr; // null when the platform gives none
	Semaphore *started = nullptr; // posted once by the thread as it parks; only while the constructor waits
	std::atomic<bool> stop_requested{ false }; // ends the thread after its pass
	HashMap<String, IP_Address> cache; // results by key, valid or not; never expire

	static String key(const String &p_hostname, IP::Type p_type) {
		return itos(uint32_t(p_type)) + p_hostname;
	}

	// Resolves every waiting slot; runs with the lock held.
	void resolve_queue() {
		for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
			if (queue[i].status != IP::RESOLVER_STATUS_WAITING) {
				continue;
			}
			queue[i].address = IP::get_singleton()->resolve_hostname(queue[i].hostname, queue[i].type);
			queue[i].status = queue[i].address.is_valid() ? IP::RESOLVER_STATUS_DONE : IP::RESOLVER_STATUS_ERROR;
		}
	}

	static void _thread_function(void *p_self) {
		_IP_ResolverPrivate *self = static_cast<_IP_ResolverPrivate *>(p_self);
		self->started->post();
		while (!self->stop_requested) {
			self->semaphore->wait();
			self->mutex->lock();
			self->resolve_queue();
			self->mutex->unlock();
		}
	}
};

namespace {
// Holds a mutex for a scope.
struct Locked {
	Mutex *m;
	explicit Locked(Mutex *p_m) :
			m(p_m) { m->lock(); }
	~Locked() { m->unlock(); }
};
} // namespace

IP *IP::create() {
	// NULL: the reports quote the value as "__null".
	ERR_FAIL_COND_V(singleton, NULL);
	ERR_FAIL_COND_V(!_create, NULL);
	return _create();
}

IP_Address IP::resolve_address_text(const String &p_text) {
	return p_text.is_valid_ip_address() ? IP_Address(p_text) : resolve_hostname(p_text);
}

IP_Address IP::resolve_hostname(const String &p_hostname, Type p_type) {
	Locked lock(resolver->mutex);
	String key = _IP_ResolverPrivate::key(p_hostname, p_type);
	const IP_Address *cached = resolver->cache.find_value(key);
	if (cached && cached->is_valid()) {
		return *cached;
	}
	IP_Address result = _resolve_hostname(p_hostname, p_type);
	resolver->cache[key] = result;
	return result;
}

IP::ResolverID IP::resolve_hostname_queue_item(const String &p_hostname, Type p_type) {
	Locked lock(resolver->mutex);
	ResolverID id = RESOLVER_INVALID_ID;
	for (int i = 0; i < RESOLVER_MAX_QUERIES; i++) {
		if (resolver->queue[i].status == RESOLVER_STATUS_NONE) {
			id = i;
			break;
		}
	}
	if (id == RESOLVER_INVALID_ID) {
		WARN_PRINT("Out of resolver queries");
		return id;
	}
	_IP_ResolverPrivate::QuerySlot &slot = resolver->queue[id];
	slot.hostname = p_hostname;
	slot.type = p_type;
	const IP_Address *cached = resolver->cache.find_value(_IP_ResolverPrivate::key(p_hostname, p_type));
	if (cached && cached->is_valid()) {
		slot.address = *cached;
		slot.status = RESOLVER_STATUS_DONE;
		return id;
	}
	slot.address.clear();
	slot.status = RESOLVER_STATUS_WAITING;
	if (resolver->thread) {
		resolver->semaphore->post();
	} else {
		resolver->resolve_queue();
	}
	return id;
}

IP::ResolverStatus IP::get_resolve_item_status(ResolverID p_id) const {
	ERR_FAIL_INDEX_V(p_id, IP::RESOLVER_MAX_QUERIES, IP::RESOLVER_STATUS_NONE);
	Locked lock(resolver->mutex);
	ResolverStatus status = resolver->queue[p_id].status;
	if (status == RESOLVER_STATUS_NONE) {
		ERR_PRINT("Condition status == IP::RESOLVER_STATUS_NONE");
	}
	return status;
}

IP_Address IP::get_resolve_item_address(ResolverID p_id) const {
	ERR_FAIL_INDEX_V(p_id, IP::RESOLVER_MAX_QUERIES, IP_Address());
	Locked lock(resolver->mutex);
	const _IP_ResolverPrivate::QuerySlot &slot = resolver->queue[p_id];
	if (slot.status != RESOLVER_STATUS_DONE) {
		ERR_PRINT("Resolve of '" + slot.hostname + "'' didn't complete yet.");
		return IP_Address();
	}
	return slot.address;
}

void IP::erase_resolve_item(ResolverID p_id) {
	ERR_FAIL_INDEX(p_id, IP::RESOLVER_MAX_QUERIES);
	Locked lock(resolver->mutex);
	resolver->queue[p_id].status = RESOLVER_STATUS_NONE;
}

void IP::clear_cache(const String &p_hostname) {
	Locked lock(resolver->mutex);
	if (p_hostname.empty()) {
		resolver->cache.clear();
		return;
	}
	for (int type = TYPE_NONE; type <= TYPE_ANY; type++) {
		resolver->cache.erase(_IP_ResolverPrivate::key(p_hostname, Type(type)));
	}
}

void IP::get_local_addresses(List<IP_Address> *r_addresses) const {
	Map<String, Interface_Info> interfaces;
	get_local_interfaces(&interfaces);
	for (Map<String, Interface_Info>::Element *E = interfaces.front(); E; E = E->next()) {
		for (const List<IP_Address>::Element *F = E->value().addresses.front(); F; F = F->next()) {
			r_addresses->push_back(F->get());
		}
	}
}

Array IP::_get_local_addresses() const {
	Array result;
	List<IP_Address> addresses;
	get_local_addresses(&addresses);
	for (List<IP_Address>::Element *E = addresses.front(); E; E = E->next()) {
		result.push_back(String(E->get()));
	}
	return result;
}

Array IP::_get_local_interfaces() const {
	Array result;
	Map<String, Interface_Info> interfaces;
	get_local_interfaces(&interfaces);
	for (Map<String, Interface_Info>::Element *E = interfaces.front(); E; E = E->next()) {
		const Interface_Info &info = E->value();
		Dictionary record;
		record["name"] = info.name;
		record["friendly"] = info.friendly;
		record["index"] = info.index;
		Array addresses;
		for (const List<IP_Address>::Element *F = info.addresses.front(); F; F = F->next()) {
			addresses.push_front(String(F->get()));
		}
		record["addresses"] = addresses;
		result.push_front(record);
	}
	return result;
}

String IP::_resolve_hostname_text(const String &p_hostname, Type p_type) {
	return resolve_hostname(p_hostname, p_type);
}

String IP::_get_resolve_item_address_text(ResolverID p_id) const {
	return get_resolve_item_address(p_id);
}

void IP::_bind_methods() {
	ClassDB::bind_method("resolve_hostname", &IP::_resolve_hostname_text, TYPE_ANY);
	ClassDB::bind_method("resolve_hostname_queue_item", &IP::resolve_hostname_queue_item, TYPE_ANY);
	ClassDB::bind_method("get_resolve_item_status", &IP::get_resolve_item_status);
	ClassDB::bind_method("get_resolve_item_address", &IP::_get_resolve_item_address_text);
	ClassDB::bind_method("erase_resolve_item", &IP::erase_resolve_item);
	ClassDB::bind_method("get_local_addresses", &IP::_get_local_addresses);
	ClassDB::bind_method("get_local_interfaces", &IP::_get_local_interfaces);
	ClassDB::bind_method("clear_cache", &IP::clear_cache, "");

	BIND_CONSTANT(RESOLVER_STATUS_NONE);
	BIND_CONSTANT(RESOLVER_STATUS_WAITING);
	BIND_CONSTANT(RESOLVER_STATUS_DONE);
	BIND_CONSTANT(RESOLVER_STATUS_ERROR);
	BIND_CONSTANT(RESOLVER_MAX_QUERIES);
	BIND_CONSTANT(RESOLVER_INVALID_ID);
	BIND_CONSTANT(TYPE_NONE);
	BIND_CONSTANT(TYPE_IPV4);
	BIND_CONSTANT(TYPE_IPV6);
	BIND_CONSTANT(TYPE_ANY);
}

IP::IP() {
	singleton = this;
	resolver = memnew(_IP_ResolverPrivate);
	resolver->mutex = Mutex::create(true);
	resolver->semaphore = Semaphore::create();
	resolver->started = resolver->semaphore ? Semaphore::create() : nullptr;
	if (resolver->started) {
		resolver->thread = Thread::create(&_IP_ResolverPrivate::_thread_function, resolver);
	}
	if (resolver->thread) {
		// Start-up goes on only once the thread is parked on its semaphore.
		// A thread still starting holds the allocator's locks now and then,
		// and the GPU probe forks soon after (before the window is made):
		// under the sanitizers' allocator, which does not take its locks
		// around a fork, the probe child then waited on a lock no thread
		// would ever free until its time limit ended it.
		resolver->started->wait();
	} else if (resolver->semaphore) {
		memdelete(resolver->semaphore);
		resolver->semaphore = nullptr; // no thread to be had: lookups run on the caller
	}
	if (resolver->started) {
		memdelete(resolver->started);
		resolver->started = nullptr;
	}
}

IP::~IP() {
	if (resolver->thread) {
		resolver->stop_requested = true;
		resolver->semaphore->post();
		Thread::wait_to_finish(resolver->thread);
		memdelete(resolver->thread);
	}
	if (resolver->semaphore) {
		memdelete(resolver->semaphore);
	}
	memdelete(resolver->mutex);
	memdelete(resolver);
	if (singleton == this) {
		singleton = nullptr;
	}
}
