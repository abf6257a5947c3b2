#ifndef QV_UPNP_REGISTER_TYPES_H
#define QV_UPNP_REGISTER_TYPES_H

// Registers UPNP and UPNPDevice; nothing to undo at shutdown.
void register_upnp_types();
void unregister_upnp_types();

#endif // QV_UPNP_REGISTER_TYPES_H
