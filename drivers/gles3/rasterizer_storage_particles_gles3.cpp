// GPU particle systems of the GLES3 storage: their buffers, the per-frame
// update that steps each requested system through the particles program by
// transform feedback, the history copy for view-depth drawing and the
// bounds read back from the current state.

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "core/math/math_funcs.h"
#include "core/os/engine.h"
#include "drivers/gles3/material_uniforms_gles3.h"
#include "drivers/gles_common/storage_particles_records.h"
#include "servers/particles_steps.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Floats and bytes of one particle record.
const int PARTICLE_FLOATS = 24;
const int PARTICLE_BYTES = PARTICLE_FLOATS * 4;

void particles_setup_attributes() {
	const GLFunctions &gl = GLLoader::gl;
	for (int i = 0; i < 6; i++) {
		gl.VertexAttribPointer(GLuint(i), 4, GL_FLOAT, GL_FALSE, PARTICLE_BYTES, reinterpret_cast<const void *>(uintptr_t(i * 16)));
		gl.EnableVertexAttribArray(GLuint(i));
	}
}

} // namespace

#define PARTICLES_GET_OR_FAIL(m_var, m_rid) \
	Particles *m_var = particles_owner.get_or_null(m_rid); \
	ERR_FAIL_COND(!m_var)

RID RasterizerStorageGLES3::particles_create() {
	Particles *particles = particles_owner.create();
	const GLFunctions &gl = GLLoader::gl;
	gl.GenBuffers(2, particles->buffers);
	gl.GenVertexArrays(2, particles->vaos);
	return particles_owner.make_rid(particles);
}

#define PARTICLES_SET(m_name, m_type, m_field)                           \
	void RasterizerStorageGLES3::m_name(RID p_particles, m_type p_value) { \
		PARTICLES_GET_OR_FAIL(particles, p_particles);                     \
		particles->m_field = p_value;                                      \
	}

QV_PARTICLES_STORED_SETTINGS(PARTICLES_SET)

#undef PARTICLES_SET

void RasterizerStorageGLES3::_particles_allocate(GLuint p_buffer, GLuint p_vao, int p_amount, const void *p_data, GLenum p_usage) {
	const GLFunctions &gl = GLLoader::gl;
	gl.BindVertexArray(p_vao);
	gl.BindBuffer(GL_ARRAY_BUFFER, p_buffer);
	gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(p_amount) * PARTICLE_BYTES, p_data, p_usage);
	particles_setup_attributes();
}

void RasterizerStorageGLES3::particles_set_amount(RID p_particles, int p_amount) {
	PARTICLES_GET_OR_FAIL(particles, p_particles);
	// A negative count means no particles. Each buffer starts from 96
	// bytes of zeros a particle: past 2^31 bytes they are more than one of
	// the engine's arrays holds (its resize refuses them, and an upload of
	// the count's bytes from it would read past the block it kept).
	const int amount = MAX(p_amount, 0);
	ERR_FAIL_COND_MSG(amount > INT32_MAX / PARTICLE_BYTES, "Too many particles for one buffer.");
	particles->amount = amount;
	std::vector<float> zeros(size_t(amount) * PARTICLE_FLOATS, 0.0f);
	const void *data = amount ? zeros.data() : nullptr;
	for (int i = 0; i < 2; i++) {
		_particles_allocate(particles->buffers[i], particles->vaos[i], amount, data, GL_STATIC_DRAW);
	}
	if (particles->histories_enabled) {
		for (int i = 0; i < 2; i++) {
			_particles_allocate(particles->history_buffers[i], particles->history_vaos[i], amount, data, GL_DYNAMIC_COPY);
			particles->history_valid[i] = false;
		}
	}
	GLLoader::gl.BindVertexArray(0);
	GLLoader::gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	particles->clear = true;
	particles->phase = particles->prev_phase = 0;
	particles->prev_ticks = 0;
}

