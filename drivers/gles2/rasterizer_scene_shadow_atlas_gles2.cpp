// Shadow atlases (slots of four quadrants handed to omni and spot lights by
// how much of the screen they cover) and the directional shadow map that
// every directional light of a scene shares.

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "drivers/gles_common/shadow_atlas_slots.h"

typedef ShadowAtlasSlots<RasterizerSceneGLES2::ShadowAtlas, RasterizerSceneGLES2::LightInstance> Gles2AtlasSlots;

namespace {

// Slots per side for a requested count: rounded up to a power of two,
// doubled when that is an odd power (no whole square root), then its
// square root.
uint32_t gles2_atlas_subdivision(int p_subdivision) {
	if (p_subdivision == 0) {
		return 0;
	}
	uint32_t n = next_power_of_2(uint32_t(p_subdivision));
	if (n & 0xAAAAAAAA) {
		n <<= 1;
	}
	return uint32_t(Math::sqrt(double(n)) + 0.5);
}

} // namespace

int RasterizerSceneGLES2::_shadow_map_size(int p_requested) const {
	const int size = int(next_power_of_2(uint32_t(CLAMP(p_requested, 0, 1 << 30))));
	const int largest = storage->caps.max_texture_size;
	return largest > 0 ? MIN(size, int(previous_power_of_2(uint32_t(largest)))) : size;
}

RID RasterizerSceneGLES2::shadow_atlas_create() {
	return shadow_atlas_owner.make_rid(shadow_atlas_owner.create());
}

void RasterizerSceneGLES2::_shadow_atlas_forget_owner(ShadowAtlas *p_atlas, RID p_atlas_rid, RID p_owner) {
	p_atlas->shadow_owners.erase(p_owner);
	LightInstance *li = light_instance_owner.get_or_null(p_owner);
	if (!li) {
		ERR_PRINT("Condition \"!li\" is true. Continuing.");
		return;
	}
	li->shadow_atlases.erase(p_atlas_rid);
}

void RasterizerSceneGLES2::_shadow_atlas_release_gl(ShadowAtlas *p_atlas) {
	const GLFunctions &gl = GLLoader::gl;
	if (!p_atlas->fbo) {
		return;
	}
	if (storage->caps.rgba_3d_shadows) {
		gl.DeleteRenderbuffers(1, &p_atlas->depth);
	} else {
		gl.DeleteTextures(1, &p_atlas->depth);
	}
	gl.DeleteFramebuffers(1, &p_atlas->fbo);
	if (p_atlas->color) {
		gl.DeleteTextures(1, &p_atlas->color);
	}
	p_atlas->depth = 0;
	p_atlas->fbo = 0;
	p_atlas->color = 0;
}

void RasterizerSceneGLES2::shadow_atlas_set_size(RID p_atlas, int p_size) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
	ERR_FAIL_COND(!shadow_atlas);
	ERR_FAIL_COND(p_size < 0);
	p_size = _shadow_map_size(p_size);
	if (p_size == shadow_atlas->size) {
		return;
	}
	_shadow_atlas_release_gl(shadow_atlas);
	for (Map<RID, uint32_t>::Element *e = shadow_atlas->shadow_owners.front(); e; e = e->next()) {
		LightInstance *li = light_instance_owner.get_or_null(e->key());
		if (!li) {
			ERR_PRINT("Condition \"!li\" is true. Continuing.");
			continue;
		}
		li->shadow_atlases.erase(p_atlas);
	}
	shadow_atlas->shadow_owners.clear();
	for (ShadowAtlas::Quadrant &quadrant : shadow_atlas->quadrants) {
		for (int i = 0; i < quadrant.shadows.size(); i++) {
			quadrant.shadows.write[i].owner = RID();
			quadrant.shadows.write[i].version = 0;
		}
	}

	shadow_atlas->size = p_size;
	if (!p_size) {
		return;
	}
	const GLFunctions &gl = GLLoader::gl;
	const RasterizerStorageGLES2::Capabilities &caps = storage->caps;
	gl.GenFramebuffers(1, &shadow_atlas->fbo);
	gl.BindFramebuffer(GL_FRAMEBUFFER, shadow_atlas->fbo);
	gl.ActiveTexture(GL_TEXTURE0);
	if (caps.rgba_3d_shadows) {
		gl.GenRenderbuffers(1, &shadow_atlas->depth);
		gl.BindRenderbuffer(GL_RENDERBUFFER, shadow_atlas->depth);
		gl.RenderbufferStorage(GL_RENDERBUFFER, caps.depth_internal_format, p_size, p_size);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, shadow_atlas->depth);
		gl.GenTextures(1, &shadow_atlas->color);
		gl.BindTexture(GL_TEXTURE_2D, shadow_atlas->color);
		gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, p_size, p_size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, shadow_atlas->color, 0);
	} else {
		gl.GenTextures(1, &shadow_atlas->depth);
		gl.BindTexture(GL_TEXTURE_2D, shadow_atlas->depth);
		gl.TexImage2D(GL_TEXTURE_2D, 0, caps.depth_internal_format, p_size, p_size, 0, GL_DEPTH_COMPONENT, caps.depth_type, nullptr);
		gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_atlas->depth, 0);
	}
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	gl.BindTexture(GL_TEXTURE_2D, 0);
	gl.Viewport(0, 0, p_size, p_size);
	gl.DepthMask(GL_TRUE);
	gl.ClearDepth(0.0f);
	gl.Clear(GL_DEPTH_BUFFER_BIT);
	gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES2::system_fbo);
}

