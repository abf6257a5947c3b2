#ifndef QV_FUZZ_AT_EXIT_H
#define QV_FUZZ_AT_EXIT_H

// Set-up a target keeps from one input to the next is put away here, while
// the engine's core still stands: the replay program runs the list before it
// unregisters the core; under libFuzzer it runs at exit, registered after the
// core set-up made the object tables, so it runs before they go.

#include <cstdlib>

namespace fuzz_exit {

typedef void (*Func)();

// Plain statics: nothing here is destroyed before the list has run.
struct List {
	Func funcs[8];
	int count;
};

inline List &list() {
	static List l = {};
	return l;
}

// Runs the put-away steps, latest first, once.
inline void run() {
	List &l = list();
	while (l.count > 0) {
		l.funcs[--l.count]();
	}
}

inline void add(Func p_func) {
	static const bool registered = (std::atexit(run), true);
	(void)registered;
	List &l = list();
	if (l.count < 8) {
		l.funcs[l.count++] = p_func;
	}
}

// The run's one T: made by the first call, destroyed by the put-away steps.
template <class T>
T &kept() {
	static T *one = nullptr;
	if (!one) {
		one = new T();
		add([]() {
			delete one;
			one = nullptr;
		});
	}
	return *one;
}

} // namespace fuzz_exit

#endif // QV_FUZZ_AT_EXIT_H
