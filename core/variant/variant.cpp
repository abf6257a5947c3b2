#include "core/variant/variant_types.h"

#include "core/templates/hashfuncs.h"
#include "core/templates/pool_vector_compare.h"
#include "core/variant/variant_recursion.h"

#include <cstddef>

thread_local VariantRecursionGuard::Frame VariantRecursionGuard::stack[VariantRecursionGuard::MAX_DEPTH];
thread_local int VariantRecursionGuard::depth = 0;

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
	switch (p_type) {
		case NIL:
			return "Nil";
		case BOOL:
			return "bool";
		case INT:
			return "int";
		case REAL:
			return "float";
		case STRING:
			return "String";
		case VECTOR2:
			return "Vector2";
		case RECT2:
			return "Rect2";
		case TRANSFORM2D:
			return "Transform2D";
		case VECTOR3:
			return "Vector3";
		case PLANE:
			return "Plane";
		case AABB:
			return "AABB";
		case QUAT:
			return "Quat";
		case BASIS:
			return "Basis";
		case TRANSFORM:
			return "Transform";
		case COLOR:
			return "Color";
		case _RID:
			return "RID";
		case OBJECT:
			return "Object";
		case NODE_PATH:
			return "NodePath";
		case DICTIONARY:
			return "Dictionary";
		case ARRAY:
			return "Array";
		case POOL_BYTE_ARRAY:
			return "PoolByteArray";
		case POOL_INT_ARRAY:
			return "PoolIntArray";
		case POOL_REAL_ARRAY:
			return "PoolRealArray";
		case POOL_STRING_ARRAY:
			return "PoolStringArray";
		case POOL_VECTOR2_ARRAY:
			return "PoolVector2Array";
		case POOL_VECTOR3_ARRAY:
			return "PoolVector3Array";
		case POOL_COLOR_ARRAY:
			return "PoolColorArray";
		default: {
		}
	}
	return "";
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

// A box: one value of a large math type in a plain engine block.
template <class T>
static T *_box_new(const T &p_value) {
	void *mem = Memory::alloc_static(sizeof(T));
	CRASH_COND_MSG(!mem, "Out of memory boxing a value.");
	return new (mem) T(p_value);
}

template <class T>
static void _box_free(T *p_box) {
	p_box->~T();
	Memory::free_static(p_box);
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
	switch (type) {
		case NIL:
		case BOOL:
		case INT:
		case REAL:
			break;
		default:
			clear();
	}

	type = p_variant.type;

	switch (p_variant.type) {
		case NIL: {
			// none
		} break;

		// atomic types
		case BOOL: {
			_data._bool = p_variant._data._bool;
		} break;
		case INT: {
			_data._int = p_variant._data._int;
		} break;
		case REAL: {
			_data._real = p_variant._data._real;
		} break;
		case STRING: {
			memnew_placement(_data._mem, String(*p_variant._as<String>()));
		} break;

		// math types
		case VECTOR2: {
			memnew_placement(_data._mem, Vector2(*p_variant._as<Vector2>()));
		} break;
		case RECT2: {
			memnew_placement(_data._mem, Rect2(*p_variant._as<Rect2>()));
		} break;
		case TRANSFORM2D: {
			_data._transform2d = _box_new(*p_variant._data._transform2d);
		} break;
		case VECTOR3: {
			memnew_placement(_data._mem, Vector3(*p_variant._as<Vector3>()));
		} break;
		case PLANE: {
			memnew_placement(_data._mem, Plane(*p_variant._as<Plane>()));
		} break;
		case AABB: {
			_data._aabb = _box_new(*p_variant._data._aabb);
		} break;
		case QUAT: {
			memnew_placement(_data._mem, Quat(*p_variant._as<Quat>()));
		} break;
		case BASIS: {
			_data._basis = _box_new(*p_variant._data._basis);
		} break;
		case TRANSFORM: {
			_data._transform = _box_new(*p_variant._data._transform);
		} break;

		// misc types
		case COLOR: {
			memnew_placement(_data._mem, Color(*p_variant._as<Color>()));
		} break;
		case _RID: {
			memnew_placement(_data._mem, RID(*p_variant._as<RID>()));
		} break;
		case OBJECT: {
			Reference *ref = p_variant._obj_reference();
			if (ref) {
				_get_obj().ref_bits = 0;
				_set_reference(ref);
			} else {
				_get_obj() = p_variant._get_obj();
			}
		} break;
		case NODE_PATH: {
			memnew_placement(_data._mem, NodePath(*p_variant._as<NodePath>()));
		} break;
		case DICTIONARY: {
			memnew_placement(_data._mem, Dictionary(*p_variant._as<Dictionary>()));
		} break;
		case ARRAY: {
			memnew_placement(_data._mem, Array(*p_variant._as<Array>()));
		} break;

		// arrays
		case POOL_BYTE_ARRAY: {
			memnew_placement(_data._mem, PoolVector<uint8_t>(*p_variant._as<PoolVector<uint8_t>>()));
		} break;
		case POOL_INT_ARRAY: {
			memnew_placement(_data._mem, PoolVector<int>(*p_variant._as<PoolVector<int>>()));
		} break;
		case POOL_REAL_ARRAY: {
			memnew_placement(_data._mem, PoolVector<real_t>(*p_variant._as<PoolVector<real_t>>()));
		} break;
		case POOL_STRING_ARRAY: {
			memnew_placement(_data._mem, PoolVector<String>(*p_variant._as<PoolVector<String>>()));
		} break;
		case POOL_VECTOR2_ARRAY: {
			memnew_placement(_data._mem, PoolVector<Vector2>(*p_variant._as<PoolVector<Vector2>>()));
		} break;
		case POOL_VECTOR3_ARRAY: {
			memnew_placement(_data._mem, PoolVector<Vector3>(*p_variant._as<PoolVector<Vector3>>()));
		} break;
		case POOL_COLOR_ARRAY: {
			memnew_placement(_data._mem, PoolVector<Color>(*p_variant._as<PoolVector<Color>>()));
		} break;
		default: {
		}
	}
}

