// What the language tells tools about source text: its words and marks,
// validation with the function list, function lookup and generation, the
// new-script template and re-indentation. Nothing here keeps state, so any
// thread may call it.

#include "modules/qvscript/qvscript.h"

#include "modules/qvscript/qvscript_functions.h"
#include "modules/qvscript/qvscript_parser.h"
#include "modules/qvscript/qvscript_tokenizer_text.h"

#include "core/math/math_defs.h"
#include "core/templates/pool_vector.h"

#include <cmath>

// The closing nullptr is the only end mark that get_reserved_words looks for, so a new word has to
// go in front of it.
static const char *const reserved_words[] = {
	"and", "in", "not", "or", "false", "float", "int", "bool", "null", "PI", "TAU", "INF", "NAN", "self",
	"true", "void", "as", "assert", "breakpoint", "class", "class_name", "extends", "is", "func", "preload",
	"setget", "signal", "tool", "yield", "const", "enum", "export", "onready", "static", "var", "break",
	"continue", "if", "elif", "else", "for", "pass", "return", "match", "while", "remote", "sync", "master",
	"puppet", "slave", "remotesync", "mastersync", "puppetsync", nullptr
};

// The one template of a new script; the %...% marks are replaced by
// _get_processed_template.
static const char *const script_template =
		"extends %BASE%\n\n\n# Declare member variables here. Examples:\n# var a%INT_TYPE% = 2\n# var b%STRING_TYPE% = \"text\"\n\n\n"
		"# Called when the node enters the scene tree for the first time.\nfunc _ready()%VOID_RETURN%:\n%TS%pass # Replace with function body.\n\n\n"
		"# Called every frame. 'delta' is the elapsed time since the previous frame.\n#func _process(delta%FLOAT_TYPE%)%VOID_RETURN%:\n#%TS%pass\n";

void QVScriptLanguage::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("qv");
}

// Gives the fixed words first and then the name of each built-in function, taken from the function
// table, so a function added there shows up without a change to reserved_words.
void QVScriptLanguage::get_reserved_words(List<String> *p_words) const {
	for (int i = 0; reserved_words[i]; i++) {
		p_words->push_back(reserved_words[i]);
	}
	// FUNC_MAX is the count of functions, not a function itself, so the loop stops short of it.
	for (int i = 0; i < QVScriptFunctions::FUNC_MAX; i++) {
		p_words->push_back(QVScriptFunctions::get_func_name(QVScriptFunctions::Function(i)));
	}
}

void QVScriptLanguage::get_comment_delimiters(List<String> *p_delimiters) const {
	p_delimiters->push_back("#");
}

// Each entry is an opening and a closing mark with one space between them; the first pair is three
// double quotes on either side.
void QVScriptLanguage::get_string_delimiters(List<String> *p_delimiters) const {
	p_delimiters->push_back("\"\"\" \"\"\"");
	p_delimiters->push_back("\" \"");
	p_delimiters->push_back("' '");
}

void QVScriptLanguage::get_public_constants(List<Pair<String, Variant>> *p_constants) const {
	p_constants->push_back(Pair<String, Variant>("PI", double(Math_PI)));
	p_constants->push_back(Pair<String, Variant>("TAU", double(Math_TAU)));
	p_constants->push_back(Pair<String, Variant>("INF", double(INFINITY)));
	// The sign of the NAN macro's value can differ between platforms; fabs clears the sign bit, so
	// tools get the same value everywhere.
	p_constants->push_back(Pair<String, Variant>("NAN", std::fabs(double(NAN))));
}

