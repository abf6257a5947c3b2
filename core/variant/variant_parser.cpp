// The value reader: values, then tags and assignments, over the tokens of
// VariantTokenizer.

#include "core/variant/variant_parser.h"

#include "core/object/class_db.h"
#include "core/variant/variant_slot.h"
#include "core/variant/variant_types.h"

#include <cmath>

namespace {

VariantParser::ResourcePathLoader resource_path_loader = nullptr; // set by the io layer at registration

typedef VariantParser::Token Token;

// One reading: the stream, the caller's line counter and error text, and
// the caller's resolvers and permissions.
struct Reader {
	VariantParser::Stream *stream;
	int &line;
	String &err;
	VariantParser::ResourceParser *res_parser;
	// Inside an object being dropped (ResourceParser::drop_script_objects):
	// its text is read through, and no Object() in it makes anything.
	bool dropping = false;

	Error token(Token &r_token) { return VariantParser::get_token(stream, r_token, line, err); }
	// Sets the error text; gives p_err.
	Error fail(const String &p_text, Error p_err = ERR_PARSE_ERROR) {
		err = p_text;
		return p_err;
	}
	// Reads one token and fails with p_text (replacing the tokenizer's own text) unless it is of p_kind.
	Error expect(Token &token, VariantParser::TokenKind p_kind, const char *p_text) {
		this->token(token);
		return token.kind == p_kind ? OK : fail(p_text);
	}

	// "(" and one token of p_kind, left in token (p_text when it is of another kind).
	Error open_argument(Token &token, VariantParser::TokenKind p_kind, const char *p_text) {
		if (expect(token, VariantParser::TOKEN_PAREN_OPEN, "Expected '('")) {
			return ERR_PARSE_ERROR;
		}
		return expect(token, p_kind, p_text);
	}

	Error value(Token &token, Variant &r_value, int p_depth);
	template <class C>
	Error nested(Variant &r_value, int p_depth, Error (Reader::*p_read)(C &, int));
	Error next_value(Token &token, Variant &r_value, int p_depth);
	Error array(Array &r_array, int p_depth);
	Error dictionary(Dictionary &r_dict, int p_depth);
	// The shape of a list of "key: value" entries: its closing token and its error texts.
	struct EntryForm {
		VariantParser::TokenKind close;
		const char *eof_text;
		const char *comma_text;
	};
	template <class K, class S>
	Error entries(Token &token, const EntryForm &p_form, int p_value_depth, K p_key, S p_store);
	Error expect_colon(Token &token);
	template <class T>
	Error construct_args(Vector<T> &r_args, bool p_float_words = true);

