// The 2.1 draw loop: walks one sorted half of the render list and changes
// a program switch, a GL state or a uniform only where the element
// differs from the one before. The first element of a light group is its
// base pass; the group's later elements add their light on top.

#include "drivers/gles2/rasterizer_scene_gles2.h"

#include "drivers/gles_common/gl_objects.h"
#include "servers/visual/redoru_rezize_raster.h"

namespace {

typedef RasterizerStorageGLES2 Gles2DrawStorage;
typedef RenderListGLES2 Gles2DrawList;
typedef SceneShaderGLES2 Gles2Scene;


// What the draw loop turns off once it is done (the caller's own switches
// and the software skinning one stay).
const Gles2Scene::Conditionals gles2_draw_loop_conditionals[] = {
	Gles2Scene::USE_LIGHTING,
	Gles2Scene::USE_SHADOW,
	Gles2Scene::SHADOW_MODE_PCF_5,
	Gles2Scene::SHADOW_MODE_PCF_13,
	Gles2Scene::LIGHT_MODE_DIRECTIONAL,
	Gles2Scene::LIGHT_MODE_OMNI,
	Gles2Scene::LIGHT_MODE_SPOT,
	Gles2Scene::LIGHT_USE_PSSM2,
	Gles2Scene::LIGHT_USE_PSSM4,
	Gles2Scene::LIGHT_USE_PSSM_BLEND,
	Gles2Scene::USE_SKELETON,
	Gles2Scene::SHADELESS,
	Gles2Scene::BASE_PASS,
	Gles2Scene::USE_INSTANCING,
	Gles2Scene::USE_RADIANCE_MAP,
	Gles2Scene::USE_VERTEX_LIGHTING,
	Gles2Scene::USE_REFLECTION_PROBE1,
	Gles2Scene::USE_REFLECTION_PROBE2,
	Gles2Scene::USE_LIGHTMAP,
	Gles2Scene::USE_LIGHTMAP_CAPTURE,
	Gles2Scene::FOG_DEPTH_ENABLED,
	Gles2Scene::FOG_HEIGHT_ENABLED,
	Gles2Scene::USE_DEPTH_PREPASS,
};

// The switches a change of light resets before setting its own.
const Gles2Scene::Conditionals gles2_draw_light_conditionals[] = {
	Gles2Scene::USE_LIGHTING,
	Gles2Scene::USE_SHADOW,
	Gles2Scene::SHADOW_MODE_PCF_5,
	Gles2Scene::SHADOW_MODE_PCF_13,
	Gles2Scene::LIGHT_MODE_DIRECTIONAL,
	Gles2Scene::LIGHT_MODE_OMNI,
	Gles2Scene::LIGHT_MODE_SPOT,
	Gles2Scene::LIGHT_USE_PSSM2,
	Gles2Scene::LIGHT_USE_PSSM4,
	Gles2Scene::LIGHT_USE_PSSM_BLEND,
};

// The depth and cull values are compared with different shader fields, so sharing the number 2
// does no harm. Both blend values are negative, which lets _set_blend_mode test for "blending not
// yet turned on by the loop" with a single comparison against zero.
enum {
	GLES2_DRAW_DEPTH_OPAQUE = 0,
	GLES2_DRAW_DEPTH_ALWAYS = 1,
	GLES2_DRAW_DEPTH_NEVER = 2,
	GLES2_DRAW_DEPTH_ALPHA_PREPASS = 3,
	GLES2_DRAW_CULL_DISABLED = 2,
	GLES2_DRAW_NO_BLEND = -1,
	GLES2_DRAW_BLEND_UNSET = -2,
};

// Maps clip space [-1, 1] to the rectangle (x, y, w, h) of a shadow map in
// texture space [0, 1] (depth to [0, 1] too).
CameraMatrix gles2_shadow_rect_bias(float p_x, float p_y, float p_w, float p_h) {
	// The first index is the column, so matrix[3] holds the translation. A clip coordinate of -1
	// becomes -0.5 + 0.5 = 0, and 1 becomes 0.5 + 0.5 = 1. The entries not written rely on the
	// default CameraMatrix being the identity.
	CameraMatrix bias;
	bias.matrix[0][0] = 0.5f;
	bias.matrix[1][1] = 0.5f;
	bias.matrix[2][2] = 0.5f;
	bias.matrix[3][0] = 0.5f;
	bias.matrix[3][1] = 0.5f;
	bias.matrix[3][2] = 0.5f;
	CameraMatrix rect;
	rect.matrix[0][0] = p_w;
	rect.matrix[1][1] = p_h;
	rect.matrix[3][0] = p_x;
	rect.matrix[3][1] = p_y;
	// The bias applies first, then the rectangle. With p_x = 0.5 and p_w = 0.25, clip x = -1 lands
	// at 0.5 and x = 1 at 0.75. The rectangle leaves depth alone.
	return rect * bias;
}

Vector3 gles2_normalized_or_zero(const Vector3 &p_v) {
	const float len = p_v.length();
	// A zero vector stays zero instead of being divided by its length.
	return len > 0 ? p_v / len : Vector3();
}

} // namespace

// What holds for one whole call of the draw loop.
struct RasterizerSceneGLES2::_DrawPass {
	// Null when the atlas RID does not resolve; omni and spot lights are then drawn without
	// shadows.
	ShadowAtlas *shadow_atlas = nullptr;
	Transform view_inverse;
	CameraMatrix projection_inverse;
	bool use_radiance_map = false; // the environment's radiance is bound
	bool using_fog = false;
	// Read only for depth fog; it stays 0 otherwise.
	float fog_max_distance = 0;
	bool transparent_rt = false; // the target keeps its alpha
	bool alpha_pass = false;
	int texture_units = 0; // the last units hold the pass's own textures
};

// What one element's lighting asks for; a shadow pass keeps the switches
// of the element before and binds no light.
struct RasterizerSceneGLES2::_DrawLighting {
	// Copied from the material. An unshaded element gets no light, probes or lightmap.
	bool unshaded = false;
	bool base_pass = false;
	// Null when the element names no light, or names one that its lightmap already contains.
	LightInstance *light = nullptr;
	bool vertex_lit = false;
	ReflectionProbeInstance *refprobe_1 = nullptr;
	ReflectionProbeInstance *refprobe_2 = nullptr;
	bool lightmap_capture = false;
	RasterizerStorageGLES2::Texture *lightmap = nullptr;
	// Stays 1 unless the instance's lightmap capture resolves to one with its own energy.
	float lightmap_energy = 1.0f;
	bool rebind = false; // a switch changed: the program is bound again
};

