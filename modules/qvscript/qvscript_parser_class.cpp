// The class body: declarations of classes, functions, signals, constants,
// enums and member variables, and the export hints.

#include "modules/qvscript/qvscript_parser.h"

#include "core/config/project_settings.h"
#include "core/object/class_db.h"
#include "core/object/object.h"

// Reads a class body one declaration at a time and fills a ClassNode with what it finds. A loop
// looks at the current token and hands control to the reader for that declaration; inner classes
// come back into the same loop with a new node whose owner is the enclosing class. Readers report
// failure through the shared error state and return, and the loop stops once it sees that state.
// Prefixes such as export hints and rpc keywords are held in parser fields until the declaration
// after them is read, so a prefix must come before its declaration.
typedef QVScriptTokenizer TK;

// Mode recorded for a function from the rpc keyword before it. RPC_MODE_DISABLED stands for no
// keyword, and _parse_function puts the pending mode back to it after taking the value.
enum RpcMode {
	RPC_MODE_DISABLED,
	RPC_MODE_REMOTE,
	RPC_MODE_MASTER,
	RPC_MODE_PUPPET,
	RPC_MODE_REMOTESYNC,
	RPC_MODE_MASTERSYNC,
	RPC_MODE_PUPPETSYNC,
};

void QVScriptParser::_parse_class(ClassNode *p_class) {
	if (!_enter_nesting()) {
		return;
	}
	// The indent on entry is the baseline of this body. Nested blocks push deeper levels, so only
	// a level below this baseline means that the class has ended.
	int entry_indent = indent_level.back()->get().indent;
	bool done = false;
	while (!done) {
		// Errors do not unwind by themselves: a reader sets the error and returns normally. This
		// test at the top of each round stops the loop, and the break still passes through
		// _exit_nesting, which balances the successful _enter_nesting above.
		if (error_set) {
			break;
		}
		if (indent_level.back()->get().indent < entry_indent) {
			p_class->end_line = tokenizer->get_token_line();
			break;
		}
		_parse_class_body_token(p_class, entry_indent, done);
	}
	_exit_nesting();
}

