/*
 * Keeps in plain memory what a driver would put on the GPU, and turns calls into log lines that
 * tests can read back. The storage hands out handles from an owner for each kind of record, looks
 * the record up again on later calls and reads or writes its fields. free() offers a handle to the
 * shared mesh, multimesh, skeleton and common records first, and to this layer's own kinds last.
 * The frame class holds the logs, the storage and both renderers, and its constructor joins them
 * by pointer, so they must stay together for its whole life.
 */
#include "tests/support/recording/rasterizer_recording_driver.h"

#include "drivers/gles_common/storage_texture_records.h"
#include "tests/support/recording/rasterizer_recording_guards.h"

#include "core/string/ustring.h"

// Set by the constructor and cleared by the destructor, so it is null before the first driver is
// made.
RasterizerRecording *RasterizerRecording::last_created = nullptr;

// ---- storage: textures and skies ----

RID RasterizerStorageRecording::texture_create() {
	return texture_owner.make_rid(texture_owner.create());
}

void RasterizerStorageRecording::texture_allocate(RID p_texture, int p_width, int p_height, int p_depth_3d, Image::Format p_format, RedoruRezize::TextureType p_type, uint32_t p_flags) {
	// The macro looks the handle up, names the record found and leaves the method if there is
	// none. The methods below rely on it for their handle checks.
	QV_RECORD_OR_FAIL(texture, texture_owner, p_texture);
	// Allocating again changes the description alone; an image set earlier stays until
	// texture_set_data replaces it.
	texture->width = p_width;
	texture->height = p_height;
	texture->depth = p_depth_3d;
	texture->format = p_format;
	texture->type = p_type;
	texture->flags = p_flags;
}

void RasterizerStorageRecording::texture_set_data(RID p_texture, const Ref<Image> &p_image, int p_layer) {
	QV_RECORD_OR_FAIL(texture, texture_owner, p_texture);
	// The type comes from texture_allocate, so this refusal works only after it; a texture not yet
	// allocated counts as 2D.
	ERR_FAIL_COND(texture->type == RedoruRezize::TEXTURE_TYPE_EXTERNAL);
	// This shares the caller's image and makes no copy, so later changes to that image are seen by
	// texture_get_data.
	texture->image = p_image;
}

Ref<Image> RasterizerStorageRecording::texture_get_data(RID p_texture, int p_layer) const {
	QV_RECORD_OR_FAIL_V(texture, texture_owner, p_texture, Ref<Image>());
	return texture->image;
}

void RasterizerStorageRecording::texture_set_flags(RID p_texture, uint32_t p_flags) {
	QV_RECORD_OR_FAIL(texture, texture_owner, p_texture);
	texture->flags = p_flags;
}

void RasterizerStorageRecording::texture_set_path(RID p_texture, const String &p_path) {
	QV_RECORD_OR_FAIL(texture, texture_owner, p_texture);
	texture->path = p_path;
}

QV_TEXTURE_READ_BACKS(RasterizerStorageRecording)

void RasterizerStorageRecording::texture_debug_usage(List<RedoruRezize::TextureInfo> *r_info) {
	texture_owner.for_each([&](Texture *p_texture) {
		RedoruRezize::TextureInfo info;
		info.texture = texture_owner.make_rid(p_texture);
		info.width = p_texture->width;
		info.height = p_texture->height;
		info.depth = p_texture->depth;
		info.format = p_texture->format;
		// The bytes are those of the image held, not a figure from size and format: a 64 by 64
		// texture without an image reports 0. The textures of render targets are listed too.
		info.bytes = p_texture->image.is_valid() ? p_texture->image->get_data().size() : 0;
		info.path = p_texture->path;
		r_info->push_back(info);
	});
}

Size2 RasterizerStorageRecording::texture_size_with_proxy(RID p_texture) const {
	const Texture *texture = texture_owner.get_or_null(p_texture);
	// An unknown handle gives a zero size without an error, unlike the lookups through the macro.
	return texture ? Size2(texture->width, texture->height) : Size2();
}

void RasterizerStorageRecording::sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) {
	// Logged before the handle is checked, so a refused call shows in the log as well.
	if (log) {
		log->add("sky_set_texture");
	}
	QV_RECORD_OR_FAIL(sky, sky_owner, p_sky);
	sky->panorama = p_panorama;
	sky->radiance_size = p_radiance_size;
}

// ---- storage: shaders and materials ----

RID RasterizerStorageRecording::shader_create() {
	const RID rid = shader_owner.make_rid(shader_owner.create());
	// The record carries its own handle for code that reaches the shader by pointer, as a material
	// does.
	shader_owner.get_or_null(rid)->self = rid;
	return rid;
}

void RasterizerStorageRecording::shader_set_code(RID p_shader, const String &p_code) {
	QV_RECORD_OR_FAIL(shader, shader_owner, p_shader);
	shader->code = p_code;
}

String RasterizerStorageRecording::shader_get_code(RID p_shader) const {
	QV_RECORD_OR_FAIL_V(shader, shader_owner, p_shader, String());
	return shader->code;
}

