#include "core/variant/dictionary.h"

#include "core/variant/dictionary_map.h"

#include "core/templates/hashfuncs.h"
#include "core/templates/list.h"
#include "core/variant/container_release.h"
#include "core/variant/variant.h"
#include "core/variant/variant_recursion.h"
#include "core/variant/variant_slot.h"

// A record: the entries, and the count of handles (refcount) from
// ContainerRecordLink, which frees the record through ContainerRelease.
class DictionaryPrivate : public ContainerRecordLink {
public:
	static const Kind RECORD_KIND = DICTIONARY_RECORD;

	DictionaryMap map;
};

void dictionary_record_free(ContainerRecordLink *p_record) {
	memdelete(static_cast<DictionaryPrivate *>(p_record));
}

void Dictionary::get_key_list(List<Variant> *p_keys) const {
	for (const DictionaryEntry *e = _p->map.front(); e; e = _p->map.next(e)) {
		p_keys->push_back(e->key);
	}
}

// What a refused insertion (reported) hands out: a value that belongs to no
// key, Nil at every refusal. Out of line, off the insertion's path.
static QV_NO_INLINE Variant &_refused_entry_value() {
	static thread_local Variant spare;
	spare = Variant();
	return spare;
}

Variant &Dictionary::operator[](const Variant &p_key) {
	DictionaryEntry *e = _p->map.find_or_insert(p_key);
	return likely(e) ? e->value : _refused_entry_value();
}

const Variant &Dictionary::operator[](const Variant &p_key) const {
	DictionaryEntry *e = _p->map.find(p_key);
	// Callers read keys they just listed, but a key changed since it went
	// in (an array grown since) is found by no lookup: that is a script's
	// doing, reported, not a reason to stop the program.
	if (unlikely(!e)) {
		ERR_PRINT("Reading an absent key of a read-only dictionary.");
		return _refused_entry_value();
	}
	return e->value;
}

const Variant *Dictionary::getptr(const Variant &p_key) const {
	DictionaryEntry *e = _p->map.find(p_key);
	return e ? &e->value : nullptr;
}

Variant *Dictionary::getptr(const Variant &p_key) {
	DictionaryEntry *e = _p->map.find(p_key);
	return e ? &e->value : nullptr;
}

Variant Dictionary::get_valid(const Variant &p_key) const {
	DictionaryEntry *e = _p->map.find(p_key);
	return e ? e->value : Variant();
}

Variant Dictionary::get(const Variant &p_key, const Variant &p_default) const {
	DictionaryEntry *e = _p->map.find(p_key);
	return e ? e->value : p_default;
}

int Dictionary::size() const {
	return _p->map.size();
}

bool Dictionary::empty() const {
	return _p->map.size() == 0;
}

bool Dictionary::has(const Variant &p_key) const {
	return _p->map.find(p_key) != nullptr;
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
	return _p->map.erase(p_key);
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
	_p->map.clear();
}

void Dictionary::_unref() const {
	ERR_FAIL_COND(!_p);
	if (_p->refcount.unref()) {
		ContainerRelease::release(_p);
	}
	_p = nullptr;
}

uint32_t Dictionary::hash() const {
	uint32_t h = hash_djb2_one_32(Variant::DICTIONARY);

	for (const DictionaryEntry *e = _p->map.front(); e; e = _p->map.next(e)) {
		h = hash_djb2_one_32(e->key.hash(), h);
		h = hash_djb2_one_32(e->value.hash(), h);
	}

	return h;
}

Array Dictionary::keys() const {
	Array varr;
	if (varr.resize(size()) != OK) {
		return varr; // refused, and reported by the resize: empty
	}
	int i = 0;
	for (const DictionaryEntry *e = _p->map.front(); e; e = _p->map.next(e)) {
		varr[i++] = e->key;
	}
	return varr;
}

Array Dictionary::values() const {
	Array varr;
	if (varr.resize(size()) != OK) {
		return varr; // refused, and reported by the resize: empty
	}
	int i = 0;
	for (const DictionaryEntry *e = _p->map.front(); e; e = _p->map.next(e)) {
		varr[i++] = e->value;
	}
	return varr;
}

const Variant *Dictionary::next(const Variant *p_key) const {
	if (p_key == nullptr) {
		return _p->map.front() ? &_p->map.front()->key : nullptr;
	}
	DictionaryEntry *e = _p->map.find(*p_key);
	const DictionaryEntry *n = e ? _p->map.next(e) : nullptr;
	if (n) {
		return &n->key;
	}
	return nullptr;
}

Dictionary Dictionary::duplicate(bool p_deep) const {
	// A deep copy does not go round a cycle: the dictionary met again
	// inside itself stays shared there.
	VariantRecursionGuard guard(p_deep ? _get_identity() : nullptr);
	// Past the depth bound, which keeps values nested thousands deep from
	// overflowing the stack, the copy shares what lies deeper instead.
	ERR_FAIL_COND_V_MSG(p_deep && guard.is_too_deep(), *this, "Deep copy went more than 1024 levels deep; the container there stays shared.");
	ERR_FAIL_COND_V_MSG(p_deep && !guard.ok(), *this, "Deep copy met a container inside itself; that inner one stays shared.");
	Dictionary n;

	for (const DictionaryEntry *e = _p->map.front(); e; e = _p->map.next(e)) {
		DictionaryEntry *to = n._p->map.find_or_insert(e->key);
		if (unlikely(!to)) {
			return Dictionary(); // the map could not grow (reported): no part of a copy
		}
		to->value = p_deep ? e->value.duplicate(true) : e->value;
		if (unlikely(p_deep && Array::_copy_refused(e->value, to->value))) {
			return Dictionary(); // a value's copy was refused (reported there)
		}
	}

	return n;
}

const void *Dictionary::_get_identity() const {
	return _p->map.size() ? (const void *)_p : nullptr;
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
