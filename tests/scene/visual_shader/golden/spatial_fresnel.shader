shader_type spatial;
render_mode specular_schlick_ggx;

uniform bool inverted;



void vertex() {
// Output:0

}

void fragment() {
// BooleanUniform:3
	bool n_out3p0 = inverted;

// Fresnel:2
	float n_in2p3 = 1.00000;
	float n_out2p0 = n_out3p0 ? (pow(clamp(dot(NORMAL, VIEW), 0.0, 1.0), n_in2p3)) : (pow(1.0 - clamp(dot(NORMAL, VIEW), 0.0, 1.0), n_in2p3));

// Input:5
	vec3 n_out5p0 = NORMAL;

// Fresnel:4
	float n_in4p3 = 1.00000;
	float n_out4p0 = pow(clamp(dot(n_out5p0, VIEW), 0.0, 1.0), n_in4p3);

// Output:0
	ALBEDO = vec3(n_out2p0);
	RIM = n_out4p0;

}

void light() {
// Output:0

}
