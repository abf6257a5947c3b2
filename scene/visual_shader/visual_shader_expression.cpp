#include "scene/visual_shader/visual_shader_expression.h"

#include "core/object/class_db.h"

namespace {

// What may stand just before a port name, and just after it.
const char *const expression_pre_symbols[] = { "\t", ",", ";", "{", "[", "]", "(", " ", "-", "*", "/", "+", "=", "&", "|", "!" };
const char *const expression_post_symbols[] = { "\t", "\n", ",", ";", "}", "[", "]", ")", " ", ".", "-", "*", "/", "+", "=", "&", "|", "!" };

// One left-to-right pass replacing p_pre + p_name + p_post by p_pre + p_with +
// p_post. The search resumes at the post-symbol of each match, so a separator
// between two occurrences serves both.
String replace_port_name(const String &p_text, const String &p_pre, const String &p_name, const String &p_post, const String &p_with) {
	const String key = p_pre + p_name + p_post;
	int at = p_text.find(key);
	if (at == -1) {
		return p_text;
	}
	String out;
	int from = 0;
	while (at != -1) {
		out += p_text.substr(from, at - from) + p_pre + p_with;
		from = at + p_pre.length() + p_name.length();
		at = p_text.find(key, from);
	}
	return out + p_text.substr(from, p_text.length() - from);
}

const int EXPRESSION_PRE_COUNT = sizeof(expression_pre_symbols) / sizeof(expression_pre_symbols[0]);
const int EXPRESSION_POST_COUNT = sizeof(expression_post_symbols) / sizeof(expression_post_symbols[0]);

// The index of a one-character symbol in a list; -1 when it is none of them.
int expression_symbol_index(const char *const *p_symbols, int p_count, CharType p_c) {
	for (int i = 0; i < p_count; i++) {
		if (CharType(p_symbols[i][0]) == p_c) {
			return i;
		}
	}
	return -1;
}

// Marks in r_pairs every (pre, post) symbol pair that stands around an
// occurrence of p_name; true when there is any.
bool expression_pairs_around(const String &p_text, const String &p_name, bool (&r_pairs)[EXPRESSION_PRE_COUNT][EXPRESSION_POST_COUNT]) {
	bool any = false;
	for (int i = 0; i < EXPRESSION_PRE_COUNT; i++) {
		for (int j = 0; j < EXPRESSION_POST_COUNT; j++) {
			r_pairs[i][j] = false;
		}
	}
	for (int at = p_text.find(p_name); at != -1; at = p_text.find(p_name, at + 1)) {
		const int end = at + p_name.length();
		if (at == 0 || end >= p_text.length()) {
			continue;
		}
		const int pre = expression_symbol_index(expression_pre_symbols, EXPRESSION_PRE_COUNT, p_text[at - 1]);
		const int post = expression_symbol_index(expression_post_symbols, EXPRESSION_POST_COUNT, p_text[end]);
		if (pre >= 0 && post >= 0) {
			r_pairs[pre][post] = true;
			any = true;
		}
	}
	return any;
}

// Every occurrence of p_name with a separator before and after it replaced,
// in one left-to-right scan.
String replace_delimited_occurrences(const String &p_text, const String &p_name, const String &p_with) {
	String out;
	int from = 0; // the text before it is in out
	for (int at = p_text.find(p_name); at != -1; at = p_text.find(p_name, at + 1)) {
		const int end = at + p_name.length();
		if (at == 0 || end >= p_text.length()) {
			continue;
		}
		if (expression_symbol_index(expression_pre_symbols, EXPRESSION_PRE_COUNT, p_text[at - 1]) < 0 ||
				expression_symbol_index(expression_post_symbols, EXPRESSION_POST_COUNT, p_text[end]) < 0) {
			continue;
		}
		out += p_text.substr(from, at - from);
		out += p_with;
		from = end;
	}
	if (from == 0) {
		return p_text;
	}
	return out + p_text.substr(from, p_text.length() - from);
}

// The passes of every (pre, post) pair in their fixed order. A pass whose
// pair stands nowhere around the name changes nothing, so only the passes
// that match run; after one that changed the text the pairs are found anew,
// since the replacement may have made or removed occurrences.
String replace_port_everywhere(const String &p_text, const String &p_name, const String &p_with) {
	// A port named "" (a stored entry such as "0,0,;", or a key missing
	// where the ids are not positions) replaces nothing: as a pattern the
	// empty name stands between every separator and the next, so the passes
	// would splice the variable v into every such pair, "r = (1.0 + 2.0);"
	// turning into "r v=v (1.0 v+v 2.0);", code that does not compile.
	if (p_name.empty()) {
		return p_text;
	}
	// An identifier cannot take a separator into an occurrence, so a pass
	// changes only the occurrences it replaces; unless the replacement holds
	// the name itself, the passes together replace exactly the occurrences
	// that stand between two separators, which one scan finds.
	if (p_name.is_valid_identifier() && p_with.find(p_name) == -1) {
		return replace_delimited_occurrences(p_text, p_name, p_with);
	}
	bool pairs[EXPRESSION_PRE_COUNT][EXPRESSION_POST_COUNT];
	String text = p_text;
	if (!expression_pairs_around(text, p_name, pairs)) {
		return text;
	}
	for (int i = 0; i < EXPRESSION_PRE_COUNT; i++) {
		for (int j = 0; j < EXPRESSION_POST_COUNT; j++) {
			if (!pairs[i][j]) {
				continue;
			}
			text = replace_port_name(text, expression_pre_symbols[i], p_name, expression_post_symbols[j], p_with);
			if (!expression_pairs_around(text, p_name, pairs)) {
				return text;
			}
		}
	}
	return text;
}

// The starting value of an output of each type; null for none.
const char *expression_output_init(VisualShaderNode::PortType p_type) {
	switch (p_type) {
		case VisualShaderNode::PORT_TYPE_SCALAR:
			return "0.0";
		case VisualShaderNode::PORT_TYPE_VECTOR:
			return "vec3(0.0, 0.0, 0.0)";
		case VisualShaderNode::PORT_TYPE_BOOLEAN:
			return "false";
		case VisualShaderNode::PORT_TYPE_TRANSFORM:
			return "mat4(1.0)";
		default:
			return nullptr;
	}
}

} // namespace

String VisualShaderNodeExpression::generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview) const {
	String text = ("\n" + expression).replace("\n", "\n\t\t");
	for (int i = 0; i < get_input_port_count(); i++) {
		text = replace_port_everywhere(text, get_input_port_name(i), p_input_vars[i]);
	}
	for (int i = 0; i < get_output_port_count(); i++) {
		text = replace_port_everywhere(text, get_output_port_name(i), p_output_vars[i]);
	}
	String code;
	for (int i = 0; i < get_output_port_count(); i++) {
		const char *init = expression_output_init(get_output_port_type(i));
		if (init) {
			code += "\t" + p_output_vars[i] + " = " + init + ";\n";
		}
	}
	return code + "\t{" + text + "\n\t}\n";
}

void VisualShaderNodeExpression::_bind_methods() {
	ClassDB::bind_method("set_expression", &VisualShaderNodeExpression::set_expression);
	ClassDB::bind_method("get_expression", &VisualShaderNodeExpression::get_expression);
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "expression"), "set_expression", "get_expression");
}
