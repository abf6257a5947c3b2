shader_type spatial;
render_mode specular_schlick_ggx;

uniform sampler2D albedo_map : hint_black_albedo;
uniform sampler2D rock;
uniform samplerCube sky;
uniform samplerCube cube_frg_6 : hint_albedo;
uniform sampler2D moss;


// TRIPLANAR FUNCTION GLOBAL CODE
	vec4 triplanar_texture(sampler2D p_sampler, vec3 p_weights, vec3 p_triplanar_pos) {
		vec4 samp = vec4(0.0);
		samp += texture(p_sampler, p_triplanar_pos.xy) * p_weights.z;
		samp += texture(p_sampler, p_triplanar_pos.xz) * p_weights.y;
		samp += texture(p_sampler, p_triplanar_pos.zy * vec2(-1.0, 1.0)) * p_weights.x;
		return samp;
	}

	uniform vec3 triplanar_scale = vec3(1.0, 1.0, 1.0);
	uniform vec3 triplanar_offset;
	uniform float triplanar_sharpness = 0.5;

	varying vec3 triplanar_power_normal;
	varying vec3 triplanar_pos;

void vertex() {
// Output:0

	// TRIPLANAR FUNCTION VERTEX CODE
		triplanar_power_normal = pow(abs(NORMAL), vec3(triplanar_sharpness));
		triplanar_power_normal /= dot(triplanar_power_normal, vec3(1.0));
		triplanar_pos = VERTEX * triplanar_scale + triplanar_offset;
		triplanar_pos *= vec3(1.0, -1.0, 1.0);
}

void fragment() {
// TextureUniform:2
	vec3 n_out2p0;
	float n_out2p1;
	{
		vec4 n_tex_read = texture(albedo_map, UV.xy);
		n_out2p0 = n_tex_read.rgb;
		n_out2p1 = n_tex_read.a;
	}

// Texture:3
	vec3 n_out3p0;
	float n_out3p1;
	{
		vec4 albedo_map_tex_read = textureLod(albedo_map, UV.xy, n_out2p1);
		n_out3p0 = albedo_map_tex_read.rgb;
		n_out3p1 = albedo_map_tex_read.a;
	}

// Input:5
	vec3 n_out5p0 = vec3(UV, 0.0);

// TextureUniformTriplanar:4
	vec3 n_out4p0;
	float n_out4p1;
	{
		vec4 n_tex_read = triplanar_texture( rock, triplanar_power_normal,n_out5p0 );
		n_out4p0 = n_tex_read.rgb;
		n_out4p1 = n_tex_read.a;
	}

// CubeMapUniform:8

// CubeMap:9
	vec3 n_out9p0;
	float n_out9p1;
	{
		vec4 sky_read = textureLod(sky , vec3(UV, 0.0) , n_out4p1 );
		n_out9p0 = sky_read.rgb;
		n_out9p1 = sky_read.a;
	}

// Input:7
	vec3 n_out7p0 = NORMAL;

// CubeMap:6
	vec3 n_out6p0;
	float n_out6p1;
	{
		vec4 cube_frg_6_read = texture(cube_frg_6, n_out7p0);
		n_out6p0 = cube_frg_6_read.rgb;
		n_out6p1 = cube_frg_6_read.a;
	}

// Output:0
	ALBEDO = n_out3p0;
	ROUGHNESS = n_out9p1;
	EMISSION = n_out4p0;
	AO = n_out6p1;

}

void light() {
// TextureUniformTriplanar:2
	vec3 n_out2p0;
	float n_out2p1;
	{
		vec4 n_tex_read = triplanar_texture( moss, triplanar_power_normal, triplanar_pos );
		n_out2p0 = n_tex_read.rgb;
		n_out2p1 = n_tex_read.a;
	}

// Output:0
	DIFFUSE_LIGHT = n_out2p0;

}
