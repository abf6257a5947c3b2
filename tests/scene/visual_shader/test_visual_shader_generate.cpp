// Generated shader text, byte for byte: whole shaders of a dozen graphs
// against golden files, the text of single nodes (defaults, conversions,
// number formats), the walk's order (over a chain of 12,000 nodes too), a
// cycle ending the walk with a report, the once-per-class global code, and
// the same text under a locale with a decimal comma.

#include "scene/visual_shader/visual_shader_expression.h"
#include "scene/visual_shader/visual_shader_fixed.h"
#include "scene/visual_shader/visual_shader_funcs.h"
#include "scene/visual_shader/visual_shader_logic.h"
#include "scene/visual_shader/visual_shader_ops.h"
#include "scene/visual_shader/visual_shader_text.h"
#include "scene/visual_shader/visual_shader_texture.h"
#include "scene/visual_shader/visual_shader_texture_uniform.h"
#include "scene/resources/texture_image.h"
#include "scene/visual_shader/visual_shader_uniform.h"
#include "scene/visual_shader/visual_shader_values.h"
#include "tests/scene/visual_shader/visual_shader_fixture.h"

#include <cfloat>
#include <clocale>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

typedef VisualShader VS;

// Adds nothing to the base fixture; the subclass gives these tests a suite name of their own while
// they share its error capture, golden comparison and graph helpers.
class VisualShaderGenerate : public VisualShaderFixture {};

// The graphs whose whole text is kept in golden files.
struct GoldenGraph {
	// Picks the golden file and labels the failure trace. Two entries with one name would be held
	// against the same file, so names must stay distinct.
	const char *name;
	// Makes a new shader on each call. The golden test and the locale test both call it, so
	// neither sees a graph the other has already generated from.
	std::function<Ref<VisualShader>()> build;
};

// The mode is set before the builders add nodes, flags or links. The output node needs no adding:
// the builders link to id 0 straight away.
Ref<VisualShader> graph_empty(Shader::Mode p_mode) {
	Ref<VisualShader> s = memnew(VisualShader);
	s->set_mode(p_mode);
	return s;
}

// Takes the next free id of that graph and returns it for linking. Ids end up in the generated
// names (node 2, output 0 is n_out2p0), so reordering the add_node calls of a builder changes its
// golden text even when the graph means the same.
int add_node(const Ref<VisualShader> &p_shader, VS::Type p_type, const char *p_class) {
	const int id = p_shader->get_valid_node_id(p_type);
	p_shader->add_node(p_type, Object::cast_to<VisualShaderNode>(ClassDB::instance(p_class)), Vector2(), id);
	return id;
}

// Adds the node first and then names the input through the graph's own reference, so it is the
// stored node that is changed.
int add_input_node(const Ref<VisualShader> &p_shader, VS::Type p_type, const char *p_name) {
	const int id = add_node(p_shader, p_type, "VisualShaderNodeInput");
	Ref<VisualShaderNodeInput>(p_shader->get_node(p_type, id))->set_input_name(p_name);
	return id;
}

// Ports are given as source node and port, then sink node and port; sink 0 is the output node.
// ASSERT_EQ needs a function returning void and leaves only this function when it fails: the
// builder carries on without the link, and the failure is already recorded against the running
// test.
void link(const Ref<VisualShader> &p_shader, VS::Type p_type, int p_from, int p_from_port, int p_to, int p_to_port) {
	ASSERT_EQ(p_shader->connect_nodes(p_type, p_from, p_from_port, p_to, p_to_port), OK) << p_from << ":" << p_from_port << " -> " << p_to << ":" << p_to_port;
}