void RasterizerSceneGLES2::shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
	ERR_FAIL_COND(!shadow_atlas);
	ERR_FAIL_INDEX(p_quadrant, 4);
	ERR_FAIL_INDEX(p_subdivision, 16384);
	const uint32_t subdiv = gles2_atlas_subdivision(p_subdivision);
	ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[p_quadrant];
	if (uint32_t(quadrant.shadows.size()) == subdiv) {
		return;
	}
	for (int i = 0; i < quadrant.shadows.size(); i++) {
		const RID owner = quadrant.shadows[i].owner;
		if (owner.is_valid()) {
			_shadow_atlas_forget_owner(shadow_atlas, p_atlas, owner);
		}
	}
	quadrant.shadows.resize(0);
	quadrant.shadows.resize(int(subdiv));
	quadrant.subdivision = subdiv;

	shadow_atlas->smallest_subdivision = Gles2AtlasSlots::smallest_subdivision(*shadow_atlas);
	Gles2AtlasSlots::sort_quadrants(*shadow_atlas, shadow_atlas->quadrant_order);
}

bool RasterizerSceneGLES2::_shadow_atlas_find_shadow(ShadowAtlas *p_atlas, const int *p_quadrants, int p_quadrant_count, int p_current_subdiv, uint64_t p_tick, int &r_quadrant, int &r_shadow) {
	const Gles2AtlasSlots slots = { &ShadowAtlas::Quadrant::Shadow::allocated_msec, &LightInstance::visible_scene_pass };
	return slots.find_shadow(*p_atlas, p_quadrants, p_quadrant_count, p_current_subdiv, p_tick, scene_pass, shadow_realloc_tolerance_ms, light_instance_owner, r_quadrant, r_shadow);
}

void RasterizerSceneGLES2::_shadow_atlas_take(ShadowAtlas *p_atlas, RID p_atlas_rid, RID p_li, int p_quadrant, int p_shadow, uint64_t p_version, uint64_t p_tick) {
	ShadowAtlas::Quadrant::Shadow &target = p_atlas->quadrants[p_quadrant].shadows.write[p_shadow];
	if (target.owner.is_valid()) {
		_shadow_atlas_forget_owner(p_atlas, p_atlas_rid, target.owner);
	}
	target.owner = p_li;
	target.allocated_msec = p_tick;
	target.version = p_version;
	LightInstance *li = light_instance_owner.get_or_null(p_li);
	li->shadow_atlases.insert(p_atlas_rid);
	p_atlas->shadow_owners[p_li] = (uint32_t(p_quadrant) << ShadowAtlas::QUADRANT_SHIFT) | uint32_t(p_shadow);
}

bool RasterizerSceneGLES2::shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
	ERR_FAIL_COND_V(!shadow_atlas, false);
	LightInstance *li = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND_V(!li, false);
	if (shadow_atlas->size == 0 || shadow_atlas->smallest_subdivision == 0) {
		return false;
	}

	const uint32_t half = uint32_t(shadow_atlas->size) >> 1;
	// Clamped so that a huge or NaN coverage cannot overflow the conversion.
	const float wanted = CLAMP(float(half) * p_coverage, 0.0f, float(half));
	uint32_t desired = uint32_t(wanted);
	if (desired != 0) {
		desired = MIN(half / shadow_atlas->smallest_subdivision, next_power_of_2(desired));
	}

	int valid_quadrants[4];
	int best_subdiv = -1;
	const int valid_quadrant_count = Gles2AtlasSlots::usable_quadrants(*shadow_atlas, shadow_atlas->quadrant_order, half, desired, valid_quadrants, best_subdiv);
	ERR_FAIL_COND_V(valid_quadrant_count == 0, false);

	const uint64_t tick = ticks_msec();
	int new_quadrant = 0;
	int new_shadow = 0;
	if (Map<RID, uint32_t>::Element *e = shadow_atlas->shadow_owners.find(p_light_instance)) {
		const uint32_t q = (e->value() >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
		const uint32_t s = e->value() & ShadowAtlas::SHADOW_INDEX_MASK;
		ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[q];
		ERR_FAIL_COND_V(s >= uint32_t(quadrant.shadows.size()), false);
		ShadowAtlas::Quadrant::Shadow &slot = quadrant.shadows.write[s];
		const bool redraw = slot.version != p_light_version;
		if (int(quadrant.subdivision) == best_subdiv || tick - slot.allocated_msec <= shadow_realloc_tolerance_ms) {
			slot.version = p_light_version;
			return redraw;
		}
		if (!_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, int(quadrant.subdivision), tick, new_quadrant, new_shadow)) {
			slot.version = p_light_version;
			return redraw;
		}
		slot.owner = RID();
		slot.version = 0;
	} else if (!_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, -1, tick, new_quadrant, new_shadow)) {
		return false;
	}
	_shadow_atlas_take(shadow_atlas, p_atlas, p_light_instance, new_quadrant, new_shadow, p_light_version, tick);
	return true;
}

void RasterizerSceneGLES2::set_directional_shadow_count(int p_count) {
	directional_shadow.light_count = p_count;
	directional_shadow.current_light = 0;
}

int RasterizerSceneGLES2::get_directional_light_shadow_size(RID p_light_instance) {
	ERR_FAIL_COND_V(directional_shadow.light_count == 0, 0);
	int shadow_size = directional_shadow.light_count == 1 ? directional_shadow.size : directional_shadow.size / 2;
	const LightInstance *light_instance = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND_V(!light_instance, 0);
	const RedoruRezize::LightDirectionalShadowMode mode = light_instance->light_record->directional_shadow_mode;
	if (mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS || mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
		shadow_size /= 2;
	}
	return shadow_size;
}
