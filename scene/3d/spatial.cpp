/*
 * Keeps a 3D node's local and global transforms in step by marking caches stale on a write and
 * recomputing them on the next read. Writes of the local transform end in one shared step that
 * walks down the child spatials, marks their global transforms stale and queues a notification for
 * nodes that want one. Reads go the other way, climbing to the parent until a fresh global
 * transform is found. Entering the tree links a node to its parent spatial and then to its
 * viewport, and leaving undoes this in reverse, so global reads and worlds are available only in
 * between.
 */
#include "scene/3d/spatial.h"

#include "core/object/class_db.h"
#include "core/object/script_language.h"
#include "core/templates/set.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/world.h"
#include "scene/scene_string_names.h"

// The link is given this node as its owner, so whoever walks the tree's pending list can get from
// a link back to the node to notify.
Spatial::Spatial() :
		pending_transform_link(this) {
}

Spatial::~Spatial() {
	// The pending link takes itself out of the tree's list when it goes.
}

// ---- Caches -----------------------------------------------------------------------

void Spatial::_update_local_transform() const {
	// Only the basis is rebuilt; the origin is written directly by its setters and stays untouched
	// here. Rotation and scale must be current at this point, which holds because DIRTY_LOCAL is
	// set only after both are up to date.
	data.local_transform.basis.set_euler_scale(data.rotation, data.scale);
	data.dirty &= ~DIRTY_LOCAL;
}

// One flag covers both values, so both are decomposed before it is cleared. The method is const
// because it writes only the mutable caches, which lets the getters call it.
void Spatial::_refresh_euler_scale() const {
	data.scale = data.local_transform.basis.get_scale();
	data.rotation = data.local_transform.basis.get_rotation_euler();
	data.dirty &= ~DIRTY_EULER_SCALE;
}

// The in_list test does the coalescing: ten moves before a flush leave a single entry. The node
// must be inside the tree, since the list is reached through get_tree(); the callers check this
// first.
void Spatial::_queue_transform_notification() {
	if (data.notify_transform && !data.ignore_notification && !pending_transform_link.in_list()) {
		get_tree()->get_xform_change_list().add(&pending_transform_link);
	}
}

// No shortcut for a subtree that is already dirty: the notifications of
// every node below are queued again after a flush delivered them.
void Spatial::_propagate_transform_changed() {
	for (List<Spatial *>::Element *E = data.children.front(); E; E = E->next()) {
		Spatial *c = E->get();
		// An active top-level child takes its global transform from its own local one, so a change
		// up here cannot make it stale, and its whole branch is skipped.
		if (!c->data.toplevel_active && c->is_inside_tree()) {
			c->_propagate_transform_changed();
		}
	}
	_queue_transform_notification();
	data.dirty |= DIRTY_GLOBAL;
}

// The two notifications differ in timing. The global one is queued and coalesced, while the local
// one is sent at once for each write, outside the tree as well. Outside the tree nothing is marked
// stale here, because _enter_tree sets DIRTY_GLOBAL itself.
void Spatial::_change_notify_transform() {
	if (is_inside_tree()) {
		_propagate_transform_changed();
	}
	if (data.notify_local_transform) {
		notification(NOTIFICATION_LOCAL_TRANSFORM_CHANGED);
	}
}

// ---- Local transform -----------------------------------------------------------

void Spatial::set_transform(const Transform &p_transform) {
	data.local_transform = p_transform;
	data.dirty |= DIRTY_EULER_SCALE;
	// The new basis replaces any rotation or scale still waiting to be applied. If DIRTY_LOCAL
	// stayed set, the next read would rebuild the basis from those old values and lose the
	// transform just written.
	data.dirty &= ~DIRTY_LOCAL;
	_change_notify_transform();
}

Transform Spatial::get_transform() const {
	if (data.dirty & DIRTY_LOCAL) {
		_update_local_transform();
	}
	return data.local_transform;
}

// No dirty flag is needed for the local caches, because the origin has no part in rotation or
// scale and is never rebuilt from them.
void Spatial::set_translation(const Vector3 &p_translation) {
	data.local_transform.origin = p_translation;
	_change_notify_transform();
}

