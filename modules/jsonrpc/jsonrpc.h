#ifndef QV_JSONRPC_H
#define QV_JSONRPC_H

// JSONRPC: builds JSON-RPC 2.0 messages as dictionaries and dispatches an
// incoming action (a parsed value or JSON text) to a method of this object,
// or of the object registered for the method name's "scope/" prefix. It
// opens no transport. The scopes are not owned but held by instance id: a
// request may still free a registered node later (its "queue_free"), and a
// scope whose object is gone answers as one set to null.
//
// Actions come from outside: of the methods every object inherits, those
// that would free memory still in use ("free", the pre-delete
// "notification", and the calls that reach them) are never dispatched
// (through them a request could delete the target, this dispatcher by
// default, in the middle of a batch); they answer as methods that do not
// exist.

#include "core/object/object.h"
#include "core/variant/variant.h"
#include "core/templates/map.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"

class JSONRPC : public Object {
	QVCLASS(JSONRPC, Object);

	Map<String, ObjectID> method_scopes; // 0 for a null entry, which stays

protected:
	static void _bind_methods();

public:
	enum ErrorCode {
		PARSE_ERROR = -32700,
		INVALID_REQUEST = -32600,
		METHOD_NOT_FOUND = -32601,
		INVALID_PARAMS = -32602,
		INTERNAL_ERROR = -32603,
	};

	Dictionary make_response_error(int p_code, const String &p_message, const Variant &p_id = Variant()) const;
	Dictionary make_response(const Variant &p_value, const Variant &p_id);
	Dictionary make_notification(const String &p_method, const Variant &p_params);
	Dictionary make_request(const String &p_method, const Variant &p_params, const Variant &p_id);

	Variant process_action(const Variant &p_action, bool p_process_arr_elements = false);
	String process_string(const String &p_input);

	void set_scope(const String &p_scope, Object *p_obj);
};

#endif // QV_JSONRPC_H
