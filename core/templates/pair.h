#ifndef QV_PAIR_H
#define QV_PAIR_H

// Pair: two public values, `first` and `second`, in that order. Destroyed in
// reverse member order (second, then first). Relocatable when both members are.

#include "core/base/relocatable.h"

template <class F, class S>
struct Pair {
	F first;
	S second;

	// Both members default-constructed.
	Pair() :
			first(),
			second() {}

	// Copies of the two values.
	Pair(const F &p_first, const S &p_second) :
			first(p_first),
			second(p_second) {}
};

// A pair moves by byte copy exactly when both members do.
template <class F, class S>
struct is_relocatable<Pair<F, S>> : std::integral_constant<bool, is_relocatable<F>::value && is_relocatable<S>::value> {};

#endif // QV_PAIR_H
