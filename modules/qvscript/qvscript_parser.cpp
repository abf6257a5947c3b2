/*
 * Drives one parse from start to finish and holds what the grammar rules share: node memory, error
 * state, indentation levels and completion state. parse and parse_bytecode clear the previous
 * tree, make a tokenizer and hand over to _parse, which runs the grammar, then inheritance, then
 * the type passes over the same nodes. Nodes are built in arena blocks and chained through list,
 * so clear() can destroy them together. If memory runs out, the tokenizer is swapped for one that
 * reports only end of text, so open rules finish normally. The first error kept in error_set
 * decides the result.
 */
#include "modules/qvscript/qvscript_parser.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"
#include "core/base/native_stack.h"

#include <cstddef>
#include <new>
#include "modules/qvscript/qvscript_tokenizer_buffer.h"
#include "modules/qvscript/qvscript_tokenizer_text.h"

// Gets the reserve and the first block before a parse. Whatever is already held is kept, so later
// parses allocate nothing here, and a failed call can be repeated.
bool QVScriptParser::_arena_ready() {
	if (!arena_reserve) {
		arena_reserve = (uint8_t *)memalloc(ARENA_BLOCK_SIZE);
	}
	if (arena_blocks.empty()) {
		uint8_t *first = (uint8_t *)memalloc(ARENA_BLOCK_SIZE);
		// push_back returns true on failure; the block is then in no list and has to be freed
		// here.
		if (first && arena_blocks.push_back(first)) {
			memfree(first);
		}
	}
	return arena_reserve && !arena_blocks.empty();
}

// Hands out the next piece of the current block, moving on when the rest is too small; that rest
// stays unused until clear(). arena_block runs from -1 (nothing opened) through the indices of
// arena_blocks to arena_blocks.size(), which stands for the reserve. It does not return null.
void *QVScriptParser::_arena_alloc(size_t p_size) {
	const size_t align = alignof(std::max_align_t);
	// Rounds up to a multiple of the alignment, so every node starts aligned: with an alignment of
	// 16, 40 becomes (40 + 15) & ~15 = 48.
	size_t size = (p_size + align - 1) & ~(align - 1);
	CRASH_COND(size > ARENA_BLOCK_SIZE); // every node class is far smaller
	if (arena_block < 0 || arena_used + size > ARENA_BLOCK_SIZE) {
		// A new block is requested only when no block kept from an earlier parse is left. Once the
		// stopped tokenizer is in place the allocator is not asked again, so arena_blocks.size()
		// stays fixed and keeps marking the reserve.
		if (arena_block + 1 == arena_blocks.size() && tokenizer != &stopped_tokenizer) {
			uint8_t *block = (uint8_t *)memalloc(ARENA_BLOCK_SIZE);
			if (block && arena_blocks.push_back(block)) {
				memfree(block);
				block = nullptr;
			}
			if (!block) {
				_out_of_memory();
			}
		}
		if (arena_block + 1 < arena_blocks.size()) {
			arena_block++;
			arena_used = 0;
		} else if (arena_block < arena_blocks.size()) {
			// The reserve, once: a parse that spends it too has a rule that
			// opens nodes without end.
			arena_block = arena_blocks.size();
			arena_used = 0;
		} else {
			CRASH_NOW_MSG("The parser's reserve ran out after memory did.");
		}
	}
	uint8_t *base = arena_block < arena_blocks.size() ? arena_blocks[arena_block] : arena_reserve;
	void *mem = base + arena_used;
	arena_used += size;
	return mem;
}

// Safe to reach after another error, since _set_error keeps the first one. The position is copied
// before the swap, so nodes and errors made while the rules wind up still carry the place where
// reading stopped.
void QVScriptParser::_out_of_memory() {
	_set_error("Out of memory while reading the script.");
	if (tokenizer != &stopped_tokenizer) {
		stopped_tokenizer.stop_at(tokenizer->get_token_line(), tokenizer->get_token_column());
		tokenizer = &stopped_tokenizer;
	}
}

// Writes the error fields directly because no tokenizer exists yet, and _set_error takes its
// default position from the tokenizer.
Error QVScriptParser::_out_of_memory_at_start() {
	error = "Out of memory while reading the script.";
	error_line = 0;
	error_column = 0;
	error_set = true;
	return ERR_OUT_OF_MEMORY;
}

