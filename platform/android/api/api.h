#ifndef QV_ANDROID_API_H
#define QV_ANDROID_API_H

// Registers the Java bridge classes and the JavaClassWrapper engine
// singleton, and deletes that singleton again at clean-up. Main thread,
// during start-up and clean-up.

void register_android_api();
void unregister_android_api();

#endif // QV_ANDROID_API_H
