// Filling the 2.1 render list: one element per surface, material pass and
// light reaching it. Geometries and materials get dense per-pass numbers
// so the key sort puts equal ones side by side.

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "servers/visual/redoru_rezize_raster.h"

namespace {

typedef RasterizerStorageGLES2 Gles2Storage;
typedef RenderListGLES2 Gles2List;

enum {
	GLES2_DEPTH_DRAW_ALPHA_PREPASS = 3,
	GLES2_CULL_FRONT = 0,
	GLES2_CULL_DISABLED = 2,
};

bool gles2_material_usable(const Gles2Storage::Material *p_material) {
	return p_material && p_material->shader && p_material->shader->valid;
}

// The per-pass number of a geometry or material, handed out on first use.
template <class T>
uint32_t gles2_pass_number(T *p_record, uint64_t p_pass, int &r_counter) {
	if (p_record->pass_stamp != p_pass) {
		p_record->pass_stamp = p_pass;
		p_record->pass_index = uint32_t(r_counter++);
	}
	return p_record->pass_index;
}

} // namespace

void RasterizerSceneGLES2::_fill_render_list(InstanceBase **p_cull_result, int p_cull_count, bool p_depth_pass, bool p_shadow_pass) {
	pass_counter++;
	current_material_index = 0;
	current_geometry_index = 0;
	for (int i = 0; i < p_cull_count; i++) {
		InstanceBase *inst = p_cull_result[i];
		_list_instance_surfaces(inst, [&](RasterizerStorageGLES2::Geometry *p_surface, RasterizerStorageGLES2::GeometryOwner *p_owner, int p_material) {
			_add_geometry(p_surface, inst, p_owner, p_material, p_depth_pass, p_shadow_pass);
		}, "Condition \"!im\" is true. Continuing.");
	}
}

void RasterizerSceneGLES2::_add_geometry(RasterizerStorageGLES2::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES2::GeometryOwner *p_owner, int p_material, bool p_depth_pass, bool p_shadow_pass) {
	const RID source = _surface_material(p_instance, p_geometry, p_material);
	Gles2Storage::Material *material = storage->material_owner.get_or_null(source);
	if (!gles2_material_usable(material)) {
		material = storage->material_owner.get_or_null(default_material);
	}
	if (!material) {
		ERR_PRINT("Condition \"!material\" is true.");
		return;
	}
	// Every pass of the chain is listed once: a chain that comes back to a
	// material already listed would otherwise list forever. The walk's
	// stamp marks the materials it listed, without allocating.
	const uint64_t walk = ++next_pass_walk;
	material->next_pass_walk = walk;
	_add_geometry_with_material(p_geometry, p_instance, p_owner, material, p_depth_pass, p_shadow_pass);
	while (true) {
		material = storage->material_owner.get_or_null(material->next_pass);
		if (!gles2_material_usable(material) || material->next_pass_walk == walk) {
			break;
		}
		material->next_pass_walk = walk;
		_add_geometry_with_material(p_geometry, p_instance, p_owner, material, p_depth_pass, p_shadow_pass);
	}
}

