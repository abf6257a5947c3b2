#include "core/reference.h"

#include "core/variant.h"

bool Reference::reference() {
	return refcount.ref(); // never revives an object being released on another thread
}

bool Reference::unreference() {
	return refcount.unref();
}

bool Reference::init_ref() {
	if (!reference()) {
		return false;
	}
	// Only the first holder gives back the construction count.
	if (refcount_init.get() == 1 && refcount_init.unref()) {
		unreference();
	}
	return true;
}

Reference::Reference() {
	refcount.init(1);
	refcount_init.init(1);
}

Reference::~Reference() {}

Reference *_take_variant_reference(const Variant &p_variant) {
	const RefPtr counted = p_variant; // empty unless the value holds a reference
	Reference *held = counted.get();
	if (held) {
		held->reference(); // cannot meet 0: counted holds a count until it goes
	}
	return held;
}
