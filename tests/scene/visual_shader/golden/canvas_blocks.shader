shader_type canvas_item;



void vertex() {
// Output:0

}

void fragment() {
// Input:2
	vec3 n_out2p0 = COLOR.rgb;

// VectorFunc:3
	vec3 n_out3p0;
	{
		vec3 c = n_out2p0;
		vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
		vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
		vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
		float d = q.x - min(q.w, q.y);
		float e = 1.0e-10;
		n_out3p0 = vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
	}

// ColorFunc:4
	vec3 n_out4p0;
	{
		vec3 c = n_out2p0;
		float max1 = max(c.r, c.g);
		float max2 = max(max1, c.b);
		float max3 = max(max1, max2);
		n_out4p0 = vec3(max3, max3, max3);
	}

// ColorOp:5
	vec3 n_out5p0;
	{
		float base = n_out3p0.x;
		float blend = n_out4p0.x;
		if (base < 0.5) {
			n_out5p0.x = (base * (2.0 * blend));
		} else {
			n_out5p0.x = (1.0 - (1.0 - base) * (1.0 - 2.0 * (blend - 0.5)));
		}
	}
	{
		float base = n_out3p0.y;
		float blend = n_out4p0.y;
		if (base < 0.5) {
			n_out5p0.y = (base * (2.0 * blend));
		} else {
			n_out5p0.y = (1.0 - (1.0 - base) * (1.0 - 2.0 * (blend - 0.5)));
		}
	}
	{
		float base = n_out3p0.z;
		float blend = n_out4p0.z;
		if (base < 0.5) {
			n_out5p0.z = (base * (2.0 * blend));
		} else {
			n_out5p0.z = (1.0 - (1.0 - base) * (1.0 - 2.0 * (blend - 0.5)));
		}
	}

// Output:0
	COLOR.rgb = n_out5p0;

}

void light() {
// Output:0

}
