#include "scene/particles/particles_2d.h"

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/resources/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "servers/redoru_rezize.h"

Particles2D::Particles2D() {
	particles = RedoruRezize::get_singleton()->particles_create();
	one_shot = false; // set_emitting reads it
	set_emitting(true);
	set_one_shot(false);
	set_amount(8);
	set_lifetime(1.0);
	set_fixed_fps(0);
	set_fractional_delta(true);
	set_pre_process_time(0.0);
	set_explosiveness_ratio(0.0);
	set_randomness_ratio(0.0);
	set_visibility_rect(Rect2(Vector2(-100, -100), Vector2(200, 200)));
	set_use_local_coordinates(true);
	set_draw_order(DRAW_ORDER_INDEX);
	set_speed_scale(1.0);
}

Particles2D::~Particles2D() {
	RedoruRezize::get_singleton()->free(particles);
	normal_map.unref();
	texture.unref();
	process_material.unref();
}

void Particles2D::set_emitting(bool p_emitting) {
	RedoruRezize::get_singleton()->particles_set_emitting(particles, p_emitting);
	if (p_emitting && one_shot) {
		set_process_internal(true);
	} else if (!p_emitting) {
		set_process_internal(false);
	}
}

bool Particles2D::is_emitting() const {
	return RedoruRezize::get_singleton()->particles_get_emitting(particles);
}

void Particles2D::set_amount(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	amount = p_amount;
	RedoruRezize::get_singleton()->particles_set_amount(particles, amount);
}

void Particles2D::set_lifetime(float p_lifetime) {
	ERR_FAIL_COND(p_lifetime <= 0);
	lifetime = p_lifetime;
	RedoruRezize::get_singleton()->particles_set_lifetime(particles, lifetime);
}

// A running emitter keeps internal processing on to see a one-shot cycle
// end; leaving one-shot restarts it so that it emits continuously again.
void Particles2D::set_one_shot(bool p_enable) {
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

void Particles2D::set_pre_process_time(float p_time) {
	pre_process_time = p_time;
	RedoruRezize::get_singleton()->particles_set_pre_process_time(particles, pre_process_time);
}

void Particles2D::set_explosiveness_ratio(float p_ratio) {
	explosiveness_ratio = p_ratio;
	RedoruRezize::get_singleton()->particles_set_explosiveness_ratio(particles, explosiveness_ratio);
}

void Particles2D::set_randomness_ratio(float p_ratio) {
	randomness_ratio = p_ratio;
	RedoruRezize::get_singleton()->particles_set_randomness_ratio(particles, randomness_ratio);
}

void Particles2D::set_visibility_rect(const Rect2 &p_rect) {
	visibility_rect = p_rect;
	const AABB box(Vector3(p_rect.position.x, p_rect.position.y, 0), Vector3(p_rect.size.x, p_rect.size.y, 0));
	RedoruRezize::get_singleton()->particles_set_custom_aabb(particles, box);
	update();
}

void Particles2D::set_use_local_coordinates(bool p_enable) {
	local_coords = p_enable;
	RedoruRezize::get_singleton()->particles_set_use_local_coordinates(particles, local_coords);
	set_notify_transform(!p_enable);
	if (!p_enable && is_inside_tree()) {
		_update_particle_emission_transform();
	}
}

void Particles2D::_update_particle_emission_transform() {
	const Transform2D xf2d = get_global_transform();
	Transform xf;
	xf.basis.set_axis(0, Vector3(xf2d.elements[0].x, xf2d.elements[0].y, 0));
	xf.basis.set_axis(1, Vector3(xf2d.elements[1].x, xf2d.elements[1].y, 0));
	xf.basis.set_axis(2, Vector3(0, 0, 1));
	xf.origin = Vector3(xf2d.elements[2].x, xf2d.elements[2].y, 0);
	RedoruRezize::get_singleton()->particles_set_emission_transform(particles, xf);
}

void Particles2D::set_fixed_fps(int p_fps) {
	fixed_fps = p_fps;
	RedoruRezize::get_singleton()->particles_set_fixed_fps(particles, fixed_fps);
}

void Particles2D::set_fractional_delta(bool p_enable) {
	fractional_delta = p_enable;
	RedoruRezize::get_singleton()->particles_set_fractional_delta(particles, fractional_delta);
}

// A particles material that still has its 3D defaults (z free, gravity
// (0, -9.8, 0)) is turned into a 2D one: z off and a downward pull in
// canvas units, where y grows downwards.
void Particles2D::set_process_material(const Ref<Material> &p_material) {
	process_material = p_material;
	Ref<ParticlesMaterial> pm = p_material;
	if (pm.is_valid() && !pm->get_flag(ParticlesMaterial::FLAG_DISABLE_Z) && pm->get_gravity() == Vector3(0, -9.8, 0)) {
		pm->set_flag(ParticlesMaterial::FLAG_DISABLE_Z, true);
		pm->set_gravity(Vector3(0, 98, 0));
	}
	const RID rid = process_material.is_valid() ? process_material->get_rid() : RID();
	RedoruRezize::get_singleton()->particles_set_process_material(particles, rid);
}

void Particles2D::set_speed_scale(float p_scale) {
	speed_scale = p_scale;
	RedoruRezize::get_singleton()->particles_set_speed_scale(particles, speed_scale);
}

void Particles2D::set_draw_order(DrawOrder p_order) {
	// The server's draw orders have no fixed type: a number outside them
	// cannot be handed on, so it is refused here.
	ERR_FAIL_INDEX((int)p_order, DRAW_ORDER_LIFETIME + 1);
	draw_order = p_order;
	RedoruRezize::get_singleton()->particles_set_draw_order(particles, RedoruRezize::ParticlesDrawOrder(p_order));
}

void Particles2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	update();
}