// Static initialisation stores the lambdas without running them, so no shader or node is created
// before a test calls build().
const GoldenGraph golden_graphs[] = {
	{ "empty_spatial", [] { return graph_empty(Shader::MODE_SPATIAL); } },
	{ "empty_canvas_item", [] { return graph_empty(Shader::MODE_CANVAS_ITEM); } },
	{ "particles_flags", [] {
		 Ref<VisualShader> s = graph_empty(Shader::MODE_PARTICLES);
		 s->set("flags/keep_data", true);
		 s->set("flags/disable_force", true);
		 // A flag named as no render mode. Setting it may not raise a report, because the golden
		 // test expects an empty error list at the end, and the resulting text must still compile.
		 s->set("flags/not_a_mode", true);
		 return s;
	 } },
	{ "spatial_render_modes_constant", [] {
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 s->set("modes/blend", 1);
		 s->set("modes/cull", 2);
		 s->set("flags/unshaded", true);
		 const int c = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeScalarConstant");
		 // A negative value, so the golden text also holds the sign of a constant.
		 Ref<VisualShaderNodeScalarConstant>(s->get_node(VS::TYPE_FRAGMENT, c))->set_constant(-0.5f);
		 link(s, VS::TYPE_FRAGMENT, c, 0, 0, 3); // roughness
		 return s;
	 } },
	{ "canvas_color_constant", [] {
		 Ref<VisualShader> s = graph_empty(Shader::MODE_CANVAS_ITEM);
		 const int c = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeColorConstant");
		 // The four components are exact in binary, so their decimal text involves no rounding and
		 // a difference points at order or format.
		 Ref<VisualShaderNodeColorConstant>(s->get_node(VS::TYPE_FRAGMENT, c))->set_constant(Color(0.25, 0.5, 0.75, 1.0));
		 link(s, VS::TYPE_FRAGMENT, c, 0, 0, 0);
		 link(s, VS::TYPE_FRAGMENT, c, 1, 0, 1);
		 return s;
	 } },
	{ "canvas_uv_swizzle", [] {
		 // uv -> decompose -> compose(y, x, x * 2) -> color; one decompose
		 // feeds three ports and is written once.
		 Ref<VisualShader> s = graph_empty(Shader::MODE_CANVAS_ITEM);
		 const int uv = add_input_node(s, VS::TYPE_FRAGMENT, "uv");
		 const int split = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeVectorDecompose");
		 const int twice = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeScalarOp");
		 const int join = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeVectorCompose");
		 Ref<VisualShaderNodeScalarOp>(s->get_node(VS::TYPE_FRAGMENT, twice))->set_operator(VisualShaderNodeScalarOp::OP_MUL);
		 // Input 1 stays unlinked, so the factor has to come from this default. As node 4 it is
		 // declared as a local, n_in4p1, before the product that reads it.
		 s->get_node(VS::TYPE_FRAGMENT, twice)->set_input_port_default_value(1, 2.0);
		 link(s, VS::TYPE_FRAGMENT, uv, 0, split, 0);
		 link(s, VS::TYPE_FRAGMENT, split, 1, join, 0);
		 link(s, VS::TYPE_FRAGMENT, split, 0, join, 1);
		 link(s, VS::TYPE_FRAGMENT, split, 0, twice, 0);
		 link(s, VS::TYPE_FRAGMENT, twice, 0, join, 2);
		 link(s, VS::TYPE_FRAGMENT, join, 0, 0, 0);
		 return s;
	 } },
	{ "spatial_uniforms_and_reference", [] {
		 // The colour uniform is named by a reference in the vertex graph:
		 // declared up front, once, although its node is also written.
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 const int tint = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeColorUniform");
		 Ref<VisualShaderNodeUniform>(s->get_node(VS::TYPE_FRAGMENT, tint))->set_uniform_name("tint");
		 const int gloss = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeScalarUniform");
		 Ref<VisualShaderNodeUniform>(s->get_node(VS::TYPE_FRAGMENT, gloss))->set_uniform_name("gloss");
		 add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeBooleanUniform"); // connected nowhere: not declared
		 link(s, VS::TYPE_FRAGMENT, tint, 0, 0, 0);
		 link(s, VS::TYPE_FRAGMENT, tint, 1, 0, 1);
		 link(s, VS::TYPE_FRAGMENT, gloss, 0, 0, 3);
		 const int ref = add_node(s, VS::TYPE_VERTEX, "VisualShaderNodeUniformRef");
		 // The reference finds its uniform by this string, which has to match the name given to
		 // the colour uniform in the fragment graph.
		 Ref<VisualShaderNodeUniformRef>(s->get_node(VS::TYPE_VERTEX, ref))->set_uniform_name("tint");
		 link(s, VS::TYPE_VERTEX, ref, 0, 0, 6); // color
		 return s;
	 } },
	{ "spatial_port_conversions", [] {
		 // boolean -> scalar, vector -> scalar, scalar -> vector, scalar -> boolean
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 const int flag = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeBooleanConstant");
		 const int vec = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeVec3Constant");
		 // Through the dot conversion this vector counts as about its mean: (1 + 2.5 - 3) *
		 // 0.333333 is roughly 0.1667.
		 Ref<VisualShaderNodeVec3Constant>(s->get_node(VS::TYPE_FRAGMENT, vec))->set_constant(Vector3(1, 2.5, -3));
		 const int sum = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeScalarOp");
		 link(s, VS::TYPE_FRAGMENT, flag, 0, sum, 0);
		 link(s, VS::TYPE_FRAGMENT, vec, 0, sum, 1);
		 const int grow = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeVectorOp");
		 link(s, VS::TYPE_FRAGMENT, sum, 0, grow, 0);
		 link(s, VS::TYPE_FRAGMENT, grow, 0, 0, 0);
		 // A second reader of the sum, at a boolean input, which gives the last conversion of the
		 // list: true when the number is above 0.
		 link(s, VS::TYPE_FRAGMENT, sum, 0, 0, 2);
		 return s;
	 } },
	{ "canvas_blocks", [] {
		 // Nodes that assign per component or inside blocks have their
		 // outputs declared by the graph first.
		 Ref<VisualShader> s = graph_empty(Shader::MODE_CANVAS_ITEM);
		 const int color = add_input_node(s, VS::TYPE_FRAGMENT, "color");
		 const int hsv = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeVectorFunc");
		 Ref<VisualShaderNodeVectorFunc>(s->get_node(VS::TYPE_FRAGMENT, hsv))->set_function(VisualShaderNodeVectorFunc::FUNC_RGB2HSV);
		 // Left at its default function, so the golden text also fixes which function that is.
		 const int grey = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeColorFunc");
		 const int blend = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeColorOp");
		 Ref<VisualShaderNodeColorOp>(s->get_node(VS::TYPE_FRAGMENT, blend))->set_operator(VisualShaderNodeColorOp::OP_HARD_LIGHT);
		 link(s, VS::TYPE_FRAGMENT, color, 0, hsv, 0);
		 link(s, VS::TYPE_FRAGMENT, color, 0, grey, 0);
		 link(s, VS::TYPE_FRAGMENT, hsv, 0, blend, 0);
		 link(s, VS::TYPE_FRAGMENT, grey, 0, blend, 1);
		 link(s, VS::TYPE_FRAGMENT, blend, 0, 0, 0);
		 return s;
	 } },
	{ "particles_transforms", [] {
		 Ref<VisualShader> s = graph_empty(Shader::MODE_PARTICLES);
		 const int xf = add_input_node(s, VS::TYPE_VERTEX, "transform");
		 // None of its inputs is linked, so the text has to declare defaults for them before the
		 // matrix is composed.
		 const int compose = add_node(s, VS::TYPE_VERTEX, "VisualShaderNodeTransformCompose");
		 const int mult = add_node(s, VS::TYPE_VERTEX, "VisualShaderNodeTransformMult");
		 Ref<VisualShaderNodeTransformMult>(s->get_node(VS::TYPE_VERTEX, mult))->set_operator(VisualShaderNodeTransformMult::OP_BxA_COMP);
		 const int apply = add_node(s, VS::TYPE_VERTEX, "VisualShaderNodeTransformVecMult");
		 const int constant = add_node(s, VS::TYPE_VERTEX, "VisualShaderNodeTransformConstant");
		 Transform t;
		 // Twelve different numbers across basis and origin: a swapped row, column or axis shows
		 // in the text, which an identity matrix would hide.
		 t.basis = Basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
		 t.origin = Vector3(10, 11, 12);
		 Ref<VisualShaderNodeTransformConstant>(s->get_node(VS::TYPE_VERTEX, constant))->set_constant(t);
		 link(s, VS::TYPE_VERTEX, xf, 0, mult, 0);
		 link(s, VS::TYPE_VERTEX, compose, 0, mult, 1);
		 link(s, VS::TYPE_VERTEX, mult, 0, 0, 5); // transform
		 link(s, VS::TYPE_VERTEX, constant, 0, apply, 0);
		 link(s, VS::TYPE_VERTEX, apply, 0, 0, 2); // velocity
		 return s;
	 } },
	{ "spatial_expressions", [] {
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 Ref<VisualShaderNodeGlobalExpression> global = memnew(VisualShaderNodeGlobalExpression);
		 // The fragment graph calls this function although the node sits in the light graph and is
		 // linked to nothing. It therefore has to be written regardless of links, and ahead of the
		 // fragment function, or the compile check fails.
		 global->set_expression("float twice(float x) {\nreturn x * 2.0;\n}");
		 s->add_node(VS::TYPE_LIGHT, global, Vector2(), 2);
		 Ref<VisualShaderNodeExpression> e = memnew(VisualShaderNodeExpression);
		 // The ports have to exist before the links below can name them. Their names are the
		 // variables the expression text uses, so "amount" and "result" must match the string
		 // passed to set_expression.
		 e->add_input_port(0, VisualShaderNode::PORT_TYPE_SCALAR, "amount");
		 e->add_output_port(0, VisualShaderNode::PORT_TYPE_VECTOR, "result");
		 e->set_expression("result = vec3(twice(amount));");
		 // Id 2 is already taken in the light graph by the global expression; ids are counted per
		 // graph, so the two do not clash.
		 s->add_node(VS::TYPE_FRAGMENT, e, Vector2(), 2);
		 const int time = add_input_node(s, VS::TYPE_FRAGMENT, "time");
		 link(s, VS::TYPE_FRAGMENT, time, 0, 2, 0);
		 link(s, VS::TYPE_FRAGMENT, 2, 0, 0, 0);
		 return s;
	 } },
	{ "spatial_functions_chain", [] {
		 // time -> sin -> clamp -> mix weight; normal -> length; derivatives
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 const int time = add_input_node(s, VS::TYPE_FRAGMENT, "time");
		 const int wave = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeScalarFunc");
		 Ref<VisualShaderNodeScalarFunc>(s->get_node(VS::TYPE_FRAGMENT, wave))->set_function(VisualShaderNodeScalarFunc::FUNC_SIN);
		 const int clamp = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeScalarClamp");
		 const int mix = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeVectorScalarMix");
		 const int width = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeScalarDerivativeFunc");
		 link(s, VS::TYPE_FRAGMENT, time, 0, wave, 0);
		 link(s, VS::TYPE_FRAGMENT, wave, 0, clamp, 0);
		 link(s, VS::TYPE_FRAGMENT, clamp, 0, mix, 2);
		 link(s, VS::TYPE_FRAGMENT, mix, 0, 0, 0);
		 // A second reader of the clamp, besides the mix weight: it is written once, ahead of
		 // both.
		 link(s, VS::TYPE_FRAGMENT, clamp, 0, width, 0);
		 link(s, VS::TYPE_FRAGMENT, width, 0, 0, 3);
		 return s;
	 } },
	{ "spatial_shared_branches", [] {
		 // Sources shared across branches and levels: the walk writes 5, 2,
		 // 4 (under 6's first input), then 3 (both its sources written), 6,
		 // then 7 (its source 5 written); 8 feeds nothing and is not written.
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 const VS::Type f = VS::TYPE_FRAGMENT;
		 // The variables are named after the ids these calls hand out, 2 to 8 in order. Moving a
		 // call would make the names and the order described above wrong.
		 const int two = add_node(s, f, "VisualShaderNodeScalarConstant");
		 const int three = add_node(s, f, "VisualShaderNodeScalarOp");
		 const int four = add_node(s, f, "VisualShaderNodeScalarOp");
		 const int five = add_node(s, f, "VisualShaderNodeScalarConstant");
		 const int six = add_node(s, f, "VisualShaderNodeScalarOp");
		 const int seven = add_node(s, f, "VisualShaderNodeScalarOp");
		 add_node(s, f, "VisualShaderNodeScalarOp");
		 // The links are made in a different order from the one the nodes are written in. What
		 // counts is the sink's port order: output port 0 leads to 6, its input 0 to 4, and that
		 // node's input 0 to 5, so 5 comes first although 2 is linked first.
		 link(s, f, two, 0, three, 0);
		 link(s, f, four, 0, three, 1);
		 link(s, f, five, 0, four, 0);
		 link(s, f, two, 0, four, 1);
		 link(s, f, four, 0, six, 0);
		 link(s, f, three, 0, six, 1);
		 link(s, f, five, 0, seven, 1);
		 link(s, f, six, 0, 0, 0); // albedo
		 link(s, f, seven, 0, 0, 1); // alpha
		 link(s, f, three, 0, 0, 3); // roughness
		 return s;
	 } },
	{ "spatial_choices", [] {
		 // Vector comparison (any) into a switch, a scalar equality (no line
		 // feed of its own) and an ordering, an if with its 3, 5, 4 branches.
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 const int uv = add_input_node(s, VS::TYPE_FRAGMENT, "uv");
		 const int cmp = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeCompare");
		 Ref<VisualShaderNodeCompare> compare = s->get_node(VS::TYPE_FRAGMENT, cmp);
		 // Set before the link is made, so that the uv vector meets a vector input. Against a
		 // scalar input it would be reduced by the dot conversion instead.
		 compare->set_comparison_type(VisualShaderNodeCompare::CTYPE_VECTOR);
		 compare->set_function(VisualShaderNodeCompare::FUNC_LESS_THAN);
		 compare->set_condition(VisualShaderNodeCompare::COND_ANY);
		 const int pick = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeSwitch");
		 link(s, VS::TYPE_FRAGMENT, uv, 0, cmp, 0);
		 link(s, VS::TYPE_FRAGMENT, cmp, 0, pick, 0);
		 link(s, VS::TYPE_FRAGMENT, pick, 0, 0, 0);
		 // Keeps its default type and function, which is the scalar equality mentioned above.
		 const int eq = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeCompare");
		 const int gt = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeCompare");
		 Ref<VisualShaderNodeCompare>(s->get_node(VS::TYPE_FRAGMENT, gt))->set_function(VisualShaderNodeCompare::FUNC_GREATER_THAN);
		 // One boolean does the choosing, the other is one of the values to choose from, so the
		 // two comparisons reach the switch by different routes.
		 const int both = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeScalarSwitch");
		 link(s, VS::TYPE_FRAGMENT, eq, 0, both, 0);
		 link(s, VS::TYPE_FRAGMENT, gt, 0, both, 1);
		 link(s, VS::TYPE_FRAGMENT, both, 0, 0, 1);
		 const int branch = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeIf");
		 const int nan = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeIs");
		 Ref<VisualShaderNodeIs>(s->get_node(VS::TYPE_FRAGMENT, nan))->set_function(VisualShaderNodeIs::FUNC_IS_NAN);
		 const int time = add_input_node(s, VS::TYPE_FRAGMENT, "time");
		 // Only the first input of the if is linked; what it is compared with and its branch
		 // values come from defaults declared in the text.
		 link(s, VS::TYPE_FRAGMENT, time, 0, branch, 0);
		 link(s, VS::TYPE_FRAGMENT, time, 0, nan, 0);
		 link(s, VS::TYPE_FRAGMENT, branch, 0, 0, 5); // emission
		 const int guard = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeSwitch");
		 link(s, VS::TYPE_FRAGMENT, nan, 0, guard, 0);
		 link(s, VS::TYPE_FRAGMENT, guard, 0, 0, 6); // ao, through the dot conversion
		 return s;
	 } },
	{ "spatial_fresnel", [] {
		 // One Fresnel with its invert connected (both forms), one with an
		 // inverted default and its normal connected.
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 const int rim = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeFresnel");
		 const int flag = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeBooleanUniform");
		 Ref<VisualShaderNodeUniform>(s->get_node(VS::TYPE_FRAGMENT, flag))->set_uniform_name("inverted");
		 link(s, VS::TYPE_FRAGMENT, flag, 0, rim, 2);
		 link(s, VS::TYPE_FRAGMENT, rim, 0, 0, 0);
		 const int other = add_node(s, VS::TYPE_FRAGMENT, "VisualShaderNodeFresnel");
		 // Input 2 is not linked here, so its value is already known while the text is generated.
		 // On the other Fresnel it arrives from a uniform and is known only when the shader runs,
		 // which is why that one needs both forms.
		 s->get_node(VS::TYPE_FRAGMENT, other)->set_input_port_default_value(2, true);
		 const int normal = add_input_node(s, VS::TYPE_FRAGMENT, "normal");
		 link(s, VS::TYPE_FRAGMENT, normal, 0, other, 0);
		 link(s, VS::TYPE_FRAGMENT, other, 0, 0, 10); // rim
		 return s;
	 } },
	{ "canvas_textures", [] {
		 // The node's own uniform (hinted), the screen at a connected
		 // coordinate, the item's texture and normal map, depth (constant
		 // here) and a sampler arriving from the input node.
		 Ref<VisualShader> s = graph_empty(Shader::MODE_CANVAS_ITEM);
		 const VS::Type f = VS::TYPE_FRAGMENT;
		 const int own = add_node(s, f, "VisualShaderNodeTexture");
		 // The type is what puts the hint on the uniform's declaration.
		 Ref<VisualShaderNodeTexture>(s->get_node(f, own))->set_texture_type(VisualShaderNodeTexture::TYPE_COLOR);
		 const int uv = add_input_node(s, f, "screen_uv");
		 const int screen = add_node(s, f, "VisualShaderNodeTexture");
		 Ref<VisualShaderNodeTexture>(s->get_node(f, screen))->set_source(VisualShaderNodeTexture::SOURCE_SCREEN);
		 link(s, f, uv, 0, screen, 0);
		 const int item = add_node(s, f, "VisualShaderNodeTexture");
		 Ref<VisualShaderNodeTexture>(s->get_node(f, item))->set_source(VisualShaderNodeTexture::SOURCE_2D_TEXTURE);
		 const int normal = add_node(s, f, "VisualShaderNodeTexture");
		 Ref<VisualShaderNodeTexture>(s->get_node(f, normal))->set_source(VisualShaderNodeTexture::SOURCE_2D_NORMAL);
		 const int depth = add_node(s, f, "VisualShaderNodeTexture");
		 Ref<VisualShaderNodeTexture>(s->get_node(f, depth))->set_source(VisualShaderNodeTexture::SOURCE_DEPTH);
		 const int sampler = add_input_node(s, f, "texture");
		 const int port = add_node(s, f, "VisualShaderNodeTexture");
		 Ref<VisualShaderNodeTexture>(s->get_node(f, port))->set_source(VisualShaderNodeTexture::SOURCE_PORT);
		 // Input 2 carries the sampler itself, not a value read from it; SOURCE_PORT makes the
		 // node read from that sampler and declare no texture uniform of its own.
		 link(s, f, sampler, 0, port, 2);
		 link(s, f, own, 1, port, 1); // the level from the first read's alpha
		 // Sum everything into the colour.
		 int sum = own;
		 // Each round links the running total to input 0 and the next read to input 1, then makes
		 // the new node the total. Four reads give nodes 10 to 13, and 13 ends up holding the
		 // whole sum.
		 for (int read : { screen, item, normal, port }) {
			 const int add = add_node(s, f, "VisualShaderNodeVectorOp");
			 link(s, f, sum, 0, add, 0);
			 link(s, f, read, 0, add, 1);
			 sum = add;
		 }
		 link(s, f, sum, 0, 0, 0);
		 // The depth read stays out of the sum and goes to alpha. It has to be linked somewhere,
		 // since a node that the output does not reach writes nothing.
		 link(s, f, depth, 0, 0, 1);
		 return s;
	 } },
	{ "spatial_texture_uniforms", [] {
		 // A texture uniform read and handed on to a texture node; two
		 // triplanar reads (fragment and light) sharing one set of function,
		 // uniforms, varyings and vertex code; cube maps, own and handed on.
		 Ref<VisualShader> s = graph_empty(Shader::MODE_SPATIAL);
		 const VS::Type f = VS::TYPE_FRAGMENT;
		 const int albedo = add_node(s, f, "VisualShaderNodeTextureUniform");
		 Ref<VisualShaderNodeTextureUniform> tu = s->get_node(f, albedo);
		 tu->set_uniform_name("albedo_map");
		 tu->set_texture_type(VisualShaderNodeTextureUniform::TYPE_COLOR);
		 tu->set_color_default(VisualShaderNodeTextureUniform::COLOR_DEFAULT_BLACK);
		 const int reread = add_node(s, f, "VisualShaderNodeTexture");
		 Ref<VisualShaderNodeTexture>(s->get_node(f, reread))->set_source(VisualShaderNodeTexture::SOURCE_PORT);
		 // Output 2 of the uniform hands on its sampler, while output 1, the alpha of its own
		 // read, serves as the level. The uniform is thus read once itself and once more by the
		 // texture node.
		 link(s, f, albedo, 2, reread, 2);
		 link(s, f, albedo, 1, reread, 1);
		 link(s, f, reread, 0, 0, 0);
		 const int tri = add_node(s, f, "VisualShaderNodeTextureUniformTriplanar");
		 Ref<VisualShaderNodeUniform>(s->get_node(f, tri))->set_uniform_name("rock");
		 const int uv = add_input_node(s, f, "uv");
		 link(s, f, uv, 0, tri, 1);
		 link(s, f, tri, 0, 0, 5); // emission
		 const int tri_light = add_node(s, VS::TYPE_LIGHT, "VisualShaderNodeTextureUniformTriplanar");
		 // A different name from "rock", so the two nodes keep separate textures while the helper
		 // code is shared. Writing that shared code a second time would redefine the function and
		 // its uniforms, and the compile check would fail.
		 Ref<VisualShaderNodeUniform>(s->get_node(VS::TYPE_LIGHT, tri_light))->set_uniform_name("moss");
		 link(s, VS::TYPE_LIGHT, tri_light, 0, 0, 0);
		 const int cube = add_node(s, f, "VisualShaderNodeCubeMap");
		 Ref<VisualShaderNodeCubeMap>(s->get_node(f, cube))->set_texture_type(VisualShaderNodeCubeMap::TYPE_COLOR);
		 const int normal = add_input_node(s, f, "normal");
		 link(s, f, normal, 0, cube, 0);
		 link(s, f, cube, 1, 0, 6); // ao
		 const int sky = add_node(s, f, "VisualShaderNodeCubeMapUniform");
		 Ref<VisualShaderNodeUniform>(s->get_node(f, sky))->set_uniform_name("sky");
		 const int sky_read = add_node(s, f, "VisualShaderNodeCubeMap");
		 Ref<VisualShaderNodeCubeMap>(s->get_node(f, sky_read))->set_source(VisualShaderNodeCubeMap::SOURCE_PORT);
		 // Output 0 of this uniform is the cube sampler, taken in at input 2 like the 2D sampler
		 // above. The level at input 1 comes from the triplanar read's alpha, which gives that
		 // node a second reader.
		 link(s, f, sky, 0, sky_read, 2);
		 link(s, f, tri, 1, sky_read, 1);
		 link(s, f, sky_read, 1, 0, 3); // roughness
		 return s;
	 } },
};

