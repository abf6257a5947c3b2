#ifndef QV_CORE_BIND_H
#define QV_CORE_BIND_H

// The script-facing wrappers of the core services: the singletons OS,
// Engine, ClassDB, ResourceLoader, ResourceSaver, Geometry, Marshalls and
// JSON, and the classes scripts create: File, Directory, Thread, Mutex,
// Semaphore and JSONParseResult. Core type registration makes one instance
// of each singleton class and frees them at shutdown.

#include "core/bind/class_db_bind.h"
#include "core/bind/directory_bind.h"
#include "core/bind/engine_bind.h"
#include "core/bind/file_bind.h"
#include "core/bind/geometry_bind.h"
#include "core/bind/json_bind.h"
#include "core/bind/marshalls_bind.h"
#include "core/bind/os_bind.h"
#include "core/bind/resource_bind.h"
#include "core/bind/thread_bind.h"

#endif // QV_CORE_BIND_H