// Handles the declaration at the current token. r_done is set when the body ends; otherwise the
// caller comes round again, so a branch that neither moves the tokenizer, sets an error nor sets
// r_done would loop forever.
void QVScriptParser::_parse_class_body_token(ClassNode *p_class, int p_entry_indent, bool &r_done) {
	TK::Token token = tokenizer->get_token();
	switch (token) {
		case TK::TK_PR_CLASS:
			_parse_inner_class(p_class);
			return;
		case TK::TK_PR_CLASS_NAME:
			_parse_class_name(p_class);
			return;
		case TK::TK_PR_EXTENDS:
			// The statement end is checked here and not inside _parse_extends, because that method
			// also reads the header of an inner class, where an indented block follows instead of
			// a statement end.
			_parse_extends(p_class);
			if (!error_set && !_end_statement()) {
				_set_end_statement_error("extends");
			}
			return;
		case TK::TK_PR_TOOL:
			if (p_class->is_tool) {
				_set_error("The \"tool\" keyword can only be present once per script.");
				return;
			}
			p_class->is_tool = true;
			tokenizer->advance();
			return;
		case TK::TK_PR_STATIC:
			// Only "static" is skipped, leaving "func" as the current token. _parse_function looks
			// one token back to find out that the function is static, so nothing may be consumed
			// between the two.
			tokenizer->advance();
			if (tokenizer->get_token() != TK::TK_PR_FUNCTION) {
				_set_error("Expected \"func\".");
				return;
			}
			_parse_function(p_class);
			return;
		case TK::TK_PR_FUNCTION:
			_parse_function(p_class);
			return;
		case TK::TK_PR_SIGNAL:
			_parse_signal(p_class);
			return;
		case TK::TK_PR_CONST:
			_parse_constant(p_class);
			return;
		case TK::TK_PR_ENUM:
			_parse_enum(p_class);
			return;
		case TK::TK_PR_ONREADY:
			// Leaves "var" as the current token, so the next round of the class loop reads the
			// member itself.
			tokenizer->advance();
			if (tokenizer->get_token() != TK::TK_PR_VAR) {
				_set_error("Expected \"var\".");
			}
			return;
		case TK::TK_PR_EXPORT:
			_parse_export(p_class);
			return;
		case TK::TK_PR_VAR:
			_parse_member(p_class);
			return;
		case TK::TK_PR_REMOTE:
		case TK::TK_PR_MASTER:
		case TK::TK_PR_PUPPET:
		case TK::TK_PR_SLAVE:
		case TK::TK_PR_SYNC:
		case TK::TK_PR_REMOTESYNC:
		case TK::TK_PR_MASTERSYNC:
		case TK::TK_PR_PUPPETSYNC:
			_parse_rpc_keyword();
			return;
		case TK::TK_CF_PASS:
		case TK::TK_CURSOR:
			tokenizer->advance();
			return;
		case TK::TK_CONSTANT: {
			const Variant &c = tokenizer->get_token_constant();
			// A bare string in a class body declares nothing and is skipped, so it can serve as a
			// block of text between declarations. A bare constant of another type, such as 5, is
			// an error.
			if (c.get_type() == Variant::STRING) {
				tokenizer->advance();
				return;
			}
			_set_error("Unexpected constant of type: " + Variant::get_type_name(c.get_type()));
			return;
		}
		case TK::TK_NEWLINE:
			// A false result covers two cases, a failure and the end of this body. The end line is
			// written only in the second, and the loop stops in both.
			if (!_parse_newline()) {
				if (!error_set) {
					p_class->end_line = tokenizer->get_token_line();
				}
				r_done = true;
			}
			return;
		case TK::TK_EOF:
			p_class->end_line = tokenizer->get_token_line();
			r_done = true;
			return;
		case TK::TK_ERROR:
			r_done = true;
			return;
		default: {
			String text = "Unexpected token: " + TK::get_token_name(token) + ":";
			// A stray identifier may be a word the user is still typing, so a completion request
			// is recorded before the error is set. The identifier is also added to the message.
			if (token == TK::TK_IDENTIFIER) {
				_record_completion(COMPLETION_IDENTIFIER);
				completion_ident_is_call = false;
				text += String(tokenizer->get_token_identifier());
			}
			_set_error(text);
			return;
		}
	}
}

void QVScriptParser::_parse_inner_class(ClassNode *p_class) {
	// The name is checked by looking ahead while "class" is still the current token; advance(2)
	// then skips both the keyword and the name.
	if (tokenizer->get_token(1) != TK::TK_IDENTIFIER) {
		_set_error("\"class\" syntax: \"class <Name>:\" or \"class <Name> extends <BaseClass>:\"");
		return;
	}
	StringName name = tokenizer->get_token_identifier(1);
	tokenizer->advance(2);

	// The name is also tried with a leading underscore, so "Foo" is refused when either "Foo" or
	// "_Foo" is a registered native class.
	if (ClassDB::class_exists(name) || ClassDB::class_exists("_" + String(name))) {
		_set_error("The class \"" + String(name) + "\" shadows a native class.");
		return;
	}
	if (ScriptServer::is_global_class(name)) {
		_set_error("Can't override name of the unique global class \"" + String(name) + "\". It already exists at: " + ScriptServer::get_global_class_path(name));
		return;
	}
	// Walks from the enclosing class out to the main class, so an inner class may not reuse a name
	// from an outer level either. With "class A:" inside another "class A:", the first round finds
	// no clash in the outer A, but the second finds A among the subclasses of its owner and fails.
	for (ClassNode *outer = p_class; outer; outer = outer->owner) {
		for (int i = 0; i < outer->subclasses.size(); i++) {
			if (outer->subclasses[i]->name == name) {
				_set_error("Another class named \"" + String(name) + "\" already exists in this scope (at line " + itos(outer->subclasses[i]->line) + ").");
				return;
			}
		}
		if (outer->constants.has(name)) {
			_set_error("A constant named \"" + String(name) + "\" already exists in the outer class scope (at line " + itos(outer->constants[name].expression->line) + ").");
			return;
		}
		for (int i = 0; i < outer->members.size(); i++) {
			if (outer->members[i].identifier == name) {
				_set_error("A variable named \"" + String(name) + "\" already exists in the outer class scope (at line " + itos(outer->members[i].line) + ").");
				return;
			}
		}
	}

	// The initializer blocks are created before the body is read, so they exist, with their parent
	// class set, by the time the first declaration of the new class is parsed.
	ClassNode *newclass = alloc_node<ClassNode>();
	newclass->initializer = alloc_node<BlockNode>();
	newclass->initializer->parent_class = newclass;
	newclass->ready_initializer = alloc_node<BlockNode>();
	newclass->ready_initializer->parent_class = newclass;
	newclass->name = name;
	newclass->owner = p_class;
	// Linked into the owner before its body is read. The scope walk for deeper classes depends on
	// this to see the name of the class they are in.
	p_class->subclasses.push_back(newclass);

	if (tokenizer->get_token() == TK::TK_PR_EXTENDS) {
		_parse_extends(newclass);
		if (error_set) {
			return;
		}
	}
	if (!_enter_indent_block()) {
		_set_error("Indented block expected.");
		return;
	}
	// current_class follows the class being read and must return to the enclosing one afterwards,
	// as the rest of the outer body is still to come.
	current_class = newclass;
	_parse_class(newclass);
	current_class = p_class;
}

