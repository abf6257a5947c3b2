#ifndef QV_RID_BULLET_H
#define QV_RID_BULLET_H

// RIDBullet: every object of the Bullet server that has a handle is its own
// handle payload. RIDBulletOwner hands those handles out per kind and names
// an object only while it is registered, so a freed handle or one of
// another kind resolves to nothing instead of a dangling pointer.

#include "core/templates/hash_map.h"
#include "core/templates/rid.h"

class BulletPhysicsServer;

class RIDBullet : public RID_Data {
	RID self;
	BulletPhysicsServer *server = nullptr;

public:
	virtual ~RIDBullet() {}
	void set_self(const RID &p_self) { self = p_self; }
	RID get_self() const { return self; }
	void _set_physics_server(BulletPhysicsServer *p_server) { server = p_server; }
	BulletPhysicsServer *get_physics_server() const { return server; }
};

template <class T>
class RIDBulletOwner : public RID_AllocBase {
	HashMap<uint64_t, T *> live; // payload address -> object

	static uint64_t key_of(const RID_Data *p_data) { return uint64_t(uintptr_t(p_data)); }

public:
	RID make_rid(T *p_object) {
		_set_id(p_object);
		live[key_of(p_object)] = p_object;
		return RID(p_object);
	}
	T *get_or_null(const RID &p_rid) const {
		if (!p_rid.is_valid()) {
			return nullptr;
		}
		T *const *object = live.find_value(key_of(p_rid.get_data()));
		return object ? *object : nullptr;
	}
	bool owns(const RID &p_rid) const { return get_or_null(p_rid) != nullptr; }
	void free(const RID &p_rid) { live.erase(key_of(p_rid.get_data())); }
	// Every live object, in no particular order.
	template <class F>
	void for_each(F p_visit) const {
		for (const uint64_t *key = live.next(nullptr); key; key = live.next(key)) {
			p_visit(live.get(*key));
		}
	}
	uint32_t get_rid_count() const { return live.size(); }
};

#endif // QV_RID_BULLET_H