void Spatial::set_rotation(const Vector3 &p_euler_rad) {
	// Rotation is about to be overwritten, so only the scale is rescued from the basis. After
	// set_transform with a basis scaled by 2, this stores (2, 2, 2), and the later rebuild
	// combines it with the new rotation. Without this step the rebuild would use the scale from
	// before set_transform.
	if (data.dirty & DIRTY_EULER_SCALE) {
		data.scale = data.local_transform.basis.get_scale();
		data.dirty &= ~DIRTY_EULER_SCALE;
	}
	data.rotation = p_euler_rad;
	data.dirty |= DIRTY_LOCAL;
	_change_notify_transform();
}

Vector3 Spatial::get_rotation() const {
	if (data.dirty & DIRTY_EULER_SCALE) {
		_refresh_euler_scale();
	}
	return data.rotation;
}

// In single precision with pi rounded to a float, as stored scenes expect.
static const float SPATIAL_PI = 3.1415927f;

void Spatial::set_rotation_degrees(const Vector3 &p_euler_deg) {
	const Vector3 r(p_euler_deg.x * SPATIAL_PI / 180.0f, p_euler_deg.y * SPATIAL_PI / 180.0f, p_euler_deg.z * SPATIAL_PI / 180.0f);
	set_rotation(r);
}

Vector3 Spatial::get_rotation_degrees() const {
	const Vector3 r = get_rotation();
	return Vector3(r.x * 180.0f / SPATIAL_PI, r.y * 180.0f / SPATIAL_PI, r.z * 180.0f / SPATIAL_PI);
}

void Spatial::set_scale(const Vector3 &p_scale) {
	// The mirror of set_rotation: the rotation is rescued from the basis before its flag is
	// cleared, since the scale is replaced anyway.
	if (data.dirty & DIRTY_EULER_SCALE) {
		data.rotation = data.local_transform.basis.get_rotation_euler();
		data.dirty &= ~DIRTY_EULER_SCALE;
	}
	data.scale = p_scale;
	data.dirty |= DIRTY_LOCAL;
	_change_notify_transform();
}

Vector3 Spatial::get_scale() const {
	if (data.dirty & DIRTY_EULER_SCALE) {
		_refresh_euler_scale();
	}
	return data.scale;
}

// ---- Global transform ----------------------------------------------------------

void Spatial::set_global_transform(const Transform &p_transform) {
	// Solves parent * local = wanted for the local transform. With an unrotated, unscaled parent
	// at (10, 0, 0), a wanted origin of (12, 0, 0) gives a local origin of (2, 0, 0). A top-level
	// node, or one without a parent spatial, stores the value as it is.
	const Transform xform = (data.parent && !data.toplevel_active) ? data.parent->get_global_transform().affine_inverse() * p_transform : p_transform;
	set_transform(xform);
}

Transform Spatial::get_global_transform() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Transform());
	if (data.dirty & DIRTY_GLOBAL) {
		// The product below uses local_transform directly, so a pending rotation or scale has to
		// be folded into the basis first.
		if (data.dirty & DIRTY_LOCAL) {
			_update_local_transform();
		}
		if (data.parent && !data.toplevel_active) {
			// The parent refreshes itself in the same way, so one read brings every stale spatial
			// on the way up to date, stopping at the first fresh or top-level one.
			data.global_transform = data.parent->get_global_transform() * data.local_transform;
		} else {
			data.global_transform = data.local_transform;
		}
		// Scale is removed from the global result only; the local transform and get_scale() keep
		// theirs. Children multiply by this cached value, so they do not inherit the removed scale
		// either.
		if (data.disable_scale) {
			data.global_transform.basis.orthonormalize();
		}
		data.dirty &= ~DIRTY_GLOBAL;
	}
	return data.global_transform;
}

// Climbs one parent at a time and multiplies the local transforms on the way back. For C below B
// below A, C relative to A is B's local transform times C's. Parent links exist only inside the
// tree, and an error is reported if the climb ends before it meets p_parent.
Transform Spatial::get_relative_transform(const Node *p_parent) const {
	if (p_parent == this) {
		return Transform();
	}
	ERR_FAIL_COND_V(!data.parent, Transform());
	if (p_parent == data.parent) {
		return get_transform();
	}
	return data.parent->get_relative_transform(p_parent) * get_transform();
}