void Variant::clear_internal() {
	switch (type) {
		case STRING: {
			_as<String>()->~String();
		} break;
		// Vector2, Rect2, Vector3, Plane, Quat, Color and RID own nothing.
		case TRANSFORM2D: {
			_box_free(_data._transform2d);
		} break;
		case AABB: {
			_box_free(_data._aabb);
		} break;
		case BASIS: {
			_box_free(_data._basis);
		} break;
		case TRANSFORM: {
			_box_free(_data._transform);
		} break;

		// misc types
		case NODE_PATH: {
			_as<NodePath>()->~NodePath();
		} break;
		case OBJECT: {
			Reference *ref = _obj_reference();
			// Null the slot first: the deletion below may look at this value.
			_get_obj().obj = nullptr;
			_get_obj().ref_bits = 0;
			if (ref && ref->unreference()) {
				memdelete(ref);
			}
		} break;
		case DICTIONARY: {
			_as<Dictionary>()->~Dictionary();
		} break;
		case ARRAY: {
			_as<Array>()->~Array();
		} break;
		// arrays
		case POOL_BYTE_ARRAY: {
			_as<PoolVector<uint8_t>>()->~PoolVector<uint8_t>();
		} break;
		case POOL_INT_ARRAY: {
			_as<PoolVector<int>>()->~PoolVector<int>();
		} break;
		case POOL_REAL_ARRAY: {
			_as<PoolVector<real_t>>()->~PoolVector<real_t>();
		} break;
		case POOL_STRING_ARRAY: {
			_as<PoolVector<String>>()->~PoolVector<String>();
		} break;
		case POOL_VECTOR2_ARRAY: {
			_as<PoolVector<Vector2>>()->~PoolVector<Vector2>();
		} break;
		case POOL_VECTOR3_ARRAY: {
			_as<PoolVector<Vector3>>()->~PoolVector<Vector3>();
		} break;
		case POOL_COLOR_ARRAY: {
			_as<PoolVector<Color>>()->~PoolVector<Color>();
		} break;
		default: {
		} /* not needed */
	}
}

