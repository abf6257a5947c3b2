/*
 * Keeps a node's probe settings and a rendering-server object in step. Each setter stores its
 * value, which the getters then return without asking the server, and forwards it through the one
 * handle the node holds from construction to destruction. Extents and capture offset depend on
 * each other, so their two setters share a clamp and a send step, always in that order. The
 * binding code at the end exposes the same setters as properties, and a validation hook hides some
 * of those according to the interior flag.
 */
#include "scene/3d/reflection_probe.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

namespace {

// The capture point stays this far inside each face of the box.
const double probe_box_margin = 0.01;

// Listed but kept out of the editor while the probe is no interior.
const uint32_t probe_usage_interior_only = PROPERTY_USAGE_NOEDITOR | 0x100000;

} // namespace

// The server probe has to exist before it can become the base of this node's instance. No setting
// is sent here, so changing a field's default in the header changes only what its getter reports
// until the matching setter runs.
ReflectionProbe::ReflectionProbe() {
	probe = RedoruRezize::get_singleton()->reflection_probe_create();
	RedoruRezize::get_singleton()->instance_set_base(get_instance(), probe);
	set_disable_scale(true);
}

// Ends the life of the handle that get_probe gives out, so a copy of it must not be used after the
// node is gone.
ReflectionProbe::~ReflectionProbe() {
	RedoruRezize::get_singleton()->free(probe);
}

// The value is stored and sent as given; the 0 to 1 range in _bind_methods is only a property
// hint, so a caller in code can go beyond it.
void ReflectionProbe::set_intensity(float p_intensity) {
	intensity = p_intensity;
	RedoruRezize::get_singleton()->reflection_probe_set_intensity(probe, p_intensity);
}

void ReflectionProbe::set_interior_ambient(Color p_ambient) {
	interior_ambient = p_ambient;
	RedoruRezize::get_singleton()->reflection_probe_set_interior_ambient(probe, p_ambient);
}

void ReflectionProbe::set_interior_ambient_energy(float p_energy) {
	interior_ambient_energy = p_energy;
	RedoruRezize::get_singleton()->reflection_probe_set_interior_ambient_energy(probe, p_energy);
}

void ReflectionProbe::set_interior_ambient_probe_contribution(float p_contribution) {
	interior_ambient_probe_contribution = p_contribution;
	RedoruRezize::get_singleton()->reflection_probe_set_interior_ambient_probe_contribution(probe, p_contribution);
}

void ReflectionProbe::set_max_distance(float p_distance) {
	max_distance = p_distance;
	RedoruRezize::get_singleton()->reflection_probe_set_max_distance(probe, p_distance);
}

// The ambient setters do not look at this flag: values set while it is off are stored and sent all
// the same. _validate_property reads it to decide whether those settings show in the editor.
void ReflectionProbe::set_as_interior(bool p_enable) {
	interior = p_enable;
	RedoruRezize::get_singleton()->reflection_probe_set_as_interior(probe, p_enable);
}

void ReflectionProbe::set_enable_box_projection(bool p_enable) {
	box_projection = p_enable;
	RedoruRezize::get_singleton()->reflection_probe_set_enable_box_projection(probe, p_enable);
}

void ReflectionProbe::set_enable_shadows(bool p_enable) {
	enable_shadows = p_enable;
	RedoruRezize::get_singleton()->reflection_probe_set_enable_shadows(probe, p_enable);
}

void ReflectionProbe::set_cull_mask(uint32_t p_layers) {
	cull_mask = p_layers;
	RedoruRezize::get_singleton()->reflection_probe_set_cull_mask(probe, p_layers);
}

void ReflectionProbe::set_update_mode(UpdateMode p_mode) {
	update_mode = p_mode;
	// The cast keeps its meaning because UpdateMode takes its values from the server's own
	// constants.
	RedoruRezize::get_singleton()->reflection_probe_set_update_mode(probe, RedoruRezize::ReflectionProbeUpdateMode(p_mode));
}

// In double precision on the stored floats: an extent raised to the
// float nearest 0.01 leaves a limit just below zero, and a zero offset
// then moves to it.
void ReflectionProbe::_clamp_offset_to_extents() {
	// With extents of 1 on each axis the limit is 0.99, so an offset of (2, -3, 0.5) becomes
	// (0.99, -0.99, 0.5).
	for (int axis = 0; axis < 3; axis++) {
		const double limit = double(extents[axis]) - probe_box_margin;
		const double offset = origin_offset[axis];
		if (offset < 0 && -offset > limit) {
			origin_offset[axis] = -limit;
		} else if (offset >= 0 && offset > limit) {
			origin_offset[axis] = limit;
		}
	}
}

// Both values go out whichever setter ran, since new extents may have moved the offset too.
// Shrinking an extent from 1 to 0.5 pulls an offset of 0.9 in to 0.49, and growing the box again
// does not bring 0.9 back.
void ReflectionProbe::_send_box() {
	RedoruRezize::get_singleton()->reflection_probe_set_extents(probe, extents);
	RedoruRezize::get_singleton()->reflection_probe_set_origin_offset(probe, origin_offset);
}

void ReflectionProbe::set_extents(const Vector3 &p_extents) {
	extents = p_extents;
	for (int axis = 0; axis < 3; axis++) {
		// Zero and negative extents are raised as well: (0, -2, 5) becomes (0.01, 0.01, 5). This
		// has to come before the offset clamp, where an extent of -2 would give a limit of -2.01
		// and push a zero offset out to it.
		if (double(extents[axis]) < probe_box_margin) {
			extents[axis] = probe_box_margin;
		}
	}
	_clamp_offset_to_extents();
	_send_box();
}