void QVScriptParser::_parse_class_name(ClassNode *p_class) {
	if (p_class->owner) {
		_set_error("\"class_name\" is only valid for the main class namespace.");
		return;
	}
	if (self_path.begins_with("res://") && self_path.find("::") != -1) {
		_set_error("\"class_name\" isn't allowed in built-in scripts.");
		return;
	}
	if (tokenizer->get_token(1) != TK::TK_IDENTIFIER) {
		_set_error("\"class_name\" syntax: \"class_name <UniqueName>\"");
		return;
	}
	if (p_class->has_class_name) {
		_set_error("\"class_name\" can only be present once per script.");
		return;
	}
	p_class->has_class_name = true;
	p_class->name = tokenizer->get_token_identifier(1);
	String name = p_class->name;
	// A global class registered under the same path is this script itself, read again, so it is no
	// clash. With an empty self_path the comparison is skipped, since there is nothing to compare
	// with.
	if (self_path != String() && ScriptServer::is_global_class(p_class->name) && ScriptServer::get_global_class_path(name) != self_path) {
		_set_error("Unique global class \"" + name + "\" already exists at path: " + ScriptServer::get_global_class_path(name));
		return;
	}
	if (ClassDB::class_exists(p_class->name)) {
		_set_error("The class \"" + name + "\" shadows a native class.");
		return;
	}
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("autoload/" + name)) {
		String autoload = settings->get("autoload/" + name);
		// A leading "*" in an autoload setting marks it as a global singleton, and only then does
		// its name compete with the class name. An autoload without the star passes.
		if (autoload.begins_with("*")) {
			_set_error("The class \"" + name + "\" conflicts with the AutoLoad singleton of the same name, and is therefore redundant. Remove the class_name declaration to fix this error.");
			return;
		}
	}
	tokenizer->advance(2);
	// The icon path is checked for being a string and then skipped; it is not stored in the class
	// node. A string without the comma gets its own message.
	if (tokenizer->get_token() == TK::TK_COMMA) {
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_CONSTANT || tokenizer->get_token_constant().get_type() != Variant::STRING) {
			_set_error("The optional parameter after \"class_name\" must be a string constant file path to an icon.");
			return;
		}
		tokenizer->advance();
	} else if (tokenizer->get_token() == TK::TK_CONSTANT) {
		_set_error("The class icon must be separated by a comma.");
	}
}

