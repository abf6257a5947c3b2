/*
 * Supplies the data of shader nodes whose ports and code are fixed: for each class two port
 * tables, a code template and a constructor that gives every input a default. The templates name
 * ports by number, {in0} standing for the first row of the input array and {out0} for the first
 * row of the output array. The rows, the count in the table, the placeholders and the
 * constructor's indices therefore have to be changed together. The arrays and the shared nameless
 * port are private to this source file and are reached through the tables.
 */
#include "scene/visual_shader/visual_shader_fixed.h"

#include "core/math/transform.h"

namespace {

// Shortens the port types in the rows below; inside the unnamed namespace the alias cannot clash
// with one in another source file.
typedef VisualShaderNode VSN;

// A row's position is its port index, so x, y and z are ports 0, 1 and 2. Graph connections store
// that index and not the name, so reordering rows would rewire existing graphs.
const VSPort vectorcompose_in[] = { { VSN::PORT_TYPE_SCALAR, "x" }, { VSN::PORT_TYPE_SCALAR, "y" }, { VSN::PORT_TYPE_SCALAR, "z" } };
const VSPort vectorcompose_out[] = { { VSN::PORT_TYPE_VECTOR, "vec" } };
// Three axes and then the origin, the order in which the template passes them as matrix columns.
// The outputs of the decompose node use the same order, so port n of one corresponds to port n of
// the other.
const VSPort transformcompose_in[] = { { VSN::PORT_TYPE_VECTOR, "x" }, { VSN::PORT_TYPE_VECTOR, "y" }, { VSN::PORT_TYPE_VECTOR, "z" }, { VSN::PORT_TYPE_VECTOR, "origin" } };
const VSPort transformcompose_out[] = { { VSN::PORT_TYPE_TRANSFORM, "xform" } };
const VSPort vectordecompose_in[] = { { VSN::PORT_TYPE_VECTOR, "vec" } };
const VSPort vectordecompose_out[] = { { VSN::PORT_TYPE_SCALAR, "x" }, { VSN::PORT_TYPE_SCALAR, "y" }, { VSN::PORT_TYPE_SCALAR, "z" } };
const VSPort transformdecompose_in[] = { { VSN::PORT_TYPE_TRANSFORM, "xform" } };
const VSPort transformdecompose_out[] = { { VSN::PORT_TYPE_VECTOR, "x" }, { VSN::PORT_TYPE_VECTOR, "y" }, { VSN::PORT_TYPE_VECTOR, "z" }, { VSN::PORT_TYPE_VECTOR, "origin" } };
const VSPort dotproduct_in[] = { { VSN::PORT_TYPE_VECTOR, "a" }, { VSN::PORT_TYPE_VECTOR, "b" } };
const VSPort dotproduct_out[] = { { VSN::PORT_TYPE_SCALAR, "dot" } };
const VSPort vectorlen_in[] = { { VSN::PORT_TYPE_VECTOR, "" } };
const VSPort vectorlen_out[] = { { VSN::PORT_TYPE_SCALAR, "length" } };
const VSPort determinant_in[] = { { VSN::PORT_TYPE_TRANSFORM, "" } };
const VSPort determinant_out[] = { { VSN::PORT_TYPE_SCALAR, "" } };
const VSPort vectordistance_in[] = { { VSN::PORT_TYPE_VECTOR, "p0" }, { VSN::PORT_TYPE_VECTOR, "p1" } };
const VSPort vectordistance_out[] = { { VSN::PORT_TYPE_SCALAR, "" } };
// The rows follow the argument order of the shader function refract(); eta is a scalar while the
// other two are vectors.
const VSPort vectorrefract_in[] = { { VSN::PORT_TYPE_VECTOR, "I" }, { VSN::PORT_TYPE_VECTOR, "N" }, { VSN::PORT_TYPE_SCALAR, "eta" } };
const VSPort vectorrefract_out[] = { { VSN::PORT_TYPE_VECTOR, "" } };
const VSPort faceforward_in[] = { { VSN::PORT_TYPE_VECTOR, "N" }, { VSN::PORT_TYPE_VECTOR, "I" }, { VSN::PORT_TYPE_VECTOR, "Nref" } };
const VSPort faceforward_out[] = { { VSN::PORT_TYPE_VECTOR, "" } };
// c supplies the column and r the row of the product, so swapping the two rows would transpose the
// result.
const VSPort outerproduct_in[] = { { VSN::PORT_TYPE_VECTOR, "c" }, { VSN::PORT_TYPE_VECTOR, "r" } };
const VSPort outerproduct_out[] = { { VSN::PORT_TYPE_TRANSFORM, "" } };
const VSPort scalarclamp_in[] = { { VSN::PORT_TYPE_SCALAR, "" }, { VSN::PORT_TYPE_SCALAR, "min" }, { VSN::PORT_TYPE_SCALAR, "max" } };
const VSPort scalarclamp_out[] = { { VSN::PORT_TYPE_SCALAR, "" } };
const VSPort vectorclamp_in[] = { { VSN::PORT_TYPE_VECTOR, "" }, { VSN::PORT_TYPE_VECTOR, "min" }, { VSN::PORT_TYPE_VECTOR, "max" } };
const VSPort vectorclamp_out[] = { { VSN::PORT_TYPE_VECTOR, "" } };
const VSPort scalarinterp_in[] = { { VSN::PORT_TYPE_SCALAR, "a" }, { VSN::PORT_TYPE_SCALAR, "b" }, { VSN::PORT_TYPE_SCALAR, "weight" } };
const VSPort scalarinterp_out[] = { { VSN::PORT_TYPE_SCALAR, "mix" } };
const VSPort vectorinterp_in[] = { { VSN::PORT_TYPE_VECTOR, "a" }, { VSN::PORT_TYPE_VECTOR, "b" }, { VSN::PORT_TYPE_VECTOR, "weight" } };
const VSPort vectorinterp_out[] = { { VSN::PORT_TYPE_VECTOR, "mix" } };
// Differs from the vectorinterp rows only in the weight, which is one scalar for all three
// components.
const VSPort vectorscalarmix_in[] = { { VSN::PORT_TYPE_VECTOR, "a" }, { VSN::PORT_TYPE_VECTOR, "b" }, { VSN::PORT_TYPE_SCALAR, "weight" } };
const VSPort vectorscalarmix_out[] = { { VSN::PORT_TYPE_VECTOR, "mix" } };
const VSPort scalarsmoothstep_in[] = { { VSN::PORT_TYPE_SCALAR, "edge0" }, { VSN::PORT_TYPE_SCALAR, "edge1" }, { VSN::PORT_TYPE_SCALAR, "x" } };
const VSPort scalarsmoothstep_out[] = { { VSN::PORT_TYPE_SCALAR, "" } };
const VSPort vectorsmoothstep_in[] = { { VSN::PORT_TYPE_VECTOR, "edge0" }, { VSN::PORT_TYPE_VECTOR, "edge1" }, { VSN::PORT_TYPE_VECTOR, "x" } };
const VSPort vectorsmoothstep_out[] = { { VSN::PORT_TYPE_VECTOR, "" } };
// Scalar edges with a vector x: all components are measured against the same pair of edges.
const VSPort vectorscalarsmoothstep_in[] = { { VSN::PORT_TYPE_SCALAR, "edge0" }, { VSN::PORT_TYPE_SCALAR, "edge1" }, { VSN::PORT_TYPE_VECTOR, "x" } };
const VSPort vectorscalarsmoothstep_out[] = { { VSN::PORT_TYPE_VECTOR, "" } };
const VSPort vectorscalarstep_in[] = { { VSN::PORT_TYPE_SCALAR, "edge" }, { VSN::PORT_TYPE_VECTOR, "x" } };
const VSPort vectorscalarstep_out[] = { { VSN::PORT_TYPE_VECTOR, "" } };
// The nameless vector that some nodes answer for inputs they do not have.
const VSPort unnamed_vector = { VSN::PORT_TYPE_VECTOR, "" };

} // namespace

