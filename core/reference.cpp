#include "core/reference.h"

bool Reference::reference() {
	uint32_t c = refcount.load(std::memory_order_relaxed);
	do {
		if (c == 0) {
			return false; // being released on another thread: do not revive
		}
	} while (!refcount.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel, std::memory_order_relaxed));
	return true;
}

bool Reference::unreference() {
	return refcount.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

bool Reference::init_ref() {
	if (!reference()) {
		return false;
	}
	uint32_t expected = 1;
	// Only the first holder gives back the construction count.
	if (refcount_init.compare_exchange_strong(expected, 0, std::memory_order_acq_rel)) {
		unreference();
	}
	return true;
}

Reference::Reference() :
		refcount(1),
		refcount_init(1) {}

Reference::~Reference() {}
