#include "core/variant/dictionary.h"

#include "core/templates/hashfuncs.h"
#include "core/templates/list.h"
#include "core/variant/variant.h"
#include "core/variant/variant_recursion.h"
#include "core/variant/variant_slot.h"

// The insertion-ordered hash map of a record: entries are linked in
// insertion order and chained per bucket (new entries at the chain head).
// The bucket table has 2^power slots, power at least 3, and doubles when
// the entry count passes 8 per bucket; an empty map has no table.
struct DictionaryEntry {
	Variant key;
	Variant value;
	uint32_t hash; // Variant::hash of key, cached
	DictionaryEntry *prev; // insertion order
	DictionaryEntry *next;
	DictionaryEntry *chain; // next entry of the same bucket
};

class DictionaryPrivate {
	static const int MIN_POWER = 3;
	static const int RELATIONSHIP = 8; // entries per bucket before the table grows

	DictionaryEntry **buckets = nullptr; // 2^power slots, or null while empty
	int power = 0;

	void _grow() {
		int new_power = power + 1;
		int nb = 1 << new_power;
		DictionaryEntry **nt = (DictionaryEntry **)Memory::alloc_static(sizeof(DictionaryEntry *) * nb);
		CRASH_COND_MSG(!nt, "Out of memory growing a dictionary.");
		for (int i = 0; i < nb; i++) {
			nt[i] = nullptr;
		}
		// Rechain in insertion order so the chains stay deterministic.
		for (DictionaryEntry *e = first; e; e = e->next) {
			uint32_t b = e->hash & (nb - 1);
			e->chain = nt[b];
			nt[b] = e;
		}
		if (buckets) {
			Memory::free_static(buckets);
		}
		buckets = nt;
		power = new_power;
	}

public:
	SafeRefCount refcount; // handles sharing this record
	DictionaryEntry *first = nullptr; // insertion order
	DictionaryEntry *last = nullptr;
	int count = 0;

	DictionaryEntry *find(const Variant &p_key) const {
		if (!buckets) {
			return nullptr;
		}
		if (p_key.get_type() == Variant::INT) {
			// Int keys, the common case, hashed and compared in place: the
			// hash is the low 32 bits (as Variant::hash gives it) and key
			// equality is int equality.
			const int64_t k = *(const int64_t *)VariantPayload::mem(p_key);
			const uint32_t hk = (uint32_t)k;
			for (DictionaryEntry *e = buckets[hk & ((1 << power) - 1)]; e; e = e->chain) {
				if (e->hash == hk && e->key.get_type() == Variant::INT && *(const int64_t *)VariantPayload::mem(e->key) == k) {
					return e;
				}
			}
			return nullptr;
		}
		uint32_t h = p_key.hash();
		for (DictionaryEntry *e = buckets[h & ((1 << power) - 1)]; e; e = e->chain) {
			if (e->hash == h && e->key.hash_compare(p_key)) {
				return e;
			}
		}
		return nullptr;
	}

	DictionaryEntry *insert(const Variant &p_key) {
		if (!buckets) {
			power = MIN_POWER - 1;
			_grow();
		} else if (count + 1 > RELATIONSHIP * (1 << power)) {
			_grow();
		}
		DictionaryEntry *e = memnew(DictionaryEntry);
		CRASH_COND_MSG(!e, "Out of memory inserting into a dictionary.");
		e->key = p_key;
		e->hash = e->key.hash();
		e->prev = last;
		e->next = nullptr;
		if (last) {
			last->next = e;
		} else {
			first = e;
		}
		last = e;
		uint32_t b = e->hash & ((1 << power) - 1);
		e->chain = buckets[b];
		buckets[b] = e;
		count++;
		return e;
	}

	void erase(DictionaryEntry *p_entry) {
		DictionaryEntry **link = &buckets[p_entry->hash & ((1 << power) - 1)];
		while (*link != p_entry) {
			link = &(*link)->chain;
		}
		*link = p_entry->chain;
		if (p_entry->prev) {
			p_entry->prev->next = p_entry->next;
		} else {
			first = p_entry->next;
		}
		if (p_entry->next) {
			p_entry->next->prev = p_entry->prev;
		} else {
			last = p_entry->prev;
		}
		memdelete(p_entry);
		count--;
		if (count == 0) {
			Memory::free_static(buckets);
			buckets = nullptr;
			power = 0;
		}
	}

	void clear() {
		while (first) {
			erase(first);
		}
	}

	DictionaryPrivate() { refcount.init(); }
	~DictionaryPrivate() { clear(); }
};

