#ifndef QV_VARIANT_SLOT_H
#define QV_VARIANT_SLOT_H

// How each type's value lives in a Variant's payload, in one table.
// Internal to the Variant sources.
//
// QV_VARIANT_SLOTS lists the 27 type tags in order, each with its storage
// and its name:
//  - VariantInPlace<T>: the value itself in the payload (the plain types, and
//    the handles of the shared stores: String, NodePath, Array, Dictionary,
//    the pool arrays);
//  - VariantBoxed<T>: a pointer to a heap box that this value alone owns;
//  - VariantNone (Nil) and VariantObjectSlot (an object and, for a
//    reference, the count this value holds).
// Every storage gives the same steps: get (the C++ value), copy_construct
// (into a payload that holds nothing), assign (between values of its type)
// and destroy. variant_dispatch turns a run-time tag into a call with the
// tag's slot, so an operation is written once, usually as an overload per
// C++ type, instead of once per tag in a switch of its own.

#include "core/variant/variant_types.h"

// The private parts of a Variant, for the slots and the operator table.
class VariantPayload {
public:
	static QV_FORCE_INLINE void *mem(Variant &p_v) { return p_v._data._mem; }
	static QV_FORCE_INLINE const void *mem(const Variant &p_v) { return p_v._data._mem; }
	static QV_FORCE_INLINE Object *obj(const Variant &p_v) { return p_v._get_obj().obj; }
	static QV_FORCE_INLINE Reference *reference(const Variant &p_v) { return p_v._obj_reference(); }
	// The object slot's two words.
	static QV_FORCE_INLINE void set_obj(Variant &p_v, Object *p_obj, uintptr_t p_ref_bits) {
		p_v._get_obj().obj = p_obj;
		p_v._get_obj().ref_bits = p_ref_bits;
	}
	static QV_FORCE_INLINE void copy_obj(Variant &p_dst, const Variant &p_src) { p_dst._get_obj() = p_src._get_obj(); }
	// Makes p_v a bool or number. When p_v owns nothing it is rebuilt in place,
	// so no temporary value goes through memory on the arithmetic paths.
	template <class T>
	static QV_FORCE_INLINE void set_scalar(Variant &p_v, T p_value) {
		static_assert(std::is_arithmetic<T>::value, "bools and numbers only");
		if (Variant::_is_plain(p_v.type)) {
			new (&p_v) Variant(p_value);
		} else {
			p_v = Variant(p_value);
		}
	}
	// Copies p_src into p_dst where both hold Nil, a bool or a number (no
	// box, store or reference on either side, so nothing is released or
	// counted): the type tag, then each of the payload's two words on its
	// own. The number paths write such a payload a word at a time
	// (set_scalar the number and the zeroed word after it, the interpreter
	// the number alone into a slot already of its type), and a 16-byte load
	// that spans those stores cannot be served from them while they are on
	// their way to the cache: it waits for them. A call that passes a loop's
	// variable, or returns what its last operator wrote, would wait so on
	// every turn. Word by word, each load meets the one store it reads. The
	// accesses are volatile so that the compiler does not join them back
	// into one 16-byte move.
	static QV_FORCE_INLINE void copy_number(Variant &p_dst, const Variant &p_src) {
		const volatile uint64_t *from = reinterpret_cast<const volatile uint64_t *>(p_src._data._mem);
		volatile uint64_t *to = reinterpret_cast<volatile uint64_t *>(p_dst._data._mem);
		const uint64_t first = from[0];
		const uint64_t second = from[1];
		p_dst.type = p_src.type;
		to[0] = first;
		to[1] = second;
	}
	// Holds p_ref with a count of its own (nothing when p_ref is being released).
	static QV_FORCE_INLINE void set_reference(Variant &p_v, Reference *p_ref) { p_v._set_reference(p_ref); }
	// The held object if it is still alive; raw pointers are checked against
	// the registry, since a freed object's memory must not be used.
	static Object *live_obj(const Variant &p_v) {
		Object *o = p_v._get_obj().obj;
		if (o && !p_v._obj_reference() && !ObjectDB::get_instance(p_v.get_object_instance_id())) {
			return nullptr;
		}
		return o;
	}
};

// Nil: no value; the null pointer stands for it.
struct VariantNone {
	typedef std::nullptr_t Type;
	static QV_FORCE_INLINE std::nullptr_t get(const Variant &p_v) { return nullptr; }
	static QV_FORCE_INLINE void copy_construct(Variant &p_dst, const Variant &p_src) {}
	static QV_FORCE_INLINE void assign(Variant &p_dst, const Variant &p_src) {}
	static QV_FORCE_INLINE void destroy(Variant &p_v) {}
};

