#ifndef QV_CORE_BIND_H
#define QV_CORE_BIND_H

// STAND-IN until the script-facing core singletons are built: the wrapper
// classes through which scripts reach the loaders, the OS, the Engine, the
// class registry, geometry and JSON, and the file, directory, thread and
// lock classes scripts create. They are registered with no behaviour (the
// Base64 singleton, _Marshalls, is real: marshalls_bind.h). Each singleton wrapper's constructor stores the new object in
// its class's singleton pointer (the class registry's wrapper has none);
// the destructor clears it. Made and deleted by core type registration.

#include "core/bind/marshalls_bind.h"
#include "core/object/reference.h"

// A wrapper class whose first instance becomes its singleton; one made
// later by name (scripts, object values in files) leaves it alone.
#define QV_SINGLETON_WRAPPER(m_class)                \
	class m_class : public Object {                  \
		QVCLASS(m_class, Object);                    \
                                                     \
	public:                                          \
		static inline m_class *singleton = nullptr;  \
                                                     \
		m_class() {                                  \
			if (!singleton) {                        \
				singleton = this;                    \
			}                                        \
		}                                            \
		~m_class() override {                        \
			if (singleton == this) {                 \
				singleton = nullptr;                 \
			}                                        \
		}                                            \
	};

QV_SINGLETON_WRAPPER(_ResourceLoader)
QV_SINGLETON_WRAPPER(_ResourceSaver)
QV_SINGLETON_WRAPPER(_OS)
QV_SINGLETON_WRAPPER(_Geometry)
QV_SINGLETON_WRAPPER(_Engine)
QV_SINGLETON_WRAPPER(_JSON)

class _ClassDB : public Object {
	QVCLASS(_ClassDB, Object);
};

// Classes scripts create.
#define QV_REFERENCE_STAND_IN(m_class)   \
	class m_class : public Reference {   \
		QVCLASS(m_class, Reference);     \
	};

QV_REFERENCE_STAND_IN(_File)
QV_REFERENCE_STAND_IN(_Directory)
QV_REFERENCE_STAND_IN(_Mutex)
QV_REFERENCE_STAND_IN(_Semaphore)
QV_REFERENCE_STAND_IN(_Thread)
QV_REFERENCE_STAND_IN(JSONParseResult)

#endif // QV_CORE_BIND_H
