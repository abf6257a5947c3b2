#ifndef QV_METHOD_BIND_ENUM_H
#define QV_METHOD_BIND_ENUM_H

// The values a script may pass for a parameter of an enumeration type.
//
// A script names an enumerator by its number, and a number outside the
// enumeration must never reach the method: converting it to the enum is
// undefined for an enum without a fixed type, and the methods index tables
// or switch on it. An enumeration declares its domain once, next to its
// class, and every binder of a method that takes it refuses any other
// number before the call (see MethodBindFixed): the servers, whose calls may
// be queued to another thread, are guarded where the script's value enters,
// once, whichever server implementation or proxy runs it.
//
// Undeclared enumerations are not checked: the method meets any number and
// checks it itself, so such an enumeration must have a fixed underlying type
// (`enum Name : int`), which holds every number; a binder of a method that
// takes one without either does not build. Bit sets declare the mask of
// their bits instead of a last value: any combination of them is valid.
// A domain must be declared in the header that declares the enumeration,
// after its class, so that every binder that names the type sees it.

#include "core/math/vector3.h"
#include "core/string/string_name.h"

#include <cstdint>
#include <type_traits>
#include <utility>

template <class E>
struct BinderEnumDomain {
	static constexpr bool checked = false;
	static constexpr bool accepts(int64_t) { return true; }
};

// Whether E has a fixed underlying type: only such an enumeration can be
// list-initialised from a value of that type.
template <class E, class = void>
struct BinderEnumIsFixed : std::false_type {};
template <class E>
struct BinderEnumIsFixed<E, std::void_t<decltype(E{ std::declval<typename std::underlying_type<E>::type>() })>> : std::true_type {};

// The domain of m_enum: the values 0 to m_last (an enumerator) or, for a bit
// set (m_flags), any combination of the bits of m_last.
#define QV_BIND_ENUM_DOMAIN(m_enum, m_flags, m_last)                                                               \
	template <>                                                                                                   \
	struct BinderEnumDomain<m_enum> {                                                                             \
		static constexpr bool checked = true;                                                                     \
		static constexpr bool flags = m_flags;                                                                    \
		static constexpr int64_t last = int64_t(m_last);                                                          \
		static constexpr const char *name = #m_enum;                                                              \
		static constexpr bool accepts(int64_t p_v) { return flags ? (p_v & ~last) == 0 : p_v >= 0 && p_v <= last; } \
	};
#define QV_BIND_ENUM_VALUES(m_enum, m_last) QV_BIND_ENUM_DOMAIN(m_enum, false, m_last)
#define QV_BIND_ENUM_FLAGS(m_enum, m_mask) QV_BIND_ENUM_DOMAIN(m_enum, true, m_mask)

// Reports argument p_arg (0 for the first) of p_method refused: its value
// p_value is not in the domain of the enumeration p_enum, whose last value
// (or bit mask, for p_flags) is p_last.
void binder_report_enum_argument(const StringName &p_method, int p_arg, int64_t p_value, const char *p_enum, int64_t p_last, bool p_flags);

// The core enumerations scripts pass by number.
QV_BIND_ENUM_VALUES(Vector3::Axis, Vector3::AXIS_Z)

#endif // QV_METHOD_BIND_ENUM_H