void Particles2D::set_normal_map(const Ref<Texture> &p_normal_map) {
	normal_map = p_normal_map;
	update();
}

Rect2 Particles2D::capture_rect() const {
	const AABB box = RedoruRezize::get_singleton()->particles_get_current_aabb(particles);
	return Rect2(box.position.x, box.position.y, box.size.x, box.size.y);
}

void Particles2D::restart() {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	rs->particles_restart(particles);
	rs->particles_set_emitting(particles, true);
}

// Whether the particles animate their frames: a frame speed or offset, as a
// value or as a curve.
static bool _particles_material_animates(const Ref<Material> &p_material) {
	const Ref<ParticlesMaterial> pm = p_material;
	if (pm.is_null()) {
		return false;
	}
	return pm->get_param(ParticlesMaterial::PARAM_ANIM_SPEED) != 0.0f || pm->get_param(ParticlesMaterial::PARAM_ANIM_OFFSET) != 0.0f ||
			pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_SPEED).is_valid() || pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_OFFSET).is_valid();
}

// This run-time carries no texts for the items: an item is empty (the
// driver) or the bare list prefix.
String Particles2D::get_configuration_warning() const {
	String warning = Node2D::get_configuration_warning();
	const char *item = nullptr;
	if (OS::get_singleton()->get_current_video_driver() == OS::VIDEO_DRIVER_GLES2) {
		item = "";
	} else if (process_material.is_null()) {
		item = "- ";
	} else {
		const Ref<Material> own = get_material();
		const Ref<CanvasItemMaterial> canvas_material = own;
		const bool frames_off = own.is_null() || (canvas_material.is_valid() && !canvas_material->get_particles_animation());
		if (frames_off && _particles_material_animates(process_material)) {
			item = "- ";
		}
	}
	if (item) {
		if (warning != String()) {
			warning += "\n\n";
		}
		warning += item;
	}
	return warning;
}

void Particles2D::_notification(int p_what) {
	RedoruRezize *rs = RedoruRezize::get_singleton();
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			const RID texture_rid = texture.is_valid() ? texture->get_rid() : RID();
			const RID normal_rid = normal_map.is_valid() ? normal_map->get_rid() : RID();
			rs->canvas_item_add_particles(get_canvas_item(), particles, texture_rid, normal_rid);
		} break;
		case NOTIFICATION_PAUSED:
		case NOTIFICATION_UNPAUSED:
			rs->particles_set_speed_scale(particles, can_process() ? speed_scale : 0.0f);
			break;
		case NOTIFICATION_INTERNAL_PROCESS:
			if (one_shot && !is_emitting()) {
				set_process_internal(false);
			}
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_update_particle_emission_transform();
			break;
		default:
			break;
	}
}

