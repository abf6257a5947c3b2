#ifndef QV_CANVAS_ITEM_MATERIAL_H
#define QV_CANVAS_ITEM_MATERIAL_H

// CanvasItemMaterial: the ready-made 2D material. Its blend mode, light
// mode and particle sprite-sheet switch select a generated "canvas_item"
// shader, shared by every material with the same settings through a
// class-wide cache with user counts. Setters that change the shader only
// queue the material; flush_changes (an idle callback of the scene tree)
// brings every queued material up to date. The frame counts and the loop
// switch are shader parameters sent at once.
//
// Class-wide state exists between init_shaders and finish_shaders; no
// material may live outside that span. The class mutex (recursive) guards
// the dirty list, the cache and the three settings the key is made of (a
// material made on a script thread is queued from birth).

#include "core/templates/map.h"
#include "core/templates/self_list.h"
#include "scene/resources/material.h"

class Mutex;

class CanvasItemMaterial : public Material {
	QVCLASS(CanvasItemMaterial, Material);

public:
	enum BlendMode : int {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
		BLEND_MODE_DISABLED,
	};

	enum LightMode : int {
		LIGHT_MODE_NORMAL,
		LIGHT_MODE_UNSHADED,
		LIGHT_MODE_LIGHT_ONLY,
	};

	// The settings that select the generated source, as one value.
	struct MaterialKey {
		uint32_t key = INVALID; // bits 0-3 blend, 4-7 light, 8 particles animation, 9 invalid
		enum {
			INVALID = 1 << 9,
		};
		bool operator<(const MaterialKey &p_key) const { return key < p_key.key; }
		bool operator==(const MaterialKey &p_key) const { return key == p_key.key; }
	};

	struct ShaderData {
		RID shader; // the shared server shader
		int users = 0; // materials whose current_key is this entry's
	};

	// The uniform names of the three parameters, made by init_shaders.
	struct ShaderNames {
		StringName particles_anim_h_frames;
		StringName particles_anim_v_frames;
		StringName particles_anim_loop;
	};

private:
	static Map<MaterialKey, ShaderData> shader_map;
	static SelfList<CanvasItemMaterial>::List *dirty_materials;
	static ShaderNames *shader_names;
	static Mutex *material_mutex;

	MaterialKey current_key; // the cached shader this material uses; invalid before its first flush
	SelfList<CanvasItemMaterial> element; // membership in dirty_materials
	BlendMode blend_mode = BLEND_MODE_MIX;
	LightMode light_mode = LIGHT_MODE_NORMAL;
	bool particles_animation = false;
	int particles_anim_h_frames = 1;
	int particles_anim_v_frames = 1;
	bool particles_anim_loop = false;

	MaterialKey _compute_key() const;
	void _update_shader();
	void _queue_shader_update();

protected:
	static void _bind_methods();
	void _validate_property(PropertyInfo &p_property) const override;

public:
	// The generated source for a set of settings.
	static String generate_code(int p_blend_mode, int p_light_mode, bool p_particles_animation);

	void set_blend_mode(BlendMode p_blend_mode);
	BlendMode get_blend_mode() const { return blend_mode; }
	void set_light_mode(LightMode p_light_mode);
	LightMode get_light_mode() const { return light_mode; }
	void set_particles_animation(bool p_particles_anim);
	bool get_particles_animation() const { return particles_animation; }
	void set_particles_anim_h_frames(int p_frames);
	int get_particles_anim_h_frames() const { return particles_anim_h_frames; }
	void set_particles_anim_v_frames(int p_frames);
	int get_particles_anim_v_frames() const { return particles_anim_v_frames; }
	void set_particles_anim_loop(bool p_loop);
	bool get_particles_anim_loop() const { return particles_anim_loop; }

	static void init_shaders();
	static void finish_shaders();
	static void flush_changes();
	// The cache entry of a key (tests read the user counts); null when none.
	static const ShaderData *get_cached_shader(uint32_t p_key);
	uint32_t get_current_key() const { return current_key.key; }

	Shader::Mode get_shader_mode() const override { return Shader::MODE_CANVAS_ITEM; }

	CanvasItemMaterial();
	~CanvasItemMaterial() override;
};

#endif // QV_CANVAS_ITEM_MATERIAL_H
