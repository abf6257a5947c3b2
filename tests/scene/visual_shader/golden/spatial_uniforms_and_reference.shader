shader_type spatial;
render_mode specular_schlick_ggx;

uniform vec4 tint : hint_color;
uniform float gloss;



void vertex() {
// UniformRef:2
	vec3 n_out2p0 = tint.rgb;
	float n_out2p1 = tint.a;

// Output:0
	COLOR.rgb = n_out2p0;

}

void fragment() {
// ColorUniform:2
	vec3 n_out2p0 = tint.rgb;
	float n_out2p1 = tint.a;

// ScalarUniform:3
	float n_out3p0 = gloss;

// Output:0
	ALBEDO = n_out2p0;
	ALPHA = n_out2p1;
	ROUGHNESS = n_out3p0;

}

void light() {
// Output:0

}