// The count is written by hand and has to equal the number of rows, here 3. A larger one would
// describe rows beyond the end of the array, a smaller one would leave out the last ports.
const VSPortTable VisualShaderNodeVectorCompose::ports_in = { vectorcompose_in, 3, VSN::PORT_TYPE_SCALAR };
const VSPortTable VisualShaderNodeVectorCompose::ports_out = { vectorcompose_out, 1, VSN::PORT_TYPE_VECTOR };
// With 1.0, 2.0 and 3.0 put in for the inputs, the right side reads vec3(1.0, 2.0, 3.0). The
// leading tab and the final line end make the template a complete line of the generated code.
const char *const VisualShaderNodeVectorCompose::code = "\t{out0} = vec3({in0}, {in1}, {in2});\n";
// The kind of each default matches the type of its port: 0.0 for a scalar, a Vector3 for a vector,
// a Transform for a transform. A port whose type changes needs its default changed too.
VisualShaderNodeVectorCompose::VisualShaderNodeVectorCompose() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
	set_input_port_default_value(2, 0.0);
}

const VSPortTable VisualShaderNodeTransformCompose::ports_in = { transformcompose_in, 4, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeTransformCompose::ports_out = { transformcompose_out, 1, VSN::PORT_TYPE_TRANSFORM };
// Each vec4 is one column of the matrix. The axes get a fourth component of 0.0 and the origin
// 1.0, so the origin moves points (w of 1) but leaves directions (w of 0) alone.
const char *const VisualShaderNodeTransformCompose::code = "\t{out0} = mat4(vec4({in0}, 0.0), vec4({in1}, 0.0), vec4({in2}, 0.0), vec4({in3}, 1.0));\n";
VisualShaderNodeTransformCompose::VisualShaderNodeTransformCompose() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
	set_input_port_default_value(2, Vector3());
	set_input_port_default_value(3, Vector3());
}

