/*
 * Passes the values of a baked probe on to the rendering server and fetches them back from it,
 * using the one handle the constructor obtains. A bake or a file loader pushes values in through
 * the setters, while the registration at the end exposes the same accessors to scripts and to
 * saving. Nothing is remembered, compared or clamped on this side, so setting an equal value twice
 * still makes two server calls. The server singleton must exist before the first object is built
 * and until the last one is destroyed.
 */
#include "scene/3d/gi_probe_data.h"

#include "core/object/class_db.h"
#include "servers/redoru_rezize.h"

// The box is sent alone: cell size and cell transform are not recomputed from it, so code that
// changes the box must set those two itself if the three are to agree.
void GIProbeData::set_bounds(const AABB &p_bounds) {
	RedoruRezize::get_singleton()->gi_probe_set_bounds(probe, p_bounds);
}

// The box is returned by value; changing the result does not move the probe until it goes back
// through set_bounds.
AABB GIProbeData::get_bounds() const {
	return RedoruRezize::get_singleton()->gi_probe_get_bounds(probe);
}

// No range check is made here, so a zero or negative size goes to the server as given.
void GIProbeData::set_cell_size(float p_size) {
	RedoruRezize::get_singleton()->gi_probe_set_cell_size(probe, p_size);
}

float GIProbeData::get_cell_size() const {
	return RedoruRezize::get_singleton()->gi_probe_get_cell_size(probe);
}

// The transform is stored as handed over and is not derived from the bounds or the cell size.
void GIProbeData::set_to_cell_xform(const Transform &p_xform) {
	RedoruRezize::get_singleton()->gi_probe_set_to_cell_xform(probe, p_xform);
}

Transform GIProbeData::get_to_cell_xform() const {
	return RedoruRezize::get_singleton()->gi_probe_get_to_cell_xform(probe);
}

// The array is passed on whole, with no branch for an empty one, and the other settings are left
// as they were.
void GIProbeData::set_dynamic_data(const PoolVector<int> &p_data) {
	RedoruRezize::get_singleton()->gi_probe_set_dynamic_data(probe, p_data);
}

PoolVector<int> GIProbeData::get_dynamic_data() const {
	return RedoruRezize::get_singleton()->gi_probe_get_dynamic_data(probe);
}

// The range is an integer, unlike the float settings that follow, and is forwarded without a
// clamp.
void GIProbeData::set_dynamic_range(int p_range) {
	RedoruRezize::get_singleton()->gi_probe_set_dynamic_range(probe, p_range);
}

int GIProbeData::get_dynamic_range() const {
	return RedoruRezize::get_singleton()->gi_probe_get_dynamic_range(probe);
}

void GIProbeData::set_energy(float p_energy) {
	RedoruRezize::get_singleton()->gi_probe_set_energy(probe, p_energy);
}

float GIProbeData::get_energy() const {
	return RedoruRezize::get_singleton()->gi_probe_get_energy(probe);
}

// This bias and the normal bias are separate server values; setting one does not touch the other.
void GIProbeData::set_bias(float p_bias) {
	RedoruRezize::get_singleton()->gi_probe_set_bias(probe, p_bias);
}

float GIProbeData::get_bias() const {
	return RedoruRezize::get_singleton()->gi_probe_get_bias(probe);
}

void GIProbeData::set_normal_bias(float p_bias) {
	RedoruRezize::get_singleton()->gi_probe_set_normal_bias(probe, p_bias);
}

float GIProbeData::get_normal_bias() const {
	return RedoruRezize::get_singleton()->gi_probe_get_normal_bias(probe);
}

void GIProbeData::set_propagation(float p_propagation) {
	RedoruRezize::get_singleton()->gi_probe_set_propagation(probe, p_propagation);
}

float GIProbeData::get_propagation() const {
	return RedoruRezize::get_singleton()->gi_probe_get_propagation(probe);
}

