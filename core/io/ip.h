#ifndef QV_IP_H
#define QV_IP_H

// IP: the process-wide host name resolver, the engine singleton "IP".
// Synchronous lookups (resolve_hostname) answer from a cache or look up on
// the calling thread; asynchronous ones go through 32 query slots served by
// one resolver thread (queue, poll the status, take the address, erase).
// One recursive lock guards the slots and the cache and is held across each
// platform lookup, so lookups run one at a time.
//
// Abstract: the platform back end supplies the lookup and the interface
// list; its factory is installed during the OS core set-up, create() makes
// the one instance during core registration.

#include "core/io/ip_address.h"
#include "core/object/object.h"
#include "core/templates/list.h"
#include "core/templates/map.h"

struct _IP_ResolverPrivate;

class IP : public Object {
	QVCLASS(IP, Object);

public:
	enum ResolverStatus {
		RESOLVER_STATUS_NONE,
		RESOLVER_STATUS_WAITING,
		RESOLVER_STATUS_DONE,
		RESOLVER_STATUS_ERROR,
	};

	enum Type : int {
		TYPE_NONE = 0,
		TYPE_IPV4 = 1,
		TYPE_IPV6 = 2,
		TYPE_ANY = 3,
	};

	enum {
		RESOLVER_MAX_QUERIES = 32,
		RESOLVER_INVALID_ID = -1
	};

	typedef int ResolverID;

	struct Interface_Info {
		String name;
		String friendly; // the same as name on this platform
		String index; // the system's interface index as decimal text
		List<IP_Address> addresses;
	};

private:
	static inline IP *singleton = nullptr;
	_IP_ResolverPrivate *resolver; // owned; created and destroyed with the instance

protected:
	static void _bind_methods();
	static inline IP *(*_create)() = nullptr; // the platform's resolver factory

	virtual IP_Address _resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY) = 0;
	Array _get_local_addresses() const;
	Array _get_local_interfaces() const;
	String _resolve_hostname_text(const String &p_hostname, Type p_type);
	String _get_resolve_item_address_text(ResolverID p_id) const;

public:
	static IP *get_singleton() { return singleton; }
	// The new resolver; null (reported) when one exists or no factory is installed.
	static IP *create();
	static void set_create_func(IP *(*p_create)()) { _create = p_create; }

	IP_Address resolve_hostname(const String &p_hostname, Type p_type = TYPE_ANY);
	// A literal address as written, any other text looked up as a host name;
	// an invalid address when the lookup finds nothing.
	IP_Address resolve_address_text(const String &p_text);
	// A slot id, or RESOLVER_INVALID_ID with a warning when all 32 are taken.
	ResolverID resolve_hostname_queue_item(const String &p_hostname, Type p_type = TYPE_ANY);
	ResolverStatus get_resolve_item_status(ResolverID p_id) const;
	IP_Address get_resolve_item_address(ResolverID p_id) const;
	void erase_resolve_item(ResolverID p_id);
	// Every entry when p_hostname is empty, else the name's entries for types 0-3.
	void clear_cache(const String &p_hostname = "");

	virtual void get_local_addresses(List<IP_Address> *r_addresses) const;
	virtual void get_local_interfaces(Map<String, Interface_Info> *r_interfaces) const = 0;

	IP();
	~IP() override;
};

#endif // QV_IP_H
