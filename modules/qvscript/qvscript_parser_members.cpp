// Member variables, export hints and setget.

#include "modules/qvscript/qvscript_parser.h"

#include "modules/qvscript/qvscript.h"

#include "core/base/error_macros.h"
#include "core/object/class_db.h"
#include "core/object/object.h"
#include "core/object/resource.h"

// Parses the export prefix, the variable declaration and its setget clause for class members.
// _parse_export turns the text after the keyword into a PropertyInfo held in current_export, then
// returns with the declaration's first keyword still current; _parse_member later moves that info
// into the new member and clears it. The hint parsers share the tokenizer cursor: one that
// succeeds leaves the next unread token current, and _parse_export_hint checks that it is the
// closing parenthesis. A hint parser that returns false has set an error, except where a
// completion point cut the expression short.
typedef QVScriptTokenizer TK;

// Consumes the current token first, whatever it is, then any run of newlines, so a hint can be
// spread over several lines. Call it while the token just handled is still current.
void QVScriptParser::_advance_past_newlines() {
	tokenizer->advance();
	while (tokenizer->get_token() == TK::TK_NEWLINE) {
		tokenizer->advance();
	}
}

// Hint words such as FLAGS or EASE are plain identifiers, not keywords, so they are matched by
// text. The token kind is tested first, so a string constant with the same letters does not match.
static bool _is_identifier(const QVScriptTokenizer *p_tk, const char *p_text) {
	return p_tk->get_token() == TK::TK_IDENTIFIER && p_tk->get_token_identifier() == StringName(p_text);
}

// Entered with the export keyword current. A bare export leaves current_export untouched, and
// _parse_member then takes the exported type from the declared type or the assigned constant.
void QVScriptParser::_parse_export(ClassNode *p_class) {
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_OPEN) {
		// The hint parsers raise this counter up to twice and lower it again only as they succeed.
		// Restoring the saved value undoes both steps at once when a completion drops the hint,
		// because parsing of the class goes on after that.
		int saved_parenthesis = parenthesis;
		if (!_parse_export_hint(p_class)) {
			if (!error_set) {
				parenthesis = saved_parenthesis; // dropped after a completion
			}
			return;
		}
	}
	static const TK::Token accepted[] = {
		TK::TK_PR_VAR, TK::TK_PR_ONREADY, TK::TK_PR_REMOTE, TK::TK_PR_MASTER, TK::TK_PR_PUPPET, TK::TK_PR_SLAVE,
		TK::TK_PR_SYNC, TK::TK_PR_REMOTESYNC, TK::TK_PR_MASTERSYNC, TK::TK_PR_PUPPETSYNC
	};
	for (TK::Token t : accepted) {
		if (tokenizer->get_token() == t) {
			// The keyword is left unconsumed: the class loop dispatches on it, and _parse_member
			// looks one token back from "var" to see whether export or onready stands there.
			return;
		}
	}
	// Cleared so that a hint already read is not handed to a later variable.
	current_export = PropertyInfo();
	_set_error("Expected \"var\", \"onready\", \"remote\", \"master\", \"puppet\", \"sync\", \"remotesync\", \"mastersync\", \"puppetsync\".");
}

// export( ... ): false when the hint failed (an error is set) or was dropped
// at a completion point (no error; the class loop goes on).
bool QVScriptParser::_parse_export_hint(ClassNode *p_class) {
	_advance_past_newlines();
	parenthesis++;
	String prefix;
	bool arrayed = false;
	// Each leading "Array," wraps the element type once more. The comma lookahead keeps a lone
	// Array, as in export(Array), out of the loop, so it is exported as an ordinary built-in type.
	while (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE && tokenizer->get_token_type() == Variant::ARRAY && tokenizer->get_token(1) == TK::TK_COMMA) {
		tokenizer->advance(2);
		if (arrayed) {
			// The outermost Array adds nothing here because it becomes the property's own type
			// below. Only nested levels are written, so Array, Array, int puts one ARRAY number
			// and a colon before the number of INT.
			prefix += itos(Variant::ARRAY) + ":";
		} else {
			arrayed = true;
		}
	}
	bool ok = tokenizer->get_token() == TK::TK_BUILT_IN_TYPE ? _parse_export_type_hint(p_class) : _parse_export_expression_hint(p_class);
	if (!ok) {
		return false;
	}
	// The one check for the closing parenthesis that all successful hints pass through. Some hint
	// parsers return true on a word they did not recognise, and it is refused here: in
	// export(String, FOO) the current token is still FOO.
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		current_export = PropertyInfo();
		_set_error("Expected \")\" or \",\" after the export hint.");
		return false;
	}
	tokenizer->advance();
	parenthesis--;
	if (arrayed) {
		// The element's type and hint have to be written into the string before both fields are
		// overwritten for the array. For export(Array, int, 1, 10) the result is the number of
		// INT, a slash, the number of the range hint, then ":1,10". Without an element hint the
		// slash part is left out, and the string ends in the colon.
		prefix += itos(current_export.type);
		if (current_export.hint) {
			prefix += "/" + itos(current_export.hint);
		}
		current_export.hint_string = prefix + ":" + current_export.hint_string;
		current_export.hint = PropertyHint(24);
		current_export.type = Variant::ARRAY;
	}
	return true;
}