// Turns an rpc keyword into the pending rpc_mode and leaves the following "var" or "func" as the
// current token for the class loop. Two spellings share a mode with another keyword: slave gives
// the puppet mode and sync gives the remotesync mode.
void QVScriptParser::_parse_rpc_keyword() {
	struct RpcKeyword {
		TK::Token token;
		RpcMode mode;
		bool func_after_export; // accepts func even after a pending export
	};
	static const RpcKeyword keywords[] = {
		{ TK::TK_PR_REMOTE, RPC_MODE_REMOTE, false },
		{ TK::TK_PR_MASTER, RPC_MODE_MASTER, false },
		{ TK::TK_PR_PUPPET, RPC_MODE_PUPPET, false },
		{ TK::TK_PR_SLAVE, RPC_MODE_PUPPET, false },
		{ TK::TK_PR_SYNC, RPC_MODE_REMOTESYNC, true },
		{ TK::TK_PR_REMOTESYNC, RPC_MODE_REMOTESYNC, true },
		{ TK::TK_PR_MASTERSYNC, RPC_MODE_MASTERSYNC, true },
		{ TK::TK_PR_PUPPETSYNC, RPC_MODE_PUPPETSYNC, true },
	};
	TK::Token token = tokenizer->get_token();
	const RpcKeyword *keyword = nullptr;
	// The search must find a row, because keyword is dereferenced below without a test. The table
	// therefore has to hold each of the eight tokens that _parse_class_body_token sends here; a
	// new case there needs a new row here.
	for (const RpcKeyword &k : keywords) {
		if (k.token == token) {
			keyword = &k;
		}
	}
	tokenizer->advance();
	// An export hint that still waits for its variable shows as a type other than NIL. It narrows
	// what may follow: after an export, "remote func" is refused while "remotesync func" is
	// accepted.
	bool export_pending = current_export.type != Variant::NIL;
	TK::Token next = tokenizer->get_token();
	bool accept = next == TK::TK_PR_VAR || (next == TK::TK_PR_FUNCTION && (!export_pending || keyword->func_after_export));
	if (!accept) {
		_set_error(export_pending ? "Expected \"var\"." : "Expected \"var\" or \"func\".");
		return;
	}
	rpc_mode = keyword->mode;
}

void QVScriptParser::_parse_extends(ClassNode *p_class) {
	if (p_class->has_extends) {
		_set_error("\"extends\" can only be present once per script.");
		return;
	}
	if (!p_class->constants.empty() || !p_class->subclasses.empty() || !p_class->functions.empty() || !p_class->members.empty()) {
		_set_error("\"extends\" must be used before anything else.");
		return;
	}
	p_class->has_extends = true;
	tokenizer->advance();

	// Object is tokenized as a built-in type and not as an identifier, so the name loop below
	// would reject it. It is stored as an ordinary parent name instead.
	if (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE && tokenizer->get_token_type() == Variant::OBJECT) {
		p_class->extends_names.push_back("Object");
		tokenizer->advance();
		return;
	}
	if (tokenizer->get_token() == TK::TK_CONSTANT) {
		const Variant &constant = tokenizer->get_token_constant();
		if (constant.get_type() != Variant::STRING) {
			_set_error("\"extends\" constant must be a string.");
			return;
		}
		String path = constant;
		p_class->extends_path = path;
		tokenizer->advance();
		dependencies.push_back(path.is_rel_path() ? base_path.plus_file(path).simplify_path() : path);
		// A path alone names the top class of that file. A period after it goes on to inner
		// classes, so "base.qv".Inner gives the path plus the single name Inner.
		if (tokenizer->get_token() != TK::TK_PERIOD) {
			return;
		}
		tokenizer->advance();
	}
	// Collects a dotted chain and stores only the identifiers: for A.B the rounds take A, the
	// period and B, leaving the names A and B in order. The first token that is neither an
	// identifier nor a period ends the chain and is left for the caller.
	while (true) {
		TK::Token t = tokenizer->get_token();
		if (t == TK::TK_IDENTIFIER) {
			p_class->extends_names.push_back(tokenizer->get_token_identifier());
		} else if (t != TK::TK_PERIOD) {
			_set_error("Invalid \"extends\" syntax, expected string constant (path) and/or identifier (parent class).");
			return;
		}
		tokenizer->advance();
		t = tokenizer->get_token();
		if (t == TK::TK_IDENTIFIER || t == TK::TK_PERIOD) {
			continue;
		}
		if (t == TK::TK_CURSOR) {
			_record_completion(COMPLETION_EXTENDS);
			completion_ident_is_call = false;
		}
		return;
	}
}

