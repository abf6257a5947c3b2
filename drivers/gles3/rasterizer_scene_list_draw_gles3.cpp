// Drawing one sorted range of the render list with the scene program. The
// list is sorted so that equal state comes in runs; every step compares with
// the element before and touches GL only for what changed.

#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/templates/sort_array.h"
#include "servers/visual/redoru_rezize_raster.h"
#include "drivers/gles_common/gl_objects.h"

#include <cmath>

#ifndef GL_TEXTURE_SRGB_DECODE_EXT
#define GL_TEXTURE_SRGB_DECODE_EXT 0x8A48
#define GL_DECODE_EXT 0x8A49
#define GL_SKIP_DECODE_EXT 0x8A4A
#endif

typedef RasterizerStorageGLES3 S;
typedef RenderListGLES3 RL;
typedef SceneShaderGLES3 SS;

namespace {

// The conditionals a change of lighting resets before choosing again.
const SS::Conditionals scene_lighting_conditionals[] = {
	SS::USE_FORWARD_LIGHTING, SS::USE_VERTEX_LIGHTING, SS::USE_LIGHT_DIRECTIONAL, SS::LIGHT_DIRECTIONAL_SHADOW,
	SS::LIGHT_USE_PSSM4, SS::LIGHT_USE_PSSM2, SS::LIGHT_USE_PSSM_BLEND, SS::SHADOW_MODE_PCF_5, SS::SHADOW_MODE_PCF_13,
	SS::USE_GI_PROBES, SS::USE_LIGHTMAP_CAPTURE, SS::USE_LIGHTMAP, SS::USE_RADIANCE_MAP, SS::USE_CONTACT_SHADOWS
};

// Left off after every call: the next caller starts from plain drawing.
const SS::Conditionals scene_loop_conditionals[] = {
	SS::USE_INSTANCING, SS::USE_SKELETON, SS::USE_RADIANCE_MAP, SS::USE_FORWARD_LIGHTING, SS::USE_LIGHT_DIRECTIONAL,
	SS::LIGHT_DIRECTIONAL_SHADOW, SS::LIGHT_USE_PSSM4, SS::LIGHT_USE_PSSM2, SS::LIGHT_USE_PSSM_BLEND, SS::SHADELESS,
	SS::SHADOW_MODE_PCF_5, SS::SHADOW_MODE_PCF_13, SS::USE_GI_PROBES, SS::USE_LIGHTMAP, SS::USE_LIGHTMAP_CAPTURE,
	SS::USE_CONTACT_SHADOWS, SS::USE_VERTEX_LIGHTING, SS::USE_OPAQUE_PREPASS
};

// A material reads an sRGB texture as linear colour only through an albedo
// sampler; every other sampler (masks, normals, data) reads its bytes. The
// texture is bound on the active unit; the GL call is made only on a change.
void scene_texture_decode_for_hint(S *p_storage, S::Texture *p_texture, ShaderLanguage::ShaderNode::Uniform::Hint p_hint) {
	// Without the extension there is no per-texture switch to set, so the sampler hint has no
	// effect here and the texture is read as its format says.
	if (!p_storage->config.srgb_decode_supported) {
		return;
	}
	const bool wanted = p_texture->srgb_format && (p_hint == ShaderLanguage::ShaderNode::Uniform::HINT_ALBEDO || p_hint == ShaderLanguage::ShaderNode::Uniform::HINT_BLACK_ALBEDO);
	// The decode setting belongs to the texture object, not to the unit, so the last value is
	// remembered on the texture itself. A texture shared by an albedo sampler in one material and
	// a mask sampler in the next is switched at each change between them; two albedo uses in a row
	// cost no GL call.
	if (wanted == p_texture->srgb_decode_on) {
		return;
	}
	GLLoader::gl.TexParameteri(p_texture->target, GL_TEXTURE_SRGB_DECODE_EXT, wanted ? GL_DECODE_EXT : GL_SKIP_DECODE_EXT);
	p_texture->srgb_decode_on = wanted;
}

// The six shading bits of the sort key, in place. The loop masks with this and shifts down, so a
// shading value lies between 0 and 63; any flag compared with it must be shifted down by
// RL_KEY_SHADING_POS too.
const uint64_t SCENE_SHADING_MASK = uint64_t(0x3F) << RL::RL_KEY_SHADING_POS;

// True when the light exists, still has its record and shares at least one layer bit with the
// instance: layers 0110 and cull mask 0100 give 0100, so it is reached. A null light, or one
// without a record, reaches nothing.
bool scene_instance_reached_by(const RasterizerScene::InstanceBase *p_instance, const RasterizerSceneGLES3::LightInstance *p_light) {
	return p_light && p_light->light_record && (p_instance->layer_mask & p_light->light_record->cull_mask);
}

// One particle as the particles program writes it: its colour, velocity
// and active flag, custom values, then the three rows of its transform,
// whose fourth components are its position.
struct RasterizerGLES3Particle {
	float color[4];
	float velocity_active[4];
	float custom[4];
	float xform_1[4];
	float xform_2[4];
	float xform_3[4];
};
// Six times 16 bytes. Padding or an added field would shift the stride, and from the second record
// on the attributes and the sort would read across record borders.
static_assert(sizeof(RasterizerGLES3Particle) == 96, "a particle record is six vec4");

// Orders particles along z_dir, the view's backward axis in the particles'
// space: the farthest comes first. A position a process material made NaN
// (or an emitter scaled to nothing) counts as farthest, so the order stays
// a strict weak one.
struct RasterizerGLES3ParticleSort {
	Vector3 z_dir;
	float depth_of(const RasterizerGLES3Particle &p_particle) const {
		// The position is spread over the fourth component of each row, so this is the dot product
		// of z_dir and the position. Values grow towards the viewer: with z_dir (0, 0, 1), a
		// particle at z -10 sorts before one at z -2.
		const float depth = z_dir.x * p_particle.xform_1[3] + z_dir.y * p_particle.xform_2[3] + z_dir.z * p_particle.xform_3[3];
		return std::isnan(depth) ? -INFINITY : depth;
	}
	// An ascending order puts the farthest first, which lets nearer particles blend over those
	// behind them.
	bool operator()(const RasterizerGLES3Particle &p_a, const RasterizerGLES3Particle &p_b) const {
		return depth_of(p_a) < depth_of(p_b);
	}
};

// Points the instance attributes of the bound vertex array at the particle
// records of the bound buffer from record p_first on: the transform rows
// (8 to 10), the colour (11) and the custom values (12), one record per
// instance.
void scene_point_particle_attributes(int p_first) {
	// The vertex array and the buffer must both be bound already, since each pointer call records
	// the current buffer in the current vertex array.
	const GLFunctions &gl = GLLoader::gl;
	// Starting at a later record is done by moving the pointers, as the instanced draw calls used
	// here take no first instance. With p_first 3 the base is 3 * 96 = 288, so attribute 8 starts
	// at byte 336.
	const uintptr_t base = uintptr_t(p_first) * sizeof(RasterizerGLES3Particle);
	const struct {
		GLuint attrib;
		// Byte offsets into the record: colour 0, custom 32, rows 48, 64 and 80. The velocity at
		// 16 is not passed to the scene program.
		uintptr_t offset;
	} fields[] = { { 8, 48 }, { 9, 64 }, { 10, 80 }, { 11, 0 }, { 12, 32 } };
	for (const auto &f : fields) {
		gl.EnableVertexAttribArray(f.attrib);
		gl.VertexAttribPointer(f.attrib, 4, GL_FLOAT, GL_FALSE, GLsizei(sizeof(RasterizerGLES3Particle)), (const void *)(base + f.offset));
		gl.VertexAttribDivisor(f.attrib, 1);
	}
}

} // namespace

