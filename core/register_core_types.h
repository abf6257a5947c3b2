#ifndef QV_REGISTER_CORE_TYPES_H
#define QV_REGISTER_CORE_TYPES_H

// Sets up the core's process-wide state at start-up (after the platform has
// installed its factories) and tears it down at shutdown, in reverse order.

void register_core_types();
void unregister_core_types();

#endif // QV_REGISTER_CORE_TYPES_H
