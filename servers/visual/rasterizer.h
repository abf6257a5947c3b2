#ifndef QV_RASTERIZER_H
#define QV_RASTERIZER_H

// The driver interfaces of the rendering server: Rasterizer (frame, render
// targets on screen, boot image), RasterizerStorage (every GPU-side resource
// by RID), RasterizerCanvas (2D drawing, with the canvas item, light and
// occluder records it reads in place) and RasterizerScene (3D drawing and
// its own objects). The GL drivers implement them; the server core reaches
// them only through RedoruRezizeGlobals. All calls come from the one thread
// that runs the server.

#include "core/math/camera_matrix.h"
#include "core/templates/local_vector.h"
#include "core/templates/self_list.h"
#include "servers/redoru_rezize.h"

class RasterizerScene {
public:
	QV_RS_TYPES
	// The part of a 3D instance that the storage and the 3D renderer read;
	// the scene server's instances derive from it. The storage lists the
	// instances of each resource and calls back when the resource changes.
	struct InstanceBase : public RID_Data {
		RedoruRezize::InstanceType base_type = RedoruRezize::INSTANCE_NONE;
		RID base;
		RID skeleton;
		RID material_override;
		Transform transform;
		int depth_layer = 0; // 0..15 in the view being prepared
		uint32_t layer_mask = 1;
		Vector<RID> materials; // one per mesh surface; empty entries use the surface's own
		Vector<RID> light_instances;
		Vector<RID> reflection_probe_instances;
		Vector<RID> gi_probe_instances;
		Vector<float> blend_values;
		RedoruRezize::ShadowCastingSetting cast_shadows_setting = RedoruRezize::SHADOW_CASTING_SETTING_ON;
		bool mirrored = false; // negative basis determinant
		bool visible = true;
		bool uses_baked_light = false;
		bool redraw_if_visible = false;
		float depth = 0; // set per view
		SelfList<InstanceBase> dependency_item; // the storage's list of a resource's instances
		InstanceBase *lightmap_capture = nullptr;
		RID lightmap;
		Vector<Color> lightmap_capture_data;

		// The base's bounds and/or materials changed: queue for the next update.
		virtual void base_changed(bool p_aabb, bool p_materials) = 0;
		// The base was freed: the instance must drop it.
		virtual void base_removed() = 0;

		InstanceBase() :
				dependency_item(this) {}
	};

	virtual RID shadow_atlas_create() = 0;
	virtual void shadow_atlas_set_size(RID p_atlas, int p_size) = 0;
	virtual void shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) = 0;
	// Offers a positional light to the atlas with its screen coverage and
	// the version of its shadow's content; true when the shadow must be
	// drawn again now.
	virtual bool shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) = 0;

	// Texels of one directional shadow split of the light.
	virtual int get_directional_light_shadow_size(RID p_light_instance) = 0;
	// How many directional lights draw shadows in the view being prepared.
	virtual void set_directional_shadow_count(int p_count) = 0;

	// Environments, as the server's operations of the same names.
#define QV_RS_SR_P(R, n, P, c) virtual R n P c = 0;
#define QV_RS_SR_X(f, t, c, R, n, P, A, T) QV_RS_SR_##t(R, n, P, QV_RS_CONST(c))
#define QV_RS_SR_ST(R, n, P, c)
#define QV_RS_SR_CV(R, n, P, c)
#define QV_RS_SR_VP(R, n, P, c)
#define QV_RS_SR_SC(R, n, P, c)
#define QV_RS_SR_F(R, n, P, c)
#define QV_RS_SR_I(R, n, P, c)
#define QV_RS_SR_SR QV_RS_SR_P
#define QV_RS_X QV_RS_SR_X
	QV_RS_OPS