// Chooses the program variant for one element's lighting. It only sets conditionals; the variant
// is bound later by _render_list_set_material, so the caller has to force a rebind after this
// call.
void RasterizerSceneGLES3::_render_list_set_lighting(const RL::Element *p_element, uint64_t p_shading, bool p_radiance, bool p_directional_add, bool p_directional_shadows) {
	SS &program = state.scene_program;
	// p_shading is already shifted down, hence the shift of the flag. An unshaded element clears
	// the whole lighting set, so a flag left by the lit element before it cannot pick a needless
	// variant.
	if (p_shading & (RL::RL_KEY_UNSHADED >> RL::RL_KEY_SHADING_POS)) {
		program._set_conditional(SS::SHADELESS, true);
		for (SS::Conditionals c : scene_lighting_conditionals) {
			program._set_conditional(c, false);
		}
		return;
	}
	const InstanceBase *instance = p_element->instance;
	// At most one source of baked light is chosen, in the order probes, lightmap, captures. An
	// instance with a probe and a lightmap gets USE_GI_PROBES alone; one with a lightmap and
	// captures gets USE_LIGHTMAP alone.
	const bool gi = instance->gi_probe_instances.size() > 0;
	const bool lightmap = instance->lightmap.is_valid() && !gi;
	program._set_conditional(SS::USE_GI_PROBES, gi);
	program._set_conditional(SS::USE_LIGHTMAP, lightmap);
	program._set_conditional(SS::USE_LIGHTMAP_CAPTURE, instance->lightmap_capture_data.size() > 0 && !gi && !lightmap);
	program._set_conditional(SS::SHADELESS, false);
	program._set_conditional(SS::USE_FORWARD_LIGHTING, !p_directional_add);
	program._set_conditional(SS::USE_VERTEX_LIGHTING, p_element->sort_key & RL::RL_KEY_VERTEX_LIT);
	// The directional flags start cleared and are raised again below only as far as this light
	// needs them, so nothing carries over from an element lit with split shadows.
	program._set_conditional(SS::USE_LIGHT_DIRECTIONAL, false);
	program._set_conditional(SS::LIGHT_DIRECTIONAL_SHADOW, false);
	program._set_conditional(SS::LIGHT_USE_PSSM4, false);
	program._set_conditional(SS::LIGHT_USE_PSSM2, false);
	program._set_conditional(SS::LIGHT_USE_PSSM_BLEND, false);
	// Modes 1 and 2 each have a flag of their own; with any other filter mode both stay off.
	program._set_conditional(SS::SHADOW_MODE_PCF_5, shadow_filter_mode == 1);
	program._set_conditional(SS::SHADOW_MODE_PCF_13, shadow_filter_mode == 2);
	program._set_conditional(SS::USE_RADIANCE_MAP, p_radiance);
	program._set_conditional(SS::USE_CONTACT_SHADOWS, state.used_contact_shadows);
	// In the additive pass the directional light is the very thing being drawn, so it is on
	// whatever the key says. In the forward pass it needs a current directional light and an
	// element not marked as exempt from it.
	if (p_directional_add || (directional_light && !(p_element->sort_key & RL::RL_KEY_NO_DIRECTIONAL))) {
		program._set_conditional(SS::USE_LIGHT_DIRECTIONAL, true);
		// The null check matters because the additive case enters this block without testing
		// directional_light here.
		const S::Light *light = directional_light ? directional_light->light_record : nullptr;
		if (p_directional_shadows && light && light->shadow) {
			program._set_conditional(SS::LIGHT_DIRECTIONAL_SHADOW, true);
			// Only the two split modes raise a PSSM flag. Any other shadow mode keeps
			// LIGHT_DIRECTIONAL_SHADOW alone, and blending between splits is set only where there
			// are splits to blend.
			if (light->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
				program._set_conditional(SS::LIGHT_USE_PSSM2, true);
				program._set_conditional(SS::LIGHT_USE_PSSM_BLEND, light->directional_blend_splits);
			} else if (light->directional_shadow_mode == RedoruRezize::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
				program._set_conditional(SS::LIGHT_USE_PSSM4, true);
				program._set_conditional(SS::LIGHT_USE_PSSM_BLEND, light->directional_blend_splits);
			}
		}
	}
}

// Sets the equation and the factors only; switching GL_BLEND on or off is left to the caller of
// the list. The caller also remembers the mode, so this runs only when the mode changes.
void RasterizerSceneGLES3::_render_list_set_blend(int p_mode, bool p_alpha_pass) {
	const GLFunctions &gl = GLLoader::gl;
	const S::RenderTarget *rt = storage->frame.current_rt;
	const bool transparent = rt && rt->flags[RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT];
	switch (p_mode) {
		case S::SPATIAL_BLEND_MIX:
			gl.BlendEquation(GL_FUNC_ADD);
			if (transparent) {
				// In a transparent target the alpha is kept as coverage. Alpha 0.5 drawn over 0.5
				// gives 0.5 + 0.5 * 0.5 = 0.75; with the plain factors below it would give 0.5 *
				// 0.5 + 0.5 * 0.5 = 0.5, and the result would be too see-through.
				gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			} else {
				gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			}
			break;
		case S::SPATIAL_BLEND_ADD:
			gl.BlendEquation(GL_FUNC_ADD);
			// The additive directional pass over opaque elements ends up here too, without
			// p_alpha_pass. Its light is then added in full, not scaled by the alpha the shader
			// wrote.
			gl.BlendFunc(p_alpha_pass ? GL_SRC_ALPHA : GL_ONE, GL_ONE);
			break;
		case S::SPATIAL_BLEND_SUB:
			// The reversed equation takes the source from what is there: a target of 0.8 and a
			// source of 0.6 with alpha 0.5 leave 0.8 - 0.3 = 0.5.
			gl.BlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			gl.BlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case S::SPATIAL_BLEND_MUL:
			gl_blend_multiply(transparent);
			break;
		default:
			break;
	}
}

