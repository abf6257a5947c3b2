#ifndef QV_RELOCATABLE_H
#define QV_RELOCATABLE_H

// is_relocatable: whether a value of T may be moved to another address by a
// plain byte copy (realloc), the old bytes then being dropped without running
// the destructor. The containers that grow through the allocator's resize
// (CowData and so Vector, String and VMap; PoolVector; LocalVector) only
// accept such element types and check it at compile time.
//
// Trivially copyable types qualify on their own. A class whose value holds no
// pointer into itself and that nothing points at by address (for example a
// handle that is one pointer to shared storage) opts in right after its
// definition with DECLARE_RELOCATABLE, or a partial specialisation for a
// template. Types that keep pointers to themselves (std::string with its
// inline buffer, std::list and std::map with their inline sentinel,
// intrusive list nodes) must not opt in.

#include <type_traits>

template <class T>
struct is_relocatable : std::integral_constant<bool, std::is_trivially_copyable<T>::value> {};

#define DECLARE_RELOCATABLE(m_type)                      \
	template <>                                          \
	struct is_relocatable<m_type> : std::true_type {};

#endif // QV_RELOCATABLE_H
