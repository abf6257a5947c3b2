shader_type spatial;
render_mode blend_add, cull_disabled, specular_schlick_ggx, unshaded;




void vertex() {
// Output:0

}

void fragment() {
// Scalar:2
	float n_out2p0 = -0.500000;

// Output:0
	ROUGHNESS = n_out2p0;

}

void light() {
// Output:0

}
