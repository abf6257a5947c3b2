// The scene program's per-frame uniform blocks: SceneData and Radiance from
// the camera and environment, DirectionalLightData for one directional
// light, and the omni and spot arrays. Colours are linearised here once per
// frame so the program works in linear space throughout.

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <cmath>
#include <cstring>

namespace {

// Byte offsets of the SceneData fields the CPU writes.
enum SceneDataOffset {
	// These offsets must match the block as the program declares it. Matrices take 64 bytes and
	// four-float vectors 16, so the four matrices fill bytes 0 to 255 and the colours start at
	// 256. Gaps, such as 328 to 367, belong to bytes this code does not write.
	SD_PROJECTION = 0,
	SD_INV_PROJECTION = 64,
	SD_CAMERA_INVERSE = 128,
	SD_CAMERA = 192,
	SD_AMBIENT_COLOR = 256,
	SD_BG_COLOR = 272,
	// The colour is in the first three floats and the on/off flag in the fourth, at byte 300.
	SD_FOG_COLOR_ENABLED = 288,
	SD_FOG_SUN_COLOR_AMOUNT = 304,
	SD_AMBIENT_ENERGY = 320,
	SD_BG_ENERGY = 324,
	// Two floats, x at 368 and y at 372, which is why the time follows at 376.
	SD_DIRECTIONAL_SHADOW_PIXEL_SIZE = 368,
	SD_TIME = 376,
	SD_Z_FAR = 380,
	SD_AO_AFFECT_LIGHT = 392,
	SD_AO_AFFECT_AO_CHANNEL = 396,
	// The depth, transmit and height enable fields are 32-bit integers, unlike the float flag
	// beside the fog colour.
	SD_FOG_DEPTH_ENABLED = 404,
	SD_FOG_DEPTH_BEGIN = 408,
	SD_FOG_DEPTH_END = 412,
	SD_FOG_DENSITY = 416,
	SD_FOG_DEPTH_CURVE = 420,
	SD_FOG_TRANSMIT_ENABLED = 424,
	SD_FOG_TRANSMIT_CURVE = 428,
	SD_FOG_HEIGHT_ENABLED = 432,
	SD_FOG_HEIGHT_MIN = 436,
	SD_FOG_HEIGHT_MAX = 440,
	SD_FOG_HEIGHT_CURVE = 444,
};

// Offsets shared by LightData and the head of DirectionalLightData.
enum LightDataOffset {
	LD_POS_INV_RADIUS = 0,
	LD_DIRECTION_ATTENUATION = 16,
	LD_COLOR_ENERGY = 32,
	// Holds spot attenuation, cosine of the spot angle, specular and a shadow flag, in that order.
	// Omni lights leave the first two at 0, and directional lights fill in just the specular.
	LD_PARAMS = 48,
	LD_CLAMP = 64,
	LD_SHADOW_COLOR_CONTACT = 80,
	LD_SHADOW_MATRIX = 96, // the directional block has four, 64 bytes apart
	// Four matrices of 64 bytes from 96 end at 352, where the split distances begin.
	LD_SPLIT_OFFSETS = 352, // directional only
};

// Offsets of ReflectionData.
enum ReflectionDataOffset {
	RD_BOX_EXTENTS = 0,
	RD_BOX_OFFSET = 16,
	// Intensity, an unused 0, the interior flag and the box projection flag.
	RD_PARAMS = 32,
	RD_AMBIENT = 48,
	RD_ATLAS_CLAMP = 64,
	RD_LOCAL_MATRIX = 80,
};

// Uniform buffer binding points. They have to agree with the ones the program's blocks are
// assigned to, or a block would read another block's buffer.
enum {
	BLOCK_REFLECTIONS = 6,
	BLOCK_DIRECTIONAL = 3,
	BLOCK_OMNI = 4,
	BLOCK_SPOT = 5,
};

// Copying bytes avoids writing through a cast pointer, which would break aliasing rules. No bounds
// are checked: the caller must keep the offset plus 4 inside the block.
void put_f(uint8_t *p_block, int p_offset, float p_value) {
	memcpy(p_block + p_offset, &p_value, sizeof(float));
}

void put_v4(uint8_t *p_block, int p_offset, float p_x, float p_y, float p_z, float p_w) {
	const float v[4] = { p_x, p_y, p_z, p_w };
	memcpy(p_block + p_offset, v, sizeof(v));
}

// Writes 64 bytes column by column, converting each element to float whatever precision the matrix
// is stored in.
void put_matrix(uint8_t *p_block, int p_offset, const CameraMatrix &p_matrix) {
	float m[16];
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			m[c * 4 + r] = float(p_matrix.matrix[c][r]);
		}
	}
	memcpy(p_block + p_offset, m, sizeof(m));
}