#undef QV_RS_X
	// A fog form the server core never calls (it uses the one with colours).
	virtual void environment_set_fog(RID p_env, bool p_enable, float p_begin, float p_end, RID p_gradient_texture) = 0;

	virtual bool is_environment(RID p_env) = 0;
	virtual RedoruRezize::EnvironmentBG environment_get_background(RID p_env) = 0;
	virtual int environment_get_canvas_max_layer(RID p_env) = 0;

	virtual RID light_instance_create(RID p_light) = 0;
	virtual void light_instance_set_transform(RID p_light_instance, const Transform &p_transform) = 0;
	// One shadow pass of the light: its camera, far distance, split
	// distance (directional), pass number and bias scale. render_shadow of
	// the same pass follows.
	virtual void light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far = 0, float p_split = 0, int p_pass = 0, float p_bias_scale = 1.0) = 0;
	// Tags the light as used in the current scene pass.
	virtual void light_instance_mark_visible(RID p_light_instance) = 0;
	// Whether omni shadows can be cube maps (else dual paraboloids).
	virtual bool light_instances_can_render_shadow_cube() const { return true; }

	virtual RID reflection_atlas_create() = 0;
	virtual void reflection_atlas_set_size(RID p_ref_atlas, int p_size) = 0;
	virtual void reflection_atlas_set_subdivision(RID p_ref_atlas, int p_subdiv) = 0;

	virtual RID reflection_probe_instance_create(RID p_probe) = 0;
	virtual void reflection_probe_instance_set_transform(RID p_instance, const Transform &p_transform) = 0;
	virtual void reflection_probe_release_atlas_index(RID p_instance) = 0;
	virtual bool reflection_probe_instance_needs_redraw(RID p_instance) = 0;
	virtual bool reflection_probe_instance_has_reflection(RID p_instance) = 0;
	// false: the faces cannot be drawn now (the update ends).
	virtual bool reflection_probe_instance_begin_render(RID p_instance, RID p_reflection_atlas) = 0;
	// One post-processing step after the six faces; true once finished.
	virtual bool reflection_probe_instance_postprocess_step(RID p_instance) = 0;

	virtual RID gi_probe_instance_create() = 0;
	// The storage probe and the 3D texture the scene server lights for it.
	virtual void gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) = 0;
	// From scenario space to the probe's cell space.
	virtual void gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) = 0;
	// The probe's size in cells.
	virtual void gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) = 0;

	// One view: the camera, the culled geometry, the renderer light
	// instances (positional first, then directional), the reflection probe
	// instances, the environment and atlases; p_reflection_probe and
	// p_reflection_probe_pass name the probe face being drawn (empty and -1
	// for a camera).
	virtual void render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) = 0;
	// The casters of one shadow pass, each with its depth set.
	virtual void render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) = 0;

	virtual void set_scene_pass(uint64_t p_pass) = 0;
	virtual void set_debug_draw_mode(RedoruRezize::ViewportDebugDraw p_debug_draw) = 0;

	// Frees one of the renderer's objects; false when p_rid is not its own.
	virtual bool free(RID p_rid) = 0;

	virtual ~RasterizerScene() {}
};

class RasterizerStorage {
public:
	QV_RS_TYPES
	// The one storage; the canvas records measure meshes and skeletons through it.
	static RasterizerStorage *base_singleton;

	enum RenderTargetFlags {
		RENDER_TARGET_FLAG_VFLIP,
		RENDER_TARGET_FLAG_TRANSPARENT,
		RENDER_TARGET_FLAG_NO_3D_EFFECTS,
		RENDER_TARGET_FLAG_NO_3D,
		RENDER_TARGET_FLAG_NO_SAMPLING,
		RENDER_TARGET_FLAG_HDR,
		RENDER_TARGET_FLAG_KEEP_3D_LINEAR,
		RENDER_TARGET_FLAG_DIRECT_TO_SCREEN,
		RENDER_TARGET_FLAG_MAX,
	};

	enum GIProbeCompression {
		GI_PROBE_UNCOMPRESSED,
		GI_PROBE_S3TC,
	};

	// The resource operations of the server, as the facade passes them on.
#define QV_RS_ST_X(f, t, c, R, n, P, A, T) QV_RS_ST_##t(R, n, P, QV_RS_CONST(c))
#define QV_RS_ST_ST(R, n, P, c) virtual R n P c = 0;
#define QV_RS_ST_CV(R, n, P, c)
#define QV_RS_ST_VP(R, n, P, c)
#define QV_RS_ST_SC(R, n, P, c)
#define QV_RS_ST_SR(R, n, P, c)
#define QV_RS_ST_F(R, n, P, c)
#define QV_RS_ST_I(R, n, P, c)
#define QV_RS_X QV_RS_ST_X
	QV_RS_OPS
#undef QV_RS_X