// The loop's memory of the element drawn before, and the uniforms a
// program change makes it set again.
struct RasterizerSceneGLES2::_DrawPrevious {
	// The defaults describe a program with the loop's switches off, so the first element is
	// compared with that state and turns on only what it needs.
	_DrawLighting lit;
	// Matches no real mode, so the first element outside a shadow pass sets its blending
	// explicitly.
	int blend_mode = GLES2_DRAW_BLEND_UNSET;
	bool depth_prepass = false;
	bool instancing = false;
	Gles2DrawStorage::Skeleton *skeleton = nullptr;
	Gles2DrawStorage::GeometryOwner *owner = nullptr;
	Gles2DrawStorage::Geometry *geometry = nullptr;
	Gles2DrawStorage::Material *material = nullptr;
	// These three flags stay up until an element that has a light, a probe or a lightmap uses
	// them. An element without one in between therefore does not lose the pending update.
	bool rebind_light = false;
	bool rebind_refprobes = false;
	bool rebind_lightmap = false;
};

// Draws the elements in list order. For each, the lighting and geometry steps set program switches
// and collect whether one changed, _setup_material binds the matching program, and only then are
// uniforms written and the geometry drawn. The order matters: GL writes a uniform into the program
// in use, so a value sent before the bind would land in the previous one.
void RasterizerSceneGLES2::_render_render_list(RenderList::Element **p_elements, int p_element_count, const Transform &p_view_transform, const CameraMatrix &p_projection, RID p_shadow_atlas, Environment *p_env, GLuint p_base_env, float p_shadow_bias, float p_shadow_normal_bias, bool p_reverse_cull, bool p_alpha_pass, bool p_shadow) {
	const GLFunctions &gl = GLLoader::gl;
	Gles2Scene &sh = state.scene_shader;
	_DrawPass pass = _draw_pass_begin(p_projection, p_shadow_atlas, p_env, p_base_env, p_alpha_pass, p_shadow);
	pass.view_inverse = p_view_transform.inverse();
	// The frame's draw-call figure counts the list's elements.
	storage->info.current_counts.draw_calls += p_element_count;

	_DrawPrevious prev;
	for (int i = 0; i < p_element_count; i++) {
		RenderList::Element *e = p_elements[i];
		Gles2DrawStorage::Material *m = e->material;
		InstanceBase *inst = e->instance;

		// The flag is shared through the pointer by the elements of one light group. It must be
		// false when the group starts: three elements then read false, true, true, so the first is
		// the base pass and the other two add light. An element skipped below still counts as the
		// group's first.
		const bool accum_pass = *e->use_accum_ptr;
		*e->use_accum_ptr = true;

		_DrawLighting lit;
		// A shadow pass does not run _draw_lighting, so without these copies the comparison state
		// would drift from the switches really set.
		lit.unshaded = prev.lit.unshaded;
		lit.base_pass = prev.lit.base_pass;
		lit.vertex_lit = prev.lit.vertex_lit;
		if (!p_shadow && !_draw_lighting(e, accum_pass, pass, prev, lit)) {
			// The switches this call set are cleared even here, so the
			// next pass does not inherit them.
			_clear_draw_loop_conditionals();
			return;
		}
		bool rebind = lit.rebind;
		// Runs before the material because its instancing, skinning and depth prepass switches
		// take part in choosing the program that _setup_material binds.
		Gles2DrawStorage::Skeleton *skeleton = _draw_geometry_switches(e, pass, prev, rebind);

		bool shader_rebind = false;
		// Elements that share a material and need no switch change keep the bound program, its
		// textures and its depth state.
		if (m != prev.material || rebind) {
			shader_rebind = _setup_material(m, skeleton, p_alpha_pass);
		}
		// A program GL refused to build was reported once, when it was
		// built; there is none to draw the element with. Its uniforms would
		// each report the missing program again, element after element,
		// and a draw with no program in use gives undefined pixels (the
		// fixed pipeline's, on a compatibility context). So the element is
		// skipped; its geometry stays set up for the next to compare with.
		if (sh.is_ready()) {
			const bool cull_disabled = m->shader->spatial.cull_mode == GLES2_DRAW_CULL_DISABLED;
			// Reversed culling flips the element's own facing: true with p_reverse_cull false
			// stays true, and true with it true becomes false. The two state fields remember what
			// GL was last told.
			gl_set_culling(cull_disabled, e->front_facing != p_reverse_cull, state.cull_disabled, state.cull_front);

			// Uniform values live in the program, so a newly bound one needs the pass's values.
			// The first element needs them even with the same program still bound, since the
			// camera, environment or shadow bias may differ from the last call's.
			if (i == 0 || shader_rebind) {
				_setup_pass_uniforms(p_view_transform, pass.view_inverse, p_projection, pass.projection_inverse, p_env, pass.use_radiance_map, pass.using_fog, pass.fog_max_distance, p_shadow, p_shadow_bias, p_shadow_normal_bias);
				prev.rebind_light = true;
				prev.rebind_refprobes = true;
				prev.rebind_lightmap = true;
			}
			// Two lights of one type can share a program, so the light's uniforms follow their own
			// flag and not the program change alone.
			if (lit.light && prev.rebind_light) {
				_setup_light(lit.light, pass.shadow_atlas, p_view_transform, accum_pass);
				prev.rebind_light = false;
			}
			if (prev.rebind_refprobes && (lit.refprobe_1 || lit.refprobe_2)) {
				_setup_refprobes(lit.refprobe_1, lit.refprobe_2, p_view_transform, p_env);
				prev.rebind_refprobes = false;
			}
			if (lit.lightmap && prev.rebind_lightmap) {
				sh.set_uniform(Gles2Scene::LIGHTMAP_ENERGY, lit.lightmap_energy);
				prev.rebind_lightmap = false;
			}
			sh.set_uniform(Gles2Scene::WORLD_TRANSFORM, inst->transform);
			if (lit.lightmap_capture) {
				const GLint loc = sh.get_uniform(Gles2Scene::LIGHTMAP_CAPTURES);
				// Reads twelve colours as 48 consecutive floats straight out of the array, which
				// needs Color to be four packed floats. Shorter data is not sent, nor is any when
				// the program has no such uniform.
				if (loc >= 0 && inst->lightmap_capture_data.size() >= 12) {
					gl.Uniform4fv(loc, 12, &inst->lightmap_capture_data[0].r);
				}
				sh.set_uniform(Gles2Scene::LIGHTMAP_CAPTURE_SKY, false);
			}

			_render_geometry(e);
		}

		lit.rebind = false;
		prev.lit = lit;
		prev.skeleton = skeleton;
		prev.owner = e->owner;
		prev.geometry = e->geometry;
		prev.material = m;
	}
	_clear_draw_loop_conditionals();
}

