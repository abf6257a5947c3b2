#ifndef QV_JSON_BIND_H
#define QV_JSON_BIND_H

// _JSON: the script singleton "JSON": prints values as JSON text and parses
// JSON text into a JSONParseResult, which carries the reader's error code,
// message, 0-based line and the value. A failed parse is also reported, so
// it shows in the log when the script ignores the result. No state.
//
// The first instance is the singleton until it is destroyed; instances made
// later by name leave the pointer alone.
// register_core_singletons reads the pointer after the project's settings
// are loaded, and a settings value can make an instance by name and free it
// before then; a pointer moved to that instance would publish a freed object.

#include "core/object/reference.h"
#include "core/variant/variant.h"

class JSONParseResult : public Reference {
	QVCLASS(JSONParseResult, Reference);

	Error error = OK; // the reader's code; OK for a result not made by parse
	String error_string; // the reader's message; empty after a success
	int error_line = -1; // the 0-based line the reader reached
	Variant result; // the value; null after a failure

protected:
	static void _bind_methods();

public:
	void set_error(Error p_error) { error = p_error; }
	Error get_error() const { return error; }
	void set_error_string(const String &p_error_string) { error_string = p_error_string; }
	String get_error_string() const { return error_string; }
	void set_error_line(int p_error_line) { error_line = p_error_line; }
	int get_error_line() const { return error_line; }
	void set_result(const Variant &p_result) { result = p_result; }
	Variant get_result() const { return result; }
};

class _JSON : public Object {
	QVCLASS(_JSON, Object);

protected:
	static void _bind_methods();

public:
	static inline _JSON *singleton = nullptr; // the start-up instance while it lives
	static _JSON *get_singleton() { return singleton; }

	String print(const Variant &p_value, const String &p_indent = "", bool p_sort_keys = false);
	// Never null, on failure too.
	Ref<JSONParseResult> parse(const String &p_json);

	_JSON();
	~_JSON() override;
};

#endif // QV_JSON_BIND_H