// One number of a range hint: an optional '-', then an int or float.
static bool _read_hint_number(QVScriptTokenizer *p_tk, String &r_text) {
	double sign = 1.0;
	if (p_tk->get_token() == TK::TK_OP_SUB) {
		sign = -1.0;
		p_tk->advance();
	}
	if (p_tk->get_token() != TK::TK_CONSTANT || !p_tk->get_token_constant().is_num()) {
		return false;
	}
	// The number token stays current, so the caller advances past it. Ints and floats both go
	// through double, and a minus followed by 0.5 gives "-0.5". When false is returned r_text is
	// unchanged, though a minus sign may already have been consumed.
	r_text = String::num(double(p_tk->get_token_constant()) * sign);
	return true;
}

// Entered with the first number, or its minus sign, current. Failures clear the whole of
// current_export, including the type set by the caller.
bool QVScriptParser::_parse_export_range(bool p_exp) {
	static const char *const missing[3] = {
		"Expected a range in the numeric hint.",
		"Expected a number as upper bound in the numeric range hint.",
		"Expected a number as step in the numeric range hint.",
	};
	current_export.hint = p_exp ? PROPERTY_HINT_EXP_RANGE : PROPERTY_HINT_RANGE;
	// min, max and step; a lone number is the max over 0.
	String text;
	for (int n = 0; n < 3; n++) {
		String number;
		if (!_read_hint_number(tokenizer, number)) {
			current_export = PropertyInfo();
			// The loop index picks the message, so the three entries must stay in the order range,
			// upper bound, step.
			_set_error(missing[n]);
			return false;
		}
		// Traced: export(int, 10) builds "10" and then, on the closing parenthesis, "0,10".
		// export(int, 1, 10, 2) builds "1", "1,10" and "1,10,2".
		text = n == 0 ? number : text + "," + number;
		_advance_past_newlines();
		// Nothing may follow the step, so no separator is looked for. The caller's check for the
		// closing parenthesis refuses a fourth number.
		if (n == 2) {
			break;
		}
		if (tokenizer->get_token() == QVScriptTokenizer::TK_PARENTHESIS_CLOSE) {
			if (n == 0) {
				text = "0," + text;
			}
			break;
		}
		if (tokenizer->get_token() != QVScriptTokenizer::TK_COMMA) {
			current_export = PropertyInfo();
			_set_error("Expected \",\" or \")\" in the numeric range hint.");
			return false;
		}
		_advance_past_newlines();
	}
	current_export.hint_string = text;
	return true;
}

// Entered with the first string expected as the current token, and left with the closing
// parenthesis current. The caller sets the hint kind beforehand and supplies the messages, which
// lets enumerations and named flags share the loop. A trailing comma is an error, since another
// string must follow each comma.
bool QVScriptParser::_parse_export_string_list(const char *p_constant_error, const char *p_separator_error) {
	bool first = true;
	while (true) {
		if (tokenizer->get_token() != TK::TK_CONSTANT || tokenizer->get_token_constant().get_type() != Variant::STRING) {
			current_export = PropertyInfo();
			_set_error(p_constant_error);
			return false;
		}
		// A flag is used rather than a test for an empty hint_string, so that an empty first entry
		// still gets its separator: "" and "a" give ",a".
		if (!first) {
			current_export.hint_string += ",";
		}
		first = false;
		current_export.hint_string += String(tokenizer->get_token_constant()).xml_escape();
		_advance_past_newlines();
		if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
			return true;
		}
		if (tokenizer->get_token() != TK::TK_COMMA) {
			current_export = PropertyInfo();
			_set_error(p_separator_error);
			return false;
		}
		_advance_past_newlines();
	}
}