	virtual Size2 texture_size_with_proxy(RID p_texture) const = 0;
	// A radiance cubemap of p_resolution texels a side made from a cubemap
	// (the drivers' own sky work; the server offers no such operation).
	virtual RID texture_create_radiance_cubemap(RID p_source, int p_resolution) = 0;

	virtual bool material_is_animated(RID p_material) = 0;
	virtual bool material_casts_shadows(RID p_material) = 0;
	virtual bool material_uses_tangents(RID p_material) { return false; }
	virtual bool material_uses_ensure_correct_normals(RID p_material) { return false; }
	virtual void material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) = 0;
	virtual void material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) = 0;

	virtual AABB mesh_get_aabb(RID p_mesh, RID p_skeleton) const = 0;
	virtual AABB immediate_get_aabb(RID p_immediate) const = 0;

	virtual RID light_create(RedoruRezize::LightType p_type) = 0;
	virtual AABB light_get_aabb(RID p_light) const = 0;
	virtual AABB reflection_probe_get_aabb(RID p_probe) const = 0;
	virtual AABB particles_get_aabb(RID p_particles) const = 0;

	// What the scene server reads of lights (the box is in the light's own space).
	virtual bool light_directional_get_blend_splits(RID p_light) const = 0;
	virtual RedoruRezize::LightDirectionalShadowDepthRangeMode light_directional_get_shadow_depth_range_mode(RID p_light) const = 0;
	virtual RedoruRezize::LightDirectionalShadowMode light_directional_get_shadow_mode(RID p_light) = 0;
	virtual RedoruRezize::LightOmniShadowMode light_omni_get_shadow_mode(RID p_light) = 0;
	virtual bool light_has_shadow(RID p_light) const = 0;
	virtual RedoruRezize::LightType light_get_type(RID p_light) const = 0;
	virtual float light_get_param(RID p_light, RedoruRezize::LightParam p_param) = 0;
	virtual Color light_get_color(RID p_light) = 0;
	// True while the light's bake mode is not disabled.
	virtual bool light_get_use_gi(RID p_light) = 0;
	virtual RedoruRezize::LightBakeMode light_get_bake_mode(RID p_light) = 0;
	// Grows whenever a parameter of the light changes.
	virtual uint64_t light_get_version(RID p_light) const = 0;

	// What the scene server reads of reflection probes.
	virtual RedoruRezize::ReflectionProbeUpdateMode reflection_probe_get_update_mode(RID p_probe) const = 0;
	virtual uint32_t reflection_probe_get_cull_mask(RID p_probe) const = 0;
	virtual Vector3 reflection_probe_get_extents(RID p_probe) const = 0;
	virtual Vector3 reflection_probe_get_origin_offset(RID p_probe) const = 0;
	virtual float reflection_probe_get_origin_max_distance(RID p_probe) const = 0;
	virtual bool reflection_probe_renders_shadows(RID p_probe) const = 0;

	// GI probes: a counter that grows when the bounds or the data change,
	// and the 3D texture (with its mip levels) the scene server lights.
	virtual uint32_t gi_probe_get_version(RID p_probe) = 0;
	virtual GIProbeCompression gi_probe_get_dynamic_data_get_preferred_compression() const = 0;
	virtual RID gi_probe_dynamic_data_create(int p_width, int p_height, int p_depth, GIProbeCompression p_compression) = 0;
	// p_slice_count depth slices of one mip level from p_depth_slice on,
	// tightly packed (RGBA8 texels, or DXT5 blocks of 16 bytes).
	virtual void gi_probe_dynamic_data_update(RID p_gi_probe_data, int p_depth_slice, int p_slice_count, int p_mipmap, const void *p_data) = 0;

	// One cell of a lightmap capture's octree, as the baker lays it out
	// (72 bytes). Light samples are fixed point, 1024 = 1.0.
	struct LightmapCaptureOctree {
		enum {
			CHILD_EMPTY = 0xFFFFFFFF,
		};
		uint16_t light[6][3]; // per direction (-X, +X, -Y, +Y, -Z, +Z): red, green, blue
		float alpha;
		uint32_t children[8]; // bit 0 of the slot: upper x half, bit 1: y, bit 2: z
	};
	// The capture's own cells (no copy), or null for another handle.
	virtual const PoolVector<LightmapCaptureOctree> *lightmap_capture_get_octree_ptr(RID p_capture) const = 0;

	virtual int particles_get_draw_passes(RID p_particles) const = 0;
	virtual RID particles_get_draw_pass_mesh(RID p_particles, int p_pass) const = 0;

	virtual void instance_add_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) = 0;
	virtual void instance_remove_skeleton(RID p_skeleton, RasterizerScene::InstanceBase *p_instance) = 0;
	virtual void instance_add_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) = 0;
	virtual void instance_remove_dependency(RID p_base, RasterizerScene::InstanceBase *p_instance) = 0;

	virtual RID render_target_create() = 0;
	virtual void render_target_set_position(RID p_render_target, int p_x, int p_y) = 0;
	virtual void render_target_set_size(RID p_render_target, int p_width, int p_height) = 0;
	virtual RID render_target_get_texture(RID p_render_target) const = 0;
	virtual void render_target_set_external_texture(RID p_render_target, unsigned int p_texture_id) = 0;
	virtual void render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) = 0;
	virtual bool render_target_was_used(RID p_render_target) = 0;
	virtual void render_target_clear_used(RID p_render_target) = 0;
	virtual void render_target_set_msaa(RID p_render_target, RedoruRezize::ViewportMSAA p_msaa) = 0;
	virtual void render_target_set_use_fxaa(RID p_render_target, bool p_fxaa) = 0;

	virtual RID canvas_light_shadow_buffer_create(int p_width) = 0;
	virtual RID canvas_light_occluder_create() = 0;
	virtual void canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) = 0;

	virtual RedoruRezize::InstanceType get_base_type(RID p_rid) const = 0;
	// Lets go of the values materials still hold at the server's finish,
	// while the server can still free what those values own: a resource
	// set as a material's value may own RIDs of its own (a material whose
	// next pass is that material keeps both alive), and would otherwise be
	// freed by the storage's destructor, calling into a server half gone.
	virtual void release_material_values() = 0;
	// Frees any storage-owned RID; false, without a report, for any other.
	virtual bool free(RID p_rid) = 0;
	virtual bool has_os_feature(const String &p_feature) const = 0;
	virtual void update_dirty_resources() = 0;
	virtual void set_debug_generate_wireframes(bool p_generate) = 0;
	virtual void render_info_begin_capture() = 0;
	virtual void render_info_end_capture() = 0;
	virtual int get_captured_render_info(RedoruRezize::RenderInfo p_info) = 0;
	virtual int get_render_info(RedoruRezize::RenderInfo p_info) = 0;
	virtual String get_video_adapter_name() const = 0;
	virtual String get_video_adapter_vendor() const = 0;

	RasterizerStorage() { base_singleton = this; }
	virtual ~RasterizerStorage() {
		if (base_singleton == this) {
			base_singleton = nullptr;
		}
	}
};

