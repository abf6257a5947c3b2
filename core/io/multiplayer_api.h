#ifndef QV_MULTIPLAYER_API_H
#define QV_MULTIPLAYER_API_H

// STAND-IN until networking is built: the high-level multiplayer API,
// registered with no behaviour.

#include "core/object/reference.h"

class MultiplayerAPI : public Reference {
	QVCLASS(MultiplayerAPI, Reference);
};

#endif // QV_MULTIPLAYER_API_H
