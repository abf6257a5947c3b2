shader_type spatial;
render_mode specular_schlick_ggx;



// GlobalExpression:0
	float twice(float x) {
	return x * 2.0;
	}

void vertex() {
// Output:0

}

void fragment() {
// Input:3
	float n_out3p0 = TIME;

// Expression:2
	vec3 n_out2p0;
	n_out2p0 = vec3(0.0, 0.0, 0.0);
	{
		n_out2p0 = vec3(twice(n_out3p0));
	}

// Output:0
	ALBEDO = n_out2p0;

}

void light() {
// Output:0

}
