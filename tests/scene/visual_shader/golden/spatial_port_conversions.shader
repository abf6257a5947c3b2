shader_type spatial;
render_mode specular_schlick_ggx;




void vertex() {
// Output:0

}

void fragment() {
// Boolean:2
	bool n_out2p0 = false;

// Vector:3
	vec3 n_out3p0 = vec3(1.000000, 2.500000, -3.000000);

// ScalarOp:4
	float n_out4p0 = n_out2p0 ? 1.0 : 0.0 + dot(n_out3p0, vec3(0.333333, 0.333333, 0.333333));

// VectorOp:5
	vec3 n_in5p1 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_out5p0 = vec3(n_out4p0) + n_in5p1;

// Output:0
	ALBEDO = n_out5p0;
	METALLIC = n_out4p0;

}

void light() {
// Output:0

}
