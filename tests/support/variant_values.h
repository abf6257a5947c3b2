#ifndef QV_TEST_VARIANT_VALUES_H
#define QV_TEST_VARIANT_VALUES_H

// Builds value lists for tests.

#include "core/variant/array.h"
#include "core/variant/variant_types.h"

#include <initializer_list>

// An Array holding p_values in order.
inline Array array_of(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

#endif // QV_TEST_VARIANT_VALUES_H