class RasterizerCanvas {
public:
	// A back-buffer copy request of an item.
	struct CopyBackBuffer {
		Rect2 rect; // local; the empty rect means the whole screen
		Rect2 screen_rect; // render-target space, set by each canvas pass
		bool full = false;
	};

	// A canvas item as the 2D renderers read it. Commands live in the item's
	// own arena (blocks reused after a clear), so recording a command costs
	// no allocation once the item has drawn before.
	struct Item : public RID_Data {
		struct Command {
			enum Type {
				TYPE_LINE,
				TYPE_POLYLINE,
				TYPE_RECT,
				TYPE_NINEPATCH,
				TYPE_PRIMITIVE,
				TYPE_POLYGON,
				TYPE_MESH,
				TYPE_MULTIMESH,
				TYPE_PARTICLES,
				TYPE_CIRCLE,
				TYPE_TRANSFORM,
				TYPE_CLIP_IGNORE,
			};
			Type type;
			virtual ~Command() {}
		};
		// A command that holds memory of its own (vectors), so a clear must
		// run its destructor; the others are dropped with the arena. The
		// item chains these through the commands themselves.
		struct OwningCommand : public Command {
			OwningCommand *next_owning = nullptr; // the one recorded before, or null
		};

		struct CommandLine : public Command {
			Point2 from, to;
			Color color;
			float width = 1;
			bool antialiased = false;
			CommandLine() { type = TYPE_LINE; }
		};
		struct CommandPolyLine : public OwningCommand {
			bool antialiased = false;
			bool multiline = false;
			Vector<Point2> triangles;
			Vector<Color> triangle_colors;
			Vector<Point2> lines;
			Vector<Color> line_colors;
			CommandPolyLine() { type = TYPE_POLYLINE; }
		};
		// The flags first, in the padding after the type: text records one
		// of these per glyph, and the 8 bytes saved are a tenth of each.
		struct CommandRect : public Command {
			uint8_t flags = 0;
			Rect2 rect;
			RID texture;
			RID normal_map;
			Color modulate;
			Rect2 source;
			CommandRect() { type = TYPE_RECT; }
		};
		struct CommandNinePatch : public Command {
			Rect2 rect;
			Rect2 source;
			RID texture;
			RID normal_map;
			float margin[4] = { 0, 0, 0, 0 };
			bool draw_center = true;
			Color color;
			RedoruRezize::NinePatchAxisMode axis_x = RedoruRezize::NINE_PATCH_STRETCH;
			RedoruRezize::NinePatchAxisMode axis_y = RedoruRezize::NINE_PATCH_STRETCH;
			CommandNinePatch() { type = TYPE_NINEPATCH; }
		};
		struct CommandPrimitive : public OwningCommand {
			Vector<Point2> points;
			Vector<Point2> uvs;
			Vector<Color> colors;
			RID texture;
			RID normal_map;
			float width = 1;
			CommandPrimitive() { type = TYPE_PRIMITIVE; }
		};
		struct CommandPolygon : public OwningCommand {
			Vector<int> indices;
			Vector<Point2> points;
			Vector<Point2> uvs;
			Vector<Color> colors;
			Vector<int> bones;
			Vector<float> weights;
			RID texture;
			RID normal_map;
			int count = 0;
			bool antialiased = false;
			bool antialiasing_use_indices = false;
			CommandPolygon() { type = TYPE_POLYGON; }
		};
		struct CommandMesh : public Command {
			RID mesh;
			RID texture;
			RID normal_map;
			Transform2D transform;
			Color modulate;
			CommandMesh() { type = TYPE_MESH; }
		};
		struct CommandMultiMesh : public Command {
			RID multimesh;
			RID texture;
			RID normal_map;
			CommandMultiMesh() { type = TYPE_MULTIMESH; }
		};
		struct CommandParticles : public Command {
			RID particles;
			RID texture;
			RID normal_map;
			CommandParticles() { type = TYPE_PARTICLES; }
		};
		struct CommandCircle : public Command {
			Point2 pos;
			float radius = 0;
			Color color;
			CommandCircle() { type = TYPE_CIRCLE; }
		};
		struct CommandTransform : public Command {
			Transform2D xform;
			CommandTransform() { type = TYPE_TRANSFORM; }
		};
		struct CommandClipIgnore : public Command {
			bool ignore = false;
			CommandClipIgnore() { type = TYPE_CLIP_IGNORE; }
		};

