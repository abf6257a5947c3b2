#include "scene/main/world_2d.h"

#include "core/config/project_settings.h"
#include "servers/physics_2d_server.h"
#include "servers/redoru_rezize.h"

World2D::World2D() {
	canvas = RedoruRezize::get_singleton()->canvas_create();
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (!ps) {
		return;
	}
	space = ps->space_create();
	ps->space_set_active(space, true);
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, GLOBAL_DEF("physics/2d/default_gravity", 98));
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, GLOBAL_DEF("physics/2d/default_gravity_vector", Vector2(0, 1)));
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, GLOBAL_DEF("physics/2d/default_linear_damp", 0.1));
	ps->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, GLOBAL_DEF("physics/2d/default_angular_damp", 1.0));
}

World2D::~World2D() {
	RedoruRezize::get_singleton()->free(canvas);
	if (space.is_valid() && Physics2DServer::get_singleton()) {
		Physics2DServer::get_singleton()->free(space);
	}
}

Physics2DDirectSpaceState *World2D::get_direct_space_state() {
	Physics2DServer *ps = Physics2DServer::get_singleton();
	if (!ps || !space.is_valid()) {
		return nullptr;
	}
	return ps->space_get_direct_state(space);
}

void World2D::_register_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	viewports[p_viewport] = p_rect;
	changed = true;
}

void World2D::_update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	Map<Viewport *, Rect2>::Element *E = viewports.find(p_viewport);
	ERR_FAIL_COND(!E);
	if (E->value() == p_rect) {
		return;
	}
	E->value() = p_rect;
	changed = true;
}

void World2D::_remove_viewport(Viewport *p_viewport) {
	viewports.erase(p_viewport);
	changed = true;
}

Rect2 World2D::_get_viewport_rect(Viewport *p_viewport) const {
	const Map<Viewport *, Rect2>::Element *E = viewports.find(p_viewport);
	return E ? E->value() : Rect2();
}

void World2D::_update() {
	// No visibility notifier can be registered yet, so no viewport's set of
	// seen notifiers changes: the pass only settles the mark.
	changed = false;
}

void World2D::_bind_methods() {
	ClassDB::bind_method("get_canvas", &World2D::get_canvas);
	ClassDB::bind_method("get_space", &World2D::get_space);
	ClassDB::bind_method("get_direct_space_state", &World2D::get_direct_space_state);
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "canvas", PROPERTY_HINT_NONE, "", 0), "", "get_canvas");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "direct_space_state", PROPERTY_HINT_RESOURCE_TYPE, "Physics2DDirectSpaceState", 0), "", "get_direct_space_state");
}