// The state every element of the call starts from: the radiance map, back
// faces culled, blending for the alpha pass, and the fog's switches.
RasterizerSceneGLES2::_DrawPass RasterizerSceneGLES2::_draw_pass_begin(const CameraMatrix &p_projection, RID p_shadow_atlas, Environment *p_env, GLuint p_base_env, bool p_alpha_pass, bool p_shadow) {
	// The caller's switches are left alone; only those for radiance, shadeless and fog are touched
	// here. _clear_draw_loop_conditionals undoes them at the end of the call.
	const GLFunctions &gl = GLLoader::gl;
	Gles2Scene &sh = state.scene_shader;
	_DrawPass pass;
	pass.texture_units = storage->caps.max_texture_units;
	pass.shadow_atlas = shadow_atlas_owner.get_or_null(p_shadow_atlas);
	pass.alpha_pass = p_alpha_pass;

	// A shadow pass writes depth as seen from a light, so it binds no environment.
	pass.use_radiance_map = p_base_env != 0 && !p_shadow;
	if (pass.use_radiance_map) {
		gl.ActiveTexture(GL_TEXTURE0 + pass.texture_units - 2);
		gl.BindTexture(GL_TEXTURE_CUBE_MAP, p_base_env);
		sh.set_conditional(Gles2Scene::USE_RADIANCE_MAP, true);
	}
	sh.set_conditional(Gles2Scene::SHADELESS, false);

	pass.projection_inverse = p_projection.inverse();

	// The remembered culling state and the GL state are set together. If they disagreed, a later
	// comparison could skip a change that GL still needs.
	state.cull_front = false;
	state.cull_disabled = false;
	gl.CullFace(GL_BACK);
	gl.Enable(GL_CULL_FACE);
	// Shadow passes keep this setting throughout, as the blend mode per element is chosen only in
	// _draw_lighting.
	gl_set_capability(GL_BLEND, p_alpha_pass);

	pass.using_fog = p_env && !p_shadow && p_env->fog_enabled;
	if (pass.using_fog) {
		if (p_env->fog_depth_enabled) {
			sh.set_conditional(Gles2Scene::FOG_DEPTH_ENABLED, true);
			sh.set_conditional(Gles2Scene::FOG_HEIGHT_ENABLED, p_env->fog_height_enabled);
			// An end distance of 0 or less stands for the camera's far plane: an end of 0 with a
			// far plane at 500 gives 500.
			pass.fog_max_distance = p_env->fog_depth_end > 0 ? p_env->fog_depth_end : p_projection.get_z_far();
		} else if (p_env->fog_height_enabled) {
			sh.set_conditional(Gles2Scene::FOG_DEPTH_ENABLED, false);
			sh.set_conditional(Gles2Scene::FOG_HEIGHT_ENABLED, true);
		} else {
			// Fog that is enabled with neither depth nor height has nothing to draw, so its
			// uniforms are skipped and it does not ask for vertex lighting.
			pass.using_fog = false;
		}
	}
	// With the window as the target there is no render target record, and the alpha is not kept.
	pass.transparent_rt = storage->frame.current_rt && storage->frame.current_rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT];
	return pass;
}

// The element's shading, base pass, light, blend mode and vertex lighting
// switches, each changed only where it differs from the element before;
// then its probes and lightmap. False when the element names a probe the
// frame does not have (reported).
bool RasterizerSceneGLES2::_draw_lighting(RenderList::Element *e, bool p_accum_pass, const _DrawPass &p_pass, _DrawPrevious &r_prev, _DrawLighting &r_lit) {
	Gles2Scene &sh = state.scene_shader;
	const Gles2DrawStorage::Shader::Spatial &s = e->material->shader->spatial;

	r_lit.unshaded = s.unshaded;
	// The way back to shaded restores the radiance map but not USE_LIGHTING. An unshaded element
	// has a null light, so the next lit element differs from it and _set_light_conditionals turns
	// lighting on.
	if (r_lit.unshaded != r_prev.lit.unshaded) {
		sh.set_conditional(Gles2Scene::SHADELESS, r_lit.unshaded);
		if (r_lit.unshaded) {
			sh.set_conditional(Gles2Scene::USE_RADIANCE_MAP, false);
			sh.set_conditional(Gles2Scene::USE_LIGHTING, false);
		} else {
			sh.set_conditional(Gles2Scene::USE_RADIANCE_MAP, p_pass.use_radiance_map);
		}
		r_lit.rebind = true;
	}

	// True just for the first element of a group, and not for unshaded materials, which have no
	// ambient or light to work out.
	r_lit.base_pass = !(p_accum_pass || r_lit.unshaded);
	if (r_lit.base_pass != r_prev.lit.base_pass) {
		sh.set_conditional(Gles2Scene::BASE_PASS, r_lit.base_pass);
		r_lit.rebind = true;
	}

	// The index is an 8-bit part of the sort key in which 255 means no light, leaving 0 to 254 for
	// real ones. An index at or past the frame's light count is treated as no light too.
	const uint32_t light_index = e->key_field(Gles2DrawList::SORT_KEY_LIGHT_INDEX_SHIFT, 8);
	if (!r_lit.unshaded && light_index != 255 && int(light_index) < render_light_instance_count) {
		r_lit.light = render_light_instances[light_index];
		// A fully baked light is already in the lightmap.
		if (e->key_field(Gles2DrawList::SORT_KEY_LIGHT_MODE_SHIFT, 2) == Gles2DrawList::LIGHTMODE_LIGHTMAP && r_lit.light->light_record->bake_mode == RedoruRezize::LIGHT_BAKE_ALL) {
			r_lit.light = nullptr;
		}
	}
	// The program is chosen again because the new light may be of another type, and the light's
	// uniforms are marked stale even if the same program comes back.
	if (r_lit.light != r_prev.lit.light) {
		_set_light_conditionals(r_lit.light, p_pass.shadow_atlas);
		r_lit.rebind = true;
		r_prev.rebind_light = true;
	}

	// An opaque element replaces what is behind it, while later lights of its group must add to or
	// subtract from it. An opaque object under two ordinary lights goes NO_BLEND, then ADD, and
	// the next object returns to NO_BLEND.
	int blend_mode = p_pass.alpha_pass ? s.blend_mode : GLES2_DRAW_NO_BLEND;
	if (p_accum_pass) {
		blend_mode = (r_lit.light && r_lit.light->light_record->negative) ? Gles2DrawStorage::Shader::BLEND_MODE_SUB : Gles2DrawStorage::Shader::BLEND_MODE_ADD;
	}
	if (blend_mode != r_prev.blend_mode) {
		_set_blend_mode(r_prev.blend_mode, blend_mode, p_pass.alpha_pass, p_pass.transparent_rt);
		r_prev.blend_mode = blend_mode;
	}

	// Vertex lighting is asked for only when there is a light or fog to compute. Other elements
	// keep the switch off.
	r_lit.vertex_lit = (s.vertex_lighting || storage->caps.force_vertex_shading) && ((r_lit.light && !r_lit.unshaded) || p_pass.using_fog);
	if (r_lit.vertex_lit != r_prev.lit.vertex_lit) {
		sh.set_conditional(Gles2Scene::USE_VERTEX_LIGHTING, r_lit.vertex_lit);
		r_lit.rebind = true;
	}
	return _draw_baked_light(e, p_accum_pass, p_pass, r_prev, r_lit);
}