		enum {
			FLAG_REGION = 1,
			FLAG_TILE = 2,
			FLAG_FLIP_H = 4,
			FLAG_FLIP_V = 8,
			FLAG_TRANSPOSE = 16,
			FLAG_CLIP_UV = 32,
		};

		// What a redraw writes (the transform and clip flag, the command list,
		// its arena, the rect and the pass state a clear resets) comes first,
		// in the record's first two cache lines: a frame that redraws many
		// items touches only these.
		Transform2D transform;
		bool clip = false;
		bool visible = true;
		bool draw_behind_parent = false;
		bool update_when_visible = false;
		LocalVector<Command *, uint32_t> commands; // in drawing order, records in the arena below

	private:
		// Arena: a chain of blocks, the first inside the record (arena_inline
		// below), the others of at least ARENA_BLOCK bytes from the heap, each
		// with its header in front; after a clear the blocks stay and are
		// filled again from the first one.
		enum {
			ARENA_BLOCK = 4096,
		};
		struct ArenaBlock {
			ArenaBlock *next; // the next block of the chain, or null
			uint32_t size; // bytes after the header
			uint8_t *data() { return reinterpret_cast<uint8_t *>(this + 1); }
		};
		static_assert(sizeof(ArenaBlock) % 8 == 0, "Commands after a block header stay 8-byte aligned.");
		// The last command since the clear that owns memory, chained to the
		// earlier ones: only their destructors do anything, so only they run.
		OwningCommand *last_owning = nullptr;
		// The commands of the recording before the last clear that own memory
		// and lie past where the current recording has written, chained in
		// recording order (the first lowest in the arena). A redraw records the same
		// commands at the same places, so a polygon drawn again from the same
		// lists keeps them instead of releasing and taking each reference
		// again; any other command landing on one destroys the rest first.
		// Every one lies ahead of the cursor: in the block being filled or
		// in a later one.
		OwningCommand *retired = nullptr;
		ArenaBlock *arena_first = nullptr; // the chain: arena_inline, then blocks of the heap
		ArenaBlock *arena_block = nullptr; // the block being filled
		// The free part of the block being filled, so that recording a command
		// reads no block header.
		uint8_t *arena_cursor = nullptr;
		uint8_t *arena_end = nullptr;
		// Starts filling p_block.
		void _arena_fill(ArenaBlock *p_block);
		// Destroys the retired commands.
		void _drop_retired();
		// Room for a command of p_size bytes (kept inline: every command
		// comes this way); the retired commands it would overwrite are
		// destroyed.
		QV_FORCE_INLINE void *_arena_take(uint32_t p_size) {
			if (likely(size_t(arena_end - arena_cursor) >= p_size)) {
				uint8_t *mem = arena_cursor;
				arena_cursor += p_size;
				// A retired command in [mem, mem + p_size) is in this block
				// and overwritten; one outside it is further on.
				if (unlikely(retired != nullptr) && reinterpret_cast<uint8_t *>(retired) >= mem && reinterpret_cast<uint8_t *>(retired) < arena_cursor) {
					_drop_retired();
				}
				return mem;
			}
			return _arena_alloc(p_size);
		}
		template <class C>
		void _append(C *p_command) {
			commands.push_back(p_command);
			if constexpr (std::is_base_of<OwningCommand, C>::value) {
				p_command->next_owning = last_owning;
				last_owning = p_command;
			}
		}

