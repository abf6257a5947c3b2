/*
 * Owns a canvas on the rendering server and shows it in one viewport at a time, either a chosen
 * one or the one the node sits in. Entering the tree attaches the canvas and sends its stacking
 * and transform; after that a valid attached_viewport_rid is the sign that setters must pass
 * changes on at once. Before that they only store values, which _attach sends later. The transform
 * is held both whole and as offset, rotation and scale, with a dirty flag telling when the parts
 * are out of date.
 */
#include "scene/main/canvas_layer.h"

#include "core/object/class_db.h"
#include "scene/main/viewport.h"
#include "scene/main/world_2d.h"
#include "servers/redoru_rezize.h"

CanvasLayer::CanvasLayer() {
	canvas = _rs()->canvas_create();
}

CanvasLayer::~CanvasLayer() {
	_rs()->free(canvas);
}

// Const because getters call it: it only refreshes cached parts and leaves the transform as it is.
// Putting it off until a part is needed spares the work for callers who only set whole transforms.
void CanvasLayer::_update_locrotscale() const {
	offset = transform.elements[2];
	rotation = transform.get_rotation();
	scale = transform.get_scale();
	decomposition_dirty = false;
}

// Rebuilds the matrix from the parts. A quarter turn with scale (2, 3) has c = 0 and s = 1, giving
// the axes (0, 2) and (-3, 0). The parts hold no skew, so one given through set_transform is lost
// as soon as a part is set. The parts must be fresh before this is called.
void CanvasLayer::_update_xform() {
	const real_t c = Math::cos(rotation);
	const real_t s = Math::sin(rotation);
	transform.elements[0] = Vector2(c * scale.x, s * scale.x);
	transform.elements[1] = Vector2(-s * scale.y, c * scale.y);
	transform.elements[2] = offset;
	if (attached_viewport_rid.is_valid()) {
		_rs()->viewport_set_canvas_transform(attached_viewport_rid, canvas, transform);
	}
}

void CanvasLayer::set_layer(int p_layer) {
	layer = p_layer;
	if (attached_viewport_rid.is_valid()) {
		// The place among the siblings goes along with the layer number, which is why a move in
		// the parent sends both again.
		_rs()->viewport_set_canvas_stacking(attached_viewport_rid, canvas, layer, get_index());
	}
}

void CanvasLayer::set_transform(const Transform2D &p_transform) {
	transform = p_transform;
	decomposition_dirty = true;
	if (attached_viewport_rid.is_valid()) {
		_rs()->viewport_set_canvas_transform(attached_viewport_rid, canvas, transform);
	}
}

void CanvasLayer::set_offset(const Vector2 &p_offset) {
	// _update_xform writes all three parts back, so stale ones must be refreshed first. Without
	// this, a rotation just given through set_transform would be overwritten by the old one when
	// only the offset changes.
	if (decomposition_dirty) {
		_update_locrotscale();
	}
	offset = p_offset;
	_update_xform();
}

Vector2 CanvasLayer::get_offset() const {
	if (decomposition_dirty) {
		_update_locrotscale();
	}
	return offset;
}

void CanvasLayer::set_rotation(real_t p_radians) {
	if (decomposition_dirty) {
		_update_locrotscale();
	}
	rotation = p_radians;
	_update_xform();
}

real_t CanvasLayer::get_rotation() const {
	if (decomposition_dirty) {
		_update_locrotscale();
	}
	return rotation;
}

void CanvasLayer::set_scale(const Vector2 &p_scale) {
	// The refresh comes before the assignment; the other way round it would overwrite the new
	// scale with the one from the transform.
	if (decomposition_dirty) {
		_update_locrotscale();
	}
	scale = p_scale;
	_update_xform();
}

Vector2 CanvasLayer::get_scale() const {
	if (decomposition_dirty) {
		_update_locrotscale();
	}
	return scale;
}

void CanvasLayer::set_rotation_degrees(real_t p_degrees) {
	// Worked out in double and narrowed once at the end; 90 degrees become about 1.5708 radians.
	set_rotation(real_t(double(p_degrees) * 3.141592653589793 / 180.0));
}

real_t CanvasLayer::get_rotation_degrees() const {
	return real_t(double(get_rotation()) * 180.0 / 3.141592653589793);
}

// The attached viewport, or null once it was freed: the layer never reads
// a viewport through a stale pointer.
Viewport *CanvasLayer::_attached_viewport() const {
	return Object::cast_to<Viewport>(ObjectDB::get_instance(attached_viewport_id));
}

void CanvasLayer::_apply_follow() {
	// Outside the tree the follow settings are only stored; ENTER_TREE calls this again to apply
	// them.
	if (!is_inside_tree()) {
		return;
	}
	Viewport *vp = _attached_viewport();
	if (!follow_viewport_enable || !vp) {
		// An empty parent with scale 1 undoes an earlier following.
		_rs()->canvas_set_parent(canvas, RID(), 1.0);
		return;
	}
	_rs()->canvas_set_parent(canvas, vp->get_world_2d()->get_canvas(), follow_viewport_scale);
}

void CanvasLayer::set_follow_viewport(bool p_enable) {
	if (p_enable == follow_viewport_enable) {
		return;
	}
	follow_viewport_enable = p_enable;
	_apply_follow();
}

void CanvasLayer::set_follow_viewport_scale(float p_ratio) {
	follow_viewport_scale = p_ratio;
	_apply_follow();
}

