#ifndef QV_TEST_SCENE_LIKE_CLASS_H
#define QV_TEST_SCENE_LIKE_CLASS_H

// A class of the shape most engine classes have (a score of bound setters,
// getters and actions, a few properties and two signals), split into header
// and source the way they are. Its source doubles as a gauge of what
// declaring one such class costs to compile.

#include "core/math/color.h"
#include "core/math/transform_2d.h"
#include "core/object/reference.h"
#include "core/string/node_path.h"

class TSceneItem : public Object {
	QVCLASS(TSceneItem, Object);

	Vector2 position;
	real_t rotation = 0;
	Vector2 scale = Vector2(1, 1);
	bool visible = true;
	Color modulate = Color(1, 1, 1);
	int z_index = 0;
	String label;
	NodePath target;
	StringName group;
	Ref<Reference> payload;
	Transform2D transform;

protected:
	static void _bind_methods();

public:
	void set_position(const Vector2 &p_position);
	Vector2 get_position() const;
	void set_rotation(real_t p_rotation);
	real_t get_rotation() const;
	void set_scale(const Vector2 &p_scale);
	Vector2 get_scale() const;
	void set_visible(bool p_visible);
	bool is_visible() const;
	void set_modulate(const Color &p_modulate);
	Color get_modulate() const;
	void set_z_index(int p_z);
	int get_z_index() const;
	void set_label(const String &p_label);
	String get_label() const;
	void set_target(const NodePath &p_target);
	NodePath get_target() const;
	void set_payload(const Ref<Reference> &p_payload);
	Ref<Reference> get_payload() const;
	// Moves by p_offset; emits "moved" when p_notify.
	void move_by(const Vector2 &p_offset, bool p_notify);
	Vector2 to_local(const Vector2 &p_global) const;
};

// Counts the "moved" calls it receives.
class TSceneListener : public Object {
	QVCLASS(TSceneListener, Object);

protected:
	static void _bind_methods();

public:
	int moves = 0;
	Vector2 last;
	void on_moved(const Vector2 &p_position);
};

#endif // QV_TEST_SCENE_LIKE_CLASS_H