void Spatial::force_update_transform() {
	ERR_FAIL_COND(!is_inside_tree());
	if (!pending_transform_link.in_list()) {
		return;
	}
	// Taken off the list before the notification goes out, so the coming flush does not deliver it
	// again and a handler that moves the node can queue a new one.
	get_tree()->get_xform_change_list().remove(&pending_transform_link);
	notification(NOTIFICATION_TRANSFORM_CHANGED);
}

// The transform written in either branch is computed while
// toplevel_active still has its old value, so the propagation of the first
// still reaches the descendants.
void Spatial::set_as_toplevel(bool p_enabled) {
	if (data.toplevel == p_enabled) {
		return;
	}
	if (!is_inside_tree()) {
		// Only the request is recorded here; _enter_tree converts the transform and activates the
		// mode once there is a parent to measure from.
		data.toplevel = p_enabled;
		return;
	}
	if (p_enabled) {
		// Storing the global transform as the local one keeps the node in place when the parent
		// stops counting. The branch below does the reverse. Without a parent spatial, local and
		// global already share one space, so switching off needs no conversion.
		set_transform(get_global_transform());
	} else if (data.parent) {
		set_transform(data.parent->get_global_transform().affine_inverse() * get_global_transform());
	}
	data.toplevel = p_enabled;
	data.toplevel_active = p_enabled;
}

// ---- Worlds and visibility ---------------------------------------------------------

Ref<World> Spatial::get_world() const {
	// Both tests are needed: _enter_world sets inside_world before it looks for a viewport, and
	// that search can come up empty.
	ERR_FAIL_COND_V(!is_inside_world(), Ref<World>());
	ERR_FAIL_COND_V(!data.viewport, Ref<World>());
	return data.viewport->find_world();
}

void Spatial::set_visible(bool p_visible) {
	if (data.visible == p_visible) {
		return;
	}
	data.visible = p_visible;
	// Outside the tree only the flag changes, with neither notification nor signal.
	if (is_inside_tree()) {
		_propagate_visibility_changed();
	}
}

// Handlers of the notification and signal may free, move or add any node of
// the walk. The children are walked in the list as it stands, each after
// the one before it in the list now: a child a handler moved behind a later
// one is met there, and one it added joins the end. A child that went (freed,
// or no longer below this node) leaves no place to go on from, and one that
// was moved in front of the walk would be passed over: from there, and at
// the end of the list, the walk goes on with the first child not yet walked.
// Each child is walked once: telling a child again each time a handler
// moves it behind the walk, a walk whose handlers each move the first child
// to the end would never end.
void Spatial::_propagate_visibility_changed() {
	// The id is kept because the object may be freed by a handler, after which no member may be
	// touched. Looking the id up and comparing the result with this detects that without reading
	// the object.
	const ObjectID self = get_instance_id();
	notification(NOTIFICATION_VISIBILITY_CHANGED);
	if (ObjectDB::get_instance(self) != this) {
		return;
	}
	emit_signal(SceneStringNames::get_singleton()->visibility_changed);
	if (ObjectDB::get_instance(self) != this || data.children.empty()) {
		return;
	}
	Set<ObjectID> taken;
	// Skips forward over children already walked and returns null at the end of the list. Ids are
	// stored instead of pointers, since a new node could be given a freed one's address.
	const auto untaken_from = [&taken](List<Spatial *>::Element *E) {
		while (E && taken.has(E->get()->get_instance_id())) {
			E = E->next();
		}
		return E;
	};
	List<Spatial *>::Element *E = data.children.front();
	while (true) {
		E = untaken_from(E);
		if (!E) {
			E = untaken_from(data.children.front());
			if (!E) {
				break;
			}
		}
		Spatial *child = E->get();
		const ObjectID id = child->get_instance_id();
		taken.insert(id);
		// A hidden child stays hidden whatever happens above it, so its branch hears nothing, but
		// it still counts as walked.
		if (child->data.visible) {
			child->_propagate_visibility_changed();
			if (ObjectDB::get_instance(self) != this) {
				return;
			}
		}
		// The id lookup comes first, because the child's fields can be read only if it still
		// exists. With children A, B, C, if A's handler moves B to the end, the list is A, C, B
		// and the walk goes on from A to C and then B.
		const bool stays = ObjectDB::get_instance(id) == child && child->data.parent == this;
		E = stays ? child->data.child_entry->next() : data.children.front();
	}
}