const VSPortTable VisualShaderNodeVectorDecompose::ports_in = { vectordecompose_in, 1, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeVectorDecompose::ports_out = { vectordecompose_out, 3, VSN::PORT_TYPE_SCALAR };
// One statement per output, all reading the same input; for (1, 2, 3) the outputs are 1, 2 and 3.
const char *const VisualShaderNodeVectorDecompose::code = "\t{out0} = {in0}.x;\n\t{out1} = {in0}.y;\n\t{out2} = {in0}.z;\n";
VisualShaderNodeVectorDecompose::VisualShaderNodeVectorDecompose() {
	set_input_port_default_value(0, Vector3());
}

const VSPortTable VisualShaderNodeTransformDecompose::ports_in = { transformdecompose_in, 1, VSN::PORT_TYPE_TRANSFORM };
const VSPortTable VisualShaderNodeTransformDecompose::ports_out = { transformdecompose_out, 4, VSN::PORT_TYPE_VECTOR };
// Indexing a mat4 selects a column, and .xyz drops the fourth component that the compose node
// filled with 0.0 or 1.0. Decomposing a composed matrix therefore gives back its three axes and
// origin.
const char *const VisualShaderNodeTransformDecompose::code = "\t{out0} = {in0}[0].xyz;\n\t{out1} = {in0}[1].xyz;\n\t{out2} = {in0}[2].xyz;\n\t{out3} = {in0}[3].xyz;\n";
VisualShaderNodeTransformDecompose::VisualShaderNodeTransformDecompose() {
	set_input_port_default_value(0, Transform());
}

const VSPortTable VisualShaderNodeDotProduct::ports_in = { dotproduct_in, 2, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeDotProduct::ports_out = { dotproduct_out, 1, VSN::PORT_TYPE_SCALAR };
// For (1, 2, 3) and (4, 5, 6) the result is 4 + 10 + 18 = 32, a single number, hence the scalar
// output.
const char *const VisualShaderNodeDotProduct::code = "\t{out0} = dot({in0}, {in1});\n";
VisualShaderNodeDotProduct::VisualShaderNodeDotProduct() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
}

const VSPortTable VisualShaderNodeVectorLen::ports_in = { vectorlen_in, 1, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeVectorLen::ports_out = { vectorlen_out, 1, VSN::PORT_TYPE_SCALAR };
// This is the Euclidean length, so (3, 4, 0) gives 5.
const char *const VisualShaderNodeVectorLen::code = "\t{out0} = length({in0});\n";
VisualShaderNodeVectorLen::VisualShaderNodeVectorLen() {
	set_input_port_default_value(0, Vector3());
}

const VSPortTable VisualShaderNodeDeterminant::ports_in = { determinant_in, 1, VSN::PORT_TYPE_TRANSFORM };
const VSPortTable VisualShaderNodeDeterminant::ports_out = { determinant_out, 1, VSN::PORT_TYPE_SCALAR };
// Takes the determinant of the full 4x4 matrix. For one built by the compose node it equals that
// of the three axes alone, whatever the origin: axes scaled by 2 in each direction give 8.
const char *const VisualShaderNodeDeterminant::code = "\t{out0} = determinant({in0});\n";
VisualShaderNodeDeterminant::VisualShaderNodeDeterminant() {
	set_input_port_default_value(0, Transform());
}

// The fourth entry points at the shared nameless vector, the answer for inputs the node does not
// have. The tables of the refract, face forward and outer product nodes use the same object.
const VSPortTable VisualShaderNodeVectorDistance::ports_in = { vectordistance_in, 2, VSN::PORT_TYPE_VECTOR, &unnamed_vector };
const VSPortTable VisualShaderNodeVectorDistance::ports_out = { vectordistance_out, 1, VSN::PORT_TYPE_SCALAR };
// Equal to the length of the difference, so swapping the inputs changes nothing: (1, 1, 0) and (4,
// 5, 0) are 5 apart.
const char *const VisualShaderNodeVectorDistance::code = "\t{out0} = distance({in0}, {in1});\n";
VisualShaderNodeVectorDistance::VisualShaderNodeVectorDistance() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
}

// The type given after the count is vector although the third row, eta, is scalar, so it cannot be
// read as the type of every row.
const VSPortTable VisualShaderNodeVectorRefract::ports_in = { vectorrefract_in, 3, VSN::PORT_TYPE_VECTOR, &unnamed_vector };
const VSPortTable VisualShaderNodeVectorRefract::ports_out = { vectorrefract_out, 1, VSN::PORT_TYPE_VECTOR };
// refract() expects the incident vector and the normal to be normalized, and the template does not
// normalize them. When eta leaves no refracted ray, the result is a zero vector.
const char *const VisualShaderNodeVectorRefract::code = "\t{out0} = refract({in0}, {in1}, {in2});\n";
VisualShaderNodeVectorRefract::VisualShaderNodeVectorRefract() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
	// With eta at 0.0 the refraction formula reduces to the negated normal, whatever the incident
	// vector is.
	set_input_port_default_value(2, 0.0);
}

