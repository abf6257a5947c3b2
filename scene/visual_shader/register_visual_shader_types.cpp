/*
 * Supplies the rows that enter the visual shader classes into the class list, and does no
 * registering of its own. Each class has one row in a file-local array, and a single function
 * wraps that array in a SceneRegistrationTable for its caller to walk. Three rows, for
 * VisualShaderNode, VisualShaderNodeOutput and VisualShaderNodeUniform, use the virtual form of
 * the macro; the rest use the plain one. A further class needs its header included here and a row
 * at the right place, since the row order carries through to the class list.
 */
#include "scene/visual_shader/register_visual_shader_types.h"

#include "core/object/class_db.h"
#include "scene/resources/material.h"
#include "scene/visual_shader/visual_shader.h"
#include "scene/visual_shader/visual_shader_custom.h"
#include "scene/visual_shader/visual_shader_fixed.h"
#include "scene/visual_shader/visual_shader_funcs.h"
#include "scene/visual_shader/visual_shader_ops.h"
#include "scene/visual_shader/visual_shader_values.h"
#include "scene/visual_shader/visual_shader_expression.h"
#include "scene/visual_shader/visual_shader_group.h"
#include "scene/visual_shader/visual_shader_input.h"
#include "scene/visual_shader/visual_shader_logic.h"
#include "scene/visual_shader/visual_shader_output.h"
#include "scene/visual_shader/visual_shader_texture.h"
#include "scene/visual_shader/visual_shader_texture_uniform.h"
#include "scene/visual_shader/visual_shader_uniform.h"

// Entered after Shader, which the resources register: the graph, its node
// classes, the leaf library, and then the material that runs a shader, in
// the order the class list shows them.
static const SceneRegistrationEntry visual_shader_entries[] = {
	QV_SCENE_CLASS(VisualShader),
	QV_SCENE_VIRTUAL_CLASS(VisualShaderNode),
	QV_SCENE_CLASS(VisualShaderNodeCustom),
	QV_SCENE_CLASS(VisualShaderNodeInput),
	QV_SCENE_VIRTUAL_CLASS(VisualShaderNodeOutput),
	QV_SCENE_CLASS(VisualShaderNodeGroupBase),
	QV_SCENE_CLASS(VisualShaderNodeScalarConstant),
	QV_SCENE_CLASS(VisualShaderNodeBooleanConstant),
	QV_SCENE_CLASS(VisualShaderNodeColorConstant),
	QV_SCENE_CLASS(VisualShaderNodeVec3Constant),
	QV_SCENE_CLASS(VisualShaderNodeTransformConstant),
	QV_SCENE_CLASS(VisualShaderNodeScalarOp),
	QV_SCENE_CLASS(VisualShaderNodeVectorOp),
	QV_SCENE_CLASS(VisualShaderNodeColorOp),
	QV_SCENE_CLASS(VisualShaderNodeTransformMult),
	QV_SCENE_CLASS(VisualShaderNodeTransformVecMult),
	QV_SCENE_CLASS(VisualShaderNodeScalarFunc),
	QV_SCENE_CLASS(VisualShaderNodeVectorFunc),
	QV_SCENE_CLASS(VisualShaderNodeColorFunc),
	QV_SCENE_CLASS(VisualShaderNodeTransformFunc),
	QV_SCENE_CLASS(VisualShaderNodeDotProduct),
	QV_SCENE_CLASS(VisualShaderNodeVectorLen),
	QV_SCENE_CLASS(VisualShaderNodeDeterminant),
	QV_SCENE_CLASS(VisualShaderNodeScalarDerivativeFunc),
	QV_SCENE_CLASS(VisualShaderNodeVectorDerivativeFunc),
	QV_SCENE_CLASS(VisualShaderNodeScalarClamp),
	QV_SCENE_CLASS(VisualShaderNodeVectorClamp),
	QV_SCENE_CLASS(VisualShaderNodeFaceForward),
	QV_SCENE_CLASS(VisualShaderNodeOuterProduct),
	QV_SCENE_CLASS(VisualShaderNodeVectorScalarStep),
	QV_SCENE_CLASS(VisualShaderNodeScalarSmoothStep),
	QV_SCENE_CLASS(VisualShaderNodeVectorSmoothStep),
	QV_SCENE_CLASS(VisualShaderNodeVectorScalarSmoothStep),
	QV_SCENE_CLASS(VisualShaderNodeVectorDistance),
	QV_SCENE_CLASS(VisualShaderNodeVectorRefract),
	QV_SCENE_CLASS(VisualShaderNodeScalarInterp),
	QV_SCENE_CLASS(VisualShaderNodeVectorInterp),
	QV_SCENE_CLASS(VisualShaderNodeVectorScalarMix),
	QV_SCENE_CLASS(VisualShaderNodeVectorCompose),
	QV_SCENE_CLASS(VisualShaderNodeTransformCompose),
	QV_SCENE_CLASS(VisualShaderNodeVectorDecompose),
	QV_SCENE_CLASS(VisualShaderNodeTransformDecompose),
	QV_SCENE_CLASS(VisualShaderNodeTexture),
	QV_SCENE_CLASS(VisualShaderNodeCubeMap),
	QV_SCENE_VIRTUAL_CLASS(VisualShaderNodeUniform),
	QV_SCENE_CLASS(VisualShaderNodeUniformRef),
	QV_SCENE_CLASS(VisualShaderNodeScalarUniform),
	QV_SCENE_CLASS(VisualShaderNodeBooleanUniform),
	QV_SCENE_CLASS(VisualShaderNodeColorUniform),
	QV_SCENE_CLASS(VisualShaderNodeVec3Uniform),
	QV_SCENE_CLASS(VisualShaderNodeTransformUniform),
	QV_SCENE_CLASS(VisualShaderNodeTextureUniform),
	QV_SCENE_CLASS(VisualShaderNodeTextureUniformTriplanar),
	QV_SCENE_CLASS(VisualShaderNodeCubeMapUniform),
	QV_SCENE_CLASS(VisualShaderNodeIf),
	QV_SCENE_CLASS(VisualShaderNodeSwitch),
	QV_SCENE_CLASS(VisualShaderNodeScalarSwitch),
	QV_SCENE_CLASS(VisualShaderNodeFresnel),
	QV_SCENE_CLASS(VisualShaderNodeExpression),
	QV_SCENE_CLASS(VisualShaderNodeGlobalExpression),
	QV_SCENE_CLASS(VisualShaderNodeIs),
	QV_SCENE_CLASS(VisualShaderNodeCompare),
	QV_SCENE_CLASS(ShaderMaterial),
};

// The only way to the rows from outside, because the array is static to this file. The array also
// has static storage, so a table that refers to the rows instead of copying them stays usable
// after the return. Nothing is changed here, so repeated calls describe the same rows in the same
// order.
SceneRegistrationTable scene_visual_shader_registration() {
	// The array goes in by name with no count and has no end marker; its last row is
	// ShaderMaterial, an ordinary class. The length therefore has to come from the array itself,
	// so keep it a true array: a pointer to the first row would lose it.
	return make_scene_registration_table(visual_shader_entries);
}