// Two separate checks for each graph: the text equals its golden file, and the text compiles. The
// second one catches a golden file that was stored from text that does not compile.
TEST_F(VisualShaderGenerate, GraphsGenerateTheirGoldenText) {
	for (const GoldenGraph &g : golden_graphs) {
		SCOPED_TRACE(g.name);
		Ref<VisualShader> shader = g.build();
		const std::string text = code_of(shader);
		expect_golden(g.name, text);
		String error;
		// The mode is converted by its number, so both enums have to count the shader modes alike.
		// The compiler's message and the full text are printed on failure.
		EXPECT_EQ(compile_with_shading_language(shader->get_code(), RedoruRezize::ShaderMode(shader->get_mode()), &error), OK) << error.utf8().get_data() << "\n" << text;
	}
	// Counted once after the loop, so a report raised by one of the graphs shows up here outside
	// its trace; errors.last() is the hint to which one it was.
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// The text does not depend on the C library's locale.
TEST_F(VisualShaderGenerate, TextIsTheSameUnderADecimalCommaLocale) {
	const char *before = setlocale(LC_ALL, nullptr);
	// Copied at once, because the string setlocale returns may be overwritten by the next call to
	// it.
	const std::string saved = before ? before : "C";
	// A failed setlocale returns null and leaves the locale as it was, so skipping here has
	// nothing to restore.
	if (!setlocale(LC_ALL, "de_DE.UTF-8")) {
		GTEST_SKIP() << "de_DE.UTF-8 is not installed";
	}
	char probe[16];
	snprintf(probe, sizeof(probe), "%.1f", 0.5);
	// An EXPECT rather than an ASSERT: leaving the test here would skip the restoring call at its
	// end and leave the comma locale in force for the tests that follow.
	EXPECT_STREQ(probe, "0,5"); // the locale is in force for the C library
	for (const GoldenGraph &g : golden_graphs) {
		SCOPED_TRACE(g.name);
		// Held against the same golden files as the plain run, so a single "0,5" in place of "0.5"
		// makes the comparison fail.
		expect_golden(g.name, code_of(g.build()));
	}
	setlocale(LC_ALL, saved.c_str());
}

// Numbers are rounded from the exact value of the double. 1/128 is exactly 0.0078125, a tie at six
// places, and goes to the even 0.007812; the float nearest 0.0015625 lies just above its tie and
// goes up to 0.001563.
TEST_F(VisualShaderGenerate, NumbersAreFixedPointWithExactRounding) {
	struct Case {
		double value;
		int decimals;
		const char *text;
	};
	// Infinity and NaN still get a point and as many zeros as there are decimals. The sign of
	// negative zero, and of a tiny value that rounds to zero, is kept; the sign of a NaN is
	// dropped.
	const Case cases[] = {
		{ 1.5, 6, "1.500000" },
		{ -3.25, 6, "-3.250000" },
		{ 1e7, 6, "10000000.000000" },
		{ double(0.1f), 6, "0.100000" },
		{ 1.0 / 128, 6, "0.007812" }, // an exact tie goes to even
		{ double(0.0015625f), 6, "0.001563" }, // the float is a little above the tie
		{ double(1e-7f), 6, "0.000000" },
		{ -1e-9, 6, "-0.000000" },
		{ -0.0, 6, "-0.000000" },
		{ -0.0, 5, "-0.00000" },
		{ 0.5, 5, "0.50000" },
		{ double(FLT_MAX), 6, "340282346638528859811704183484516925440.000000" },
		{ INFINITY, 6, "inf.000000" },
		{ -INFINITY, 5, "-inf.00000" },
		{ -NAN, 6, "nan.000000" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(vs_fixed(c.value, c.decimals), String(c.text)) << c.text;
	}
}

// One node of the fragment graph of a spatial shader, its output 0 wired to
// the output's albedo/alpha by type; the text between its comment line and
// the output node's.
std::string fragment_text_of(const Ref<VisualShader> &p_shader) {
	const std::string code = p_shader->get_code().utf8().get_data();
	const size_t start = code.find("void fragment() {\n");
	// Searched from the start of fragment(), because the vertex function before it can hold an
	// output comment of the same form.
	const size_t end = code.find("// Output:0\n", start);
	// 18 is the length of "void fragment() {\n", counting the line feed. It is skipped at the
	// front and taken off the length too, so the piece ends right before the output node's
	// comment.
	return start == std::string::npos || end == std::string::npos ? code : code.substr(start + 18, end - start - 18);
}

// The declared type follows the type of the stored value, not that of the port: the same scalar
// input gives a float, bool, vec3 or mat4 line. Some of these texts would not compile as an
// argument of sign(), so only the text is compared.
TEST_F(VisualShaderGenerate, UnconnectedInputsAreDeclaredFromTheirDefaults) {
	struct Case {
		Variant value;
		const char *line; // "" when no line and an empty input text
	};
	Transform rows;
	// Basis takes its values row by row while mat4 is written column by column, so the first vec4
	// expected for this value is 1, 4, 7.
	rows.basis = Basis(1, 2, 3, 4, 5, 6, 7, 8, 9);
	// Defaults have five decimals where constants have six. The sign is not simply that of the
	// number formatter, which writes -0.0 as "-0.00000"; here negative zero has to come out
	// without one.
	const Case cases[] = {
		{ 0.5, "\tfloat n_in2p0 = 0.50000;\n" },
		{ 3, "\tfloat n_in2p0 = 3.00000;\n" },
		{ -NAN, "\tfloat n_in2p0 = nan.00000;\n" }, // no "-": NaN is not below zero, whatever its sign bit
		{ -0.0, "\tfloat n_in2p0 = 0.00000;\n" }, // nor is negative zero
		{ -1e-9, "\tfloat n_in2p0 = -0.00000;\n" }, // but a tiny negative value is
		{ true, "\tbool n_in2p0 = true;\n" },
		{ Vector3(1, 2.5, -3), "\tvec3 n_in2p0 = vec3(1.00000, 2.50000, -3.00000);\n" },
		{ Transform(), "\tmat4 n_in2p0 = mat4(vec4(1.00000, 0.00000, 0.00000, 0.0), vec4(0.00000, 1.00000, 0.00000, 0.0), vec4(0.00000, 0.00000, 1.00000, 0.0), vec4(0.00000, 0.00000, 0.00000, 1.0));\n" },
		{ rows, "\tmat4 n_in2p0 = mat4(vec4(1.00000, 4.00000, 7.00000, 0.0), vec4(2.00000, 5.00000, 8.00000, 0.0), vec4(3.00000, 6.00000, 9.00000, 0.0), vec4(0.00000, 0.00000, 0.00000, 1.0));\n" },
		{ Color(1, 0, 0), "" },
		{ Vector2(1, 2), "" },
		{ Variant(), "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
		Ref<VisualShaderNode> op = node("VisualShaderNodeScalarFunc");
		op->set_input_port_default_value(0, c.value);
		s->add_node(VS::TYPE_FRAGMENT, op, Vector2(), 2);
		ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 0, 1), OK);
		// A value of a type with no declaration leaves the argument empty, so the expected call is
		// a bare sign().
		const std::string input = *c.line ? "n_in2p0" : "";
		// The sink is left at its default function, sign; the comparison covers the whole text of
		// the node, comment line and closing blank line included.
		EXPECT_EQ(fragment_text_of(s), "// ScalarFunc:2\n" + std::string(c.line) + "\tfloat n_out2p0 = sign(" + input + ");\n\n");
	}
}

TEST_F(VisualShaderGenerate, ConnectedInputsAreConvertedByPortType) {
	// Source class (its output 0), sink class, sink port; the text the sink
	// receives for n_out2p0. The functions take it as their argument, the
	// switch as its condition: a boolean from a number is true above 0 only.
	struct Case {
		const char *source;
		const char *sink;
		int port;
		const char *text;
	};
	const Case cases[] = {
		{ "VisualShaderNodeScalarConstant", "VisualShaderNodeVectorFunc", 0, "vec3(n_out2p0)" },
		{ "VisualShaderNodeVec3Constant", "VisualShaderNodeScalarFunc", 0, "dot(n_out2p0, vec3(0.333333, 0.333333, 0.333333))" },
		{ "VisualShaderNodeBooleanConstant", "VisualShaderNodeVectorFunc", 0, "vec3(n_out2p0 ? 1.0 : 0.0)" },
		{ "VisualShaderNodeBooleanConstant", "VisualShaderNodeScalarFunc", 0, "n_out2p0 ? 1.0 : 0.0" },
		{ "VisualShaderNodeScalarConstant", "VisualShaderNodeScalarFunc", 0, "n_out2p0" },
		{ "VisualShaderNodeScalarConstant", "VisualShaderNodeSwitch", 0, "n_out2p0 > 0.0 ? true : false" },
		{ "VisualShaderNodeVec3Constant", "VisualShaderNodeSwitch", 0, "all(bvec3(n_out2p0))" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
		s->add_node(VS::TYPE_FRAGMENT, node(c.source), Vector2(), 2);
		s->add_node(VS::TYPE_FRAGMENT, node(c.sink), Vector2(), 3);
		ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 3, c.port), OK);
		// The sink has to reach the output, or the walk writes neither of the two nodes.
		ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 3, 0, 0, 0), OK);
		const std::string text = fragment_text_of(s);
		const bool condition = std::string(c.sink) == "VisualShaderNodeSwitch";
		// The closing bracket and line end are part of the search, so the conversion must be the
		// whole argument: "(n_out2p0);" is not found in a text where something is still wrapped
		// around or added after the name.
		const std::string expected = condition ? std::string("\tif(") + c.text + ")\n" : std::string("(") + c.text + ");\n";
		EXPECT_NE(text.find(expected), std::string::npos) << text;
	}
}