const VSPortTable VisualShaderNodeFaceForward::ports_in = { faceforward_in, 3, VSN::PORT_TYPE_VECTOR, &unnamed_vector };
const VSPortTable VisualShaderNodeFaceForward::ports_out = { faceforward_out, 1, VSN::PORT_TYPE_VECTOR };
const char *const VisualShaderNodeFaceForward::code = "\t{out0} = faceforward({in0}, {in1}, {in2});\n";
VisualShaderNodeFaceForward::VisualShaderNodeFaceForward() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
	set_input_port_default_value(2, Vector3());
}

const VSPortTable VisualShaderNodeOuterProduct::ports_in = { outerproduct_in, 2, VSN::PORT_TYPE_VECTOR, &unnamed_vector };
const VSPortTable VisualShaderNodeOuterProduct::ports_out = { outerproduct_out, 1, VSN::PORT_TYPE_TRANSFORM };
// The inputs are widened to vec4 because the output is a mat4. Column n is the first vector times
// component n of the second: (1, 2, 3) and (4, 5, 6) give a first column of (4, 8, 12, 0). The
// added zeros leave the last row and last column zero, so the matrix carries no origin and its
// determinant is 0.
const char *const VisualShaderNodeOuterProduct::code = "\t{out0} = outerProduct(vec4({in0}, 0.0), vec4({in1}, 0.0));\n";
VisualShaderNodeOuterProduct::VisualShaderNodeOuterProduct() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
}