// Follows parent spatials only, so a plain Node in between ends the chain, and a hidden spatial
// above it has no effect. Outside the tree the parent link is null and the node's own flag decides
// alone.
bool Spatial::is_visible_in_tree() const {
	for (const Spatial *s = this; s; s = s->data.parent) {
		if (!s->data.visible) {
			return false;
		}
	}
	return true;
}

// ---- Lifecycle ------------------------------------------------------------------

void Spatial::_enter_tree() {
	ERR_FAIL_COND(!get_tree());
	Node *p = get_parent();
	data.parent = p ? Object::cast_to<Spatial>(p) : nullptr;
	data.child_entry = data.parent ? data.parent->data.children.push_back(this) : nullptr;
	if (data.toplevel) {
		// The stored transform is still relative to the parent, so it is turned into a global one.
		// get_transform() folds in a pending rotation or scale first, which is why the flags can
		// then be replaced outright. The parent must already be inside the tree for its global
		// transform to be read.
		if (data.parent) {
			data.local_transform = data.parent->get_global_transform() * get_transform();
			data.dirty = DIRTY_EULER_SCALE;
		}
		data.toplevel_active = true;
	}
	data.dirty |= DIRTY_GLOBAL;
	_queue_transform_notification();
	// Sent last, when the parent link and transform state are in place for its handlers.
	notification(NOTIFICATION_ENTER_WORLD);
}

void Spatial::_exit_tree() {
	// Sent first, while the parent, the viewport and the tree links are still valid for handlers.
	notification(NOTIFICATION_EXIT_WORLD, true);
	// The list belongs to the tree being left, so the link has to come off while get_tree() can
	// still reach it.
	if (pending_transform_link.in_list()) {
		get_tree()->get_xform_change_list().remove(&pending_transform_link);
	}
	// The entry is set only together with a parent, so it alone guards both. Keeping the element
	// lets the node be erased without searching the parent's list.
	if (data.child_entry) {
		data.parent->data.children.erase(data.child_entry);
	}
	data.parent = nullptr;
	data.child_entry = nullptr;
	data.toplevel_active = false;
}

void Spatial::_enter_world() {
	data.inside_world = true;
	data.viewport = nullptr;
	// The search starts at the parent and stops at the first viewport, through nodes of any type.
	// A node that is itself a viewport is not considered.
	for (Node *p = get_parent(); p && !data.viewport; p = p->get_parent()) {
		data.viewport = Object::cast_to<Viewport>(p);
	}
	ERR_FAIL_COND(!data.viewport);
	if (get_script_instance()) {
		get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_enter_world, nullptr, 0);
	}
}

void Spatial::_exit_world() {
	// The script is called before the viewport is cleared, so it can still use get_world(); on
	// entry the order is reversed for the same reason.
	if (get_script_instance()) {
		get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_exit_world, nullptr, 0);
	}
	data.viewport = nullptr;
	data.inside_world = false;
}

// The world notifications are sent from inside _enter_tree and _exit_tree, so this method is
// entered again, nested, before the tree case returns.
void Spatial::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE:
			_enter_tree();
			break;
		case NOTIFICATION_EXIT_TREE:
			_exit_tree();
			break;
		case NOTIFICATION_ENTER_WORLD:
			_enter_world();
			break;
		case NOTIFICATION_EXIT_WORLD:
			_exit_world();
			break;
		default:
			break;
	}
}

// ---- Operations ------------------------------------------------------------------

void Spatial::rotate(const Vector3 &p_axis, float p_angle) {
	Transform t = get_transform();
	t.basis.rotate(p_axis, p_angle);
	set_transform(t);
}

void Spatial::rotate_x(float p_angle) {
	rotate(Vector3(1, 0, 0), p_angle);
}

void Spatial::rotate_y(float p_angle) {
	rotate(Vector3(0, 1, 0), p_angle);
}

void Spatial::rotate_z(float p_angle) {
	rotate(Vector3(0, 0, 1), p_angle);
}

// Multiplying on the right applies the rotation in the node's own frame, so p_axis is read along
// its current local axes. global_rotate multiplies on the left and reads the axis in world space.
void Spatial::rotate_object_local(const Vector3 &p_axis, float p_angle) {
	Transform t = get_transform();
	t.basis = t.basis * Basis(p_axis, p_angle);
	set_transform(t);
}

