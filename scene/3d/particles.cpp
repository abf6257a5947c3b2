#include "scene/3d/particles.h"

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/spatial_material.h"
#include "servers/redoru_rezize.h"

namespace {

// Whether a mesh material can show the particles' frame animation.
bool gpu_particles_material_animates_frames(const Ref<Material> &p_material) {
	if (Object::cast_to<ShaderMaterial>(p_material.ptr())) {
		return true;
	}
	const SpatialMaterial *spatial = Object::cast_to<SpatialMaterial>(p_material.ptr());
	return spatial && spatial->get_billboard_mode() == SpatialMaterial::BILLBOARD_PARTICLES;
}

} // namespace

Particles::Particles() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	particles = rs->particles_create();
	set_base(particles);
	one_shot = false; // set_emitting reads it
	set_emitting(true);
	set_one_shot(false);
	set_amount(8);
	set_lifetime(1.0);
	set_fixed_fps(0);
	set_fractional_delta(true);
	set_pre_process_time(0);
	set_explosiveness_ratio(0);
	set_randomness_ratio(0);
	set_visibility_aabb(AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	set_use_local_coordinates(true);
	set_draw_passes(1);
	set_draw_order(DRAW_ORDER_INDEX);
	set_speed_scale(1.0);
}

Particles::~Particles() {
	RedoruRezize::get_singleton()->free(particles);
	draw_passes.resize(0);
	process_material.unref();
}

void Particles::set_emitting(bool p_emitting) {
	RedoruRezize::get_singleton()->particles_set_emitting(particles, p_emitting);
	if (p_emitting && one_shot) {
		set_process_internal(true);
	} else if (!p_emitting) {
		set_process_internal(false);
	}
}

bool Particles::is_emitting() const {
	return RedoruRezize::get_singleton()->particles_get_emitting(particles);
}

void Particles::set_amount(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	amount = p_amount;
	RedoruRezize::get_singleton()->particles_set_amount(particles, amount);
}

void Particles::set_lifetime(float p_lifetime) {
	ERR_FAIL_COND(p_lifetime <= 0);
	lifetime = p_lifetime;
	RedoruRezize::get_singleton()->particles_set_lifetime(particles, lifetime);
}

// A running emitter keeps internal processing on to see a one-shot cycle
// end; leaving one-shot restarts it so that it emits continuously again.
void Particles::set_one_shot(bool p_enable) {
	one_shot = p_enable;
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->particles_set_one_shot(particles, one_shot);
	if (is_emitting()) {
		set_process_internal(true);
		if (!one_shot) {
			rs->particles_restart(particles);
		}
	}
	if (!one_shot) {
		set_process_internal(false);
	}
}

void Particles::set_pre_process_time(float p_time) {
	pre_process_time = p_time;
	RedoruRezize::get_singleton()->particles_set_pre_process_time(particles, pre_process_time);
}

void Particles::set_explosiveness_ratio(float p_ratio) {
	explosiveness_ratio = p_ratio;
	RedoruRezize::get_singleton()->particles_set_explosiveness_ratio(particles, explosiveness_ratio);
}

void Particles::set_randomness_ratio(float p_ratio) {
	randomness_ratio = p_ratio;
	RedoruRezize::get_singleton()->particles_set_randomness_ratio(particles, randomness_ratio);
}

void Particles::set_visibility_aabb(const AABB &p_aabb) {
	visibility_aabb = p_aabb;
	RedoruRezize::get_singleton()->particles_set_custom_aabb(particles, visibility_aabb);
}

void Particles::set_use_local_coordinates(bool p_enable) {
	local_coords = p_enable;
	RedoruRezize::get_singleton()->particles_set_use_local_coordinates(particles, local_coords);
}

void Particles::set_fixed_fps(int p_fps) {
	fixed_fps = p_fps;
	RedoruRezize::get_singleton()->particles_set_fixed_fps(particles, fixed_fps);
}

void Particles::set_fractional_delta(bool p_enable) {
	fractional_delta = p_enable;
	RedoruRezize::get_singleton()->particles_set_fractional_delta(particles, fractional_delta);
}

void Particles::set_process_material(const Ref<Material> &p_material) {
	process_material = p_material;
	const RID rid = process_material.is_valid() ? process_material->get_rid() : RID();
	RedoruRezize::get_singleton()->particles_set_process_material(particles, rid);
}