void RasterizerStorageGLES3::_particles_update_histories(Particles *p_particles) {
	const bool needed = p_particles->draw_order == RedoruRezize::PARTICLES_DRAW_ORDER_VIEW_DEPTH;
	if (needed == p_particles->histories_enabled) {
		return;
	}
	p_particles->histories_enabled = needed;
	const GLFunctions &gl = GLLoader::gl;
	if (!needed) {
		gl.DeleteBuffers(2, p_particles->history_buffers);
		gl.DeleteVertexArrays(2, p_particles->history_vaos);
		p_particles->history_buffers[0] = p_particles->history_buffers[1] = 0;
		p_particles->history_vaos[0] = p_particles->history_vaos[1] = 0;
	} else {
		gl.GenBuffers(2, p_particles->history_buffers);
		gl.GenVertexArrays(2, p_particles->history_vaos);
		for (int i = 0; i < 2; i++) {
			_particles_allocate(p_particles->history_buffers[i], p_particles->history_vaos[i], p_particles->amount, nullptr, GL_DYNAMIC_COPY);
			p_particles->history_valid[i] = false;
		}
		gl.BindVertexArray(0);
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	}
	p_particles->clear = true;
}

void RasterizerStorageGLES3::particles_set_custom_aabb(RID p_particles, const AABB &p_aabb) {
	PARTICLES_GET_OR_FAIL(particles, p_particles);
	particles->custom_aabb = p_aabb;
	_particles_update_histories(particles);
	particles->notify_instances_changed(true, false);
}

void RasterizerStorageGLES3::particles_set_draw_order(RID p_particles, RedoruRezize::ParticlesDrawOrder p_order) {
	PARTICLES_GET_OR_FAIL(particles, p_particles);
	particles->draw_order = p_order;
	_particles_update_histories(particles);
}

void RasterizerStorageGLES3::particles_set_draw_passes(RID p_particles, int p_passes) {
	PARTICLES_GET_OR_FAIL(particles, p_particles);
	// A negative count is refused by the resize, which says so; the
	// passes stay as they were.
	particles->draw_passes.resize(p_passes);
}

void RasterizerStorageGLES3::particles_set_draw_pass_mesh(RID p_particles, int p_pass, RID p_mesh) {
	PARTICLES_GET_OR_FAIL(particles, p_particles);
	ERR_FAIL_INDEX(p_pass, particles->draw_passes.size());
	particles->draw_passes.write[p_pass] = p_mesh;
}

RID RasterizerStorageGLES3::particles_get_draw_pass_mesh(RID p_particles, int p_pass) const {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, RID());
	ERR_FAIL_INDEX_V(p_pass, particles->draw_passes.size(), RID());
	return particles->draw_passes[p_pass];
}

int RasterizerStorageGLES3::particles_get_draw_passes(RID p_particles) const {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, 0);
	return particles->draw_passes.size();
}

void RasterizerStorageGLES3::particles_restart(RID p_particles) {
	PARTICLES_GET_OR_FAIL(particles, p_particles);
	particles->restart_request = true;
}

void RasterizerStorageGLES3::particles_request_process(RID p_particles) {
	PARTICLES_GET_OR_FAIL(particles, p_particles);
	if (!particles->update_item.in_list()) {
		particle_update_list.add(&particles->update_item);
	}
}

bool RasterizerStorageGLES3::particles_get_emitting(RID p_particles) {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, false);
	return particles->emitting;
}

bool RasterizerStorageGLES3::particles_is_inactive(RID p_particles) {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, false);
	return !particles->emitting && particles->inactive;
}

AABB RasterizerStorageGLES3::particles_get_aabb(RID p_particles) const {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, AABB());
	return particles->custom_aabb;
}

