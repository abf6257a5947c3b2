#ifndef QV_ENET_REGISTER_TYPES_H
#define QV_ENET_REGISTER_TYPES_H

// Registers the ENet multiplayer peer.
void register_enet_types();
void unregister_enet_types();

#endif // QV_ENET_REGISTER_TYPES_H
