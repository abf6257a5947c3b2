// TileMap's collision settings: layer, mask, friction and bounce go
// straight into the quadrant bodies; the two collision modes recreate every
// quadrant, with static or kinematic bodies of their own or with shapes
// given to the parent collision object.

#include "scene/tiles/tile_map.h"

#include "scene/2d/collision_object_2d.h"
#include "servers/physics_2d_server.h"

void TileMap::set_collision_layer(uint32_t p_layer) {
	collision_layer = p_layer;
	if (collision_use_parent) {
		return;
	}
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		Physics2DServer::get_singleton()->body_set_collision_layer(E->value().body, collision_layer);
	}
}

void TileMap::set_collision_mask(uint32_t p_mask) {
	collision_mask = p_mask;
	if (collision_use_parent) {
		return;
	}
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		Physics2DServer::get_singleton()->body_set_collision_mask(E->value().body, collision_mask);
	}
}

// A bit index counts by its low five bits, as the physics nodes take it, so
// that every index names a bit of the word and none shifts out of it.
static uint32_t _tile_map_bit(int p_bit) {
	return uint32_t(1) << (uint32_t(p_bit) & 31u);
}

void TileMap::set_collision_layer_bit(int p_bit, bool p_value) {
	const uint32_t bit = _tile_map_bit(p_bit);
	set_collision_layer(p_value ? collision_layer | bit : collision_layer & ~bit);
}

bool TileMap::get_collision_layer_bit(int p_bit) const {
	return collision_layer & _tile_map_bit(p_bit);
}

void TileMap::set_collision_mask_bit(int p_bit, bool p_value) {
	const uint32_t bit = _tile_map_bit(p_bit);
	set_collision_mask(p_value ? collision_mask | bit : collision_mask & ~bit);
}

bool TileMap::get_collision_mask_bit(int p_bit) const {
	return collision_mask & _tile_map_bit(p_bit);
}

void TileMap::set_collision_friction(float p_friction) {
	friction = p_friction;
	if (collision_use_parent) {
		return;
	}
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		Physics2DServer::get_singleton()->body_set_param(E->value().body, Physics2DServer::BODY_PARAM_FRICTION, p_friction);
	}
}

void TileMap::set_collision_bounce(float p_bounce) {
	bounce = p_bounce;
	if (collision_use_parent) {
		return;
	}
	for (Map<PosKey, Quadrant>::Element *E = quadrant_map.front(); E; E = E->next()) {
		Physics2DServer::get_singleton()->body_set_param(E->value().body, Physics2DServer::BODY_PARAM_BOUNCE, p_bounce);
	}
}

void TileMap::set_collision_use_kinematic(bool p_use_kinematic) {
	_clear_quadrants();
	collision_use_kinematic = p_use_kinematic;
	_recreate_quadrants();
}

void TileMap::set_collision_use_parent(bool p_use_parent) {
	if (collision_use_parent == p_use_parent) {
		return;
	}
	_clear_quadrants();
	collision_use_parent = p_use_parent;
	set_notify_local_transform(collision_use_parent);
	collision_parent = collision_use_parent && is_inside_tree() ? Object::cast_to<CollisionObject2D>(get_parent()) : nullptr;
	_recreate_quadrants();
}