void put_transform(uint8_t *p_block, int p_offset, const Transform &p_transform) {
	put_matrix(p_block, p_offset, shader_gl_matrix_of(p_transform));
}

// Decodes one sRGB channel: 0.5 becomes about 0.214, while 0.02 takes the straight segment and
// becomes about 0.00155. Nothing is clamped, so values above 1 stay above 1 and negative ones take
// the straight segment, away from pow.
float srgb_channel_to_linear(float p_c) {
	const double c = p_c;
	return float(c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

// Alpha is passed through unchanged, as it is not sRGB encoded.
Color linear_of(const Color &p_color) {
	return Color(srgb_channel_to_linear(p_color.r), srgb_channel_to_linear(p_color.g), srgb_channel_to_linear(p_color.b), p_color.a);
}

void put_color(uint8_t *p_block, int p_offset, const Color &p_color) {
	put_v4(p_block, p_offset, p_color.r, p_color.g, p_color.b, p_color.a);
}

// Maps clip space [-1, 1] to texture space [0, 1] on x, y and z.
CameraMatrix shadow_bias_matrix() {
	// Relies on a new CameraMatrix being the identity: just the scale and the offset are set, and
	// w passes through.
	CameraMatrix bias;
	for (int i = 0; i < 3; i++) {
		// With w at 1, -1 maps to -0.5 + 0.5 = 0, 0 maps to 0.5 and 1 maps to 1.
		bias.matrix[i][i] = 0.5f;
		bias.matrix[3][i] = 0.5f;
	}
	return bias;
}

// Maps [0, 1]² onto a rectangle of a texture (in texture units).
CameraMatrix shadow_rect_matrix(const Rect2 &p_rect) {
	// z and w stay as they are, so the depth to compare is not altered. For a rectangle at (0.5,
	// 0) of size (0.5, 0.5), the point (0.5, 0.5) goes to (0.75, 0.25).
	CameraMatrix rect;
	rect.matrix[0][0] = p_rect.size.width;
	rect.matrix[1][1] = p_rect.size.height;
	rect.matrix[3][0] = p_rect.position.x;
	rect.matrix[3][1] = p_rect.position.y;
	return rect;
}

// The light's -Z axis in view space, unit length (zero when degenerate).
Vector3 view_direction(const Transform &p_light, const Transform &p_camera_inverse) {
	// Just the bases are applied, because a direction must not pick up either origin. Scale in a
	// basis can change the length, hence the normalising afterwards.
	Vector3 direction = p_camera_inverse.basis.xform(p_light.basis.xform(Vector3(0, 0, -1)));
	const real_t length = direction.length();
	return length > 0 ? direction / length : Vector3();
}

// The entries every positional and directional light shares.
void put_light_head(uint8_t *p_entry, const RasterizerStorageGLES3::Light *p_light) {
	// A negative light is sent as negative energy, so its colour is subtracted. An energy of 2
	// gives about 6.283, or -6.283 when negative.
	const float sign = p_light->negative ? -1.0f : 1.0f;
	const float energy = p_light->param[RedoruRezize::LIGHT_PARAM_ENERGY] * sign * float(Math_PI);
	const Color color = linear_of(p_light->color);
	put_v4(p_entry, LD_COLOR_ENERGY, color.r * energy, color.g * energy, color.b * energy, 0);
	const Color shadow = linear_of(p_light->shadow_color);
	// The contact shadow size takes the fourth float, so the alpha of the shadow colour is not
	// sent.
	put_v4(p_entry, LD_SHADOW_COLOR_CONTACT, shadow.r, shadow.g, shadow.b, p_light->param[RedoruRezize::LIGHT_PARAM_CONTACT_SHADOW_SIZE]);
}

} // namespace

// Fills the CPU copies of SceneData and Radiance and uploads both. The copies live in state
// between calls, so without an environment the fog distances and curves keep what an earlier call
// wrote, while the fog flag is set to 0. p_env may be null.
void RasterizerSceneGLES3::_setup_environment(Environment *p_env, const CameraMatrix &p_cam_projection, const Transform &p_cam_transform, bool p_no_fog) {
	uint8_t *sd = state.scene_data;
	put_matrix(sd, SD_PROJECTION, p_cam_projection);
	put_matrix(sd, SD_INV_PROJECTION, p_cam_projection.inverse());
	put_transform(sd, SD_CAMERA_INVERSE, p_cam_transform.affine_inverse());
	put_transform(sd, SD_CAMERA, p_cam_transform);
	put_f(sd, SD_TIME, storage->frame.time[0]);
	put_f(sd, SD_Z_FAR, p_cam_projection.get_z_far());

	Transform sky_transform;
	float sky_contribution = 0;
	if (p_env) {
		put_f(sd, SD_BG_ENERGY, p_env->bg_energy);
		put_f(sd, SD_AMBIENT_ENERGY, p_env->ambient_energy);
		put_color(sd, SD_AMBIENT_COLOR, linear_of(p_env->ambient_color));
		// Background modes other than clear colour and plain colour leave this opaque black.
		Color bg(0, 0, 0, 1);
		if (p_env->bg_mode == RedoruRezize::ENV_BG_CLEAR_COLOR) {
			bg = linear_of(storage->frame.clear_color);
		} else if (p_env->bg_mode == RedoruRezize::ENV_BG_COLOR) {
			bg = linear_of(p_env->bg_color);
		}
		put_color(sd, SD_BG_COLOR, bg);
		// Inverting the sky's orientation turns world directions into sky directions. It is
		// combined with the camera transform further down.
		sky_transform = Transform(p_env->sky_orientation, Vector3()).affine_inverse();
		sky_contribution = p_env->ambient_sky_contribution;
		put_f(sd, SD_AO_AFFECT_LIGHT, p_env->ssao_light_affect);
		put_f(sd, SD_AO_AFFECT_AO_CHANNEL, p_env->ssao_ao_channel_affect);

		const Color fog = linear_of(p_env->fog_color);
		// p_no_fog overrides the environment: the flag is 1 just when fog is enabled and the
		// caller has not turned it off.
		put_v4(sd, SD_FOG_COLOR_ENABLED, fog.r, fog.g, fog.b, p_env->fog_enabled && !p_no_fog ? 1.0f : 0.0f);
		// The fog colour's alpha serves as the density, and is read from the unconverted colour.
		put_f(sd, SD_FOG_DENSITY, p_env->fog_color.a);
		const Color sun = linear_of(p_env->fog_sun_color);
		put_v4(sd, SD_FOG_SUN_COLOR_AMOUNT, sun.r, sun.g, sun.b, p_env->fog_sun_amount);
		// The flags are widened to 32 bits first, so that copying 4 bytes is valid and stores the
		// integer 1. put_f would store the bit pattern of 1.0 instead.
		const uint32_t flags[3] = { p_env->fog_depth_enabled, p_env->fog_transmit_enabled, p_env->fog_height_enabled };
		memcpy(sd + SD_FOG_DEPTH_ENABLED, &flags[0], 4);
		memcpy(sd + SD_FOG_TRANSMIT_ENABLED, &flags[1], 4);
		memcpy(sd + SD_FOG_HEIGHT_ENABLED, &flags[2], 4);
		put_f(sd, SD_FOG_DEPTH_BEGIN, p_env->fog_depth_begin);
		put_f(sd, SD_FOG_DEPTH_END, p_env->fog_depth_end);
		put_f(sd, SD_FOG_DEPTH_CURVE, p_env->fog_depth_curve);
		put_f(sd, SD_FOG_TRANSMIT_CURVE, p_env->fog_transmit_curve);
		put_f(sd, SD_FOG_HEIGHT_MIN, p_env->fog_height_min);
		put_f(sd, SD_FOG_HEIGHT_MAX, p_env->fog_height_max);
		put_f(sd, SD_FOG_HEIGHT_CURVE, p_env->fog_height_curve);
	} else {
		// Without an environment the clear colour stands in for both ambient and background, at
		// energy 1.
		put_f(sd, SD_BG_ENERGY, 1);
		put_f(sd, SD_AMBIENT_ENERGY, 1);
		const Color clear = linear_of(storage->frame.clear_color);
		put_color(sd, SD_AMBIENT_COLOR, clear);
		put_color(sd, SD_BG_COLOR, clear);
		put_f(sd, SD_AO_AFFECT_LIGHT, 0);
		put_f(sd, SD_FOG_COLOR_ENABLED + 12, 0); // fog off
	}

	// No directional shadow map: 1/0 would put an infinite texel size into
	// the block; nothing samples a map that is not there, so 0 stands.
	const float shadow_pixel = directional_shadow.size ? 1.0f / directional_shadow.size : 0.0f;
	// The map is square, so x and y get the same texel size: 1/4096, about 0.000244, for a size of
	// 4096.
	put_f(sd, SD_DIRECTIONAL_SHADOW_PIXEL_SIZE, shadow_pixel);
	put_f(sd, SD_DIRECTIONAL_SHADOW_PIXEL_SIZE + 4, shadow_pixel);
	// The shadow map sits on the fourth unit from the end: unit 12 of 16, or 28 of 32. The
	// parameters set below act on the texture bound here, so the bind has to come first.
	GLLoader::gl.ActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 4);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, directional_shadow.depth);
	// In compare mode a shadow sampler returns the result of the depth test instead of the stored
	// depth. LEQUAL passes where the reference depth is no greater than the stored one.
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

	GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, state.scene_ubo);
	// The upload comes after the last write to scene_data; a value put there later would not reach
	// the GPU until the next upload.
	GLLoader::gl.BufferData(GL_UNIFORM_BUFFER, SCENE_DATA_SIZE, state.scene_data, GL_DYNAMIC_DRAW);

	// Read right to left, this takes view space to world space and then to sky space. It fills
	// bytes 0 to 63, with the sky contribution right after at 64. Without an environment the sky
	// part is the identity and the contribution 0.
	put_transform(state.radiance_data, 0, sky_transform * p_cam_transform);
	put_f(state.radiance_data, 64, sky_contribution);
	GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, state.radiance_ubo);
	GLLoader::gl.BufferData(GL_UNIFORM_BUFFER, RADIANCE_DATA_SIZE, state.radiance_data, GL_DYNAMIC_DRAW);
	GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Needs _setup_lights to have run for this view, since that call fills directional_lights and the
