#ifndef QV_JAVASCRIPT_API_H
#define QV_JAVASCRIPT_API_H

// Registers the JavaScript bridge class and its engine singleton, and
// deletes that singleton again at clean-up. Main thread, during start-up
// and clean-up.

void register_javascript_api();
void unregister_javascript_api();

#endif // QV_JAVASCRIPT_API_H
