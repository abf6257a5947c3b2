#include "scene/2d/canvas_item.h"

#include "core/object/message_queue.h"
#include "core/object/notification_frame.h"
#include "core/object/script_language.h"
#include "core/os/input_event.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/main/world_2d.h"
#include "scene/resources/material.h"
#include "scene/scene_string_names.h"
#include "servers/redoru_rezize.h"

CanvasItem *CanvasItem::current_item_drawn = nullptr;

CanvasItem::CanvasItem() :
		xform_change(this) {
	canvas_item = _rs()->canvas_item_create();
}

CanvasItem::~CanvasItem() {
	_rs()->free(canvas_item);
}

// ---- Membership and draw order ------------------------------------------------

CanvasItem *CanvasItem::get_parent_item() const {
	if (toplevel) {
		return nullptr;
	}
	return Object::cast_to<CanvasItem>(get_parent());
}

CanvasLayer *CanvasItem::_find_canvas_layer() const {
	for (Node *n = get_parent(); n; n = n->get_parent()) {
		if (CanvasLayer *layer = Object::cast_to<CanvasLayer>(n)) {
			return layer;
		}
		if (Object::cast_to<Viewport>(n)) {
			break;
		}
	}
	return nullptr;
}

RID CanvasItem::_viewport_canvas() const {
	if (canvas_layer) {
		return canvas_layer->get_canvas();
	}
	Viewport *vp = get_viewport();
	return vp ? vp->get_canvas() : RID();
}

void CanvasItem::_enter_canvas() {
	CanvasItem *parent_item = Object::cast_to<CanvasItem>(get_parent());
	if (parent_item && !toplevel) {
		// A child item draws on its parent's canvas: what names that canvas
		// (get_canvas, a canvas modulation or a light below a layer) must
		// find the layer here too.
		canvas_layer = parent_item->canvas_layer;
		_rs()->canvas_item_set_parent(canvas_item, parent_item->canvas_item);
		_rs()->canvas_item_set_draw_index(canvas_item, get_index());
	} else {
		canvas_layer = _find_canvas_layer();
		const RID canvas = _viewport_canvas();
		_rs()->canvas_item_set_parent(canvas_item, canvas);
		group = StringName("root_canvas" + itos(canvas.get_id()));
		add_to_group(group, false);
		_reset_canvas_sort_index();
		get_tree()->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, group, SceneStringNames::get_singleton()->_toplevel_raise_self);
	}
	pending_update = false;
	update();
	notification(NOTIFICATION_ENTER_CANVAS);
}

void CanvasItem::_exit_canvas() {
	notification(NOTIFICATION_EXIT_CANVAS, true);
	_rs()->canvas_item_set_parent(canvas_item, RID());
	canvas_layer = nullptr;
	group = StringName();
}

// Each canvas numbers its root items with a counter of its own: the layer's
// for a layer's canvas, the viewport's for the viewport's own canvas.
void CanvasItem::_reset_canvas_sort_index() {
	if (canvas_layer) {
		canvas_layer->reset_canvas_sort_index();
	} else if (get_viewport()) {
		get_viewport()->gui_reset_canvas_sort_index();
	}
}

void CanvasItem::_toplevel_raise_self() {
	if (!is_inside_tree()) {
		return;
	}
	if (canvas_layer) {
		_rs()->canvas_item_set_draw_index(canvas_item, canvas_layer->take_canvas_sort_index());
	} else if (get_viewport()) {
		_rs()->canvas_item_set_draw_index(canvas_item, get_viewport()->gui_get_canvas_sort_index());
	}
}

void CanvasItem::set_as_toplevel(bool p_toplevel) {
	if (toplevel == p_toplevel) {
		return;
	}
	if (!is_inside_tree()) {
		toplevel = p_toplevel;
		return;
	}
	_exit_canvas();
	toplevel = p_toplevel;
	_refresh_visible_in_tree();
	_enter_canvas();
}

