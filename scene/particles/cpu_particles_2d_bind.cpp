// Script interface of CPUParticles2D: methods, grouped properties, constants.

#include "scene/particles/cpu_particles_2d.h"

#include "core/object/class_db.h"

// Properties further down name their accessors as strings, so a method renamed here must be
// renamed in its property as well.
void CPUParticles2D::_bind_methods() {
	_bind_timing_methods();
	ClassDB::bind_method("set_texture", &CPUParticles2D::set_texture);
	ClassDB::bind_method("get_texture", &CPUParticles2D::get_texture);
	ClassDB::bind_method("set_normalmap", &CPUParticles2D::set_normalmap);
	ClassDB::bind_method("get_normalmap", &CPUParticles2D::get_normalmap);
	ClassDB::bind_method("restart", &CPUParticles2D::restart);

	// The hint names follow the values of DrawOrder, 0 for Index and 1 for Lifetime; a new order
	// goes at the same place in both.
	_bind_timing_properties(PROPERTY_HINT_RANGE, "Index,Lifetime");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normalmap", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normalmap", "get_normalmap");

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);

	ClassDB::bind_method("set_direction", &CPUParticles2D::set_direction);
	ClassDB::bind_method("get_direction", &CPUParticles2D::get_direction);
	ClassDB::bind_method("set_spread", &CPUParticles2D::set_spread);
	ClassDB::bind_method("get_spread", &CPUParticles2D::get_spread);
	_bind_param_methods();
	ClassDB::bind_method("set_emission_rect_extents", &CPUParticles2D::set_emission_rect_extents);
	ClassDB::bind_method("get_emission_rect_extents", &CPUParticles2D::get_emission_rect_extents);
	_bind_point_methods();
	ClassDB::bind_method("convert_from_particles", &CPUParticles2D::convert_from_particles);
	// Bound although it is internal: the upload handler is reached by its name, not through a C++
	// call.
	ClassDB::bind_method("_update_render_thread", &CPUParticles2D::_update_render_thread);
	// set_texture connects the texture's "changed" signal to this name, so the string must match
	// the one used there.
	ClassDB::bind_method("_texture_changed", &CPUParticles2D::_texture_changed);

	_bind_emission_properties();
	ADD_GROUP("Flags", "flag_");
	// The indexed form passes FLAG_ALIGN_Y_TO_VELOCITY as the first argument, which lets one
	// setter and getter pair serve a property for a single flag.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_align_y"), "set_particle_flag", "get_particle_flag", FLAG_ALIGN_Y_TO_VELOCITY);
	ADD_GROUP("Direction", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "direction"), "set_direction", "get_direction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,180,0.01"), "set_spread", "get_spread");
	ADD_GROUP("Gravity", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "gravity"), "set_gravity", "get_gravity");

	_bind_param_properties();

	// Passes the 2D name for the shared box shape; EMISSION_SHAPE_RECTANGLE has the same value as
	// EMISSION_SHAPE_BOX.
	_bind_constants("EMISSION_SHAPE_RECTANGLE");
}