// count the index is checked against. There is one buffer for one light, so each call replaces the
// light uploaded before it.
void RasterizerSceneGLES3::_setup_directional_light(int p_index, const Transform &p_camera_inverse_transform, bool p_use_shadows) {
	ERR_FAIL_INDEX(p_index, state.directional_light_count);
	LightInstance *li = directional_lights[p_index];
	const RasterizerStorageGLES3::Light *light = li->light_record;
	// Starting from zeros means that a light without shadows uploads zero matrices and split
	// distances, not leftover stack bytes.
	uint8_t block[DIRECTIONAL_DATA_SIZE] = {};
	const Vector3 direction = view_direction(li->transform, p_camera_inverse_transform);
	put_v4(block, LD_DIRECTION_ATTENUATION, direction.x, direction.y, direction.z, 1);
	put_light_head(block, light);
	put_v4(block, LD_PARAMS, 0, 0, light->param[RedoruRezize::LIGHT_PARAM_SPECULAR], 0);

	if (p_use_shadows && light->shadow) {
		const int splits = light->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS ? 4 : (light->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS ? 2 : 1);
		const float size = float(directional_shadow.size);
		float split_offsets[4] = {};
		for (int j = 0; j < splits; j++) {
			const Rect2 area = _directional_split_area(li->directional_rect, splits, j);
			const LightInstance::ShadowTransform &pass = li->shadow_transforms[j];
			split_offsets[j] = pass.split;
			// Converts the split's area from pixels to texture units: an offset of 2048 in a 4096
			// map becomes 0.5.
			const Rect2 rect(area.position.x / size, area.position.y / size, area.size.x / size, area.size.y / size);
			// The product places the split's shadow camera in view space. Its inverse takes
			// view-space points into that camera's space, so the program needs no world position.
			const CameraMatrix modelview = shader_gl_matrix_of((p_camera_inverse_transform * pass.transform).affine_inverse());
			// Applied right to left: into the shadow camera, through its projection, from clip
			// space to [0, 1], then into the split's rectangle of the map.
			put_matrix(block, LD_SHADOW_MATRIX + 64 * j, shadow_rect_matrix(rect) * shadow_bias_matrix() * pass.projection * modelview);
			put_v4(block, LD_CLAMP, rect.position.x, rect.position.y, rect.size.x, rect.size.y);
		}
		// Splits that are not in use keep a distance of 0.
		put_v4(block, LD_SPLIT_OFFSETS, split_offsets[0], split_offsets[1], split_offsets[2], split_offsets[3]);
	}

	GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, state.directional_ubo);
	GLLoader::gl.BufferData(GL_UNIFORM_BUFFER, DIRECTIONAL_DATA_SIZE, block, GL_DYNAMIC_DRAW);
	GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
	directional_light = li;
	GLLoader::gl.BindBufferBase(GL_UNIFORM_BUFFER, BLOCK_DIRECTIONAL, state.directional_ubo);
}

