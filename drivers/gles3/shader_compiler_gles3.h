#ifndef QV_SHADER_COMPILER_GLES3_H
#define QV_SHADER_COMPILER_GLES3_H

// ShaderCompilerGLES3: turns the source of a material shader into the GLSL
// 330 pieces the program manager splices into a built-in program: the
// uniform declarations, the globals and bodies of each stage, and what the
// renderer must know (uniform names and types in order, samplers, render
// modes, whether the vertex stage reads or writes VERTEX).
//
// Names of the shader become "m_" + name, so no user name can collide with
// the program's own; built-ins are renamed through the IdentifierActions of
// the shader's mode. One compiler per thread.

#include "core/templates/pair.h"
#include "drivers/gles3/shader_gles3.h"
#include "servers/redoru_rezize.h"
#include "servers/visual/shader_language.h"

class ShaderCompilerGLES3 {
public:
	// How one mode's built-ins become GLSL: a renamed name, and the render
	// modes that set a flag or a value.
	struct IdentifierActions {
		Map<StringName, String> renames;
		Map<StringName, bool *> usage_flag_pointers; // a built-in used anywhere
		Map<StringName, bool *> write_flag_pointers; // a built-in assigned
		Map<StringName, Pair<int *, int>> render_mode_values;
		Map<StringName, bool *> render_mode_flags;
	};

	struct GeneratedCode {
		ShaderGLES3::CustomCode code;
		Vector<String> uniform_names; // in uniform order ("m_" names)
		Vector<StringName> uniform_source_names; // as the shader names them
		Vector<ShaderLanguage::DataType> uniform_types;
		Vector<Variant> uniform_defaults; // Nil where the shader gives none
		Vector<uint32_t> uniform_offsets; // bytes into the std140 block "MaterialUniforms"
		Vector<ShaderLanguage::ShaderNode::Uniform::Hint> uniform_hints;
		uint32_t uniform_block_size = 0; // 0: no value uniforms, no block
		Vector<StringName> texture_uniform_names; // in texture order
		bool uses_fragment_time = false;
		bool uses_vertex_time = false;
	};

	// The GLSL of p_code for p_mode; on a parse error the error is reported
	// with the numbered source ("N line") and ERR_PARSE_ERROR returned.
	Error compile(RedoruRezize::ShaderMode p_mode, const String &p_code, IdentifierActions *p_actions, const String &p_path, GeneratedCode &r_gen_code);

private:
	ShaderLanguage parser;
	const IdentifierActions *actions = nullptr;
	const ShaderLanguage::ShaderNode *shader = nullptr;
	Set<StringName> used_name_defines;
	Set<StringName> used_flag_pointers;
	Set<StringName> written_builtins;
	StringName current_function;
	int depth = 0;

	String _dump_node_code(const ShaderLanguage::Node *p_node, int p_level, bool p_assigning);
	String _block_code(const ShaderLanguage::BlockNode *p_block, int p_level);
	String _function_code(const ShaderLanguage::FunctionNode *p_function);
};

#endif // QV_SHADER_COMPILER_GLES3_H
