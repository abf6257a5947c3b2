#ifndef QV_GPU_PARTICLES_NODE_H
#define QV_GPU_PARTICLES_NODE_H

// What the 2D and the 3D GPU particles nodes share, as a layer between the
// node and its dimension's base class (T_Base): the server particles object
// the node owns and the settings that go to it unchanged. Each setter keeps
// the value and hands it to the server at once; whether particles are
// emitting is the server's answer. The server's particles API is the same
// for both dimensions, so only what a dimension adds (its visibility box,
// its draw orders, its drawing) stays with its node, and so do the refusals
// of the amount, the lifetime and the draw order, whose reports name the
// node's own file.
//
// The node binds the layer's methods under its own name through
// _bind_particles_methods.

#include "core/object/class_db.h"
#include "scene/main/node.h"
#include "scene/main/node_layer.h"
#include "scene/resources/material.h"
#include "servers/redoru_rezize.h"

// How a node's properties read where the two dimensions differ.
struct GPUParticlesProperties {
	PropertyHint time_hint; // of the lifetime and the pre-process time
	PropertyInfo visibility;
	const char *set_visibility;
	const char *get_visibility;
	const char *draw_orders; // the draw order's enumeration hint
	const char *process_prefix; // of the process material's group
};

template <class T_Base>
class GPUParticlesNode : public T_Base {
protected:
	RID particles; // owned: made here, freed by the node's destructor before it lets go of its resources

	bool one_shot = false;
	int amount = 0; // >= 1 once constructed (the node's setter refuses the rest)
	float lifetime = 0; // > 0 once constructed
	float pre_process_time = 0;
	float explosiveness_ratio = 0;
	float randomness_ratio = 0;
	float speed_scale = 0; // 0 goes to the server in its place while a pause stops the node
	bool local_coords = false;
	int fixed_fps = 0;
	bool fractional_delta = false;
	Ref<Material> process_material;

	GPUParticlesNode() :
			particles(RedoruRezize::get_singleton()->particles_create()) {}

	// The settings every fresh node starts with up to its visibility box,
	// in the order they go to the server.
	void _set_default_emission() {
		one_shot = false; // set_emitting reads it
		set_emitting(true);
		set_one_shot(false);
		_set_amount(8);
		_set_lifetime(1.0);
		set_fixed_fps(0);
		set_fractional_delta(true);
		set_pre_process_time(0);
		set_explosiveness_ratio(0);
		set_randomness_ratio(0);
	}

	void _set_amount(int p_amount) {
		amount = p_amount;
		RedoruRezize::get_singleton()->particles_set_amount(particles, amount);
	}

	void _set_lifetime(float p_lifetime) {
		lifetime = p_lifetime;
		RedoruRezize::get_singleton()->particles_set_lifetime(particles, lifetime);
	}

	// A pause stops the particles; a finished one-shot cycle ends the
	// internal processing that watched it.
	void _particles_notification(int p_what) {
		switch (p_what) {
			case Node::NOTIFICATION_PAUSED:
			case Node::NOTIFICATION_UNPAUSED:
				RedoruRezize::get_singleton()->particles_set_speed_scale(particles, this->can_process() ? speed_scale : 0.0f);
				break;
			case Node::NOTIFICATION_INTERNAL_PROCESS:
				if (one_shot && !is_emitting()) {
					this->set_process_internal(false);
				}
				break;
			default:
				break;
		}
	}