// Frees raw memory without running node destructors, so clear() must have run first. Afterwards
// _arena_ready has to succeed again before any node is made.
void QVScriptParser::_arena_release() {
	for (int i = 0; i < arena_blocks.size(); i++) {
		memfree(arena_blocks[i]);
	}
	arena_blocks = Vector<uint8_t *>();
	if (arena_reserve) {
		memfree(arena_reserve);
		arena_reserve = nullptr;
	}
	arena_block = -1;
	arena_used = 0;
}

// Builds a T in the arena and puts it at the front of list, where clear() finds it for
// destruction. The first node of a parse also becomes head, the root of the tree. Line and column
// come from the current token, so a rule that has already advanced must set them itself if it
// wants an earlier place. A new node class needs its own instantiation below to be usable from
// other source files.
template <class T>
T *QVScriptParser::alloc_node() {
	T *t = new (_arena_alloc(sizeof(T))) T;
	t->next = list;
	list = t;
	if (!head) {
		head = t;
	}
	t->line = tokenizer->get_token_line();
	t->column = tokenizer->get_token_column();
	return t;
}

// Every node class the parser makes, so that the rules in other files can
// use alloc_node without seeing its definition.
template QVScriptParser::ClassNode *QVScriptParser::alloc_node<QVScriptParser::ClassNode>();
template QVScriptParser::FunctionNode *QVScriptParser::alloc_node<QVScriptParser::FunctionNode>();
template QVScriptParser::BuiltInFunctionNode *QVScriptParser::alloc_node<QVScriptParser::BuiltInFunctionNode>();
template QVScriptParser::BlockNode *QVScriptParser::alloc_node<QVScriptParser::BlockNode>();
template QVScriptParser::TypeNode *QVScriptParser::alloc_node<QVScriptParser::TypeNode>();
template QVScriptParser::SelfNode *QVScriptParser::alloc_node<QVScriptParser::SelfNode>();
template QVScriptParser::IdentifierNode *QVScriptParser::alloc_node<QVScriptParser::IdentifierNode>();
template QVScriptParser::LocalVarNode *QVScriptParser::alloc_node<QVScriptParser::LocalVarNode>();
template QVScriptParser::ConstantNode *QVScriptParser::alloc_node<QVScriptParser::ConstantNode>();
template QVScriptParser::ArrayNode *QVScriptParser::alloc_node<QVScriptParser::ArrayNode>();
template QVScriptParser::DictionaryNode *QVScriptParser::alloc_node<QVScriptParser::DictionaryNode>();
template QVScriptParser::OperatorNode *QVScriptParser::alloc_node<QVScriptParser::OperatorNode>();
template QVScriptParser::PatternBranchNode *QVScriptParser::alloc_node<QVScriptParser::PatternBranchNode>();
template QVScriptParser::MatchNode *QVScriptParser::alloc_node<QVScriptParser::MatchNode>();
template QVScriptParser::PatternNode *QVScriptParser::alloc_node<QVScriptParser::PatternNode>();
template QVScriptParser::ControlFlowNode *QVScriptParser::alloc_node<QVScriptParser::ControlFlowNode>();
template QVScriptParser::CastNode *QVScriptParser::alloc_node<QVScriptParser::CastNode>();
template QVScriptParser::AssertNode *QVScriptParser::alloc_node<QVScriptParser::AssertNode>();
template QVScriptParser::BreakpointNode *QVScriptParser::alloc_node<QVScriptParser::BreakpointNode>();
template QVScriptParser::NewLineNode *QVScriptParser::alloc_node<QVScriptParser::NewLineNode>();

// A refused call leaves the count as it was, so _exit_nesting belongs only after a true result.
// With a limit of 128, the 128th open level is accepted and the 129th is refused.
bool QVScriptParser::_enter_nesting() {
	if (nesting >= MAX_NESTING) {
		_set_error("Code is nested too deeply (more than " + itos(MAX_NESTING) + " levels of brackets, blocks or patterns).");
		return false;
	}
	nesting++;
	return true;
}