Variant RasterizerStorageRecording::material_get_param(RID p_material, const StringName &p_param) const {
	QV_RECORD_OR_FAIL_V(material, material_owner, p_material, Variant());
	return MaterialRecord<Material>::param(*material, p_param);
}

void RasterizerStorageRecording::material_set_line_width(RID p_material, float p_width) {
	if (log) {
		log->add("material_set_line_width");
	}
	RasterizerStorageRecordingRecords::material_set_line_width(p_material, p_width);
}

void RasterizerStorageRecording::material_set_next_pass(RID p_material, RID p_next_material) {
	if (log) {
		log->add("material_set_next_pass");
	}
	RasterizerStorageRecordingRecords::material_set_next_pass(p_material, p_next_material);
}

bool RasterizerStorageRecording::material_is_animated(RID p_material) {
	QV_RECORD_OR_FAIL_V(material, material_owner, p_material, false);
	return material->animated;
}

bool RasterizerStorageRecording::material_casts_shadows(RID p_material) {
	// An unknown handle answers false, although a new material starts out casting shadows.
	QV_RECORD_OR_FAIL_V(material, material_owner, p_material, false);
	return material->casts_shadows;
}

void RasterizerStorageRecording::set_material_flags(RID p_material, bool p_animated, bool p_casts_shadows) {
	QV_RECORD_OR_FAIL(material, material_owner, p_material);
	// Only the two flags change. The instances using the material are not told here, so a test
	// must set the flags before the scene reads them or cause a new read itself.
	material->animated = p_animated;
	material->casts_shadows = p_casts_shadows;
}

// ---- storage: render targets and 2D shadows ----

RID RasterizerStorageRecording::render_target_create() {
	RenderTarget *target = render_target_owner.create();
	// The texture is made along with the target and belongs to it. Both are 0 by 0 until
	// render_target_set_size.
	target->texture = texture_create();
	return render_target_owner.make_rid(target);
}

void RasterizerStorageRecording::render_target_set_position(RID p_render_target, int p_x, int p_y) {
	// The lookup serves as the handle check; the position is logged and not stored.
	QV_RECORD_OR_FAIL(target, render_target_owner, p_render_target);
	if (log) {
		log->add(vformat("render_target_set_position %d %d", p_x, p_y));
	}
}

void RasterizerStorageRecording::render_target_set_size(RID p_render_target, int p_width, int p_height) {
	QV_RECORD_OR_FAIL(target, render_target_owner, p_render_target);
	// A target is never smaller than nothing, whatever the viewport asked.
	target->width = MAX(p_width, 0);
	target->height = MAX(p_height, 0);
	// The texture follows the target's clamped size. It is looked up by handle since that handle
	// is given out and may have been freed on its own.
	if (Texture *texture = texture_owner.get_or_null(target->texture)) {
		texture->width = target->width;
		texture->height = target->height;
	}
	if (log) {
		// The log shows the size asked for, not the one kept: asking for -5 by 10 logs "-5 10" and
		// leaves a target of 0 by 10.
		log->add(vformat("render_target_set_size %d %d", p_width, p_height));
	}
}

RID RasterizerStorageRecording::render_target_get_texture(RID p_render_target) const {
	QV_RECORD_OR_FAIL_V(target, render_target_owner, p_render_target, RID());
	return target->texture;
}

void RasterizerStorageRecording::render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) {
	QV_RECORD_OR_FAIL(target, render_target_owner, p_render_target);
	// Guards the write into the fixed array below, and keeps a flag out of range from being
	// logged.
	ERR_FAIL_INDEX(p_flag, RENDER_TARGET_FLAG_MAX);
	target->flags[p_flag] = p_value;
	if (log) {
		log->add(vformat("render_target_set_flag %d %d", int(p_flag), int(p_value)));
	}
}

bool RasterizerStorageRecording::render_target_was_used(RID p_render_target) {
	QV_RECORD_OR_FAIL_V(target, render_target_owner, p_render_target, false);
	return target->used;
}

void RasterizerStorageRecording::render_target_clear_used(RID p_render_target) {
	QV_RECORD_OR_FAIL(target, render_target_owner, p_render_target);
	target->used = false;
}

RID RasterizerStorageRecording::canvas_light_shadow_buffer_create(int p_width) {
	ShadowBuffer *buffer = shadow_buffer_owner.create();
	buffer->width = p_width;
	if (log) {
		log->add(vformat("canvas_light_shadow_buffer_create %d", p_width));
	}
	return shadow_buffer_owner.make_rid(buffer);
}

void RasterizerStorageRecording::canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) {
	QV_RECORD_OR_FAIL(occluder, occluder_owner, p_occluder);
	occluder->lines = p_lines;
}

// ---- storage: the rest ----

