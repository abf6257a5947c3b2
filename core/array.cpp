/*
 * Implements a handle to a reference-counted list of Variants. Copying or assigning a handle
 * shares the record, so a change made through one handle shows in the others, and the last handle
 * to let go frees it. The constructors leave a handle with a record, and the element methods rely
 * on that: they use _p without testing it.
 */
#include "core/array.h"

#include "core/math/math_funcs.h"
#include "core/variant.h"

class ArrayPrivate {
public:
	SafeRefCount refcount; // handles sharing this record
	Vector<Variant> array;

	ArrayPrivate() { refcount.init(); }
};

void Array::_ref(const Array &p_from) const {
	ArrayPrivate *_fp = p_from._p;

	ERR_FAIL_COND(!_fp); // should NOT happen.

	if (_fp == _p) {
		return; // whatever it is, nothing to do here move along
	}

	bool success = _fp->refcount.ref();

	ERR_FAIL_COND(!success); // should really not happen either

	// The new reference is taken before the old one is dropped, so a failed ref() above leaves
	// this handle on its old record.
	_unref();

	_p = p_from._p;
}

void Array::_unref() const {
	if (!_p) {
		return;
	}

	if (_p->refcount.unref()) {
		memdelete(_p);
	}
	_p = nullptr;
}

Variant &Array::operator[](int p_idx) {
	return _p->array.ptrw()[p_idx];
}

const Variant &Array::operator[](int p_idx) const {
	return _p->array.ptr()[p_idx];
}

int Array::size() const {
	return _p->array.size();
}

bool Array::empty() const {
	return _p->array.empty();
}

void Array::clear() {
	_p->array.resize(0);
}

uint32_t Array::hash() const {
	uint32_t h = hash_djb2_one_32(0);

	for (int i = 0; i < _p->array.size(); i++) {
		h = hash_djb2_one_32(_p->array[i].hash(), h);
	}
	return h;
}

void Array::operator=(const Array &p_array) {
	_ref(p_array);
}

void Array::push_back(const Variant &p_value) {
	_p->array.push_back(p_value);
}

Error Array::resize(int p_new_size) {
	return _p->array.resize(p_new_size);
}

void Array::insert(int p_pos, const Variant &p_value) {
	// size() itself is a valid position: with 3 elements, 3 appends and 4 is refused.
	ERR_FAIL_INDEX(p_pos, size() + 1);
	_p->array.insert(p_pos, p_value);
}

void Array::remove(int p_index) {
	ERR_FAIL_INDEX(p_index, size());
	_p->array.remove(p_index);
}

Variant Array::front() const {
	ERR_FAIL_COND_V(_p->array.size() == 0, Variant());
	return operator[](0);
}

Variant Array::back() const {
	ERR_FAIL_COND_V(_p->array.size() == 0, Variant());
	return operator[](_p->array.size() - 1);
}

void Array::invert() {
	int n = _p->array.size();
	if (n < 2) {
		return;
	}
	Variant *w = _p->array.ptrw();
	for (int i = 0; i < n / 2; i++) {
		SWAP(w[i], w[n - 1 - i]);
	}
}

void Array::shuffle() {
	const int n = _p->array.size();
	if (n < 2) {
		return;
	}
	Variant *data = _p->array.ptrw();
	// Fisher-Yates from the end: with n = 3, slot 2 swaps with one of 0..2, then slot 1 with one
	// of 0..1. j may equal i, which leaves the element in place.
	for (int i = n - 1; i >= 1; i--) {
		const uint32_t j = Math::rand() % (uint32_t)(i + 1);
		SWAP(data[i], data[j]);
	}
}

void Array::push_front(const Variant &p_value) {
	_p->array.insert(0, p_value);
}

Variant Array::pop_back() {
	if (!_p->array.empty()) {
		int n = _p->array.size() - 1;
		Variant ret = _p->array.get(n);
		_p->array.resize(n);
		return ret;
	}
	// An empty array gives a default Variant silently, where front() and back() report an error.
	return Variant();
}

Variant Array::pop_front() {
	if (!_p->array.empty()) {
		Variant ret = _p->array.get(0);
		_p->array.remove(0);
		return ret;
	}
	return Variant();
}

const void *Array::_get_identity() const {
	return _p->array.ptr();
}

Array::Array(const Array &p_from) {
	_p = nullptr;
	_ref(p_from);
	if (!_p) {
		// The source was being destroyed on another thread: start empty
		// rather than leave a handle without a record.
		_p = memnew(ArrayPrivate);
	}
}

Array::Array() {
	_p = memnew(ArrayPrivate);
}

Array::~Array() {
	_unref();
}