bool QVScriptParser::has_stack_to_walk(const Node *p_node) {
	if (p_node->depth <= SHALLOW_WALK_DEPTH) {
		return true;
	}
	// The address of a local stands in for the current stack position; the test relies on a stack
	// that grows towards lower addresses.
	char probe;
	return uintptr_t(&probe) >= native_stack_floor();
}

// Looks only at direct children, so their depths must be up to date and they must be attached
// before the call. A leaf has depth 1, so a + b gets 2 and (a + b) * c gets 3. Null children are
// skipped, and node kinds without a case here get 1. The new depth is stored even when it is
// refused.
bool QVScriptParser::_update_depth(Node *p_node, int p_line) {
	int depth = 0;
	auto take = [&](const Node *p_child) {
		if (p_child && p_child->depth > depth) {
			depth = p_child->depth;
		}
	};
	switch (p_node->kind) {
		case Node::NODE_OPERATOR: {
			const Vector<Node *> &args = static_cast<OperatorNode *>(p_node)->arguments;
			for (int i = 0; i < args.size(); i++) {
				take(args[i]);
			}
		} break;
		case Node::NODE_ARRAY: {
			const Vector<Node *> &elements = static_cast<ArrayNode *>(p_node)->elements;
			for (int i = 0; i < elements.size(); i++) {
				take(elements[i]);
			}
		} break;
		case Node::NODE_DICTIONARY: {
			const Vector<DictionaryNode::Pair> &pairs = static_cast<DictionaryNode *>(p_node)->elements;
			for (int i = 0; i < pairs.size(); i++) {
				take(pairs[i].key);
				take(pairs[i].value);
			}
		} break;
		case Node::NODE_CAST:
			take(static_cast<CastNode *>(p_node)->source_node);
			break;
		default:
			break;
	}
	p_node->depth = depth + 1;
	if (p_node->depth > MAX_EXPRESSION_DEPTH) {
		_set_error("Expression is nested too deeply (more than " + itos(MAX_EXPRESSION_DEPTH) + " levels).", p_line);
		return false;
	}
	return true;
}

// A negative line or column means the current token's, which needs a live tokenizer. To replace an
// earlier error, the caller has to reset error_set first, as _parse does for scan errors.
void QVScriptParser::_set_error(const String &p_error, int p_line, int p_column) {
	if (error_set) {
		return;
	}
	error = p_error;
	error_line = p_line < 0 ? tokenizer->get_token_line() : p_line;
	error_column = p_column < 0 ? tokenizer->get_token_column() : p_column;
	error_set = true;
}

// A semicolon is consumed, but a newline or end of text stays current, because _parse_newline
// still has to read the indentation from the newline token.
bool QVScriptParser::_end_statement() {
	if (tokenizer->get_token() == QVScriptTokenizer::TK_SEMICOLON) {
		tokenizer->advance();
		return true;
	}
	QVScriptTokenizer::Token t = tokenizer->get_token();
	return t == QVScriptTokenizer::TK_NEWLINE || t == QVScriptTokenizer::TK_EOF;
}

void QVScriptParser::_set_end_statement_error(const String &p_name) {
	QVScriptTokenizer::Token t = tokenizer->get_token();
	String name = QVScriptTokenizer::get_token_name(t);
	if (t == QVScriptTokenizer::TK_IDENTIFIER) {
		_set_error(vformat("Expected end of statement (\"%s\"), got %s (\"%s\") instead.", p_name, name, tokenizer->get_token_identifier()));
	} else {
		_set_error(vformat("Expected end of statement (\"%s\"), got %s instead.", p_name, name));
	}
}

// Mixed when the same indentation has other tabs, or a deeper one fewer
// tabs, or a shallower one more.
static bool _mixed(int p_indent, int p_tabs, int p_ref_indent, int p_ref_tabs) {
	// The test gives the same answer with the two levels swapped. Indent 4 with no tabs against
	// indent 2 with one tab is mixed; indent 4 with one tab against indent 2 with one tab is not.
	return (p_indent == p_ref_indent && p_tabs != p_ref_tabs) || (p_indent > p_ref_indent && p_tabs < p_ref_tabs) || (p_indent < p_ref_indent && p_tabs > p_ref_tabs);
}