// Albedo, port 0, is followed first: it leads to 3, which needs 2, so 2 and 3 are written. Alpha
// then leads to 4, whose source is already there. Without that memory n_out2p0 would be declared
// twice.
TEST_F(VisualShaderGenerate, SharedNodesAreWrittenOnceBeforeTheirConsumers) {
	// 2 feeds 3 and 4, which feed albedo and alpha.
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarConstant"), Vector2(), 2);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeVectorFunc"), Vector2(), 3);
	s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarFunc"), Vector2(), 4);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 3, 0), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 4, 0), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 3, 0, 0, 0), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 4, 0, 0, 1), OK);
	EXPECT_EQ(fragment_text_of(s),
			"// Scalar:2\n\tfloat n_out2p0 = 0.000000;\n\n"
			"// VectorFunc:3\n\tvec3 n_out3p0 = normalize(vec3(n_out2p0));\n\n"
			"// ScalarFunc:4\n\tfloat n_out4p0 = sign(n_out2p0);\n\n");
}

// A graph loaded from a file may chain any number of nodes (linked by the
// forced connect, as loading links them); the walk from the output must not
// grow the call stack with the chain's length.
TEST_F(VisualShaderGenerate, LongChainsGenerateWithoutExhaustingTheStack) {
	const int length = 12000; // a call per link overflowed near 5,000 under ASan; its optimised frame allows some 18,000
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	for (int i = 0; i < length; i++) {
		// Ids run from 2 to length + 1, so node 2 + i takes its input 0 from node 1 + i. The first
		// node has no source and keeps defaults on both inputs.
		s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarOp"), Vector2(), 2 + i);
		if (i > 0) {
			s->connect_nodes_forced(VS::TYPE_FRAGMENT, 1 + i, 0, 2 + i, 0);
		}
	}
	// Linked last, to the far end of the chain: the walk starts at node 12001 and must go down all
	// 12,000 nodes before it can write the first line.
	s->connect_nodes_forced(VS::TYPE_FRAGMENT, 1 + length, 0, 0, 1); // alpha
	const std::string code = code_of(s);
	const size_t first = code.find("// ScalarOp:2\n\tfloat n_in2p0 = 0.00000;\n\tfloat n_in2p1 = 0.00000;\n\tfloat n_out2p0 = n_in2p0 + n_in2p1;\n");
	const std::string last_id = std::to_string(1 + length);
	// The last node declares only input 1, since input 0 comes from its neighbour: n_out12001p0 =
	// n_out12000p0 + n_in12001p1.
	const size_t last = code.find("// ScalarOp:" + last_id + "\n\tfloat n_in" + last_id + "p1 = 0.00000;\n\tfloat n_out" + last_id + "p0 = n_out" + std::to_string(length) + "p0 + n_in" + last_id + "p1;\n");
	// Fatal checks, because the positions are compared and used as a search start below; npos
	// would make those results meaningless.
	ASSERT_NE(first, std::string::npos);
	ASSERT_NE(last, std::string::npos);
	EXPECT_LT(first, last);
	// Searched from the last node's text onwards, so the assignment to ALPHA must also come after
	// the value it reads.
	EXPECT_NE(code.find("ALPHA = n_out" + last_id + "p0;", last), std::string::npos);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

// The forced connect (loading's) keeps a link that closes a cycle: a walk
// that reaches the cycle ends with a report and leaves the text as it was;
// a cycle the output does not read is not walked at all. Taking the link
// out again generates as before.
TEST_F(VisualShaderGenerate, ACycleEndsTheGenerationWithAReport) {
	struct Link {
		int from, from_port, to, to_port;
	};
	struct Case {
		const char *what;
		// Added on top of the graph 2 -> 3 -> output, while 4 and 5 start out unlinked. The first
		// case closes 3 -> 2 -> 3, the second 3 -> 3; the third ties 4 and 5 together out of the
		// output's reach.
		std::vector<Link> links;
		// Whether the walk from the output runs into the cycle, not whether the graph contains
		// one.
		bool reported;
	};
	const Case cases[] = {
		{ "two nodes feeding each other", { { 3, 0, 2, 0 } }, true },
		{ "a node feeding itself", { { 3, 0, 3, 1 } }, true },
		{ "a cycle the output does not read", { { 4, 0, 5, 0 }, { 5, 0, 4, 0 } }, false },
	};
	// Recognises the report by the function raising it and by the failed condition quoted in its
	// message. Renaming either in the shader class makes the reported cases fail here.
	const auto cycle_reported = [this]() {
		for (const CapturedError &e : errors.errors) {
			if (e.function == "_update_shader" && e.error.find("\"err != OK\"") != std::string::npos) {
				return true;
			}
		}
		return false;
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<VisualShader> s = make_shader(Shader::MODE_CANVAS_ITEM);
		s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarFunc"), Vector2(), 2);
		s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarOp"), Vector2(), 3);
		s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarFunc"), Vector2(), 4);
		s->add_node(VS::TYPE_FRAGMENT, node("VisualShaderNodeScalarFunc"), Vector2(), 5);
		ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 2, 0, 3, 0), OK);
		ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 3, 0, 0, 1), OK); // alpha
		// The reference text for both comparisons below. Generating it here also means there is an
		// earlier text to keep when the next generation ends early.
		const std::string sound = code_of(s);
		ASSERT_NE(sound.find("COLOR.a = n_out3p0;"), std::string::npos) << sound;
		errors.clear();
		for (const Link &l : c.links) {
			s->connect_nodes_forced(VS::TYPE_FRAGMENT, l.from, l.from_port, l.to, l.to_port);
		}
		// Equal for two different reasons: with a reported cycle the earlier text is kept, and
		// with the unread one the new text is the same because 4 and 5 write nothing.
		EXPECT_EQ(code_of(s), sound);
		EXPECT_EQ(cycle_reported(), c.reported) << errors.last();
		// Exactly one report, so a walk that goes round and reports at each turn, or at each node
		// it backs out of, fails here.
		EXPECT_EQ(errors.count(), c.reported ? 1u : 0u) << errors.last();
		for (const Link &l : c.links) {
			s->disconnect_nodes(VS::TYPE_FRAGMENT, l.from, l.from_port, l.to, l.to_port);
		}
		// Drops whatever was reported while the links were still in place or being taken out one
		// by one; what counts is that the next generation is silent.
		errors.clear();
		EXPECT_EQ(code_of(s), sound);
		EXPECT_EQ(errors.count(), 0u) << errors.last();
	}
}

