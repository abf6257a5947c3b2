#ifndef QV_CORE_BIND_H
#define QV_CORE_BIND_H

// STAND-IN until the script-facing core singletons are built: the wrapper
// classes through which scripts reach the loaders, the OS, the Engine, the
// class registry, geometry, encodings and JSON, and the file, directory,
// thread and lock classes scripts create. They are registered with no
// behaviour. Each singleton wrapper's constructor stores the new object in
// its class's singleton pointer (the class registry's wrapper has none);
// the destructor clears it. Made and deleted by core type registration.

#include "core/object/reference.h"

class _ResourceLoader : public Object {
	QVCLASS(_ResourceLoader, Object);

public:
	static inline _ResourceLoader *singleton = nullptr;

	_ResourceLoader() { singleton = this; }
	~_ResourceLoader() override {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

class _ResourceSaver : public Object {
	QVCLASS(_ResourceSaver, Object);

public:
	static inline _ResourceSaver *singleton = nullptr;

	_ResourceSaver() { singleton = this; }
	~_ResourceSaver() override {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

class _OS : public Object {
	QVCLASS(_OS, Object);

public:
	static inline _OS *singleton = nullptr;

	_OS() { singleton = this; }
	~_OS() override {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

class _Geometry : public Object {
	QVCLASS(_Geometry, Object);

public:
	static inline _Geometry *singleton = nullptr;

	_Geometry() { singleton = this; }
	~_Geometry() override {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

class _Marshalls : public Object {
	QVCLASS(_Marshalls, Object);

public:
	static inline _Marshalls *singleton = nullptr;

	_Marshalls() { singleton = this; }
	~_Marshalls() override {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

class _Engine : public Object {
	QVCLASS(_Engine, Object);

public:
	static inline _Engine *singleton = nullptr;

	_Engine() { singleton = this; }
	~_Engine() override {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

class _JSON : public Object {
	QVCLASS(_JSON, Object);

public:
	static inline _JSON *singleton = nullptr;

	_JSON() { singleton = this; }
	~_JSON() override {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

class _ClassDB : public Object {
	QVCLASS(_ClassDB, Object);
};

class _File : public Reference {
	QVCLASS(_File, Reference);
};

class _Directory : public Reference {
	QVCLASS(_Directory, Reference);
};

class _Mutex : public Reference {
	QVCLASS(_Mutex, Reference);
};

class _Semaphore : public Reference {
	QVCLASS(_Semaphore, Reference);
};

class _Thread : public Reference {
	QVCLASS(_Thread, Reference);
};

class JSONParseResult : public Reference {
	QVCLASS(JSONParseResult, Reference);
};

#endif // QV_CORE_BIND_H
