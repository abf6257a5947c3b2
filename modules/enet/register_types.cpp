/*
 * Starts ENet before registering the peer class with ClassDB, and stops it again.
 */
#include "modules/enet/register_types.h"

#include "core/object/class_db.h"
#include "modules/enet/networked_multiplayer_enet.h"

void register_enet_types() {
	enet_initialize();
	ClassDB::register_class<NetworkedMultiplayerENet>();
}

void unregister_enet_types() {
	enet_deinitialize();
}
