#ifndef QV_BOUND_IN_H
#define QV_BOUND_IN_H

// ClassDB binds a member in the class its pointer names. A node that takes
// accessors from a shared template base (which is no registered class)
// names them as members of its own class through bound_in, or they would
// be bound in the first registered class above that base.

template <class T_Self, class T_Owner, class R, class... P>
auto bound_in(R (T_Owner::*p_method)(P...)) -> R (T_Self::*)(P...) {
	return p_method;
}

template <class T_Self, class T_Owner, class R, class... P>
auto bound_in(R (T_Owner::*p_method)(P...) const) -> R (T_Self::*)(P...) const {
	return p_method;
}

#endif // QV_BOUND_IN_H
