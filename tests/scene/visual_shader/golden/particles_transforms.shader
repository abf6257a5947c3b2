shader_type particles;



void vertex() {
// Transform:6
	mat4 n_out6p0 = mat4(vec4(1.000000, 4.000000, 7.000000, 0.0), vec4(2.000000, 5.000000, 8.000000, 0.0), vec4(3.000000, 6.000000, 9.000000, 0.0), vec4(10.000000, 11.000000, 12.000000, 1.0));

// TransformVectorMult:5
	vec3 n_in5p1 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_out5p0 = (n_out6p0 * vec4(n_in5p1, 1.0)).xyz;

// Input:2
	mat4 n_out2p0 = TRANSFORM;

// TransformCompose:3
	vec3 n_in3p0 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_in3p1 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_in3p2 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_in3p3 = vec3(0.00000, 0.00000, 0.00000);
	mat4 n_out3p0 = mat4(vec4(n_in3p0, 0.0), vec4(n_in3p1, 0.0), vec4(n_in3p2, 0.0), vec4(n_in3p3, 1.0));

// TransformMult:4
	mat4 n_out4p0 = matrixCompMult(n_out3p0, n_out2p0);

// Output:0
	VELOCITY = n_out5p0;
	TRANSFORM = n_out4p0;

}

void fragment() {
// Output:0

}

void light() {
// Output:0

}