void GIProbeData::set_interior(bool p_enable) {
	RedoruRezize::get_singleton()->gi_probe_set_interior(probe, p_enable);
}

bool GIProbeData::is_interior() const {
	return RedoruRezize::get_singleton()->gi_probe_is_interior(probe);
}

// This hands over a flag only; the cell array is not read or rewritten here.
void GIProbeData::set_compress(bool p_enable) {
	RedoruRezize::get_singleton()->gi_probe_set_compress(probe, p_enable);
}

bool GIProbeData::is_compressed() const {
	return RedoruRezize::get_singleton()->gi_probe_is_compressed(probe);
}

// Properties find their accessors by the strings bound here, so a renamed method must be renamed
// in its property line too, and the methods are bound first.
void GIProbeData::_bind_methods() {
	ClassDB::bind_method("set_bounds", &GIProbeData::set_bounds);
	ClassDB::bind_method("get_bounds", &GIProbeData::get_bounds);
	ClassDB::bind_method("set_cell_size", &GIProbeData::set_cell_size);
	ClassDB::bind_method("get_cell_size", &GIProbeData::get_cell_size);
	ClassDB::bind_method("set_to_cell_xform", &GIProbeData::set_to_cell_xform);
	ClassDB::bind_method("get_to_cell_xform", &GIProbeData::get_to_cell_xform);
	ClassDB::bind_method("set_dynamic_data", &GIProbeData::set_dynamic_data);
	ClassDB::bind_method("get_dynamic_data", &GIProbeData::get_dynamic_data);
	ClassDB::bind_method("set_dynamic_range", &GIProbeData::set_dynamic_range);
	ClassDB::bind_method("get_dynamic_range", &GIProbeData::get_dynamic_range);
	ClassDB::bind_method("set_energy", &GIProbeData::set_energy);
	ClassDB::bind_method("get_energy", &GIProbeData::get_energy);
	ClassDB::bind_method("set_bias", &GIProbeData::set_bias);
	ClassDB::bind_method("get_bias", &GIProbeData::get_bias);
	ClassDB::bind_method("set_normal_bias", &GIProbeData::set_normal_bias);
	ClassDB::bind_method("get_normal_bias", &GIProbeData::get_normal_bias);
	ClassDB::bind_method("set_propagation", &GIProbeData::set_propagation);
	ClassDB::bind_method("get_propagation", &GIProbeData::get_propagation);
	ClassDB::bind_method("set_interior", &GIProbeData::set_interior);
	ClassDB::bind_method("is_interior", &GIProbeData::is_interior);
	ClassDB::bind_method("set_compress", &GIProbeData::set_compress);
	ClassDB::bind_method("is_compressed", &GIProbeData::is_compressed);

	// NOEDITOR keeps a property in saved files but out of the inspector. Each property below
	// carries it, since a loaded resource gets its bake back through these setters.
	ADD_PROPERTY(PropertyInfo(Variant::AABB, "bounds", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_bounds", "get_bounds");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "cell_size", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_cell_size", "get_cell_size");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "to_cell_xform", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_to_cell_xform", "get_to_cell_xform");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_INT_ARRAY, "dynamic_data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_dynamic_data", "get_dynamic_data");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dynamic_range", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_dynamic_range", "get_dynamic_range");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "energy", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_energy", "get_energy");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "bias", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_bias", "get_bias");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "normal_bias", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_normal_bias", "get_normal_bias");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "propagation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_propagation", "get_propagation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "interior", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_interior", "is_interior");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "compress", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_compress", "is_compressed");
}

// The handle is made at once rather than on first use, which is why the accessors can use it
// without testing it.
GIProbeData::GIProbeData() {
	probe = RedoruRezize::get_singleton()->gi_probe_create();
}

// A node that shows this probe holds a reference to the resource, which keeps the handle from
// being freed while that node still uses it.
GIProbeData::~GIProbeData() {
	RedoruRezize::get_singleton()->free(probe);
}
