#ifndef QV_BINDER_CONVERSION_H
#define QV_BINDER_CONVERSION_H

// BinderConv<T>: how a method binder moves a value of declared type T (const
// and reference stripped) across its two boundaries:
//   from_variant / to_variant: the Variant form used by call;
//   from_ptr / to_ptr: the raw slot form used by ptrcall, which native
//   extensions pass through unchanged, so the layouts are fixed:
//     bool: one byte; integers: a 64-bit integer (truncated or widened);
//     float and double: a 64-bit double; enumerations: a 32-bit integer
//     (only the first four bytes are read or written); StringName: a String;
//     Vector<T> of plain element types: the matching PoolVector; Vector of
//     Variant, RID or Plane: an Array; object pointers and references: the
//     slot pointer itself is the object (results store the pointer, or
//     assign a Ref<Reference>); every other type: the value in its own layout.
// No conversion reports anything but a freed object (which passes as null):
// the Variant conversions give the target's empty value for a value they do
// not accept.

#include "core/object/object.h"
#include "core/variant/variant.h"

#include <type_traits>

template <class T, class Enable = void>
struct BinderConv {
	static QV_FORCE_INLINE T from_variant(const Variant &p_v) { return p_v; }
	static QV_FORCE_INLINE Variant to_variant(const T &p_v) { return Variant(p_v); }
	static QV_FORCE_INLINE T from_ptr(const void *p_ptr) { return *reinterpret_cast<const T *>(p_ptr); }
	static QV_FORCE_INLINE void to_ptr(const T &p_v, void *p_ptr) { *reinterpret_cast<T *>(p_ptr) = p_v; }
};

// A Variant argument is the method's own copy (a type tag, and one count on
// a shared payload), as every other parameter type's converted value is: a
// method that runs script code before it reads its argument (set_indexed
// reads the property through its getter, a setter may emit a signal) would
// otherwise read whatever that code stored in the caller's value, or the
// freed memory of a value that code released.
template <>
struct BinderConv<Variant> {
	static QV_FORCE_INLINE Variant from_variant(const Variant &p_v) { return p_v; }
	static QV_FORCE_INLINE const Variant &to_variant(const Variant &p_v) { return p_v; }
	static QV_FORCE_INLINE Variant from_ptr(const void *p_ptr) { return *reinterpret_cast<const Variant *>(p_ptr); }
	static QV_FORCE_INLINE void to_ptr(const Variant &p_v, void *p_ptr) { *reinterpret_cast<Variant *>(p_ptr) = p_v; }
};

template <>
struct BinderConv<bool> {
	static QV_FORCE_INLINE bool from_variant(const Variant &p_v) { return p_v.booleanize(); }
	static QV_FORCE_INLINE Variant to_variant(bool p_v) { return Variant(p_v); }
	static QV_FORCE_INLINE bool from_ptr(const void *p_ptr) { return *reinterpret_cast<const uint8_t *>(p_ptr) != 0; }
	static QV_FORCE_INLINE void to_ptr(bool p_v, void *p_ptr) { *reinterpret_cast<uint8_t *>(p_ptr) = p_v ? 1 : 0; }
};

// Integers of every width, and the 32-bit character type.
template <class T>
struct BinderConv<T, typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, bool>::value>::type> {
	typedef typename std::conditional<std::is_same<T, char32_t>::value, int, T>::type Conv;
	static QV_FORCE_INLINE T from_variant(const Variant &p_v) { return T(Conv(p_v)); }
	// Sign-extended for signed types, zero-extended for unsigned ones.
	static QV_FORCE_INLINE int64_t widen(T p_v) { return std::is_signed<T>::value ? int64_t(p_v) : int64_t(uint64_t(typename std::make_unsigned<T>::type(p_v))); }
	static QV_FORCE_INLINE Variant to_variant(T p_v) { return Variant(widen(p_v)); }
	static QV_FORCE_INLINE T from_ptr(const void *p_ptr) { return T(*reinterpret_cast<const int64_t *>(p_ptr)); }
	static QV_FORCE_INLINE void to_ptr(T p_v, void *p_ptr) { *reinterpret_cast<int64_t *>(p_ptr) = widen(p_v); }
};

template <class T>
struct BinderConv<T, typename std::enable_if<std::is_floating_point<T>::value>::type> {
	static QV_FORCE_INLINE T from_variant(const Variant &p_v) { return T(p_v); }
	static QV_FORCE_INLINE Variant to_variant(T p_v) { return Variant(double(p_v)); }
	static QV_FORCE_INLINE T from_ptr(const void *p_ptr) { return T(*reinterpret_cast<const double *>(p_ptr)); }
	static QV_FORCE_INLINE void to_ptr(T p_v, void *p_ptr) { *reinterpret_cast<double *>(p_ptr) = double(p_v); }
};

