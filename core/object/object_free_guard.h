#ifndef QV_OBJECT_FREE_GUARD_H
#define QV_OBJECT_FREE_GUARD_H

// What "free" asks before it deletes an object: the name under which the
// engine publishes the object as a named singleton, or an empty name.
// Installed by Engine (a layer above) while it exists; null otherwise.
// Such objects are refused: the engine goes on using them.

#include "core/string/string_name.h"

class Object;

extern StringName (*object_engine_singleton_name_func)(const Object *p_object);

#endif // QV_OBJECT_FREE_GUARD_H
