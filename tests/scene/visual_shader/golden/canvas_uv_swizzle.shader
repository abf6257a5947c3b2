shader_type canvas_item;



void vertex() {
// Output:0

}

void fragment() {
// Input:2
	vec3 n_out2p0 = vec3(UV, 0.0);

// VectorDecompose:3
	float n_out3p0 = n_out2p0.x;
	float n_out3p1 = n_out2p0.y;
	float n_out3p2 = n_out2p0.z;

// ScalarOp:4
	float n_in4p1 = 2.00000;
	float n_out4p0 = n_out3p0 * n_in4p1;

// VectorCompose:5
	vec3 n_out5p0 = vec3(n_out3p1, n_out3p0, n_out4p0);

// Output:0
	COLOR.rgb = n_out5p0;

}

void light() {
// Output:0

}
