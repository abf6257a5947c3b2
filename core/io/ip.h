#ifndef QV_IP_H
#define QV_IP_H

// STAND-IN until networking is built: the host-name resolver's base with
// its factory. The platform installs the factory; create makes the
// resolver, which becomes the singleton. Nothing resolves yet.

#include "core/object/object.h"

class IP : public Object {
	QVCLASS(IP, Object);

	static inline IP *singleton = nullptr;

protected:
	static inline IP *(*_create)() = nullptr; // the platform's resolver factory

public:
	static IP *get_singleton() { return singleton; }
	// A new resolver, or null (reported) when no factory is installed.
	static IP *create();
	static void set_create_func(IP *(*p_create)()) { _create = p_create; }

	IP();
	~IP() override;
};

#endif // QV_IP_H