const VSPortTable VisualShaderNodeScalarClamp::ports_in = { scalarclamp_in, 3, VSN::PORT_TYPE_SCALAR };
const VSPortTable VisualShaderNodeScalarClamp::ports_out = { scalarclamp_out, 1, VSN::PORT_TYPE_SCALAR };
// The shader language leaves clamp() undefined when the minimum exceeds the maximum, and the
// template adds no check for that.
const char *const VisualShaderNodeScalarClamp::code = "\t{out0} = clamp({in0}, {in1}, {in2});\n";
VisualShaderNodeScalarClamp::VisualShaderNodeScalarClamp() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
	// Together with the 0.0 above, an untouched node limits its input to the range 0 to 1.
	set_input_port_default_value(2, 1.0);
}

const VSPortTable VisualShaderNodeVectorClamp::ports_in = { vectorclamp_in, 3, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeVectorClamp::ports_out = { vectorclamp_out, 1, VSN::PORT_TYPE_VECTOR };
// Works on each component by itself: with limits (0, 0, 0) and (1, 1, 1), the vector (2, -1, 0.5)
// becomes (1, 0, 0.5).
const char *const VisualShaderNodeVectorClamp::code = "\t{out0} = clamp({in0}, {in1}, {in2});\n";
VisualShaderNodeVectorClamp::VisualShaderNodeVectorClamp() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
	set_input_port_default_value(2, Vector3(1, 1, 1));
}

const VSPortTable VisualShaderNodeScalarInterp::ports_in = { scalarinterp_in, 3, VSN::PORT_TYPE_SCALAR };
const VSPortTable VisualShaderNodeScalarInterp::ports_out = { scalarinterp_out, 1, VSN::PORT_TYPE_SCALAR };
// Computes a * (1 - weight) + b * weight. The weight is not limited to 0..1: with a at 0, b at 1
// and a weight of 1.5 the result is 1.5.
const char *const VisualShaderNodeScalarInterp::code = "\t{out0} = mix({in0}, {in1}, {in2});\n";
VisualShaderNodeScalarInterp::VisualShaderNodeScalarInterp() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 1.0);
	// Halfway between the defaults 0.0 and 1.0, so an untouched node yields 0.5.
	set_input_port_default_value(2, 0.5);
}

const VSPortTable VisualShaderNodeVectorInterp::ports_in = { vectorinterp_in, 3, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeVectorInterp::ports_out = { vectorinterp_out, 1, VSN::PORT_TYPE_VECTOR };
// Here the weight is a vector, so each component blends on its own: from (0, 0, 0) to (1, 1, 1)
// with weight (0, 0.5, 1) the result is (0, 0.5, 1).
const char *const VisualShaderNodeVectorInterp::code = "\t{out0} = mix({in0}, {in1}, {in2});\n";
VisualShaderNodeVectorInterp::VisualShaderNodeVectorInterp() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3(1, 1, 1));
	set_input_port_default_value(2, Vector3(0.5, 0.5, 0.5));
}