void QVScriptParser::_parse_function(ClassNode *p_class) {
	pending_newline = -1;
	// Works because the dispatcher moved exactly one token past "static". It has to be read before
	// the advance below, which would shift the look-back.
	bool is_static = tokenizer->get_token(-1) == TK::TK_PR_STATIC;
	tokenizer->advance();
	StringName name;
	_get_completable_identifier(COMPLETION_VIRTUAL_FUNC, name);
	if (name == StringName()) {
		_set_error("Expected an identifier after \"func\" (syntax: \"func <identifier>([arguments]):\").");
		return;
	}
	// Static and instance functions go into separate lists but share this map, so one name cannot
	// be used for both kinds in a class.
	if (FunctionNode *const *existing = p_class->functions_by_name.find_value(name)) {
		_set_error("The function \"" + String(name) + "\" already exists in this class (at line " + itos((*existing)->line) + ").");
	}
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("Expected \"(\" after the identifier (syntax: \"func <identifier>([arguments]):\" ).");
		return;
	}
	tokenizer->advance();
	int fn_line = tokenizer->get_token_line();

	Vector<StringName> arguments;
	Vector<DataType> argument_types;
	Vector<Node *> default_values;
	// Once one parameter has a default, all later ones need one too. Defaults thus belong to the
	// last parameters: func f(a, b = 2, c = 3) gives three arguments and two default values, the
	// first of them for b.
	bool defaulting = false;
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		while (true) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
			if (tokenizer->get_token() == TK::TK_PR_VAR) {
				tokenizer->advance();
			}
			if (!tokenizer->is_token_literal(0, true)) {
				_set_error("Expected an identifier for an argument.");
				return;
			}
			StringName argname = tokenizer->get_token_literal();
			for (int i = 0; i < arguments.size(); i++) {
				if (arguments[i] == argname) {
					_set_error("The argument name \"" + String(argname) + "\" is defined multiple times.");
					return;
				}
			}
			arguments.push_back(argname);
			tokenizer->advance();

			DataType argtype;
			if (tokenizer->get_token() == TK::TK_COLON) {
				// For ":=" only the colon is skipped. The "=" stays current, so the default value
				// code below reads the expression the type is to be inferred from.
				if (tokenizer->get_token(1) == TK::TK_OP_ASSIGN) {
					argtype.infer_type = true;
					tokenizer->advance();
				} else if (!_parse_type(argtype)) {
					_set_error("Expected a type for an argument.");
					return;
				}
			}
			argument_types.push_back(argtype);

			if (defaulting && tokenizer->get_token() != TK::TK_OP_ASSIGN) {
				_set_error("Default parameter expected.");
				return;
			}
			if (tokenizer->get_token() == TK::TK_OP_ASSIGN) {
				defaulting = true;
				tokenizer->advance();
				Node *defval = _parse_and_reduce_expression(p_class, is_static);
				if (!defval || error_set) {
					return;
				}
				// A default is kept as an assignment node, "argument = value", and not as the bare
				// expression, so the node itself names the parameter it fills.
				OperatorNode *on = alloc_node<OperatorNode>();
				on->op = OperatorNode::OP_ASSIGN;
				on->line = fn_line;
				IdentifierNode *in = alloc_node<IdentifierNode>();
				in->name = argname;
				in->line = fn_line;
				on->arguments.push_back(in);
				on->arguments.push_back(defval);
				default_values.push_back(on);
			}
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
			// A comma promises another parameter, because the next round demands an identifier:
			// "f(a,)" is an error here, although a signal accepts the same form.
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected \",\" or \")\".");
				return;
			}
			break;
		}
	}
	tokenizer->advance();

	BlockNode *body = alloc_node<BlockNode>();
	body->parent_class = p_class;
	FunctionNode *function = alloc_node<FunctionNode>();
	function->name = name;
	function->arguments = arguments;
	function->argument_types = argument_types;
	function->default_values = default_values;
	function->is_static = is_static;
	function->line = fn_line;
	// The pending mode is taken and cleared at once, so that an rpc keyword applies to one
	// function and does not carry over to the next.
	function->rpc_mode = rpc_mode;
	rpc_mode = RPC_MODE_DISABLED;

	// The parent constructor call stands between the parameter list and the return type, as in
	// "func _init(a).(a):", so it has to be read before the arrow is looked for.
	if (name == "_init") {
		if (is_static) {
			_set_error("The constructor cannot be static.");
			return;
		}
		if (p_class->has_extends) {
			if (!_parse_parent_constructor_call(p_class, function, body)) {
				return;
			}
		} else if (tokenizer->get_token() == TK::TK_PERIOD) {
			_set_error("Parent constructor call found for a class without inheritance.");
			return;
		}
	}

	DataType return_type;
	if (tokenizer->get_token() == TK::TK_FORWARD_ARROW) {
		if (!_parse_type(return_type, true)) {
			_set_error("Expected a return type for the function.");
			return;
		}
	}
	if (!_enter_indent_block(body)) {
		_set_error(vformat("Indented block expected after declaration of \"%s\" function.", function->name));
		return;
	}
	function->return_type = return_type;
	if (is_static) {
		p_class->static_functions.push_back(function);
	} else {
		p_class->functions.push_back(function);
	}
	// The function is registered before its body is read, so the class already lists it while the
	// statements inside are parsed. An entry already in the map is kept.
	if (!p_class->functions_by_name.has(function->name)) {
		p_class->functions_by_name.put(function->name, function);
	}
	current_function = function;
	function->body = body;
	current_block = body;
	_parse_block(body, is_static);
	current_block = nullptr;
}

