#ifndef QV_REGISTER_MODULE_TYPES_H
#define QV_REGISTER_MODULE_TYPES_H

// The optional modules' classes, formats and singletons: registered by
// set-up phase two after the scene types, unregistered by the shutdown.

void register_module_types();
void unregister_module_types();

#endif // QV_REGISTER_MODULE_TYPES_H
