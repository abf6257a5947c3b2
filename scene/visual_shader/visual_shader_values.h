/*
 * Generates whole node classes from two macros, each class giving out one value and taking no
 * input. A constant class stores a value that set_constant changes and generate_code writes into
 * the shader as literal text. A uniform class stores no value: it inherits a name from
 * VisualShaderNodeUniform, declares it through generate_global and reads it through generate_code.
 * Its get_uniform_ref_type is what the base enters in the registry when the name is set, which
 * gives reference nodes their matching ports. The port tables, templates and code bodies declared
 * here are defined in visual_shader_values.cpp.
 */
#ifndef QV_VISUAL_SHADER_VALUES_H
#define QV_VISUAL_SHADER_VALUES_H

// Nodes that give out one value: the constants (literals written with six
// decimals whatever the locale) and the uniforms of plain values (declared
// in the global code, copied into the outputs).

#include "core/math/color.h"
#include "core/math/transform.h"
#include "scene/visual_shader/visual_shader_leaf.h"
#include "scene/visual_shader/visual_shader_uniform.h"

// Declares one constant class; m_type serves as the field, the setter's parameter and the getter's
// result. The field is private, so outside code changes it through set_constant, which emits the
// change even when the new value equals the old one. The tables are public statics, one pair per
// class and shared by all its nodes. Lines are spliced before comments are stripped, so a //
// comment inside the macro would swallow the rest of the class. The closing semicolon is part of
// the macro, which is why the uses below have none.
#define VS_CONSTANT_NODE(m_class, m_caption, m_type, m_default)                                                                                                                          \
	class m_class : public VisualShaderNode {                                                                                                                                           \
		QVCLASS(m_class, VisualShaderNode);                                                                                                                                             \
		VS_LEAF_PORTS(m_caption, ports_in, ports_out)                                                                                                                                   \
                                                                                                                                                                                        \
	public:                                                                                                                                                                             \
		static const VSPortTable ports_in;                                                                                                                                              \
		static const VSPortTable ports_out;                                                                                                                                             \
                                                                                                                                                                                        \
	private:                                                                                                                                                                            \
		m_type constant = m_default;                                                                                                                                                    \
                                                                                                                                                                                        \
	protected:                                                                                                                                                                          \
		static void _bind_methods();                                                                                                                                                    \
                                                                                                                                                                                        \
	public:                                                                                                                                                                             \
		void set_constant(m_type p_value) {                                                                                                                                             \
			constant = p_value;                                                                                                                                                         \
			emit_changed();                                                                                                                                                             \
		}                                                                                                                                                                               \
		m_type get_constant() const { return constant; }                                                                                                                                \
		Vector<StringName> get_editable_properties() const override;                                                                                                                    \
		String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override; \
	};

// A new constant needs a line here and, in visual_shader_values.cpp, both a VS_CONSTANT_COMMON
// line and a generate_code of its own; without them the tables and methods declared by the macro
// have no definition and linking fails. The last argument is the value a fresh node holds before
// set_constant is called, so a new colour node gives out opaque white and a new scalar node 0. The
// commas in Color(1, 1, 1, 1) do not split the macro's arguments because they stand inside
// parentheses.
VS_CONSTANT_NODE(VisualShaderNodeScalarConstant, "Scalar", float, 0.0f)
VS_CONSTANT_NODE(VisualShaderNodeBooleanConstant, "Boolean", bool, false)
VS_CONSTANT_NODE(VisualShaderNodeColorConstant, "Color", Color, Color(1, 1, 1, 1))
VS_CONSTANT_NODE(VisualShaderNodeVec3Constant, "Vector", Vector3, Vector3())
VS_CONSTANT_NODE(VisualShaderNodeTransformConstant, "Transform", Transform, Transform())

// m_declaration and m_code are templates in which {name} is the uniform name.
#define VS_VALUE_UNIFORM_NODE(m_class, m_caption, m_ref_type)                                                                                                                            \
	class m_class : public VisualShaderNodeUniform {                                                                                                                                    \
		QVCLASS(m_class, VisualShaderNodeUniform);                                                                                                                                      \
		VS_LEAF_PORTS(m_caption, ports_in, ports_out)                                                                                                                                   \
                                                                                                                                                                                        \
	public:                                                                                                                                                                             \
		static const VSPortTable ports_in;                                                                                                                                              \
		static const VSPortTable ports_out;                                                                                                                                             \
		static const char *const declaration;                                                                                                                                           \
		static const char *const code;                                                                                                                                                  \
		VisualShaderNodeUniformRef::UniformType get_uniform_ref_type() const override { return VisualShaderNodeUniformRef::m_ref_type; }                                              \
		String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override;                                                                               \
		String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override; \
	};

VS_VALUE_UNIFORM_NODE(VisualShaderNodeScalarUniform, "ScalarUniform", UNIFORM_TYPE_SCALAR)
VS_VALUE_UNIFORM_NODE(VisualShaderNodeBooleanUniform, "BooleanUniform", UNIFORM_TYPE_BOOLEAN)
VS_VALUE_UNIFORM_NODE(VisualShaderNodeColorUniform, "ColorUniform", UNIFORM_TYPE_COLOR)
VS_VALUE_UNIFORM_NODE(VisualShaderNodeVec3Uniform, "VectorUniform", UNIFORM_TYPE_VECTOR)
VS_VALUE_UNIFORM_NODE(VisualShaderNodeTransformUniform, "TransformUniform", UNIFORM_TYPE_TRANSFORM)

#endif // QV_VISUAL_SHADER_VALUES_H