// Expects a newline as the current token and compares the indentation of the line after it with
// the innermost level. True means the block goes on; false means that it ended or that an error
// was set, so callers tell the two apart by error_set. The newline is consumed in every case but
// an error.
bool QVScriptParser::_parse_newline() {
	QVScriptTokenizer::Token next = tokenizer->get_token(1);
	// A blank line or the end of the text says nothing about indentation, so the levels stay
	// untouched.
	if (next == QVScriptTokenizer::TK_EOF || next == QVScriptTokenizer::TK_NEWLINE) {
		tokenizer->advance();
		return true;
	}
	IndentLevel current = indent_level.back()->get();
	int indent = tokenizer->get_token_line_indent();
	int tabs = tokenizer->get_token_line_tab_indent();
	if (indent == current.indent) {
		if (tabs != current.tabs) {
			_set_error("Mixed tabs and spaces in indentation.");
			return false;
		}
		tokenizer->advance();
		return true;
	}
	if (indent > current.indent) {
		_set_error(tabs < current.tabs ? "Mixed tabs and spaces in indentation." : "Unexpected indentation.");
		return false;
	}
	if (tabs > current.tabs) {
		_set_error("Mixed tabs and spaces in indentation.");
		return false;
	}
	IndentLevel previous = current;
	// Pops levels until one matches. With levels 0, 4 and 8, a line at 0 pops both 8 and 4 in this
	// one call; a line at 2 pops them too, finds 0 < 2 and is an error.
	while (true) {
		// The bottom level pushed by clear() has to stay, since back() is read without an empty
		// check.
		if (indent_level.size() <= 1) {
			_set_error("Invalid indentation. Bug?");
			return false;
		}
		indent_level.erase(indent_level.back());
		IndentLevel back = indent_level.back()->get();
		if (back.indent < indent) {
			_set_error("Unindent does not match any outer indentation level.");
			return false;
		}
		if (_mixed(previous.indent, previous.tabs, back.indent, back.tabs)) {
			_set_error("Mixed tabs and spaces in indentation.");
			return false;
		}
		if (back.indent == indent) {
			tokenizer->advance();
			return false;
		}
		previous = back;
	}
}

// Opens the body after a colon. True means exactly one level was pushed on indent_level and the
// current token is the body's first. False without an error means there is no body, at the end of
// the text or when the next line is not indented deeper, and the caller decides what that means.
bool QVScriptParser::_enter_indent_block(BlockNode *p_block) {
	if (tokenizer->get_token() != QVScriptTokenizer::TK_COLON) {
		// Reported at the previous token, where the colon was due; the current token may already
		// be on another line.
		_set_error("':' expected at end of line.", tokenizer->get_token_line(-1), tokenizer->get_token_column(-1));
		return false;
	}
	tokenizer->advance();
	if (tokenizer->get_token() == QVScriptTokenizer::TK_EOF) {
		return false;
	}
	if (tokenizer->get_token() != QVScriptTokenizer::TK_NEWLINE) {
		// A body on the colon's own line has no indentation of its own, so the current level is
		// pushed again to keep one level per opened block.
		indent_level.push_back(indent_level.back()->get());
		return true;
	}
	while (true) {
		if (tokenizer->get_token() != QVScriptTokenizer::TK_NEWLINE) {
			return false;
		}
		QVScriptTokenizer::Token next = tokenizer->get_token(1);
		if (next == QVScriptTokenizer::TK_EOF) {
			return false;
		}
		if (next != QVScriptTokenizer::TK_NEWLINE) {
			break;
		}
		// Blank lines before the body are kept as statements when the caller passes a block;
		// otherwise they are just skipped.
		if (p_block) {
			NewLineNode *nl = alloc_node<NewLineNode>();
			nl->line = tokenizer->get_token_line();
			p_block->statements.push_back(nl);
		}
		tokenizer->advance();
	}
	int indent = tokenizer->get_token_line_indent();
	int tabs = tokenizer->get_token_line_tab_indent();
	IndentLevel current = indent_level.back()->get();
	if (_mixed(indent, tabs, current.indent, current.tabs)) {
		_set_error("Mixed tabs and spaces in indentation.");
		return false;
	}
	if (indent <= current.indent) {
		return false;
	}
	IndentLevel level;
	level.indent = indent;
	level.tabs = tabs;
	indent_level.push_back(level);
	tokenizer->advance();
	return true;
}

