#ifndef QV_RID_PTR_OWNER_SW_H
#define QV_RID_PTR_OWNER_SW_H

// RIDPtrOwnerSW: hands out RID handles for records the 3D server allocates
// itself (shapes and joints come in several derived sizes, which a slot
// pool cannot hold). A handle names its record only while the record is
// registered, so a freed handle, a handle of another kind or of another
// server resolves to nothing. Every record gets the next RID id, so ids
// give a creation order that never depends on addresses. Not thread-safe:
// the server runs on one thread at a time.

#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"
#include "core/templates/rid.h"

template <class T>
class RIDPtrOwnerSW : public RID_AllocBase {
	HashMap<uint64_t, T *> live; // record address -> record

public:
	RID make_rid(T *p_record) {
		_set_id(p_record);
		live[uint64_t(uintptr_t(static_cast<RID_Data *>(p_record)))] = p_record;
		return RID(p_record);
	}
	T *get_or_null(const RID &p_rid) const {
		if (!p_rid.is_valid()) {
			return nullptr;
		}
		T *const *record = live.find_value(uint64_t(uintptr_t(p_rid.get_data())));
		return record ? *record : nullptr;
	}
	bool owns(const RID &p_rid) const { return get_or_null(p_rid) != nullptr; }
	// Every live record, in no particular order.
	template <class F>
	void for_each(F p_visit) const {
		for (const uint64_t *key = live.next(nullptr); key; key = live.next(key)) {
			p_visit(live.get(*key));
		}
	}
	uint32_t get_rid_count() const { return live.size(); }
	// Forgets the handle; the caller deletes the record.
	void free(const RID &p_rid) { live.erase(uint64_t(uintptr_t(p_rid.get_data()))); }
};

#endif // QV_RID_PTR_OWNER_SW_H