template <class T>
struct BinderConv<T, typename std::enable_if<std::is_enum<T>::value>::type> {
	static QV_FORCE_INLINE T from_variant(const Variant &p_v) { return T(int(p_v)); }
	static QV_FORCE_INLINE Variant to_variant(T p_v) { return Variant(int64_t(int32_t(p_v))); }
	static QV_FORCE_INLINE T from_ptr(const void *p_ptr) { return T(*reinterpret_cast<const int32_t *>(p_ptr)); }
	static QV_FORCE_INLINE void to_ptr(T p_v, void *p_ptr) { *reinterpret_cast<int32_t *>(p_ptr) = int32_t(p_v); }
};

template <>
struct BinderConv<StringName> {
	static QV_FORCE_INLINE StringName from_variant(const Variant &p_v) { return p_v; }
	static QV_FORCE_INLINE Variant to_variant(const StringName &p_v) { return Variant(p_v); }
	static QV_FORCE_INLINE StringName from_ptr(const void *p_ptr) { return StringName(*reinterpret_cast<const String *>(p_ptr)); }
	static QV_FORCE_INLINE void to_ptr(const StringName &p_v, void *p_ptr) { *reinterpret_cast<String *>(p_ptr) = String(p_v); }
};

// Object pointers: Object itself takes any object, other classes only their
// own. A value of another type, or one naming an object freed since it was
// made, gives null and no report: the callee says what null means to it.
template <class T>
struct BinderConv<T *, typename std::enable_if<std::is_base_of<Object, T>::value>::type> {
	typedef typename std::remove_const<T>::type B;
	static QV_FORCE_INLINE T *from_variant(const Variant &p_v) {
		Object *o = p_v; // never the pointer of a freed object
		if (std::is_same<B, Object>::value) {
			return static_cast<T *>(o);
		}
		return Object::cast_to<B>(o);
	}
	static QV_FORCE_INLINE Variant to_variant(T *p_v) { return Variant(static_cast<const Object *>(p_v)); }
	static QV_FORCE_INLINE T *from_ptr(const void *p_ptr) { return reinterpret_cast<T *>(const_cast<void *>(p_ptr)); }
	static QV_FORCE_INLINE void to_ptr(T *p_v, void *p_ptr) { *reinterpret_cast<T **>(p_ptr) = p_v; }
};

template <class T>
struct BinderConv<Ref<T>> {
	// The value's live T, held with a count of its own or as the bare
	// pointer; otherwise an empty reference, and no report.
	static QV_FORCE_INLINE Ref<T> from_variant(const Variant &p_v) { return Ref<T>(p_v); }
	static QV_FORCE_INLINE Variant to_variant(const Ref<T> &p_v) { return Variant(p_v); }
	// The wrapper takes the object's first reference, or one more; when it
	// held the last one at the end of the call, the object goes with it.
	static QV_FORCE_INLINE Ref<T> from_ptr(const void *p_ptr) { return Ref<T>(reinterpret_cast<T *>(const_cast<void *>(p_ptr))); }
	static QV_FORCE_INLINE void to_ptr(const Ref<T> &p_v, void *p_ptr) { *reinterpret_cast<Ref<Reference> *>(p_ptr) = p_v; }
};

// Vectors: of a plain element type, a pool array in raw slots; of Variant,
// RID or Plane, an Array (also as their Variant). The element types are a
// closed set, so the conversions are compiled once, in binder_conversion.cpp.
template <class T>
struct BinderConvVector {
	static Vector<T> from_variant(const Variant &p_v);
	static Variant to_variant(const Vector<T> &p_v);
	static Vector<T> from_ptr(const void *p_ptr);
	static void to_ptr(const Vector<T> &p_v, void *p_ptr);
};

template <>
struct BinderConv<Vector<uint8_t>> : BinderConvVector<uint8_t> {};
template <>
struct BinderConv<Vector<int>> : BinderConvVector<int> {};
template <>
struct BinderConv<Vector<real_t>> : BinderConvVector<real_t> {};
template <>
struct BinderConv<Vector<String>> : BinderConvVector<String> {};
template <>
struct BinderConv<Vector<Vector2>> : BinderConvVector<Vector2> {};
template <>
struct BinderConv<Vector<Vector3>> : BinderConvVector<Vector3> {};
template <>
struct BinderConv<Vector<Color>> : BinderConvVector<Color> {};
template <>
struct BinderConv<Vector<Variant>> : BinderConvVector<Variant> {};
template <>
struct BinderConv<Vector<RID>> : BinderConvVector<RID> {};
template <>
struct BinderConv<Vector<Plane>> : BinderConvVector<Plane> {};

// The conversion of a declared parameter or result type.
template <class T>
using BinderConvOf = BinderConv<typename std::remove_cv<typename std::remove_reference<T>::type>::type>;

#endif // QV_BINDER_CONVERSION_H