	// The methods and properties of both nodes, in the order each node
	// has always listed them; the node's setters of the amount, the
	// lifetime, the local coordinates and the process material are its own.
	template <class N, class V>
	static void _bind_particles_methods(void (N::*p_set_visibility)(const V &), V (N::*p_get_visibility)() const, const GPUParticlesProperties &p_properties) {
		ClassDB::bind_method("set_emitting", node_layer_method<N>(&N::set_emitting));
		ClassDB::bind_method("set_amount", node_layer_method<N>(&N::set_amount));
		ClassDB::bind_method("set_lifetime", node_layer_method<N>(&N::set_lifetime));
		ClassDB::bind_method("set_one_shot", node_layer_method<N>(&N::set_one_shot));
		ClassDB::bind_method("set_pre_process_time", node_layer_method<N>(&N::set_pre_process_time));
		ClassDB::bind_method("set_explosiveness_ratio", node_layer_method<N>(&N::set_explosiveness_ratio));
		ClassDB::bind_method("set_randomness_ratio", node_layer_method<N>(&N::set_randomness_ratio));
		ClassDB::bind_method(p_properties.set_visibility, p_set_visibility);
		ClassDB::bind_method("set_use_local_coordinates", node_layer_method<N>(&N::set_use_local_coordinates));
		ClassDB::bind_method("set_fixed_fps", node_layer_method<N>(&N::set_fixed_fps));
		ClassDB::bind_method("set_fractional_delta", node_layer_method<N>(&N::set_fractional_delta));
		ClassDB::bind_method("set_process_material", node_layer_method<N>(&N::set_process_material));
		ClassDB::bind_method("set_speed_scale", node_layer_method<N>(&N::set_speed_scale));
		ClassDB::bind_method("is_emitting", node_layer_method<N>(&N::is_emitting));
		ClassDB::bind_method("get_amount", node_layer_method<N>(&N::get_amount));
		ClassDB::bind_method("get_lifetime", node_layer_method<N>(&N::get_lifetime));
		ClassDB::bind_method("get_one_shot", node_layer_method<N>(&N::get_one_shot));
		ClassDB::bind_method("get_pre_process_time", node_layer_method<N>(&N::get_pre_process_time));
		ClassDB::bind_method("get_explosiveness_ratio", node_layer_method<N>(&N::get_explosiveness_ratio));
		ClassDB::bind_method("get_randomness_ratio", node_layer_method<N>(&N::get_randomness_ratio));
		ClassDB::bind_method(p_properties.get_visibility, p_get_visibility);
		ClassDB::bind_method("get_use_local_coordinates", node_layer_method<N>(&N::get_use_local_coordinates));
		ClassDB::bind_method("get_fixed_fps", node_layer_method<N>(&N::get_fixed_fps));
		ClassDB::bind_method("get_fractional_delta", node_layer_method<N>(&N::get_fractional_delta));
		ClassDB::bind_method("get_process_material", node_layer_method<N>(&N::get_process_material));
		ClassDB::bind_method("get_speed_scale", node_layer_method<N>(&N::get_speed_scale));
		ClassDB::bind_method("set_draw_order", node_layer_method<N>(&N::set_draw_order));
		ClassDB::bind_method("get_draw_order", node_layer_method<N>(&N::get_draw_order));

		const char *name = N::get_class_cstr_static();
		const PropertyHint time_hint = p_properties.time_hint;
		ClassDB::add_property(name, PropertyInfo(Variant::BOOL, "emitting"), "set_emitting", "is_emitting");
		ClassDB::add_property(name, PropertyInfo(Variant::INT, "amount", PROPERTY_HINT_EXP_RANGE, "1,1000000,1"), "set_amount", "get_amount");
		ClassDB::add_property_group(name, "Time", "");
		ClassDB::add_property(name, PropertyInfo(Variant::REAL, "lifetime", time_hint, "0.01,600.0,0.01,or_greater"), "set_lifetime", "get_lifetime");
		ClassDB::add_property(name, PropertyInfo(Variant::BOOL, "one_shot"), "set_one_shot", "get_one_shot");
		ClassDB::add_property(name, PropertyInfo(Variant::REAL, "preprocess", time_hint, "0.00,600.0,0.01"), "set_pre_process_time", "get_pre_process_time");
		ClassDB::add_property(name, PropertyInfo(Variant::REAL, "speed_scale", PROPERTY_HINT_RANGE, "0,64,0.01"), "set_speed_scale", "get_speed_scale");
		ClassDB::add_property(name, PropertyInfo(Variant::REAL, "explosiveness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_explosiveness_ratio", "get_explosiveness_ratio");
		ClassDB::add_property(name, PropertyInfo(Variant::REAL, "randomness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_randomness_ratio", "get_randomness_ratio");
		ClassDB::add_property(name, PropertyInfo(Variant::INT, "fixed_fps", PROPERTY_HINT_RANGE, "0,1000,1"), "set_fixed_fps", "get_fixed_fps");
		ClassDB::add_property(name, PropertyInfo(Variant::BOOL, "fract_delta"), "set_fractional_delta", "get_fractional_delta");
		ClassDB::add_property_group(name, "Drawing", "");
		ClassDB::add_property(name, p_properties.visibility, p_properties.set_visibility, p_properties.get_visibility);
		ClassDB::add_property(name, PropertyInfo(Variant::BOOL, "local_coords"), "set_use_local_coordinates", "get_use_local_coordinates");
		ClassDB::add_property(name, PropertyInfo(Variant::INT, "draw_order", PROPERTY_HINT_ENUM, p_properties.draw_orders), "set_draw_order", "get_draw_order");
		ClassDB::add_property_group(name, "Process Material", p_properties.process_prefix);
		ClassDB::add_property(name, PropertyInfo(Variant::OBJECT, "process_material", PROPERTY_HINT_RESOURCE_TYPE, "ShaderMaterial,ParticlesMaterial"), "set_process_material", "get_process_material");
	}

public:
	void set_emitting(bool p_emitting) {
		RedoruRezize::get_singleton()->particles_set_emitting(particles, p_emitting);
		if (p_emitting && one_shot) {
			this->set_process_internal(true);
		} else if (!p_emitting) {
			this->set_process_internal(false);
		}
	}

	bool is_emitting() const {
		return RedoruRezize::get_singleton()->particles_get_emitting(particles);
	}

	int get_amount() const { return amount; }
	float get_lifetime() const { return lifetime; }

	// A running emitter keeps internal processing on to see a one-shot
	// cycle end; leaving one-shot restarts it so that it emits
	// continuously again.
	void set_one_shot(bool p_enable) {
		one_shot = p_enable;
		RedoruRezize *rs = RedoruRezize::get_singleton();
		rs->particles_set_one_shot(particles, one_shot);
		if (is_emitting()) {
			this->set_process_internal(true);
			if (!one_shot) {
				rs->particles_restart(particles);
			}
		}
		if (!one_shot) {
			this->set_process_internal(false);
		}
	}
	bool get_one_shot() const { return one_shot; }

	void set_pre_process_time(float p_time) {
		pre_process_time = p_time;
		RedoruRezize::get_singleton()->particles_set_pre_process_time(particles, pre_process_time);
	}
	float get_pre_process_time() const { return pre_process_time; }

	void set_explosiveness_ratio(float p_ratio) {
		explosiveness_ratio = p_ratio;
		RedoruRezize::get_singleton()->particles_set_explosiveness_ratio(particles, explosiveness_ratio);
	}
	float get_explosiveness_ratio() const { return explosiveness_ratio; }

	void set_randomness_ratio(float p_ratio) {
		randomness_ratio = p_ratio;
		RedoruRezize::get_singleton()->particles_set_randomness_ratio(particles, randomness_ratio);
	}
	float get_randomness_ratio() const { return randomness_ratio; }

	void set_use_local_coordinates(bool p_enable) {
		local_coords = p_enable;
		RedoruRezize::get_singleton()->particles_set_use_local_coordinates(particles, local_coords);
	}
	bool get_use_local_coordinates() const { return local_coords; }

	void set_fixed_fps(int p_fps) {
		fixed_fps = p_fps;
		RedoruRezize::get_singleton()->particles_set_fixed_fps(particles, fixed_fps);
	}
	int get_fixed_fps() const { return fixed_fps; }

	void set_fractional_delta(bool p_enable) {
		fractional_delta = p_enable;
		RedoruRezize::get_singleton()->particles_set_fractional_delta(particles, fractional_delta);
	}
	bool get_fractional_delta() const { return fractional_delta; }

	void set_process_material(const Ref<Material> &p_material) {
		process_material = p_material;
		const RID rid = process_material.is_valid() ? process_material->get_rid() : RID();
		RedoruRezize::get_singleton()->particles_set_process_material(particles, rid);
	}
	Ref<Material> get_process_material() const { return process_material; }

	void set_speed_scale(float p_scale) {
		speed_scale = p_scale;
		RedoruRezize::get_singleton()->particles_set_speed_scale(particles, speed_scale);
	}
	float get_speed_scale() const { return speed_scale; }

	void restart() {
		RedoruRezize *rs = RedoruRezize::get_singleton();
		rs->particles_restart(particles);
		rs->particles_set_emitting(particles, true);
	}
};

#endif // QV_GPU_PARTICLES_NODE_H