// The element's reflection probes, lightmap and lightmap capture (base
// passes of shaded elements only), bound where they differ from the
// element before.
bool RasterizerSceneGLES2::_draw_baked_light(RenderList::Element *e, bool p_accum_pass, const _DrawPass &p_pass, _DrawPrevious &r_prev, _DrawLighting &r_lit) {
	QV_REPORTS_AS("_render_render_list"); // a step of its element loop
	const GLFunctions &gl = GLLoader::gl;
	Gles2Scene &sh = state.scene_shader;
	// The pass's textures count down from the last unit while the material's count up from 0. With
	// 16 units the radiance map is on 14, the shadow map on 13, the lightmap on 12 and the two
	// probes on 11 and 10.
	const int u = p_pass.texture_units;
	InstanceBase *inst = e->instance;

	// A pass that adds a light leaves these fields at their null defaults. Reflections and baked
	// light would otherwise be added again for each further light.
	if (!p_accum_pass && !r_lit.unshaded) {
		const uint32_t p0 = e->key_field(Gles2DrawList::SORT_KEY_REFPROBE_0_INDEX_SHIFT, 8);
		const uint32_t p1 = e->key_field(Gles2DrawList::SORT_KEY_REFPROBE_1_INDEX_SHIFT, 8);
		// Checked before the indices reach the probe array. 255 means no probe and passes; any
		// other value at or past the count ends the whole draw call, not just this element.
		if ((p0 != 255 && int(p0) >= reflection_probe_count) || (p1 != 255 && int(p1) >= reflection_probe_count)) {
			ERR_PRINT(vformat("Index e->refprobe_%d_index = %d is out of bounds (reflection_probe_count = %d).", p0 != 255 && int(p0) >= reflection_probe_count ? 0 : 1, int(p0 != 255 && int(p0) >= reflection_probe_count ? p0 : p1), reflection_probe_count));
			return false;
		}
		r_lit.refprobe_1 = p0 == 255 ? nullptr : reflection_probe_instances[p0];
		r_lit.refprobe_2 = p1 == 255 ? nullptr : reflection_probe_instances[p1];
		r_lit.lightmap_capture = !inst->lightmap_capture_data.empty();
		r_lit.lightmap = storage->texture_owner.get_or_null(inst->lightmap);
		if (r_lit.lightmap && inst->lightmap_capture) {
			const Gles2DrawStorage::LightmapCapture *capture = storage->lightmap_capture_owner.get_or_null(inst->lightmap_capture->base);
			if (capture) {
				r_lit.lightmap_energy = capture->energy;
			}
		}
	}
	// A change in either slot updates both switches, but a cube map is bound only for a slot that
	// has a new, non-null probe. Its uniforms are then due again, even if the program stays the
	// same.
	if (r_lit.refprobe_1 != r_prev.lit.refprobe_1 || r_lit.refprobe_2 != r_prev.lit.refprobe_2) {
		sh.set_conditional(Gles2Scene::USE_REFLECTION_PROBE1, r_lit.refprobe_1 != nullptr);
		sh.set_conditional(Gles2Scene::USE_REFLECTION_PROBE2, r_lit.refprobe_2 != nullptr);
		if (r_lit.refprobe_1 && r_lit.refprobe_1 != r_prev.lit.refprobe_1) {
			gl.ActiveTexture(GL_TEXTURE0 + u - 5);
			gl.BindTexture(GL_TEXTURE_CUBE_MAP, r_lit.refprobe_1->cubemap);
		}
		if (r_lit.refprobe_2 && r_lit.refprobe_2 != r_prev.lit.refprobe_2) {
			gl.ActiveTexture(GL_TEXTURE0 + u - 6);
			gl.BindTexture(GL_TEXTURE_CUBE_MAP, r_lit.refprobe_2->cubemap);
		}
		r_lit.rebind = true;
		r_prev.rebind_refprobes = true;
	}
	if (r_lit.lightmap_capture != r_prev.lit.lightmap_capture) {
		sh.set_conditional(Gles2Scene::USE_LIGHTMAP_CAPTURE, r_lit.lightmap_capture);
		r_lit.rebind = true;
	}
	// Dropping a lightmap only turns the switch off; the texture may stay bound, since the program
	// chosen then does not read it.
	if (r_lit.lightmap != r_prev.lit.lightmap) {
		sh.set_conditional(Gles2Scene::USE_LIGHTMAP, r_lit.lightmap != nullptr);
		if (r_lit.lightmap) {
			gl.ActiveTexture(GL_TEXTURE0 + u - 4);
			gl.BindTexture(GL_TEXTURE_2D, r_lit.lightmap->tex_id);
		}
		r_lit.rebind = true;
		r_prev.rebind_lightmap = true;
	}
	return true;
}

// The depth prepass, instancing and skinning switches of the element, and
// its geometry set up where it differs from the element before. Gives the
// element's skeleton.
Gles2DrawStorage::Skeleton *RasterizerSceneGLES2::_draw_geometry_switches(RenderList::Element *e, const _DrawPass &p_pass, _DrawPrevious &r_prev, bool &r_rebind) {
	Gles2Scene &sh = state.scene_shader;
	InstanceBase *inst = e->instance;
	const Gles2DrawStorage::Shader::Spatial &s = e->material->shader->spatial;

	// Applies to the opaque pass alone. _setup_material lets the same material write depth there
	// and not in the alpha pass.
	const bool depth_prepass = !p_pass.alpha_pass && s.depth_draw_mode == GLES2_DRAW_DEPTH_ALPHA_PREPASS;
	if (depth_prepass != r_prev.depth_prepass) {
		sh.set_conditional(Gles2Scene::USE_DEPTH_PREPASS, depth_prepass);
		r_rebind = true;
	}
	r_prev.depth_prepass = depth_prepass;
	const bool instancing = inst->base_type == RedoruRezize::INSTANCE_MULTIMESH;
	if (instancing != r_prev.instancing) {
		sh.set_conditional(Gles2Scene::USE_INSTANCING, instancing);
		r_rebind = true;
	}
	r_prev.instancing = instancing;
	Gles2DrawStorage::Skeleton *skeleton = storage->skeleton_owner.get_or_null(inst->skeleton);
	// The switches change only between having a skeleton and having none. Going from one skeleton
	// to another keeps the program, and the comparison below still sets the geometry up for the
	// new bones.
	if (skeleton != r_prev.skeleton && (!skeleton || !r_prev.skeleton)) {
		sh.set_conditional(Gles2Scene::USE_SKELETON, skeleton != nullptr);
		sh.set_conditional(Gles2Scene::USE_SKELETON_SOFTWARE, skeleton && storage->caps.skinning_fallback);
		r_rebind = true;
	}
	// The skeleton counts as part of the geometry here, so the same surface drawn with other bones
	// is set up again and counted as a surface change.
	if (skeleton != r_prev.skeleton || e->owner != r_prev.owner || e->geometry != r_prev.geometry) {
		_setup_geometry(e, skeleton);
		storage->info.current_counts.surface_changes++;
	}
	return skeleton;
}