// Entered with DIR or FILE current. The accepted forms are DIR, DIR with GLOBAL, FILE, FILE with a
// filter string, FILE with GLOBAL, and FILE with GLOBAL and a filter. All of them end with the
// closing parenthesis current. GLOBAL is accepted only if the class is a tool script.
bool QVScriptParser::_parse_export_file_hint(ClassNode *p_class, bool p_dir) {
	_advance_past_newlines();
	if (p_dir) {
		if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
			current_export.hint = PROPERTY_HINT_DIR;
			return true;
		}
		if (tokenizer->get_token() != TK::TK_COMMA) {
			_set_error("Expected \")\" or \",\" in the hint.");
			return false;
		}
		_advance_past_newlines();
		if (!_is_identifier(tokenizer, "GLOBAL")) {
			_set_error("Expected \"GLOBAL\" after comma in the directory hint.");
			return false;
		}
		if (!p_class->is_tool) {
			_set_error("Global filesystem hints may only be used in tool scripts.");
			return false;
		}
		current_export.hint = PROPERTY_HINT_GLOBAL_DIR;
		_advance_past_newlines();
		if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
			_set_error("Expected \")\" in the hint.");
			return false;
		}
		return true;
	}
	current_export.hint = PROPERTY_HINT_FILE;
	if (tokenizer->get_token() == TK::TK_COMMA) {
		_advance_past_newlines();
		// Remembers that GLOBAL was already read, so the error for a missing filter does not offer
		// it a second time.
		bool global = false;
		if (_is_identifier(tokenizer, "GLOBAL")) {
			if (!p_class->is_tool) {
				_set_error("Global filesystem hints may only be used in tool scripts.");
				return false;
			}
			global = true;
			current_export.hint = PROPERTY_HINT_GLOBAL_FILE;
			_advance_past_newlines();
			if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
				return true;
			}
			if (tokenizer->get_token() != TK::TK_COMMA) {
				_set_error("Expected \")\" or \",\" in the hint.");
				return false;
			}
			_advance_past_newlines();
		}
		if (tokenizer->get_token() != TK::TK_CONSTANT || tokenizer->get_token_constant().get_type() != Variant::STRING) {
			_set_error(global ? "Expected string constant with filter." : "Expected \"GLOBAL\" or string constant with filter.");
			return false;
		}
		current_export.hint_string = tokenizer->get_token_constant();
		_advance_past_newlines();
	}
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		_set_error("Expected \")\" in the hint.");
		return false;
	}
	return true;
}

