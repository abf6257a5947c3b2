#ifndef QV_SHADER_COMPILER_COMMON_H
#define QV_SHADER_COMPILER_COMMON_H

// What the two GL drivers' shader compilers do alike: the spelling of user
// names, precisions, tabs and floats; the parse with its numbered listing on
// failure; the recording of which built-ins a shader uses (defines, flags,
// writes, TIME per stage); render modes; the translation of every function
// body and the definition of the user functions each stage needs, callees
// first. Each driver's compiler derives from this and writes only the GLSL
// of its own dialect (declarations, operators, flow).

#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/map.h"
#include "core/templates/pair.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/shader_language.h"

class ShaderCompilerCommon {
public:
	// An assignment used as an operand of another operator must keep its
	// parentheses: written bare, `(a = b) + 1` would become `a = b + 1`,
	// which assigns and yields another value.
	static String operand_text(const ShaderLanguage::Node *p_operand, const String &p_code) {
		if (p_operand && p_operand->type == ShaderLanguage::Node::TYPE_OPERATOR) {
			const ShaderLanguage::Operator op = static_cast<const ShaderLanguage::OperatorNode *>(p_operand)->op;
			if (op >= ShaderLanguage::OP_ASSIGN && op <= ShaderLanguage::OP_ASSIGN_BIT_XOR) {
				return "(" + p_code + ")";
			}
		}
		return p_code;
	}

	// Pointers into the state of the shader being compiled, filled by the
	// caller (the storage's shader record) before each compile.
	struct IdentifierActions {
		Map<StringName, Pair<int *, int>> mode_int_targets; // render mode: field and the value it takes
		Map<StringName, bool *> mode_bool_targets; // render mode: flag set when declared
		Map<StringName, bool *> use_flag_targets; // built-in: flag set when read or written
		Map<StringName, bool *> write_flag_targets; // built-in: flag set when assigned
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> *uniforms = nullptr; // filled by compile; not owned
	};

	// The stage texts and TIME uses one compile returns, in both drivers'
	// results.
	struct GeneratedStages {
		String vertex_globals;
		String vertex_code; // braced body of vertex(), empty without one
		String fragment_globals;
		String fragment_code;
		String light_code;
		bool uses_fragment_time = false; // TIME read directly in fragment() or light()
		bool uses_vertex_time = false; // TIME read directly in vertex()
	};

	// A mode's fixed tables.
	struct DefaultIdentifierActions {
		Map<StringName, String> builtin_texts; // built-in: the GLSL in its place
		Map<StringName, String> mode_define_texts; // render mode: its define line
		// built-in: its define line; "@NAME" takes NAME's line of this table
		Map<StringName, String> use_define_texts;
	};

	static String _mkid(const String &p_id);
	static String _mktab(int p_level);
	static String _prestr(ShaderLanguage::DataPrecision p_pres);
	static String f2sp0(float p_float);

	// The operator texts, by ShaderLanguage::Operator.
	static const char *operator_text(ShaderLanguage::Operator p_op);
	// The GLSL of a constant; p_unsigned_as_signed writes uint without its
	// suffix and uvecN as ivecN (for dialects without unsigned types).
	static String get_constant_text(ShaderLanguage::DataType p_type, const Vector<ShaderLanguage::ConstantNode::Value> &p_values, bool p_unsigned_as_signed);

	struct TablePair {
		const char *key;
		const char *text;
	};
	template <size_t N>
	static void fill_table(Map<StringName, String> &r_map, const TablePair (&p_pairs)[N]) {
		for (const TablePair &p : p_pairs) {
			r_map[p.key] = p.text;
		}
	}
	// Rows both drivers give canvas item and spatial shaders alike.
	static void fill_canvas_tables(Map<StringName, String> &r_renames, Map<StringName, String> &r_usage_defines, Map<StringName, String> &r_mode_defines);
	static void fill_spatial_renames(Map<StringName, String> &r_renames);
	static void fill_spatial_usage_defines(Map<StringName, String> &r_usage_defines);
	// Reads the two shading settings (only here, once per compiler).
	static void fill_spatial_mode_defines(Map<StringName, String> &r_mode_defines);