void Particles2D::_bind_methods() {
	ClassDB::bind_method("set_emitting", &Particles2D::set_emitting);
	ClassDB::bind_method("set_amount", &Particles2D::set_amount);
	ClassDB::bind_method("set_lifetime", &Particles2D::set_lifetime);
	ClassDB::bind_method("set_one_shot", &Particles2D::set_one_shot);
	ClassDB::bind_method("set_pre_process_time", &Particles2D::set_pre_process_time);
	ClassDB::bind_method("set_explosiveness_ratio", &Particles2D::set_explosiveness_ratio);
	ClassDB::bind_method("set_randomness_ratio", &Particles2D::set_randomness_ratio);
	ClassDB::bind_method("set_visibility_rect", &Particles2D::set_visibility_rect);
	ClassDB::bind_method("set_use_local_coordinates", &Particles2D::set_use_local_coordinates);
	ClassDB::bind_method("set_fixed_fps", &Particles2D::set_fixed_fps);
	ClassDB::bind_method("set_fractional_delta", &Particles2D::set_fractional_delta);
	ClassDB::bind_method("set_process_material", &Particles2D::set_process_material);
	ClassDB::bind_method("set_speed_scale", &Particles2D::set_speed_scale);
	ClassDB::bind_method("is_emitting", &Particles2D::is_emitting);
	ClassDB::bind_method("get_amount", &Particles2D::get_amount);
	ClassDB::bind_method("get_lifetime", &Particles2D::get_lifetime);
	ClassDB::bind_method("get_one_shot", &Particles2D::get_one_shot);
	ClassDB::bind_method("get_pre_process_time", &Particles2D::get_pre_process_time);
	ClassDB::bind_method("get_explosiveness_ratio", &Particles2D::get_explosiveness_ratio);
	ClassDB::bind_method("get_randomness_ratio", &Particles2D::get_randomness_ratio);
	ClassDB::bind_method("get_visibility_rect", &Particles2D::get_visibility_rect);
	ClassDB::bind_method("get_use_local_coordinates", &Particles2D::get_use_local_coordinates);
	ClassDB::bind_method("get_fixed_fps", &Particles2D::get_fixed_fps);
	ClassDB::bind_method("get_fractional_delta", &Particles2D::get_fractional_delta);
	ClassDB::bind_method("get_process_material", &Particles2D::get_process_material);
	ClassDB::bind_method("get_speed_scale", &Particles2D::get_speed_scale);
	ClassDB::bind_method("set_draw_order", &Particles2D::set_draw_order);
	ClassDB::bind_method("get_draw_order", &Particles2D::get_draw_order);
	ClassDB::bind_method("set_texture", &Particles2D::set_texture);
	ClassDB::bind_method("get_texture", &Particles2D::get_texture);
	ClassDB::bind_method("set_normal_map", &Particles2D::set_normal_map);
	ClassDB::bind_method("get_normal_map", &Particles2D::get_normal_map);
	ClassDB::bind_method("capture_rect", &Particles2D::capture_rect);
	ClassDB::bind_method("restart", &Particles2D::restart);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
	ADD_GROUP("Time", "");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lifetime", PROPERTY_HINT_RANGE, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "preprocess", PROPERTY_HINT_RANGE, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
	ADD_GROUP("Drawing", "");
	ADD_PROPERTY(PropertyInfo(Variant::RECT2, "visibility_rect"), "set_visibility_rect", "get_visibility_rect");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, "Index,Lifetime"), "set_draw_order", "get_draw_order");
	ADD_GROUP("Process Material", "process_");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "process_material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,ParticlesMaterial"), "set_process_material", "get_process_material");
	ADD_GROUP("Textures", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
}