void Dictionary::get_key_list(List<Variant> *p_keys) const {
	for (DictionaryEntry *e = _p->first; e; e = e->next) {
		p_keys->push_back(e->key);
	}
}

Variant &Dictionary::operator[](const Variant &p_key) {
	DictionaryEntry *e = _p->find(p_key);
	if (!e) {
		e = _p->insert(p_key);
	}
	return e->value;
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	DictionaryEntry *e = _p->find(p_key);
	CRASH_COND_MSG(!e, "Reading an absent key of a read-only dictionary.");
	return e->value;
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	DictionaryEntry *e = _p->find(p_key);
	return e ? &e->value : nullptr;
}

Variant *Dictionary::getptr(const Variant &p_key) {
	DictionaryEntry *e = _p->find(p_key);
	return e ? &e->value : nullptr;
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	DictionaryEntry *e = _p->find(p_key);
	return e ? e->value : Variant();
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	DictionaryEntry *e = _p->find(p_key);
	return e ? e->value : p_default;
}

int Dictionary::size() const {
	return _p->count;
}

bool Dictionary::empty() const {
	return _p->count == 0;
}

bool Dictionary::has(const Variant &p_key) const {
	return _p->find(p_key) != nullptr;
}

bool Dictionary::has_all(const Array &p_keys) const {
	for (int i = 0; i < p_keys.size(); i++) {
		if (!has(p_keys[i])) {
			return false;
		}
	}
	return true;
}

bool Dictionary::erase(const Variant &p_key) {
	DictionaryEntry *e = _p->find(p_key);
	if (!e) {
		return false;
	}
	_p->erase(e);
	return true;
}

void Dictionary::_ref(const Dictionary &p_from) const {
	// A refused share (the source is being destroyed) changes nothing.
	if (!p_from._p->refcount.ref()) {
		return;
	}

	// The same record: undo the extra count.
	if (p_from._p == _p) {
		_p->refcount.unref();
		return;
	}
	if (_p) {
		_unref();
	}
	_p = p_from._p;
}

void Dictionary::clear() {
	_p->clear();
}

void Dictionary::_unref() const {
	ERR_FAIL_COND(!_p);
	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

uint32_t Dictionary::hash() const {
	uint32_t h = hash_djb2_one_32(Variant::DICTIONARY);

	for (DictionaryEntry *e = _p->first; e; e = e->next) {
		h = hash_djb2_one_32(e->key.hash(), h);
		h = hash_djb2_one_32(e->value.hash(), h);
	}

	return h;
}

Array Dictionary::keys() const {
	Array varr;
	varr.resize(size());
	int i = 0;
	for (DictionaryEntry *e = _p->first; e; e = e->next) {
		varr[i++] = e->key;
	}
	return varr;
}

Array Dictionary::values() const {
	Array varr;
	varr.resize(size());
	int i = 0;
	for (DictionaryEntry *e = _p->first; e; e = e->next) {
		varr[i++] = e->value;
	}
	return varr;
}

const Variant *Dictionary::next(const Variant *p_key) const {
	if (p_key == nullptr) {
		return _p->first ? &_p->first->key : nullptr;
	}
	DictionaryEntry *e = _p->find(*p_key);
	if (e && e->next) {
		return &e->next->key;
	}
	return nullptr;
}

Dictionary Dictionary::duplicate(bool p_deep) const {
	// A deep copy does not go round a cycle: the dictionary met again
	// inside itself stays shared there.
	VariantRecursionGuard guard(p_deep ? _get_identity() : nullptr);
	ERR_FAIL_COND_V_MSG(p_deep && !guard.ok(), *this, "Deep copy met a container inside itself; that inner one stays shared.");
	Dictionary n;

	for (DictionaryEntry *e = _p->first; e; e = e->next) {
		n[e->key] = p_deep ? e->value.duplicate(true) : e->value;
	}

	return n;
}

const void *Dictionary::_get_identity() const {
	return _p->count ? (const void *)_p : nullptr;
}

void Dictionary::operator=(const Dictionary &p_dictionary) {
	_ref(p_dictionary);
}

Dictionary::Dictionary(const Dictionary &p_from) {
	_p = nullptr;
	_ref(p_from);
	if (!_p) {
		// The source was being destroyed on another thread: start empty
		// rather than leave a handle without a record.
		_p = memnew(DictionaryPrivate);
	}
}

Dictionary::Dictionary() {
	_p = memnew(DictionaryPrivate);
}

Dictionary::~Dictionary() {
	_unref();
}
