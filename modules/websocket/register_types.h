#ifndef QV_WEBSOCKET_REGISTER_TYPES_H
#define QV_WEBSOCKET_REGISTER_TYPES_H

// The WebSocket module: the buffer settings of client and server, the
// create hooks of the peer, client and server, and the script classes.

void register_websocket_types();
void unregister_websocket_types();

#endif // QV_WEBSOCKET_REGISTER_TYPES_H