// Brings GL to the state of one material: depth state, program variant, uniform buffer, textures.
// The conditionals must be final before the call, as the bind inside picks the variant from them.
// Returns whether the bound program differs from the one before.
bool RasterizerSceneGLES3::_render_list_set_material(S::Material *p_material, const RL::Element *p_element, bool p_alpha_pass) {
	const GLFunctions &gl = GLLoader::gl;
	const S::Shader *shader = p_material->shader;
	const S::Shader::Spatial &sp = shader->spatial;
	storage->info.current_counts.material_changes++;
	if (p_material->line_width != state.current_line_width) {
		state.current_line_width = p_material->line_width;
	}
	const bool depth_test = !sp.no_depth_test;
	if (depth_test != state.current_depth_test) {
		gl_set_capability(GL_DEPTH_TEST, depth_test);
		state.current_depth_test = depth_test;
	}
	// Compared by mode, so the depth mask is touched only when the mode changes. _render_list
	// resets the tracker to -1 first, which makes the first material set the mask whatever an
	// earlier pass left.
	if (sp.depth_draw_mode != state.current_depth_draw) {
		switch (sp.depth_draw_mode) {
			case S::DEPTH_DRAW_OPAQUE:
				// Opaque elements write depth and blended ones do not; the same mode therefore
				// means opposite masks in the two passes. This works because p_alpha_pass is fixed
				// for a whole list.
				gl.DepthMask(!p_alpha_pass);
				break;
			case S::DEPTH_DRAW_ALWAYS:
				gl.DepthMask(GL_TRUE);
				if (p_alpha_pass) {
					// Transparent depth now differs from any copy taken before.
					state.prepared_depth_texture = false;
				}
				break;
			case S::DEPTH_DRAW_NEVER:
				gl.DepthMask(GL_FALSE);
				break;
			case S::DEPTH_DRAW_ALPHA_PREPASS:
				gl.DepthMask(bool(p_element->sort_key & RL::RL_KEY_ALPHA_PREPASS));
				if (p_alpha_pass && !state.used_depth_prepass) {
					state.prepared_depth_texture = false;
				}
				break;
			default:
				break;
		}
		state.current_depth_draw = sp.depth_draw_mode;
	}

	SS &program = state.scene_program;
	// Read before the custom code is selected, so that the comparison below sees a change from the
	// conditionals as well as one from the shader code.
	const GLuint before = program.get_program();
	program.select_custom_code(shader->code_id);
	program.bind();
	const bool changed = program.get_program() != before;
	if (p_material->uniform_buffer) {
		gl.BindBufferBase(GL_UNIFORM_BUFFER, 1, p_material->uniform_buffer);
	}

	state.current_main_tex = 0;
	for (int i = 0; i < p_material->textures.size(); i++) {
		gl.ActiveTexture(GL_TEXTURE0 + i);
		// A slot with no texture, or whose handle resolves to nothing, falls through to a default.
		// The unit is never skipped: it would otherwise still hold the texture of the material
		// before.
		S::Texture *texture = p_material->textures[i].is_valid() ? storage->texture_resolve_for_drawing(p_material->textures[i]) : nullptr;
		// The hint and type lists may be shorter than the texture list, so both are read with a
		// bound and a default.
		const ShaderLanguage::ShaderNode::Uniform::Hint hint = i < shader->texture_hints.size() ? shader->texture_hints[i] : ShaderLanguage::ShaderNode::Uniform::HINT_NONE;
		GLuint id = 0;
		if (texture) {
			if (texture->render_target) {
				// Marks the render target as read this frame, since drawing from its texture is a
				// use of it.
				texture->render_target->used_in_frame = true;
			}
			id = texture->tex_id;
			gl.BindTexture(texture->target, id);
			scene_texture_decode_for_hint(storage, texture, hint);
		} else {
			// The default has to match the sampler's dimension, because a 2D texture bound for a
			// 3D or array sampler would not be seen by it. For 2D the hint chooses which default;
			// arrays and 3D samplers get a white one.
			const ShaderLanguage::DataType type = i < shader->texture_types.size() ? shader->texture_types[i] : ShaderLanguage::TYPE_SAMPLER2D;
			switch (type) {
				case ShaderLanguage::TYPE_SAMPLER2D:
				case ShaderLanguage::TYPE_ISAMPLER2D:
				case ShaderLanguage::TYPE_USAMPLER2D:
					id = storage->resources.hint_texture(hint);
					gl.BindTexture(GL_TEXTURE_2D, id);
					break;
				case ShaderLanguage::TYPE_SAMPLER2DARRAY:
				case ShaderLanguage::TYPE_ISAMPLER2DARRAY:
				case ShaderLanguage::TYPE_USAMPLER2DARRAY:
					id = storage->resources.white_tex_array;
					gl.BindTexture(GL_TEXTURE_2D_ARRAY, id);
					break;
				case ShaderLanguage::TYPE_SAMPLER3D:
				case ShaderLanguage::TYPE_ISAMPLER3D:
				case ShaderLanguage::TYPE_USAMPLER3D:
					id = storage->resources.white_tex_3d;
					gl.BindTexture(GL_TEXTURE_3D, id);
					break;
				default:
					gl.BindTexture(GL_TEXTURE_2D, 0);
					break;
			}
		}
		// Unit 0 is remembered because a chunk of immediate geometry may put its own texture
		// there; _render_list_draw puts this one back afterwards. A material without textures
		// leaves 0.
		if (i == 0) {
			state.current_main_tex = id;
		}
	}
	if (changed) {
		storage->info.current_counts.shader_changes++;
	}
	return changed;
}

