#ifndef QV_RID_PTR_OWNER_H
#define QV_RID_PTR_OWNER_H

// RIDPtrOwner: hands out RID handles for records the caller allocates
// itself (records of several derived sizes, which a slot pool cannot
// hold). A handle names its record only while the record is registered;
// every record gets the next RID id, so ids give a creation order that
// never depends on addresses. Not thread-safe: the server is single-threaded.

#include "core/templates/hash_map.h"
#include "core/templates/local_vector.h"
#include "core/templates/rid.h"

template <class T>
class RIDPtrOwner : public RID_AllocBase {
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
	// Every live handle, oldest first.
	LocalVector<RID> get_rids() const {
		LocalVector<RID> rids;
		for (const uint64_t *key = live.next(nullptr); key; key = live.next(key)) {
			rids.push_back(RID(static_cast<RID_Data *>(live.get(*key))));
		}
		for (uint32_t i = 1; i < rids.size(); i++) {
			for (uint32_t j = i; j > 0 && rids[j - 1].get_id() > rids[j].get_id(); j--) {
				SWAP(rids[j - 1], rids[j]);
			}
		}
		return rids;
	}
	uint32_t get_rid_count() const { return live.size(); }
	// Forgets the handle; the caller deletes the record.
	void free(const RID &p_rid) { live.erase(uint64_t(uintptr_t(p_rid.get_data()))); }
};

#endif // QV_RID_PTR_OWNER_H
