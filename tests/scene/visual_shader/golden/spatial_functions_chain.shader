shader_type spatial;
render_mode specular_schlick_ggx;




void vertex() {
// Output:0

}

void fragment() {
// Input:2
	float n_out2p0 = TIME;

// ScalarFunc:3
	float n_out3p0 = sin(n_out2p0);

// ScalarClamp:4
	float n_in4p1 = 0.00000;
	float n_in4p2 = 1.00000;
	float n_out4p0 = clamp(n_out3p0, n_in4p1, n_in4p2);

// VectorScalarMix:5
	vec3 n_in5p0 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_in5p1 = vec3(1.00000, 1.00000, 1.00000);
	vec3 n_out5p0 = mix(n_in5p0, n_in5p1, n_out4p0);

// ScalarDerivativeFunc:6
	float n_out6p0 = fwidth(n_out4p0);

// Output:0
	ALBEDO = n_out5p0;
	ROUGHNESS = n_out6p0;

}

void light() {
// Output:0

}
