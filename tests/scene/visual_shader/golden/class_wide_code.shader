shader_type canvas_item;
// global 0:5
// global 1:7


// class 0:5

void vertex() {
// Scalar:5
	float n_out5p0 = 0.000000;

// Output:0
	COLOR.a = n_out5p0;

	// in 0:5
}

void fragment() {
// Scalar:7
	float n_out7p0 = 0.000000;

// Output:0
	COLOR.a = n_out7p0;

	// in 1:5
}

void light() {
// Output:0

	// in 2:5
}