// Fills r_lists for one element and makes no GL call; _render_list_set_lights uploads the result.
// The counts are cleared first because the caller reuses one struct for the whole list.
void RasterizerSceneGLES3::_render_list_gather_lights(const RL::Element *p_element, ForwardLists &r_lists) const {
	const InstanceBase *instance = p_element->instance;
	// The limit applies to each kind separately: with a limit of 8, an element can take 8 omni, 8
	// spot and 8 reflection entries. Later ones are dropped in the order the instance holds them,
	// not by distance.
	const int max_lights = MIN(16, state.forward_light_limit);
	r_lists.omni_count = 0;
	r_lists.spot_count = 0;
	r_lists.reflection_count = 0;

	// Forward lights: indices into this frame's light arrays, for the lights
	// visible this pass that reach the instance's layers.
	for (int i = 0; i < instance->light_instances.size(); i++) {
		const LightInstance *li = light_instance_owner.get_or_null(instance->light_instances[i]);
		// light_index is meaningful only for a light placed in the arrays during this pass. A
		// light last seen in another pass has an old index, which would now point at some other
		// light.
		if (!li || li->last_pass != render_pass || !li->light_record) {
			continue;
		}
		const S::Light *light = li->light_record;
		// Such a light is already part of the instance's baked light; adding it again would count
		// it twice.
		if (instance->uses_baked_light && light->bake_mode == RedoruRezize::LIGHT_BAKE_ALL) {
			continue;
		}
		if (!(light->cull_mask & instance->layer_mask)) {
			continue;
		}
		if (light->type == RedoruRezize::LIGHT_OMNI && r_lists.omni_count < max_lights) {
			r_lists.omni[r_lists.omni_count++] = li->light_index;
		} else if (light->type == RedoruRezize::LIGHT_SPOT && r_lists.spot_count < max_lights) {
			r_lists.spot[r_lists.spot_count++] = li->light_index;
		}
	}

	for (int i = 0; i < instance->reflection_probe_instances.size() && r_lists.reflection_count < max_lights; i++) {
		const ReflectionProbeInstance *rpi = reflection_probe_instance_owner.get_or_null(instance->reflection_probe_instances[i]);
		// The same rule as for lights: reflection_index belongs to the pass that assigned it.
		if (rpi && rpi->last_pass == render_pass) {
			r_lists.reflections[r_lists.reflection_count++] = rpi->reflection_index;
		}
	}
}

// Uploads the light lists, then the one source of baked light the instance uses. The program must
// be bound, since uniforms go to the program in use; the caller checks this first.
void RasterizerSceneGLES3::_render_list_set_lights(const RL::Element *p_element, const ForwardLists &p_lists, const Transform &p_view_transform) {
	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	const InstanceBase *instance = p_element->instance;

	// Each count is sent even when it is zero. Uniforms keep their value in the program, so
	// leaving it out would light this element with the count of the one before. Only the index
	// arrays can be left alone at zero.
	program.set_uniform(SS::OMNI_LIGHT_COUNT, p_lists.omni_count);
	if (p_lists.omni_count) {
		gl.Uniform1iv(program._get_uniform(SS::OMNI_LIGHT_INDICES), p_lists.omni_count, p_lists.omni);
	}
	program.set_uniform(SS::SPOT_LIGHT_COUNT, p_lists.spot_count);
	if (p_lists.spot_count) {
		gl.Uniform1iv(program._get_uniform(SS::SPOT_LIGHT_INDICES), p_lists.spot_count, p_lists.spot);
	}
	program.set_uniform(SS::REFLECTION_COUNT, p_lists.reflection_count);
	if (p_lists.reflection_count) {
		gl.Uniform1iv(program._get_uniform(SS::REFLECTION_INDICES), p_lists.reflection_count, p_lists.reflections);
	}

	const int units = storage->config.max_texture_image_units;
	if (instance->gi_probe_instances.size()) {
		// The probe's biases count only for instances that take part in baking; for the others
		// both are multiplied to zero.
		const float bias_scale = instance->uses_baked_light ? 1.0f : 0.0f;
		struct Slot {
			int unit;
			SS::Uniforms xform, bounds, multiplier, bias, normal_bias, blend_ambient, cell_size;
		};
		// Two probes fit, each with its own texture unit and set of uniforms. With 16 units they
		// take units 7 and 6, counted from the top to stay clear of the material's textures, which
		// count up from 0.
		const Slot slots[2] = {
			{ units - 9, SS::GI_PROBE_XFORM1, SS::GI_PROBE_BOUNDS1, SS::GI_PROBE_MULTIPLIER1, SS::GI_PROBE_BIAS1, SS::GI_PROBE_NORMAL_BIAS1, SS::GI_PROBE_BLEND_AMBIENT1, SS::GI_PROBE_CELL_SIZE1 },
			{ units - 10, SS::GI_PROBE_XFORM2, SS::GI_PROBE_BOUNDS2, SS::GI_PROBE_MULTIPLIER2, SS::GI_PROBE_BIAS2, SS::GI_PROBE_NORMAL_BIAS2, SS::GI_PROBE_BLEND_AMBIENT2, SS::GI_PROBE_CELL_SIZE2 },
		};
		const int probes = MIN(2, instance->gi_probe_instances.size());
		for (int i = 0; i < probes; i++) {
			const GIProbeInstance *gipi = gi_probe_instance_owner.get_or_null(instance->gi_probe_instances[i]);
			if (!gipi) {
				continue;
			}
			const Slot &slot = slots[i];
			gl.ActiveTexture(GL_TEXTURE0 + slot.unit);
			gl.BindTexture(GL_TEXTURE_3D, gipi->tex_cache);
			// The right-hand transform applies first: a point in view space goes to world space
			// and from there into the probe's data space. That spares the program a step through
			// world space.
			program.set_uniform(slot.xform, gipi->transform_to_data * p_view_transform);
			program.set_uniform(slot.bounds, gipi->bounds);
			const S::GIProbe *probe = gipi->probe;
			// The instance may hold no probe record. A multiplier of zero then stands in for its
			// energy, while the texture and bounds are still set.
			program.set_uniform(slot.multiplier, probe ? probe->dynamic_range * probe->energy : 0.0f);
			program.set_uniform(slot.bias, probe ? probe->bias * bias_scale : 0.0f);
			program.set_uniform(slot.normal_bias, probe ? probe->normal_bias * bias_scale : 0.0f);
			program.set_uniform(slot.blend_ambient, probe ? !probe->interior : false);
			program.set_uniform(slot.cell_size, gipi->cell_size_cache);
		}
		program.set_uniform(SS::GI_PROBE2_ENABLED, probes > 1);
	} else if (instance->lightmap_capture_data.size()) {
		// The array starts as zeros and all 12 entries are sent, so an instance with fewer
		// captures reads black for the rest, not the values of an earlier element.
		GLfloat captures[12 * 4] = {};
		for (int i = 0; i < 12 && i < instance->lightmap_capture_data.size(); i++) {
			const Color &c = instance->lightmap_capture_data[i];
			captures[i * 4 + 0] = c.r;
			captures[i * 4 + 1] = c.g;
			captures[i * 4 + 2] = c.b;
			captures[i * 4 + 3] = c.a;
		}
		gl.Uniform4fv(program._get_uniform(SS::LIGHTMAP_CAPTURES), 12, captures);
		program.set_uniform(SS::LIGHTMAP_CAPTURE_SKY, false);
	} else if (instance->lightmap.is_valid() && instance->lightmap_capture) {
		const S::LightmapCapture *capture = storage->lightmap_capture_owner.get_or_null(instance->lightmap_capture->base);
		if (capture) {
			// The same unit as the first probe. The two cannot clash, as this branch is reached
			// only by an instance without probes.
			gl.ActiveTexture(GL_TEXTURE0 + units - 9);
			gl.BindTexture(GL_TEXTURE_2D, storage->texture_bind_id(instance->lightmap));
			program.set_uniform(SS::LIGHTMAP_ENERGY, capture->energy);
		}
	}
}

