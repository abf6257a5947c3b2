#ifndef QV_MATERIAL_UNIFORMS_GLES3_H
#define QV_MATERIAL_UNIFORMS_GLES3_H

// The std140 form of a material's value uniforms: where each uniform type
// sits in the block (size and alignment) and how a value becomes its bytes.
// The shader compiler lays the block out with the first, the storage fills
// it with the second; both follow the same table, so offsets always agree.

#include "servers/visual/shader_language.h"

namespace MaterialUniformsGLES3 {

// Bytes a uniform of the type takes in a std140 block; 0 for samplers
// and types a material cannot set.
uint32_t type_size(ShaderLanguage::DataType p_type);
// Its std140 alignment (4, 8 or 16).
uint32_t type_alignment(ShaderLanguage::DataType p_type);

// Writes p_value as a uniform of p_type at p_dst (type_size bytes). A Nil
// value writes the zero form (opaque black for a colour-hinted vec4).
// Colours of spatial shaders go from sRGB to linear (p_linear_colors).
void pack_value(ShaderLanguage::DataType p_type, ShaderLanguage::ShaderNode::Uniform::Hint p_hint, const Variant &p_value, bool p_linear_colors, uint8_t *p_dst);

// Writes a uniform's default, its constant cells as the shader wrote them
// (one per component, matrices column by column), at p_dst: booleans as
// 0 or 1, numbers as they are, matrix columns padded to four cells.
void pack_default(ShaderLanguage::DataType p_type, const Vector<ShaderLanguage::ConstantNode::Value> &p_cells, uint8_t *p_dst);

} // namespace MaterialUniformsGLES3

#endif // QV_MATERIAL_UNIFORMS_GLES3_H
