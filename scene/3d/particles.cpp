/*
 * Settings made on the node are stored and then forwarded to one server object, `particles`. The
 * constructor runs the setters once to give both sides their starting state, and the destructor
 * frees the server object. The size of `draw_passes` ties much of the rest together: it bounds the
 * pass index, decides which pass properties stay visible and limits the search of the
 * configuration check.
 */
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
	set_base(particles);
	_set_default_emission();
	// Corner -4 plus size 8 gives a box from -4 to 4 on each axis, centred on the origin.
	set_visibility_aabb(AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	set_use_local_coordinates(true);
	// Creates pass 0 with a null mesh, so a mesh can be assigned to it straight away.
	set_draw_passes(1);
	set_draw_order(DRAW_ORDER_INDEX);
	set_speed_scale(1.0);
}

Particles::~Particles() {
	RedoruRezize::get_singleton()->free(particles);
	draw_passes.resize(0);
	process_material.unref();
}

void Particles::set_amount(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	_set_amount(p_amount);
}

void Particles::set_lifetime(float p_lifetime) {
	ERR_FAIL_COND(p_lifetime <= 0);
	_set_lifetime(p_lifetime);
}

void Particles::set_visibility_aabb(const AABB &p_aabb) {
	visibility_aabb = p_aabb;
	RedoruRezize::get_singleton()->particles_set_custom_aabb(particles, visibility_aabb);
}

void Particles::set_draw_order(DrawOrder p_order) {
	draw_order = p_order;
	// The value crosses by number, so both enums must agree: DRAW_ORDER_LIFETIME goes over as 1.
	RedoruRezize::get_singleton()->particles_set_draw_order(particles, RedoruRezize::ParticlesDrawOrder(p_order));
}

// Only the property hint stops at MAX_DRAW_PASSES: a script may ask for
// more, and the server keeps as many as it is told.
void Particles::set_draw_passes(int p_count) {
	ERR_FAIL_COND(p_count < 1);
	// Shrinking from 3 to 1 drops the references to the meshes of passes 1 and 2; growing adds
	// null passes.
	draw_passes.resize(p_count);
	RedoruRezize::get_singleton()->particles_set_draw_passes(particles, p_count);
}

void Particles::set_draw_pass_mesh(int p_pass, const Ref<Mesh> &p_mesh) {
	ERR_FAIL_INDEX(p_pass, draw_passes.size());
	draw_passes.write[p_pass] = p_mesh;
	// A null mesh is accepted and clears the pass on the server through an empty RID.
	const RID rid = p_mesh.is_valid() ? p_mesh->get_rid() : RID();
	RedoruRezize::get_singleton()->particles_set_draw_pass_mesh(particles, p_pass, rid);
}

Ref<Mesh> Particles::get_draw_pass_mesh(int p_pass) const {
	ERR_FAIL_INDEX_V(p_pass, draw_passes.size(), Ref<Mesh>());
	return draw_passes[p_pass];
}

AABB Particles::capture_aabb() const {
	return RedoruRezize::get_singleton()->particles_get_current_aabb(particles);
}

// The draw passes beyond the current count are neither shown nor saved.
void Particles::_validate_property(PropertyInfo &property) const {
	if (!property.name.begins_with("draw_pass_")) {
		return;
	}
	// Property numbers start at 1: "draw_pass_3" splits into draw, pass and 3, and with two passes
	// 3 > 2 hides it. The name "draw_passes" fails the prefix test above and stays visible.
	const int pass = property.name.get_slicec('_', 2).to_int();
	if (pass > draw_passes.size()) {
		property.usage = 0;
	}
}

// This run-time carries no texts for the items: each item is its marker alone.
String Particles::get_configuration_warning() const {
	// Returning here also leaves out the warnings of the base class.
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
	// The conversion leaves pm null for a process material of another class, which then adds no
	// item; a missing material does add one.
	const Ref<ParticlesMaterial> pm = process_material;
	bool item = false;
	if (process_material.is_null()) {
		item = true;
	} else if (pm.is_valid() && !anim_material_found) {
		item = pm->get_param(ParticlesMaterial::PARAM_ANIM_SPEED) != 0.0f || pm->get_param(ParticlesMaterial::PARAM_ANIM_OFFSET) != 0.0f ||
				pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_SPEED).is_valid() || pm->get_param_texture(ParticlesMaterial::PARAM_ANIM_OFFSET).is_valid();
	}
	if (item) {
		// Without base text, meshes or a process material the result is "- ", a line break and "-
		// ".
		if (!warning.empty()) {
			warning += "\n";
		}
		warning += "- ";
	}
	return warning;
}

void Particles::_notification(int p_what) {
	_particles_notification(p_what);
	// Live particles are brought up to date before they show again.
	RedoruRezize *rs = RedoruRezize::get_singleton();
	// Hiding sends this notification too, so visibility in the tree is tested before the server is
	// asked to process.
	if (p_what == NOTIFICATION_VISIBILITY_CHANGED && is_visible_in_tree() && !rs->particles_is_inactive(particles)) {
		rs->particles_request_process(particles);
	}
}

void Particles::_bind_methods() {
	_bind_particles_methods(&Particles::set_visibility_aabb, &Particles::get_visibility_aabb,
			{ PROPERTY_HINT_EXP_RANGE, PropertyInfo(Variant::AABB, "visibility_aabb"), "set_visibility_aabb", "get_visibility_aabb", "Index,Lifetime,View Depth", "" });
	ClassDB::bind_method("set_draw_passes", &Particles::set_draw_passes);
	ClassDB::bind_method("set_draw_pass_mesh", &Particles::set_draw_pass_mesh);
	ClassDB::bind_method("get_draw_passes", &Particles::get_draw_passes);
	ClassDB::bind_method("get_draw_pass_mesh", &Particles::get_draw_pass_mesh);
	ClassDB::bind_method("restart", node_layer_method<Particles>(&Particles::restart));
	ClassDB::bind_method("capture_aabb", &Particles::capture_aabb);

	ADD_GROUP("Draw Passes", "draw_");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "draw_passes", PROPERTY_HINT_RANGE, "0," + itos(MAX_DRAW_PASSES) + ",1"), "set_draw_passes", "get_draw_passes");
	// The properties are registered whatever the current count, and _validate_property hides the
	// surplus for each node. Names count from 1 and indices from 0, so draw_pass_1 reaches
	// set_draw_pass_mesh with pass 0.
	for (int i = 0; i < MAX_DRAW_PASSES; i++) {
		ADD_PROPERTYI(PropertyInfo(Variant::OBJECT, "draw_pass_" + itos(i + 1), PROPERTY_HINT_RESOURCE_TYPE, "Mesh"), "set_draw_pass_mesh", "get_draw_pass_mesh", i);
	}

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
	BIND_CONSTANT(DRAW_ORDER_VIEW_DEPTH);
	BIND_CONSTANT(MAX_DRAW_PASSES);
}
