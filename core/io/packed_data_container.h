#ifndef QV_PACKED_DATA_CONTAINER_H
#define QV_PACKED_DATA_CONTAINER_H

// PackedDataContainer: a tree of arrays and dictionaries flattened into one
// byte buffer that is read in place. Items start with a 32-bit word:
// 0xFFFFFFFF a dictionary (count, then per entry key hash, key offset and
// value offset, sorted by hash), 0xFFFFFFFE an array (count, then element
// offsets), anything else a plain value in the binary value encoding. Equal
// strings are stored once; objects and RIDs are stored as Nil. Reads decode
// only what they touch and hand out nested containers as
// PackedDataContainerRef objects that point into the same buffer.
//
// The buffer is stored in resource files (its "__data__" property), so it is
// not trusted: every offset and count is checked against its length before
// it is read, and a bad item reads as a failed lookup. Reads take the
// buffer's read lock; pack and _set_data need the caller's lock against
// concurrent reads.

#include "core/object/resource.h"
#include "core/templates/map.h"
#include "core/templates/pool_vector.h"

class PackedDataContainer : public Resource {
	QVCLASS(PackedDataContainer, Resource);

	friend class PackedDataContainerRef;

	PoolVector<uint8_t> data; // the packed buffer; shared when set or read
	int data_length = 0; // data.size()

	uint32_t _pack(const Variant &p_data, Vector<uint8_t> &tmpdata, Map<String, uint32_t> &string_cache, bool &r_refused);

	// The item at p_ofs: a reference for containers, else the decoded value; r_err on a bad item.
	Variant _get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const;
	// The first word of the item at p_ofs, or false when it lies outside the buffer.
	bool _word_at(const uint8_t *p_buf, uint64_t p_ofs, uint32_t &r_word) const;
	// The item's count when it is a container whose table fits the buffer, else -1.
	int _container_count(const uint8_t *p_buf, uint32_t p_ofs, uint32_t &r_type) const;
	Variant _key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const;
	int _size(uint32_t p_ofs) const;

	Variant _iter_init_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_next_ofs(const Array &p_iter, uint32_t p_offset);
	Variant _iter_get_ofs(const Variant &p_iter, uint32_t p_offset);

protected:
	static void _bind_methods();

public:
	static const uint32_t TYPE_DICT = 0xFFFFFFFF;
	static const uint32_t TYPE_ARRAY = 0xFFFFFFFE;

	// Shares p_data as the buffer.
	void _set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> _get_data() const;

	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);

	Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;
	// Replaces the buffer with the packed form of p_data.
	Error pack(const Variant &p_data);

	// Entries of the root container; -1 for a plain value.
	int size() const;
};

// A nested array or dictionary of a container's buffer.
class PackedDataContainerRef : public Reference {
	QVCLASS(PackedDataContainerRef, Reference);

	friend class PackedDataContainer;
	uint32_t offset = 0; // the item this stands for
	Ref<PackedDataContainer> from; // keeps the buffer alive

protected:
	static void _bind_methods();

public:
	Variant _iter_init(const Array &p_iter);
	Variant _iter_next(const Array &p_iter);
	Variant _iter_get(const Variant &p_iter);
	bool _is_dictionary() const;

	int size() const;
	Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const override;
};

#endif // QV_PACKED_DATA_CONTAINER_H
