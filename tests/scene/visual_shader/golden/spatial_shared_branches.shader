shader_type spatial;
render_mode specular_schlick_ggx;




void vertex() {
// Output:0

}

void fragment() {
// Scalar:5
	float n_out5p0 = 0.000000;

// Scalar:2
	float n_out2p0 = 0.000000;

// ScalarOp:4
	float n_out4p0 = n_out5p0 + n_out2p0;

// ScalarOp:3
	float n_out3p0 = n_out2p0 + n_out4p0;

// ScalarOp:6
	float n_out6p0 = n_out4p0 + n_out3p0;

// ScalarOp:7
	float n_in7p0 = 0.00000;
	float n_out7p0 = n_in7p0 + n_out5p0;

// Output:0
	ALBEDO = vec3(n_out6p0);
	ALPHA = n_out7p0;
	ROUGHNESS = n_out3p0;

}

void light() {
// Output:0

}
