#include "core/variant/variant_types.h"

#include "core/templates/hashfuncs.h"
#include "core/templates/pool_vector_compare.h"
#include "core/variant/variant_recursion.h"
#include "core/variant/variant_slot.h"

#include <cstddef>

thread_local VariantRecursionGuard::Frame VariantRecursionGuard::stack[VariantRecursionGuard::MAX_DEPTH];
thread_local int VariantRecursionGuard::depth = 0;
thread_local bool VariantRecursionGuard::depth_reported = false;

// Storage, copying, hashing, key equality and the zero test.

void Variant::_check_layout() {
	static_assert(offsetof(Variant, type) == 0, "the type tag is at offset 0");
	static_assert(offsetof(Variant, _data) == 8, "the payload is at offset 8");
	static_assert(sizeof(_data) == 16, "the payload is 16 bytes");
	static_assert(sizeof(String) == sizeof(void *) && sizeof(NodePath) == sizeof(void *), "String and NodePath are one pointer");
	static_assert(sizeof(Array) == sizeof(void *) && sizeof(Dictionary) == sizeof(void *), "Array and Dictionary are one pointer");
	static_assert(sizeof(PoolVector<uint8_t>) == sizeof(void *), "pool arrays are one pointer");
	static_assert(sizeof(RefPtr) == sizeof(void *), "RefPtr is one pointer");
}

String Variant::get_type_name(Variant::Type p_type) {
	return variant_dispatch(p_type, String(), [](auto p_slot) { return String(decltype(p_slot)::name); });
}

bool Variant::is_shared() const {
	switch (type) {
		case OBJECT:
		case ARRAY:
		case DICTIONARY:
			return true;
		default: {
		}
	}
	return false;
}

void Variant::_set_object(Object *p_obj) {
	ObjData &od = _get_obj();
	od.obj = p_obj;
	od.ref_bits = p_obj ? (uintptr_t)((p_obj->get_instance_id() << 1) | 1) : 0;
}

void Variant::_set_reference(Reference *p_ref) {
	ObjData &od = _get_obj();
	if (p_ref && p_ref->reference()) {
		od.obj = p_ref;
		od.ref_bits = (uintptr_t)p_ref;
	} else {
		// A reference whose count already reached zero is being destroyed:
		// hold nothing rather than a dying object.
		od.obj = nullptr;
		od.ref_bits = 0;
	}
}

void Variant::reference(const Variant &p_variant) {
	clear();
	type = p_variant.type;
	variant_dispatch(type, [&](auto p_slot) { decltype(p_slot)::copy_construct(*this, p_variant); });
}

void Variant::clear_internal() {
	variant_dispatch(type, [&](auto p_slot) { decltype(p_slot)::destroy(*this); });
}

void Variant::_assign(const Variant &p_variant) {
	if (unlikely(this == &p_variant)) {
		return;
	}
	if (unlikely(type != p_variant.type)) {
		reference(p_variant);
		return;
	}
	variant_dispatch(type, [&](auto p_slot) { decltype(p_slot)::assign(*this, p_variant); });
}

ObjectID Variant::get_object_instance_id() const {
	if (type != OBJECT || !_get_obj().obj) {
		return 0;
	}
	Reference *ref = _obj_reference();
	return ref ? ref->get_instance_id() : (ObjectID)(_get_obj().ref_bits >> 1);
}

bool Variant::is_invalid_object() const {
	if (type != OBJECT || !_get_obj().obj || _obj_reference()) {
		return false;
	}
	return ObjectDB::get_instance(get_object_instance_id()) == nullptr;
}

//////////////////// the zero test

// Numbers, math values, RIDs and objects: equal to the type's default value.
template <class T>
static QV_FORCE_INLINE bool _is_zero_value(const T &p_v) {
	return p_v == T();
}
static QV_FORCE_INLINE bool _is_zero_value(std::nullptr_t) {
	return true;
}
static QV_FORCE_INLINE bool _is_zero_value(const String &p_v) {
	return p_v.empty();
}
static QV_FORCE_INLINE bool _is_zero_value(const NodePath &p_v) {
	return p_v.is_empty();
}
static QV_FORCE_INLINE bool _is_zero_value(const Dictionary &p_v) {
	return p_v.empty();
}
static QV_FORCE_INLINE bool _is_zero_value(const Array &p_v) {
	return p_v.empty();
}
template <class T>
static QV_FORCE_INLINE bool _is_zero_value(const PoolVector<T> &p_v) {
	return p_v.size() == 0;
}

bool Variant::is_zero() const {
	return variant_dispatch(type, false, [&](auto p_slot) { return _is_zero_value(p_slot.get(*this)); });
}

bool Variant::booleanize() const {
	return !is_zero();
}

//////////////////// hashing