// Adds a call to the parent's _init as the first statement of the still empty body, so it comes
// before the statements read later. For "func _init(a).(a, 1):" the node's arguments are _init, a
// and 1. Without the period the call still goes in, with no arguments after the name. Returns
// false only after a failed argument list.
bool QVScriptParser::_parse_parent_constructor_call(ClassNode *p_class, FunctionNode *p_function, BlockNode *p_body) {
	OperatorNode *cparent = alloc_node<OperatorNode>();
	cparent->op = OperatorNode::OP_PARENT_CALL;
	p_body->statements.push_back(cparent);
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = "_init";
	cparent->arguments.push_back(id);

	if (tokenizer->get_token() != TK::TK_PERIOD) {
		return true;
	}
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("Expected \"(\" for parent constructor arguments.");
		return false;
	}
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		parenthesis++;
		while (true) {
			// The function node already holds its parameters here, and making it current lets the
			// argument expressions be read in the context of the constructor. It is cleared after
			// each argument because the body has not been entered yet.
			current_function = p_function;
			Node *arg = _parse_and_reduce_expression(p_class, false);
			if (!arg) {
				return false;
			}
			current_function = nullptr;
			cparent->arguments.push_back(arg);
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected \",\" or \")\".");
				return false;
			}
			break;
		}
		parenthesis--;
	}
	tokenizer->advance();
	return true;
}