// Handles a hint that starts with a built-in type name. The type is recorded first, and the
// optional part after the comma then selects a hint according to that type.
bool QVScriptParser::_parse_export_type_hint(ClassNode *p_class) {
	Variant::Type type = tokenizer->get_token_type();
	if (type == Variant::NIL) {
		_set_error("Can't export null type.");
		return false;
	}
	if (type == Variant::OBJECT) {
		_set_error("Can't export raw object type.");
		return false;
	}
	current_export.type = type;
	current_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
	_advance_past_newlines();
	// A type with no comma after it is a complete hint. Whether the parenthesis really closes is
	// left to _parse_export_hint.
	if (tokenizer->get_token() != TK::TK_COMMA) {
		return true;
	}
	_advance_past_newlines();

	struct Layer {
		const char *word;
		PropertyHint hint;
		const char *error;
	};
	static const Layer layers[] = {
		{ "LAYERS_2D_RENDER", PROPERTY_HINT_LAYERS_2D_RENDER, "Expected \")\" in the layers 2D render hint." },
		{ "LAYERS_2D_PHYSICS", PROPERTY_HINT_LAYERS_2D_PHYSICS, "Expected \")\" in the layers 2D physics hint." },
		{ "LAYERS_3D_RENDER", PROPERTY_HINT_LAYERS_3D_RENDER, "Expected \")\" in the layers 3D render hint." },
		{ "LAYERS_3D_PHYSICS", PROPERTY_HINT_LAYERS_3D_PHYSICS, "Expected \")\" in the layers 3D physics hint." },
	};
	bool is_string = tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING;

	switch (type) {
		case Variant::INT:
			if (_is_identifier(tokenizer, "FLAGS")) {
				_advance_past_newlines();
				if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
					// The flag is static, so the warning is printed once per process and not once
					// per script. The bare form still succeeds: the property is exported as an int
					// and no flags hint is set.
					static bool warning_shown = false;
					if (!warning_shown) {
						warning_shown = true;
						_err_print_error("_parse_class", "modules/qvscript/qvscript_parser", __LINE__, "This method has been deprecated and will be removed in the future.", "Exporting bit flags hint requires string constants.", ERROR_TYPE_WARNING);
					}
					return true;
				}
				if (tokenizer->get_token() != TK::TK_COMMA) {
					_set_error("Expected \",\" in the bit flags hint.");
					return false;
				}
				current_export.hint = PROPERTY_HINT_FLAGS;
				_advance_past_newlines();
				return _parse_export_string_list("Expected a string constant in the named bit flags hint.", "Expected \")\" or \",\" in the named bit flags hint.");
			}
			// These words are tried only for int. The hint is stored after the closing parenthesis
			// is seen, as a layer word takes no further arguments.
			for (const Layer &l : layers) {
				if (_is_identifier(tokenizer, l.word)) {
					_advance_past_newlines();
					if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
						_set_error(l.error);
						return false;
					}
					current_export.hint = l.hint;
					return true;
				}
			}
			if (is_string) {
				current_export.hint = PROPERTY_HINT_ENUM;
				return _parse_export_string_list("Expected a string constant in the enumeration hint.", "Expected \")\" or \",\" in the enumeration hint.");
			}
			// An int that used none of its own hints takes the same numeric hints as a float:
			// EASE, EXP or a plain range. An unknown word therefore ends up in _parse_export_range
			// and is reported as a missing range.
			[[fallthrough]];
		case Variant::REAL:
			if (_is_identifier(tokenizer, "EASE")) {
				current_export.hint = PROPERTY_HINT_EXP_EASING;
				_advance_past_newlines();
				if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected \")\" in the hint.");
					return false;
				}
				return true;
			}
			if (_is_identifier(tokenizer, "EXP")) {
				// EXP alone is valid and leaves the hint string without bounds. With a comma, as
				// in EXP, 1, 100, the bounds are read as for a plain range but keep the
				// exponential hint.
				current_export.hint = PROPERTY_HINT_EXP_RANGE;
				_advance_past_newlines();
				if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
					return true;
				}
				if (tokenizer->get_token() != TK::TK_COMMA) {
					_set_error("Expected \")\" or \",\" in the exponential range hint.");
					return false;
				}
				_advance_past_newlines();
				return _parse_export_range(true);
			}
			return _parse_export_range(false);
		case Variant::STRING:
			if (is_string) {
				current_export.hint = PROPERTY_HINT_ENUM;
				return _parse_export_string_list("Expected a string constant in the enumeration hint.", "Expected \")\" or \",\" in the enumeration hint.");
			}
			if (_is_identifier(tokenizer, "DIR") || _is_identifier(tokenizer, "FILE")) {
				return _parse_export_file_hint(p_class, _is_identifier(tokenizer, "DIR"));
			}
			if (_is_identifier(tokenizer, "MULTILINE")) {
				current_export.hint = PROPERTY_HINT_MULTILINE_TEXT;
				_advance_past_newlines();
				if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected \")\" in the hint.");
					return false;
				}
			}
			// Reached after MULTILINE, and also for any word not matched above. An unmatched word
			// is still current at this point, so the caller's parenthesis check reports it.
			return true;
		case Variant::COLOR:
			if (tokenizer->get_token() != TK::TK_IDENTIFIER || !(_is_identifier(tokenizer, "RGB") || _is_identifier(tokenizer, "RGBA"))) {
				current_export = PropertyInfo();
				_set_error("Color type hint expects RGB or RGBA as hints.");
				return false;
			}
			// RGBA is accepted but sets no hint; only RGB changes the property.
			if (_is_identifier(tokenizer, "RGB")) {
				current_export.hint = PROPERTY_HINT_COLOR_NO_ALPHA;
			}
			_advance_past_newlines();
			return true;
		default:
			current_export = PropertyInfo();
			_set_error("Type \"" + Variant::get_type_name(type) + "\" can't take hints.");
			return false;
	}
}