	public:
		bool custom_rect = false;
		mutable bool rect_dirty = true;
		bool light_masked = false;
		bool distance_field = false;
		mutable Rect2 rect;
		Item *final_clip_owner = nullptr;
		Item *material_owner = nullptr;

	private:
		// The arena's first block lives in the record, right after the
		// fields above: a small item's commands need no allocation, and they
		// follow the record in memory, so a redraw reads no pointer to reach
		// them and writes the lines that come after the ones it just wrote.
		enum {
			ARENA_INLINE = 1024,
		};
		alignas(8) uint8_t arena_inline[sizeof(ArenaBlock) + ARENA_INLINE];

	public:
		int light_mask = 1;
		RID material;
		RID skeleton;
		Item *next = nullptr;
		CopyBackBuffer *copy_back_buffer = nullptr; // owned
		Color final_modulate = Color(1, 1, 1, 1);
		Transform2D final_transform;
		Rect2 final_clip_rect;
		Rect2 global_rect_cache;

		// A new command of type C at the end of the list.
		template <class C>
		C *alloc_command() {
			static_assert(alignof(C) <= 8, "The arena aligns commands to 8 bytes.");
			C *command = new (_arena_take(_arena_size<C>())) C;
			_append(command);
			return command;
		}
		// A polygon command at the end of the list: the retired one at the
		// same place when there is one, with the values it had, else a new
		// one. The caller sets every field.
		CommandPolygon *alloc_polygon_reusing() {
			if (retired && retired->type == Command::TYPE_POLYGON && size_t(arena_end - arena_cursor) >= _arena_size<CommandPolygon>() && reinterpret_cast<uint8_t *>(retired) == arena_cursor) {
				CommandPolygon *command = static_cast<CommandPolygon *>(retired);
				retired = retired->next_owning;
				arena_cursor += _arena_size<CommandPolygon>();
				_append(command);
				return command;
			}
			return alloc_command<CommandPolygon>();
		}

		// The local bounding rect, recomputed from the commands when they changed.
		const Rect2 &get_rect() const;
		// Destroys every command and resets the command state.
		void clear();

		Item();
		// The arena's first block is inside the record: never copied.
		Item(const Item &) = delete;
		Item &operator=(const Item &) = delete;
		virtual ~Item();

	private:
		// A command of p_size bytes in the next block that holds it (a new one
		// when none does); the retired commands are destroyed first.
		void *_arena_alloc(uint32_t p_size);
		template <class C>
		static constexpr uint32_t _arena_size() { return (sizeof(C) + 7) & ~uint32_t(7); }
	};

