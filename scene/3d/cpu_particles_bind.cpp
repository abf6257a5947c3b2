// Script interface of CPUParticles: methods, grouped properties, constants,
// the curve ranges, the properties hidden by the settings and the warning.

#include "scene/3d/cpu_particles.h"

#include "core/object/class_db.h"
#include "scene/resources/material.h"
#include "scene/resources/spatial_material.h"

namespace {

// A material that draws per-instance particle data.
bool cpu_particles_3d_material_fits(const Ref<Material> &p_material) {
	// A shader material passes on its type alone; whether its code reads the instance data isn't
	// examined.
	if (Object::cast_to<ShaderMaterial>(p_material.ptr())) {
		return true;
	}
	const SpatialMaterial *spatial = Object::cast_to<SpatialMaterial>(p_material.ptr());
	return spatial && spatial->get_billboard_mode() == SpatialMaterial::BILLBOARD_PARTICLES;
}

} // namespace

// The shared settings decide first. The prefix test then covers each property whose name starts
// with orbit_, and a usage of 0 strips the storage flag as well as the editor one.
void CPUParticles::_validate_property(PropertyInfo &property) const {
	CPUParticlesSettings::_validate_property(property);
	// Orbiting exists only in the flat mode.
	if (property.name.begins_with("orbit_") && !particle_flags[FLAG_DISABLE_Z]) {
		property.usage = 0;
	}
}

// Two conditions are tested: no mesh, and an animated setup with no fitting material. The text
// inherited from the base class is kept in front of their markers.
String CPUParticles::get_configuration_warning() const {
	String warning = GeometryInstance::get_configuration_warning();
	const bool mesh_found = mesh.is_valid();
	bool material_found = false;
	if (mesh_found) {
		// The last surface decides.
		for (int j = 0; j < mesh->get_surface_count(); j++) {
			// Each pass overwrites the result, so a mesh without surfaces leaves it false.
			material_found = cpu_particles_3d_material_fits(mesh->surface_get_material(j));
		}
	}
	// The override can only add a fit: a surface material that already fits is not rejected
	// because of it.
	material_found = material_found || cpu_particles_3d_material_fits(get_material_override());
	// The run-time carries no editor texts: each item is its marker alone.
	const bool items[] = { !mesh_found, !material_found && _is_animated() };
	// With no inherited text, a missing mesh and an unfit animated material together give "- ", a
	// line break and "- ". An inherited text gets the line break before the first marker.
	for (bool item : items) {
		if (!item) {
			continue;
		}
		if (!warning.empty()) {
			warning += "\n";
		}
		warning += "- ";
	}
	return warning;
}

// Methods are bound before the properties that name them as setter and getter. The order of the
// property calls matters too, since a group takes in the properties registered after it.
void CPUParticles::_bind_methods() {
	_bind_timing_methods();
	ClassDB::bind_method("set_mesh", &CPUParticles::set_mesh);
	ClassDB::bind_method("get_mesh", &CPUParticles::get_mesh);
	ClassDB::bind_method("restart", &CPUParticles::restart);
	ClassDB::bind_method("convert_from_particles", &CPUParticles::convert_from_particles);

	// The labels stand in the numeric order of DrawOrder, so 0 shows as Index and 2 as View Depth.
	// Reordering one without the other mislabels stored values.
	_bind_timing_properties(PROPERTY_HINT_EXP_RANGE, "Index,Lifetime,View Depth");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "mesh", PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_mesh", "get_mesh");

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
	BIND_CONSTANT(DRAW_ORDER_VIEW_DEPTH);

	ClassDB::bind_method("set_direction", &CPUParticles::set_direction);
	ClassDB::bind_method("get_direction", &CPUParticles::get_direction);
	ClassDB::bind_method("set_spread", &CPUParticles::set_spread);
	ClassDB::bind_method("get_spread", &CPUParticles::get_spread);
	ClassDB::bind_method("set_flatness", &CPUParticles::set_flatness);
	ClassDB::bind_method("get_flatness", &CPUParticles::get_flatness);
	_bind_param_methods();
	ClassDB::bind_method("set_emission_box_extents", &CPUParticles::set_emission_box_extents);
	ClassDB::bind_method("get_emission_box_extents", &CPUParticles::get_emission_box_extents);
	_bind_point_methods();
	// Registered so that the per-frame hand-over can be reached by its name as well as from C++.
	ClassDB::bind_method("_update_render_thread", &CPUParticles::_update_render_thread);

	_bind_emission_properties();
	ADD_GROUP("Flags", "flag_");
	// The three flags share one setter and getter; the index given last is passed as their first
	// argument and selects the flag.
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_align_y"), "set_particle_flag", "get_particle_flag", FLAG_ALIGN_Y_TO_VELOCITY);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_rotate_y"), "set_particle_flag", "get_particle_flag", FLAG_ROTATE_Y);
	ADD_PROPERTYI(PropertyInfo(Variant::BOOL, "flag_disable_z"), "set_particle_flag", "get_particle_flag", FLAG_DISABLE_Z);
	ADD_GROUP("Direction", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "direction"), "set_direction", "get_direction");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "spread", PROPERTY_HINT_RANGE, "0,180,0.01"), "set_spread", "get_spread");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "flatness", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_flatness", "get_flatness");
	ADD_GROUP("Gravity", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "gravity"), "set_gravity", "get_gravity");

	_bind_param_properties();

	_bind_constants("EMISSION_SHAPE_BOX");
}
