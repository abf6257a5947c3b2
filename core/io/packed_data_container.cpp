#include "core/io/packed_data_container.h"

#include "core/io/marshalls.h"
#include "core/object/class_db.h"
#include "core/variant/variant_recursion.h"

#include <cmath>

bool PackedDataContainer::_word_at(const uint8_t *p_buf, uint64_t p_ofs, uint32_t &r_word) const {
	if (!p_buf || p_ofs + 4 > (uint64_t)data_length) {
		return false;
	}
	r_word = decode_uint32(p_buf + p_ofs);
	return true;
}

int PackedDataContainer::_container_count(const uint8_t *p_buf, uint32_t p_ofs, uint32_t &r_type) const {
	uint32_t count;
	if (!_word_at(p_buf, p_ofs, r_type) || (r_type != TYPE_DICT && r_type != TYPE_ARRAY) || !_word_at(p_buf, (uint64_t)p_ofs + 4, count)) {
		return -1;
	}
	uint64_t entry = r_type == TYPE_DICT ? 12 : 4;
	uint64_t table_end = (uint64_t)p_ofs + 8 + entry * count;
	if (table_end > (uint64_t)data_length || count > INT32_MAX) {
		r_type = 0; // a damaged table reads as nothing
		return -1;
	}
	return (int)count;
}

Variant PackedDataContainer::_get_at_ofs(uint32_t p_ofs, const uint8_t *p_buf, bool &r_err) const {
	uint32_t type;
	if (!_word_at(p_buf, p_ofs, type)) {
		r_err = true;
		ERR_FAIL_V_MSG(Variant(), "Packed data offset lies outside the buffer.");
	}
	if (type == TYPE_ARRAY || type == TYPE_DICT) {
		Ref<PackedDataContainerRef> pdcr;
		pdcr.instance();
		pdcr->offset = p_ofs;
		pdcr->from = Ref<PackedDataContainer>(const_cast<PackedDataContainer *>(this));
		return pdcr;
	}
	Variant v;
	Error err = decode_variant(v, p_buf + p_ofs, data_length - p_ofs, nullptr, false);
	if (err != OK) {
		r_err = true;
	}
	ERR_FAIL_COND_V(err != OK, Variant());
	return v;
}

Variant PackedDataContainer::_key_at_ofs(uint32_t p_ofs, const Variant &p_key, bool &r_err) const {
	PoolVector<uint8_t>::Read rd = data.read();
	const uint8_t *r = rd.ptr();
	r_err = true;
	uint32_t type = 0;
	int count = _container_count(r, p_ofs, type);
	if (type == TYPE_ARRAY) {
		if (!p_key.is_num()) {
			return Variant();
		}
		// Compared as a number, not cut to an int: the low 32 bits of a key
		// past them (4294967297) would alias another element (1). NaN fails too.
		double key = p_key;
		if (!(key > -1.0 && key < (double)count)) {
			return Variant();
		}
		int idx = (int)key;
		r_err = false; // found; a failed read of the element says otherwise
		return _get_at_ofs(decode_uint32(r + p_ofs + 8 + 4 * idx), r, r_err);
	}
	if (type != TYPE_DICT) {
		return Variant();
	}
	uint32_t hash = p_key.hash();
	bool hash_met = false;
	for (int i = 0; i < count; i++) {
		const uint8_t *entry = r + p_ofs + 8 + 12 * (uint64_t)i;
		if (decode_uint32(entry) != hash) {
			if (hash_met) {
				break;
			}
			continue;
		}
		hash_met = true;
		bool err = false;
		Variant key = _get_at_ofs(decode_uint32(entry + 4), r, err);
		if (err) {
			return Variant();
		}
		if (key == p_key) {
			r_err = false;
			Variant value = _get_at_ofs(decode_uint32(entry + 8), r, r_err);
			return value;
		}
	}
	return Variant();
}

