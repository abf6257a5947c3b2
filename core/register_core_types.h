#ifndef QV_REGISTER_CORE_TYPES_H
#define QV_REGISTER_CORE_TYPES_H

// Brings the engine core up and takes it down again. Each entry runs once
// per process on the main thread, in this order (the failure path of
// start-up skips the second):
//  - register_core_types: after the platform installed its factories and
//    before any object, name or pooled array exists. Creates the core's
//    shared locks and tables, installs the core resource formats,
//    registers the core classes in a fixed order (a class registers its
//    unknown ancestors first, and resource extensions go to the first class
//    that asks), makes the host-name resolver and the objects behind the
//    script-visible core singletons.
//  - register_core_singletons: registers the singleton classes and
//    publishes the named singletons through Engine (when one exists).
//  - unregister_core_types: after every other engine thread is joined;
//    tears everything down in a fixed order and reports what is still
//    alive at exit. Nothing of the core may be used afterwards.

void register_core_types();
void register_core_singletons();
void unregister_core_types();

#endif // QV_REGISTER_CORE_TYPES_H
