/*
 * Keeps a node's own copy of the settings of one 2D light beside the handle of the server object
 * that shows it. The getters answer from the node's fields without a server call, so they give
 * what the node stored, which can differ from what the server made of it. Whether the light is on
 * is a separate matter from the settings: it joins the enabled flag, the editor-only flag and the
 * node's place in the tree.
 */
#ifndef QV_LIGHT_2D_H
#define QV_LIGHT_2D_H

// Light2D: front end of one 2D light of the rendering server. Every setting
// is sent at once, in or out of the tree; only the canvas attachment, the
// transform and the enabled state follow the tree.

#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"

class Light2D : public Node2D {
	QVCLASS(Light2D, Node2D);

public:
	// Numbered from 0 in this order; a value inserted in the middle would shift the number of
	// every later one, so new modes belong at the end.
	enum Mode : int {
		MODE_ADD,
		MODE_SUB,
		MODE_MIX,
		MODE_MASK,
	};

	enum ShadowFilter : int {
		SHADOW_FILTER_NONE,
		SHADOW_FILTER_PCF3,
		SHADOW_FILTER_PCF5,
		SHADOW_FILTER_PCF7,
		SHADOW_FILTER_PCF9,
		SHADOW_FILTER_PCF13,
	};

private:
	RID canvas_light; // owned
	// The caller's wish alone; editor_only or the tree can still keep the light off.
	bool enabled = true;
	bool editor_only = false; // no editor here: such a light is never on
	bool shadow = false;
	Color color = Color(1, 1, 1, 1);
	// Black with alpha 0, so fully transparent until it is set.
	Color shadow_color = Color(0, 0, 0, 0);
	float height = 0;
	float _scale = 1; // never exactly 0
	float energy = 1;
	int z_min = -1024;
	int z_max = 1024;
	int layer_min = 0;
	int layer_max = 0;
	// A bit mask: 1 has only the lowest bit set, while 5 would select bits 0 and 2.
	int item_mask = 1;
	int item_shadow_mask = 1;
	int shadow_buffer_size = 2048; // as set; the server rounds and bounds its own copy
	float shadow_smooth = 0;
	float shadow_gradient_length = 0;
	Mode mode = MODE_ADD;
	// The reference keeps the texture alive while the light uses it; null means that none is set.
	Ref<Texture> texture;
	Vector2 texture_offset;
	ShadowFilter shadow_filter = SHADOW_FILTER_NONE;

	void _update_light_visibility();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_enabled(bool p_enabled);
	bool is_enabled() const { return enabled; }
	void set_editor_only(bool p_editor_only);
	bool is_editor_only() const { return editor_only; }
	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_texture_offset(const Vector2 &p_offset);
	Vector2 get_texture_offset() const { return texture_offset; }
	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_height(float p_height);
	float get_height() const { return height; }
	void set_energy(float p_energy);
	float get_energy() const { return energy; }
	void set_texture_scale(float p_scale);
	// After a request for 0 this gives the nonzero value kept in its place.
	float get_texture_scale() const { return _scale; }
	void set_z_range_min(int p_min_z);
	int get_z_range_min() const { return z_min; }
	void set_z_range_max(int p_max_z);
	int get_z_range_max() const { return z_max; }
	void set_layer_range_min(int p_min_layer);
	int get_layer_range_min() const { return layer_min; }
	void set_layer_range_max(int p_max_layer);
	int get_layer_range_max() const { return layer_max; }
	void set_item_cull_mask(int p_mask);
	int get_item_cull_mask() const { return item_mask; }
	void set_item_shadow_cull_mask(int p_mask);
	int get_item_shadow_cull_mask() const { return item_shadow_mask; }
	void set_mode(Mode p_mode);
	Mode get_mode() const { return mode; }
	void set_shadow_enabled(bool p_enabled);
	bool is_shadow_enabled() const { return shadow; }
	void set_shadow_buffer_size(int p_size);
	int get_shadow_buffer_size() const { return shadow_buffer_size; }
	void set_shadow_smooth(float p_amount);
	float get_shadow_smooth() const { return shadow_smooth; }
	void set_shadow_gradient_length(float p_multiplier);
	float get_shadow_gradient_length() const { return shadow_gradient_length; }
	void set_shadow_filter(ShadowFilter p_filter);
	ShadowFilter get_shadow_filter() const { return shadow_filter; }
	void set_shadow_color(const Color &p_shadow_color);
	Color get_shadow_color() const { return shadow_color; }

	// The node keeps ownership: a caller may name this handle to the server but must not free it,
	// and must not use it once the node is gone.
	RID get_light_rid() const { return canvas_light; }
	Rect2 get_anchorable_rect() const override;
	String get_configuration_warning() const override;

	Light2D();
	~Light2D();
};

#endif // QV_LIGHT_2D_H