// r_refused: a growth of tmpdata the allocator refused (the array reported
// it); nothing more is packed, and what was is not used.
uint32_t PackedDataContainer::_pack(const Variant &p_data, Vector<uint8_t> &tmpdata, Map<String, uint32_t> &string_cache, bool &r_refused) {
	if (r_refused) {
		return 0;
	}
	switch (p_data.get_type()) {
		case Variant::STRING: {
			String s = p_data;
			Map<String, uint32_t>::Element *E = string_cache.find(s);
			if (E) {
				return E->value();
			}
			string_cache[s] = tmpdata.size();
			[[fallthrough]];
		}
		default: {
			uint32_t pos = tmpdata.size();
			// A value the encoder refused (the allocator, reported) ends the packing as a refused growth does.
			int len;
			if (encode_variant(p_data, nullptr, len, false) != OK || tmpdata.resize(tmpdata.size() + len) != OK || encode_variant(p_data, &tmpdata.write[pos], len, false) != OK) {
				r_refused = true;
				return 0;
			}
			return pos;
		}
		case Variant::_RID:
		case Variant::OBJECT: {
			return _pack(Variant(), tmpdata, string_cache, r_refused);
		}
		case Variant::DICTIONARY: {
			// Each key goes with the value of its own entry, taken as the
			// entries are stored rather than looked up again: a key changed
			// after it went in (an array grown since) is found by no lookup,
			// and a lookup through the writable index would add an entry to
			// the dictionary being packed.
			const Dictionary d = p_data;
			const Array keys = d.keys();
			const Array values = d.values();
			struct DictKey {
				uint32_t hash;
				Variant key;
				Variant value;
				bool operator<(const DictKey &p_other) const { return hash < p_other.hash; }
			};
			List<DictKey> sortk;
			for (int k = 0; k < keys.size(); k++) {
				sortk.push_back({ keys[k].hash(), keys[k], values[k] });
			}
			sortk.sort();

			uint32_t pos = tmpdata.size();
			int len = keys.size();
			if (tmpdata.resize(tmpdata.size() + len * 12 + 8) != OK) {
				r_refused = true;
				return 0;
			}
			encode_uint32(TYPE_DICT, &tmpdata.write[pos + 0]);
			encode_uint32(len, &tmpdata.write[pos + 4]);
			int i = 0;
			for (List<DictKey>::Element *E = sortk.front(); E; E = E->next(), i++) {
				encode_uint32(E->get().hash, &tmpdata.write[pos + 8 + i * 12 + 0]);
				uint32_t ofs = _pack(E->get().key, tmpdata, string_cache, r_refused);
				encode_uint32(ofs, &tmpdata.write[pos + 8 + i * 12 + 4]);
				ofs = _pack(E->get().value, tmpdata, string_cache, r_refused);
				encode_uint32(ofs, &tmpdata.write[pos + 8 + i * 12 + 8]);
			}
			return pos;
		}
		case Variant::ARRAY: {
			Array a = p_data;
			uint32_t pos = tmpdata.size();
			int len = a.size();
			if (tmpdata.resize(tmpdata.size() + len * 4 + 8) != OK) {
				r_refused = true;
				return 0;
			}
			encode_uint32(TYPE_ARRAY, &tmpdata.write[pos + 0]);
			encode_uint32(len, &tmpdata.write[pos + 4]);
			for (int i = 0; i < len; i++) {
				uint32_t ofs = _pack(a[i], tmpdata, string_cache, r_refused);
				encode_uint32(ofs, &tmpdata.write[pos + 8 + i * 4]);
			}
			return pos;
		}
	}
}

namespace {

// Whether a tree nests deeper than _pack may recurse: one level is one call,
// so a tree that contains itself would recurse without end, and one nested
// many thousands deep (built at run time) would overflow the stack. The bound
// is the one every other walk over values keeps.
bool too_deep(const Variant &p_data, int p_depth) {
	if (p_depth > VariantRecursionGuard::MAX_DEPTH) {
		return true;
	}
	if (p_data.get_type() == Variant::ARRAY) {
		Array a = p_data;
		for (int i = 0; i < a.size(); i++) {
			if (too_deep(a[i], p_depth + 1)) {
				return true;
			}
		}
	} else if (p_data.get_type() == Variant::DICTIONARY) {
		const Dictionary d = p_data;
		const Array keys = d.keys();
		const Array values = d.values();
		for (int i = 0; i < keys.size(); i++) {
			if (too_deep(keys[i], p_depth + 1) || too_deep(values[i], p_depth + 1)) {
				return true;
			}
		}
	}
	return false;
}

} // namespace

Error PackedDataContainer::pack(const Variant &p_data) {
	ERR_FAIL_COND_V_MSG(too_deep(p_data, 0), ERR_INVALID_PARAMETER, "Value nested too deeply, or containing itself, to pack.");
	Vector<uint8_t> tmpdata;
	Map<String, uint32_t> string_cache;
	bool refused = false;
	_pack(p_data, tmpdata, string_cache, refused);
	if (refused) {
		return ERR_OUT_OF_MEMORY; // the data packed before stays
	}
	PoolVector<uint8_t> packed;
	if (packed.resize(tmpdata.size()) != OK) {
		return ERR_OUT_OF_MEMORY; // refused, and reported, by the pool: the data packed before stays
	}
	if (tmpdata.size()) {
		PoolVector<uint8_t>::Write w = packed.write();
		memcpy(w.ptr(), tmpdata.ptr(), tmpdata.size());
	}
	_set_data(packed);
	return OK;
}

void PackedDataContainer::_set_data(const PoolVector<uint8_t> &p_data) {
	data = p_data;
	data_length = data.size();
}