// The components of a math value chained from p_seed, in stored order.
template <class T>
static uint32_t _hash_components(const T &p_v, uint32_t p_seed) {
	const real_t *c = variant_math_components(p_v);
	uint32_t hash = p_seed;
	for (size_t i = 0; i < sizeof(T) / sizeof(real_t); i++) {
		hash = hash_djb2_one_float(c[i], hash);
	}
	return hash;
}

// Math values: their components chained in stored order, the vectors,
// rectangles, planes, quaternions and colors from the plain seed, the
// matrices from 5831 (AABB and Transform chain theirs in another order,
// below). Every other type has a hash of its own: no conversion may pick
// another's.
template <class T>
static uint32_t _hash_value(const T &p_v) {
	static_assert(VariantMathValue<T>::value, "each type hashes through a function of its own");
	return _hash_components(p_v, std::is_same<T, Transform2D>::value || std::is_same<T, Basis>::value ? 5831 : 5381);
}

static uint32_t _hash_value(std::nullptr_t) {
	return 0;
}
static uint32_t _hash_value(const bool &p_v) {
	return p_v ? 1 : 0;
}
static uint32_t _hash_value(const int64_t &p_v) {
	return (uint32_t)p_v;
}
static uint32_t _hash_value(const double &p_v) {
	return hash_djb2_one_float(p_v);
}
static uint32_t _hash_value(const String &p_v) {
	return p_v.hash();
}
// AABB: position and size axis by axis.
static uint32_t _hash_value(const ::AABB &p_v) {
	uint32_t hash = 5831;
	for (int i = 0; i < 3; i++) {
		hash = hash_djb2_one_float(p_v.position[i], hash);
		hash = hash_djb2_one_float(p_v.size[i], hash);
	}
	return hash;
}
// Transform: each basis row, then the origin's component of that row.
static uint32_t _hash_value(const Transform &p_v) {
	uint32_t hash = 5831;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			hash = hash_djb2_one_float(p_v.basis.elements[i][j], hash);
		}
		hash = hash_djb2_one_float(p_v.origin[i], hash);
	}
	return hash;
}
static uint32_t _hash_value(const NodePath &p_v) {
	return p_v.hash();
}
static uint32_t _hash_value(const RID &p_v) {
	return hash_djb2_one_32(0) + p_v.get_id();
}
static uint32_t _hash_value(Object *const &p_v) {
	return hash_djb2_one_32(0) + (uint32_t)(uintptr_t)p_v;
}
// A container met again inside itself adds its empty hash. Past the depth
// the walks go, where only the same container is the same key, it adds the
// hash of its storage: keys that differ only deeper do not all collide.
static uint32_t _hash_cut(const VariantRecursionGuard &p_guard, const void *p_identity, uint32_t p_empty) {
	if (!p_guard.is_too_deep()) {
		return p_empty;
	}
	if (p_guard.is_first_too_deep()) {
		ERR_PRINT("Values nested more than " + itos(VariantRecursionGuard::MAX_DEPTH) + " deep are hashed only to that depth; deeper, by the container itself.");
	}
	return VariantIdHash::hash(p_identity);
}
static uint32_t _hash_value(const Dictionary &p_v) {
	VariantRecursionGuard guard(p_v._get_identity());
	return guard.ok() ? p_v.hash() : _hash_cut(guard, p_v._get_identity(), hash_djb2_one_32(Variant::DICTIONARY));
}
static uint32_t _hash_value(const Array &p_v) {
	VariantRecursionGuard guard(p_v._get_identity());
	return guard.ok() ? p_v.hash() : _hash_cut(guard, p_v._get_identity(), hash_djb2_one_32(0));
}
// The elements' bytes; p_empty for an empty array.
template <class T>
static uint32_t _hash_pool_bytes(const PoolVector<T> &p_arr, uint32_t p_empty) {
	int len = p_arr.size();
	if (likely(len)) {
		typename PoolVector<T>::Read r = p_arr.read();
		return hash_djb2_buffer((const uint8_t *)r.ptr(), len * sizeof(T));
	}
	return p_empty;
}
// Every component of every element chained from 5831.
template <class T>
static uint32_t _hash_pool_components(const PoolVector<T> &p_arr) {
	uint32_t hash = 5831;
	int len = p_arr.size();
	if (likely(len)) {
		typename PoolVector<T>::Read r = p_arr.read();
		for (int i = 0; i < len; i++) {
			hash = _hash_components(r[i], hash);
		}
	}
	return hash;
}
static uint32_t _hash_value(const PoolByteArray &p_v) {
	return _hash_pool_bytes(p_v, hash_djb2_one_32(0));
}
static uint32_t _hash_value(const PoolIntArray &p_v) {
	return _hash_pool_bytes(p_v, hash_djb2_one_32(0));
}
static uint32_t _hash_value(const PoolRealArray &p_v) {
	return _hash_pool_bytes(p_v, hash_djb2_one_float(0.0));
}
static uint32_t _hash_value(const PoolStringArray &p_v) {
	uint32_t hash = 5831;
	int len = p_v.size();
	if (likely(len)) {
		PoolVector<String>::Read r = p_v.read();
		for (int i = 0; i < len; i++) {
			hash = hash_djb2_one_32(r[i].hash(), hash);
		}
	}
	return hash;
}
static uint32_t _hash_value(const PoolVector2Array &p_v) {
	return _hash_pool_components(p_v);
}
static uint32_t _hash_value(const PoolVector3Array &p_v) {
	return _hash_pool_components(p_v);
}
static uint32_t _hash_value(const PoolColorArray &p_v) {
	return _hash_pool_components(p_v);
}