template <class T>
struct VariantInPlace {
	typedef T Type;
	static QV_FORCE_INLINE T &get(Variant &p_v) { return *reinterpret_cast<T *>(VariantPayload::mem(p_v)); }
	static QV_FORCE_INLINE const T &get(const Variant &p_v) { return *reinterpret_cast<const T *>(VariantPayload::mem(p_v)); }
	static QV_FORCE_INLINE void copy_construct(Variant &p_dst, const Variant &p_src) { memnew_placement(VariantPayload::mem(p_dst), T(get(p_src))); }
	static QV_FORCE_INLINE void assign(Variant &p_dst, const Variant &p_src) { get(p_dst) = get(p_src); }
	static QV_FORCE_INLINE void destroy(Variant &p_v) { get(p_v).~T(); }
};

template <class T>
struct VariantBoxed {
	typedef T Type;
	static QV_FORCE_INLINE T *&box(Variant &p_v) { return *reinterpret_cast<T **>(VariantPayload::mem(p_v)); }
	static QV_FORCE_INLINE const T &get(const Variant &p_v) { return **reinterpret_cast<T *const *>(VariantPayload::mem(p_v)); }
	static QV_FORCE_INLINE T &get(Variant &p_v) { return *box(p_v); }
	// A box: the value in a plain engine block.
	static T *make_box(const T &p_value) {
		void *mem = Memory::alloc_static(sizeof(T));
		CRASH_COND_MSG(!mem, "Out of memory boxing a value.");
		return new (mem) T(p_value);
	}
	static QV_FORCE_INLINE void copy_construct(Variant &p_dst, const Variant &p_src) { box(p_dst) = make_box(get(p_src)); }
	static QV_FORCE_INLINE void assign(Variant &p_dst, const Variant &p_src) { *box(p_dst) = get(p_src); }
	static QV_FORCE_INLINE void destroy(Variant &p_v) {
		box(p_v)->~T();
		Memory::free_static(box(p_v));
	}
};

struct VariantObjectSlot {
	typedef Object *Type;
	static QV_FORCE_INLINE Object *get(const Variant &p_v) { return VariantPayload::obj(p_v); }
	static void copy_construct(Variant &p_dst, const Variant &p_src) {
		Reference *ref = VariantPayload::reference(p_src);
		if (ref) {
			VariantPayload::set_obj(p_dst, nullptr, 0);
			VariantPayload::set_reference(p_dst, ref);
		} else {
			VariantPayload::copy_obj(p_dst, p_src);
		}
	}
	static void assign(Variant &p_dst, const Variant &p_src) {
		Reference *old_ref = VariantPayload::reference(p_dst);
		Reference *new_ref = VariantPayload::reference(p_src);
		if (old_ref == new_ref) {
			VariantPayload::copy_obj(p_dst, p_src);
			return;
		}
		// Take the new reference before the old one goes: releasing the
		// old may delete an object that holds the source.
		if (new_ref) {
			VariantPayload::set_reference(p_dst, new_ref);
		} else {
			VariantPayload::copy_obj(p_dst, p_src);
		}
		if (old_ref && old_ref->unreference()) {
			Reference::delete_unreferenced(old_ref);
		}
	}
	static void destroy(Variant &p_v) {
		Reference *ref = VariantPayload::reference(p_v);
		// Null the slot first: the deletion below may look at this value.
		VariantPayload::set_obj(p_v, nullptr, 0);
		if (ref && ref->unreference()) {
			Reference::delete_unreferenced(ref);
		}
	}
};

// The math values: made of real_t components only, in the order they are stored.
template <class T>
struct VariantMathValue : std::false_type {};
#define QV_MATH_VALUE(m_type) \
	template <>               \
	struct VariantMathValue<m_type> : std::true_type {};
QV_MATH_VALUE(Vector2)
QV_MATH_VALUE(Rect2)
QV_MATH_VALUE(Vector3)
QV_MATH_VALUE(Transform2D)
QV_MATH_VALUE(Plane)
QV_MATH_VALUE(Quat)
QV_MATH_VALUE(::AABB)
QV_MATH_VALUE(Basis)
QV_MATH_VALUE(Transform)
QV_MATH_VALUE(Color)
#undef QV_MATH_VALUE

