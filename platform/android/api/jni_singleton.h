#ifndef QV_JNI_SINGLETON_H
#define QV_JNI_SINGLETON_H

// JNISingleton: a mobile platform's Java singleton, as scripts name the
// class. Here it is a plain object: calls on it are handled as on any
// object without a script.

#include "core/object/object.h"

class JNISingleton : public Object {
	QVCLASS(JNISingleton, Object);
};

#endif // QV_JNI_SINGLETON_H
