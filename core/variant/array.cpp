#include "core/variant/array.h"
#include "core/variant/array_private.h"
#include "core/variant/dictionary.h"

#include "core/math/math_funcs.h"
#include "core/object/object.h"
#include "core/templates/hashfuncs.h"
#include "core/templates/sort_array.h"
#include "core/templates/vector.h"
#include "core/variant/variant.h"
#include "core/variant/variant_recursion.h"

void Array::_ref(const Array &p_from) const {
	ArrayPrivate *_fp = p_from._p;

	ERR_FAIL_COND(!_fp); // should NOT happen.

	if (_fp == _p) {
		return; // whatever it is, nothing to do here move along
	}

	bool success = _fp->refcount.ref();

	ERR_FAIL_COND(!success); // should really not happen either

	_unref();

	_p = p_from._p;
}

void Array::_unref() const {
	if (!_p) {
		return;
	}

	if (_p->refcount.unref()) {
		ContainerRelease::release(_p);
	}
	_p = nullptr;
}

void array_record_free(ContainerRecordLink *p_record) {
	memdelete(static_cast<ArrayPrivate *>(p_record));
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

//////////////////// search, ordering and copies

void Array::erase(const Variant &p_value) {
	int idx = find(p_value);
	if (idx >= 0) {
		_p->array.remove(idx);
	}
}

int Array::find(const Variant &p_value, int p_from) const {
	const int n = _p->array.size();
	if (p_from < 0) {
		return -1;
	}
	const Variant *r = _p->array.ptr();
	for (int i = p_from; i < n; i++) {
		if (r[i] == p_value) {
			return i;
		}
	}
	return -1;
}

int Array::rfind(const Variant &p_value, int p_from) const {
	const int n = _p->array.size();
	if (n == 0) {
		return -1;
	}
	if (p_from < 0) {
		// Relative offset from the end
		p_from = n + p_from;
	}
	if (p_from < 0 || p_from >= n) {
		// Limit to array boundaries
		p_from = n - 1;
	}

	const Variant *r = _p->array.ptr();
	for (int i = p_from; i >= 0; i--) {
		if (r[i] == p_value) {
			return i;
		}
	}

	return -1;
}

int Array::find_last(const Variant &p_value) const {
	return rfind(p_value);
}

int Array::count(const Variant &p_value) const {
	int amount = 0;
	const Variant *r = _p->array.ptr();
	for (int i = 0; i < _p->array.size(); i++) {
		if (r[i] == p_value) {
			amount++;
		}
	}
	return amount;
}

bool Array::has(const Variant &p_value) const {
	return find(p_value, 0) != -1;
}

// less(a, b) through the script operator <: false when the pair does not compare.
struct _ArrayVariantSort {
	QV_FORCE_INLINE bool operator()(const Variant &p_l, const Variant &p_r) const {
		bool valid = false;
		Variant res;
		Variant::evaluate(Variant::OP_LESS, p_l, p_r, res, valid);
		if (!valid) {
			res = false;
		}
		return res;
	}
};

Array &Array::sort() {
	if (_p->array.size() == 0) {
		return *this;
	}
	SortArray<Variant, _ArrayVariantSort> sorter;
	sorter.sort(_p->array.ptrw(), _p->array.size());
	return *this;
}

// less(a, b) through a script or native comparison method: false when the
// call fails in any way (nothing is reported).
struct _ArrayVariantSortCustom {
	Object *obj = nullptr;
	StringName func;

	QV_FORCE_INLINE bool operator()(const Variant &p_l, const Variant &p_r) const {
		const Variant *args[2] = { &p_l, &p_r };
		Variant::CallError err;
		Variant res = obj->call(func, args, 2, err);
		if (err.error != Variant::CallError::CALL_OK) {
			res = false;
		}
		return res;
	}
};

Array &Array::sort_custom(Object *p_obj, const StringName &p_function) {
	ERR_FAIL_NULL_V(p_obj, *this);
	if (_p->array.size() == 0) {
		return *this;
	}
	// The validating sort: an inconsistent method is reported and cannot
	// take a scan outside the array.
	SortArray<Variant, _ArrayVariantSortCustom, true> avs;
	avs.compare.obj = p_obj;
	avs.compare.func = p_function;
	avs.sort(_p->array.ptrw(), _p->array.size());
	return *this;
}

// Insertion index of p_value in p_elements sorted by p_less: the lower bound
// (first not less) when p_before, else the upper bound (first greater).
template <class Less>
static int _bsearch(const Vector<Variant> &p_elements, const Variant &p_value, bool p_before, const Less &p_less) {
	int lo = 0;
	int hi = p_elements.size();
	const Variant *r = p_elements.ptr();
	while (lo < hi) {
		int mid = (lo + hi) / 2;
		if (p_before) {
			if (p_less(r[mid], p_value)) {
				lo = mid + 1;
			} else {
				hi = mid;
			}
		} else {
			if (p_less(p_value, r[mid])) {
				hi = mid;
			} else {
				lo = mid + 1;
			}
		}
	}
	return lo;
}

int Array::bsearch(const Variant &p_value, bool p_before) {
	return _bsearch(_p->array, p_value, p_before, _ArrayVariantSort());
}

int Array::bsearch_custom(const Variant &p_value, Object *p_obj, const StringName &p_function, bool p_before) {
	ERR_FAIL_NULL_V(p_obj, 0);
	_ArrayVariantSortCustom less;
	less.obj = p_obj;
	less.func = p_function;
	return _bsearch(_p->array, p_value, p_before, less);
}

// The element that wins every comparison by p_op; Nil when one is invalid.
static Variant _array_extreme(const Vector<Variant> &p_array, Variant::Operator p_op) {
	Variant result;
	for (int i = 0; i < p_array.size(); i++) {
		if (i == 0) {
			result = p_array[0];
			continue;
		}
		bool valid;
		Variant ret;
		Variant::evaluate(p_op, p_array[i], result, ret, valid);
		if (!valid) {
			return Variant(); // the elements do not all compare
		}
		if (bool(ret)) {
			result = p_array[i];
		}
	}
	return result;
}

Variant Array::min() const {
	return _array_extreme(_p->array, Variant::OP_LESS);
}

Variant Array::max() const {
	return _array_extreme(_p->array, Variant::OP_GREATER);
}

Array Array::duplicate(bool p_deep) const {
	// A deep copy does not go round a cycle: the array met again inside
	// itself stays shared there.
	VariantRecursionGuard guard(p_deep ? _get_identity() : nullptr);
	// Past the depth bound, which keeps values nested thousands deep from
	// overflowing the stack, the copy shares what lies deeper instead.
	ERR_FAIL_COND_V_MSG(p_deep && guard.is_too_deep(), *this, "Deep copy went more than 1024 levels deep; the container there stays shared.");
	ERR_FAIL_COND_V_MSG(p_deep && !guard.ok(), *this, "Deep copy met a container inside itself; that inner one stays shared.");
	Array new_arr;
	// A refused element list would be written through (a crash): empty.
	int element_count = size();
	ERR_FAIL_COND_V(new_arr.resize(element_count) != OK, Array());
	Variant *w = new_arr._p->array.ptrw();
	for (int i = 0; i < element_count; i++) {
		const Variant &v = operator[](i);
		if (!p_deep) {
			w[i] = v;
			continue;
		}
		w[i] = v.duplicate(true);
		if (unlikely(_copy_refused(v, w[i]))) {
			return Array(); // an element's copy was refused (reported there): no part of a copy
		}
	}

	return new_arr;
}

bool Array::_copy_refused(const Variant &p_source, const Variant &p_copy) {
	switch (p_source.get_type()) {
		case Variant::ARRAY:
			return !p_source.operator Array().empty() && p_copy.operator Array().empty();
		case Variant::DICTIONARY:
			return !p_source.operator Dictionary().empty() && p_copy.operator Dictionary().empty();
		default:
			return false;
	}
}

// Clamps to -size .. size - 1, then counts a negative index from the end.
static int _clamp_slice_index(int p_index, int p_size) {
	int arr_size = p_size;
	int fixed_index = CLAMP(p_index, -arr_size, arr_size - 1);
	if (fixed_index < 0) {
		fixed_index = arr_size + fixed_index;
	}
	return fixed_index;
}

Array Array::slice(int p_begin, int p_end, int p_step, bool p_deep) const {
	Array new_arr;

	ERR_FAIL_COND_V(p_step == 0, new_arr);

	if (empty()) {
		return new_arr;
	}
	if (p_step > 0) {
		if (p_begin >= size() || p_end < -size()) {
			return new_arr;
		}
	} else { // p_step < 0
		if (p_begin < -size() || p_end >= size()) {
			return new_arr;
		}
	}

	int begin = _clamp_slice_index(p_begin, size());
	int end = _clamp_slice_index(p_end, size());

	// 64-bit steps: a step near the int limits must not overflow.
	int new_arr_size = (int)MAX((((int64_t)end - begin + p_step) / p_step), (int64_t)0);
	ERR_FAIL_COND_V(new_arr.resize(new_arr_size) != OK, Array());
	Variant *w = new_arr._p->array.ptrw();

	int dest_idx = 0;
	for (int64_t idx = begin; p_step > 0 ? idx <= end : idx >= end; idx += p_step) {
		ERR_FAIL_COND_V(dest_idx < 0 || dest_idx >= new_arr_size, Array());
		const Variant &v = operator[](idx);
		w[dest_idx] = p_deep ? v.duplicate(true) : v;
		if (unlikely(p_deep && _copy_refused(v, w[dest_idx]))) {
			return Array(); // an element's copy was refused (reported there)
		}
		dest_idx++;
	}

	return new_arr;
}
