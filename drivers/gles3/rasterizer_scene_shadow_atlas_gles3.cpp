// Shadow atlases (square slots of four quadrants handed to omni and spot
// lights by how much of the screen they cover) and the directional shadow
// that every directional light of a scene shares.

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "drivers/gles_common/shadow_atlas_slots.h"

typedef ShadowAtlasSlots<RasterizerSceneGLES3::ShadowAtlas, RasterizerSceneGLES3::LightInstance> Gles3AtlasSlots;

namespace {

// Slots per side for a requested slot count: the count rounded up to a
// power of two, doubled when that is an odd power (no whole square root),
// then its square root.
uint32_t atlas_slots_per_side(int p_subdivision) {
	uint32_t n = next_power_of_2(uint32_t(p_subdivision));
	if (n & 0xAAAAAAAA) {
		n <<= 1;
	}
	return uint32_t(Math::sqrt(double(n)) + 0.5);
}

void atlas_fill_free(RasterizerSceneGLES3::ShadowAtlas::Quadrant &r_quadrant) {
	r_quadrant.shadows.resize(0);
	r_quadrant.shadows.resize(int(r_quadrant.subdivision * r_quadrant.subdivision));
}

} // namespace

RID RasterizerSceneGLES3::shadow_atlas_create() {
	return shadow_atlas_owner.make_rid(shadow_atlas_owner.create());
}

void RasterizerSceneGLES3::_shadow_atlas_evict(ShadowAtlas *p_atlas, RID p_atlas_rid, const RID &p_owner) {
	p_atlas->shadow_owners.erase(p_owner);
	LightInstance *li = light_instance_owner.get_or_null(p_owner);
	ERR_FAIL_COND(!li);
	li->shadow_atlases.erase(p_atlas_rid);
}

void RasterizerSceneGLES3::shadow_atlas_set_size(RID p_atlas, int p_size) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
	ERR_FAIL_COND(!shadow_atlas);
	ERR_FAIL_COND(p_size < 0);
	p_size = int(next_power_of_2(uint32_t(p_size)));
	if (p_size == shadow_atlas->size) {
		return;
	}
	if (shadow_atlas->fbo) {
		GLLoader::gl.DeleteTextures(1, &shadow_atlas->depth);
		GLLoader::gl.DeleteFramebuffers(1, &shadow_atlas->fbo);
		shadow_atlas->depth = 0;
		shadow_atlas->fbo = 0;
	}
	for (ShadowAtlas::Quadrant &quadrant : shadow_atlas->quadrants) {
		atlas_fill_free(quadrant);
	}
	for (Map<RID, uint32_t>::Element *e = shadow_atlas->shadow_owners.front(); e; e = e->next()) {
		LightInstance *li = light_instance_owner.get_or_null(e->key());
		ERR_CONTINUE(!li);
		li->shadow_atlases.erase(p_atlas);
	}
	shadow_atlas->shadow_owners.clear();

	shadow_atlas->size = p_size;
	if (!p_size) {
		return;
	}
	GLLoader::gl.GenFramebuffers(1, &shadow_atlas->fbo);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, shadow_atlas->fbo);
	GLLoader::gl.ActiveTexture(GL_TEXTURE0);
	GLLoader::gl.GenTextures(1, &shadow_atlas->depth);
	GLLoader::gl.BindTexture(GL_TEXTURE_2D, shadow_atlas->depth);
	GLLoader::gl.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, p_size, p_size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	GLLoader::gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	GLLoader::gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_atlas->depth, 0);
	GLLoader::gl.Viewport(0, 0, p_size, p_size);
	GLLoader::gl.ClearDepth(0.0f);
	GLLoader::gl.Clear(GL_DEPTH_BUFFER_BIT);
	GLLoader::gl.BindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

void RasterizerSceneGLES3::shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
	ERR_FAIL_COND(!shadow_atlas);
	ERR_FAIL_INDEX(p_quadrant, 4);
	ERR_FAIL_INDEX(p_subdivision, 16384);
	const uint32_t subdiv = atlas_slots_per_side(p_subdivision);
	ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[p_quadrant];
	if (quadrant.subdivision == subdiv) {
		return;
	}
	for (int i = 0; i < quadrant.shadows.size(); i++) {
		const RID owner = quadrant.shadows[i].owner;
		if (owner.is_valid()) {
			shadow_atlas->shadow_owners.erase(owner);
			LightInstance *li = light_instance_owner.get_or_null(owner);
			ERR_CONTINUE(!li);
			li->shadow_atlases.erase(p_atlas);
		}
	}
	quadrant.subdivision = subdiv;
	atlas_fill_free(quadrant);

	shadow_atlas->smallest_subdivision = Gles3AtlasSlots::smallest_subdivision(*shadow_atlas);
	Gles3AtlasSlots::sort_quadrants(*shadow_atlas, shadow_atlas->quadrant_order);
}