void RasterizerSceneGLES2::_clear_draw_loop_conditionals() {
	// Switches persist in the shared scene shader between calls, so one left on would select the
	// wrong program for the next pass.
	for (Gles2Scene::Conditionals c : gles2_draw_loop_conditionals) {
		state.scene_shader.set_conditional(c, false);
	}
}

void RasterizerSceneGLES2::_set_light_conditionals(LightInstance *p_light, ShadowAtlas *p_shadow_atlas) {
	const GLFunctions &gl = GLLoader::gl;
	Gles2Scene &sh = state.scene_shader;
	// All are cleared first so that the light types exclude each other. Going from an omni light
	// to a spot light would otherwise leave both modes on.
	for (Gles2Scene::Conditionals c : gles2_draw_light_conditionals) {
		sh.set_conditional(c, false);
	}
	if (!p_light) {
		return;
	}
	const Gles2DrawStorage::Light *l = p_light->light_record;
	const int u = storage->caps.max_texture_units;
	sh.set_conditional(Gles2Scene::USE_LIGHTING, true);
	bool shadow = false;
	if (l->type == RedoruRezize::LIGHT_DIRECTIONAL) {
		sh.set_conditional(Gles2Scene::LIGHT_MODE_DIRECTIONAL, true);
		// A mode that is neither two nor four splits leaves both switches off, which is the single
		// shadow map case that _setup_light counts as one split.
		sh.set_conditional(Gles2Scene::LIGHT_USE_PSSM2, l->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS);
		sh.set_conditional(Gles2Scene::LIGHT_USE_PSSM4, l->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS);
		sh.set_conditional(Gles2Scene::LIGHT_USE_PSSM_BLEND, l->directional_blend_splits);
		if (!state.render_no_shadows && l->shadow) {
			shadow = true;
			gl.ActiveTexture(GL_TEXTURE0 + u - 3);
			// rgba_3d_shadows selects the colour texture in place of the depth texture, here and
			// for the atlas below.
			gl.BindTexture(GL_TEXTURE_2D, storage->caps.rgba_3d_shadows ? directional_shadow.color : directional_shadow.depth);
		}
	} else {
		sh.set_conditional(l->type == RedoruRezize::LIGHT_OMNI ? Gles2Scene::LIGHT_MODE_OMNI : Gles2Scene::LIGHT_MODE_SPOT, true);
		// Without an atlas the light still shines, but USE_SHADOW stays off.
		if (!state.render_no_shadows && p_shadow_atlas && l->shadow) {
			shadow = true;
			gl.ActiveTexture(GL_TEXTURE0 + u - 3);
			gl.BindTexture(GL_TEXTURE_2D, storage->caps.rgba_3d_shadows ? p_shadow_atlas->color : p_shadow_atlas->depth);
		}
	}
	if (shadow) {
		sh.set_conditional(Gles2Scene::USE_SHADOW, true);
		// A filter value of 1 picks the 5 variant and 2 the 13 variant; with any other value both
		// switches stay off.
		sh.set_conditional(Gles2Scene::SHADOW_MODE_PCF_5, shadow_filter == 1);
		sh.set_conditional(Gles2Scene::SHADOW_MODE_PCF_13, shadow_filter == 2);
	}
}

// Takes the old mode only to know whether blending has to be enabled. Coming from NO_BLEND or from
// the unset start value enables it; between two real modes only the equation and factors change.
void RasterizerSceneGLES2::_set_blend_mode(int p_from, int p_to, bool p_alpha_pass, bool p_transparent_rt) {
	const GLFunctions &gl = GLLoader::gl;
	if (p_to == GLES2_DRAW_NO_BLEND) {
		gl.Disable(GL_BLEND);
		return;
	}
	if (p_from < 0) {
		gl.Enable(GL_BLEND);
	}
	switch (p_to) {
		case Gles2DrawStorage::Shader::BLEND_MODE_ADD:
			gl.BlendEquation(GL_FUNC_ADD);
			// In the alpha pass the source is weighted by its alpha. In the opaque pass, light
			// added on top counts in full.
			if (p_alpha_pass) {
				gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
			} else {
				gl.BlendFunc(GL_ONE, GL_ONE);
			}
			break;
		case Gles2DrawStorage::Shader::BLEND_MODE_SUB:
			// Computes destination minus source times source alpha: 0.8 on screen with a source of
			// 0.5 at alpha 0.4 gives 0.8 - 0.2 = 0.6.
			gl.BlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case Gles2DrawStorage::Shader::BLEND_MODE_MUL:
			gl_blend_multiply(p_transparent_rt);
			break;
		default: // mix
			gl.BlendEquation(GL_FUNC_ADD);
			if (p_transparent_rt) {
				// Colour mixes by source alpha, but alpha itself accumulates as coverage: 0.5 over
				// 0.5 gives 0.5 + 0.5 * 0.5 = 0.75. Weighting it by its own value as well would
				// give 0.5 and make the target too transparent.
				gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			} else {
				gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			}
			break;
	}
}

