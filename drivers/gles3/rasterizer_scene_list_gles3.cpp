// Filling the render list from the culled instances of one view: which
// material draws each surface, in which range it goes, and its sort key.

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "servers/visual/redoru_rezize_raster.h"

// Turns the surfaces of the culled instances into render list elements: one for the chosen
// material, then one for each next pass that can draw. A depth pass drops some of these elements
// and draws others with a shared plain material. The sort keys hold geometry and material indices
// handed out on first sight, from counters that restart with each fill. The stamps that mark an
// index as current are compared with render_pass, so that value must change between fills;
// otherwise an old index would survive and the restarted counters could give the same number to
// something else.
typedef RasterizerStorageGLES3 S;
typedef RenderListGLES3 RL;

bool RasterizerSceneGLES3::_material_drawable(const S::Material *p_material) {
	return p_material && p_material->shader && p_material->shader->valid;
}

void RasterizerSceneGLES3::_fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass) {
	current_geometry_index = 0;
	current_material_index = 0;
	state.used_sss = false;
	state.used_screen_texture = false;
	state.used_depth_texture = false;

	for (int i = 0; i < p_cull_count; i++) {
		InstanceBase *instance = p_cull_result[i];
		// The surface callback runs inside this call, so the captured references stay valid. A
		// false result sends the instance on to the switch below.
		const bool listed = _list_instance_surfaces(instance, [&](S::Geometry *p_surface, S::GeometryOwner *p_owner, int p_material) {
			_add_geometry(p_surface, instance, p_owner, p_material, p_depth_pass, p_shadow_pass);
		});
		if (listed) {
			continue;
		}
		switch (instance->base_type) {
			case RedoruRezize::INSTANCE_PARTICLES: {
				// Each surface of each draw pass is drawn once per particle,
				// from the system's own buffer.
				S::Particles *particles = storage->particles_owner.get_or_null(instance->base);
				ERR_CONTINUE(!particles);
				for (int pass = 0; pass < particles->draw_passes.size(); pass++) {
					S::Mesh *mesh = storage->mesh_owner.get_or_null(particles->draw_passes[pass]);
					// A draw pass without a usable mesh is skipped silently and the others are
					// still drawn, while an unresolved particle system above raises an error.
					if (!mesh || mesh->surfaces.size() == 0) {
						continue;
					}
					for (uint32_t j = 0; j < mesh->surfaces.size(); j++) {
						_add_geometry(mesh->surfaces[j], instance, particles, -1, p_depth_pass, p_shadow_pass);
					}
				}
			} break;
			default:
				break;
		}
	}
}

void RasterizerSceneGLES3::_add_geometry(S::Geometry *p_geometry, InstanceBase *p_instance, S::GeometryOwner *p_owner, int p_material, bool p_depth_pass, bool p_shadow_pass) {
	RID source = _surface_material(p_instance, p_geometry, p_material);
	// The override comes before the lookup, so the next passes followed below are those of the
	// overdraw material, not of the surface's own.
	if (state.debug_draw == RedoruRezize::VIEWPORT_DEBUG_DRAW_OVERDRAW) {
		source = overdraw_material;
	}
	S::Material *m = source.is_valid() ? storage->material_owner.get_or_null(source) : nullptr;
	if (!_material_drawable(m)) {
		m = storage->material_owner.get_or_null(default_material);
	}
	ERR_FAIL_COND(!m);
	_add_geometry_with_material(p_geometry, p_instance, p_owner, m, p_depth_pass, p_shadow_pass);

	// The next passes, up to the first that cannot draw; capped, as the
	// server takes any material as a next pass and a chain may loop.
	S::Material *pass = m;
	// Counting starts at 1 because the base material is already added: a cap of 4 would allow the
	// base and three next passes.
	for (int depth = 1; depth < S::MAX_NEXT_PASS_DEPTH && pass->next_pass.is_valid(); depth++) {
		pass = storage->material_owner.get_or_null(pass->next_pass);
		if (!_material_drawable(pass)) {
			break;
		}
		_add_geometry_with_material(p_geometry, p_instance, p_owner, pass, p_depth_pass, p_shadow_pass);
	}
}

