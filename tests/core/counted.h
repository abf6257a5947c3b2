#ifndef QV_TEST_COUNTED_H
#define QV_TEST_COUNTED_H

// Counted: a value type that counts its live instances, so container tests
// see every construction and destruction (leaks, double destruction).

#include "core/relocatable.h"

#include <atomic>

struct Counted {
	static std::atomic<int> live;
	int value = 0;

	Counted() { live++; }
	Counted(int p_value) :
			value(p_value) { live++; }
	Counted(const Counted &p_other) :
			value(p_other.value) { live++; }
	Counted &operator=(const Counted &p_other) {
		value = p_other.value;
		return *this;
	}
	~Counted() { live--; }

	bool operator==(const Counted &p_other) const { return value == p_other.value; }
	bool operator<(const Counted &p_other) const { return value < p_other.value; }
};

// Holds no pointer into itself: containers may move it by byte copy.
DECLARE_RELOCATABLE(Counted)

#endif // QV_TEST_COUNTED_H