AABB RasterizerStorageGLES3::particles_get_current_aabb(RID p_particles) {
	const Particles *particles = particles_owner.get_or_null(p_particles);
	ERR_FAIL_COND_V(!particles, AABB());
	const GLFunctions &gl = GLLoader::gl;
	std::vector<float> data(size_t(particles->amount) * PARTICLE_FLOATS);
	gl.BindBuffer(GL_ARRAY_BUFFER, particles->buffers[0]);
	if (!data.empty()) {
		gl.GetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(data.size() * 4), data.data());
	}
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	const Transform inv = particles->emission_transform.affine_inverse();
	AABB aabb;
	for (int i = 0; i < particles->amount; i++) {
		const float *p = &data[size_t(i) * PARTICLE_FLOATS];
		Vector3 pos(p[15], p[19], p[23]);
		if (!particles->use_local_coordinates) {
			pos = inv.xform(pos);
		}
		if (i == 0) {
			aabb.position = pos;
		} else {
			aabb.expand_to(pos);
		}
	}
	float longest_axis = 0;
	for (int i = 0; i < particles->draw_passes.size(); i++) {
		if (particles->draw_passes[i].is_valid()) {
			const AABB maabb = mesh_get_aabb(particles->draw_passes[i], RID());
			longest_axis = MAX(maabb.get_longest_axis_size(), longest_axis);
		}
	}
	aabb.grow_by(longest_axis);
	return aabb;
}

// ---- the per-frame update ----

uint32_t RasterizerStorageGLES3::_particles_bind_material(RID p_material) {
	Material *material = material_owner.get_or_null(p_material);
	Shader *shader = material ? material->shader : nullptr;
	if (!shader || shader->mode != RedoruRezize::SHADER_PARTICLES) {
		return 0;
	}
	// The flush has run by now; a shader or material edited since is
	// brought up to date here, before its first step with the change.
	if (shader->dirty_item.in_list()) {
		_update_shader(shader);
	}
	if (material->dirty_item.in_list()) {
		_update_material(material);
	}
	// A shader whose last edit failed keeps its last good code under its
	// code id, and the material its values for that code: it runs on.
	if (!shader->code_id) {
		return 0;
	}
	const GLFunctions &gl = GLLoader::gl;
	if (material->uniform_buffer) {
		gl.BindBufferBase(GL_UNIFORM_BUFFER, 0, material->uniform_buffer);
	}
	for (uint32_t i = 0; i < shader->texture_count; i++) {
		gl.ActiveTexture(GL_TEXTURE0 + i);
		const RID rid = int(i) < material->textures.size() ? material->textures[i] : RID();
		const Texture *texture = rid.is_valid() ? texture_resolve(rid) : nullptr;
		if (texture && texture->active) {
			gl.BindTexture(texture->target, texture->tex_id);
		} else if (texture) {
			// A texture given no storage yet samples as GL's empty texture,
			// (0, 0, 0, 1), whatever the hint. Its own name is not bound for
			// that: bound now it would be made a 2D texture for good, and the
			// cube map or layered texture it is allocated as later would fail
			// to bind (GL_INVALID_OPERATION), its storage and data going to
			// whatever texture unit 0 had bound on that target. Name 0 holds
			// no image either and reads the same.
			gl.BindTexture(GL_TEXTURE_2D, 0);
		} else {
			const ShaderLanguage::ShaderNode::Uniform::Hint hint = int(i) < shader->texture_hints.size() ? shader->texture_hints[i] : ShaderLanguage::ShaderNode::Uniform::HINT_NONE;
			gl.BindTexture(GL_TEXTURE_2D, resources.hint_texture(hint));
		}
	}
	gl.ActiveTexture(GL_TEXTURE0);
	return shader->code_id;
}