// Binds the vertex data for an element. The caller skips this while owner, geometry and base type
// stay the same, so whatever is bound here must hold for the following draws. Immediate geometry
// takes the default branch: its buffer is filled and bound while drawing.
void RasterizerSceneGLES3::_render_list_set_geometry(const RL::Element *p_element, const Transform &p_view_transform) {
	const GLFunctions &gl = GLLoader::gl;
	storage->info.current_counts.surface_changes++;
	switch (p_element->instance->base_type) {
		case RedoruRezize::INSTANCE_MESH: {
			S::Surface *surface = static_cast<S::Surface *>(p_element->geometry);
			const InstanceBase *instance = p_element->instance;
			// Morphing needs a value for every blend shape. With fewer values, or when the morph
			// step reports failure, the plain vertex array is bound and the mesh is drawn in its
			// base shape.
			if (surface->blend_shapes.size() && instance->blend_values.size() >= int(surface->blend_shapes.size()) && storage->mesh_render_blend_shapes(surface, instance->blend_values.ptr())) {
				break; // the morphed vertices are bound
			}
			gl.BindVertexArray(surface->vertex_array);
		} break;
		case RedoruRezize::INSTANCE_MULTIMESH: {
			S::Surface *surface = static_cast<S::Surface *>(p_element->geometry);
			const S::MultiMesh *multi_mesh = static_cast<const S::MultiMesh *>(p_element->owner);
			gl.BindVertexArray(surface->instancing_vertex_array);
			// The surface's vertex array is shared by every multimesh that draws this surface, so
			// the instance attributes are pointed anew at this one's buffer each time.
			gl.BindBuffer(GL_ARRAY_BUFFER, multi_mesh->buffer);
			// stride() counts in units of four bytes. The offsets below must follow the layout it
			// describes: transform rows, colour, custom data. A 3D transform with 8-bit colour
			// puts the rows at 0, 16 and 32, the colour at 48 and custom data at 52.
			const GLsizei stride = GLsizei(multi_mesh->stride() * 4);
			gl.EnableVertexAttribArray(8);
			gl.VertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
			gl.VertexAttribDivisor(8, 1);
			gl.EnableVertexAttribArray(9);
			gl.VertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, (const void *)uintptr_t(16));
			gl.VertexAttribDivisor(9, 1);
			uint32_t color_offset = 32;
			if (multi_mesh->transform_format != RedoruRezize::MULTIMESH_TRANSFORM_2D) { // as laid out
				gl.EnableVertexAttribArray(10);
				gl.VertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, (const void *)uintptr_t(32));
				gl.VertexAttribDivisor(10, 1);
				color_offset = 48;
			} else {
				// A 2D transform stores two rows; the third is the constant (0, 0, 1, 0), which
				// keeps z unchanged. The array must be disabled for the constant to be read, as
				// the multimesh before may have enabled it on this same vertex array.
				gl.DisableVertexAttribArray(10);
				gl.VertexAttrib4f(10, 0, 0, 1, 0);
			}
			uint32_t custom_offset = color_offset;
			if (multi_mesh->color_format == RedoruRezize::MULTIMESH_COLOR_8BIT) {
				gl.EnableVertexAttribArray(11);
				gl.VertexAttribPointer(11, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (const void *)uintptr_t(color_offset));
				gl.VertexAttribDivisor(11, 1);
				custom_offset += 4;
			} else if (multi_mesh->color_format == RedoruRezize::MULTIMESH_COLOR_FLOAT) {
				gl.EnableVertexAttribArray(11);
				gl.VertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride, (const void *)uintptr_t(color_offset));
				gl.VertexAttribDivisor(11, 1);
				custom_offset += 16;
			} else {
				// No stored colour means white, so multiplying by it changes nothing. The constant
				// is context state, not part of the vertex array, and is therefore set again here.
				gl.DisableVertexAttribArray(11);
				gl.VertexAttrib4f(11, 1, 1, 1, 1);
			}
			if (multi_mesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_8BIT) {
				gl.EnableVertexAttribArray(12);
				gl.VertexAttribPointer(12, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, (const void *)uintptr_t(custom_offset));
				gl.VertexAttribDivisor(12, 1);
			} else if (multi_mesh->custom_data_format == RedoruRezize::MULTIMESH_CUSTOM_DATA_FLOAT) {
				gl.EnableVertexAttribArray(12);
				gl.VertexAttribPointer(12, 4, GL_FLOAT, GL_FALSE, stride, (const void *)uintptr_t(custom_offset));
				gl.VertexAttribDivisor(12, 1);
			} else {
				gl.DisableVertexAttribArray(12);
				gl.VertexAttrib4f(12, 1, 1, 1, 1);
			}
		} break;
		case RedoruRezize::INSTANCE_PARTICLES:
			_render_list_set_particles(p_element, p_view_transform);
			break;
		default:
			break;
	}
}