void QVScriptParser::_parse_signal(ClassNode *p_class) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal()) {
		_set_error("Expected an identifier after \"signal\".");
		return;
	}
	ClassNode::Signal sig;
	sig.name = tokenizer->get_token_literal();
	sig.line = tokenizer->get_token_line();
	for (int i = 0; i < p_class->signals.size(); i++) {
		if (p_class->signals[i].name == sig.name) {
			_set_error("The signal \"" + String(sig.name) + "\" already exists in this class (at line: " + itos(p_class->signals[i].line) + ").");
			return;
		}
	}
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_OPEN) {
		tokenizer->advance();
		// The closing parenthesis is tested at the start of each round, so both "signal s()" and a
		// trailing comma as in "signal s(a,)" are accepted. Line breaks are skipped before and
		// after each name.
		while (true) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
			if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
				break;
			}
			if (!tokenizer->is_token_literal(0, true)) {
				_set_error("Expected an identifier in a \"signal\" argument.");
				return;
			}
			sig.arguments.push_back(tokenizer->get_token_literal());
			tokenizer->advance();
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
			} else if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected \",\" or \")\" after a \"signal\" parameter identifier.");
				return;
			}
		}
		tokenizer->advance();
	}
	// The signal is built as a local value and added only once its whole argument list has been
	// read, so a syntax error in the list leaves the class without a half-filled entry.
	p_class->signals.push_back(sig);
	if (!_end_statement()) {
		_set_end_statement_error("signal");
	}
}

// The clash checks of a constant or enum name: constants, then members, then
// inner classes of the class being read.
bool QVScriptParser::_check_class_scope_name(ClassNode *p_class, const StringName &p_name, const char *p_constant_message) {
	// p_constant_message has to end with an opening quote, since the name and the closing quote
	// are appended to it. The line reported is that of the constant's expression node, so those
	// who insert constants must give that node a useful line.
	if (p_class->constants.has(p_name)) {
		_set_error(String(p_constant_message) + String(p_name) + "\" already exists in this class (at line " + itos(p_class->constants[p_name].expression->line) + ").");
		return false;
	}
	for (int i = 0; i < p_class->members.size(); i++) {
		if (p_class->members[i].identifier == p_name) {
			_set_error("A variable named \"" + String(p_name) + "\" already exists in this class (at line " + itos(p_class->members[i].line) + ").");
			return false;
		}
	}
	for (int i = 0; i < p_class->subclasses.size(); i++) {
		if (p_class->subclasses[i]->name == p_name) {
			_set_error("A class named \"" + String(p_name) + "\" already exists in this class (at line " + itos(p_class->subclasses[i]->line) + ").");
			return false;
		}
	}
	return true;
}

void QVScriptParser::_parse_constant(ClassNode *p_class) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected an identifier for the constant.");
		return;
	}
	StringName const_id = tokenizer->get_token_literal();
	int const_line = tokenizer->get_token_line();
	if (!_check_class_scope_name(p_class, const_id, "Constant \"")) {
		return;
	}
	tokenizer->advance();
	ClassNode::Constant constant;
	if (tokenizer->get_token() == TK::TK_COLON) {
		// For "const A := 5" only the colon is skipped and no declared type is recorded. The "="
		// is then checked in the same way as for a plain constant.
		if (tokenizer->get_token(1) == TK::TK_OP_ASSIGN) {
			tokenizer->advance();
		} else if (!_parse_type(constant.type)) {
			_set_error("Expected a type for the class constant.");
			return;
		}
	}
	if (tokenizer->get_token() != TK::TK_OP_ASSIGN) {
		_set_error("Constants must be assigned immediately.");
		return;
	}
	tokenizer->advance();
	Node *subexpr = _parse_and_reduce_expression(p_class, true, true);
	if (!subexpr) {
		_recover_from_completion();
		return;
	}
	// The expression has to be folded down to a single constant node by now. A value that can only
	// be known at run time is refused, with the error placed on the line of the declaration.
	if (subexpr->kind != Node::NODE_CONSTANT) {
		_set_error("Expected a constant expression.", const_line);
		return;
	}
	// The node takes the line of the name, because later clash messages read the constant's
	// position from its expression.
	subexpr->line = const_line;
	constant.expression = subexpr;
	// Inserted after the expression has been read, so the constant's own name is not yet in the
	// map while its value is being worked out.
	p_class->constants.insert(const_id, constant);
	if (!_end_statement()) {
		_set_end_statement_error("const");
	}
}