bool RasterizerSceneGLES3::_shadow_atlas_find_shadow(ShadowAtlas *p_atlas, int *p_candidates, int p_candidate_count, int p_current_subdivision, uint64_t p_tick, int &r_quadrant, int &r_shadow) {
	const Gles3AtlasSlots slots = { &ShadowAtlas::Quadrant::Shadow::allocated_msec, &LightInstance::visible_scene_pass };
	return slots.find_shadow(*p_atlas, p_candidates, p_candidate_count, p_current_subdivision, p_tick, scene_pass, shadow_realloc_tolerance_msec, light_instance_owner, r_quadrant, r_shadow);
}

bool RasterizerSceneGLES3::shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get_or_null(p_atlas);
	ERR_FAIL_COND_V(!shadow_atlas, false);
	LightInstance *li = light_instance_owner.get_or_null(p_light_instance);
	ERR_FAIL_COND_V(!li, false);
	if (shadow_atlas->size == 0 || shadow_atlas->smallest_subdivision == 0) {
		return false;
	}

	const uint32_t quad_size = uint32_t(shadow_atlas->size) >> 1;
	const int t = int(float(quad_size) * p_coverage);
	const uint32_t desired_fit = t == 0 ? 0 : MIN(quad_size / shadow_atlas->smallest_subdivision, next_power_of_2(uint32_t(t)));

	int valid_quadrants[4];
	int best_subdiv = -1;
	const int valid_quadrant_count = Gles3AtlasSlots::usable_quadrants(*shadow_atlas, shadow_atlas->quadrant_order, quad_size, desired_fit, valid_quadrants, best_subdiv);
	ERR_FAIL_COND_V(valid_quadrant_count == 0, false);

	const uint64_t tick = ticks_msec();
	int new_quadrant = 0;
	int new_shadow = 0;
	if (Map<RID, uint32_t>::Element *e = shadow_atlas->shadow_owners.find(p_light_instance)) {
		const uint32_t q = (e->value() >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
		const uint32_t s = e->value() & ShadowAtlas::SHADOW_INDEX_MASK;
		ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[q];
		// A key past its quadrant's slots is a broken atlas: no shadow this frame.
		ERR_FAIL_COND_V_MSG(s >= uint32_t(quadrant.shadows.size()), false, "The light's shadow slot lies outside its quadrant.");
		ShadowAtlas::Quadrant::Shadow &slot = quadrant.shadows.write[s];
		const bool redraw = slot.version != p_light_version;
		if (int(quadrant.subdivision) == best_subdiv || tick - slot.allocated_msec <= shadow_realloc_tolerance_msec) {
			slot.version = p_light_version;
			return redraw;
		}
		if (!_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, int(quadrant.subdivision), tick, new_quadrant, new_shadow)) {
			slot.version = p_light_version;
			return redraw;
		}
		slot.version = 0;
		slot.owner = RID();
	} else if (!_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, -1, tick, new_quadrant, new_shadow)) {
		return false;
	}

	ShadowAtlas::Quadrant::Shadow &target = shadow_atlas->quadrants[new_quadrant].shadows.write[new_shadow];
	if (target.owner.is_valid()) {
		_shadow_atlas_evict(shadow_atlas, p_atlas, target.owner);
	}
	target.owner = p_light_instance;
	target.allocated_msec = tick;
	target.version = p_light_version;
	li->shadow_atlases.insert(p_atlas);
	shadow_atlas->shadow_owners[p_light_instance] = (uint32_t(new_quadrant) << ShadowAtlas::QUADRANT_SHIFT) | uint32_t(new_shadow);
	return true;
}

void RasterizerSceneGLES3::set_directional_shadow_count(int p_count) {
	directional_shadow.light_count = p_count;
	directional_shadow.current_light = 0;
}

int RasterizerSceneGLES3::get_directional_light_shadow_size(RID p_light_instance) {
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