// Handles a hint that does not start with a built-in type: a constant expression that yields
// either a native resource class or a dictionary of named integers, such as an enum. Any other
// value is refused.
bool QVScriptParser::_parse_export_expression_hint(ClassNode *p_class) {
	// Raised a second time, on top of the level from _parse_export_hint, for the length of the
	// expression. It is lowered only on success; after a completion _parse_export restores the
	// saved level.
	parenthesis++;
	Node *subexpr = _parse_and_reduce_expression(p_class, true, true);
	if (!subexpr) {
		// A null expression without an error means a completion point was reached. The partial
		// export info is then cleared, and false is returned with no error set, which tells the
		// callers to drop the hint quietly.
		if (!error_set && completion_found && _recover_from_completion()) {
			current_export = PropertyInfo();
		}
		return false;
	}
	parenthesis--;
	if (subexpr->kind != Node::NODE_CONSTANT) {
		current_export = PropertyInfo();
		_set_error("Expected a constant expression.");
		return false;
	}
	const Variant &constant = static_cast<ConstantNode *>(subexpr)->value;
	if (constant.get_type() == Variant::OBJECT) {
		// Only an engine resource class used as a value (the language's
		// native-class proxy) exports.
		const QVScriptNativeClass *native_class = Object::cast_to<QVScriptNativeClass>(constant.operator Object *());
		StringName native = native_class ? native_class->get_name() : StringName();
		if (!native_class || !ClassDB::is_parent_class(native, "Resource")) {
			current_export = PropertyInfo();
			_set_error("The export hint isn't a resource type.");
			return false;
		}
		current_export.type = Variant::OBJECT;
		current_export.hint = PROPERTY_HINT_RESOURCE_TYPE;
		current_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		current_export.hint_string = native;
		current_export.class_name = native;
		return true;
	}
	if (constant.get_type() != Variant::DICTIONARY) {
		current_export = PropertyInfo();
		_set_error("Expected type for export.");
		return false;
	}
	// Only the dictionary form takes a further argument. After a resource class a comma is still
	// unread and fails the caller's parenthesis check.
	bool flags = false;
	if (tokenizer->get_token() == TK::TK_COMMA) {
		_advance_past_newlines();
		if (!_is_identifier(tokenizer, "FLAGS")) {
			current_export = PropertyInfo();
			_set_error("Expected \"FLAGS\" after comma.");
			return false;
		}
		flags = true;
		_advance_past_newlines();
	}
	current_export.type = Variant::INT;
	current_export.hint = flags ? PROPERTY_HINT_FLAGS : PROPERTY_HINT_ENUM;
	current_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
	Dictionary enum_values = constant;
	List<Variant> keys;
	enum_values.get_key_list(&keys);
	bool first = true;
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		const Variant &value = enum_values[E->get()];
		// Entries whose value is not an int are skipped. The separator flag changes only when an
		// entry is written, so skipped entries leave no stray commas.
		if (value.get_type() != Variant::INT) {
			continue;
		}
		if (!first) {
			current_export.hint_string += ",";
		}
		first = false;
		// Names are made readable for display: FireBall with value 2 gives "Fire Ball:2" as an
		// enumeration. With FLAGS only "Fire Ball" is written, and the value is not carried.
		current_export.hint_string += String(E->get()).camelcase_to_underscore(true).capitalize().xml_escape();
		if (!flags) {
			current_export.hint_string += ":" + String(value).xml_escape();
		}
	}
	return true;
}

// Checks that a value inferred for export holds only exportable types, and returns false with an
// error at p_line otherwise. Arrays and dictionaries are walked recursively, so one bad element
// deep inside rejects the whole value. Empty containers pass, and for dictionaries the values are
// checked but not the keys.
bool QVScriptParser::_reduce_export_var_type(Variant &p_value, int p_line) {
	if (p_value.get_type() == Variant::ARRAY) {
		Array arr = p_value;
		for (int i = 0; i < arr.size(); i++) {
			Variant v = arr[i];
			if (!_reduce_export_var_type(v, p_line)) {
				return false;
			}
		}
		return true;
	}
	if (p_value.get_type() == Variant::DICTIONARY) {
		Dictionary dict = p_value;
		List<Variant> keys;
		dict.get_key_list(&keys);
		for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
			Variant v = dict[E->get()];
			if (!_reduce_export_var_type(v, p_line)) {
				return false;
			}
		}
		return true;
	}
	DataType type = _type_from_variant(p_value);
	if (type.kind == DataType::BUILTIN || (type.kind == DataType::NATIVE && ClassDB::is_parent_class(type.native_type, "Resource"))) {
		return true;
	}
	_set_error("Invalid export type. Only built-in and native resource types can be exported.", p_line);
	return false;
}