// The components of a math value, in stored order.
template <class T>
QV_FORCE_INLINE const real_t *variant_math_components(const T &p_value) {
	static_assert(VariantMathValue<T>::value && sizeof(T) % sizeof(real_t) == 0, "math values are made of reals");
	return reinterpret_cast<const real_t *>(&p_value);
}

// The pool arrays.
template <class T>
struct VariantPoolArray : std::false_type {};
template <class T>
struct VariantPoolArray<PoolVector<T>> : std::true_type {};

// One row per type tag, in tag order: tag, storage, name.
#define QV_VARIANT_SLOTS(m_row)                                            \
	m_row(NIL, VariantNone, "Nil")                                         \
	m_row(BOOL, VariantInPlace<bool>, "bool")                              \
	m_row(INT, VariantInPlace<int64_t>, "int")                             \
	m_row(REAL, VariantInPlace<double>, "float")                           \
	m_row(STRING, VariantInPlace<String>, "String")                        \
	m_row(VECTOR2, VariantInPlace<Vector2>, "Vector2")                     \
	m_row(RECT2, VariantInPlace<Rect2>, "Rect2")                           \
	m_row(VECTOR3, VariantInPlace<Vector3>, "Vector3")                     \
	m_row(TRANSFORM2D, VariantBoxed<Transform2D>, "Transform2D")           \
	m_row(PLANE, VariantInPlace<Plane>, "Plane")                           \
	m_row(QUAT, VariantInPlace<Quat>, "Quat")                              \
	m_row(AABB, VariantBoxed<::AABB>, "AABB")                              \
	m_row(BASIS, VariantBoxed<Basis>, "Basis")                             \
	m_row(TRANSFORM, VariantBoxed<Transform>, "Transform")                 \
	m_row(COLOR, VariantInPlace<Color>, "Color")                           \
	m_row(NODE_PATH, VariantInPlace<NodePath>, "NodePath")                 \
	m_row(_RID, VariantInPlace<RID>, "RID")                                \
	m_row(OBJECT, VariantObjectSlot, "Object")                             \
	m_row(DICTIONARY, VariantInPlace<Dictionary>, "Dictionary")            \
	m_row(ARRAY, VariantInPlace<Array>, "Array")                           \
	m_row(POOL_BYTE_ARRAY, VariantInPlace<PoolByteArray>, "PoolByteArray") \
	m_row(POOL_INT_ARRAY, VariantInPlace<PoolIntArray>, "PoolIntArray")    \
	m_row(POOL_REAL_ARRAY, VariantInPlace<PoolRealArray>, "PoolRealArray") \
	m_row(POOL_STRING_ARRAY, VariantInPlace<PoolStringArray>, "PoolStringArray") \
	m_row(POOL_VECTOR2_ARRAY, VariantInPlace<PoolVector2Array>, "PoolVector2Array") \
	m_row(POOL_VECTOR3_ARRAY, VariantInPlace<PoolVector3Array>, "PoolVector3Array") \
	m_row(POOL_COLOR_ARRAY, VariantInPlace<PoolColorArray>, "PoolColorArray")

template <int TYPE>
struct VariantSlot;

#define QV_DEFINE_VARIANT_SLOT(m_type, m_storage, m_name)      \
	template <>                                                \
	struct VariantSlot<Variant::m_type> : m_storage {          \
		static constexpr Variant::Type type = Variant::m_type; \
		static constexpr const char *name = m_name;            \
	};
QV_VARIANT_SLOTS(QV_DEFINE_VARIANT_SLOT)
#undef QV_DEFINE_VARIANT_SLOT

// p_fn(VariantSlot<p_type>()) for a tag in range, else p_default.
template <class R, class F>
QV_FORCE_INLINE R variant_dispatch(Variant::Type p_type, R p_default, F &&p_fn) {
#define QV_VARIANT_SLOT_CASE(m_type, m_storage, m_name) \
	case Variant::m_type:                               \
		return p_fn(VariantSlot<Variant::m_type>());
	switch (p_type) {
		QV_VARIANT_SLOTS(QV_VARIANT_SLOT_CASE)
		default:
			return p_default;
	}
#undef QV_VARIANT_SLOT_CASE
}

// p_fn(VariantSlot<p_type>()) for a tag in range, else nothing.
template <class F>
QV_FORCE_INLINE void variant_dispatch(Variant::Type p_type, F &&p_fn) {
	variant_dispatch(p_type, false, [&](auto p_slot) {
		p_fn(p_slot);
		return true;
	});
}

#endif // QV_VARIANT_SLOT_H
