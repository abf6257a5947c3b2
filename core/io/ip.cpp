#include "core/io/ip.h"

IP *IP::create() {
	ERR_FAIL_COND_V(!_create, NULL);
	return _create();
}

IP::IP() {
	singleton = this;
}

IP::~IP() {
	if (singleton == this) {
		singleton = nullptr;
	}
}