// Counts the class-wide global code a node class asks for.
class GlobalProbe : public VisualShaderNodeScalarConstant {
	QVCLASS(GlobalProbe, VisualShaderNodeScalarConstant);

public:
	String generate_global(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override { return "// global " + itos(p_type) + ":" + itos(p_id) + "\n"; }
	// Despite the method's name this is the text that is written once per class: the marker says
	// "class", and its id tells which of the nodes was asked for it.
	String generate_global_per_node(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override { return "// class " + itos(p_type) + ":" + itos(p_id) + "\n"; }
	// Starts with a tab, as it is placed inside a function's body and not at the top level like
	// the other two.
	String generate_global_per_func(Shader::Mode p_mode, VisualShader::Type p_type, int p_id) const override { return "\t// in " + itos(p_type) + ":" + itos(p_id) + "\n"; }
};

TEST_F(VisualShaderGenerate, ClassWideCodeIsWrittenOncePerGeneration) {
	// The class registry outlives a test, so the guard keeps a repeated run in the same process
	// from registering the class a second time.
	if (!ClassDB::class_exists("GlobalProbe")) {
		ClassDB::register_class<GlobalProbe>();
	}
	Ref<VisualShader> s = make_shader(Shader::MODE_CANVAS_ITEM);
	// The ids 5, 7 and 9 differ across both graphs, so an id alone tells which probe a line came
	// from.
	s->add_node(VS::TYPE_VERTEX, memnew(GlobalProbe), Vector2(), 5);
	s->add_node(VS::TYPE_FRAGMENT, memnew(GlobalProbe), Vector2(), 7);
	s->add_node(VS::TYPE_FRAGMENT, memnew(GlobalProbe), Vector2(), 9); // not connected: writes nothing
	ASSERT_EQ(s->connect_nodes(VS::TYPE_VERTEX, 5, 0, 0, 3), OK);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_FRAGMENT, 7, 0, 0, 1), OK);
	expect_golden("class_wide_code", code_of(s));
	const std::string code = code_of(s);
	// Node comment lines and the probe's markers both put the id after a colon, so this finds a
	// trace of the unlinked node of either kind.
	EXPECT_EQ(code.find(":9"), std::string::npos);
}