void RasterizerSceneGLES3::_add_geometry_with_material(S::Geometry *p_geometry, InstanceBase *p_instance, S::GeometryOwner *p_owner, S::Material *p_material, bool p_depth_pass, bool p_shadow_pass) {
	S::Material *m = p_material;
	const S::Shader::Spatial *sp = &m->shader->spatial;
	// Alpha with a scissor counts as opaque here, but reading the screen or depth texture counts
	// as alpha even if the shader writes none.
	const bool base_alpha = (sp->uses_alpha && !sp->uses_alpha_scissor) || sp->uses_screen_texture || sp->uses_depth_texture;
	const bool blend_alpha = sp->blend_mode != S::SPATIAL_BLEND_MIX;
	bool mirror = p_instance->mirrored;
	bool no_cull = false;
	if (sp->cull_mode == S::CULL_MODE_DISABLED) {
		no_cull = true;
		mirror = false;
	} else if (sp->cull_mode == S::CULL_MODE_FRONT) {
		// Front culling is expressed as a flipped winding, so a mirrored instance with a
		// front-culled material ends up unmirrored.
		mirror = !mirror;
	}
	// Gathered before the depth pass can return early, so surfaces it drops still raise these
	// flags.
	state.used_sss = state.used_sss || sp->uses_sss;
	state.used_screen_texture = state.used_screen_texture || sp->uses_screen_texture;
	state.used_depth_texture = state.used_depth_texture || sp->uses_depth_texture;

	bool alpha_range = false;
	if (p_depth_pass) {
		const bool prepass = sp->depth_draw_mode == S::DEPTH_DRAW_ALPHA_PREPASS;
		const bool casts = p_instance->cast_shadows_setting != RedoruRezize::SHADOW_CASTING_SETTING_OFF;
		// Alpha prepass keeps a base-alpha surface in the depth pass; a blend mode other than mix
		// drops it even then.
		if (blend_alpha || sp->uses_depth_texture || sp->depth_draw_mode == S::DEPTH_DRAW_NEVER || sp->no_depth_test || ((base_alpha || !casts) && !prepass)) {
			return;
		}
		if (!sp->uses_alpha_scissor && !sp->writes_modelview_or_projection && !sp->uses_vertex && !sp->uses_discard && !prepass) {
			// Depth alone: any plain material writes the same depth, so all
			// such elements share one default material.
			const bool world = !p_shadow_pass && sp->uses_world_vertex_coords;
			RID plain;
			if (p_instance->cast_shadows_setting == RedoruRezize::SHADOW_CASTING_SETTING_DOUBLE_SIDED) {
				plain = world ? default_world_coord_two_sided_material : default_two_sided_material;
				no_cull = true;
				mirror = false;
			} else {
				plain = world ? default_world_coord_material : default_material;
			}
			S::Material *substitute = storage->material_owner.get_or_null(plain);
			// If the shared material cannot draw, the surface keeps its own.
			if (_material_drawable(substitute)) {
				m = substitute;
			}
		}
	} else {
		alpha_range = base_alpha || blend_alpha || sp->no_depth_test;
	}

	RL::Element *e = render_list.add_drawn(alpha_range, p_instance, p_geometry, m, p_owner);
	if (!e) {
		return;
	}
	e->sort_key = 0;
	// From here the shader is that of the material really drawn, while mirror and no_cull still
	// come from the surface's own material and shadow setting.
	sp = &m->shader->spatial;

	// Surfaces met in the order A, B, A get 0, 1, 0, so equal geometry shares its key bits.
	if (p_geometry->pass_stamp != render_pass) {
		p_geometry->pass_stamp = render_pass;
		p_geometry->pass_index = current_geometry_index++;
	}
	if (m->pass_stamp != render_pass) {
		m->pass_stamp = render_pass;
		m->pass_index = current_material_index++;
	}

	uint64_t key = 0;
	// Set when the masks share no bit: layer mask 2 against cull mask 1 gives 0.
	if (!p_depth_pass && directional_light && directional_light->light_record && !(p_instance->layer_mask & directional_light->light_record->cull_mask)) {
		key |= RL::RL_KEY_NO_DIRECTIONAL;
	}
	// Widened before the shift, as a 32-bit value would lose its high bits. The fields are joined
	// by OR without masking, so each value must fit its own.
	key |= uint64_t(p_geometry->pass_index) << RL::RL_KEY_GEOMETRY_POS;
	key |= uint64_t(p_instance->base_type) << RL::RL_KEY_BASE_TYPE_POS;
	key |= uint64_t(m->pass_index) << RL::RL_KEY_MATERIAL_POS;
	key |= uint64_t(p_instance->depth_layer) << RL::RL_KEY_DEPTH_LAYER_POS;
	if (!p_depth_pass) {
		if (p_instance->gi_probe_instances.size()) {
			key |= RL::RL_KEY_GI_PROBES;
		}
		if (p_instance->lightmap.is_valid()) {
			key |= RL::RL_KEY_LIGHTMAP;
		}
		if (p_instance->lightmap_capture_data.size()) {
			key |= RL::RL_KEY_LIGHTMAP_CAPTURE;
		}
		// The offset maps priorities -128 to 127 onto 0 to 255; a negative number cast directly
		// would set the high bits of the key.
		key |= uint64_t(m->render_priority + 128) << RL::RL_KEY_PRIORITY_POS;
	}
	if (mirror) {
		key |= RL::RL_KEY_MIRRORED;
	}
	if (no_cull) {
		key |= RL::RL_KEY_NO_CULL;
	}
	if (!p_depth_pass) {
		if (sp->unshaded || state.debug_draw == RedoruRezize::VIEWPORT_DEBUG_DRAW_UNSHADED) {
			key |= RL::RL_KEY_UNSHADED;
		}
		if (sp->uses_vertex_lighting || force_vertex_shading) {
			key |= RL::RL_KEY_VERTEX_LIT;
		}
	} else {
		key |= RL::RL_KEY_UNSHADED;
		// Prepass materials are never replaced by the shared one above, so their mode is still
		// visible here.
		if (sp->depth_draw_mode == S::DEPTH_DRAW_ALPHA_PREPASS) {
			key |= RL::RL_KEY_ALPHA_PREPASS;
		}
	}
	e->sort_key = key;

	if (sp->uses_time) {
		// Time-driven materials keep the frames coming.
		RedoruRezizeRaster::redraw_request();
	}
}