// Chooses the buffer to draw from and points the attributes at it, except in lifetime order, where
// _render_list_draw_particles does so for each of its two ranges.
void RasterizerSceneGLES3::_render_list_set_particles(const RL::Element *p_element, const Transform &p_view_transform) {
	const GLFunctions &gl = GLLoader::gl;
	const S::Surface *surface = static_cast<const S::Surface *>(p_element->geometry);
	const S::Particles *particles = static_cast<const S::Particles *>(p_element->owner);
	GLuint buffer = particles->buffers[0];
	// Depth order needs the history copy and a valid older state in it. Until there is one, the
	// current buffer is drawn in the order it is stored.
	if (particles->draw_order == RedoruRezize::PARTICLES_DRAW_ORDER_VIEW_DEPTH && particles->histories_enabled && particles->history_valid[1] && particles->amount > 0) {
		// The state of the update before the last is sorted where it lies;
		// the next update overwrites it anyway.
		buffer = particles->history_buffers[1];
		gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
		void *mapped = gl.MapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(particles->amount) * GLsizeiptr(sizeof(RasterizerGLES3Particle)), GL_MAP_READ_BIT | GL_MAP_WRITE_BIT);
		// If mapping fails, the sort is skipped and the history buffer is drawn in its stored
		// order.
		if (mapped) {
			SortArray<RasterizerGLES3Particle, RasterizerGLES3ParticleSort> sorter;
			Vector3 z_dir = p_view_transform.basis.get_axis(2);
			if (particles->use_local_coordinates) {
				z_dir = p_element->instance->transform.basis.inverse().xform(z_dir);
			}
			sorter.compare.z_dir = z_dir.normalized();
			sorter.sort(static_cast<RasterizerGLES3Particle *>(mapped), particles->amount);
			// GL may not draw from a buffer that is still mapped, so this has to come before the
			// draw.
			gl.UnmapBuffer(GL_ARRAY_BUFFER);
		}
	}
	gl.BindVertexArray(surface->instancing_vertex_array);
	gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
	if (particles->draw_order != RedoruRezize::PARTICLES_DRAW_ORDER_LIFETIME) {
		scene_point_particle_attributes(0);
	}
}

// Issues the draw for an element whose material, geometry and uniforms are set. Returns true if
// something was drawn, and false for an empty, unknown or unfinished one.
bool RasterizerSceneGLES3::_render_list_draw(const RL::Element *p_element) {
	const GLFunctions &gl = GLLoader::gl;
	switch (p_element->instance->base_type) {
		case RedoruRezize::INSTANCE_PARTICLES:
			return _render_list_draw_particles(p_element);
		case RedoruRezize::INSTANCE_MESH:
		case RedoruRezize::INSTANCE_MULTIMESH: {
			const S::Surface *s = static_cast<const S::Surface *>(p_element->geometry);
			// The primitive is an index into gl_primitive_modes below, so an unknown value has to
			// stop here.
			if (!gl_primitive_known(s->primitive)) {
				return false;
			}
			const GLenum mode = gl_primitive_modes[s->primitive];
			int amount = 1;
			if (p_element->instance->base_type == RedoruRezize::INSTANCE_MULTIMESH) {
				const S::MultiMesh *multi_mesh = static_cast<const S::MultiMesh *>(p_element->owner);
				// The count shown is capped by the count stored. With 100 stored, 30 visible draws
				// 30 and 500 visible draws 100; -1 passes through the minimum and becomes 100
				// below.
				amount = MIN(multi_mesh->size, multi_mesh->visible_instances);
				if (amount == -1) {
					amount = multi_mesh->size; // -1: all of them
				}
				// A negative count is stored as given: it draws nothing, and
				// counts no vertices (times a negative amount they wrapped).
				if (amount <= 0) {
					return false;
				}
			}
			// The type follows the vertex count, not the index count: 65535 vertices use 16-bit
			// indices and 65536 use 32-bit ones. The index buffer must have been filled by the
			// same rule.
			const GLenum index_type = s->array_len > 65535 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
			if (p_element->instance->base_type != RedoruRezize::INSTANCE_MULTIMESH) {
				if (s->index_array_len > 0) {
					gl.DrawElements(mode, s->index_array_len, index_type, nullptr);
				} else {
					gl.DrawArrays(mode, 0, s->array_len);
				}
			} else if (s->index_array_len > 0) {
				gl.DrawElementsInstanced(mode, s->index_array_len, index_type, nullptr, amount);
			} else {
				gl.DrawArraysInstanced(mode, 0, s->array_len, amount);
			}
			// Indexed surfaces count their indices, others their vertices, for each instance: 36
			// indices drawn 30 times add 1080.
			storage->info.current_counts.vertices += uint32_t(s->index_array_len > 0 ? s->index_array_len : s->array_len) * uint32_t(amount);
			return true;
		}
		case RedoruRezize::INSTANCE_IMMEDIATE: {
			const S::Immediate *im = static_cast<const S::Immediate *>(p_element->geometry);
			// Its chunks are still being added, so there is no finished geometry to draw yet.
			if (im->building) {
				return false;
			}
			bool drew = false;
			// The attribute pointers set below refer to this buffer, which all chunks share in
			// turn; each chunk is uploaded and drawn before the next one overwrites it.
			gl.BindBuffer(GL_ARRAY_BUFFER, state.immediate_buffer);
			gl.BindVertexArray(state.immediate_vertex_array);
			bool restore_tex = false;
			for (const List<S::Immediate::Chunk>::Element *e = im->chunks.front(); e; e = e->next()) {
				const S::Immediate::Chunk &c = e->get();
				if (c.vertices.empty()) {
					continue;
				}
				if (!gl_primitive_known(c.primitive)) {
					continue;
				}
				const int vertices = c.vertices.size();
				// Each array gets room for every vertex, as the attribute
				// reads that many even where the array started late (a
				// colour first given after some vertices).
				const int components = 3 + (c.normals.size() ? 3 : 0) + (c.tangents.size() ? 4 : 0) + (c.colors.size() ? 4 : 0) + (c.uvs.size() ? 2 : 0) + (c.uvs2.size() ? 2 : 0);
				const GLsizeiptr needed = GLsizeiptr(vertices) * components * GLsizeiptr(sizeof(float));
				if (needed > state.immediate_buffer_size) {
					ERR_PRINT_ONCE(vformat("An immediate geometry chunk of %d vertices needs %d bytes, more than the immediate buffer holds (rendering/limits/buffers/immediate_buffer_size_kb); it is not drawn.", vertices, int64_t(needed)));
					continue;
				}
				storage->info.current_counts.vertices += uint32_t(vertices);
				S::Texture *texture = c.texture.is_valid() ? storage->texture_resolve_for_drawing(c.texture) : nullptr;
				if (texture && texture->render_target) {
					texture->render_target->used_in_frame = true;
				}
				gl_bind_chunk_texture(texture != nullptr, texture ? texture->target : GL_TEXTURE_2D, texture ? texture->tex_id : 0, state.current_main_tex, restore_tex);
				// Each array after the other from offset 0, tightly packed,
				// one entry per vertex: an array that started late is
				// spread over all of them (Chunk::attribute_over_vertices),
				// not uploaded short, where its last vertices would read
				// the bytes an earlier chunk left behind.
				GLintptr offset = 0;
				// Uploads one array at the running offset and moves the offset past it. Without
				// data the attribute is disabled, so a chunk does not read the array of the chunk
				// before, and false lets the caller supply a constant.
				auto put = [&](GLuint p_attrib, int p_components, const float *p_data, int p_count) {
					const float *data = S::Immediate::Chunk::attribute_over_vertices(p_data, p_count, p_components, vertices, state.immediate_scratch);
					if (!data) {
						gl.DisableVertexAttribArray(p_attrib);
						return false;
					}
					const GLsizeiptr size = GLsizeiptr(vertices) * p_components * GLsizeiptr(sizeof(float));
					gl.BufferSubData(GL_ARRAY_BUFFER, offset, size, data);
					gl.EnableVertexAttribArray(p_attrib);
					gl.VertexAttribPointer(p_attrib, p_components, GL_FLOAT, GL_FALSE, p_components * sizeof(float), (const void *)offset);
					offset += size;
					return true;
				};
				put(1, 3, c.normals.empty() ? nullptr : &c.normals[0].x, c.normals.size());
				put(2, 4, c.tangents.empty() ? nullptr : &c.tangents[0].normal.x, c.tangents.size());
				if (!put(3, 4, c.colors.empty() ? nullptr : &c.colors[0].r, c.colors.size())) {
					gl.VertexAttrib4f(3, 1, 1, 1, 1);
				}
				put(4, 2, c.uvs.empty() ? nullptr : &c.uvs[0].x, c.uvs.size());
				put(5, 2, c.uvs2.empty() ? nullptr : &c.uvs2[0].x, c.uvs2.size());
				put(0, 3, &c.vertices[0].x, vertices);
				gl.DrawArrays(gl_primitive_modes[c.primitive], 0, vertices);
				drew = true;
			}
			// The next element may share this material and so skip _render_list_set_material; it
			// expects the material's own texture on unit 0.
			if (restore_tex) {
				gl.ActiveTexture(GL_TEXTURE0);
				gl.BindTexture(GL_TEXTURE_2D, state.current_main_tex);
			}
			return drew;
		}
		default:
			return false;
	}
}