// Entered with "var" current. It reads the name, type, initial value and setget clause in that
// order, and adds the member to the class near the end, so a declaration that returns early is not
// listed in members.
void QVScriptParser::_parse_member(ClassNode *p_class) {
	// True only when export stands directly before "var". With export(int) var the previous token
	// is the closing parenthesis, and the information comes from current_export instead.
	bool auto_export = tokenizer->get_token(-1) == TK::TK_PR_EXPORT;
	bool onready = tokenizer->get_token(-1) == TK::TK_PR_ONREADY;
	ClassNode::Member member;
	if (current_export.type != Variant::NIL) {
		member.export_info = current_export;
		// Cleared once taken, so the next variable does not inherit this export.
		current_export = PropertyInfo();
	}
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected an identifier for the member variable name.");
		return;
	}
	member.identifier = tokenizer->get_token_literal();
	// Set after the copy from current_export, which would otherwise overwrite the name.
	member.export_info.name = member.identifier;
	member.line = tokenizer->get_token_line();
	member.rpc_mode = rpc_mode;

	String name = member.identifier;
	// The name must be unique among the constants, variables and inner classes read so far. The
	// new member is not yet in the list, so it can't clash with itself.
	if (p_class->constants.has(member.identifier)) {
		_set_error("A constant named \"" + name + "\" already exists in this class (at line: " + itos(p_class->constants[member.identifier].expression->line) + ").");
		return;
	}
	for (int i = 0; i < p_class->members.size(); i++) {
		if (p_class->members[i].identifier == member.identifier) {
			_set_error("Variable \"" + name + "\" already exists in this class (at line: " + itos(p_class->members[i].line) + ").");
			return;
		}
	}
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		if (p_class->subclasses[i]->name == member.identifier) {
			_set_error("A class named \"" + name + "\" already exists in this class (at line " + itos(p_class->subclasses[i]->line) + ").");
			return;
		}
	}
	tokenizer->advance();
	// The mode belongs to this one declaration. It was copied into the member above and is reset
	// so that the next one starts without it.
	rpc_mode = 0;

	if (tokenizer->get_token() == TK::TK_COLON) {
		// For ":=" the type is left unset and only the colon is consumed, so that "=" is current
		// for the assignment branch below.
		if (tokenizer->get_token(1) == TK::TK_OP_ASSIGN) {
			member.data_type = DataType();
			tokenizer->advance();
		} else if (!_parse_type(member.data_type)) {
			_set_error("Expected a type for the class variable.");
			return;
		}
	}

	// A bare export with a written type takes its export information from that type. A native
	// resource class gets the same type, hint and class name as when it is named in export( ... ).
	if (auto_export && member.data_type.has_type) {
		if (member.data_type.kind == DataType::BUILTIN) {
			member.export_info.type = member.data_type.builtin_type;
		} else if (member.data_type.kind == DataType::NATIVE && ClassDB::is_parent_class(member.data_type.native_type, "Resource")) {
			member.export_info.type = Variant::OBJECT;
			member.export_info.hint = PROPERTY_HINT_RESOURCE_TYPE;
			member.export_info.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
			member.export_info.hint_string = member.data_type.native_type;
			member.export_info.class_name = member.data_type.native_type;
		} else {
			_set_error("Invalid export type. Only built-in and native resource types can be exported.", member.line);
			return;
		}
	}

	OperatorNode *op = nullptr;
	if (tokenizer->get_token() == TK::TK_OP_ASSIGN) {
		tokenizer->advance();
		Node *subexpr = _parse_and_reduce_expression(p_class, false, auto_export || member.export_info.type != Variant::NIL);
		// Null means an error or a completion point. Either way the member is abandoned.
		if (!subexpr) {
			_recover_from_completion();
			return;
		}
		// A member initializer runs before the node is in the scene tree, so get_node could not
		// find anything there. The test looks for a call whose base is self and whose name is
		// get_node. An onready variable is exempt because its assignment goes to
		// ready_initializer.
		if (!onready && subexpr->kind == Node::NODE_OPERATOR) {
			OperatorNode *call = static_cast<OperatorNode *>(subexpr);
			if (call->op == OperatorNode::OP_CALL && call->arguments.size() >= 2 && call->arguments[0]->kind == Node::NODE_SELF && call->arguments[1]->kind == Node::NODE_IDENTIFIER && static_cast<IdentifierNode *>(call->arguments[1])->name == StringName("get_node")) {
				_set_error("Use \"onready var " + name + " = get_node(...)\" instead.");
				return;
			}
		}
		member.expression = subexpr;
		// With no written type the exported type is that of the constant: export var x = 3 is
		// exported as an int. Null is refused because it carries no type to infer.
		if (auto_export && !member.data_type.has_type) {
			if (subexpr->kind != Node::NODE_CONSTANT) {
				_set_error("Type-less export needs a constant expression assigned to infer type.");
				return;
			}
			Variant value = static_cast<ConstantNode *>(subexpr)->value;
			if (value.get_type() == Variant::NIL) {
				_set_error("Can't accept a null constant expression for inferring export type.");
				return;
			}
			if (!_reduce_export_var_type(value, member.line)) {
				return;
			}
			member.export_info.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
			member.export_info.type = value.get_type();
			// An object is exportable here only if it is a Resource instance. Its class name
			// becomes the hint string.
			if (value.get_type() == Variant::OBJECT) {
				Object *obj = value;
				if (!obj || !Object::cast_to<Resource>(obj)) {
					_set_error("The exported constant isn't a type or resource.");
					return;
				}
				member.export_info.hint = PROPERTY_HINT_RESOURCE_TYPE;
				member.export_info.hint_string = obj->get_class();
			}
		}
		// The declaration becomes an assignment node with the variable first and the value second.
		// It is appended to the chosen initializer block, so members are initialized in the order
		// they are declared.
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = member.identifier;
		id->datatype = member.data_type;
		op = alloc_node<OperatorNode>();
		op->op = OperatorNode::OP_INIT_ASSIGN;
		op->arguments.push_back(id);
		op->arguments.push_back(subexpr);
		(onready ? p_class->ready_initializer : p_class->initializer)->statements.push_back(op);
	} else {
		if (auto_export && !member.data_type.has_type) {
			_set_error("Type-less export needs a constant expression assigned to infer type.");
			return;
		}
		// A copy, so that choosing a default does not give an untyped member a static type. An
		// untyped variable under export(int) gets the default of int; one with neither type nor
		// export is looked up as NIL, the type an empty export_info carries.
		DataType default_type = member.data_type;
		if (!default_type.has_type) {
			default_type.has_type = true;
			default_type.kind = DataType::BUILTIN;
			default_type.builtin_type = member.export_info.type;
		}
		Node *value = _get_default_value_for_type(default_type, member.line);
		IdentifierNode *id = alloc_node<IdentifierNode>();
		id->name = member.identifier;
		id->datatype = member.data_type;
		op = alloc_node<OperatorNode>();
		op->op = OperatorNode::OP_INIT_ASSIGN;
		op->arguments.push_back(id);
		op->arguments.push_back(value);
		// The default goes into the ordinary initializer even for an onready variable, as there is
		// no expression that has to wait for the scene tree.
		p_class->initializer->statements.push_back(op);
	}
	member.initial_assignment = op;

	if (tokenizer->get_token() == TK::TK_PR_SETGET) {
		tokenizer->advance();
		// The setter may be left out: "setget , get_x" names only a getter and "setget set_x" only
		// a setter. A comma must be followed by a getter name. The names are just stored at this
		// point.
		if (tokenizer->get_token() != TK::TK_COMMA) {
			if (!tokenizer->is_token_literal()) {
				_set_error("Expected an identifier for the setter function after \"setget\".");
				return;
			}
			member.setter = tokenizer->get_token_literal();
			tokenizer->advance();
		}
		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
			if (!tokenizer->is_token_literal()) {
				_set_error("Expected an identifier for the getter function after \",\".");
				return;
			}
			member.getter = tokenizer->get_token_literal();
			tokenizer->advance();
		}
	}
	p_class->members.push_back(member);
	if (!_end_statement()) {
		_set_end_statement_error("var");
	}
}
