/*
 * Lets scripts reach the JSON reader and writer. A parse call runs the reader into local variables
 * and copies its four answers into a new JSONParseResult, which the script reads through the bound
 * getters or properties. A print call goes straight to the writer and returns its text.
 */
#include "core/bind/json_bind.h"

#include "core/io/json.h"
#include "core/object/class_db.h"

void JSONParseResult::_bind_methods() {
	ClassDB::bind_method("get_error", &JSONParseResult::get_error);
	ClassDB::bind_method("get_error_string", &JSONParseResult::get_error_string);
	ClassDB::bind_method("get_error_line", &JSONParseResult::get_error_line);
	ClassDB::bind_method("get_result", &JSONParseResult::get_result);
	ClassDB::bind_method("set_error", &JSONParseResult::set_error);
	ClassDB::bind_method("set_error_string", &JSONParseResult::set_error_string);
	ClassDB::bind_method("set_error_line", &JSONParseResult::set_error_line);
	ClassDB::bind_method("set_result", &JSONParseResult::set_result);

	// The usage bits of an error code and of a value of any type.
	const uint32_t usage_class_is_enum = 1 << 18;
	const uint32_t usage_nil_is_variant = 1 << 19;
	// Properties name their setter and getter by string, so these names need to match the ones
	// bound above.
	ClassDB::add_property("JSONParseResult", PropertyInfo(Variant::OBJECT, "error", PROPERTY_HINT_NONE, "Error", usage_class_is_enum), "set_error", "get_error");
	ClassDB::add_property("JSONParseResult", PropertyInfo(Variant::STRING, "error_string"), "set_error_string", "get_error_string");
	ClassDB::add_property("JSONParseResult", PropertyInfo(Variant::INT, "error_line"), "set_error_line", "get_error_line");
	ClassDB::add_property("JSONParseResult", PropertyInfo(Variant::NIL, "result", PROPERTY_HINT_NONE, "", usage_nil_is_variant), "set_result", "get_result");
}

_JSON::_JSON() {
	if (!singleton) {
		singleton = this;
	}
}

_JSON::~_JSON() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

String _JSON::print(const Variant &p_value, const String &p_indent, bool p_sort_keys) {
	return JSON::_print_var(p_value, p_indent, 0, p_sort_keys);
}

Ref<JSONParseResult> _JSON::parse(const String &p_json) {
	Variant value;
	String message;
	int line = -1;
	const Error err = JSON::parse(p_json, value, message, line);
	Ref<JSONParseResult> result;
	result.instance();
	result->set_error(err);
	result->set_error_string(message);
	result->set_error_line(line);
	result->set_result(value);
	if (err != OK) {
		ERR_PRINT(vformat("Error parsing JSON at line %s: %s", line, message));
	}
	return result;
}

void _JSON::_bind_methods() {
	// The trailing values are the defaults of the last two arguments, the same as in the header:
	// print(value) alone gives no indent and unsorted keys.
	ClassDB::bind_method("print", &_JSON::print, "", false);
	ClassDB::bind_method("parse", &_JSON::parse);
}