// Makes a material current: custom code, program, depth state, textures, then its parameters. The
// result is true when bind() changed the program, which tells the loop that the pass, light, probe
// and lightmap uniforms must be sent again. A false result does not say the program is usable; the
// loop asks is_ready() for that.
bool RasterizerSceneGLES2::_setup_material(RasterizerStorageGLES2::Material *p_material, RasterizerStorageGLES2::Skeleton *p_skeleton, bool p_alpha_pass) {
	const GLFunctions &gl = GLLoader::gl;
	Gles2Scene &sh = state.scene_shader;
	const Gles2DrawStorage::Shader *shader = p_material->shader;
	const Gles2DrawStorage::Shader::Spatial &s = shader->spatial;
	const int u = storage->caps.max_texture_units;
	Gles2DrawStorage::RenderTarget *rt = storage->frame.current_rt;

	storage->info.current_counts.material_changes++;
	// Selected before bind(), which picks the program from this id together with the switches set
	// so far.
	sh.set_custom_code(shader->custom_code_id);
	if (s.uses_screen_texture && rt) {
		gl.ActiveTexture(GL_TEXTURE0 + u - 4);
		gl.BindTexture(GL_TEXTURE_2D, rt->copy_screen_effect.color);
	}
	if (s.uses_depth_texture && rt) {
		gl.ActiveTexture(GL_TEXTURE0 + u - 4);
		gl.BindTexture(GL_TEXTURE_2D, rt->depth);
	}
	const bool shader_rebind = sh.bind();
	if (!sh.is_ready()) {
		return false; // built and refused: the element is not drawn
	}

	// Sampling a depth texture while testing or writing it as the attached depth buffer is
	// undefined in GL, so a material that reads depth gets neither.
	gl_set_capability(GL_DEPTH_TEST, !(s.depth_test_disabled || s.uses_depth_texture));
	// Opaque and prepass materials write depth only outside the alpha pass, and the "always" mode
	// writes in both passes. The "never" mode falls to the default case and keeps false.
	bool depth_write = false;
	switch (s.depth_draw_mode) {
		case GLES2_DRAW_DEPTH_OPAQUE:
		case GLES2_DRAW_DEPTH_ALPHA_PREPASS:
			depth_write = !p_alpha_pass && !s.uses_depth_texture;
			break;
		case GLES2_DRAW_DEPTH_ALWAYS:
			depth_write = !s.uses_depth_texture;
			break;
		default:
			break;
	}
	gl.DepthMask(depth_write ? GL_TRUE : GL_FALSE);
	// The width is three times the skeleton's size, so a size of 20 gives 60; without a skeleton
	// it is 0.
	sh.set_uniform(Gles2Scene::SKELETON_TEXTURE_SIZE, p_skeleton ? 3 * p_skeleton->size : 0, 0);

	// Stays 0 when the first texture is missing and a fallback takes its place, so it names only a
	// real texture on unit 0.
	state.current_main_tex = 0;
	for (int i = 0; i < p_material->textures.size(); i++) {
		gl.ActiveTexture(GL_TEXTURE0 + i);
		Gles2DrawStorage::Texture *t = storage->texture_owner.get_or_null(p_material->textures[i].second);
		if (!t) {
			const ShaderLanguage::ShaderNode::Uniform::Hint hint = i < shader->texture_hints.size() ? shader->texture_hints[i] : ShaderLanguage::ShaderNode::Uniform::HINT_NONE;
			GLuint fallback = storage->defaults.white_tex;
			switch (hint) {
				case ShaderLanguage::ShaderNode::Uniform::HINT_BLACK_ALBEDO:
				case ShaderLanguage::ShaderNode::Uniform::HINT_BLACK:
					fallback = storage->defaults.black_tex;
					break;
				case ShaderLanguage::ShaderNode::Uniform::HINT_NORMAL:
					fallback = storage->defaults.normal_tex;
					break;
				case ShaderLanguage::ShaderNode::Uniform::HINT_ANISO:
					fallback = storage->defaults.aniso_tex;
					break;
				default:
					break;
			}
			gl.BindTexture(GL_TEXTURE_2D, fallback);
			continue;
		}
		// The record may be swapped for its proxy, so target and id are read from the result and
		// not from the one looked up.
		t = _texture_in_use(t);
		gl.BindTexture(t->target, t->tex_id);
		if (i == 0) {
			state.current_main_tex = t->tex_id;
		}
	}
	// Comes after bind(), as the parameters are written into the program in use.
	sh.use_material(shader->uniforms, p_material->params);
	if (shader_rebind) {
		storage->info.current_counts.shader_changes++;
	}
	return shader_rebind;
}

RasterizerStorageGLES2::Texture *RasterizerSceneGLES2::_texture_in_use(RasterizerStorageGLES2::Texture *p_texture) {
	// Asked of the texture before the proxy is followed, while the render target below belongs to
	// the texture really sampled. The proxy is followed one step only.
	if (p_texture->redraw_if_visible) {
		RedoruRezizeRaster::redraw_request();
	}
	if (p_texture->proxy) {
		p_texture = p_texture->proxy;
	}
	if (p_texture->render_target) {
		p_texture->render_target->used_in_frame = true;
	}
	return p_texture;
}

// Sends what is the same for every element of the call. A colour pass gets the environment and fog
// values, a shadow pass its bias values instead, and both get the matrices, time and viewport
// sizes. Elements that keep the program rely on these staying in place.
void RasterizerSceneGLES2::_setup_pass_uniforms(const Transform &p_view_transform, const Transform &p_view_inverse, const CameraMatrix &p_projection, const CameraMatrix &p_projection_inverse, Environment *p_env, bool p_use_radiance_map, bool p_using_fog, float p_fog_max_distance, bool p_shadow, float p_shadow_bias, float p_shadow_normal_bias) {
	Gles2Scene &sh = state.scene_shader;
	if (!p_shadow) {
		if (p_use_radiance_map) {
			if (p_env) {
				const Transform sky(p_env->sky_orientation, Vector3());
				// Read from right to left: a view space direction is taken to world space, then
				// into the sky's own rotated space.
				sh.set_uniform(Gles2Scene::RADIANCE_INVERSE_XFORM, sky.affine_inverse() * p_view_transform);
			} else {
				sh.set_uniform(Gles2Scene::RADIANCE_INVERSE_XFORM, p_view_transform);
			}
		}
		if (p_env) {
			sh.set_uniform(Gles2Scene::BG_ENERGY, p_env->bg_energy);
			sh.set_uniform(Gles2Scene::BG_COLOR, p_env->bg_color);
			sh.set_uniform(Gles2Scene::AMBIENT_SKY_CONTRIBUTION, p_env->ambient_sky_contribution);
			sh.set_uniform(Gles2Scene::AMBIENT_COLOR, p_env->ambient_color);
			sh.set_uniform(Gles2Scene::AMBIENT_ENERGY, p_env->ambient_energy);
		} else {
			// Without an environment the renderer's default colours apply at an energy of 1, so
			// values from an earlier environment do not linger in the program.
			sh.set_uniform(Gles2Scene::BG_ENERGY, 1.0f);
			sh.set_uniform(Gles2Scene::BG_COLOR, state.default_bg);
			sh.set_uniform(Gles2Scene::AMBIENT_SKY_CONTRIBUTION, 1.0f);
			sh.set_uniform(Gles2Scene::AMBIENT_COLOR, state.default_ambient);
			sh.set_uniform(Gles2Scene::AMBIENT_ENERGY, 1.0f);
		}
		// Fog in use implies that p_env is not null; _draw_pass_begin sets the flag only with an
		// environment.
		if (p_using_fog) {
			sh.set_uniform(Gles2Scene::FOG_COLOR_BASE, p_env->fog_color);
			const Color sun = p_env->fog_sun_color;
			sh.set_uniform(Gles2Scene::FOG_SUN_COLOR_AMOUNT, sun.r, sun.g, sun.b, p_env->fog_sun_amount);
			sh.set_uniform(Gles2Scene::FOG_TRANSMIT_ENABLED, int(p_env->fog_transmit_enabled));
			sh.set_uniform(Gles2Scene::FOG_TRANSMIT_CURVE, p_env->fog_transmit_curve);
			// Follows the switches chosen in _draw_pass_begin: only the kinds of fog compiled into
			// the program get their values.
			if (p_env->fog_depth_enabled) {
				sh.set_uniform(Gles2Scene::FOG_DEPTH_BEGIN, p_env->fog_depth_begin);
				sh.set_uniform(Gles2Scene::FOG_DEPTH_CURVE, p_env->fog_depth_curve);
				sh.set_uniform(Gles2Scene::FOG_MAX_DISTANCE, p_fog_max_distance);
			}
			if (p_env->fog_height_enabled) {
				sh.set_uniform(Gles2Scene::FOG_HEIGHT_MIN, p_env->fog_height_min);
				sh.set_uniform(Gles2Scene::FOG_HEIGHT_MAX, p_env->fog_height_max);
				sh.set_uniform(Gles2Scene::FOG_HEIGHT_CURVE, p_env->fog_height_curve);
			}
		}
	} else {
		sh.set_uniform(Gles2Scene::LIGHT_BIAS, p_shadow_bias);
		sh.set_uniform(Gles2Scene::LIGHT_NORMAL_BIAS, p_shadow_normal_bias);
		// The side and far distance describe the half of an omni light's surroundings being drawn,
		// and come from the state set up before the call.
		if (state.shadow_dual_paraboloid) {
			sh.set_uniform(Gles2Scene::SHADOW_DUAL_PARABOLOID_RENDER_SIDE, state.dual_paraboloid_direction);
			sh.set_uniform(Gles2Scene::SHADOW_DUAL_PARABOLOID_RENDER_ZFAR, state.dual_paraboloid_zfar);
		}
	}
	sh.set_uniform(Gles2Scene::CAMERA_MATRIX, p_view_transform);
	sh.set_uniform(Gles2Scene::CAMERA_INVERSE_MATRIX, p_view_inverse);
	sh.set_uniform(Gles2Scene::PROJECTION_MATRIX, p_projection);
	sh.set_uniform(Gles2Scene::PROJECTION_INVERSE_MATRIX, p_projection_inverse);
	sh.set_uniform(Gles2Scene::TIME, storage->frame.shader_time[0]);
	sh.set_uniform(Gles2Scene::VIEWPORT_SIZE, state.viewport_size);
	sh.set_uniform(Gles2Scene::SCREEN_PIXEL_SIZE, state.screen_pixel_size);
}