// The table covers the built-in functions. The three calls added below it are keywords with tokens
// of their own and have no table entry, so their signatures are written out by hand and must be
// kept in step with the grammar.
void QVScriptLanguage::get_public_functions(List<MethodInfo> *p_functions) const {
	for (int i = 0; i < QVScriptFunctions::FUNC_MAX; i++) {
		p_functions->push_back(QVScriptFunctions::get_function_info(QVScriptFunctions::Function(i)));
	}
	{
		MethodInfo mi("preload", PropertyInfo(Variant::STRING, "path"));
		mi.return_value = PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Resource");
		p_functions->push_back(mi);
	}
	{
		// Two parameters and two defaults: both may be left out, as in a bare yield().
		MethodInfo mi("yield", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "signal"));
		mi.default_arguments.push_back(Variant());
		mi.default_arguments.push_back(String());
		mi.return_value = PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "QVScriptFunctionState");
		p_functions->push_back(mi);
	}
	{
		MethodInfo mi("assert", PropertyInfo(Variant::BOOL, "condition"), PropertyInfo(Variant::STRING, "message"));
		// A single default belongs to the last parameter, so the message is optional and the
		// condition stays required.
		mi.default_arguments.push_back(String());
		p_functions->push_back(mi);
	}
}

// The four type marks are replaced by nothing, so "var a%INT_TYPE% = 2" becomes "var a = 2". %TS%
// becomes one unit of the current indentation, and text without marks comes back unchanged.
String QVScriptLanguage::_get_processed_template(const String &p_template, const String &p_base_class_name) const {
	String processed = p_template;
	processed = processed.replace("%INT_TYPE%", "");
	processed = processed.replace("%STRING_TYPE%", "");
	processed = processed.replace("%FLOAT_TYPE%", "");
	processed = processed.replace("%VOID_RETURN%", "");
	processed = processed.replace("%BASE%", p_base_class_name);
	processed = processed.replace("%TS%", _get_indentation());
	return processed;
}

Ref<Script> QVScriptLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	Ref<QVScript> script;
	script.instance();
	script->set_source_code(_get_processed_template(script_template, p_base_class_name));
	return script;
}

// Works in place on a script that already holds template text, whereas get_template starts from
// the built-in one. A null script is reported and nothing is done.
void QVScriptLanguage::make_template(const String &p_class_name, const String &p_base_class_name, Ref<Script> &p_script) {
	ERR_FAIL_COND(p_script.is_null());
	p_script->set_source_code(_get_processed_template(p_script->get_source_code(), p_base_class_name));
}

// The raw pointer passes to the caller; unlike in get_template, no Ref here holds the new script.
Script *QVScriptLanguage::create_script() const {
	return memnew(QVScript);
}

// Adds one "name:line" entry per function of p_class to r_lines; functions
// of inner classes are named "Inner.name". A later one on a line wins.
static void _add_function_lines(const QVScriptParser::ClassNode *p_class, const String &p_prefix, Map<int, String> &r_lines) {
	for (int i = 0; i < p_class->functions.size(); i++) {
		r_lines[p_class->functions[i]->line] = p_prefix + String(p_class->functions[i]->name);
	}
	// Static functions come second, so on a line shared with an ordinary function the static one
	// is the entry kept.
	for (int i = 0; i < p_class->static_functions.size(); i++) {
		r_lines[p_class->static_functions[i]->line] = p_prefix + String(p_class->static_functions[i]->name);
	}
}

bool QVScriptLanguage::validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions, List<Warning> *r_warnings, Set<int> *r_safe_lines) const {
	QVScriptParser parser;
	if (parser.parse(p_script, p_path.get_base_dir(), true, p_path) != OK) {
		r_line_error = parser.get_error_line();
		r_col_error = parser.get_error_column();
		r_test_error = parser.get_error();
		return false;
	}
	const QVScriptParser::Node *root = parser.get_parse_tree();
	if (!root || root->kind != QVScriptParser::Node::NODE_CLASS) {
		// The report keeps its established words: the head's kind is its "type".
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition \"root->type != QVScriptParser::Node::TYPE_CLASS\" is true. Returned: false");
		return false;
	}
	// The text has parsed by now, so the answer is true even without a list to fill; the missing
	// list is only reported.
	ERR_FAIL_COND_V(!r_functions, true);
	// The cast relies on the check of the root's kind above.
	const QVScriptParser::ClassNode *cl = static_cast<const QVScriptParser::ClassNode *>(root);
	Map<int, String> lines;
	_add_function_lines(cl, "", lines);
	for (int i = 0; i < cl->subclasses.size(); i++) {
		_add_function_lines(cl->subclasses[i], String(cl->subclasses[i]->name) + ".", lines);
	}
	// The map is ordered by line number, so functions of the outer and inner classes come out
	// mixed, in source order.
	for (Map<int, String>::Element *E = lines.front(); E; E = E->next()) {
		r_functions->push_back(E->value() + ":" + itos(E->key()));
	}
	return true;
}