// Takes a snapshot of the scope around the cursor. A later call overwrites an earlier one.
void QVScriptParser::_record_completion(CompletionType p_type) {
	completion_type = p_type;
	completion_class = current_class;
	completion_function = current_function;
	completion_line = tokenizer->get_token_line();
	completion_block = current_block;
	completion_found = true;
}

// Reads a name that the cursor may split. For "get_", cursor, "node", completion_cursor becomes
// "get_" and r_identifier "get_node". False means that no cursor was met, not that no name was
// read: r_identifier is then the plain name, or empty if there was none. An opening parenthesis is
// noted but not consumed.
bool QVScriptParser::_get_completable_identifier(CompletionType p_type, StringName &r_identifier) {
	r_identifier = StringName();
	if (tokenizer->is_token_literal()) {
		r_identifier = tokenizer->get_token_literal();
		tokenizer->advance();
	}
	if (tokenizer->get_token() != QVScriptTokenizer::TK_CURSOR) {
		return false;
	}
	completion_cursor = r_identifier;
	_record_completion(p_type);
	completion_ident_is_call = false;
	tokenizer->advance();
	if (tokenizer->is_token_literal()) {
		r_identifier = String(r_identifier) + String(tokenizer->get_token_literal());
		tokenizer->advance();
	}
	if (tokenizer->get_token() == QVScriptTokenizer::TK_PARENTHESIS_OPEN) {
		completion_ident_is_call = true;
	}
	return true;
}

void QVScriptParser::_make_completable_call(int p_arg) {
	completion_cursor = StringName();
	_record_completion(COMPLETION_CALL_ARGUMENTS);
	completion_argument = p_arg;
	tokenizer->advance();
}

// Lets the grammar carry on after a line that holds the cursor: the rest of the line is skipped
// and the error it caused is dropped. Returns false and changes nothing when no completion point
// is pending. The recorded type and scope survive; only the pending flag is reset.
bool QVScriptParser::_recover_from_completion() {
	if (!completion_found) {
		return false;
	}
	while (true) {
		QVScriptTokenizer::Token t = tokenizer->get_token();
		if (t == QVScriptTokenizer::TK_NEWLINE || t == QVScriptTokenizer::TK_EOF || t == QVScriptTokenizer::TK_ERROR) {
			break;
		}
		tokenizer->advance();
	}
	completion_found = false;
	// A scan error is not dropped. Its text is filled in by _parse if the grammar ends on that
	// token.
	error_set = tokenizer->get_token() == QVScriptTokenizer::TK_ERROR;
	return true;
}

Error QVScriptParser::_parse(const String &p_base_path) {
	base_path = p_base_path;

	// Must be the first node allocated, since head is what get_parse_tree and is_tool_script read.
	ClassNode *main_class = alloc_node<ClassNode>();
	main_class->initializer = alloc_node<BlockNode>();
	main_class->initializer->parent_class = main_class;
	main_class->ready_initializer = alloc_node<BlockNode>();
	main_class->ready_initializer->parent_class = main_class;
	current_class = main_class;

	_parse_class(main_class);

	if (tokenizer->get_token() == QVScriptTokenizer::TK_ERROR) {
		error_set = false;
		_set_error("Parse error: " + tokenizer->get_token_error());
	}

	// For completion, a grammar error is set aside so that the later passes still run on the
	// partial tree; it is put back at the end, so the result is still ERR_PARSE_ERROR.
	bool remembered = false;
	if (error_set) {
		if (!for_completion) {
			return ERR_PARSE_ERROR;
		}
		remembered = true;
		error_set = false;
	}
	if (dependencies_only) {
		return OK;
	}

	_determine_inheritance(main_class, true);
	if (error_set) {
		return ERR_PARSE_ERROR;
	}

	current_class = main_class;
	current_function = nullptr;
	current_block = nullptr;
	if (for_completion) {
		check_types = false;
	}
	// Class-level declarations are gone through before any function body, so the block pass finds
	// that work done. current_class is set again in between, so the second pass starts from the
	// top class.
	_check_class_level_types(main_class);
	if (error_set) {
		return ERR_PARSE_ERROR;
	}
	current_class = main_class;
	_check_class_blocks_types(main_class);

	if (remembered) {
		error_set = true;
	}
	return error_set ? ERR_PARSE_ERROR : OK;
}