void RasterizerStorageGLES3::_particles_process(Particles *p_particles, float p_delta) {
	typedef ParticlesShaderGLES3 P;
	ParticlesShaderGLES3 &program = shaders.particles;
	const GLFunctions &gl = GLLoader::gl;
	const float new_phase = std::fmod(p_delta / p_particles->lifetime * p_particles->speed_scale + p_particles->phase, 1.0f);
	if (p_particles->clear) {
		p_particles->cycle = 0;
		p_particles->random_seed = Math::rand();
	} else if (new_phase < p_particles->phase) {
		if (p_particles->one_shot) {
			p_particles->emitting = false;
			program.set_uniform(P::EMITTING, false);
		}
		p_particles->cycle++;
	}
	program.set_uniform(P::SYSTEM_PHASE, new_phase);
	program.set_uniform(P::PREV_SYSTEM_PHASE, p_particles->phase);
	p_particles->phase = new_phase;
	program.set_uniform(P::DELTA, p_delta * p_particles->speed_scale);
	program.set_uniform(P::CLEAR, p_particles->clear);
	program.set_uniform(P::RANDOM_SEED, p_particles->random_seed);
	program.set_uniform(P::EMISSION_TRANSFORM, p_particles->use_local_coordinates ? Transform() : p_particles->emission_transform);
	program.set_uniform(P::CYCLE, p_particles->cycle);
	p_particles->clear = false;
	if (!p_particles->amount) {
		// The cycle runs on; there is nothing to capture.
		return;
	}

	gl.BindVertexArray(p_particles->vaos[0]);
	gl.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, p_particles->buffers[1]);
	gl.BeginTransformFeedback(GL_POINTS);
	gl.DrawArrays(GL_POINTS, 0, p_particles->amount);
	gl.EndTransformFeedback();
	SWAP(p_particles->buffers[0], p_particles->buffers[1]);
	SWAP(p_particles->vaos[0], p_particles->vaos[1]);
	gl.BindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
	gl.BindVertexArray(0);
}

