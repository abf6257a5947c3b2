#ifndef QV_RID_H
#define QV_RID_H

// RID: opaque handle of an object owned by a server. One pointer to the
// server's RID_Data record, or null for the empty handle. Copies are plain
// pointer copies: the server, not the handle, owns the record. Two handles
// are equal when they name the same record, and order by record address.

#include "core/base/typedefs.h"

// The server-side record a handle names; servers derive from it.
class RID_Data {
	friend class RID_AllocBase;
	uint32_t _id = 0; // unique per record within a run, 0 until assigned

public:
	// The record's id (the number RID::get_id reports).
	QV_FORCE_INLINE uint32_t get_id() const { return _id; }
	virtual ~RID_Data() {}
};

class RID {
	RID_Data *_data = nullptr; // null for the empty handle

public:
	// The record, or null.
	QV_FORCE_INLINE RID_Data *get_data() const { return _data; }
	// The record's id; 0 for the empty handle.
	QV_FORCE_INLINE uint32_t get_id() const { return _data ? _data->get_id() : 0; }
	// Whether the handle names a record.
	QV_FORCE_INLINE bool is_valid() const { return _data != nullptr; }

	QV_FORCE_INLINE bool operator==(const RID &p_rid) const { return _data == p_rid._data; }
	QV_FORCE_INLINE bool operator!=(const RID &p_rid) const { return _data != p_rid._data; }
	QV_FORCE_INLINE bool operator<(const RID &p_rid) const { return (uintptr_t)_data < (uintptr_t)p_rid._data; }
	QV_FORCE_INLINE bool operator>(const RID &p_rid) const { return (uintptr_t)_data > (uintptr_t)p_rid._data; }
	QV_FORCE_INLINE bool operator<=(const RID &p_rid) const { return (uintptr_t)_data <= (uintptr_t)p_rid._data; }
	QV_FORCE_INLINE bool operator>=(const RID &p_rid) const { return (uintptr_t)_data >= (uintptr_t)p_rid._data; }

	QV_FORCE_INLINE RID() {}
	// A handle naming p_data (servers make handles this way).
	explicit RID(RID_Data *p_data) :
			_data(p_data) {}
};

// Gives records their ids; the counter is shared by every server. An id is
// never 0 (owners tell a live record from a freed slot by it), also once the
// 32-bit ids wrap around.
class RID_AllocBase {
	static uint64_t base_id;

protected:
	static void _set_id(RID_Data *p_data) {
		uint32_t id;
		do {
			id = (uint32_t)__atomic_add_fetch(&base_id, 1, __ATOMIC_RELAXED);
		} while (unlikely(id == 0));
		p_data->_id = id;
	}

public:
	virtual ~RID_AllocBase() {}
};

#endif // QV_RID_H