void Particles::set_speed_scale(float p_scale) {
	speed_scale = p_scale;
	RedoruRezize::get_singleton()->particles_set_speed_scale(particles, speed_scale);
}

void Particles::set_draw_order(DrawOrder p_order) {
	ERR_FAIL_INDEX((int)p_order, DRAW_ORDER_VIEW_DEPTH + 1);
	draw_order = p_order;
	RedoruRezize::get_singleton()->particles_set_draw_order(particles, RedoruRezize::ParticlesDrawOrder(p_order));
}

// Only the property hint stops at MAX_DRAW_PASSES: a script may ask for
// more, and the server keeps as many as it is told.
void Particles::set_draw_passes(int p_count) {
	ERR_FAIL_COND(p_count < 1);
	draw_passes.resize(p_count);
	RedoruRezize::get_singleton()->particles_set_draw_passes(particles, p_count);
}

void Particles::set_draw_pass_mesh(int p_pass, const Ref<Mesh> &p_mesh) {
	ERR_FAIL_INDEX(p_pass, draw_passes.size());
	draw_passes.write[p_pass] = p_mesh;
	const RID rid = p_mesh.is_valid() ? p_mesh->get_rid() : RID();
	RedoruRezize::get_singleton()->particles_set_draw_pass_mesh(particles, p_pass, rid);
}

Ref<Mesh> Particles::get_draw_pass_mesh(int p_pass) const {
	ERR_FAIL_INDEX_V(p_pass, draw_passes.size(), Ref<Mesh>());
	return draw_passes[p_pass];
}

void Particles::restart() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->particles_restart(particles);
	rs->particles_set_emitting(particles, true);
}

AABB Particles::capture_aabb() const {
	return RedoruRezize::get_singleton()->particles_get_current_aabb(particles);
}

// The draw passes beyond the current count are neither shown nor saved.
void Particles::_validate_property(PropertyInfo &property) const {
	if (!property.name.begins_with("draw_pass_")) {
		return;
	}
	const int pass = property.name.get_slicec('_', 2).to_int();
	if (pass > draw_passes.size()) {
		property.usage = 0;
	}
}

// This run-time carries no texts for the items: each item is its marker alone.
String Particles::get_configuration_warning() const {
	if (OS::get_singleton()->get_current_video_driver() == OS::VIDEO_DRIVER_GLES2) {
		return String();
	}
	String warning = GeometryInstance::get_configuration_warning();
	bool meshes_found = false;
	bool anim_material_found = false;
	for (int i = 0; i < draw_passes.size() && !anim_material_found; i++) {
		if (draw_passes[i].is_null()) {
			continue;
		}
		meshes_found = true;
		// The last surface of the pass decides.
		for (int j = 0; j < draw_passes[i]->get_surface_count(); j++) {
			anim_material_found = gpu_particles_material_animates_frames(draw_passes[i]->surface_get_material(j));
		}
	}
	anim_material_found = anim_material_found || gpu_particles_material_animates_frames(get_material_override());
	if (!meshes_found) {
		if (!warning.empty()) {
			warning += "\n\n";
		}
		warning += "- ";
	}
	const Ref<ParticlesMaterial> pm = process_material;
	bool item = false;
	if (process_material.is_null()) {
		item = true;
	} else if (pm.is_valid() && !anim_material_found) {
		item = pm->get_param(ParticlesMaterial::PARAM_ANIM_SPEED) != 0.0f || pm->get_param(ParticlesMaterial::PARAM_ANIM_OFFSET) != 0.0f ||
				pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_SPEED).is_valid() || pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_OFFSET).is_valid();
	}
	if (item) {
		if (!warning.empty()) {
			warning += "\n";
		}
		warning += "- ";
	}
	return warning;
}

void Particles::_notification(int p_what) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	switch (p_what) {
		case NOTIFICATION_PAUSED:
		case NOTIFICATION_UNPAUSED:
			rs->particles_set_speed_scale(particles, can_process() ? speed_scale : 0.0f);
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			if (one_shot && !is_emitting()) {
				set_process_internal(false);
			}
			break;
		case NOTIFICATION_VISIBILITY_CHANGED:
			// Live particles are brought up to date before they show again.
			if (is_visible_in_tree() && !rs->particles_is_inactive(particles)) {
				rs->particles_request_process(particles);
			}
			break;
		default:
			break;
	}
}

