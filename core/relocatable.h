#ifndef QV_RELOCATABLE_H
#define QV_RELOCATABLE_H

// is_relocatable: whether a value of T may be moved to another address by a
// plain byte copy (realloc), the old bytes then being dropped without running
// the destructor. The containers that grow through the allocator's resize
// (CowData and so Vector, String, VMap; PoolVector; LocalVector) only accept
// such element types and check it at compile time.
//
// True unless specialised: engine values are handles (pointers to shared or
// owned storage that never point back at the handle). A type that keeps a
// pointer into itself, or whose address others keep (libstdc++ strings with
// their inline buffer, std::list and std::map with their inline sentinel,
// intrusive list nodes and heads), must say so with a false specialisation
// and cannot be stored in those containers.

#include <iosfwd>
#include <type_traits>

template <class T>
struct is_relocatable : std::true_type {};

// libstdc++ strings point into themselves (short-string buffer).
template <class C, class Tr, class A>
struct is_relocatable<std::basic_string<C, Tr, A>> : std::false_type {};

#endif // QV_RELOCATABLE_H
