/*
 * Registers the JSONRPC class with ClassDB; nothing here undoes it.
 */
#include "modules/jsonrpc/register_types.h"

#include "core/object/class_db.h"
#include "modules/jsonrpc/jsonrpc.h"

void register_jsonrpc_types() {
	ClassDB::register_class<JSONRPC>();
}
