/*
 * Stores the state of a small scene-like object behind accessors, and binds these to ClassDB so
 * that they can be called by name or, for five of the values, through properties. Changes of
 * position and visibility are announced by signals after the field is written; the other setters
 * store silently. TSceneListener is a receiver that counts the calls it gets and keeps the last
 * position.
 */
#include "tests/core/object/scene_like_class.h"

#include "core/object/class_db.h"

void TSceneItem::set_position(const Vector2 &p_position) {
	// Stored before the signal goes out, so a handler that reads get_position sees the new value.
	position = p_position;
	emit_signal("moved", position);
}

Vector2 TSceneItem::get_position() const {
	return position;
}

void TSceneItem::set_rotation(real_t p_rotation) {
	rotation = p_rotation;
}

real_t TSceneItem::get_rotation() const {
	return rotation;
}

void TSceneItem::set_scale(const Vector2 &p_scale) {
	scale = p_scale;
}

Vector2 TSceneItem::get_scale() const {
	return scale;
}

void TSceneItem::set_visible(bool p_visible) {
	visible = p_visible;
	// Emitted even when the value did not change, and without arguments, so a handler has to ask
	// is_visible.
	emit_signal("visibility_changed");
}

bool TSceneItem::is_visible() const {
	return visible;
}

void TSceneItem::set_modulate(const Color &p_modulate) {
	modulate = p_modulate;
}

Color TSceneItem::get_modulate() const {
	return modulate;
}

void TSceneItem::set_z_index(int p_z) {
	z_index = p_z;
}

int TSceneItem::get_z_index() const {
	return z_index;
}

void TSceneItem::set_label(const String &p_label) {
	label = p_label;
}

String TSceneItem::get_label() const {
	return label;
}

void TSceneItem::set_target(const NodePath &p_target) {
	target = p_target;
}

NodePath TSceneItem::get_target() const {
	return target;
}

void TSceneItem::set_payload(const Ref<Reference> &p_payload) {
	payload = p_payload;
}

Ref<Reference> TSceneItem::get_payload() const {
	return payload;
}

void TSceneItem::move_by(const Vector2 &p_offset, bool p_notify) {
	// Writes the field directly, since going through set_position would emit whatever p_notify
	// says. From (1, 2) an offset of (3, 4) gives (4, 6), which is also the value sent.
	position += p_offset;
	if (p_notify) {
		emit_signal("moved", position);
	}
}

Vector2 TSceneItem::to_local(const Vector2 &p_global) const {
	// Undoes the translation only; rotation and scale play no part. With position (2, 1), the
	// point (5, 5) becomes (3, 4).
	return p_global - position;
}

void TSceneItem::_bind_methods() {
	ClassDB::bind_method("set_position", &TSceneItem::set_position);
	ClassDB::bind_method("get_position", &TSceneItem::get_position);
	ClassDB::bind_method("set_rotation", &TSceneItem::set_rotation);
	ClassDB::bind_method("get_rotation", &TSceneItem::get_rotation);
	ClassDB::bind_method("set_scale", &TSceneItem::set_scale);
	ClassDB::bind_method("get_scale", &TSceneItem::get_scale);
	ClassDB::bind_method("set_visible", &TSceneItem::set_visible);
	ClassDB::bind_method("is_visible", &TSceneItem::is_visible);
	ClassDB::bind_method("set_modulate", &TSceneItem::set_modulate);
	ClassDB::bind_method("get_modulate", &TSceneItem::get_modulate);
	ClassDB::bind_method("set_z_index", &TSceneItem::set_z_index);
	ClassDB::bind_method("get_z_index", &TSceneItem::get_z_index);
	ClassDB::bind_method("set_label", &TSceneItem::set_label);
	ClassDB::bind_method("get_label", &TSceneItem::get_label);
	ClassDB::bind_method("set_target", &TSceneItem::set_target);
	ClassDB::bind_method("get_target", &TSceneItem::get_target);
	ClassDB::bind_method("set_payload", &TSceneItem::set_payload);
	ClassDB::bind_method("get_payload", &TSceneItem::get_payload);
	// A call by name may leave out p_notify, which is then true; C++ callers have to pass it.
	ClassDB::bind_method("move_by", &TSceneItem::move_by, true);
	ClassDB::bind_method("to_local", &TSceneItem::to_local);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation"), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "visible"), "set_visible", "is_visible");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "modulate"), "set_modulate", "get_modulate");
	// The range is a hint attached to the property; set_z_index itself stores any int unclamped.
	ADD_PROPERTY(PropertyInfo(Variant::INT, "z_index", PROPERTY_HINT_RANGE, "-4096,4096,1"), "set_z_index", "get_z_index");

	ADD_SIGNAL(MethodInfo("moved", PropertyInfo(Variant::VECTOR2, "position")));
	ADD_SIGNAL(MethodInfo("visibility_changed"));
}

void TSceneListener::on_moved(const Vector2 &p_position) {
	moves++;
	last = p_position;
}

void TSceneListener::_bind_methods() {
	// Binding gives the handler the name by which a connection can refer to it.
	ClassDB::bind_method("on_moved", &TSceneListener::on_moved);
}
