shader_type canvas_item;
uniform sampler2D tex_frg_2 : hint_albedo;



void vertex() {
// Output:0

}

void fragment() {
// Texture:2
	vec4 tex_frg_2_read = texture(tex_frg_2, UV.xy);
	vec3 n_out2p0 = tex_frg_2_read.rgb;
	float n_out2p1 = tex_frg_2_read.a;

// Input:3
	vec3 n_out3p0 = vec3(SCREEN_UV, 0.0);

// Texture:4
	vec3 n_out4p0;
	float n_out4p1;
	{
		vec4 _tex_read = textureLod(SCREEN_TEXTURE, n_out3p0.xy, 0.0);
		n_out4p0 = _tex_read.rgb;
		n_out4p1 = _tex_read.a;
	}

// VectorOp:10
	vec3 n_out10p0 = n_out2p0 + n_out4p0;

// Texture:5
	vec3 n_out5p0;
	float n_out5p1;
	{
		vec4 _tex_read = texture(TEXTURE , UV.xy);
		n_out5p0 = _tex_read.rgb;
		n_out5p1 = _tex_read.a;
	}

// VectorOp:11
	vec3 n_out11p0 = n_out10p0 + n_out5p0;

// Texture:6
	vec3 n_out6p0;
	float n_out6p1;
	{
		vec4 _tex_read = texture(NORMAL_TEXTURE, UV.xy);
		n_out6p0 = _tex_read.rgb;
		n_out6p1 = _tex_read.a;
	}

// VectorOp:12
	vec3 n_out12p0 = n_out11p0 + n_out6p0;

// Input:8

// Texture:9
	vec3 n_out9p0;
	float n_out9p1;
	{
		vec4 TEXTURE_tex_read = textureLod(TEXTURE, UV.xy, n_out2p1);
		n_out9p0 = TEXTURE_tex_read.rgb;
		n_out9p1 = TEXTURE_tex_read.a;
	}

// VectorOp:13
	vec3 n_out13p0 = n_out12p0 + n_out9p0;

// Texture:7
	float n_out7p0;
	float n_out7p1;
	n_out7p0 = 0.0;
	n_out7p1 = 1.0;

// Output:0
	COLOR.rgb = n_out13p0;
	COLOR.a = n_out7p0;

}

void light() {
// Output:0

}