	// The values that start with an identifier; p_kind tells apart the names a reader serves.
	Error named_value(const String &p_id, Token &token, Variant &r_value, int p_depth);
	Error node_path(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	Error rid(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	Error object(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	Error object_properties(Object *p_obj, Token &token, int p_depth);
	Error resource(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	Error int_pool(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	Error real_pool(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	Error string_pool(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	Error math_value(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	Error input_event(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);
	// The arguments of one input event kind after its word, through the ')'.
	Error key_event(Object *p_event, Token &token);
	Error button_event(Object *p_event, Token &token);
	Error axis_event(Object *p_event, Token &token);
};

typedef Error (Reader::*NamedReader)(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth);

// The names a value may start with, and who reads the rest: p_kind is the
// value type to make, or the resolver to ask.
struct NamedForm {
	const char *name;
	NamedReader read;
	int kind;
};

enum ResourceKind {
	RESOURCE_PATH,
	RESOURCE_SUB,
	RESOURCE_EXT,
};

const NamedForm named_forms[] = {
	{ "NodePath", &Reader::node_path, Variant::NODE_PATH },
	{ "RID", &Reader::rid, Variant::_RID },
	{ "Object", &Reader::object, Variant::OBJECT },
	{ "Resource", &Reader::resource, RESOURCE_PATH },
	{ "SubResource", &Reader::resource, RESOURCE_SUB },
	{ "ExtResource", &Reader::resource, RESOURCE_EXT },
	{ "PoolByteArray", &Reader::int_pool, Variant::POOL_BYTE_ARRAY },
	{ "ByteArray", &Reader::int_pool, Variant::POOL_BYTE_ARRAY },
	{ "PoolIntArray", &Reader::int_pool, Variant::POOL_INT_ARRAY },
	{ "IntArray", &Reader::int_pool, Variant::POOL_INT_ARRAY },
	{ "PoolRealArray", &Reader::real_pool, Variant::POOL_REAL_ARRAY },
	{ "FloatArray", &Reader::real_pool, Variant::POOL_REAL_ARRAY },
	{ "PoolVector2Array", &Reader::real_pool, Variant::POOL_VECTOR2_ARRAY },
	{ "Vector2Array", &Reader::real_pool, Variant::POOL_VECTOR2_ARRAY },
	{ "PoolVector3Array", &Reader::real_pool, Variant::POOL_VECTOR3_ARRAY },
	{ "Vector3Array", &Reader::real_pool, Variant::POOL_VECTOR3_ARRAY },
	{ "PoolColorArray", &Reader::real_pool, Variant::POOL_COLOR_ARRAY },
	{ "ColorArray", &Reader::real_pool, Variant::POOL_COLOR_ARRAY },
	{ "PoolStringArray", &Reader::string_pool, Variant::POOL_STRING_ARRAY },
	{ "StringArray", &Reader::string_pool, Variant::POOL_STRING_ARRAY },
	{ "Vector2", &Reader::math_value, Variant::VECTOR2 },
	{ "Rect2", &Reader::math_value, Variant::RECT2 },
	{ "Vector3", &Reader::math_value, Variant::VECTOR3 },
	{ "Transform2D", &Reader::math_value, Variant::TRANSFORM2D },
	{ "Matrix32", &Reader::math_value, Variant::TRANSFORM2D },
	{ "Plane", &Reader::math_value, Variant::PLANE },
	{ "Quat", &Reader::math_value, Variant::QUAT },
	{ "AABB", &Reader::math_value, Variant::AABB },
	{ "Rect3", &Reader::math_value, Variant::AABB },
	{ "Basis", &Reader::math_value, Variant::BASIS },
	{ "Matrix3", &Reader::math_value, Variant::BASIS },
	{ "Transform", &Reader::math_value, Variant::TRANSFORM },
	{ "Color", &Reader::math_value, Variant::COLOR },
	{ "InputEvent", &Reader::input_event, Variant::OBJECT },
};

Error Reader::next_value(Token &token, Variant &r_value, int p_depth) {
	Error e = this->token(token);
	if (e != OK) {
		return e;
	}
	return value(token, r_value, p_depth);
}

// A container read by p_read one level deeper, refused past MAX_NESTING.
template <class C>
Error Reader::nested(Variant &r_value, int p_depth, Error (Reader::*p_read)(C &, int)) {
	if (p_depth >= VariantParser::MAX_NESTING) {
		return fail("Too deeply nested value");
	}
	C container;
	Error e = (this->*p_read)(container, p_depth + 1);
	if (e) {
		return e;
	}
	r_value = container;
	return OK;
}

// A number token, or the words the writer uses for infinite and undefined
// components ("inf", "nan"; their negatives come as numbers). The writer puts
// them inside constructors ("Vector2( inf, -inf )"): refusing them here would
// make a saved scene or resource holding such a value fail to load.
static bool _number_of(const Token &p_token, Variant &r_value) {
	if (p_token.kind == VariantParser::TOKEN_NUMBER) {
		r_value = p_token.value;
		return true;
	}
	if (p_token.kind != VariantParser::TOKEN_IDENTIFIER) {
		return false;
	}
	const String word = p_token.value;
	if (word == "inf") {
		r_value = (double)INFINITY;
	} else if (word == "nan") {
		r_value = (double)NAN;
	} else {
		return false;
	}
	return true;
}

Error Reader::value(Token &token, Variant &r_value, int p_depth) {
	switch (token.kind) {
		case VariantParser::TOKEN_CURLY_OPEN:
			return nested(r_value, p_depth, &Reader::dictionary);
		case VariantParser::TOKEN_BRACKET_OPEN:
			return nested(r_value, p_depth, &Reader::array);
		case VariantParser::TOKEN_IDENTIFIER:
			return named_value(token.value, token, r_value, p_depth);
		case VariantParser::TOKEN_NUMBER:
		case VariantParser::TOKEN_STRING:
		case VariantParser::TOKEN_COLOR:
			r_value = token.value;
			return OK;
		default:
			return fail("Expected value, got " + String(VariantParser::tk_name[token.kind]) + ".");
	}
}

Error Reader::named_value(const String &p_id, Token &token, Variant &r_value, int p_depth) {
	if (p_id == "true") {
		r_value = true;
	} else if (p_id == "false") {
		r_value = false;
	} else if (p_id == "null" || p_id == "nil") {
		r_value = Variant();
	} else if (_number_of(token, r_value)) {
	} else {
		for (const NamedForm &form : named_forms) {
			if (p_id == form.name) {
				return (this->*form.read)(p_id, form.kind, token, r_value, p_depth);
			}
		}
		return fail("Unexpected identifier: '" + p_id + "'.");
	}
	return OK;
}

// NodePath("path")
Error Reader::node_path(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	if (open_argument(token, VariantParser::TOKEN_STRING, "Expected string as argument for NodePath()")) {
		return ERR_PARSE_ERROR;
	}
	r_value = NodePath(String(token.value));
	return expect(token, VariantParser::TOKEN_PAREN_CLOSE, "Expected ')'");
}

// RID(number): read as the number.
Error Reader::rid(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	if (open_argument(token, VariantParser::TOKEN_NUMBER, "Expected number as argument")) {
		return ERR_PARSE_ERROR;
	}
	r_value = token.value;
	return expect(token, VariantParser::TOKEN_PAREN_CLOSE, "Expected ')'");
}

// Object(Class, "property": value, ...), for callers that allow it.
Error Reader::object(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	if (open_argument(token, VariantParser::TOKEN_IDENTIFIER, "Expected identifier with type of object")) {
		return ERR_PARSE_ERROR;
	}
	String type = token.value;
	// Text may come from anyone (str2var): creating instances of named
	// classes is for callers that take objects and say so.
	if (!res_parser || !res_parser->allow_objects) {
		return fail("Object() values are not allowed in this text: " + type, ERR_UNAUTHORIZED);
	}
	if (res_parser->counted_objects_only && ClassDB::class_exists(type) && !ClassDB::is_parent_class(type, "Reference")) {
		return fail("Object() values of classes that are not counted references are not allowed in this text: " + type, ERR_UNAUTHORIZED);
	}
	if (res_parser->object_class_check && !res_parser->object_class_check(res_parser->user_data, type, err)) {
		return ERR_UNAUTHORIZED;
	}
	if (p_depth >= VariantParser::MAX_NESTING) {
		return fail("Too deeply nested value");
	}
	// A script from such text would be code from outside, run once the
	// value is used; it reads as null, and so does every object named in
	// its text: made and dropped with it, a plain one would be nobody's.
	if (dropping || (res_parser->drop_script_objects && VariantParser::makes_script(type))) {
		const bool outer = dropping;
		dropping = true;
		const Error e = object_properties(nullptr, token, p_depth);
		dropping = outer;
		r_value = Variant();
		return e;
	}

	Object *obj = ClassDB::instance(type);
	if (!obj) {
		return fail("Can't instance Object() of type: " + type);
	}

	// A reference-counted instance is held from the start, so every
	// failure below releases it; a plain one is deleted by hand.
	Ref<Reference> ref(Object::cast_to<Reference>(obj));
	// Code never comes from data (see object_properties), nor through a
	// resource whose stored form carries it: a packed scene's scripts.
	Resource *res = Object::cast_to<Resource>(obj);
	if (res) {
		res->set_read_in_safe_mode(true);
	}
	Error e = object_properties(obj, token, p_depth);
	if (e != OK) {
		if (ref.is_null()) {
			memdelete(obj);
		}
		return e;
	}
	if (ref.is_valid()) {
		r_value = ref;
	} else {
		r_value = obj;
	}
	return OK;
}

// The properties of an Object() value after its class, through the ')';
// read through and set nowhere without p_obj.
Error Reader::object_properties(Object *p_obj, Token &token, int p_depth) {
	this->token(token);
	if (token.kind != VariantParser::TOKEN_COMMA) {
		return fail("Expected ',' after object type");
	}
	String key;
	EntryForm form = { VariantParser::TOKEN_PAREN_CLOSE, "Unexpected End of File while parsing Object()", "Expected ',' or ')'" };
	return entries(
			token, form, p_depth + 1,
			[&](Token &p_key) {
				if (p_key.kind != VariantParser::TOKEN_STRING) {
					return fail("Expected property name as string");
				}
				key = p_key.value;
				return OK;
			},
			[&](const Variant &p_value) {
				// Code never comes from data: a "script" entry is dropped. Nor
				// does a resource's path: one set here would place the object in
				// the resource cache, where a later load of that path takes it.
				// Text the caller trusts with scripts (a file of the game's own,
				// which names any class and script anyway) sets both.
				if (p_obj && (res_parser->allow_scripts || (key != "script" && key != "resource_path"))) {
					p_obj->set(key, p_value);
				}
			});
}

// Resource(...), SubResource(...), ExtResource(...): the caller's resolver
// reads the rest; without one, a path that nothing may load.
Error Reader::resource(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	if (expect(token, VariantParser::TOKEN_PAREN_OPEN, "Expected '('")) {
		return ERR_PARSE_ERROR;
	}
	VariantParser::ResolveResourceFunc func = nullptr;
	if (res_parser) {
		func = p_kind == RESOURCE_PATH ? res_parser->resource_func : (p_kind == RESOURCE_SUB ? res_parser->sub_resource_func : res_parser->ext_resource_func);
	}
	if (func) {
		RES res;
		Error e = func(res_parser->user_data, stream, res, line, err);
		if (e) {
			return e;
		}
		r_value = res;
		return OK;
	}
	if (expect(token, VariantParser::TOKEN_STRING, "Expected string as argument for Resource().")) {
		return ERR_PARSE_ERROR;
	}
	String path = token.value;
	// Loading any path named by the text (scripts, native libraries, files
	// outside the project) is for callers that trust their text and say so.
	if (!res_parser || !res_parser->allow_resource_loading) {
		return fail("Loading resources by path is not allowed in this text: '" + path + "'.", ERR_UNAUTHORIZED);
	}
	if (res_parser->resource_path_check && !res_parser->resource_path_check(res_parser->user_data, path, err)) {
		return ERR_UNAUTHORIZED;
	}
	RES res = resource_path_loader ? resource_path_loader(path) : RES();
	if (res.is_null()) {
		return fail("Can't load resource at path: '" + path + "'.");
	}
	if (expect(token, VariantParser::TOKEN_PAREN_CLOSE, "Expected ')'")) {
		return ERR_PARSE_ERROR;
	}
	r_value = res;
	return OK;
}

// "( n, n, ... )" of numbers (an empty list is "( )"); the tokenizer's own
// errors are not passed on. The words for infinite and undefined floats
// count only where floats are read: integer lists are written in digits.
template <class T>
Error Reader::construct_args(Vector<T> &r_args, bool p_float_words) {
	Token token;
	this->token(token);
	if (token.kind != VariantParser::TOKEN_PAREN_OPEN) {
		return fail("Expected '(' in constructor");
	}
	bool first = true;
	while (true) {
		if (!first) {
			this->token(token);
			if (token.kind == VariantParser::TOKEN_PAREN_CLOSE) {
				break;
			} else if (token.kind != VariantParser::TOKEN_COMMA) {
				return fail("Expected ',' or ')' in constructor");
			}
		}
		this->token(token);
		if (first && token.kind == VariantParser::TOKEN_PAREN_CLOSE) {
			break;
		}
		Variant number;
		if (p_float_words ? !_number_of(token, number) : token.kind != VariantParser::TOKEN_NUMBER) {
			return fail("Expected float in constructor");
		}
		if (!p_float_words) {
			// "-inf" and "-nan" come as one number, where an integer list
			// has a lone '-' (0) and then a word; a number past the
			// floats (digits that overflow) has no integer either.
			if (token.value.get_type() == Variant::REAL && !std::isfinite(double(token.value))) {
				return fail("Expected ',' or ')' in constructor");
			}
			number = token.value;
		}
		// A refused argument (reported) fails the value: a list with that
		// one left out would be read as another value.
		if (r_args.push_back(number)) {
			return ERR_OUT_OF_MEMORY;
		}
		first = false;
	}
	return OK;
}

// A pool array of E of p_count elements, element i from p_item(i), in
// r_value; ERR_OUT_OF_MEMORY (reported) when its room is refused, r_value
// then untouched.
template <class E, class F>
static Error _pool_of(int p_count, F p_item, Variant &r_value) {
	PoolVector<E> arr;
	ERR_FAIL_COND_V(arr.resize(p_count) != OK, ERR_OUT_OF_MEMORY);
	{
		typename PoolVector<E>::Write w = arr.write();
		for (int i = 0; i < p_count; i++) {
			w[i] = p_item(i);
		}
	}
	r_value = arr;
	return OK;
}

// PoolByteArray(...) and PoolIntArray(...) with their old names: each number truncated to the element type.
Error Reader::int_pool(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	Vector<Variant> args;
	Error e = construct_args(args, false);
	if (e) {
		return e;
	}
	if (p_kind == Variant::POOL_BYTE_ARRAY) {
		return _pool_of<uint8_t>(args.size(), [&](int i) { return (uint8_t)(int64_t)args[i]; }, r_value);
	}
	return _pool_of<int>(args.size(), [&](int i) { return int(args[i]); }, r_value);
}

// A pool array of T from the reals, T's components at a time; a surplus
// that does not fill a T is dropped.
template <class T>
static Error _pool_of_components(const Vector<real_t> &p_reals, Variant &r_value) {
	const int width = sizeof(T) / sizeof(real_t);
	return _pool_of<T>(
			p_reals.size() / width, [&](int i) {
				T item;
				memcpy((void *)&item, p_reals.ptr() + i * width, sizeof(T));
				return item;
			},
			r_value);
}

// The pool arrays of reals, vectors and colors, with their old names.
Error Reader::real_pool(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	Vector<real_t> args;
	Error e = construct_args(args);
	if (e) {
		return e;
	}
	switch (p_kind) {
		case Variant::POOL_REAL_ARRAY:
			return _pool_of_components<real_t>(args, r_value);
		case Variant::POOL_VECTOR2_ARRAY:
			return _pool_of_components<Vector2>(args, r_value);
		case Variant::POOL_VECTOR3_ARRAY:
			return _pool_of_components<Vector3>(args, r_value);
		default:
			return _pool_of_components<Color>(args, r_value);
	}
}

// PoolStringArray("a", "b", ...) with its old name; a trailing comma is allowed.
Error Reader::string_pool(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	if (expect(token, VariantParser::TOKEN_PAREN_OPEN, "Expected '('")) {
		return ERR_PARSE_ERROR;
	}
	Vector<String> cs;
	while (true) {
		this->token(token);
		if (token.kind == VariantParser::TOKEN_PAREN_CLOSE) {
			break;
		}
		if (token.kind != VariantParser::TOKEN_STRING) {
			return fail("Expected string");
		}
		if (cs.push_back(token.value)) {
			return ERR_OUT_OF_MEMORY; // reported; as for construct_args
		}
		this->token(token);
		if (token.kind == VariantParser::TOKEN_COMMA) {
			continue;
		} else if (token.kind == VariantParser::TOKEN_PAREN_CLOSE) {
			break;
		} else {
			return fail("Expected ',' or ')'");
		}
	}
	return _pool_of<String>(cs.size(), [&](int i) { return cs[i]; }, r_value);
}

// Vector2( x, y ) and the other math values, with their old names: as many
// reals as the value has components, in the order they are stored.
Error Reader::math_value(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	Vector<real_t> args;
	Error e = construct_args(args);
	if (e) {
		return e;
	}
	return variant_dispatch(Variant::Type(p_kind), ERR_BUG, [&](auto p_slot) -> Error {
		typedef typename decltype(p_slot)::Type T;
		if constexpr (VariantMathValue<T>::value) {
			const int count = sizeof(T) / sizeof(real_t);
			if (args.size() != count) {
				return fail("Expected " + itos(count) + " arguments for constructor");
			}
			T value;
			memcpy((void *)&value, args.ptr(), sizeof(T));
			r_value = value;
			return OK;
		} else {
			return ERR_BUG; // the forms name math types only
		}
	});
}

VariantParser::KeyCodeLookup key_code_lookup = nullptr; // set by the input layer at registration

// The kinds of the older input event form: the kind word, the event class
// made by name (none: a null event) and the reader of its arguments.
struct InputEventForm {
	const char *word;
	const char *class_name;
	Error (Reader::*read)(Object *p_event, Token &token);
};

const InputEventForm input_event_forms[] = {
	{ "NONE", nullptr, nullptr },
	{ "KEY", "InputEventKey", &Reader::key_event },
	{ "MBUTTON", "InputEventMouseButton", &Reader::button_event },
	{ "JBUTTON", "InputEventJoypadButton", &Reader::button_event },
	{ "JAXIS", "InputEventJoypadMotion", &Reader::axis_event },
};

// InputEvent(KIND, ...): read for old files, never written. The event
// classes live above this layer, so events are made by class name and
// filled through their properties.
Error Reader::input_event(const String &p_id, int p_kind, Token &token, Variant &r_value, int p_depth) {
	if (open_argument(token, VariantParser::TOKEN_IDENTIFIER, "Expected identifier")) {
		return ERR_PARSE_ERROR;
	}
	String word = token.value;
	for (const InputEventForm &form : input_event_forms) {
		if (word != form.word) {
			continue;
		}
		if (!form.class_name) {
			r_value = Ref<Reference>();
			return expect(token, VariantParser::TOKEN_PAREN_CLOSE, "Expected ')'");
		}
		Ref<Reference> event(Object::cast_to<Reference>(ClassDB::instance(form.class_name)));
		if (event.is_null()) {
			return fail("Can't instance input event of type: " + String(form.class_name));
		}
		if (expect(token, VariantParser::TOKEN_COMMA, "Expected ','")) {
			return ERR_PARSE_ERROR;
		}
		Error e = (this->*form.read)(event.ptr(), token);
		if (e == OK) {
			r_value = event;
		}
		return e;
	}
	return fail("Invalid input event type.");
}

// KEY, key[, modifiers]): the key by table name (any case; 0 when
// unknown) or number; the letters C, A, S and M anywhere in the modifier
// word, in either case, set Control, Alt, Shift and Meta.
Error Reader::key_event(Object *p_event, Token &token) {
	this->token(token);
	uint32_t code;
	if (token.kind == VariantParser::TOKEN_IDENTIFIER) {
		code = key_code_lookup ? key_code_lookup(token.value) : 0;
	} else if (token.kind == VariantParser::TOKEN_NUMBER) {
		code = (unsigned int)token.value;
	} else {
		return fail("Expected string or integer for keycode");
	}
	p_event->set("scancode", (int64_t)code);

	this->token(token);
	if (token.kind == VariantParser::TOKEN_PAREN_CLOSE) {
		return OK;
	}
	if (token.kind != VariantParser::TOKEN_COMMA) {
		return fail("Expected ')' or modifier flags.");
	}
	if (expect(token, VariantParser::TOKEN_IDENTIFIER, "Expected identifier with modifier flas")) {
		return ERR_PARSE_ERROR;
	}
	static const char *const modifiers[][2] = { { "C", "control" }, { "A", "alt" }, { "S", "shift" }, { "M", "meta" } };
	String flags = token.value;
	for (const auto &m : modifiers) {
		if (flags.findn(m[0]) != -1) {
			p_event->set(m[1], true);
		}
	}
	return expect(token, VariantParser::TOKEN_PAREN_CLOSE, "Expected ')'");
}

// MBUTTON or JBUTTON, index).
Error Reader::button_event(Object *p_event, Token &token) {
	if (expect(token, VariantParser::TOKEN_NUMBER, "Expected button index")) {
		return ERR_PARSE_ERROR;
	}
	p_event->set("button_index", int(token.value));
	return expect(token, VariantParser::TOKEN_PAREN_CLOSE, "Expected ')'");
}

// JAXIS, axis, value).
Error Reader::axis_event(Object *p_event, Token &token) {
	if (expect(token, VariantParser::TOKEN_NUMBER, "Expected axis index")) {
		return ERR_PARSE_ERROR;
	}
	p_event->set("axis", int(token.value));
	if (expect(token, VariantParser::TOKEN_COMMA, "Expected ',' after axis index") ||
			expect(token, VariantParser::TOKEN_NUMBER, "Expected axis sign")) {
		return ERR_PARSE_ERROR;
	}
	p_event->set("axis_value", float(token.value));
	return expect(token, VariantParser::TOKEN_PAREN_CLOSE, "Expected ')' for jaxis");
}

// A ':' after a key; a tokenizer error is passed on unchanged.
Error Reader::expect_colon(Token &token) {
	Error e = this->token(token);
	if (e != OK) {
		return e;
	}
	if (token.kind != VariantParser::TOKEN_COLON) {
		return fail("Expected ':'");
	}
	return OK;
}

Error Reader::array(Array &r_array, int p_depth) {
	Token token;
	bool need_comma = false;
	while (true) {
		if (stream->is_eof()) {
			return fail("Unexpected End of File while parsing array", ERR_FILE_CORRUPT);
		}
		Error e = this->token(token);
		if (e != OK) {
			return e;
		}
		if (token.kind == VariantParser::TOKEN_BRACKET_CLOSE) {
			return OK;
		}
		if (need_comma) {
			if (token.kind != VariantParser::TOKEN_COMMA) {
				return fail("Expected ','");
			}
			need_comma = false;
			continue;
		}
		Variant v;
		e = value(token, v, p_depth);
		if (e) {
			return e;
		}
		r_array.push_back(v);
		need_comma = true;
	}
}

Error Reader::dictionary(Dictionary &r_dict, int p_depth) {
	Token token;
	Variant key;
	EntryForm form = { VariantParser::TOKEN_CURLY_CLOSE, "Unexpected End of File while parsing dictionary", "Expected '}' or ','" };
	return entries(
			token, form, p_depth,
			[&](Token &p_key) { return value(p_key, key, p_depth); },
			[&](const Variant &p_value) { r_dict[key] = p_value; });
}

// "key: value" entries separated by commas up to form.close (a comma may
// trail), read with token: p_key reads a key from its first token, p_store
// takes each value.
template <class K, class S>
Error Reader::entries(Token &token, const EntryForm &p_form, int p_value_depth, K p_key, S p_store) {
	bool at_key = true;
	bool need_comma = false;
	while (true) {
		if (stream->is_eof()) {
			return fail(p_form.eof_text, ERR_FILE_CORRUPT);
		}
		if (at_key) {
			Error e = this->token(token);
			if (e != OK) {
				return e;
			}
			if (token.kind == p_form.close) {
				return OK;
			}
			if (need_comma) {
				if (token.kind != VariantParser::TOKEN_COMMA) {
					return fail(p_form.comma_text);
				}
				need_comma = false;
				continue;
			}
			e = p_key(token);
			if (e) {
				return e;
			}
			e = expect_colon(token);
			if (e != OK) {
				return e;
			}
			at_key = false;
		} else {
			Variant v;
			Error e = next_value(token, v, p_value_depth);
			if (e != OK) {
				return e;
			}
			p_store(v);
			need_comma = true;
			at_key = true;
		}
	}
}

} // namespace

void VariantParser::set_key_code_lookup(KeyCodeLookup p_lookup) {
	key_code_lookup = p_lookup;
}

VariantParser::ResourcePathLoader VariantParser::set_resource_path_loader(ResourcePathLoader p_loader) {
	ResourcePathLoader previous = resource_path_loader;
	resource_path_loader = p_loader;
	return previous;
}

namespace {

VariantParser::GamePathTest game_path_test = nullptr; // set by the io layer at registration

// A Resource("path") value from outside text loads only the game's own
// files. Such text names paths in user:// (settings a player or a download
// may rewrite) or anywhere, and what loads from there can still run code
// from there, whatever the loader's safe mode drops (scripts set as
// properties, connections): a binary scene may hold a script and an
// animation whose first key calls set_script with it, so the script runs
// once the game shows the scene its settings name. The game's res:// files
// are no outside input, and the writer writes them as Resource("res://...").
bool game_resource_only(void *, const String &p_path, String &r_err_str) {
	if (game_path_test && game_path_test(p_path)) {
		return true;
	}
	r_err_str = "Resources outside the game's own files (res://) do not load from this text: '" + p_path + "'";
	return false;
}

} // namespace

void VariantParser::set_game_path_test(GamePathTest p_test) {
	game_path_test = p_test;
}

void VariantParser::set_up_outside_text(ResourceParser &r_parser) {
	// The objects the writer writes (a game's input events, say) read back;
	// their "script" entries never come from the text, nor does a script
	// held anywhere else in a value. Only counted ones: a plain object named
	// by the text would be made on every read and owned by nobody.
	r_parser.allow_objects = true;
	r_parser.counted_objects_only = true;
	r_parser.allow_scripts = false;
	r_parser.drop_script_objects = true;
	r_parser.allow_resource_loading = true;
	r_parser.resource_path_check = game_resource_only;
}

StringName VariantParser::instanced_class(const String &p_class) {
	StringName type = p_class;
	if (!ClassDB::class_exists(type) || !ClassDB::can_instance(type)) {
		// Written only while classes are registered, before any read.
		NameTable<StringName>::iterator c = ClassDB::compat_classes.find(type);
		if (c != ClassDB::compat_classes.end()) {
			type = c->second;
		}
	}
	return type;
}

bool VariantParser::names_script(const String &p_class) {
	// By name too: a class of a language not registered here, or one
	// registered later, is still code.
	return p_class.find("Script") != -1 || ClassDB::is_parent_class(p_class, "Script");
}

bool VariantParser::makes_script(const String &p_class) {
	return names_script(p_class) || names_script(instanced_class(p_class));
}

Error VariantParser::parse_value(Token &token, Variant &value, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser) {
	Reader reader{ p_stream, line, r_err_str, p_res_parser };
	return reader.value(token, value, 0);
}

Error VariantParser::_parse_tag(Token &token, Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	r_tag.fields.clear();

	if (token.kind != TOKEN_BRACKET_OPEN) {
		r_err_str = "Expected '['";
		return ERR_PARSE_ERROR;
	}

	if (p_simple_tag) {
		r_tag.name = "";
		r_tag.fields.clear();

		while (true) {
			CharType c = p_stream->get_char();
			if (p_stream->is_eof()) {
				r_err_str = "Unexpected EOF while parsing simple tag";
				return ERR_PARSE_ERROR;
			}
			if (c == ']') {
				break;
			}
			if (c == '\n') {
				line++;
			}
			if (c != 0) {
				r_tag.name += c;
			}
		}

		r_tag.name = r_tag.name.strip_edges();

		return OK;
	}

	get_token(p_stream, token, line, r_err_str);

	if (token.kind != TOKEN_IDENTIFIER) {
		r_err_str = "Expected identifier (tag name)";
		return ERR_PARSE_ERROR;
	}

	r_tag.name = token.value;
	bool parsing_tag = true;

	while (true) {
		if (p_stream->is_eof()) {
			r_err_str = "Unexpected End of File while parsing tag: " + r_tag.name;
			return ERR_FILE_CORRUPT;
		}

		get_token(p_stream, token, line, r_err_str);
		if (token.kind == TOKEN_BRACKET_CLOSE) {
			break;
		}

		if (parsing_tag && token.kind == TOKEN_PERIOD) {
			r_tag.name += "."; // tags such as [someprop.Android] for specific platforms
			get_token(p_stream, token, line, r_err_str);
		} else if (parsing_tag && token.kind == TOKEN_COLON) {
			r_tag.name += ":"; // tags such as [someprop.Android] for specific platforms
			get_token(p_stream, token, line, r_err_str);
		} else {
			parsing_tag = false;
		}

		if (token.kind != TOKEN_IDENTIFIER) {
			r_err_str = "Expected Identifier";
			return ERR_PARSE_ERROR;
		}

		String id = token.value;

		if (parsing_tag) {
			r_tag.name += id;
			continue;
		}

		get_token(p_stream, token, line, r_err_str);
		if (token.kind != TOKEN_EQUAL) {
			return ERR_PARSE_ERROR;
		}

		get_token(p_stream, token, line, r_err_str);
		Variant value;
		Error err = parse_value(token, value, p_stream, line, r_err_str, p_res_parser);
		if (err) {
			return err;
		}

		r_tag.fields[id] = value;
	}

	return OK;
}

Error VariantParser::parse_tag(Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser, bool p_simple_tag) {
	Token token;
	get_token(p_stream, token, line, r_err_str);

	if (token.kind == TOKEN_EOF) {
		return ERR_FILE_EOF;
	}

	if (token.kind != TOKEN_BRACKET_OPEN) {
		r_err_str = "Expected '['";
		return ERR_PARSE_ERROR;
	}

	return _parse_tag(token, p_stream, line, r_err_str, r_tag, p_res_parser, p_simple_tag);
}

Error VariantParser::parse_tag_assign_eof(Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser, bool p_simple_tag) {
	r_assign = "";
	String what;

	while (true) {
		CharType c;
		if (p_stream->pushed_back) {
			c = p_stream->pushed_back;
			p_stream->pushed_back = 0;

		} else {
			c = p_stream->get_char();
		}

		if (p_stream->is_eof()) {
			return ERR_FILE_EOF;
		}

		if (c == ';') {
			if (!skip_comment(p_stream, line)) {
				return ERR_FILE_EOF;
			}
			continue;
		}

		if (c == '[' && what.length() == 0) {
			p_stream->pushed_back = '[';

			Error err = parse_tag(p_stream, line, r_err_str, r_tag, p_res_parser, p_simple_tag);

			return err;
		}

		if (c > 32) {
			if (c == '"') {
				p_stream->pushed_back = '"';
				Token tk;
				Error err = get_token(p_stream, tk, line, r_err_str);
				if (err) {
					return err;
				}
				if (tk.kind != TOKEN_STRING) {
					r_err_str = "Error reading quoted string";
					return ERR_INVALID_DATA;
				}

				what = tk.value;

			} else if (c != '=') {
				what += c;
			} else {
				r_assign = what;
				Token token;
				get_token(p_stream, token, line, r_err_str);
				Error err = parse_value(token, r_value, p_stream, line, r_err_str, p_res_parser);
				return err;
			}
		} else if (c == '\n') {
			line++;
		}
	}
}

Error VariantParser::parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser) {
	Token token;
	Error err = get_token(p_stream, token, r_err_line, r_err_str);
	if (err) {
		return err;
	}
	if (token.kind == TOKEN_EOF) {
		return ERR_FILE_EOF;
	}
	return parse_value(token, r_ret, p_stream, r_err_line, r_err_str, p_res_parser);
}