// The canvas is attached before its stacking and transform are sent, since both are set for this
// pairing of viewport and canvas. p_viewport must not be null.
void CanvasLayer::_attach(Viewport *p_viewport) {
	attached_viewport_id = p_viewport->get_instance_id();
	p_viewport->_canvas_layer_add(this);
	attached_viewport_rid = p_viewport->get_viewport_rid();
	_rs()->viewport_attach_canvas(attached_viewport_rid, canvas);
	_rs()->viewport_set_canvas_stacking(attached_viewport_rid, canvas, layer, get_index());
	_rs()->viewport_set_canvas_transform(attached_viewport_rid, canvas, transform);
}

void CanvasLayer::_detach() {
	// A viewport that was already freed has nothing left to be removed from, but the handle is
	// still cleared so that setters stop sending to it. attached_viewport_id is kept, so
	// _attached_viewport can still find a living viewport afterwards.
	if (Viewport *vp = _attached_viewport()) {
		vp->_canvas_layer_remove(this);
		_rs()->viewport_remove_canvas(attached_viewport_rid, canvas);
	}
	attached_viewport_rid = RID();
}

Node *CanvasLayer::get_custom_viewport() const {
	// The raw pointer is handed out only while its instance id still resolves, so a freed viewport
	// reads as null.
	return ObjectDB::get_instance(custom_viewport_instance_id) ? custom_viewport : nullptr;
}

void CanvasLayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Viewport *vp = Object::cast_to<Viewport>(get_custom_viewport());
			// No custom viewport, or one that was freed, falls back to the viewport of the tree.
			if (!vp) {
				vp = get_viewport();
			}
			ERR_FAIL_COND(!vp);
			_attach(vp);
			_apply_follow();
		} break;
		case NOTIFICATION_EXIT_TREE:
			if (attached_viewport_rid.is_valid()) {
				_detach();
			}
			// Still inside the tree here: a following layer stays parented.
			_apply_follow();
			break;
		case NOTIFICATION_MOVED_IN_PARENT:
			if (is_inside_tree() && attached_viewport_rid.is_valid()) {
				_rs()->viewport_set_canvas_stacking(attached_viewport_rid, canvas, layer, get_index());
			}
			break;
		default:
			break;
	}
}

void CanvasLayer::set_custom_viewport(Node *p_viewport) {
	ERR_FAIL_NULL(p_viewport);
	// Leaves the old viewport first, so the canvas is not registered with two at once.
	if (is_inside_tree() && attached_viewport_rid.is_valid()) {
		_detach();
	}
	// A node that is not a viewport casts to null and so clears the custom choice, while a null
	// argument is refused above.
	custom_viewport = Object::cast_to<Viewport>(p_viewport);
	custom_viewport_instance_id = custom_viewport ? custom_viewport->get_instance_id() : 0;
	if (is_inside_tree()) {
		Viewport *vp = custom_viewport ? custom_viewport : get_viewport();
		if (vp) {
			_attach(vp);
		}
	}
}

void CanvasLayer::_bind_methods() {
	ClassDB::bind_method("set_layer", &CanvasLayer::set_layer);
	ClassDB::bind_method("get_layer", &CanvasLayer::get_layer);
	ClassDB::bind_method("set_transform", &CanvasLayer::set_transform);
	ClassDB::bind_method("get_transform", &CanvasLayer::get_transform);
	ClassDB::bind_method("set_offset", &CanvasLayer::set_offset);
	ClassDB::bind_method("get_offset", &CanvasLayer::get_offset);
	ClassDB::bind_method("set_rotation", &CanvasLayer::set_rotation);
	ClassDB::bind_method("get_rotation", &CanvasLayer::get_rotation);
	ClassDB::bind_method("set_rotation_degrees", &CanvasLayer::set_rotation_degrees);
	ClassDB::bind_method("get_rotation_degrees", &CanvasLayer::get_rotation_degrees);
	ClassDB::bind_method("set_scale", &CanvasLayer::set_scale);
	ClassDB::bind_method("get_scale", &CanvasLayer::get_scale);
	ClassDB::bind_method("set_follow_viewport", &CanvasLayer::set_follow_viewport);
	ClassDB::bind_method("is_following_viewport", &CanvasLayer::is_following_viewport);
	ClassDB::bind_method("set_follow_viewport_scale", &CanvasLayer::set_follow_viewport_scale);
	ClassDB::bind_method("get_follow_viewport_scale", &CanvasLayer::get_follow_viewport_scale);
	ClassDB::bind_method("set_custom_viewport", &CanvasLayer::set_custom_viewport);
	ClassDB::bind_method("get_custom_viewport", &CanvasLayer::get_custom_viewport);
	ClassDB::bind_method("get_canvas", &CanvasLayer::get_canvas);

	ADD_GROUP("Layer", "");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "layer", PROPERTY_HINT_RANGE, "-128,128,1"), "set_layer", "get_layer");
	ADD_GROUP("Transform", "");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	// Rotation is exposed twice over one stored value in radians: degrees for the editor, radians
	// for uses outside it.
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation_degrees", PROPERTY_HINT_RANGE, "-1080,1080,0.1,or_lesser,or_greater", PROPERTY_USAGE_EDITOR), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "rotation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "scale"), "set_scale", "get_scale");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM2D, "transform"), "set_transform", "get_transform");
	ADD_GROUP("", "");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "custom_viewport", PROPERTY_HINT_RESOURCE_TYPE, "Viewport", 0), "set_custom_viewport", "get_custom_viewport");
	ADD_GROUP("Follow Viewport", "follow_viewport");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "follow_viewport_enable"), "set_follow_viewport", "is_following_viewport");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "follow_viewport_scale", PROPERTY_HINT_RANGE, "0.001,1000,0.001,or_greater,or_lesser"), "set_follow_viewport_scale", "get_follow_viewport_scale");
}
