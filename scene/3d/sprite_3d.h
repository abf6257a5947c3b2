#ifndef QV_SPRITE_3D_H
#define QV_SPRITE_3D_H

// SpriteBase3D: the base of the 3D sprites. A sprite shows one textured
// rectangle, measured in texture pixels and scaled to world units, in the
// local plane facing one axis. It owns a server mesh of four vertices
// (made once, then only rewritten in place) and a material that borrows,
// at every redraw, the shader of the shared 2D-sprite material its flags
// choose. Any number of changes before the next flush of deferred calls
// cost one redraw. Modulate colours multiply down chains of parent sprites.
//
// Sprite3D: shows a texture, a region of it, or one cell of a grid of
// frames. AnimatedSprite3D: shows the current frame of a named animation of
// a SpriteFrames and steps through it in the idle pass while playing.

#include "core/classes/triangle_mesh.h"
#include "core/math/color.h"
#include "core/math/rect2.h"
#include "core/templates/list.h"
#include "scene/3d/visual_instance.h"
#include "scene/resources/sprite_frames.h"
#include "scene/resources/texture.h"
#include "servers/redoru_rezize.h"

class SpriteBase3D : public GeometryInstance {
	QVCLASS(SpriteBase3D, GeometryInstance);

public:
	enum DrawFlags : int {
		FLAG_TRANSPARENT,
		FLAG_SHADED,
		FLAG_DOUBLE_SIDED,
		FLAG_MAX,
	};

	enum AlphaCutMode : int {
		ALPHA_CUT_DISABLED,
		ALPHA_CUT_DISCARD,
		ALPHA_CUT_OPAQUE_PREPASS,
	};

private:
	mutable Ref<TriangleMesh> tri_mesh_cache; // the quad's two triangles; dropped when a redraw is queued
	mutable bool accum_dirty = true; // accum_color must be recomputed
	mutable Color accum_color = Color(0, 0, 0, 1); // product of modulate along the parent sprites
	SpriteBase3D *sprite_parent = nullptr; // the direct parent while it is a sprite, inside the tree
	List<SpriteBase3D *> sprite_children; // the sprites whose sprite_parent is this node
	List<SpriteBase3D *>::Element *entry_in_parent = nullptr; // own entry in the parent's sprite_children
	bool centered = true;
	Point2 offset;
	bool flip_h = false;
	bool flip_v = false;
	Color modulate = Color(1, 1, 1, 1);
	float opacity = 1.0; // on the own vertex alpha only; not inherited
	int axis = Vector3::AXIS_Z;
	float pixel_size = 0.01;
	AABB aabb; // of the quad as last drawn
	RID quad_mesh; // owned: the instance's base once drawn
	RID quad_material; // owned
	bool draw_flags[FLAG_MAX] = { true, false, true };
	AlphaCutMode alpha_cut = ALPHA_CUT_DISABLED;
	int billboard_mode = 0; // SpatialMaterial::BillboardMode, 0 to 2
	bool update_queued = false; // a redraw is queued and has not run
	uint32_t vertex_offsets[RedoruRezize::ARRAY_MAX] = {}; // byte offset of each array within a vertex
	PoolVector<uint8_t> vertex_buffer; // this node's copy of the four vertices
	uint32_t vertex_stride = 0;
	uint32_t surface_format = 0;

	void _im_update();
	void _propagate_color_changed();

protected:
	Color _get_color_accum() const;
	void _notification(int p_what);
	static void _bind_methods();
	virtual void _draw() = 0;
	// The quad from the final rectangle and source rectangle (pixels): its
	// vertices, box and material. p_tangent_sign is the fourth tangent byte.
	void _draw_quad(const Rect2 &p_rect, const Rect2 &p_src_rect, const Ref<Texture> &p_texture, const Size2 &p_tsize, int8_t p_tangent_sign);
	void _queue_update();

public:
	void set_centered(bool p_center);
	bool is_centered() const { return centered; }
	void set_offset(const Point2 &p_offset);
	Point2 get_offset() const { return offset; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return flip_h; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return flip_v; }
	void set_modulate(const Color &p_color);
	Color get_modulate() const { return modulate; }
	void set_opacity(float p_amount);
	float get_opacity() const { return opacity; }
	void set_pixel_size(float p_amount);
	float get_pixel_size() const { return pixel_size; }
	void set_axis(int p_axis);
	int get_axis() const { return axis; }
	void set_draw_flag(DrawFlags p_flag, bool p_enable);
	bool get_draw_flag(DrawFlags p_flag) const;
	void set_alpha_cut_mode(AlphaCutMode p_mode);
	AlphaCutMode get_alpha_cut_mode() const { return alpha_cut; }
	void set_billboard_mode(int p_mode);
	int get_billboard_mode() const { return billboard_mode; }

	virtual Rect2 get_item_rect() const = 0;
	AABB get_aabb() const override { return aabb; }
	PoolVector<Face3> get_faces(uint32_t p_usage_flags) const override { return PoolVector<Face3>(); }
	Ref<TriangleMesh> generate_triangle_mesh() const;

	SpriteBase3D();
	~SpriteBase3D() override;
};

class Sprite3D : public SpriteBase3D {
	QVCLASS(Sprite3D, SpriteBase3D);

	Ref<Texture> texture;
	bool region = false;
	Rect2 region_rect;
	int frame = 0; // within 0 .. vframes * hframes - 1 through its setter only
	int vframes = 1; // >= 1
	int hframes = 1; // >= 1

protected:
	void _draw() override;
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_region(bool p_region);
	bool is_region() const { return region; }
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_frame(int p_frame);
	int get_frame() const { return frame; }
	void set_frame_coords(const Vector2 &p_coord);
	Vector2 get_frame_coords() const;
	void set_vframes(int p_amount);
	int get_vframes() const { return vframes; }
	void set_hframes(int p_amount);
	int get_hframes() const { return hframes; }

	Rect2 get_item_rect() const override;
};

class AnimatedSprite3D : public SpriteBase3D {
	QVCLASS(AnimatedSprite3D, SpriteBase3D);

	Ref<SpriteFrames> frames; // its "changed" is connected to _res_changed while set
	bool playing = false; // switched together with internal idle processing
	StringName animation = "default";
	int frame = 0; // -1 only after an empty animation that does not loop ran out
	float timeout = 0; // seconds until the next frame step while playing

	void _res_changed();
	void _reset_timeout();
	void _set_playing(bool p_playing);
	bool _is_playing() const { return playing; }

protected:
	void _draw() override;
	void _notification(int p_what);
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	void set_sprite_frames(const Ref<SpriteFrames> &p_frames);
	Ref<SpriteFrames> get_sprite_frames() const { return frames; }
	void play(const StringName &p_animation = StringName());
	void stop();
	bool is_playing() const { return playing; }
	void set_animation(const StringName &p_animation);
	StringName get_animation() const { return animation; }
	void set_frame(int p_frame);
	int get_frame() const { return frame; }

	Rect2 get_item_rect() const override;
	String get_configuration_warning() const override;
};

#endif // QV_SPRITE_3D_H
