#ifndef QV_HASHING_CONTEXT_H
#define QV_HASHING_CONTEXT_H

// STAND-IN until the crypto classes are built: the streaming hash context,
// registered with no behaviour.

#include "core/object/reference.h"

class HashingContext : public Reference {
	QVCLASS(HashingContext, Reference);
};

#endif // QV_HASHING_CONTEXT_H
