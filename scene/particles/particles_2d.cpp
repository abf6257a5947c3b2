/*
 * Connects a 2D node to the server's 3D particle system. Setters check or convert a value, pass it
 * to the server object or the shared node base, and ask for a redraw where the drawing depends on
 * it. Drawing is a single canvas command naming the particles object and its textures. Moves of
 * the node matter to emission only in world space, so transform notifications are switched
 * together with the coordinate mode.
 */
#include "scene/particles/particles_2d.h"

#include "core/object/class_db.h"
#include "core/os/os.h"
#include "scene/resources/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "servers/redoru_rezize.h"

Particles2D::Particles2D() {
	_set_default_emission();
	// The defaults go through the setters so that the server object and the node's fields start
	// out equal. This rectangle covers -100 to 100 on both axes.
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

void Particles2D::set_amount(int p_amount) {
	ERR_FAIL_COND(p_amount < 1);
	_set_amount(p_amount);
}

void Particles2D::set_lifetime(float p_lifetime) {
	ERR_FAIL_COND(p_lifetime <= 0);
	_set_lifetime(p_lifetime);
}

void Particles2D::set_visibility_rect(const Rect2 &p_rect) {
	visibility_rect = p_rect;
	// The constructor's rectangle, for example, becomes a box at (-100, -100, 0) of size (200,
	// 200, 0).
	const AABB box(Vector3(p_rect.position.x, p_rect.position.y, 0), Vector3(p_rect.size.x, p_rect.size.y, 0));
	RedoruRezize::get_singleton()->particles_set_custom_aabb(particles, box);
	update();
}

void Particles2D::set_use_local_coordinates(bool p_enable) {
	GPUParticlesNode::set_use_local_coordinates(p_enable);
	// Only world-space emission needs to hear of the node's moves. Switching to it in the tree
	// also sends the current transform at once, since a node that stands still would bring no
	// notification.
	set_notify_transform(!p_enable);
	if (!p_enable && is_inside_tree()) {
		_update_particle_emission_transform();
	}
}

void Particles2D::_update_particle_emission_transform() {
	const Transform2D xf2d = get_global_transform();
	Transform xf;
	// Elements 0 and 1 are the 2D axes and element 2 is the origin: a node at (5, 7) without
	// rotation or scale gives an identity basis and the origin (5, 7, 0).
	xf.basis.set_axis(0, Vector3(xf2d.elements[0].x, xf2d.elements[0].y, 0));
	xf.basis.set_axis(1, Vector3(xf2d.elements[1].x, xf2d.elements[1].y, 0));
	xf.basis.set_axis(2, Vector3(0, 0, 1));
	xf.origin = Vector3(xf2d.elements[2].x, xf2d.elements[2].y, 0);
	RedoruRezize::get_singleton()->particles_set_emission_transform(particles, xf);
}

// A particles material that still has its 3D defaults (z free, gravity
// (0, -9.8, 0)) is turned into a 2D one: z off and a downward pull in
// canvas units, where y grows downwards.
void Particles2D::set_process_material(const Ref<Material> &p_material) {
	Ref<ParticlesMaterial> pm = p_material;
	if (pm.is_valid() && !pm->get_flag(ParticlesMaterial::FLAG_DISABLE_Z) && pm->get_gravity() == Vector3(0, -9.8, 0)) {
		// This edits the material itself, so other nodes using it see the change as well. With z
		// now off, assigning it again changes nothing, even if its gravity was set back to (0,
		// -9.8, 0).
		pm->set_flag(ParticlesMaterial::FLAG_DISABLE_Z, true);
		pm->set_gravity(Vector3(0, 98, 0));
	}
	GPUParticlesNode::set_process_material(p_material);
}

void Particles2D::set_draw_order(DrawOrder p_order) {
	draw_order = p_order;
	RedoruRezize::get_singleton()->particles_set_draw_order(particles, RedoruRezize::ParticlesDrawOrder(p_order));
}

void Particles2D::set_texture(const Ref<Texture> &p_texture) {
	texture = p_texture;
	// The texture is handed over only in the draw command, so a new one needs a redraw to show.
	update();
}

void Particles2D::set_normal_map(const Ref<Texture> &p_normal_map) {
	normal_map = p_normal_map;
	update();
}

Rect2 Particles2D::capture_rect() const {
	// Asks the server for the current box instead of reading visibility_rect, and drops its z.
	const AABB box = RedoruRezize::get_singleton()->particles_get_current_aabb(particles);
	return Rect2(box.position.x, box.position.y, box.size.x, box.size.y);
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
		// Frames count as off with no material at all, or with a canvas item material whose
		// particle animation is off; any other kind of material raises no item.
		const bool frames_off = own.is_null() || (canvas_material.is_valid() && !canvas_material->get_particles_animation());
		if (frames_off && _particles_material_animates(process_material)) {
			item = "- ";
		}
	}
	// Tests the pointer, not the text: the empty GLES2 item still adds the separator to an
	// existing warning.
	if (item) {
		if (warning != String()) {
			warning += "\n\n";
		}
		warning += item;
	}
	return warning;
}

void Particles2D::_notification(int p_what) {
	_particles_notification(p_what);
	switch (p_what) {
		case NOTIFICATION_DRAW: {
			const RID texture_rid = texture.is_valid() ? texture->get_rid() : RID();
			const RID normal_rid = normal_map.is_valid() ? normal_map->get_rid() : RID();
			RedoruRezize::get_singleton()->canvas_item_add_particles(get_canvas_item(), particles, texture_rid, normal_rid);
		} break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			_update_particle_emission_transform();
			break;
		default:
			break;
	}
}

void Particles2D::_bind_methods() {
	// The names Index and Lifetime match DrawOrder by position, 0 and 1.
	_bind_particles_methods(&Particles2D::set_visibility_rect, &Particles2D::get_visibility_rect,
			{ PROPERTY_HINT_RANGE, PropertyInfo(Variant::RECT2, "visibility_rect"), "set_visibility_rect", "get_visibility_rect", "Index,Lifetime", "process_" });
	ClassDB::bind_method("set_texture", &Particles2D::set_texture);
	ClassDB::bind_method("get_texture", &Particles2D::get_texture);
	ClassDB::bind_method("set_normal_map", &Particles2D::set_normal_map);
	ClassDB::bind_method("get_normal_map", &Particles2D::get_normal_map);
	ClassDB::bind_method("capture_rect", &Particles2D::capture_rect);
	ClassDB::bind_method("restart", node_layer_method<Particles2D>(&Particles2D::restart));

	ADD_GROUP("Textures", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_texture", "get_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "normal_map", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_normal_map", "get_normal_map");

	BIND_CONSTANT(DRAW_ORDER_INDEX);
	BIND_CONSTANT(DRAW_ORDER_LIFETIME);
}
