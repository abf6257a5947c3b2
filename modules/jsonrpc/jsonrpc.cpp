#include "modules/jsonrpc/jsonrpc.h"

#include "core/io/json.h"
#include "core/object/class_db.h"

namespace {

// Requests from outside may call any method of the target but these ones
// that every object has, which would leave freed memory in use: "free"
// deletes the target, this dispatcher by default, which the rest of a batch
// and the script holding it still use; "notification" with the pre-delete
// value takes a node out of its parent and frees its children while the
// node itself lives on, torn down, and callers may hold them (no other
// notification frees anything: the rest are answered, the teardown ones
// refusing what is already undone). Nor may a request reach them through
// "call", "callv" or "call_deferred". Detaching a script is allowed: an
// instance whose function is running, the one calling process_string say,
// outlives the detach until that call returns.
bool jsonrpc_frees_memory_in_use(const String &p_method, const Array &p_args) {
	String method = p_method;
	Array args = p_args;
	while (true) {
		if (method == "free") {
			return true;
		}
		// As the call converts it: 1.0 from JSON, "1" and true all send 1.
		if (method == "notification") {
			return args.size() > 0 && int(args[0]) == Object::NOTIFICATION_PREDELETE;
		}
		if ((method == "call" || method == "call_deferred") && args.size() > 0) {
			method = args[0];
			Array rest;
			for (int i = 1; i < args.size(); i++) {
				rest.push_back(args[i]);
			}
			args = rest;
		} else if (method == "callv" && args.size() > 0) {
			method = args[0];
			args = args.size() > 1 && args[1].get_type() == Variant::ARRAY ? Array(args[1]) : Array();
		} else {
			return false;
		}
	}
}

} // namespace

Dictionary JSONRPC::make_response_error(int p_code, const String &p_message, const Variant &p_id) const {
	Dictionary dict;
	dict["jsonrpc"] = "2.0";
	Dictionary err;
	err["code"] = p_code;
	err["message"] = p_message;
	dict["error"] = err;
	dict["id"] = p_id;
	return dict;
}

Dictionary JSONRPC::make_response(const Variant &p_value, const Variant &p_id) {
	Dictionary dict;
	dict["jsonrpc"] = "2.0";
	dict["id"] = p_id;
	dict["result"] = p_value;
	return dict;
}

Dictionary JSONRPC::make_notification(const String &p_method, const Variant &p_params) {
	Dictionary dict;
	dict["jsonrpc"] = "2.0";
	dict["method"] = p_method;
	dict["params"] = p_params;
	return dict;
}

Dictionary JSONRPC::make_request(const String &p_method, const Variant &p_params, const Variant &p_id) {
	Dictionary dict;
	dict["jsonrpc"] = "2.0";
	dict["method"] = p_method;
	dict["params"] = p_params;
	dict["id"] = p_id;
	return dict;
}

Variant JSONRPC::process_action(const Variant &p_action, bool p_process_arr_elements) {
	Variant ret;
	if (p_action.get_type() == Variant::DICTIONARY) {
		const Dictionary dict = p_action;
		String method = dict.get("method", "");
		if (method.begins_with("$/")) {
			return ret;
		}
		Array args;
		if (dict.has("params")) {
			const Variant params = dict.get("params", Variant());
			if (params.get_type() == Variant::ARRAY) {
				args = params;
			} else {
				args.push_back(params);
			}
		}
		Object *object = this;
		const Map<String, ObjectID>::Element *scope = method_scopes.find(method.get_base_dir());
		if (scope) {
			// Looked up anew: an earlier request may have freed it since.
			object = scope->value() != 0 ? ObjectDB::get_instance(scope->value()) : nullptr;
			method = method.get_file();
		}
		Variant id;
		if (dict.has("id")) {
			id = dict.get("id", Variant());
		}
		if (object == nullptr || jsonrpc_frees_memory_in_use(method, args) || !object->has_method(method)) {
			ret = make_response_error(METHOD_NOT_FOUND, "Method not found: " + method, id);
		} else {
			const Variant call_ret = object->callv(method, args);
			if (id.get_type() != Variant::NIL) {
				ret = make_response(call_ret, id);
			}
		}
	} else if (p_action.get_type() == Variant::ARRAY && p_process_arr_elements) {
		const Array arr = p_action;
		if (arr.size() == 0) {
			ret = make_response_error(INVALID_REQUEST, "Invalid Request");
		} else {
			Array arr_ret;
			for (int i = 0; i < arr.size(); i++) {
				arr_ret.push_back(process_action(arr[i]));
			}
			ret = arr_ret;
		}
	} else {
		ret = make_response_error(INVALID_REQUEST, "Invalid Request");
	}
	return ret;
}

String JSONRPC::process_string(const String &p_input) {
	if (p_input == "") {
		return String();
	}
	Variant ret;
	Variant input;
	String err_message;
	int err_line;
	if (JSON::parse(p_input, input, err_message, err_line) != OK) {
		ret = make_response_error(PARSE_ERROR, "Parse error");
	} else {
		ret = process_action(input, true);
	}
	if (ret.get_type() == Variant::NIL) {
		return String();
	}
	return JSON::_print_var(ret, "", 0, true);
}

void JSONRPC::set_scope(const String &p_scope, Object *p_obj) {
	method_scopes[p_scope] = p_obj ? p_obj->get_instance_id() : ObjectID(0);
}

void JSONRPC::_bind_methods() {
	ClassDB::bind_method("set_scope", &JSONRPC::set_scope);
	ClassDB::bind_method("process_action", &JSONRPC::process_action, false);
	ClassDB::bind_method("process_string", &JSONRPC::process_string);
	ClassDB::bind_method("make_request", &JSONRPC::make_request);
	ClassDB::bind_method("make_response", &JSONRPC::make_response);
	ClassDB::bind_method("make_notification", &JSONRPC::make_notification);
	ClassDB::bind_method("make_response_error", &JSONRPC::make_response_error, Variant());

	BIND_CONSTANT(PARSE_ERROR);
	BIND_CONSTANT(INVALID_REQUEST);
	BIND_CONSTANT(METHOD_NOT_FOUND);
	BIND_CONSTANT(INVALID_PARAMS);
	BIND_CONSTANT(INTERNAL_ERROR);
}