bool RasterizerStorageRecording::_free_own_record(RID p_rid) {
	if (Shader *shader = shader_owner.get_or_null(p_rid)) {
		// Materials hold a plain pointer to their shader and are linked into its list, so they
		// must be let go while the shader still exists.
		_shader_drop_materials(shader);
		shader_owner.free(p_rid);
		return true;
	}
	if (Material *material = material_owner.get_or_null(p_rid)) {
		// A material without a shader is in no list and its shader pointer may be null, so this
		// test must come before the pointer is used.
		if (material->shader_item.in_list()) {
			material->shader->materials.remove(&material->shader_item);
		}
		// Must run before the record is freed, because the geometries and instances that use the
		// material are counted in the record itself.
		MaterialRecord<Material>::forget_users(*material, p_rid);
		material_owner.free(p_rid);
		return true;
	}
	if (Particles *particles = particles_owner.get_or_null(p_rid)) {
		// The instances are told first, while the particles object they refer to is still there.
		particles->notify_instances_removed();
		particles_owner.free(p_rid);
		return true;
	}
	if (RenderTarget *target = render_target_owner.get_or_null(p_rid)) {
		// Freed before the target, whose record holds the handle. Going straight to the owner
		// keeps this from adding a second "free" to the log.
		texture_owner.free(target->texture);
		render_target_owner.free(p_rid);
		return true;
	}
	// The kinds nothing else points at.
	struct Plain {
		bool owned;
		void (*free)(RasterizerStorageRecording *p_storage, RID p_rid);
	};
	// Ownership is asked of all five owners as the table is built, before anything is freed. The
	// lambdas capture nothing, which lets them be plain function pointers, so the storage is
	// passed in as an argument.
	const Plain plain[] = {
		{ texture_owner.owns(p_rid), [](RasterizerStorageRecording *s, RID r) { s->texture_owner.free(r); } },
		{ sky_owner.owns(p_rid), [](RasterizerStorageRecording *s, RID r) { s->sky_owner.free(r); } },
		{ gi_probe_data_owner.owns(p_rid), [](RasterizerStorageRecording *s, RID r) { s->gi_probe_data_owner.free(r); } },
		{ shadow_buffer_owner.owns(p_rid), [](RasterizerStorageRecording *s, RID r) { s->shadow_buffer_owner.free(r); } },
		{ occluder_owner.owns(p_rid), [](RasterizerStorageRecording *s, RID r) { s->occluder_owner.free(r); } },
	};
	for (const Plain &kind : plain) {
		if (kind.owned) {
			kind.free(this, p_rid);
			return true;
		}
	}
	return false;
}

bool RasterizerStorageRecording::free(RID p_rid) {
	// The first group that knows the handle frees it and the rest are skipped. An unknown handle
	// returns false and logs nothing.
	if (!(_free_mesh(p_rid) || _free_multimesh(p_rid) || _free_skeleton(p_rid) || free_common_record(p_rid) || _free_own_record(p_rid))) {
		return false;
	}
	if (log) {
		log->add("free");
	}
	return true;
}

RasterizerStorageRecording::RasterizerStorageRecording() {
	// Ties these instance types to the owners of their records for the base's instance lists. The
	// base is given addresses of members, so the storage must not be moved.
	list_instances_of(RedoruRezize::INSTANCE_MESH, &mesh_owner);
	list_instances_of(RedoruRezize::INSTANCE_MULTIMESH, &multimesh_owner);
	list_instances_of(RedoruRezize::INSTANCE_PARTICLES, &particles_owner);
}

// ---- frame ----

Rasterizer *RasterizerRecording::create_current() {
	return memnew(RasterizerRecording);
}

void RasterizerRecording::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter) {
	log.add("set_boot_image");
}

void RasterizerRecording::begin_frame(double p_frame_step) {
	log.add("begin_frame");
	// The copy must come before the reset. If 12 items were counted in the frame,
	// last_frame_counts then holds 12 and the running count starts again at 0.
	storage.info.last_frame_counts = storage.info.current_counts;
	// Assigned in place, so the address the canvas holds in items_counter stays good from frame to
	// frame.
	storage.info.current_counts = RasterizerStorageCommon::Info::Counts();
}

void RasterizerRecording::set_current_render_target(RID p_render_target) {
	// An invalid handle stands for the screen, and the log line tells the two cases apart.
	log.add(p_render_target.is_valid() ? "set_current_render_target" : "set_current_render_target screen");
}

void RasterizerRecording::clear_render_target(const Color &p_color) {
	// The log line carries no colour, so a test reads it from here.
	last_clear = p_color;
	log.add("clear_render_target");
}

void RasterizerRecording::blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) {
	log.add("blit_render_target_to_screen");
}

void RasterizerRecording::end_frame(bool p_swap_buffers) {
	frames++;
	log.add("end_frame");
}

RasterizerRecording::RasterizerRecording() {
	// The logs are declared before the storage and the renderers, so they are destroyed after the
	// parts that point at them.
	storage.log = &log;
	canvas.items_counter = &storage.info.current_counts.items_2d;
	canvas.log = &log;
	scene.log = &log;
	scene.log3d = &log3d;
	last_created = this;
}

RasterizerRecording::~RasterizerRecording() {
	// With drivers A and then B made, destroying A leaves B as the last one. Destroying B first
	// leaves null, not A.
	if (last_created == this) {
		last_created = nullptr;
	}
}