// Draws all particles at once, or in lifetime order in two ranges. It relies on _render_list
// having set WORLD_TRANSFORM before the call: for particles in world space that value is replaced
// here.
bool RasterizerSceneGLES3::_render_list_draw_particles(const RL::Element *p_element) {
	const GLFunctions &gl = GLLoader::gl;
	const S::Surface *s = static_cast<const S::Surface *>(p_element->geometry);
	const S::Particles *particles = static_cast<const S::Particles *>(p_element->owner);
	if (!particles->use_local_coordinates) {
		// The records already hold world transforms.
		state.scene_program.set_uniform(SS::WORLD_TRANSFORM, Transform());
	}
	const int amount = particles->amount;
	if (amount <= 0 || !gl_primitive_known(s->primitive)) {
		return false;
	}
	const GLenum mode = gl_primitive_modes[s->primitive];
	const GLenum index_type = s->array_len > 65535 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
	auto draw = [&](int p_instances) {
		if (s->index_array_len > 0) {
			gl.DrawElementsInstanced(mode, s->index_array_len, index_type, nullptr, p_instances);
		} else {
			gl.DrawArraysInstanced(mode, 0, s->array_len, p_instances);
		}
		storage->info.current_counts.vertices += uint32_t(s->index_array_len > 0 ? s->index_array_len : s->array_len) * uint32_t(p_instances);
	};
	if (particles->draw_order != RedoruRezize::PARTICLES_DRAW_ORDER_LIFETIME) {
		draw(amount);
		return true;
	}
	// The particles past the cycle's position started in the cycle before:
	// they are the oldest and go first, then those started since.
	// A speed scale of NaN or infinity leaves the phase NaN: such a cycle
	// has no position, and the cast below would be undefined.
	const double phase = std::isfinite(particles->phase) ? CLAMP(double(particles->phase), 0.0, 1.0) : 0.0;
	// Ten particles at phase 0.25 give a split of ceil(2.5) = 3: records 3 to 9 are drawn first,
	// then 0 to 2. Phase 0 gives 0 and phase 1 gives 10, so one of the two ranges is then empty
	// and skipped.
	const int split = int(std::ceil(double(amount) * phase));
	gl.BindBuffer(GL_ARRAY_BUFFER, particles->buffers[0]);
	if (amount - split > 0) {
		scene_point_particle_attributes(split);
		draw(amount - split);
	}
	if (split > 0) {
		scene_point_particle_attributes(0);
		draw(split);
	}
	return true;
}

