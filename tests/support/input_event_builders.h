#ifndef QV_TEST_INPUT_EVENT_BUILDERS_H
#define QV_TEST_INPUT_EVENT_BUILDERS_H

// A fresh input event of a class, held by a Ref, for the input tests.

#include "core/os/input_event.h"

template <class T>
Ref<T> new_event() {
	Ref<T> e;
	e.instance();
	return e;
}

#endif // QV_TEST_INPUT_EVENT_BUILDERS_H