// Sends one light in view space, then its shadow placement if it has one. Leaving the switch early
// skips only the shadow values; colour, position and direction have been sent by then. The shadow
// matrices start from view space, so they depend on the camera and must be sent anew for each
// view.
void RasterizerSceneGLES2::_setup_light(LightInstance *p_light, ShadowAtlas *p_shadow_atlas, const Transform &p_view_transform, bool p_accum_pass) {
	Gles2Scene &sh = state.scene_shader;
	const Gles2DrawStorage::Light *l = p_light->light_record;
	const Transform view_inverse = p_view_transform.inverse();
	// A negative light in the base pass has no subtracting blend to rely on, so its energy is
	// negated. In a later pass BLEND_MODE_SUB already subtracts, and a second sign would add the
	// light. An energy of 2 gives about -6.28 in the base pass and 6.28 after it.
	const float sign = (l->negative && !p_accum_pass) ? -1.0f : 1.0f;
	const float energy = sign * l->param[RedoruRezize::LIGHT_PARAM_ENERGY] * 3.1415927f;

	sh.set_uniform(Gles2Scene::LIGHT_SPECULAR, l->param[RedoruRezize::LIGHT_PARAM_SPECULAR]);
	sh.set_uniform(Gles2Scene::LIGHT_COLOR, Color(l->color.r * energy, l->color.g * energy, l->color.b * energy, l->color.a * energy));
	sh.set_uniform(Gles2Scene::SHADOW_COLOR, l->shadow_color);

	// Lights shine along their local negative Z axis; this is that axis in world space.
	const Vector3 forward = p_light->transform.basis.xform(Vector3(0, 0, -1));
	switch (l->type) {
		case RedoruRezize::LIGHT_DIRECTIONAL: {
			sh.set_uniform(Gles2Scene::LIGHT_DIRECTION, gles2_normalized_or_zero(p_view_transform.basis.xform_inv(forward)));
			const bool has_depth = directional_shadow.depth != 0;
			if (state.render_no_shadows || !l->shadow || !has_depth) {
				break;
			}
			int splits = 1;
			if (l->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
				splits = 2;
			} else if (l->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
				splits = 4;
			}
			const float size = float(directional_shadow.size);
			// Offsets of unused splits keep these values: two splits give { first, second, 0, 1 }.
			float split_offsets[4] = { 0, 0, 0, 1 };
			CameraMatrix matrices[4];
			for (int k = 0; k < splits; k++) {
				const Rect2 r = _directional_split_area(p_light->directional_rect, splits, k);
				const LightInstance::ShadowTransform &st = p_light->shadow_transforms[k];
				split_offsets[k] = st.split;
				// The product inside takes the split's light space to view space, so its inverse
				// takes view space to light space. affine_inverse also copes with a scaled basis.
				const Transform modelview = (view_inverse * st.transform).affine_inverse();
				// Applied from right to left: view space to light space, through the split's
				// projection, then into its rectangle of the map. Dividing by the map size turns
				// texels into [0, 1]: 1024 in a 2048 map is 0.5.
				matrices[k] = gles2_shadow_rect_bias(r.position.x / size, r.position.y / size, r.size.x / size, r.size.y / size) * st.projection * shader_gl_matrix_of(modelview);
			}
			sh.set_uniform(Gles2Scene::SHADOW_PIXEL_SIZE, Vector2(1.0f / size, 1.0f / size));
			sh.set_uniform(Gles2Scene::LIGHT_SPLIT_OFFSETS, split_offsets[0], split_offsets[1], split_offsets[2], split_offsets[3]);
			sh.set_uniform(Gles2Scene::LIGHT_SHADOW_MATRIX, matrices[0]);
			sh.set_uniform(Gles2Scene::LIGHT_SHADOW_MATRIX2, matrices[1]);
			sh.set_uniform(Gles2Scene::LIGHT_SHADOW_MATRIX3, matrices[2]);
			sh.set_uniform(Gles2Scene::LIGHT_SHADOW_MATRIX4, matrices[3]);
		} break;
		case RedoruRezize::LIGHT_OMNI:
		case RedoruRezize::LIGHT_SPOT: {
			const bool spot = l->type == RedoruRezize::LIGHT_SPOT;
			sh.set_uniform(Gles2Scene::LIGHT_POSITION, p_view_transform.xform_inv(p_light->transform.origin));
			sh.set_uniform(Gles2Scene::LIGHT_RANGE, l->param[RedoruRezize::LIGHT_PARAM_RANGE]);
			sh.set_uniform(Gles2Scene::LIGHT_ATTENUATION, l->param[RedoruRezize::LIGHT_PARAM_ATTENUATION]);
			if (spot) {
				sh.set_uniform(Gles2Scene::LIGHT_DIRECTION, gles2_normalized_or_zero(view_inverse.basis.xform(forward)));
				sh.set_uniform(Gles2Scene::LIGHT_SPOT_ATTENUATION, l->param[RedoruRezize::LIGHT_PARAM_SPOT_ATTENUATION]);
				// The angle parameter is in degrees and the shader gets its cosine: 60 degrees is
				// sent as 0.5.
				sh.set_uniform(Gles2Scene::LIGHT_SPOT_ANGLE, float(Math::cos(double(l->param[RedoruRezize::LIGHT_PARAM_SPOT_ANGLE]) * Math_PI / 180.0)));
			}
			if (state.render_no_shadows || !l->shadow || !p_shadow_atlas) {
				break;
			}
			const Map<RID, uint32_t>::Element *key = p_shadow_atlas->shadow_owners.find(p_light->self);
			if (!key) {
				break;
			}
			// One value packs the quadrant, 0 to 3, and the index of the shadow within it.
			const uint32_t quadrant = (key->value() >> ShadowAtlas::QUADRANT_SHIFT) & 3;
			const uint32_t shadow = key->value() & ShadowAtlas::SHADOW_INDEX_MASK;
			const ShadowAtlas::Quadrant &q = p_shadow_atlas->quadrants[quadrant];
			// Also keeps a subdivision of 0 away from the divisions and remainders below.
			if (shadow >= uint32_t(q.shadows.size()) || q.subdivision == 0) {
				ERR_PRINT("Condition \"shadow >= (uint32_t)shadow_atlas->quadrants[quadrant].shadows.size()\" is true. Breaking.");
				break;
			}
			const int atlas_size = p_shadow_atlas->size;
			const int quadrant_size = atlas_size >> 1;
			const int shadow_size = quadrant_size / int(q.subdivision);
			// The low quadrant bit is the column, the high one the row, and shadows fill a
			// quadrant row by row. With an atlas of 4096 and subdivision 4, a quadrant is 2048 and
			// a shadow 512. Shadow 6 of quadrant 3 then lies at x = 2048 + 2 * 512 = 3072 and y =
			// 2048 + 1 * 512 = 2560.
			const int x = int(quadrant & 1) * quadrant_size + int(shadow % q.subdivision) * shadow_size;
			const int y = int(quadrant >> 1) * quadrant_size + int(shadow / q.subdivision) * shadow_size;
			int w = shadow_size;
			int h = shadow_size;
			const Transform modelview = (view_inverse * p_light->transform).inverse();
			const float as = float(atlas_size);
			sh.set_uniform(Gles2Scene::SHADOW_PIXEL_SIZE, Vector2(1.0f / as, 1.0f / as));
			if (spot) {
				const CameraMatrix matrix = gles2_shadow_rect_bias(x / as, y / as, w / as, h / as) * p_light->shadow_transforms[0].projection * shader_gl_matrix_of(modelview);
				sh.set_uniform(Gles2Scene::LIGHT_SHADOW_MATRIX, matrix);
			} else {
				// An omni light keeps two halves in its slot, so the rectangle sent covers one of
				// them: a 512 slot becomes 512 by 256 for horizontal detail and 256 by 512
				// otherwise.
				if (l->omni_shadow_detail == RedoruRezize::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL) {
					h >>= 1;
				} else {
					w >>= 1;
				}
				// Unlike the spot matrix, this one holds neither projection nor rectangle; the
				// atlas position reaches the shader only through LIGHT_CLAMP.
				sh.set_uniform(Gles2Scene::LIGHT_SHADOW_MATRIX, modelview);
			}
			sh.set_uniform(Gles2Scene::LIGHT_CLAMP, x / as, y / as, w / as, h / as);
		} break;
		default:
			break;
	}
}