const VSPortTable VisualShaderNodeVectorScalarMix::ports_in = { vectorscalarmix_in, 3, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeVectorScalarMix::ports_out = { vectorscalarmix_out, 1, VSN::PORT_TYPE_VECTOR };
// The same text as in the vector interpolation node; the scalar third argument makes the shader
// compiler choose the form of mix() with one weight. From (0, 0, 0) to (4, 8, 0) at 0.25 the
// result is (1, 2, 0).
const char *const VisualShaderNodeVectorScalarMix::code = "\t{out0} = mix({in0}, {in1}, {in2});\n";
VisualShaderNodeVectorScalarMix::VisualShaderNodeVectorScalarMix() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3(1, 1, 1));
	// This has to stay a scalar, unlike the Vector3 of three halves in the node above, because the
	// weight port is scalar.
	set_input_port_default_value(2, 0.5);
}

const VSPortTable VisualShaderNodeScalarSmoothStep::ports_in = { scalarsmoothstep_in, 3, VSN::PORT_TYPE_SCALAR };
const VSPortTable VisualShaderNodeScalarSmoothStep::ports_out = { scalarsmoothstep_out, 1, VSN::PORT_TYPE_SCALAR };
// Maps x to t, its position between the edges limited to 0..1, and returns t * t * (3 - 2 * t).
// With edges 0 and 1, an x of 0.25 gives 0.0625 * 2.5 = 0.15625.
const char *const VisualShaderNodeScalarSmoothStep::code = "\t{out0} = smoothstep({in0}, {in1}, {in2});\n";
VisualShaderNodeScalarSmoothStep::VisualShaderNodeScalarSmoothStep() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
	set_input_port_default_value(2, 0.0);
}

const VSPortTable VisualShaderNodeVectorSmoothStep::ports_in = { vectorsmoothstep_in, 3, VSN::PORT_TYPE_VECTOR };
const VSPortTable VisualShaderNodeVectorSmoothStep::ports_out = { vectorsmoothstep_out, 1, VSN::PORT_TYPE_VECTOR };
// All three arguments are vectors, so each component of x has its own pair of edges.
const char *const VisualShaderNodeVectorSmoothStep::code = "\t{out0} = smoothstep({in0}, {in1}, {in2});\n";
VisualShaderNodeVectorSmoothStep::VisualShaderNodeVectorSmoothStep() {
	set_input_port_default_value(0, Vector3());
	set_input_port_default_value(1, Vector3());
	set_input_port_default_value(2, Vector3());
}

// The type after the count is that of the two edges; the third row, x, is a vector, and so is the
// output.
const VSPortTable VisualShaderNodeVectorScalarSmoothStep::ports_in = { vectorscalarsmoothstep_in, 3, VSN::PORT_TYPE_SCALAR };
const VSPortTable VisualShaderNodeVectorScalarSmoothStep::ports_out = { vectorscalarsmoothstep_out, 1, VSN::PORT_TYPE_VECTOR };
// The scalar edges select the form of smoothstep() that applies one pair of edges to each
// component of x.
const char *const VisualShaderNodeVectorScalarSmoothStep::code = "\t{out0} = smoothstep({in0}, {in1}, {in2});\n";
VisualShaderNodeVectorScalarSmoothStep::VisualShaderNodeVectorScalarSmoothStep() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, 0.0);
	set_input_port_default_value(2, Vector3());
}

// The edge comes first and the tested vector second, which is the argument order of step().
const VSPortTable VisualShaderNodeVectorScalarStep::ports_in = { vectorscalarstep_in, 2, VSN::PORT_TYPE_SCALAR };
const VSPortTable VisualShaderNodeVectorScalarStep::ports_out = { vectorscalarstep_out, 1, VSN::PORT_TYPE_VECTOR };
// Each component becomes 0.0 where x is below the edge and 1.0 otherwise, equality included: with
// an edge of 0.5, (0.2, 0.5, 0.9) gives (0, 1, 1).
const char *const VisualShaderNodeVectorScalarStep::code = "\t{out0} = step({in0}, {in1});\n";
VisualShaderNodeVectorScalarStep::VisualShaderNodeVectorScalarStep() {
	set_input_port_default_value(0, 0.0);
	set_input_port_default_value(1, Vector3());
}