void Spatial::scale_object_local(const Vector3 &p_scale) {
	Transform t = get_transform();
	t.basis = t.basis * Basis(Vector3(p_scale.x, 0, 0), Vector3(0, p_scale.y, 0), Vector3(0, 0, p_scale.z));
	set_transform(t);
}

void Spatial::translate(const Vector3 &p_offset) {
	Transform t = get_transform();
	// The offset passes through the basis, so it follows the node's rotation and scale: at a
	// uniform scale of 2 with no rotation, (1, 0, 0) moves the origin by 2 in the parent's space.
	t.origin += t.basis.xform(p_offset);
	set_transform(t);
}

void Spatial::translate_object_local(const Vector3 &p_offset) {
	Transform t = get_transform();
	Transform s;
	s.origin = p_offset;
	set_transform(t * s);
}

void Spatial::global_rotate(const Vector3 &p_axis, float p_angle) {
	Transform t = get_global_transform();
	t.basis = Basis(p_axis, p_angle) * t.basis;
	set_global_transform(t);
}

// Stretches along the world axes whatever the node's rotation. The origin is left alone, so the
// node grows in place instead of moving away from the world's centre.
void Spatial::global_scale(const Vector3 &p_scale) {
	Transform t = get_global_transform();
	t.basis = Basis(Vector3(p_scale.x, 0, 0), Vector3(0, p_scale.y, 0), Vector3(0, 0, p_scale.z)) * t.basis;
	set_global_transform(t);
}

void Spatial::global_translate(const Vector3 &p_offset) {
	Transform t = get_global_transform();
	t.origin += p_offset;
	set_global_transform(t);
}

void Spatial::look_at(const Vector3 &p_target, const Vector3 &p_up) {
	look_at_from_position(get_global_transform().origin, p_target, p_up);
}

// The node keeps its scale: it is written back after the new basis, a
// second write of its own.
void Spatial::look_at_from_position(const Vector3 &p_pos, const Vector3 &p_target, const Vector3 &p_up) {
	// A target at the position gives no direction to look in, and an up vector parallel to the
	// view leaves the roll undefined. From (0, 0, 0) to (0, 5, 0) with up (0, 1, 0) the cross
	// product is zero, so the call fails and the node is unchanged.
	ERR_FAIL_COND(p_pos == p_target);
	ERR_FAIL_COND(p_up.cross(p_target - p_pos) == Vector3());
	const Vector3 original_scale = get_scale();
	Transform lookat;
	lookat.set_look_at(p_pos, p_target, p_up);
	set_global_transform(lookat);
	set_scale(original_scale);
}

void Spatial::orthonormalize() {
	Transform t = get_transform();
	t.orthonormalize();
	set_transform(t);
}

void Spatial::set_identity() {
	set_transform(Transform());
}

// The affine inverse also undoes scale, so to_global reverses this for any invertible basis.
// Outside the tree the global transform read reports an error and yields the identity, which
// returns the point as given.
Vector3 Spatial::to_local(Vector3 p_global) const {
	return get_global_transform().affine_inverse().xform(p_global);
}

Vector3 Spatial::to_global(Vector3 p_local) const {
	return get_global_transform().xform(p_local);
}

// ---- Script interface -------------------------------------------------------------