void RasterizerSceneGLES2::_setup_refprobes(ReflectionProbeInstance *p_refprobe1, ReflectionProbeInstance *p_refprobe2, const Transform &p_view_transform, Environment *p_env) {
	// Names the uniforms of one probe slot, so a single loop can fill either slot.
	struct ProbeUniforms {
		Gles2Scene::Uniforms use_box_project, box_extents, box_offset, exterior, intensity, ambient, local_matrix;
	};
	static const ProbeUniforms slots[2] = {
		{ Gles2Scene::REFPROBE1_USE_BOX_PROJECT, Gles2Scene::REFPROBE1_BOX_EXTENTS, Gles2Scene::REFPROBE1_BOX_OFFSET, Gles2Scene::REFPROBE1_EXTERIOR, Gles2Scene::REFPROBE1_INTENSITY, Gles2Scene::REFPROBE1_AMBIENT, Gles2Scene::REFPROBE1_LOCAL_MATRIX },
		{ Gles2Scene::REFPROBE2_USE_BOX_PROJECT, Gles2Scene::REFPROBE2_BOX_EXTENTS, Gles2Scene::REFPROBE2_BOX_OFFSET, Gles2Scene::REFPROBE2_EXTERIOR, Gles2Scene::REFPROBE2_INTENSITY, Gles2Scene::REFPROBE2_AMBIENT, Gles2Scene::REFPROBE2_LOCAL_MATRIX },
	};
	Gles2Scene &sh = state.scene_shader;
	const Transform view_inverse = p_view_transform.inverse();
	ReflectionProbeInstance *probes[2] = { p_refprobe1, p_refprobe2 };
	for (int k = 0; k < 2; k++) {
		// An empty slot keeps its old uniform values; its USE_REFLECTION_PROBE switch is off, so
		// they are not read.
		if (!probes[k]) {
			continue;
		}
		const Gles2DrawStorage::ReflectionProbe *p = probes[k]->probe_ptr;
		const ProbeUniforms &at = slots[k];
		sh.set_uniform(at.use_box_project, int(p->box_projection));
		sh.set_uniform(at.box_extents, p->extents);
		sh.set_uniform(at.box_offset, p->origin_offset);
		sh.set_uniform(at.exterior, int(!p->interior));
		sh.set_uniform(at.intensity, p->intensity);
		// The alpha carries the sky or probe contribution, not opacity. It is written after the
		// colour is scaled, so the energy does not affect it. An exterior probe without an
		// environment keeps black with an alpha of 1.
		Color ambient(0, 0, 0, 1);
		if (p->interior) {
			ambient = p->interior_ambient * p->interior_ambient_energy;
			ambient.a = p->interior_ambient_probe_contribution;
		} else if (p_env) {
			ambient = p_env->ambient_color * p_env->ambient_energy;
			ambient.a = p_env->ambient_sky_contribution;
		}
		sh.set_uniform(at.ambient, ambient);
		// Takes a view space position into the probe's own space, so it has to be sent again when
		// the camera or the probe moves.
		sh.set_uniform(at.local_matrix, (view_inverse * probes[k]->transform).affine_inverse());
	}
}