TEST_F(VisualShaderGenerate, TextureNodesHandTheirTexturesToTheShader) {
	Ref<VisualShader> s = make_shader(Shader::MODE_SPATIAL);
	Ref<VisualShaderNodeTexture> t = node("VisualShaderNodeTexture");
	Ref<ImageTexture> image = memnew(ImageTexture);
	t->set_texture(image);
	// The id and the graph both go into the uniform's name: node 12 of the vertex graph gives
	// tex_vtx_12.
	s->add_node(VS::TYPE_VERTEX, t, Vector2(), 12);
	ASSERT_EQ(s->connect_nodes(VS::TYPE_VERTEX, 12, 0, 0, 0), OK);
	EXPECT_NE(code_of(s).find("uniform sampler2D tex_vtx_12;\n"), std::string::npos);
	// Asked for under the name found in the text. If declaration and parameter were named
	// differently, the uniform would be left without the node's texture.
	EXPECT_EQ(s->get_default_texture_param("tex_vtx_12"), Ref<Texture>(image));
	// The same naming scheme with another prefix and graph; the graph part keeps nodes with equal
	// ids in different graphs from sharing a uniform.
	EXPECT_EQ(VisualShaderNodeTexture::make_unique_id(VS::TYPE_LIGHT, 3, "cube"), String("cube_lgt_3"));
}