void Variant::operator=(const Variant &p_variant) {
	if (unlikely(this == &p_variant)) {
		return;
	}

	if (unlikely(type != p_variant.type)) {
		reference(p_variant);
		return;
	}

	switch (p_variant.type) {
		case NIL: {
			// none
		} break;

		// atomic types
		case BOOL: {
			_data._bool = p_variant._data._bool;
		} break;
		case INT: {
			_data._int = p_variant._data._int;
		} break;
		case REAL: {
			_data._real = p_variant._data._real;
		} break;
		case STRING: {
			*_as<String>() = *p_variant._as<String>();
		} break;

		// math types
		case VECTOR2: {
			*_as<Vector2>() = *p_variant._as<Vector2>();
		} break;
		case RECT2: {
			*_as<Rect2>() = *p_variant._as<Rect2>();
		} break;
		case TRANSFORM2D: {
			*_data._transform2d = *(p_variant._data._transform2d);
		} break;
		case VECTOR3: {
			*_as<Vector3>() = *p_variant._as<Vector3>();
		} break;
		case PLANE: {
			*_as<Plane>() = *p_variant._as<Plane>();
		} break;
		case AABB: {
			*_data._aabb = *(p_variant._data._aabb);
		} break;
		case QUAT: {
			*_as<Quat>() = *p_variant._as<Quat>();
		} break;
		case BASIS: {
			*_data._basis = *(p_variant._data._basis);
		} break;
		case TRANSFORM: {
			*_data._transform = *(p_variant._data._transform);
		} break;

		// misc types
		case COLOR: {
			*_as<Color>() = *p_variant._as<Color>();
		} break;
		case _RID: {
			*_as<RID>() = *p_variant._as<RID>();
		} break;
		case OBJECT: {
			Reference *old_ref = _obj_reference();
			Reference *new_ref = p_variant._obj_reference();
			if (old_ref == new_ref) {
				_get_obj() = p_variant._get_obj();
				break;
			}
			// Take the new reference before the old one goes: releasing the
			// old may delete an object that holds the source.
			if (new_ref) {
				_set_reference(new_ref);
			} else {
				_get_obj() = p_variant._get_obj();
			}
			if (old_ref && old_ref->unreference()) {
				memdelete(old_ref);
			}
		} break;
		case NODE_PATH: {
			*_as<NodePath>() = *p_variant._as<NodePath>();
		} break;
		case DICTIONARY: {
			*_as<Dictionary>() = *p_variant._as<Dictionary>();
		} break;
		case ARRAY: {
			*_as<Array>() = *p_variant._as<Array>();
		} break;

		// arrays
		case POOL_BYTE_ARRAY: {
			*_as<PoolVector<uint8_t>>() = *p_variant._as<PoolVector<uint8_t>>();
		} break;
		case POOL_INT_ARRAY: {
			*_as<PoolVector<int>>() = *p_variant._as<PoolVector<int>>();
		} break;
		case POOL_REAL_ARRAY: {
			*_as<PoolVector<real_t>>() = *p_variant._as<PoolVector<real_t>>();
		} break;
		case POOL_STRING_ARRAY: {
			*_as<PoolVector<String>>() = *p_variant._as<PoolVector<String>>();
		} break;
		case POOL_VECTOR2_ARRAY: {
			*_as<PoolVector<Vector2>>() = *p_variant._as<PoolVector<Vector2>>();
		} break;
		case POOL_VECTOR3_ARRAY: {
			*_as<PoolVector<Vector3>>() = *p_variant._as<PoolVector<Vector3>>();
		} break;
		case POOL_COLOR_ARRAY: {
			*_as<PoolVector<Color>>() = *p_variant._as<PoolVector<Color>>();
		} break;
		default: {
		}
	}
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

bool Variant::is_zero() const {
	switch (type) {
		case NIL: {
			return true;
		} break;

		// atomic types
		case BOOL: {
			return !(_data._bool);
		} break;
		case INT: {
			return _data._int == 0;
		} break;
		case REAL: {
			return _data._real == 0;
		} break;
		case STRING: {
			return _as<String>()->empty();
		} break;

		// math types
		case VECTOR2: {
			return *_as<Vector2>() == Vector2();
		} break;
		case RECT2: {
			return *_as<Rect2>() == Rect2();
		} break;
		case TRANSFORM2D: {
			return *_data._transform2d == Transform2D();
		} break;
		case VECTOR3: {
			return *_as<Vector3>() == Vector3();
		} break;
		case PLANE: {
			return *_as<Plane>() == Plane();
		} break;
		case AABB: {
			return *_data._aabb == ::AABB();
		} break;
		case QUAT: {
			return *_as<Quat>() == Quat();
		} break;
		case BASIS: {
			return *_data._basis == Basis();
		} break;
		case TRANSFORM: {
			return *_data._transform == Transform();
		} break;

		// misc types
		case COLOR: {
			return *_as<Color>() == Color();
		} break;
		case _RID: {
			return *_as<RID>() == RID();
		} break;
		case OBJECT: {
			return _get_obj().obj == nullptr;
		} break;
		case NODE_PATH: {
			return _as<NodePath>()->is_empty();
		} break;
		case DICTIONARY: {
			return _as<Dictionary>()->empty();
		} break;
		case ARRAY: {
			return _as<Array>()->empty();
		} break;

		// arrays
		case POOL_BYTE_ARRAY: {
			return _as<PoolVector<uint8_t>>()->size() == 0;
		} break;
		case POOL_INT_ARRAY: {
			return _as<PoolVector<int>>()->size() == 0;
		} break;
		case POOL_REAL_ARRAY: {
			return _as<PoolVector<real_t>>()->size() == 0;
		} break;
		case POOL_STRING_ARRAY: {
			return _as<PoolVector<String>>()->size() == 0;
		} break;
		case POOL_VECTOR2_ARRAY: {
			return _as<PoolVector<Vector2>>()->size() == 0;
		} break;
		case POOL_VECTOR3_ARRAY: {
			return _as<PoolVector<Vector3>>()->size() == 0;
		} break;
		case POOL_COLOR_ARRAY: {
			return _as<PoolVector<Color>>()->size() == 0;
		} break;
		default: {
		}
	}

	return false;
}

bool Variant::booleanize() const {
	return !is_zero();
}

// Chains every float component of a pool array of vectors from 5831.
template <class T, int N>
static uint32_t _hash_pool_components(const PoolVector<T> &p_arr) {
	uint32_t hash = 5831;
	int len = p_arr.size();
	if (likely(len)) {
		typename PoolVector<T>::Read r = p_arr.read();
		for (int i = 0; i < len; i++) {
			const real_t *c = reinterpret_cast<const real_t *>(&r[i]);
			for (int j = 0; j < N; j++) {
				hash = hash_djb2_one_float(c[j], hash);
			}
		}
	}
	return hash;
}

uint32_t Variant::hash() const {
	switch (type) {
		case NIL: {
			return 0;
		} break;
		case BOOL: {
			return _data._bool ? 1 : 0;
		} break;
		case INT: {
			return (uint32_t)_data._int;
		} break;
		case REAL: {
			return hash_djb2_one_float(_data._real);
		} break;
		case STRING: {
			return _as<String>()->hash();
		} break;

		// math types
		case VECTOR2: {
			uint32_t hash = hash_djb2_one_float(_as<Vector2>()->x);
			return hash_djb2_one_float(_as<Vector2>()->y, hash);
		} break;
		case RECT2: {
			uint32_t hash = hash_djb2_one_float(_as<Rect2>()->position.x);
			hash = hash_djb2_one_float(_as<Rect2>()->position.y, hash);
			hash = hash_djb2_one_float(_as<Rect2>()->size.x, hash);
			return hash_djb2_one_float(_as<Rect2>()->size.y, hash);
		} break;
		case TRANSFORM2D: {
			uint32_t hash = 5831;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 2; j++) {
					hash = hash_djb2_one_float(j == 0 ? _data._transform2d->elements[i].x : _data._transform2d->elements[i].y, hash);
				}
			}
			return hash;
		} break;
		case VECTOR3: {
			uint32_t hash = hash_djb2_one_float(_as<Vector3>()->x);
			hash = hash_djb2_one_float(_as<Vector3>()->y, hash);
			return hash_djb2_one_float(_as<Vector3>()->z, hash);
		} break;
		case PLANE: {
			uint32_t hash = hash_djb2_one_float(_as<Plane>()->normal.x);
			hash = hash_djb2_one_float(_as<Plane>()->normal.y, hash);
			hash = hash_djb2_one_float(_as<Plane>()->normal.z, hash);
			return hash_djb2_one_float(_as<Plane>()->d, hash);
		} break;
		case AABB: {
			uint32_t hash = 5831;
			for (int i = 0; i < 3; i++) {
				hash = hash_djb2_one_float(_data._aabb->position[i], hash);
				hash = hash_djb2_one_float(_data._aabb->size[i], hash);
			}
			return hash;
		} break;
		case QUAT: {
			uint32_t hash = hash_djb2_one_float(_as<Quat>()->x);
			hash = hash_djb2_one_float(_as<Quat>()->y, hash);
			hash = hash_djb2_one_float(_as<Quat>()->z, hash);
			return hash_djb2_one_float(_as<Quat>()->w, hash);
		} break;
		case BASIS: {
			uint32_t hash = 5831;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					hash = hash_djb2_one_float(_data._basis->elements[i][j], hash);
				}
			}
			return hash;
		} break;
		case TRANSFORM: {
			uint32_t hash = 5831;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					hash = hash_djb2_one_float(_data._transform->basis.elements[i][j], hash);
				}
				hash = hash_djb2_one_float(_data._transform->origin[i], hash);
			}
			return hash;
		} break;

		// misc types
		case COLOR: {
			uint32_t hash = hash_djb2_one_float(_as<Color>()->r);
			hash = hash_djb2_one_float(_as<Color>()->g, hash);
			hash = hash_djb2_one_float(_as<Color>()->b, hash);
			return hash_djb2_one_float(_as<Color>()->a, hash);
		} break;
		case _RID: {
			return hash_djb2_one_32(0) + _as<RID>()->get_id();
		} break;
		case OBJECT: {
			return hash_djb2_one_32(0) + (uint32_t)(uintptr_t)_get_obj().obj;
		} break;
		case NODE_PATH: {
			return _as<NodePath>()->hash();
		} break;
		case DICTIONARY: {
			// A dictionary met again inside itself adds its empty hash.
			VariantRecursionGuard guard(_as<Dictionary>()->_get_identity());
			return guard.ok() ? _as<Dictionary>()->hash() : hash_djb2_one_32(DICTIONARY);
		} break;
		case ARRAY: {
			VariantRecursionGuard guard(_as<Array>()->_get_identity());
			return guard.ok() ? _as<Array>()->hash() : hash_djb2_one_32(0);
		} break;
		case POOL_BYTE_ARRAY: {
			const PoolVector<uint8_t> &arr = *_as<PoolVector<uint8_t>>();
			int len = arr.size();
			if (likely(len)) {
				PoolVector<uint8_t>::Read r = arr.read();
				return hash_djb2_buffer((const uint8_t *)r.ptr(), len);
			}
			return hash_djb2_one_32(0);
		} break;
		case POOL_INT_ARRAY: {
			const PoolVector<int> &arr = *_as<PoolVector<int>>();
			int len = arr.size();
			if (likely(len)) {
				PoolVector<int>::Read r = arr.read();
				return hash_djb2_buffer((const uint8_t *)r.ptr(), len * sizeof(int));
			}
			return hash_djb2_one_32(0);
		} break;
		case POOL_REAL_ARRAY: {
			const PoolVector<real_t> &arr = *_as<PoolVector<real_t>>();
			int len = arr.size();
			if (likely(len)) {
				PoolVector<real_t>::Read r = arr.read();
				return hash_djb2_buffer((const uint8_t *)r.ptr(), len * sizeof(real_t));
			}
			return hash_djb2_one_float(0.0);
		} break;
		case POOL_STRING_ARRAY: {
			uint32_t hash = 5831;
			const PoolVector<String> &arr = *_as<PoolVector<String>>();
			int len = arr.size();
			if (likely(len)) {
				PoolVector<String>::Read r = arr.read();
				for (int i = 0; i < len; i++) {
					hash = hash_djb2_one_32(r[i].hash(), hash);
				}
			}
			return hash;
		} break;
		case POOL_VECTOR2_ARRAY: {
			return _hash_pool_components<Vector2, 2>(*_as<PoolVector<Vector2>>());
		} break;
		case POOL_VECTOR3_ARRAY: {
			return _hash_pool_components<Vector3, 3>(*_as<PoolVector<Vector3>>());
		} break;
		case POOL_COLOR_ARRAY: {
			return _hash_pool_components<Color, 4>(*_as<PoolVector<Color>>());
		} break;
		default: {
		}
	}

	return 0;
}

