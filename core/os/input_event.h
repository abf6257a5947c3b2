#ifndef QV_INPUT_EVENT_H
#define QV_INPUT_EVENT_H

// STAND-IN until the input events are built: the base class the main loop
// receives events as. The input event family replaces this file.

#include "core/object/resource.h"

class InputEvent : public Resource {
	QVCLASS(InputEvent, Resource);
};

#endif // QV_INPUT_EVENT_H