// A comparison loaded from a file gets its defaults before its type: the
// stored values stay, while a later change of type resets them.
TEST_F(VisualShaderGenerate, ComparisonsKeepTheirStoredDefaultsWhenLoaded) {
	// The array alternates port and value: port 0 holds (1, 2, 3), port 1 (4, 5, 6) and port 2 the
	// tolerance 0.5. It stands before the type line because properties are applied in file order,
	// and that order is what is being tested.
	dir.write("compare.tres",
			"[qv_resource type=\"VisualShaderNodeCompare\" format=2]\n\n"
			"[resource]\n"
			"default_input_values = [ 0, Vector3( 1, 2, 3 ), 1, Vector3( 4, 5, 6 ), 2, 0.5 ]\n"
			"type = 1\n");
	Ref<VisualShaderNodeCompare> c = ResourceLoader::load("res://compare.tres", "", true);
	ASSERT_TRUE(c.is_valid());
	EXPECT_EQ(c->get_comparison_type(), int(VisualShaderNodeCompare::CTYPE_VECTOR));
	EXPECT_EQ(Vector3(c->get_input_port_default_value(0)), Vector3(1, 2, 3));
	EXPECT_EQ(Vector3(c->get_input_port_default_value(1)), Vector3(4, 5, 6));
	// A vector comparison assigns its result in several steps, so the graph has to declare the
	// output first.
	EXPECT_FALSE(c->get_inline_output_declarations());
	c->set_comparison_type(VisualShaderNodeCompare::CTYPE_BOOLEAN);
	// Both operands lose their vectors on the change; for the boolean type they start again from
	// false.
	EXPECT_EQ(c->get_input_port_default_value(0), Variant(false));
	EXPECT_EQ(double(c->get_input_port_default_value(2)), 0.5); // the tolerance is never reset
	// The boolean type has no tolerance port, yet the value stored for port 2 was still readable
	// just above. The scalar type below brings the third port back.
	EXPECT_EQ(c->get_input_port_count(), 2);
	c->set_comparison_type(VisualShaderNodeCompare::CTYPE_SCALAR);
	EXPECT_EQ(c->get_input_port_count(), 3);
	// The scalar form can declare its output in the line that computes it, so the switch back must
	// turn this on again as well.
	EXPECT_TRUE(c->get_inline_output_declarations());
}

} // namespace

} // namespace QV_TEST_UNIT