PoolVector<uint8_t> PackedDataContainer::_get_data() const {
	return data;
}

int PackedDataContainer::_size(uint32_t p_ofs) const {
	PoolVector<uint8_t>::Read rd = data.read();
	ERR_FAIL_COND_V(!rd.ptr(), 0);
	uint32_t type = 0;
	int count = _container_count(rd.ptr(), p_ofs, type);
	return count;
}

Variant PackedDataContainer::_iter_init_ofs(const Array &p_iter, uint32_t p_offset) {
	int size = _size(p_offset);
	if (size == 0 || p_iter.size() != 1) {
		return false;
	}
	Array ref = p_iter;
	ref[0] = 0;
	return true;
}

Variant PackedDataContainer::_iter_next_ofs(const Array &p_iter, uint32_t p_offset) {
	int size = _size(p_offset);
	if (p_iter.size() != 1) {
		return false;
	}
	Array ref = p_iter;
	// Read whole, as keys are: the low 32 bits of a position past them
	// (4294967296) would name another element (0) and step on from it.
	int64_t pos = ref[0];
	if (pos < 0 || pos >= size) {
		return false;
	}
	pos += 1;
	ref[0] = pos;
	return pos != size;
}

Variant PackedDataContainer::_iter_get_ofs(const Variant &p_iter, uint32_t p_offset) {
	int size = _size(p_offset);
	int64_t pos = p_iter; // whole, as in _iter_next_ofs
	if (pos < 0 || pos >= size) {
		return Variant();
	}
	PoolVector<uint8_t>::Read rd = data.read();
	const uint8_t *r = rd.ptr();
	uint32_t type = 0;
	_container_count(r, p_offset, type);
	bool err = false;
	if (type == TYPE_ARRAY) {
		return _get_at_ofs(decode_uint32(r + p_offset + 8 + pos * 4), r, err);
	}
	if (type == TYPE_DICT) {
		return _get_at_ofs(decode_uint32(r + p_offset + 8 + pos * 12 + 4), r, err);
	}
	ERR_FAIL_V(Variant());
}

Variant PackedDataContainer::_iter_init(const Array &p_iter) {
	return _iter_init_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_next(const Array &p_iter) {
	return _iter_next_ofs(p_iter, 0);
}

Variant PackedDataContainer::_iter_get(const Variant &p_iter) {
	return _iter_get_ofs(p_iter, 0);
}

Variant PackedDataContainer::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	Variant ret = _key_at_ofs(0, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

int PackedDataContainer::size() const {
	return _size(0);
}

void PackedDataContainer::_bind_methods() {
	ClassDB::bind_method("_set_data", &PackedDataContainer::_set_data);
	ClassDB::bind_method("_get_data", &PackedDataContainer::_get_data);
	ClassDB::bind_method("_iter_init", &PackedDataContainer::_iter_init);
	ClassDB::bind_method("_iter_get", &PackedDataContainer::_iter_get);
	ClassDB::bind_method("_iter_next", &PackedDataContainer::_iter_next);
	ClassDB::bind_method("pack", &PackedDataContainer::pack);
	ClassDB::bind_method("size", &PackedDataContainer::size);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "__data__"), "_set_data", "_get_data");
}

/* PackedDataContainerRef */

Variant PackedDataContainerRef::_iter_init(const Array &p_iter) {
	return from->_iter_init_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_next(const Array &p_iter) {
	return from->_iter_next_ofs(p_iter, offset);
}

Variant PackedDataContainerRef::_iter_get(const Variant &p_iter) {
	return from->_iter_get_ofs(p_iter, offset);
}

bool PackedDataContainerRef::_is_dictionary() const {
	PoolVector<uint8_t>::Read rd = from->data.read();
	uint32_t type = 0;
	return from->_word_at(rd.ptr(), offset, type) && type == PackedDataContainer::TYPE_DICT;
}

int PackedDataContainerRef::size() const {
	return from->_size(offset);
}

Variant PackedDataContainerRef::getvar(const Variant &p_key, bool *r_valid) const {
	bool err = false;
	Variant ret = from->_key_at_ofs(offset, p_key, err);
	if (r_valid) {
		*r_valid = !err;
	}
	return ret;
}

void PackedDataContainerRef::_bind_methods() {
	ClassDB::bind_method("size", &PackedDataContainerRef::size);
	ClassDB::bind_method("_iter_init", &PackedDataContainerRef::_iter_init);
	ClassDB::bind_method("_iter_get", &PackedDataContainerRef::_iter_get);
	ClassDB::bind_method("_iter_next", &PackedDataContainerRef::_iter_next);
	ClassDB::bind_method("_is_dictionary", &PackedDataContainerRef::_is_dictionary);
}