	// The drivers' dialects: the columns of the rows both have but spell
	// each in its own way.
	enum Dialect {
		DIALECT_GLES2,
		DIALECT_GLES3,
		DIALECT_MAX,
	};
	// The canvas item and spatial renames whose text is the dialect's own;
	// after the shared rows.
	static void fill_dialect_renames(Dialect p_dialect, Map<StringName, String> &r_canvas_renames, Map<StringName, String> &r_spatial_renames);

protected:
	// A driver's mode tables, seen by the shared steps.
	struct ModeTables {
		const Map<StringName, String> *renames = nullptr;
		const Map<StringName, String> *mode_defines = nullptr;
		const Map<StringName, String> *usage_defines = nullptr; // "@NAME": NAME's row
	};
	// Where one compile writes: the caller's targets and the result's fields.
	struct CompileState {
		ModeTables tables;
		const Map<StringName, Pair<int *, int>> *mode_values = nullptr;
		const Map<StringName, bool *> *mode_flags = nullptr;
		const Map<StringName, bool *> *usage_flags = nullptr;
		const Map<StringName, bool *> *write_flags = nullptr;
		Vector<CharString> *defines = nullptr;
		bool *vertex_uses_time = nullptr;
		bool *fragment_uses_time = nullptr;
		const ShaderLanguage::ShaderNode *shader = nullptr;
	};
	// The stage texts the root walk fills.
	struct StageTexts {
		String *vertex_globals = nullptr;
		String *fragment_globals = nullptr;
		String *vertex_code = nullptr;
		String *fragment_code = nullptr;
		String *light_code = nullptr;
	};

	ShaderLanguage parser;
	StringName current_function_name; // the function whose body is being written
	StringName vertex_function_name;
	StringName fragment_function_name;
	StringName light_function_name;
	StringName time_builtin_name;
	Set<StringName> usage_defines_added; // this compile's identifiers whose define was handled
	Set<StringName> usage_flags_set;
	Set<StringName> render_mode_defines_added;
	Set<StringName> builtin_function_names;
	// A "@NAME" row adds NAME's line only when NAME's own define has not gone
	// out yet in this compile (else it takes the line regardless).
	bool reference_once = false;
	bool spell_in_qualifier = false; // "in " before plain parameters
	bool unsigned_as_signed = false; // constants for a dialect without unsigned types (get_constant_text)

	ShaderCompilerCommon();

	// Parses for the mode; on failure prints the numbered source and reports
	// a shader error at the parser's line, then returns its code.
	Error parse_source(RedoruRezize::ShaderMode p_mode, const String &p_code, const String &p_path);
	// Clears the per-compile sets.
	void begin_compile();

	void add_define(const String &p_text, CompileState &r_state);
	// Write flag (when assigning), usage define, usage flag.
	void record_use(const StringName &p_name, CompileState &r_state, bool p_assigning);
	void record_usage_define(const StringName &p_name, CompileState &r_state);
	void record_usage_flag(const StringName &p_name, CompileState &r_state);
	// TIME read directly in an entry function marks that stage.
	void record_time(const StringName &p_name, CompileState &r_state);
	// The rename row's text, else the user name.
	String identifier_text(const StringName &p_name, const CompileState &p_state) const;
	void apply_render_modes(CompileState &r_state);

	// Translates every function body once (E: String(const Node *, int level)),
	// then fills each entry's code and defines the functions it calls in its
	// stage's globals.
	template <class E>
	void dump_functions(CompileState &r_state, int p_body_level, const StageTexts &r_texts, E &&p_emit) {
		const ShaderLanguage::ShaderNode *shader = r_state.shader;
		Map<StringName, String> function_code;
		for (int i = 0; i < shader->functions.size(); i++) {
			const ShaderLanguage::FunctionNode *fnode = shader->functions[i].function;
			current_function_name = fnode->name;
			function_code[fnode->name] = p_emit(fnode->body, p_body_level);
		}
		_dump_entry_functions(shader, function_code, r_texts);
	}

	// A block: braces unless it is a single statement, each statement on its
	// own line unless it brings its own (flow).
	template <class E>
	static String dump_block(const ShaderLanguage::BlockNode *p_node, int p_level, E &&p_emit) {
		String code;
		if (!p_node->single_statement) {
			code += _mktab(p_level - 1) + "{\n";
		}
		for (const List<ShaderLanguage::Node *>::Element *e = p_node->statements.front(); e; e = e->next()) {
			const String statement = p_emit(e->get(), p_level);
			if (e->get()->type == ShaderLanguage::Node::TYPE_CONTROL_FLOW || p_node->single_statement) {
				code += statement;
			} else {
				code += _mktab(p_level) + statement + ";\n";
			}
		}
		if (!p_node->single_statement) {
			code += _mktab(p_level - 1) + "}\n";
		}
		return code;
	}