void CanvasItem::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			first_draw = true;
			CanvasItem *parent = Object::cast_to<CanvasItem>(get_parent());
			if (parent) {
				parent_entry = parent->children_items.push_back(this);
			}
			// The parent entered first; the items below are not in yet.
			visible_in_tree = visible && (toplevel || !parent || parent->visible_in_tree);
			_enter_canvas();
			if (!block_transform_notify && !xform_change.in_list()) {
				get_tree()->get_xform_change_list().add_last(&xform_change);
			}
		} break;
		case NOTIFICATION_EXIT_TREE: {
			if (xform_change.in_list()) {
				get_tree()->get_xform_change_list().remove(&xform_change);
			}
			_exit_canvas();
			if (parent_entry) {
				Object::cast_to<CanvasItem>(get_parent())->children_items.erase(parent_entry);
				parent_entry = nullptr;
			}
			global_invalid = true;
		} break;
		case NOTIFICATION_MOVED_IN_PARENT: {
			if (!is_inside_tree()) {
				break;
			}
			if (group) {
				get_tree()->call_group_flags(SceneTree::GROUP_CALL_UNIQUE, group, SceneStringNames::get_singleton()->_toplevel_raise_self);
			} else {
				CanvasItem *p = get_parent_item();
				ERR_FAIL_COND(!p);
				_rs()->canvas_item_set_draw_index(canvas_item, get_index());
			}
		} break;
		case NOTIFICATION_VISIBILITY_CHANGED: {
			emit_signal(SceneStringNames::get_singleton()->visibility_changed);
		} break;
	}
}

// ---- Visibility -----------------------------------------------------------------

void CanvasItem::set_visible(bool p_visible) {
	if (visible == p_visible) {
		return;
	}
	visible = p_visible;
	_rs()->canvas_item_set_visible(canvas_item, p_visible);
	if (is_inside_tree()) {
		// Every item told of the change already answers for it.
		_refresh_visible_in_tree();
		_propagate_visibility_changed(p_visible);
	}
}

// Handlers told of the change may free this item (a popup freed on
// "popup_hide", a node freed on "hide"): the free is carried out when the
// notification or signal ends, so the item is looked up by id after each
// and the walk stops once it is gone. Once the children are walked the
// item is blocked, and frees of it or of them wait for the frame's end.
void CanvasItem::_propagate_visibility_changed(bool p_visible) {
	const ObjectID id = get_instance_id();
	if (p_visible && first_draw) {
		first_draw = false; // the redraw queued below must not send a second one
	}
	notification(NOTIFICATION_VISIBILITY_CHANGED);
	if (ObjectDB::get_instance(id) != this) {
		return;
	}
	if (p_visible) {
		update();
	} else {
		emit_signal(SceneStringNames::get_singleton()->hide);
		if (ObjectDB::get_instance(id) != this) {
			return;
		}
	}
	_block();
	for (int i = 0; i < get_child_count(); i++) {
		CanvasItem *c = Object::cast_to<CanvasItem>(get_child(i));
		if (c && c->visible) {
			c->_propagate_visibility_changed(p_visible);
		}
	}
	_unblock();
}

void CanvasItem::_refresh_visible_in_tree() {
	const CanvasItem *parent = toplevel ? nullptr : Object::cast_to<CanvasItem>(get_parent());
	const bool now = visible && (!parent || parent->visible_in_tree);
	if (now == visible_in_tree) {
		return; // the items below read only this flag
	}
	visible_in_tree = now;
	for (List<CanvasItem *>::Element *e = children_items.front(); e; e = e->next()) {
		e->get()->_refresh_visible_in_tree();
	}
}

// ---- Mirrored properties --------------------------------------------------------

// Component-wise float comparison: a NaN component always counts as a change.
static bool _same_color(const Color &p_a, const Color &p_b) {
	return p_a.r == p_b.r && p_a.g == p_b.g && p_a.b == p_b.b && p_a.a == p_b.a;
}

void CanvasItem::set_modulate(const Color &p_modulate) {
	if (_same_color(modulate, p_modulate)) {
		return;
	}
	modulate = p_modulate;
	_rs()->canvas_item_set_modulate(canvas_item, modulate);
}