uint32_t Variant::hash() const {
	return variant_dispatch(type, uint32_t(0), [&](auto p_slot) { return _hash_value(p_slot.get(*this)); });
}

//////////////////// key equality

// Float equality for keys: equal numbers, or both NaN.
static QV_FORCE_INLINE bool _key_float_eq(double p_a, double p_b) {
	return (p_a == p_b) || (p_a != p_a && p_b != p_b);
}

// Every float component of two values of one math type, in stored order.
template <class T>
static QV_FORCE_INLINE bool _key_components_eq(const T &p_a, const T &p_b) {
	const real_t *a = variant_math_components(p_a);
	const real_t *b = variant_math_components(p_b);
	for (size_t i = 0; i < sizeof(T) / sizeof(real_t); i++) {
		if (!_key_float_eq(a[i], b[i])) {
			return false;
		}
	}
	return true;
}

// Floats and math values compare NaN equal to NaN; arrays and the pool
// arrays of floats element by element; every other type as == does.
template <class T>
static bool _key_equal(const T &p_a, const T &p_b, const Variant &p_va, const Variant &p_vb) {
	if constexpr (std::is_same<T, double>::value) {
		return _key_float_eq(p_a, p_b);
	} else if constexpr (VariantMathValue<T>::value) {
		return _key_components_eq(p_a, p_b);
	} else {
		bool v;
		Variant r;
		Variant::evaluate(Variant::OP_EQUAL, p_va, p_vb, r, v);
		return r.booleanize();
	}
}

static bool _key_equal(const Array &p_l, const Array &p_r, const Variant &p_va, const Variant &p_vb) {
	if (p_l.size() != p_r.size()) {
		return false;
	}
	if (p_l.empty()) {
		return true;
	}
	VariantRecursionGuard guard(p_l._get_identity(), p_r._get_identity());
	if (!guard.ok()) {
		// A pair of arrays met again inside itself adds no difference.
		return !guard.is_too_deep() || variant_array_cut(p_l, p_r, guard) == 0;
	}
	for (int i = 0; i < p_l.size(); ++i) {
		if (!p_l[i].hash_compare(p_r[i])) {
			return false;
		}
	}
	return true;
}

template <class T>
static bool _key_pool_eq(const PoolVector<T> &p_l, const PoolVector<T> &p_r) {
	return pool_vector_equal(p_l, p_r, [](const T &p_a, const T &p_b) {
		if constexpr (std::is_same<T, real_t>::value) {
			return _key_float_eq(p_a, p_b);
		} else {
			return _key_components_eq(p_a, p_b);
		}
	});
}
static bool _key_equal(const PoolRealArray &p_l, const PoolRealArray &p_r, const Variant &p_va, const Variant &p_vb) {
	return _key_pool_eq(p_l, p_r);
}
static bool _key_equal(const PoolVector2Array &p_l, const PoolVector2Array &p_r, const Variant &p_va, const Variant &p_vb) {
	return _key_pool_eq(p_l, p_r);
}
static bool _key_equal(const PoolVector3Array &p_l, const PoolVector3Array &p_r, const Variant &p_va, const Variant &p_vb) {
	return _key_pool_eq(p_l, p_r);
}
static bool _key_equal(const PoolColorArray &p_l, const PoolColorArray &p_r, const Variant &p_va, const Variant &p_vb) {
	return _key_pool_eq(p_l, p_r);
}

bool Variant::hash_compare(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return false;
	}
	return variant_dispatch(type, false, [&](auto p_slot) { return _key_equal(p_slot.get(*this), p_slot.get(p_variant), *this, p_variant); });
}

Variant Variant::duplicate(bool p_deep) const {
	switch (type) {
		case DICTIONARY:
			return _as<Dictionary>()->duplicate(p_deep);
		case ARRAY:
			return _as<Array>()->duplicate(p_deep);
		default:
			return *this;
	}
}

Vector<Variant> varray() {
	return Vector<Variant>();
}

Vector<Variant> varray(const Variant &p_arg1) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	return v;
}

Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2) {
	Vector<Variant> v;
	v.push_back(p_arg1);
	v.push_back(p_arg2);
	return v;
}
