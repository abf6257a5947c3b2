shader_type spatial;
render_mode specular_schlick_ggx;




void vertex() {
// Output:0

}

void fragment() {
// Input:2
	vec3 n_out2p0 = vec3(UV, 0.0);

// Compare:3
	vec3 n_in3p1 = vec3(0.00000, 0.00000, 0.00000);
	bool n_out3p0;
	{
		bvec3 _bv = lessThan(n_out2p0, n_in3p1);
		n_out3p0 = any(_bv);
	}

// VectorSwitch:4
	vec3 n_in4p1 = vec3(1.00000, 1.00000, 1.00000);
	vec3 n_in4p2 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_out4p0;
	if(n_out3p0)
	{
		n_out4p0 = n_in4p1;
	}
	else
	{
		n_out4p0 = n_in4p2;
	}

// Compare:5
	float n_in5p0 = 0.00000;
	float n_in5p1 = 0.00000;
	float n_in5p2 = 0.00001;
	bool n_out5p0 = (abs(n_in5p0 - n_in5p1) < n_in5p2);
// Compare:6
	float n_in6p0 = 0.00000;
	float n_in6p1 = 0.00000;
	bool n_out6p0 = n_in6p0>n_in6p1;

// ScalarSwitch:7
	float n_in7p2 = 0.00000;
	float n_out7p0;
	if(n_out5p0)
	{
		n_out7p0 = n_out6p0 ? 1.0 : 0.0;
	}
	else
	{
		n_out7p0 = n_in7p2;
	}

// Input:10
	float n_out10p0 = TIME;

// If:8
	float n_in8p1 = 0.00000;
	float n_in8p2 = 0.00001;
	vec3 n_in8p3 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_in8p4 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_in8p5 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_out8p0;
	if(abs(n_out10p0 - n_in8p1) < n_in8p2)
	{
		n_out8p0 = n_in8p3;
	}
	else if(n_out10p0 < n_in8p1)
	{
		n_out8p0 = n_in8p5;
	}
	else
	{
		n_out8p0 = n_in8p4;
	}

// Is:9
	bool n_out9p0 = isnan(n_out10p0);

// VectorSwitch:11
	vec3 n_in11p1 = vec3(1.00000, 1.00000, 1.00000);
	vec3 n_in11p2 = vec3(0.00000, 0.00000, 0.00000);
	vec3 n_out11p0;
	if(n_out9p0)
	{
		n_out11p0 = n_in11p1;
	}
	else
	{
		n_out11p0 = n_in11p2;
	}

// Output:0
	ALBEDO = n_out4p0;
	ALPHA = n_out7p0;
	EMISSION = n_out8p0;
	AO = dot(n_out11p0, vec3(0.333333, 0.333333, 0.333333));

}

void light() {
// Output:0

}