void CanvasItem::set_self_modulate(const Color &p_self_modulate) {
	if (_same_color(self_modulate, p_self_modulate)) {
		return;
	}
	self_modulate = p_self_modulate;
	_rs()->canvas_item_set_self_modulate(canvas_item, self_modulate);
}

void CanvasItem::set_light_mask(int p_light_mask) {
	if (light_mask == p_light_mask) {
		return;
	}
	light_mask = p_light_mask;
	_rs()->canvas_item_set_light_mask(canvas_item, p_light_mask);
}

void CanvasItem::set_draw_behind_parent(bool p_enable) {
	if (behind == p_enable) {
		return;
	}
	behind = p_enable;
	_rs()->canvas_item_set_draw_behind_parent(canvas_item, behind);
}

void CanvasItem::set_material(const Ref<Material> &p_material) {
	material = p_material;
	_rs()->canvas_item_set_material(canvas_item, material.is_valid() ? material->get_rid() : RID());
}

Ref<Material> CanvasItem::get_material() const {
	return material;
}

void CanvasItem::set_use_parent_material(bool p_use_parent_material) {
	use_parent_material = p_use_parent_material;
	_rs()->canvas_item_set_use_parent_material(canvas_item, p_use_parent_material);
}

void CanvasItem::set_notify_transform(bool p_enable) {
	if (notify_transform == p_enable) {
		return;
	}
	notify_transform = p_enable;
	if (notify_transform && is_inside_tree()) {
		get_global_transform(); // a clean cache: the next change is notified
	}
}

// ---- Deferred redraw ------------------------------------------------------------

void CanvasItem::_queue_update() {
	// The redraw is queued as a native callback rather than a call by name:
	// it keeps its place among the other deferred work, but skips the name
	// lookup that dominated redrawing many items.
	static const MessageQueue::Callback queued_update = { &CanvasItem::_run_queued_update, "_update_callback" };
	pending_update = true;
	// A full queue reports the lost call; the flag is then cleared so that a
	// later request can try again instead of this item never redrawing.
	if (MessageQueue::get_singleton()->push_callback(get_instance_id(), &queued_update) != OK) {
		pending_update = false;
	}
}

void CanvasItem::_run_queued_update(Object *p_item) {
	CanvasItem *item = static_cast<CanvasItem *>(p_item);
	if (item->get_script_instance()) {
		// A script may define the method itself; the call by name finds its
		// version first, and the bound one otherwise.
		Variant::CallError error;
		item->call(SceneStringNames::get_singleton()->_update_callback, nullptr, 0, error);
		return;
	}
	item->_update_callback(); // what the bound method runs: no class below binds the name again
}

void CanvasItem::_update_callback() {
	if (!is_inside_tree()) {
		pending_update = false;
		return;
	}
	_rs()->canvas_item_clear(canvas_item);
	if (is_visible_in_tree()) {
		// Each step may free the item (a _draw freeing its node): the redraw
		// then ends without reading it again.
		NotificationFrame watch(this, false);
		if (first_draw) {
			notification(NOTIFICATION_VISIBILITY_CHANGED);
			if (watch.freed) {
				return;
			}
			first_draw = false;
		}
		drawing = true;
		current_item_drawn = this;
		notification(NOTIFICATION_DRAW);
		if (!watch.freed) {
			emit_signal(SceneStringNames::get_singleton()->draw);
		}
		if (!watch.freed && get_script_instance()) {
			get_script_instance()->call_multilevel_reversed(SceneStringNames::get_singleton()->_draw, nullptr, 0);
		}
		current_item_drawn = nullptr;
		if (watch.freed) {
			return;
		}
		drawing = false;
	}
	pending_update = false;
}

void CanvasItem::item_rect_changed(bool p_size_changed) {
	if (p_size_changed) {
		update();
	}
	emit_signal(SceneStringNames::get_singleton()->item_rect_changed);
}

// ---- Transforms -----------------------------------------------------------------