	// A member access or an array read, with its member call and index (a
	// TIME read through it marks the stage). E: String(const Node *, bool
	// outer) writes a sub-node, outer false for the member call; I:
	// String(const StringName &) writes an identifier.
	template <class E, class I>
	String dump_access(const ShaderLanguage::Node *p_node, CompileState &r_state, E &&p_emit, I &&p_identifier) {
		if (p_node->type == ShaderLanguage::Node::TYPE_MEMBER) {
			const ShaderLanguage::MemberNode *member = static_cast<const ShaderLanguage::MemberNode *>(p_node);
			return p_emit(member->owner, true) + "." + String(member->name);
		}
		const ShaderLanguage::ArrayNode *array = static_cast<const ShaderLanguage::ArrayNode *>(p_node);
		String code = p_identifier(array->name);
		if (array->member_call) {
			code += "." + p_emit(array->member_call, false);
		}
		if (array->index_expression) {
			code += "[" + p_emit(array->index_expression, true) + "]";
		}
		record_time(array->name, r_state);
		return code;
	}

	// One node of the tree as GLSL: the recursion guard and the walk by node
	// type both dialects take. p_parenthesize: an operator's text goes in
	// parentheses (not where it is a member call). T_COMPILER writes what
	// its dialect spells its own way:
	//   _dump_node_code(node, level, context, assigning, parenthesize = true): this walk;
	//   _dump_root(const ShaderNode *, level, context);
	//   _dump_declaration(node, level, context, assigning): variables and arrays;
	//   _dump_operator(const OperatorNode *, level, context, assigning, parenthesize);
	//   _dump_flow(const ControlFlowNode *, level, context);
	//   _dump_identifier(name, context, assigning);
	// all String. T_CONTEXT has depth (the guard) and state (a CompileState).
	template <class T_COMPILER, class T_CONTEXT>
	String dump_node(T_COMPILER &p_compiler, const ShaderLanguage::Node *p_node, int p_level, T_CONTEXT &r_ctx, bool p_assigning, bool p_parenthesize) {
		typedef ShaderLanguage SL;
		if (!p_node) {
			return String();
		}
		// The parser bounds nesting; this keeps a malformed tree from taking the stack.
		ERR_FAIL_COND_V(r_ctx.depth > SL::MAX_NESTING * 8, String());
		r_ctx.depth++;
		String code;
		switch (p_node->type) {
			case SL::Node::TYPE_SHADER:
				code = p_compiler._dump_root(static_cast<const SL::ShaderNode *>(p_node), p_level, r_ctx);
				break;
			case SL::Node::TYPE_BLOCK:
				// A statement is never the target of an assignment.
				code = dump_block(static_cast<const SL::BlockNode *>(p_node), p_level, [&](const SL::Node *p_statement, int p_statement_level) { return p_compiler._dump_node_code(p_statement, p_statement_level, r_ctx, false); });
				break;
			case SL::Node::TYPE_VARIABLE: {
				const StringName &name = static_cast<const SL::VariableNode *>(p_node)->name;
				code = p_compiler._dump_identifier(name, r_ctx, p_assigning);
				record_time(name, r_ctx.state);
			} break;
			case SL::Node::TYPE_VARIABLE_DECLARATION:
			case SL::Node::TYPE_ARRAY_DECLARATION:
				code = p_compiler._dump_declaration(p_node, p_level, r_ctx, p_assigning);
				break;
			case SL::Node::TYPE_CONSTANT: {
				const SL::ConstantNode *c = static_cast<const SL::ConstantNode *>(p_node);
				code = get_constant_text(c->datatype, c->values, unsigned_as_signed);
			} break;
			case SL::Node::TYPE_OPERATOR:
				code = p_compiler._dump_operator(static_cast<const SL::OperatorNode *>(p_node), p_level, r_ctx, p_assigning, p_parenthesize);
				break;
			case SL::Node::TYPE_CONTROL_FLOW:
				code = p_compiler._dump_flow(static_cast<const SL::ControlFlowNode *>(p_node), p_level, r_ctx);
				break;
			case SL::Node::TYPE_MEMBER:
			case SL::Node::TYPE_ARRAY: {
				const auto emit = [&](const SL::Node *p_sub, bool p_outer) { return p_compiler._dump_node_code(p_sub, p_level, r_ctx, p_assigning, p_outer); };
				const auto identifier = [&](const StringName &p_name) { return p_compiler._dump_identifier(p_name, r_ctx, p_assigning); };
				code = dump_access(p_node, r_ctx.state, emit, identifier);
			} break;
			default: // functions are written by the root
				break;
		}
		r_ctx.depth--;
		return code;
	}

	void _dump_function_deps(const ShaderLanguage::ShaderNode *p_node, const StringName &p_for_func, const Map<StringName, String> &p_func_code, String &r_to_add, Set<StringName> &r_added);

private:
	void _dump_entry_functions(const ShaderLanguage::ShaderNode *p_node, const Map<StringName, String> &p_func_code, const StageTexts &r_texts);
};

#endif // QV_SHADER_COMPILER_COMMON_H