// Float equality for keys: equal numbers, or both NaN.
static QV_FORCE_INLINE bool _key_float_eq(double p_a, double p_b) {
	return (p_a == p_b) || (p_a != p_a && p_b != p_b);
}

// Every float component of two values of one math type, in stored order.
template <class T>
static QV_FORCE_INLINE bool _key_components_eq(const T &p_a, const T &p_b) {
	static_assert(sizeof(T) % sizeof(real_t) == 0, "math types are made of reals");
	const real_t *a = reinterpret_cast<const real_t *>(&p_a);
	const real_t *b = reinterpret_cast<const real_t *>(&p_b);
	for (size_t i = 0; i < sizeof(T) / sizeof(real_t); i++) {
		if (!_key_float_eq(a[i], b[i])) {
			return false;
		}
	}
	return true;
}

template <class T>
static bool _key_pool_eq(const PoolVector<T> &p_l, const PoolVector<T> &p_r) {
	return pool_vector_equal(p_l, p_r, [](const T &p_a, const T &p_b) { return _key_components_eq(p_a, p_b); });
}

bool Variant::hash_compare(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return false;
	}

	switch (type) {
		case REAL: {
			return _key_float_eq(_data._real, p_variant._data._real);
		} break;
		case VECTOR2: {
			return _key_components_eq(*_as<Vector2>(), *p_variant._as<Vector2>());
		} break;
		case RECT2: {
			return _key_components_eq(*_as<Rect2>(), *p_variant._as<Rect2>());
		} break;
		case TRANSFORM2D: {
			return _key_components_eq(*_data._transform2d, *p_variant._data._transform2d);
		} break;
		case VECTOR3: {
			return _key_components_eq(*_as<Vector3>(), *p_variant._as<Vector3>());
		} break;
		case PLANE: {
			return _key_components_eq(*_as<Plane>(), *p_variant._as<Plane>());
		} break;
		case AABB: {
			return _key_components_eq(*_data._aabb, *p_variant._data._aabb);
		} break;
		case QUAT: {
			return _key_components_eq(*_as<Quat>(), *p_variant._as<Quat>());
		} break;
		case BASIS: {
			return _key_components_eq(*_data._basis, *p_variant._data._basis);
		} break;
		case TRANSFORM: {
			return _key_components_eq(*_data._transform, *p_variant._data._transform);
		} break;
		case COLOR: {
			return _key_components_eq(*_as<Color>(), *p_variant._as<Color>());
		} break;
		case ARRAY: {
			const Array &l = *_as<Array>();
			const Array &r = *p_variant._as<Array>();
			if (l.size() != r.size()) {
				return false;
			}
			// A pair of arrays met again inside itself adds no difference.
			VariantRecursionGuard guard(l._get_identity(), r._get_identity());
			if (!guard.ok()) {
				return true;
			}
			for (int i = 0; i < l.size(); ++i) {
				if (!l[i].hash_compare(r[i])) {
					return false;
				}
			}
			return true;
		} break;
		case POOL_REAL_ARRAY: {
			return _key_pool_eq(*_as<PoolVector<real_t>>(), *p_variant._as<PoolVector<real_t>>());
		} break;
		case POOL_VECTOR2_ARRAY: {
			return _key_pool_eq(*_as<PoolVector<Vector2>>(), *p_variant._as<PoolVector<Vector2>>());
		} break;
		case POOL_VECTOR3_ARRAY: {
			return _key_pool_eq(*_as<PoolVector<Vector3>>(), *p_variant._as<PoolVector<Vector3>>());
		} break;
		case POOL_COLOR_ARRAY: {
			return _key_pool_eq(*_as<PoolVector<Color>>(), *p_variant._as<PoolVector<Color>>());
		} break;
		default:
			bool v;
			Variant r;
			evaluate(OP_EQUAL, *this, p_variant, r, v);
			return r.booleanize();
	}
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
