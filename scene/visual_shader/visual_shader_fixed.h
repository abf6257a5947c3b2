/*
 * Declares a family of shader graph nodes that differ only in caption, port tables and template
 * text, so one macro writes every class. When the graph generator reaches such a node, it prepares
 * the text for each input and the name or declaration for each output, then calls generate_code,
 * which puts them into the node's template with vs_fill. The nodes declare no option fields of
 * their own, so what they write depends on those strings alone. The header only declares the
 * tables, templates and constructors; each class needs its own definitions of them elsewhere.
 */
#ifndef QV_VISUAL_SHADER_FIXED_H
#define QV_VISUAL_SHADER_FIXED_H

// Nodes without options, each writing one fixed template: composing and
// decomposing vectors and transforms, vector geometry, clamping,
// interpolation and steps. Ports, defaults and templates are in the tables
// of visual_shader_fixed.cpp.

#include "scene/visual_shader/visual_shader_leaf.h"

// Shader mode, function type, node id and the preview flag are ignored, so a node writes the same
// template in vertex, fragment and light code. A class added with this macro links only once
// ports_in, ports_out, code and the constructor are defined for it. Inside the macro each line but
// the last must end in a backslash, and a line comment there would swallow the lines joined after
// it.
#define VS_FIXED_NODE(m_class, m_caption)                                                                                                                                               \
	class m_class : public VisualShaderNode {                                                                                                                                           \
		QVCLASS(m_class, VisualShaderNode);                                                                                                                                             \
		VS_LEAF_PORTS(m_caption, ports_in, ports_out)                                                                                                                                   \
                                                                                                                                                                                        \
	public:                                                                                                                                                                             \
		static const VSPortTable ports_in;                                                                                                                                              \
		static const VSPortTable ports_out;                                                                                                                                             \
		static const char *const code;                                                                                                                                                  \
		String generate_code(Shader::Mode p_mode, VisualShader::Type p_type, int p_id, const String *p_input_vars, const String *p_output_vars, bool p_for_preview = false) const override { \
			return vs_fill(code, p_input_vars, p_output_vars);                                                                                                                          \
		}                                                                                                                                                                               \
		m_class();                                                                                                                                                                      \
	};

// The caption is separate from the class name: VisualShaderNodeVectorInterp is captioned
// VectorMix, and the generator heads a node's code with its caption and id, as in VectorMix:5. The
// macro already ends in a semicolon, so none follows these lines.
VS_FIXED_NODE(VisualShaderNodeVectorCompose, "VectorCompose")
VS_FIXED_NODE(VisualShaderNodeTransformCompose, "TransformCompose")
VS_FIXED_NODE(VisualShaderNodeVectorDecompose, "VectorDecompose")
VS_FIXED_NODE(VisualShaderNodeTransformDecompose, "TransformDecompose")
VS_FIXED_NODE(VisualShaderNodeDotProduct, "DotProduct")
VS_FIXED_NODE(VisualShaderNodeVectorLen, "VectorLen")
VS_FIXED_NODE(VisualShaderNodeDeterminant, "Determinant")
VS_FIXED_NODE(VisualShaderNodeVectorDistance, "Distance")
VS_FIXED_NODE(VisualShaderNodeVectorRefract, "Refract")
VS_FIXED_NODE(VisualShaderNodeFaceForward, "FaceForward")
VS_FIXED_NODE(VisualShaderNodeOuterProduct, "OuterProduct")
VS_FIXED_NODE(VisualShaderNodeScalarClamp, "ScalarClamp")
VS_FIXED_NODE(VisualShaderNodeVectorClamp, "VectorClamp")
VS_FIXED_NODE(VisualShaderNodeScalarInterp, "ScalarMix")
VS_FIXED_NODE(VisualShaderNodeVectorInterp, "VectorMix")
VS_FIXED_NODE(VisualShaderNodeVectorScalarMix, "VectorScalarMix")
VS_FIXED_NODE(VisualShaderNodeScalarSmoothStep, "ScalarSmoothStep")
VS_FIXED_NODE(VisualShaderNodeVectorSmoothStep, "VectorSmoothStep")
VS_FIXED_NODE(VisualShaderNodeVectorScalarSmoothStep, "VectorScalarSmoothStep")
VS_FIXED_NODE(VisualShaderNodeVectorScalarStep, "VectorScalarStep")

#endif // QV_VISUAL_SHADER_FIXED_H
