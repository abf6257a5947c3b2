#ifndef QV_SHADER_COMPILER_GLES3_H
#define QV_SHADER_COMPILER_GLES3_H

// ShaderCompilerGLES3: turns the source of a material shader (spatial,
// canvas item or particles) into the GLSL 330 pieces the program manager
// splices into the mode's built-in program at its markers, and into what
// the renderer must know: the defines the program needs, the samplers, the
// std140 layout of the material block and the stages that read TIME.
//
// Every user identifier becomes "m_" + its name with each "__" spelled
// "_dus_", so no user name can clash with the programs' own; built-ins are
// written as the GLSL of the mode's rename table, built-in functions as
// themselves. The tables are fixed when the compiler is made (two of them
// follow settings read then). One compile at a time, on the render thread.

#include "core/string/string_name.h"
#include "core/string/ustring.h"
#include "core/templates/map.h"
#include "core/templates/pair.h"
#include "core/templates/set.h"
#include "core/templates/vector.h"
#include "drivers/gles3/shader_gles3.h"
#include "drivers/gles_common/shader_compiler_common.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/shader_language.h"

class ShaderCompilerGLES3 : public ShaderCompilerCommon {
public:
	struct GeneratedCode : GeneratedStages {
		Vector<CharString> defines; // define lines, in the order first met
		Vector<StringName> texture_uniform_names; // GLSL names, by texture order
		Vector<ShaderLanguage::DataType> texture_types;
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> texture_hints;
		Vector<uint32_t> uniform_offsets; // bytes into the block, by uniform order
		uint32_t uniform_block_size = 0; // 0 without value uniforms
		String uniform_block_code; // the block's members, in uniform order

		// The texts the program manager splices in, as one block.
		ShaderGLES3::CustomCode custom_code() const;
	};

	// On a parse error the numbered source ("N line") is printed, a shader
	// error reported at the parser's line and its code returned; the record
	// and the actions stay untouched.
	Error compile(RedoruRezize::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code);

	const DefaultIdentifierActions &get_default_actions(RedoruRezize::ShaderMode p_mode) const { return actions[p_mode]; }

	// Sizes and alignments of the material block's members (std140).
	static uint32_t _get_datatype_size(ShaderLanguage::DataType p_type);
	static uint32_t _get_datatype_alignment(ShaderLanguage::DataType p_type);

	ShaderCompilerGLES3();

private:
	friend class ShaderCompilerCommon; // its walk calls the dialect's steps

	DefaultIdentifierActions actions[3]; // by shader mode

	// What one translation works on.
	struct Context {
		GeneratedCode *code;
		IdentifierActions *actions;
		const DefaultIdentifierActions *defaults;
		CompileState state;
		int depth; // recursion guard
	};

	String _dump_node_code(const ShaderLanguage::Node *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_use_scope = true);
	String _dump_root(const ShaderLanguage::ShaderNode *p_node, int p_level, Context &r_ctx);
	String _dump_operator(const ShaderLanguage::OperatorNode *p_node, int p_level, Context &r_ctx, bool p_assigning, bool p_use_scope);
	String _dump_flow(const ShaderLanguage::ControlFlowNode *p_node, int p_level, Context &r_ctx);
	String _dump_declaration(const ShaderLanguage::Node *p_node, int p_level, Context &r_ctx, bool p_assigning);
	String _dump_identifier(const StringName &p_name, Context &r_ctx, bool p_assigning);
};

#endif // QV_SHADER_COMPILER_GLES3_H