// Works on tokens alone, so a function is found even in text that does not parse, provided it
// stands before the first scan error. Gives the line of the "func" keyword, or -1.
int QVScriptLanguage::find_function(const String &p_function, const String &p_code) const {
	QVScriptTokenizerText tokenizer;
	tokenizer.set_code(p_code);
	int indent = 0;
	// The error test is needed to end the loop: after a scan error the tokenizer repeats the error
	// token and never reaches TK_EOF.
	while (tokenizer.get_token() != QVScriptTokenizer::TK_EOF && tokenizer.get_token() != QVScriptTokenizer::TK_ERROR) {
		if (tokenizer.get_token() == QVScriptTokenizer::TK_NEWLINE) {
			// The indent holds for all tokens up to the next newline token. It starts at 0 so that
			// a function on the first line counts, and functions indented inside a class are
			// passed over.
			indent = tokenizer.get_token_line_indent();
		}
		if (indent == 0 && tokenizer.get_token() == QVScriptTokenizer::TK_PR_FUNCTION && tokenizer.get_token(1) == QVScriptTokenizer::TK_IDENTIFIER) {
			if (String(tokenizer.get_token_identifier(1)) == p_function) {
				return tokenizer.get_token_line();
			}
		}
		tokenizer.advance();
	}
	return -1;
}

// With the name "hit" and the arguments "a:int" and "b", the first line is "func hit(a, b):".
String QVScriptLanguage::make_function(const String &p_class, const String &p_name, const PoolVector<String> &p_args) const {
	String s = "func " + p_name + "(";
	for (int i = 0; i < p_args.size(); i++) {
		if (i > 0) {
			s += ", ";
		}
		s += p_args[i].get_slice(":", 0); // a written type is dropped
	}
	s += "):\n" + _get_indentation() + "pass # Replace with function body.\n";
	return s;
}

// The depth of a line is the number of open levels, not its width: widths 0, 4, 8, 4 give 0, 1, 2
// and 1 units. A tab and a space each count as one column.
void QVScriptLanguage::auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {
	Vector<String> lines = p_code.split("\n");
	List<int> indent_stack; // widths of the open levels
	const String unit = _get_indentation();
	for (int i = 0; i < lines.size(); i++) {
		const String &l = lines[i];
		int width = 0;
		while (width < l.length() && (l[width] == ' ' || l[width] == '\t')) {
			width++;
		}
		const String content = l.substr(width, l.length()).strip_edges();
		if (content.empty() || content.begins_with("#")) {
			continue; // blank and comment lines keep their look and open no level
		}
		const int top = indent_stack.size() ? indent_stack.back()->get() : 0;
		if (width > top) {
			indent_stack.push_back(width);
		} else if (width < top) {
			// Closes every level wider than this line. Widths on the stack therefore grow strictly
			// from bottom to top.
			while (indent_stack.size() && indent_stack.back()->get() > width) {
				indent_stack.erase(indent_stack.back());
			}
			// A width between two levels opens its own: after 4 and 8, a line of width 6 drops 8
			// and adds 6, leaving two levels.
			if (indent_stack.size() && indent_stack.back()->get() != width) {
				indent_stack.push_back(width);
			}
		}
		// Lines before p_from_line keep their text but have already updated the stack, so the
		// first rewritten line knows its depth.
		if (i >= p_from_line) {
			String indented;
			for (int j = 0; j < indent_stack.size(); j++) {
				indented += unit;
			}
			// The content was stripped at both ends, so trailing blanks go too. It is a separate
			// string, which matters because l refers to the element replaced here.
			lines.write[i] = indented + content;
		} else if (i > p_to_line) {
			break;
		}
	}
	// Newlines go only between lines; a final newline survives as the empty last piece of the
	// split.
	String joined;
	for (int i = 0; i < lines.size(); i++) {
		if (i > 0) {
			joined += "\n";
		}
		joined += lines[i];
	}
	p_code = joined;
}