Error QVScriptParser::parse(const String &p_code, const String &p_base_path, bool p_just_validate, const String &p_self_path, bool p_for_completion, Set<int> *r_safe_lines, bool p_dependencies_only) {
	clear();
	self_path = p_self_path;
	QVScriptTokenizerText *tt = _arena_ready() ? memnew(QVScriptTokenizerText) : nullptr;
	if (!tt) {
		return _out_of_memory_at_start();
	}
	tt->set_code(p_code);
	// These flags are set after clear(), which resets them.
	validating = p_just_validate;
	for_completion = p_for_completion;
	dependencies_only = p_dependencies_only;
	tokenizer = tt;
	Error ret = _parse(p_base_path);
	// Deleted through tt, not tokenizer, which may by now point at stopped_tokenizer, a member of
	// the parser. The nodes stay alive for the caller until the next clear().
	memdelete(tt);
	tokenizer = nullptr;
	return ret;
}

// Takes the same path as parse, with the mode flags left at the defaults from clear().
Error QVScriptParser::parse_bytecode(const Vector<uint8_t> &p_bytecode, const String &p_base_path, const String &p_self_path) {
	clear();
	self_path = p_self_path;
	QVScriptTokenizerBuffer *tb = _arena_ready() ? memnew(QVScriptTokenizerBuffer) : nullptr;
	if (!tb) {
		return _out_of_memory_at_start();
	}
	Error err = tb->set_code_buffer(p_bytecode);
	// A rejected buffer is reported by the return code alone; no error text or position is set.
	if (err) {
		memdelete(tb);
		return err;
	}
	tokenizer = tb;
	Error ret = _parse(p_base_path);
	memdelete(tb);
	tokenizer = nullptr;
	return ret;
}

bool QVScriptParser::is_tool_script() const {
	return head && head->kind == Node::NODE_CLASS && static_cast<const ClassNode *>(head)->is_tool;
}

// Returns the parser to its state before a parse but keeps the arena blocks for the next one.
void QVScriptParser::clear() {
	while (list) {
		Node *l = list;
		// next is read before the destructor ends the node's life. Destructors are called by hand
		// because the nodes hold vectors, strings and variants, while their memory belongs to the
		// arena.
		list = list->next;
		l->~Node();
	}
	arena_block = -1;
	arena_used = 0;
	head = nullptr;
	list = nullptr;
	error_set = false;
	current_class = nullptr;
	current_function = nullptr;
	current_block = nullptr;
	completion_type = COMPLETION_NONE;
	completion_found = false;
	completion_node = nullptr;
	completion_class = nullptr;
	completion_function = nullptr;
	completion_block = nullptr;
	rpc_mode = 0;
	validating = false;
	for_completion = false;
	indent_level.clear();
	// _parse_newline and _enter_indent_block read back() at once, so a level with indent 0 and no
	// tabs must always be there.
	indent_level.push_back(IndentLevel());
	pending_newline = -1;
	parenthesis = 0;
	nesting = 0;
	fold_work_left = MAX_FOLD_WORK;
	stored_constants_named.clear();
	stored_names_keyed.clear();
	current_export.type = Variant::NIL;
	error_line = 0;
	error_column = 0;
	check_types = true;
	dependencies_only = false;
	dependencies.clear();
	error = "";
}

// Static, so one lookup serves all parser objects.
QVScriptParser::GlobalConstantLookup QVScriptParser::global_constant_lookup = nullptr;

void QVScriptParser::set_global_constant_lookup(GlobalConstantLookup p_lookup) {
	global_constant_lookup = p_lookup;
}

QVScriptParser::QVScriptParser() {
	// clear() resets only the type of current_export, so the usage is set once here.
	current_export.usage = 7;
	clear();
}

QVScriptParser::~QVScriptParser() {
	// The nodes live inside the arena blocks, so they are destroyed before the blocks are freed.
	clear();
	_arena_release();
}