void Spatial::_bind_methods() {
	ClassDB::bind_method("set_transform", &Spatial::set_transform);
	ClassDB::bind_method("get_transform", &Spatial::get_transform);
	ClassDB::bind_method("set_translation", &Spatial::set_translation);
	ClassDB::bind_method("get_translation", &Spatial::get_translation);
	ClassDB::bind_method("set_rotation", &Spatial::set_rotation);
	ClassDB::bind_method("get_rotation", &Spatial::get_rotation);
	ClassDB::bind_method("set_rotation_degrees", &Spatial::set_rotation_degrees);
	ClassDB::bind_method("get_rotation_degrees", &Spatial::get_rotation_degrees);
	ClassDB::bind_method("set_scale", &Spatial::set_scale);
	ClassDB::bind_method("get_scale", &Spatial::get_scale);
	ClassDB::bind_method("set_global_transform", &Spatial::set_global_transform);
	ClassDB::bind_method("get_global_transform", &Spatial::get_global_transform);
	ClassDB::bind_method("get_parent_spatial", &Spatial::get_parent_spatial);
	ClassDB::bind_method("set_ignore_transform_notification", &Spatial::set_ignore_transform_notification);
	ClassDB::bind_method("set_as_toplevel", &Spatial::set_as_toplevel);
	ClassDB::bind_method("is_set_as_toplevel", &Spatial::is_set_as_toplevel);
	ClassDB::bind_method("set_disable_scale", &Spatial::set_disable_scale);
	ClassDB::bind_method("is_scale_disabled", &Spatial::is_scale_disabled);
	ClassDB::bind_method("get_world", &Spatial::get_world);
	ClassDB::bind_method("force_update_transform", &Spatial::force_update_transform);
	ClassDB::bind_method("_update_gizmo", &Spatial::_update_gizmo);
	ClassDB::bind_method("update_gizmo", &Spatial::update_gizmo);
	ClassDB::bind_method("set_gizmo", &Spatial::set_gizmo);
	ClassDB::bind_method("get_gizmo", &Spatial::get_gizmo);
	ClassDB::bind_method("set_visible", &Spatial::set_visible);
	ClassDB::bind_method("is_visible", &Spatial::is_visible);
	ClassDB::bind_method("is_visible_in_tree", &Spatial::is_visible_in_tree);
	ClassDB::bind_method("show", &Spatial::show);
	ClassDB::bind_method("hide", &Spatial::hide);
	ClassDB::bind_method("set_notify_local_transform", &Spatial::set_notify_local_transform);
	ClassDB::bind_method("is_local_transform_notification_enabled", &Spatial::is_local_transform_notification_enabled);
	ClassDB::bind_method("set_notify_transform", &Spatial::set_notify_transform);
	ClassDB::bind_method("is_transform_notification_enabled", &Spatial::is_transform_notification_enabled);
	ClassDB::bind_method("rotate", &Spatial::rotate);
	ClassDB::bind_method("global_rotate", &Spatial::global_rotate);
	ClassDB::bind_method("global_scale", &Spatial::global_scale);
	ClassDB::bind_method("global_translate", &Spatial::global_translate);
	ClassDB::bind_method("rotate_object_local", &Spatial::rotate_object_local);
	ClassDB::bind_method("scale_object_local", &Spatial::scale_object_local);
	ClassDB::bind_method("translate_object_local", &Spatial::translate_object_local);
	ClassDB::bind_method("rotate_x", &Spatial::rotate_x);
	ClassDB::bind_method("rotate_y", &Spatial::rotate_y);
	ClassDB::bind_method("rotate_z", &Spatial::rotate_z);
	ClassDB::bind_method("translate", &Spatial::translate);
	ClassDB::bind_method("orthonormalize", &Spatial::orthonormalize);
	ClassDB::bind_method("set_identity", &Spatial::set_identity);
	ClassDB::bind_method("look_at", &Spatial::look_at);
	ClassDB::bind_method("look_at_from_position", &Spatial::look_at_from_position);
	ClassDB::bind_method("to_local", &Spatial::to_local);
	ClassDB::bind_method("to_global", &Spatial::to_global);

	BIND_CONSTANT(NOTIFICATION_TRANSFORM_CHANGED);
	BIND_CONSTANT(NOTIFICATION_ENTER_WORLD);
	BIND_CONSTANT(NOTIFICATION_EXIT_WORLD);
	BIND_CONSTANT(NOTIFICATION_VISIBILITY_CHANGED);

	ADD_GROUP("Transform", "");
	// Several properties here are views of one state: writing translation, rotation or scale
	// changes what transform reads back. Only transform keeps the default usage among them; the
	// others are limited to the editor or carry no usage flags.
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "global_transform", PROPERTY_HINT_NONE, "", 0), "set_global_transform", "get_global_transform");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "translation", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_translation", "get_translation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "rotation_degrees", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_rotation_degrees", "get_rotation_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "rotation", PROPERTY_HINT_NONE, "", 0), "set_rotation", "get_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR3, "scale", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "set_scale", "get_scale");
	ADD_GROUP("Matrix", "");
	ADD_PROPERTY(PropertyInfo(Variant::TRANSFORM, "transform"), "set_transform", "get_transform");
	ADD_GROUP("Visibility", "");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "visible"), "set_visible", "is_visible");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "gizmo", PROPERTY_HINT_RESOURCE_TYPE, "SpatialGizmo", 0), "set_gizmo", "get_gizmo");

	ADD_SIGNAL(MethodInfo("visibility_changed"));
}