// Finds the light's slot in the shadow atlas and returns it in texture units. The atlas is a 2 by
// 2 set of quadrants, each cut into subdivision by subdivision slots, and the key packs the
// quadrant with the slot index. The caller must first check that the light has an entry in
// shadow_owners, as _setup_lights does.
bool RasterizerSceneGLES3::_light_atlas_rect(const LightInstance *p_li, ShadowAtlas *p_atlas, bool p_half_slot, Rect2 &r_rect) {
	QV_REPORTS_AS("_setup_lights"); // a step of the light upload
	const uint32_t key = p_atlas->shadow_owners[p_li->self];
	const uint32_t quadrant = (key >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
	const uint32_t shadow = key & ShadowAtlas::SHADOW_INDEX_MASK;
	if (shadow >= (uint32_t)p_atlas->quadrants[quadrant].shadows.size()) {
		ERR_PRINT("Condition \"shadow >= (uint32_t)shadow_atlas->quadrants[quadrant].shadows.size()\" is true. Continuing.");
		// _setup_lights then leaves the light out of the arrays altogether, instead of sending it
		// unshadowed.
		return false;
	}
	const uint32_t atlas_size = uint32_t(p_atlas->size);
	const uint32_t quadrant_size = atlas_size >> 1;
	const uint32_t subdivision = p_atlas->quadrants[quadrant].subdivision;
	const uint32_t slot = quadrant_size / subdivision;
	// With an atlas of 4096, subdivision 4, quadrant 3 and index 6, the quadrant is 2048 and the
	// slot 512. x is 2 * 512 + 2048 = 3072 and y is 1 * 512 + 2048 = 2560, so the rectangle starts
	// at (0.75, 0.625) and is 0.125 wide. Bit 0 of the quadrant picks the column and bit 1 the
	// row.
	const uint32_t x = (shadow % subdivision) * slot + (quadrant & 1) * quadrant_size;
	const uint32_t y = (shadow / subdivision) * slot + (quadrant >> 1) * quadrant_size;
	uint32_t width = slot, height = slot;
	if (p_half_slot) {
		// Two paraboloid halves share the slot.
		if (p_li->light_record->omni_shadow_detail == RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL) {
			// The rectangle covers the half at the slot's origin: a 512 slot gives 512 by 256
			// here, or 256 by 512 in the other branch.
			height /= 2;
		} else {
			width /= 2;
		}
	}
	const float a = float(atlas_size);
	r_rect = Rect2(x / a, y / a, width / a, height / a);
	return true;
}

// Sorts the culled lights by type. Omni and spot lights are packed into their staging arrays and
// uploaded here; directional ones are just collected, for _setup_directional_light to upload one
// at a time. p_shadow_atlas may resolve to nothing, in which case omni and spot lights go in
// without shadows.
void RasterizerSceneGLES3::_setup_lights(RID *p_light_cull_result, int p_light_cull_count, const Transform &p_camera_inverse_transform, const CameraMatrix &p_camera_projection, RID p_shadow_atlas) {
	state.spot_light_count = 0;
	state.omni_light_count = 0;
	state.directional_light_count = 0;
	directional_light = nullptr;
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_shadow_atlas);

	for (int i = 0; i < p_light_cull_count; i++) {
		ERR_BREAK(i >= render_list.max_lights);
		LightInstance *li = light_instance_owner.get_or_null(p_light_cull_result[i]);
		ERR_CONTINUE(!li);
		const RasterizerStorageGLES3::Light *light = li->light_record;
		if (light->type == RedoruRezize::LIGHT_DIRECTIONAL) {
			// Directional lights past the limit are dropped without an error, but are still marked
			// with the current pass.
			if (state.directional_light_count < MAX_DIRECTIONAL_LIGHTS) {
				directional_lights[state.directional_light_count++] = li;
			}
			li->last_pass = render_pass;
			continue;
		}
		const bool omni = light->type == RedoruRezize::LIGHT_OMNI;
		// A reference, so the shared code below tests and advances the counter of the right array.
		int &count = omni ? state.omni_light_count : state.spot_light_count;
		// Each array holds max_ubo_lights entries; lights past that are left out.
		if (count >= state.max_ubo_lights) {
			li->last_pass = render_pass;
			continue;
		}
		uint8_t entry[LIGHT_DATA_SIZE] = {};
		const Vector3 pos = p_camera_inverse_transform.xform(li->transform.origin);
		const float range = light->param[RedoruRezize::LIGHT_PARAM_RANGE];
		// Ranges under 0.001 are sent as 1000, the inverse of 0.001, which avoids dividing by
		// zero. A range of 5 gives 0.2.
		put_v4(entry, LD_POS_INV_RADIUS, pos.x, pos.y, pos.z, range < 0.001f ? 1000.0f : 1.0f / range);
		put_light_head(entry, light);
		const Transform view_light = p_camera_inverse_transform * li->transform;
		// The order matters: the atlas is tested for null before its shadow_owners is read, and
		// the has() check is what allows _light_atlas_rect to look the key up.
		const bool has_shadow = shadow_atlas && light->shadow && shadow_atlas->shadow_owners.has(li->self);
		Rect2 rect;
		if (has_shadow && !_light_atlas_rect(li, shadow_atlas, omni, rect)) {
			continue;
		}
		if (omni) {
			put_v4(entry, LD_DIRECTION_ATTENUATION, 0, 0, 0, light->param[RedoruRezize::LIGHT_PARAM_ATTENUATION]);
			put_v4(entry, LD_PARAMS, 0, 0, light->param[RedoruRezize::LIGHT_PARAM_SPECULAR], has_shadow ? 1.0f : 0.0f);
			if (has_shadow) {
				put_v4(entry, LD_CLAMP, rect.position.x, rect.position.y, rect.size.x, rect.size.y);
				// An omni light gets just the view-to-light transform, with no projection or atlas
				// step, so its rectangle is sent separately in LD_CLAMP.
				put_transform(entry, LD_SHADOW_MATRIX, view_light.inverse());
			}
		} else {
			const Vector3 direction = view_direction(li->transform, p_camera_inverse_transform);
			put_v4(entry, LD_DIRECTION_ATTENUATION, direction.x, direction.y, direction.z, light->param[RedoruRezize::LIGHT_PARAM_ATTENUATION]);
			// The angle is in degrees: 60 gives 0.5. A wider cone has a smaller cosine.
			const float spot_cos = Math::cos(light->param[RedoruRezize::LIGHT_PARAM_SPOT_ANGLE] * float(Math_PI) / 180.0f);
			put_v4(entry, LD_PARAMS, light->param[RedoruRezize::LIGHT_PARAM_SPOT_ATTENUATION], spot_cos, light->param[RedoruRezize::LIGHT_PARAM_SPECULAR], has_shadow ? 1.0f : 0.0f);
			if (has_shadow) {
				put_v4(entry, LD_CLAMP, rect.position.x, rect.position.y, rect.size.x, rect.size.y);
				const CameraMatrix modelview = shader_gl_matrix_of(view_light.inverse());
				// The same chain as for a directional split, with the spot light's single shadow
				// pass.
				put_matrix(entry, LD_SHADOW_MATRIX, shadow_rect_matrix(rect) * shadow_bias_matrix() * li->shadow_transforms[0].projection * modelview);
			}
		}
		// Set after the last check that can skip the light, so the index equals the entry's
		// position in its array.
		li->light_index = uint16_t(count);
		li->last_pass = render_pass;
		memcpy((omni ? state.omni_array_staging : state.spot_array_staging) + count * LIGHT_DATA_SIZE, entry, LIGHT_DATA_SIZE);
		count++;
	}

	const struct {
		int count;
		GLuint ubo;
		const uint8_t *staging;
		int binding;
	} arrays[2] = { { state.omni_light_count, state.omni_array_ubo, state.omni_array_staging, BLOCK_OMNI }, { state.spot_light_count, state.spot_array_ubo, state.spot_array_staging, BLOCK_SPOT } };
	for (const auto &a : arrays) {
		// With no lights there is nothing to upload, but the buffer is bound below regardless, so
		// the program's block has storage behind it. When there are some, just the used front of
		// the buffer is replaced.
		if (a.count) {
			GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, a.ubo);
			GLLoader::gl.BufferSubData(GL_UNIFORM_BUFFER, 0, a.count * LIGHT_DATA_SIZE, a.staging);
			GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
		}
		GLLoader::gl.BindBufferBase(GL_UNIFORM_BUFFER, a.binding, a.ubo);
	}
}

