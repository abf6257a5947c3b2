#ifndef QV_REGISTER_DRIVER_TYPES_H
#define QV_REGISTER_DRIVER_TYPES_H

// The drivers the core needs before the project loads: the PNG image loader
// (also the decoder behind images made from PNG bytes) and the PNG saver.
// Registered first thing in set-up phase one, unregistered just before the
// core types.

void register_core_driver_types();
void unregister_core_driver_types();

#endif // QV_REGISTER_DRIVER_TYPES_H