void RasterizerStorageGLES3::_particles_update_one(Particles *p) {
	typedef ParticlesShaderGLES3 P;
	particle_update_list.remove(&p->update_item);
	if (p->restart_request) {
		p->clear = true;
		p->phase = p->prev_phase = 0;
		p->prev_ticks = 0;
		p->history_valid[0] = p->history_valid[1] = false;
		p->restart_request = false;
	}
	if (p->inactive && !p->emitting) {
		return;
	}
	if (p->emitting) {
		if (p->inactive) {
			// Waking up starts from scratch.
			p->clear = true;
			p->phase = p->prev_phase = 0;
			p->prev_ticks = 0;
			p->history_valid[0] = p->history_valid[1] = false;
		}
		p->inactive = false;
		p->inactive_time = 0;
	} else {
		p->inactive_time += p->speed_scale * frame.delta;
		if (double(p->inactive_time) > double(p->lifetime) * 1.2) {
			p->inactive = true;
			return;
		}
	}
	if (p->lifetime == 0) {
		// A phase over no lifetime has no meaning: the step would divide by
		// it, and the phase, infinite or NaN, would stay NaN for good (the
		// system would never restart a particle). Such a system stands still.
		// A negative lifetime gives a finite phase that runs backwards: it
		// is stepped as any other.
		p->notify_instances_changed(true, false);
		return;
	}

	ParticlesShaderGLES3 &program = shaders.particles;
	program.select_custom_code(p->process_material.is_valid() ? _particles_bind_material(p->process_material) : 0);
	program.set_conditional(P::USE_FRACTIONAL_DELTA, p->fractional_delta);
	program.bind();
	if (!program.is_bound()) {
		// With no usable program in use a step captures nothing, yet it
		// would still swap the buffers: the state would jump back to the
		// one before the last step (or to the zeros of a new amount) with
		// every step, and the phase and cycle run on past particles that
		// never moved. Such a system stands still until its program binds.
		p->notify_instances_changed(true, false);
		return;
	}
	program.set_uniform(P::TOTAL_PARTICLES, p->amount);
	program.set_uniform(P::TIME, frame.time[0]);
	program.set_uniform(P::EXPLOSIVENESS, p->explosiveness);
	program.set_uniform(P::LIFETIME, p->lifetime);
	program.set_uniform(P::ATTRACTOR_COUNT, 0);
	program.set_uniform(P::EMITTING, p->emitting);
	program.set_uniform(P::RANDOMNESS, p->randomness);

	const Engine *engine = Engine::get_singleton();
	const bool zero_time_scale = engine && engine->get_time_scale() <= 0;
	if (p->clear && p->pre_process_time > 0) {
		const float frame_time = p->fixed_fps > 0 ? 1.0f / p->fixed_fps : 1.0f / 30.0f;
		const int steps = particles_steps::full_pre_process_steps(p->pre_process_time, frame_time, p->lifetime, p->speed_scale);
		for (int i = 0; i < steps; i++) {
			_particles_process(p, frame_time);
		}
	}
	if (p->fixed_fps > 0) {
		const float frame_time = zero_time_scale ? 0.0f : 1.0f / p->fixed_fps;
		const float decr = 1.0f / p->fixed_fps;
		float delta = frame.delta;
		if (delta > 0.1f) {
			// A long frame is simulated as 0.1 s: the step count stays bounded.
			delta = 0.1f;
		} else if (delta <= 0) {
			delta = 0.001f;
		}
		float time_left = p->frame_remainder + delta;
		while (time_left >= frame_time) {
			_particles_process(p, frame_time);
			const float next = time_left - decr;
			if (next == time_left) {
				// A rate so high its step vanishes in single precision:
				// what is left cannot be counted, so none is carried.
				time_left = 0;
				break;
			}
			time_left = next;
		}
		p->frame_remainder = time_left;
	} else {
		_particles_process(p, zero_time_scale ? 0.0f : frame.delta);
	}

	if (p->histories_enabled && p->amount) {
		const GLFunctions &gl = GLLoader::gl;
		SWAP(p->history_buffers[0], p->history_buffers[1]);
		SWAP(p->history_vaos[0], p->history_vaos[1]);
		SWAP(p->history_valid[0], p->history_valid[1]);
		gl.BindBuffer(GL_COPY_READ_BUFFER, p->buffers[0]);
		gl.BindBuffer(GL_COPY_WRITE_BUFFER, p->history_buffers[0]);
		gl.CopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 0, GLsizeiptr(p->amount) * PARTICLE_BYTES);
		gl.BindBuffer(GL_COPY_READ_BUFFER, 0);
		gl.BindBuffer(GL_COPY_WRITE_BUFFER, 0);
		p->history_valid[0] = true;
	}
	p->notify_instances_changed(true, false);
}

void RasterizerStorageGLES3::update_particles() {
	// The discard is turned on and off around the step even when no system
	// waits, so the state after the flush never depends on the list.
	const GLFunctions &gl = GLLoader::gl;
	const bool any = particle_update_list.first() != nullptr;
	gl.Enable(GL_RASTERIZER_DISCARD);
	// Each pass takes its system off the list first, so the loop ends
	// whatever the system's state.
	while (SelfList<Particles> *e = particle_update_list.first()) {
		_particles_update_one(e->self());
	}
	gl.Disable(GL_RASTERIZER_DISCARD);
	if (any) {
		shaders.particles.unbind();
	}
}

bool RasterizerStorageGLES3::_free_particles(RID p_rid) {
	Particles *particles = particles_owner.get_or_null(p_rid);
	if (!particles) {
		return false;
	}
	particles->notify_instances_removed();
	const GLFunctions &gl = GLLoader::gl;
	gl.DeleteBuffers(2, particles->buffers);
	gl.DeleteVertexArrays(2, particles->vaos);
	if (particles->histories_enabled) {
		gl.DeleteBuffers(2, particles->history_buffers);
		gl.DeleteVertexArrays(2, particles->history_vaos);
	}
	if (particles->update_item.in_list()) {
		particle_update_list.remove(&particles->update_item);
	}
	particles_owner.free(p_rid);
	return true;
}
