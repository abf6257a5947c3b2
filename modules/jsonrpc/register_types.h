/*
 * Declares the JSON-RPC module's registration function, which has no unregister counterpart here.
 */
#ifndef QV_JSONRPC_REGISTER_TYPES_H
#define QV_JSONRPC_REGISTER_TYPES_H

void register_jsonrpc_types();

#endif // QV_JSONRPC_REGISTER_TYPES_H