void QVScriptParser::_parse_enum(ClassNode *p_class) {
	int enum_line = tokenizer->get_token_line();
	tokenizer->advance();
	StringName enum_name;
	// The name is optional and decides the result: a named enum becomes one dictionary constant,
	// while the entries of an unnamed one become separate integer constants of the class.
	if (tokenizer->is_token_literal(0, true)) {
		enum_name = tokenizer->get_token_literal();
		if (!_check_class_scope_name(p_class, enum_name, "A constant named \"")) {
			return;
		}
		tokenizer->advance();
	}
	if (tokenizer->get_token() != TK::TK_CURLY_BRACKET_OPEN) {
		_set_error("Expected \"{\" in the enum declaration.");
		return;
	}
	tokenizer->advance();

	// The counter is 32-bit: an explicit value enters it truncated, and an
	// implicit one wraps (the stored value stays 64-bit).
	int32_t counter = -1;
	Dictionary enum_dict;
	while (true) {
		if (tokenizer->get_token() == TK::TK_NEWLINE) {
			tokenizer->advance();
			continue;
		}
		if (tokenizer->get_token() == TK::TK_CURLY_BRACKET_CLOSE) {
			tokenizer->advance();
			break;
		}
		if (!tokenizer->is_token_literal(0, true)) {
			if (tokenizer->get_token() == TK::TK_EOF) {
				_set_error("Unexpected end of file.");
			} else {
				_set_error(String("Unexpected ") + TK::get_token_name(tokenizer->get_token()) + ", expected an identifier.");
			}
			return;
		}
		StringName value_name = tokenizer->get_token_literal();
		tokenizer->advance();

		Node *value = nullptr;
		if (tokenizer->get_token() != TK::TK_OP_ASSIGN) {
			// Starting from -1, the first implicit entry is 0, and { A, B = 5, C } gives 0, 5 and
			// 6. The addition is done unsigned because signed overflow is undefined in C++; after
			// 2147483647 the next implicit value is -2147483648.
			counter = int32_t(uint32_t(counter) + 1u);
			value = _new_constant(int64_t(counter));
		} else {
			tokenizer->advance();
			value = _parse_and_reduce_expression(p_class, true, true);
			if (!value) {
				// When the expression is missing because code completion stopped in it, a
				// successful recovery leaves the loop, and the entries read so far are still
				// stored.
				if (completion_found && _recover_from_completion()) {
					break;
				}
				return;
			}
			if (value->kind != Node::NODE_CONSTANT) {
				_set_error("Expected a constant expression.");
				return;
			}
			const Variant &v = static_cast<ConstantNode *>(value)->value;
			if (v.get_type() != Variant::INT) {
				_set_error("Expected an integer value for \"enum\".");
				return;
			}
			// Only the counter is narrowed. An explicit 4294967296 is stored in full, but the
			// counter becomes 0, so the next implicit entry gets 1.
			counter = int32_t(int64_t(v));
		}

		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
		} else if (tokenizer->is_token_literal(0, true)) {
			_set_error("Unexpected identifier.");
			return;
		}

		if (enum_name != StringName()) {
			enum_dict[String(value_name)] = static_cast<ConstantNode *>(value)->value;
		} else {
			// Each entry is inserted before the next one is read, so this check also catches a
			// name used twice in the same unnamed enum, besides clashes with the rest of the
			// class.
			if (!_check_class_scope_name(p_class, value_name, "A constant named \"")) {
				return;
			}
			ClassNode::Constant constant;
			constant.type.has_type = true;
			constant.type.kind = DataType::BUILTIN;
			constant.type.builtin_type = Variant::INT;
			constant.expression = value;
			p_class->constants.insert(value_name, constant);
		}
	}

	// The dictionary constant is added after the closing bracket, so an enum that fails halfway
	// leaves no constant under its name. An empty named enum gives an empty dictionary. The node
	// takes the line of the "enum" keyword for later clash messages.
	if (enum_name != StringName()) {
		ClassNode::Constant constant;
		ConstantNode *cn = _new_constant(enum_dict);
		cn->line = enum_line;
		constant.type = cn->datatype;
		constant.expression = cn;
		p_class->constants.insert(enum_name, constant);
	}
	if (!_end_statement()) {
		_set_end_statement_error("enum");
	}
}