Transform2D CanvasItem::get_global_transform() const {
	if (global_invalid) {
		const CanvasItem *pi = get_parent_item();
		global_transform = pi ? pi->get_global_transform() * get_transform() : get_transform();
		global_invalid = false;
	}
	return global_transform;
}

void CanvasItem::_notify_transform(CanvasItem *p_node) {
	// Already dirty: its whole branch is dirty and queued as it asked.
	if (p_node->global_invalid) {
		return;
	}
	p_node->global_invalid = true;
	if (p_node->notify_transform && !p_node->xform_change.in_list() && !p_node->block_transform_notify && p_node->is_inside_tree()) {
		get_tree()->get_xform_change_list().add_last(&p_node->xform_change);
	}
	for (List<CanvasItem *>::Element *e = p_node->children_items.front(); e; e = e->next()) {
		if (!e->get()->toplevel) {
			_notify_transform(e->get());
		}
	}
}

void CanvasItem::set_transform_notify_blocked(bool p_blocked) {
	block_transform_notify = p_blocked;
	// A change made under the block marked the cache dirty without queuing
	// this item, and a change to an item already dirty queues nothing:
	// clean the cache, or the item's next change would go unnoticed.
	if (!p_blocked && global_invalid) {
		get_global_transform();
	}
}

void CanvasItem::force_update_transform() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!xform_change.in_list()) {
		return;
	}
	get_tree()->get_xform_change_list().remove(&xform_change);
	notification(NOTIFICATION_TRANSFORM_CHANGED);
}

Transform2D CanvasItem::get_global_transform_with_canvas() const {
	if (is_inside_tree() && get_viewport()) {
		return get_canvas_transform() * get_global_transform();
	}
	return get_global_transform();
}

Transform2D CanvasItem::get_canvas_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Transform2D());
	const CanvasItem *parent = Object::cast_to<CanvasItem>(get_parent());
	if (parent && !toplevel) {
		return parent->get_canvas_transform();
	}
	if (canvas_layer) {
		return canvas_layer->get_transform();
	}
	return get_viewport()->get_canvas_transform();
}

CanvasLayer *CanvasItem::get_canvas_layer() const {
	const CanvasItem *top = this;
	while (top->get_parent_item()) {
		top = top->get_parent_item();
	}
	return top->canvas_layer;
}

Ref<World2D> CanvasItem::get_world_2d() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Ref<World2D>());
	return get_viewport() ? get_viewport()->find_world_2d() : Ref<World2D>();
}

Transform2D CanvasItem::get_viewport_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Transform2D());
	return get_viewport()->get_final_transform() * get_canvas_transform();
}

Rect2 CanvasItem::get_viewport_rect() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Rect2());
	return get_viewport()->get_visible_rect();
}

RID CanvasItem::get_canvas() const {
	ERR_FAIL_COND_V(!is_inside_tree(), RID());
	return _viewport_canvas();
}

Vector2 CanvasItem::make_canvas_position_local(const Vector2 &screen_point) const {
	ERR_FAIL_COND_V(!is_inside_tree(), screen_point);
	const Transform2D local_matrix = (get_canvas_transform() * get_global_transform()).affine_inverse();
	return local_matrix.xform(screen_point);
}

Ref<InputEvent> CanvasItem::make_input_local(const Ref<InputEvent> &p_event) const {
	ERR_FAIL_COND_V(p_event.is_null(), p_event);
	ERR_FAIL_COND_V(!is_inside_tree(), p_event);
	return p_event->xformed_by((get_canvas_transform() * get_global_transform()).affine_inverse());
}

Vector2 CanvasItem::get_global_mouse_position() const {
	ERR_FAIL_COND_V(!get_viewport(), Vector2());
	return get_canvas_transform().affine_inverse().xform(get_viewport()->get_mouse_position());
}

Vector2 CanvasItem::get_local_mouse_position() const {
	ERR_FAIL_COND_V(!get_viewport(), Vector2());
	return get_global_transform().affine_inverse().xform(get_global_mouse_position());
}
