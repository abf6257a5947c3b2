#ifndef QV_TEST_VALUES_H
#define QV_TEST_VALUES_H

// Value types for the container tests: Counted counts its live instances,
// so tests see every construction and destruction (leaks, double
// destruction); Tagged orders by its key alone and carries a tag that '<'
// ignores, so tests see which of two equal values a container kept.

#include "core/base/relocatable.h"

#include <atomic>

struct Counted {
	static std::atomic<int> live;
	int value = -1; // -1 marks a default-constructed value

	Counted() { live++; }
	Counted(int p_value) :
			value(p_value) { live++; }
	Counted(const Counted &p_other) :
			value(p_other.value) { live++; }
	Counted &operator=(const Counted &p_other) {
		value = p_other.value;
		return *this;
	}
	~Counted() {
		value = -999; // a read after destruction shows up as this value
		live--;
	}

	bool operator==(const Counted &p_other) const { return value == p_other.value; }
	bool operator<(const Counted &p_other) const { return value < p_other.value; }
};

struct Tagged {
	int k;
	int tag;
	bool operator<(const Tagged &p_o) const { return k < p_o.k; }
};

// Holds no pointer into itself: containers may move it by byte copy.
DECLARE_RELOCATABLE(Counted)

#endif // QV_TEST_VALUES_H
