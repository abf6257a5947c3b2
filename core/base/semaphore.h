#ifndef QV_SEMAPHORE_H
#define QV_SEMAPHORE_H

// Semaphore: a counting semaphore (count 0 at creation) made by the
// platform's factory.

#include "core/base/typedefs.h"

class Semaphore {
protected:
	static Semaphore *(*create_func)();

public:
	// Blocks while the count is 0, then takes one.
	virtual Error wait() = 0;
	// Adds one to the count and wakes one waiter.
	virtual Error post() = 0;
	// The current count.
	virtual int get() const = 0;

	// A new semaphore from the registered factory, or null (reported) without one.
	static Semaphore *create();

	virtual ~Semaphore();
};

#endif // QV_SEMAPHORE_H