// The clamp uses the extents held now, so a caller changing both should set the extents first. In
// a box of extent 1, an offset of 5 is cut to 0.99 and stays there even if the extent is then
// raised to 10.
void ReflectionProbe::set_origin_offset(const Vector3 &p_offset) {
	origin_offset = p_offset;
	_clamp_offset_to_extents();
	_send_box();
}

// The probe's volume, as the server culls it: minus to plus the extents.
// A box from minus the capture offset to the extents would cover only one
// corner of it (an eighth with the offset at the centre), so selection and
// bounds tests would miss most of the probe; the capture point moves inside
// the volume, not the volume itself.
AABB ReflectionProbe::get_aabb() const {
	// Position and size, not two corners: extents of (1, 2, 3) give a box starting at (-1, -2, -3)
	// with size (2, 4, 6).
	return AABB(-extents, extents * 2);
}

// The probe has no surface to offer, so the list is empty whatever the flags ask for.
PoolVector<Face3> ReflectionProbe::get_faces(uint32_t p_usage_flags) const {
	return PoolVector<Face3>();
}

void ReflectionProbe::_validate_property(PropertyInfo &p_property) const {
	const String name = p_property.name;
	// These are the property names registered in _bind_methods, not the setters' names, so a
	// rename there must be repeated here. The interior_enable switch is left out of the test and
	// so stays visible to be turned on.
	if (!interior && (name == "interior_ambient_color" || name == "interior_ambient_energy" || name == "interior_ambient_contrib")) {
		p_property.usage = probe_usage_interior_only;
	}
}

void ReflectionProbe::_bind_methods() {
	ClassDB::bind_method("set_intensity", &ReflectionProbe::set_intensity);
	ClassDB::bind_method("get_intensity", &ReflectionProbe::get_intensity);
	ClassDB::bind_method("set_interior_ambient", &ReflectionProbe::set_interior_ambient);
	ClassDB::bind_method("get_interior_ambient", &ReflectionProbe::get_interior_ambient);
	ClassDB::bind_method("set_interior_ambient_energy", &ReflectionProbe::set_interior_ambient_energy);
	ClassDB::bind_method("get_interior_ambient_energy", &ReflectionProbe::get_interior_ambient_energy);
	ClassDB::bind_method("set_interior_ambient_probe_contribution", &ReflectionProbe::set_interior_ambient_probe_contribution);
	ClassDB::bind_method("get_interior_ambient_probe_contribution", &ReflectionProbe::get_interior_ambient_probe_contribution);
	ClassDB::bind_method("set_max_distance", &ReflectionProbe::set_max_distance);
	ClassDB::bind_method("get_max_distance", &ReflectionProbe::get_max_distance);
	ClassDB::bind_method("set_extents", &ReflectionProbe::set_extents);
	ClassDB::bind_method("get_extents", &ReflectionProbe::get_extents);
	ClassDB::bind_method("set_origin_offset", &ReflectionProbe::set_origin_offset);
	ClassDB::bind_method("get_origin_offset", &ReflectionProbe::get_origin_offset);
	ClassDB::bind_method("set_as_interior", &ReflectionProbe::set_as_interior);
	ClassDB::bind_method("is_set_as_interior", &ReflectionProbe::is_set_as_interior);
	ClassDB::bind_method("set_enable_box_projection", &ReflectionProbe::set_enable_box_projection);
	ClassDB::bind_method("is_box_projection_enabled", &ReflectionProbe::is_box_projection_enabled);
	ClassDB::bind_method("set_enable_shadows", &ReflectionProbe::set_enable_shadows);
	ClassDB::bind_method("are_shadows_enabled", &ReflectionProbe::are_shadows_enabled);
	ClassDB::bind_method("set_cull_mask", &ReflectionProbe::set_cull_mask);
	ClassDB::bind_method("get_cull_mask", &ReflectionProbe::get_cull_mask);
	ClassDB::bind_method("set_update_mode", &ReflectionProbe::set_update_mode);
	ClassDB::bind_method("get_update_mode", &ReflectionProbe::get_update_mode);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "update_mode", PROPERTY_HINT_ENUM, "Once,Always"), "set_update_mode", "get_update_mode");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "intensity", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_intensity", "get_intensity");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "max_distance", PROPERTY_HINT_EXP_RANGE, "0,16384,0.1,or_greater"), "set_max_distance", "get_max_distance");
	// Registered ahead of origin_offset, so that settings applied in this order clamp the offset
	// against their own extents.
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "extents"), "set_extents", "get_extents");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "origin_offset"), "set_origin_offset", "get_origin_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "box_projection"), "set_enable_box_projection", "is_box_projection_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "enable_shadows"), "set_enable_shadows", "are_shadows_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "cull_mask", PROPERTY_HINT_LAYERS_3D_RENDER), "set_cull_mask", "get_cull_mask");

	// The prefix gathers the properties whose names begin with it under this heading, so a new
	// interior setting needs it too.
	ADD_GROUP("Interior", "interior_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interior_enable"), "set_as_interior", "is_set_as_interior");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "interior_ambient_color", PROPERTY_HINT_COLOR_NO_ALPHA), "set_interior_ambient", "get_interior_ambient");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "interior_ambient_energy", PROPERTY_HINT_RANGE, "0,16,0.01"), "set_interior_ambient_energy", "get_interior_ambient_energy");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "interior_ambient_contrib", PROPERTY_HINT_RANGE, "0,1,0.01"), "set_interior_ambient_probe_contribution", "get_interior_ambient_probe_contribution");

	BIND_CONSTANT(UPDATE_ONCE);
	BIND_CONSTANT(UPDATE_ALWAYS);
}
