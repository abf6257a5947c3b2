#ifndef QV_NATIVE_REGISTER_TYPES_H
#define QV_NATIVE_REGISTER_TYPES_H

// Start-up and shut-down of native extensions: the classes, the description
// loader and saver, the call registry, and the singleton libraries listed in
// "qvnative/singletons" (less "qvnative/singletons_disabled").

void register_qvnative_types();
void unregister_qvnative_types();

#endif // QV_NATIVE_REGISTER_TYPES_H