void RasterizerSceneGLES2::_add_geometry_with_material(RasterizerStorageGLES2::Geometry *p_geometry, InstanceBase *p_instance, RasterizerStorageGLES2::GeometryOwner *p_owner, RasterizerStorageGLES2::Material *p_material, bool p_depth_pass, bool p_shadow_pass) {
	const Gles2Storage::Shader::Spatial *s = &p_material->shader->spatial;
	const bool has_base_alpha = (s->uses_alpha && !s->uses_alpha_scissor) || s->uses_screen_texture || s->uses_depth_texture;
	const bool has_blend_alpha = s->blend_mode != Gles2Storage::Shader::BLEND_MODE_MIX;
	bool has_alpha = has_base_alpha || has_blend_alpha;

	bool mirror = p_instance->mirrored;
	if (s->cull_mode == GLES2_CULL_DISABLED) {
		mirror = false;
	} else if (s->cull_mode == GLES2_CULL_FRONT) {
		mirror = !mirror;
	}
	if (s->uses_screen_texture) {
		state.used_screen_texture = true;
	}

	if (p_depth_pass) {
		if (has_blend_alpha || s->uses_depth_texture || (has_base_alpha && s->depth_draw_mode != GLES2_DEPTH_DRAW_ALPHA_PREPASS)) {
			return;
		}
		// Depth alone does not depend on the material: plain ones draw
		// with the generic one and share its program.
		if (!s->uses_alpha_scissor && !s->writes_modelview_or_projection && !s->writes_vertex && !s->uses_discard && s->depth_draw_mode != GLES2_DEPTH_DRAW_ALPHA_PREPASS) {
			const bool world = !p_shadow_pass && s->world_vertex_coords;
			RID generic;
			if (p_instance->cast_shadows_setting == RedoruRezize::SHADOW_CASTING_SETTING_DOUBLE_SIDED) {
				generic = world ? default_world_coord_two_sided_material : default_two_sided_material;
				mirror = false;
			} else {
				generic = world ? default_world_coord_material : default_material;
			}
			Gles2Storage::Material *replacement = storage->material_owner.get_or_null(generic);
			if (!gles2_material_usable(replacement)) {
				return;
			}
			p_material = replacement;
			s = &p_material->shader->spatial;
		}
		has_alpha = false;
	}

	const bool to_alpha = has_alpha || s->depth_test_disabled;
	Gles2List::Element *e = render_list.add_drawn(to_alpha, p_instance, p_geometry, p_material, p_owner);
	if (!e) {
		return;
	}
	e->reset_keys();
	e->use_accum = false;
	e->use_accum_ptr = &e->use_accum;
	if (p_instance->base_type == RedoruRezize::INSTANCE_MULTIMESH) {
		e->sort_key |= Gles2List::SORT_KEY_INSTANCING_FLAG;
	}
	e->front_facing = mirror;
	e->set_key_field(Gles2List::SORT_KEY_GEOMETRY_INDEX_SHIFT, 14, gles2_pass_number(p_geometry, pass_counter, current_geometry_index));
	e->set_key_field(Gles2List::SORT_KEY_MATERIAL_INDEX_SHIFT, 10, gles2_pass_number(p_material, pass_counter, current_material_index));

	if (!p_depth_pass) {
		e->set_depth_layer(p_instance->depth_layer);
		e->set_priority(p_material->render_priority);

		if (has_alpha && s->depth_draw_mode == GLES2_DEPTH_DRAW_ALPHA_PREPASS) {
			// Drawn first, into depth only, so the alpha pass sees its own
			// nearest faces.
			Gles2List::Element *prepass = render_list.add_element();
			if (prepass) {
				*prepass = *e;
				prepass->use_accum_ptr = &prepass->use_accum;
			}
		}

		// The first two probes of the instance, those of this pass.
		int probes = 0;
		for (int i = 0; i < MIN(p_instance->reflection_probe_instances.size(), 2); i++) {
			const ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(p_instance->reflection_probe_instances[i]);
			// The key holds probe slots in 8 bits and 255 means none: a slot
			// past that would name some other probe.
			if (!rpi || rpi->listed_pass != pass_counter || rpi->index >= 255) {
				continue;
			}
			const int shift = probes == 0 ? Gles2List::SORT_KEY_REFPROBE_0_INDEX_SHIFT : Gles2List::SORT_KEY_REFPROBE_1_INDEX_SHIFT;
			e->set_key_field(shift, 8, uint32_t(rpi->index));
			probes++;
		}

		if (s->unshaded) {
			e->set_key_field(Gles2List::SORT_KEY_LIGHT_MODE_SHIFT, 2, Gles2List::LIGHTMODE_UNSHADED);
		} else {
			// The light copies go to the first element's half, also when only
			// the missing depth test put it in the alpha half. In the opaque
			// half the copies are drawn before it, one of them as the group's
			// base pass, and opaque geometry the key sort puts after them
			// (an unshaded wall in front, say) covers them, though geometry
			// without a depth test is meant to be drawn over everything; the
			// first element's light is then added onto that wall. Where the
			// wall lies in front the picture is the wall plus one light's
			// share instead of the geometry with all its lights.
			_add_light_elements(e, p_instance, to_alpha);
		}
	}

	if (s->uses_time) {
		RedoruRezizeRaster::redraw_request();
	}
}

RenderListGLES2::Element *RasterizerSceneGLES2::_add_light_copy(RenderList::Element *p_current, bool p_alpha, bool &r_copy) {
	if (!r_copy) {
		r_copy = true;
		return p_current;
	}
	Gles2List::Element *next = render_list.add(p_alpha);
	if (next) {
		*next = *p_current; // keeps use_accum_ptr: the group shares one flag
	}
	return next;
}

void RasterizerSceneGLES2::_add_light_elements(RenderList::Element *p_element, InstanceBase *p_instance, bool p_alpha) {
	Gles2List::Element *e = p_element;
	bool copy = false;
	for (int i = 0; i < render_directional_lights; i++) {
		Gles2List::Element *next = _add_light_copy(e, p_alpha, copy);
		if (!next) {
			break;
		}
		e = next;
		e->set_key_field(Gles2List::SORT_KEY_LIGHT_TYPE_1_SHIFT, 1, 0);
		e->set_key_field(Gles2List::SORT_KEY_LIGHT_TYPE_2_SHIFT, 1, 1);
		e->set_key_field(Gles2List::SORT_KEY_LIGHT_INDEX_SHIFT, 8, uint32_t(i));
	}
	for (int i = 0; i < p_instance->light_instances.size(); i++) {
		LightInstance *li = light_instance_owner.get_or_null(p_instance->light_instances[i]);
		if (!li || li->light_index >= render_light_instance_count || render_light_instances[li->light_index] != li) {
			continue;
		}
		Gles2List::Element *next = _add_light_copy(e, p_alpha, copy);
		if (!next) {
			break;
		}
		e = next;
		e->set_key_field(Gles2List::SORT_KEY_LIGHT_TYPE_1_SHIFT, 1, 1);
		e->set_key_field(Gles2List::SORT_KEY_LIGHT_TYPE_2_SHIFT, 1, li->light_record->type == RedoruRezize::LIGHT_OMNI ? 0 : 1);
		e->set_key_field(Gles2List::SORT_KEY_LIGHT_INDEX_SHIFT, 8, uint32_t(li->light_index) & 0xFF);
	}
	Gles2List::LightMode mode = Gles2List::LIGHTMODE_NORMAL;
	if (p_instance->lightmap.is_valid()) {
		mode = Gles2List::LIGHTMODE_LIGHTMAP;
	} else if (!p_instance->lightmap_capture_data.empty()) {
		mode = Gles2List::LIGHTMODE_LIGHTMAP_CAPTURE;
	}
	e->set_key_field(Gles2List::SORT_KEY_LIGHT_MODE_SHIFT, 2, mode);
}