// Packs the visible probes into one array, in the way _setup_lights does for lights. It takes the
// camera transform itself, not its inverse, and inverts it here.
void RasterizerSceneGLES3::_setup_reflections(RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, const Transform &p_camera_transform, RID p_reflection_atlas, Environment *p_env) {
	state.reflection_probe_count = 0;
	const Transform camera_inverse = p_camera_transform.affine_inverse();
	for (int i = 0; i < p_reflection_probe_cull_count; i++) {
		ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_reflection_probe_cull_result[i]);
		ERR_CONTINUE(!rpi);
		ReflectionAtlas *reflection_atlas = reflection_atlas_owner.get_or_null(p_reflection_atlas);
		ERR_CONTINUE(!reflection_atlas);
		// A negative index means that the probe holds no place in the atlas, so there is no image
		// to point at.
		ERR_CONTINUE(rpi->reflection_atlas_index < 0);
		// Stops at the first probe that does not fit, before marking it, so that probe and those
		// after it keep their old last_pass.
		if (state.reflection_probe_count >= state.max_ubo_reflections) {
			break;
		}
		rpi->last_pass = render_pass;
		const RasterizerStorageGLES3::ReflectionProbe *probe = rpi->probe_record;
		uint8_t entry[REFLECTION_DATA_SIZE] = {};
		put_v4(entry, RD_BOX_EXTENTS, probe->extents.x, probe->extents.y, probe->extents.z, 0);
		put_v4(entry, RD_BOX_OFFSET, probe->origin_offset.x, probe->origin_offset.y, probe->origin_offset.z, 0);
		put_v4(entry, RD_PARAMS, probe->intensity, 0, probe->interior ? 1.0f : 0.0f, probe->box_projection ? 1.0f : 0.0f);
		// An interior probe uses its own ambient light. Others take the environment's with a
		// contribution of 0, and with no environment the field stays zero.
		if (probe->interior) {
			const Color ambient = linear_of(probe->interior_ambient);
			const float energy = probe->interior_ambient_energy;
			put_v4(entry, RD_AMBIENT, ambient.r * energy, ambient.g * energy, ambient.b * energy, probe->interior_ambient_probe_contribution);
		} else if (p_env) {
			const Color ambient = linear_of(p_env->ambient_color);
			const float energy = p_env->ambient_energy;
			put_v4(entry, RD_AMBIENT, ambient.r * energy, ambient.g * energy, ambient.b * energy, 0);
		}
		const int subdiv = reflection_atlas->subdivision;
		const float a = float(reflection_atlas->size);
		const int cell = subdiv ? reflection_atlas->size / subdiv : 0;
		const int k = rpi->reflection_atlas_index;
		if (subdiv) {
			// With a size of 2048 and subdivision 8 a cell is 256, so index 10 is column 2, row 1:
			// the rectangle starts at (0.25, 0.125) and is 0.125 on each side. The test on subdiv
			// avoids a modulo by zero.
			put_v4(entry, RD_ATLAS_CLAMP, (k % subdiv) * cell / a, (k / subdiv) * cell / a, cell / a, cell / a);
		}
		// Takes view-space positions into the probe's own space, where its box extents apply.
		put_transform(entry, RD_LOCAL_MATRIX, (camera_inverse * rpi->transform).inverse());
		// Recorded before the counter moves on, so it matches the slot the entry is copied to.
		rpi->reflection_index = state.reflection_probe_count;
		memcpy(state.reflection_array_staging + state.reflection_probe_count * REFLECTION_DATA_SIZE, entry, REFLECTION_DATA_SIZE);
		state.reflection_probe_count++;
	}
	if (state.reflection_probe_count) {
		GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, state.reflection_array_ubo);
		GLLoader::gl.BufferSubData(GL_UNIFORM_BUFFER, 0, state.reflection_probe_count * REFLECTION_DATA_SIZE, state.reflection_array_staging);
		GLLoader::gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
	}
	// Bound even when there are no probes, as with the light arrays.
	GLLoader::gl.BindBufferBase(GL_UNIFORM_BUFFER, BLOCK_REFLECTIONS, state.reflection_array_ubo);
}
