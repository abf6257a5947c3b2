#include "scene/visual_shader/register_visual_shader_types.h"

#include "core/object/class_db.h"
#include "scene/visual_shader/visual_shader.h"
#include "scene/visual_shader/visual_shader_custom.h"
#include "scene/visual_shader/visual_shader_expression.h"
#include "scene/visual_shader/visual_shader_group.h"
#include "scene/visual_shader/visual_shader_input.h"
#include "scene/visual_shader/visual_shader_output.h"
#include "scene/visual_shader/visual_shader_uniform.h"

void register_scene_visual_shader_types() {
	ClassDB::register_class<VisualShader>();
	ClassDB::register_virtual_class<VisualShaderNode>();
	ClassDB::register_class<VisualShaderNodeCustom>();
	ClassDB::register_class<VisualShaderNodeInput>();
	ClassDB::register_virtual_class<VisualShaderNodeOutput>();
	ClassDB::register_class<VisualShaderNodeGroupBase>();
	ClassDB::register_virtual_class<VisualShaderNodeUniform>();
	ClassDB::register_class<VisualShaderNodeUniformRef>();
	ClassDB::register_class<VisualShaderNodeExpression>();
	ClassDB::register_class<VisualShaderNodeGlobalExpression>();
}
