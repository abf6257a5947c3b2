#ifndef QV_SHADER_COMPILER_GLES2_H
#define QV_SHADER_COMPILER_GLES2_H

// ShaderCompilerGLES2: turns the source of a canvas item or spatial shader
// into the GLSL ES 1.00 pieces the 2.1 driver's program manager splices into
// the canvas or scene program: plain uniforms (no block), "varying"
// declarations, and the dialect's rewrites (integer remainder as
// arithmetic, unsigned constants as signed, texture2D/textureCube and
// their Lod forms, select2..4 for a boolean-vector mix). The defines it
// returns switch the programs' parts on. One compile at a time.

#include "drivers/gles_common/shader_compiler_common.h"

class ShaderCompilerGLES2 : public ShaderCompilerCommon {
public:
	struct GeneratedCode : GeneratedStages {
		Vector<CharString> defines; // render-mode defines, then usage defines as first met
		// by uniform order; the last entries (one per sampler) stay empty
		Vector<StringName> uniform_names;
		Vector<StringName> texture_names; // by texture order
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> texture_hints;
	};

	// On a parse error the numbered source is printed, a shader error
	// reported at the parser's line and its code returned; the record is
	// left as it was.
	Error compile(RedoruRezize::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code);

	const DefaultIdentifierActions &get_default_actions(RedoruRezize::ShaderMode p_mode) const { return mode_actions[p_mode]; }

	ShaderCompilerGLES2();

private:
	friend class ShaderCompilerCommon; // its walk calls the dialect's steps

	DefaultIdentifierActions mode_actions[RedoruRezize::SHADER_MAX]; // by shader mode; particles stay empty

	struct Context {
		GeneratedCode *code;
		CompileState state;
		Map<StringName, ShaderLanguage::ShaderNode::Uniform> *uniforms; // not owned; may be null
		int depth; // recursion guard
		bool remainder_functions_used; // the stages need the remainder functions
	};

	String _dump_node_code(const ShaderLanguage::Node *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_parenthesize = true);
	// The level is unused: the dialect's globals and bodies start at 1.
	String _dump_root(const ShaderLanguage::ShaderNode *p_node, int, Context &r_ctx);
	String _dump_operator(const ShaderLanguage::OperatorNode *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_parenthesize);
	String _dump_call(const ShaderLanguage::OperatorNode *p_node, int p_level, Context &r_ctx, bool p_assigning);
	String _dump_flow(const ShaderLanguage::ControlFlowNode *p_node, int p_level, Context &r_ctx);
	String _dump_declaration(const ShaderLanguage::Node *p_node, int p_level, Context &r_ctx, bool p_assigning);
	String _dump_identifier(const StringName &p_name, Context &r_ctx, bool p_assigning);
};

#endif // QV_SHADER_COMPILER_GLES2_H