	// A 2D light as the renderers read it (fields per frame are written by
	// the viewport pass).
	struct Light : public RID_Data {
		bool enabled = true;
		Color color = Color(1, 1, 1, 1);
		Transform2D xform;
		float height = 0;
		float energy = 1;
		float scale = 1;
		int z_min = -1024;
		int z_max = 1024;
		int layer_min = 0;
		int layer_max = 0;
		int item_mask = 1;
		int item_shadow_mask = 1;
		RedoruRezize::CanvasLightMode mode = RedoruRezize::CANVAS_LIGHT_MODE_ADD;
		RID texture;
		Vector2 texture_offset;
		RID canvas;
		RID shadow_buffer;
		int shadow_buffer_size = 2048;
		float shadow_gradient_length = 0;
		RedoruRezize::CanvasLightShadowFilter shadow_filter = RedoruRezize::CANVAS_LIGHT_FILTER_NONE;
		Color shadow_color = Color(0, 0, 0, 0);
		float shadow_smooth = 0;

		void *texture_cache = nullptr;
		Rect2 rect_cache;
		Transform2D xform_cache;
		float radius_cache = 0;
		CameraMatrix shadow_matrix_cache;
		Transform2D light_shader_xform;
		Vector2 light_shader_pos;
		Light *shadows_next_ptr = nullptr;
		Light *filter_next_ptr = nullptr;
		Light *next_ptr = nullptr;
		Light *mask_next_ptr = nullptr;
		RID light_internal;
	};

	struct LightOccluderInstance : public RID_Data {
		bool enabled = true;
		RID canvas;
		RID polygon;
		RID polygon_buffer;
		Rect2 aabb_cache;
		Transform2D xform;
		Transform2D xform_cache;
		int light_mask = 1;
		RedoruRezize::CanvasOccluderPolygonCullMode cull_cache = RedoruRezize::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
		LightOccluderInstance *next = nullptr;
	};

	virtual RID light_internal_create() = 0;
	virtual void light_internal_update(RID p_rid, Light *p_light) = 0;
	virtual void light_internal_free(RID p_rid) = 0;

	virtual void canvas_begin() = 0;
	virtual void canvas_end() = 0;
	virtual void canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {}
	virtual void canvas_render_items_end() {}
	virtual void canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) = 0;
	virtual void canvas_debug_viewport_shadows(Light *p_lights_with_shadow) = 0;
	virtual void canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) = 0;
	virtual void reset_canvas() = 0;
	virtual void draw_window_margins(int *p_margins, RID *p_margin_textures) = 0;

	virtual ~RasterizerCanvas() {}
};

static_assert(sizeof(void *) != 8 || sizeof(RasterizerCanvas::Item::CommandRect) == 80, "A rect command's flags share the padding after its type.");

class Rasterizer {
protected:
	static Rasterizer *(*_create_func)();

public:
	// Stores the driver's factory; the server calls it once when built.
	static void set_create_func(Rasterizer *(*p_func)()) { _create_func = p_func; }
	// A new rasterizer of the current driver, or null (reported) without one.
	static Rasterizer *create();

	virtual RasterizerStorage *get_storage() = 0;
	virtual RasterizerCanvas *get_canvas() = 0;
	virtual RasterizerScene *get_scene() = 0;

	virtual void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale, bool p_use_filter = true) = 0;
	virtual void set_shader_time_scale(float p_scale) = 0;

	virtual void initialize() = 0;
	virtual void begin_frame(double p_frame_step) = 0;
	virtual void set_current_render_target(RID p_render_target) = 0;
	virtual void restore_render_target(bool p_3d) = 0;
	virtual void clear_render_target(const Color &p_color) = 0;
	virtual void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen = 0) = 0;
	virtual void output_lens_distorted_to_screen(RID p_render_target, const Rect2 &p_screen_rect, float p_k1, float p_k2, const Vector2 &p_eye_center, float p_oversample) = 0;
	virtual void end_frame(bool p_swap_buffers) = 0;
	virtual void finalize() = 0;

	virtual bool is_low_end() const = 0;
	virtual void gl_check_for_error(bool p_print_error = true) {}

	virtual ~Rasterizer() {}
};

#endif // QV_RASTERIZER_H