void Particles::_bind_methods() {
	ClassDB::bind_method("set_emitting", &Particles::set_emitting);
	ClassDB::bind_method("set_amount", &Particles::set_amount);
	ClassDB::bind_method("set_lifetime", &Particles::set_lifetime);
	ClassDB::bind_method("set_one_shot", &Particles::set_one_shot);
	ClassDB::bind_method("set_pre_process_time", &Particles::set_pre_process_time);
	ClassDB::bind_method("set_explosiveness_ratio", &Particles::set_explosiveness_ratio);
	ClassDB::bind_method("set_randomness_ratio", &Particles::set_randomness_ratio);
	ClassDB::bind_method("set_visibility_aabb", &Particles::set_visibility_aabb);
	ClassDB::bind_method("set_use_local_coordinates", &Particles::set_use_local_coordinates);
	ClassDB::bind_method("set_fixed_fps", &Particles::set_fixed_fps);
	ClassDB::bind_method("set_fractional_delta", &Particles::set_fractional_delta);
	ClassDB::bind_method("set_process_material", &Particles::set_process_material);
	ClassDB::bind_method("set_speed_scale", &Particles::set_speed_scale);
	ClassDB::bind_method("is_emitting", &Particles::is_emitting);
	ClassDB::bind_method("get_amount", &Particles::get_amount);
	ClassDB::bind_method("get_lifetime", &Particles::get_lifetime);
	ClassDB::bind_method("get_one_shot", &Particles::get_one_shot);
	ClassDB::bind_method("get_pre_process_time", &Particles::get_pre_process_time);
	ClassDB::bind_method("get_explosiveness_ratio", &Particles::get_explosiveness_ratio);
	ClassDB::bind_method("get_randomness_ratio", &Particles::get_randomness_ratio);
	ClassDB::bind_method("get_visibility_aabb", &Particles::get_visibility_aabb);
	ClassDB::bind_method("get_use_local_coordinates", &Particles::get_use_local_coordinates);
	ClassDB::bind_method("get_fixed_fps", &Particles::get_fixed_fps);
	ClassDB::bind_method("get_fractional_delta", &Particles::get_fractional_delta);
	ClassDB::bind_method("get_process_material", &Particles::get_process_material);
	ClassDB::bind_method("get_speed_scale", &Particles::get_speed_scale);
	ClassDB::bind_method("set_draw_order", &Particles::set_draw_order);
	ClassDB::bind_method("get_draw_order", &Particles::get_draw_order);
	ClassDB::bind_method("set_draw_passes", &Particles::set_draw_passes);
	ClassDB::bind_method("set_draw_pass_mesh", &Particles::set_draw_pass_mesh);
	ClassDB::bind_method("get_draw_passes", &Particles::get_draw_passes);
	ClassDB::bind_method("get_draw_pass_mesh", &Particles::get_draw_pass_mesh);
	ClassDB::bind_method("restart", &Particles::restart);
	ClassDB::bind_method("capture_aabb", &Particles::capture_aabb);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
	ADD_GROUP("Time", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime", PROPERTY_HINT_EXP_RANGE, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "preprocess", PROPERTY_HINT_EXP_RANGE, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
	ADD_GROUP("Drawing", "");
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "visibility_aabb"), "set_visibility_aabb", "get_visibility_aabb");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, "Index,Lifetime,View Depth"), "set_draw_order", "get_draw_order");
	ADD_GROUP("Process Material", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "process_material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,ParticlesMaterial"), "set_process_material", "get_process_material");
	ADD_GROUP("Draw Passes", "draw_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_passes", PROPERTY_HINT_RANGE, "0," + itos(MAX_DRAW_PASSES) + ",1"), "set_draw_passes", "get_draw_passes");
	for (int i = 0; i < MAX_DRAW_PASSES; i++) {
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "draw_pass_" + itos(i + 1), PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_draw_pass_mesh", "get_draw_pass_mesh", i);
	}

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
	BIND_CONSTANT(DRAW_ORDER_VIEW_DEPTH);
	BIND_CONSTANT(MAX_DRAW_PASSES);
}