// For each element the order is fixed: conditionals first, then the material, which binds the
// variant they select, then uniforms, geometry and culling, and last the draw. Anything that
// changes a conditional has to set rebind, or the draw would use the old variant.
void RasterizerSceneGLES3::_render_list(RL::Element **p_elements, int p_element_count, const Transform &p_view_transform, S::Sky *p_sky, bool p_reverse_cull, bool p_alpha_pass, bool p_depth_only, bool p_directional_add, bool p_directional_shadows) {
	const GLFunctions &gl = GLLoader::gl;
	SS &program = state.scene_program;
	const int units = storage->config.max_texture_image_units;

	// Uniform buffer binding points: 0 is the scene, 1 the material (set in
	// _render_list_set_material), 2 the radiance data.
	gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, state.scene_ubo);
	bool radiance = false;
	if (!p_depth_only && !p_directional_add) {
		gl.BindBufferBase(GL_UNIFORM_BUFFER, 2, state.radiance_ubo);
		if (p_sky) {
			// A sky whose radiance was never built (a panorama sky with no
			// panorama) binds no texture, which reads as black: the empty
			// sky lights nothing.
			// The sky's radiance was built in the layout the storage keeps
			// (a layer or a mip level per roughness step); the program
			// samples it as that kind of texture.
			gl.ActiveTexture(GL_TEXTURE0 + units - 2);
			gl.BindTexture(storage->config.use_texture_array_reflections ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D, p_sky->radiance);
			gl.ActiveTexture(GL_TEXTURE0 + units - 6);
			gl.BindTexture(GL_TEXTURE_2D, p_sky->irradiance);
			radiance = true;
		}
	}
	// Depth-only and additive passes arrive here with radiance false, so the sky's light is added
	// once, in the forward pass.
	program._set_conditional(SS::USE_RADIANCE_MAP, radiance);
	program._set_conditional(SS::USE_RADIANCE_MAP_ARRAY, radiance && storage->config.use_texture_array_reflections);

	// GL and its trackers are brought to the same known state together. Setting only one of them
	// would let a later comparison skip a call that is needed.
	state.cull_front = false;
	state.cull_disabled = false;
	gl.CullFace(GL_BACK);
	gl.Enable(GL_CULL_FACE);
	state.current_depth_test = true;
	gl.Enable(GL_DEPTH_TEST);
	program._set_conditional(SS::USE_SKELETON, false);
	state.current_blend_mode = -1;
	state.current_line_width = -1;
	state.current_depth_draw = -1;
	// A depth-only list never calls _render_list_set_lighting, so this stays on and its elements
	// use a variant without lighting.
	program._set_conditional(SS::SHADELESS, true);
	// The frame's draw-call figure counts the list's elements.
	storage->info.current_counts.draw_calls += uint32_t(p_element_count);

	// What the element before set; the first element sets everything.
	uint64_t prev_shading = ~uint64_t(0);
	int prev_blend = -1;
	bool prev_prepass = false;
	bool prev_instancing = false;
	const S::Skeleton *prev_skeleton = nullptr;
	const S::Material *prev_material = nullptr;
	const S::GeometryOwner *prev_owner = nullptr;
	const S::Geometry *prev_geometry = nullptr;
	int prev_base_type = -1;
	bool rebind = true;
	ForwardLists lists;

	for (int i = 0; i < p_element_count; i++) {
		RL::Element *e = p_elements[i];
		InstanceBase *instance = e->instance;
		uint64_t shading = (e->sort_key & SCENE_SHADING_MASK) >> RL::RL_KEY_SHADING_POS;

		if (!p_depth_only) {
			if (p_directional_add) {
				// The additive pass redraws only what the light can reach. The skip comes before
				// any tracker is written, so the next element still compares with the last one
				// that was not skipped.
				if ((e->sort_key & RL::RL_KEY_UNSHADED) || !scene_instance_reached_by(instance, directional_light)) {
					continue;
				}
				// Every element left in this pass takes the directional light, so the flag is
				// dropped from the value; otherwise elements that differ only in it would cause a
				// needless change of lighting.
				shading &= ~(RL::RL_KEY_NO_DIRECTIONAL >> RL::RL_KEY_SHADING_POS);
			}
			if (shading != prev_shading) {
				_render_list_set_lighting(e, shading, radiance, p_directional_add, p_directional_shadows);
				rebind = true;
			}
		}

		// A plain opaque list leaves the blend state alone. In the additive pass the mode is the
		// same for all elements, whatever their material asks for, so it is set once.
		if (p_alpha_pass || p_directional_add) {
			const int blend = p_directional_add ? int(S::SPATIAL_BLEND_ADD) : e->material->shader->spatial.blend_mode;
			if (blend != prev_blend) {
				_render_list_set_blend(blend, p_alpha_pass);
				prev_blend = blend;
			}
		}

		const bool prepass = e->sort_key & RL::RL_KEY_ALPHA_PREPASS;
		if (prepass != prev_prepass) {
			program._set_conditional(SS::USE_OPAQUE_PREPASS, prepass);
			rebind = true;
		}
		const bool instancing = instance->base_type == RedoruRezize::INSTANCE_MULTIMESH || instance->base_type == RedoruRezize::INSTANCE_PARTICLES;
		if (instancing != prev_instancing) {
			program._set_conditional(SS::USE_INSTANCING, instancing);
			rebind = true;
		}
		const S::Skeleton *skeleton = instance->skeleton.is_valid() ? storage->skeleton_owner.get_or_null(instance->skeleton) : nullptr;
		if (skeleton != prev_skeleton) {
			// Only a change between having a skeleton and having none needs another variant. From
			// one skeleton to another, the texture alone is replaced.
			if (!skeleton != !prev_skeleton) {
				program._set_conditional(SS::USE_SKELETON, skeleton != nullptr);
				rebind = true;
			}
			if (skeleton) {
				gl.ActiveTexture(GL_TEXTURE0 + units - 1);
				gl.BindTexture(GL_TEXTURE_2D, skeleton->texture);
			}
		}

		// The material is applied again even when it is the same one, if a conditional changed:
		// binding the new variant happens inside this call.
		if (e->material != prev_material || rebind) {
			_render_list_set_material(e->material, e, p_alpha_pass);
		}
		// A variant GL refused to build was reported once, when it was
		// built; there is no program to draw it with. Its uniforms would
		// each report the missing program again, element after element,
		// and a draw with no program in use gives undefined pixels. So the
		// element is skipped; the geometry bound stays the one the
		// trackers name, for the next element to compare with.
		if (program.is_bound()) {
			// Only the forward pass of a shaded element loops over lights.
			if (!(e->sort_key & RL::RL_KEY_UNSHADED) && !p_depth_only && !p_directional_add) {
				_render_list_gather_lights(e, lists);
				_render_list_set_lights(e, lists, p_view_transform);
			}
			if (e->owner != prev_owner || int(instance->base_type) != prev_base_type || e->geometry != prev_geometry) {
				_render_list_set_geometry(e, p_view_transform);
			}

			const bool cull_disabled = e->sort_key & RL::RL_KEY_NO_CULL;
			// A mirrored transform turns the winding around, and so does p_reverse_cull. One of
			// them alone culls front faces; both together cancel out and cull back faces.
			const bool cull_front = bool(e->sort_key & RL::RL_KEY_MIRRORED) != p_reverse_cull;
			gl_set_culling(cull_disabled, cull_front, state.cull_disabled, state.cull_front);

			program.set_uniform(SS::WORLD_TRANSFORM, instance->transform);
			_render_list_draw(e);

			prev_owner = e->owner;
			prev_geometry = e->geometry;
			prev_base_type = int(instance->base_type);
		}

		// These trackers move on even for an element that was skipped, as its conditionals,
		// material and skeleton were set all the same. Only the geometry trackers above wait for a
		// real bind.
		prev_shading = shading;
		prev_material = e->material;
		prev_skeleton = skeleton;
		prev_prepass = prepass;
		prev_instancing = instancing;
		rebind = false;
	}

	// Unbound so that later attribute or index buffer calls do not change the vertex array drawn
	// last.
	gl.BindVertexArray(0);
	for (SS::Conditionals c : scene_loop_conditionals) {
		program._set_conditional(c, false);
	}
}
