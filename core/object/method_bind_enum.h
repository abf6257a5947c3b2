#ifndef QV_METHOD_BIND_ENUM_H
#define QV_METHOD_BIND_ENUM_H

// The enumerations a bound method takes.
//
// A script names an enumerator by its number, and the binder hands the
// method whatever number it was given: the method (or the server behind
// it) answers a number without a name itself. Converting a number outside
// an enumeration to it is undefined unless the enumeration has a fixed
// underlying type (`enum Name : int`), which holds every number; a binder
// of a method that takes an enumeration without one does not build.

#include <type_traits>
#include <utility>

// Whether E has a fixed underlying type: only such an enumeration can be
// list-initialised from a value of that type.
template <class E, class = void>
struct BinderEnumIsFixed : std::false_type {};
template <class E>
struct BinderEnumIsFixed<E, std::void_t<decltype(E{ std::declval<typename std::underlying_type<E>::type>() })>> : std::true_type {};

#endif // QV_METHOD_BIND_ENUM_H
