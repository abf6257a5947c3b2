/*
 * Stores the operation table as macro text that produces no code until a consumer expands
 * QV_RS_OPS with its own QV_RS_X. Expansion turns a row into an OPn call, and OPn passes the five
 * leading columns on unchanged, followed by three parenthesised lists built from the types.
 * QV_RS_CONST then lets the consumer turn the constness letter into a qualifier. The table is one
 * logical line joined by backslashes, so a row added in the middle needs its own backslash. Its
 * section headings must stay block comments, because a // comment would swallow the rows after it.
 */
#ifndef QV_REDORU_REZIZE_OPS_H
#define QV_REDORU_REZIZE_OPS_H

// The rendering server's operations, one row each, in declaration order.
// The interface (redoru_rezize.h), the working server's forwarders
// (servers/visual/redoru_rezize_raster) and the threaded proxy
// (servers/visual/redoru_rezize_wrap_mt) are all generated from this one
// table, so a signature can only change in one place.
//
// A row is OPn(family, target, constness, result, name, parameter types...):
//   family  how the threaded proxy carries the call:
//           Q queued (returns nothing), R blocking query (has a result),
//           P pooled create, D direct call on the caller's thread,
//           W blocking call filling the caller's out-parameters,
//           H written by hand, N an interface body the proxy inherits.
//           A trailing d (Qd, Rd, Nd...) means the interface declares the
//           operation by hand (it has default arguments); otherwise the
//           same.
//   target  who carries it out in the working server: ST storage,
//           CV canvas server, VP viewport server, SC scene server, SR 3D
//           renderer, F the facade itself, I the interface body.
//   constness  K const, M not.

#define QV_RS_OPS \
	/* textures */ \
	OP0(P, ST, M, RID, texture_create) \
	OP7(Qd, ST, M, void, texture_allocate, RID, int, int, int, Image::Format, TextureType, uint32_t) \
	OP3(Qd, ST, M, void, texture_set_data, RID, const Ref<Image> &, int) \
	OP10(Qd, ST, M, void, texture_set_data_partial, RID, const Ref<Image> &, int, int, int, int, int, int, int, int) \
	OP2(Rd, ST, K, Ref<Image>, texture_get_data, RID, int) \
	OP2(Q, ST, M, void, texture_set_flags, RID, uint32_t) \
	OP1(R, ST, K, uint32_t, texture_get_flags, RID) \
	OP1(R, ST, K, Image::Format, texture_get_format, RID) \
	OP1(R, ST, K, TextureType, texture_get_type, RID) \
	OP1(R, ST, K, uint32_t, texture_get_texid, RID) \
	OP1(R, ST, K, uint32_t, texture_get_width, RID) \
	OP1(R, ST, K, uint32_t, texture_get_height, RID) \
	OP1(R, ST, K, uint32_t, texture_get_depth, RID) \
	OP4(Q, ST, M, void, texture_set_size_override, RID, int, int, int) \
	OP2(Q, ST, M, void, texture_bind, RID, uint32_t) \
	OP2(Q, ST, M, void, texture_set_path, RID, const String &) \
	OP1(R, ST, K, String, texture_get_path, RID) \
	OP1(Q, ST, M, void, texture_set_shrink_all_x2_on_set_data, bool) \
	OP3(Q, ST, M, void, texture_set_detect_3d_callback, RID, TextureDetectCallback, void *) \
	OP3(Q, ST, M, void, texture_set_detect_srgb_callback, RID, TextureDetectCallback, void *) \
	OP3(Q, ST, M, void, texture_set_detect_normal_callback, RID, TextureDetectCallback, void *) \
	OP1(W, ST, M, void, texture_debug_usage, List<TextureInfo> *) \
	OP1(Q, ST, M, void, textures_keep_original, bool) \
	OP2(Q, ST, M, void, texture_set_proxy, RID, RID) \
	OP2(Q, ST, M, void, texture_set_force_redraw_if_visible, RID, bool) \
	/* skies */ \
	OP0(P, ST, M, RID, sky_create) \
	OP3(Q, ST, M, void, sky_set_texture, RID, RID, int) \
	/* shaders */ \
	OP0(P, ST, M, RID, shader_create) \
	OP2(Q, ST, M, void, shader_set_code, RID, const String &) \
	OP1(R, ST, K, String, shader_get_code, RID) \
	OP2(W, ST, K, void, shader_get_param_list, RID, List<PropertyInfo> *) \
	OP3(Q, ST, M, void, shader_set_default_texture_param, RID, const StringName &, RID) \
	OP2(R, ST, K, RID, shader_get_default_texture_param, RID, const StringName &) \
	OP2(Q, ST, M, void, shader_add_custom_define, RID, const String &) \
	OP2(W, ST, K, void, shader_get_custom_defines, RID, Vector<String> *) \
	OP2(Q, ST, M, void, shader_remove_custom_define, RID, const String &) \
	/* materials */ \
	OP0(P, ST, M, RID, material_create) \
	OP2(Q, ST, M, void, material_set_shader, RID, RID) \
	OP1(R, ST, K, RID, material_get_shader, RID) \
	OP3(Q, ST, M, void, material_set_param, RID, const StringName &, const Variant &) \
	OP2(R, ST, K, Variant, material_get_param, RID, const StringName &) \
	OP2(R, ST, K, Variant, material_get_param_default, RID, const StringName &) \
	OP2(Q, ST, M, void, material_set_render_priority, RID, int) \
	OP2(Q, ST, M, void, material_set_line_width, RID, float) \
	OP2(Q, ST, M, void, material_set_next_pass, RID, RID) \
	OP1(R, F, M, bool, material_uses_tangents, RID) \
	OP1(R, F, M, bool, material_uses_ensure_correct_normals, RID) \
	/* meshes */ \
	OP0(P, ST, M, RID, mesh_create) \
	OP4(N, I, K, uint32_t, mesh_surface_get_format_offset, uint32_t, int, int, int) \
	OP3(N, I, K, uint32_t, mesh_surface_get_format_stride, uint32_t, int, int) \
	OP4(N, I, K, uint32_t, mesh_surface_make_offsets_from_format, uint32_t, int, int, uint32_t *) \
	OP5(Nd, I, M, void, mesh_add_surface_from_arrays, RID, PrimitiveType, const Array &, const Array &, uint32_t) \
	OP10(Qd, ST, M, void, mesh_add_surface, RID, uint32_t, PrimitiveType, const PoolVector<uint8_t> &, int, const PoolVector<uint8_t> &, int, const AABB &, const Vector<PoolVector<uint8_t>> &, const Vector<AABB> &) \
	OP2(Q, ST, M, void, mesh_set_blend_shape_count, RID, int) \
	OP1(R, ST, K, int, mesh_get_blend_shape_count, RID) \
	OP2(Q, ST, M, void, mesh_set_blend_shape_mode, RID, BlendShapeMode) \
	OP1(R, ST, K, BlendShapeMode, mesh_get_blend_shape_mode, RID) \
	OP4(Q, ST, M, void, mesh_surface_update_region, RID, int, int, const PoolVector<uint8_t> &) \
	OP3(Q, ST, M, void, mesh_surface_set_material, RID, int, RID) \
	OP2(R, ST, K, RID, mesh_surface_get_material, RID, int) \
	OP2(R, ST, K, int, mesh_surface_get_array_len, RID, int) \
	OP2(R, ST, K, int, mesh_surface_get_array_index_len, RID, int) \
	OP2(R, ST, K, PoolVector<uint8_t>, mesh_surface_get_array, RID, int) \
	OP2(R, ST, K, PoolVector<uint8_t>, mesh_surface_get_index_array, RID, int) \
	OP2(N, I, K, Array, mesh_surface_get_arrays, RID, int) \
	OP2(N, I, K, Array, mesh_surface_get_blend_shape_arrays, RID, int) \
	OP2(R, ST, K, uint32_t, mesh_surface_get_format, RID, int) \
	OP2(R, ST, K, PrimitiveType, mesh_surface_get_primitive_type, RID, int) \
	OP2(R, ST, K, AABB, mesh_surface_get_aabb, RID, int) \
	OP2(R, ST, K, Vector<PoolVector<uint8_t>>, mesh_surface_get_blend_shapes, RID, int) \
	OP2(R, ST, K, Vector<AABB>, mesh_surface_get_skeleton_aabb, RID, int) \
	OP2(Q, ST, M, void, mesh_remove_surface, RID, int) \
	OP1(R, ST, K, int, mesh_get_surface_count, RID) \
	OP2(Q, ST, M, void, mesh_set_custom_aabb, RID, const AABB &) \
	OP1(R, ST, K, AABB, mesh_get_custom_aabb, RID) \
	OP1(Q, ST, M, void, mesh_clear, RID) \
	/* multimeshes */ \
	OP0(P, ST, M, RID, multimesh_create) \
	OP5(Qd, ST, M, void, multimesh_allocate, RID, int, MultimeshTransformFormat, MultimeshColorFormat, MultimeshCustomDataFormat) \
	OP1(R, ST, K, int, multimesh_get_instance_count, RID) \
	OP2(Q, ST, M, void, multimesh_set_mesh, RID, RID) \
	OP3(Q, ST, M, void, multimesh_instance_set_transform, RID, int, const Transform &) \
	OP3(Q, ST, M, void, multimesh_instance_set_transform_2d, RID, int, const Transform2D &) \
	OP3(Q, ST, M, void, multimesh_instance_set_color, RID, int, const Color &) \
	OP3(Q, ST, M, void, multimesh_instance_set_custom_data, RID, int, const Color &) \
	OP1(R, ST, K, RID, multimesh_get_mesh, RID) \
	OP1(R, ST, K, AABB, multimesh_get_aabb, RID) \
	OP2(R, ST, K, Transform, multimesh_instance_get_transform, RID, int) \
	OP2(R, ST, K, Transform2D, multimesh_instance_get_transform_2d, RID, int) \
	OP2(R, ST, K, Color, multimesh_instance_get_color, RID, int) \
	OP2(R, ST, K, Color, multimesh_instance_get_custom_data, RID, int) \
	OP2(Q, ST, M, void, multimesh_set_as_bulk_array, RID, const PoolVector<float> &) \
	OP2(Q, ST, M, void, multimesh_set_visible_instances, RID, int) \
	OP1(R, ST, K, int, multimesh_get_visible_instances, RID) \
	/* immediates */ \
	OP0(P, ST, M, RID, immediate_create) \
	OP3(Qd, ST, M, void, immediate_begin, RID, PrimitiveType, RID) \
	OP2(Q, ST, M, void, immediate_vertex, RID, const Vector3 &) \
	OP2(N, I, M, void, immediate_vertex_2d, RID, const Vector2 &) \
	OP2(Q, ST, M, void, immediate_normal, RID, const Vector3 &) \
	OP2(Q, ST, M, void, immediate_tangent, RID, const Plane &) \
	OP2(Q, ST, M, void, immediate_color, RID, const Color &) \
	OP2(Q, ST, M, void, immediate_uv, RID, const Vector2 &) \
	OP2(Q, ST, M, void, immediate_uv2, RID, const Vector2 &) \
	OP1(Q, ST, M, void, immediate_end, RID) \
	OP1(Q, ST, M, void, immediate_clear, RID) \
	OP2(Q, ST, M, void, immediate_set_material, RID, RID) \
	OP1(R, ST, K, RID, immediate_get_material, RID) \
	/* skeletons */ \
	OP0(P, ST, M, RID, skeleton_create) \
	OP3(Qd, ST, M, void, skeleton_allocate, RID, int, bool) \
	OP1(R, ST, K, int, skeleton_get_bone_count, RID) \
	OP3(Q, ST, M, void, skeleton_bone_set_transform, RID, int, const Transform &) \
	OP2(R, ST, K, Transform, skeleton_bone_get_transform, RID, int) \
	OP3(Q, ST, M, void, skeleton_bone_set_transform_2d, RID, int, const Transform2D &) \
	OP2(R, ST, K, Transform2D, skeleton_bone_get_transform_2d, RID, int) \
	OP2(Q, ST, M, void, skeleton_set_base_transform_2d, RID, const Transform2D &) \
	/* lights */ \
	OP0(P, F, M, RID, directional_light_create) \
	OP0(P, F, M, RID, omni_light_create) \
	OP0(P, F, M, RID, spot_light_create) \
	OP2(Q, ST, M, void, light_set_color, RID, const Color &) \
	OP3(Q, ST, M, void, light_set_param, RID, LightParam, float) \
	OP2(Q, ST, M, void, light_set_shadow, RID, bool) \
	OP2(Q, ST, M, void, light_set_shadow_color, RID, const Color &) \
	OP2(Q, ST, M, void, light_set_projector, RID, RID) \
	OP2(Q, ST, M, void, light_set_negative, RID, bool) \
	OP2(Q, ST, M, void, light_set_cull_mask, RID, uint32_t) \
	OP2(Q, ST, M, void, light_set_reverse_cull_face_mode, RID, bool) \
	OP2(Q, ST, M, void, light_set_use_gi, RID, bool) \
	OP2(Q, ST, M, void, light_set_bake_mode, RID, LightBakeMode) \
	OP2(Q, ST, M, void, light_omni_set_shadow_mode, RID, LightOmniShadowMode) \
	OP2(Q, ST, M, void, light_omni_set_shadow_detail, RID, LightOmniShadowDetail) \
	OP2(Q, ST, M, void, light_directional_set_shadow_mode, RID, LightDirectionalShadowMode) \
	OP2(Q, ST, M, void, light_directional_set_blend_splits, RID, bool) \
	OP2(Q, ST, M, void, light_directional_set_shadow_depth_range_mode, RID, LightDirectionalShadowDepthRangeMode) \
	/* reflection probes */ \
	OP0(P, ST, M, RID, reflection_probe_create) \
	OP2(Q, ST, M, void, reflection_probe_set_update_mode, RID, ReflectionProbeUpdateMode) \
	OP2(Q, ST, M, void, reflection_probe_set_intensity, RID, float) \
	OP2(Q, ST, M, void, reflection_probe_set_interior_ambient, RID, const Color &) \
	OP2(Q, ST, M, void, reflection_probe_set_interior_ambient_energy, RID, float) \
	OP2(Q, ST, M, void, reflection_probe_set_interior_ambient_probe_contribution, RID, float) \
	OP2(Q, ST, M, void, reflection_probe_set_max_distance, RID, float) \
	OP2(Q, ST, M, void, reflection_probe_set_extents, RID, const Vector3 &) \
	OP2(Q, ST, M, void, reflection_probe_set_origin_offset, RID, const Vector3 &) \
	OP2(Q, ST, M, void, reflection_probe_set_as_interior, RID, bool) \
	OP2(Q, ST, M, void, reflection_probe_set_enable_box_projection, RID, bool) \
	OP2(Q, ST, M, void, reflection_probe_set_enable_shadows, RID, bool) \
	OP2(Q, ST, M, void, reflection_probe_set_cull_mask, RID, uint32_t) \
	OP2(Q, ST, M, void, reflection_probe_set_resolution, RID, int) \
	/* GI probes */ \
	OP0(P, ST, M, RID, gi_probe_create) \
	OP2(Q, ST, M, void, gi_probe_set_bounds, RID, const AABB &) \
	OP1(R, ST, K, AABB, gi_probe_get_bounds, RID) \
	OP2(Q, ST, M, void, gi_probe_set_cell_size, RID, float) \
	OP1(R, ST, K, float, gi_probe_get_cell_size, RID) \
	OP2(Q, ST, M, void, gi_probe_set_to_cell_xform, RID, const Transform &) \
	OP1(R, ST, K, Transform, gi_probe_get_to_cell_xform, RID) \
	OP2(Q, ST, M, void, gi_probe_set_dynamic_data, RID, const PoolVector<int> &) \
	OP1(R, ST, K, PoolVector<int>, gi_probe_get_dynamic_data, RID) \
	OP2(Q, ST, M, void, gi_probe_set_dynamic_range, RID, int) \
	OP1(R, ST, K, int, gi_probe_get_dynamic_range, RID) \
	OP2(Q, ST, M, void, gi_probe_set_energy, RID, float) \
	OP1(R, ST, K, float, gi_probe_get_energy, RID) \
	OP2(Q, ST, M, void, gi_probe_set_bias, RID, float) \
	OP1(R, ST, K, float, gi_probe_get_bias, RID) \
	OP2(Q, ST, M, void, gi_probe_set_normal_bias, RID, float) \
	OP1(R, ST, K, float, gi_probe_get_normal_bias, RID) \
	OP2(Q, ST, M, void, gi_probe_set_propagation, RID, float) \
	OP1(R, ST, K, float, gi_probe_get_propagation, RID) \
	OP2(Q, ST, M, void, gi_probe_set_interior, RID, bool) \
	OP1(R, ST, K, bool, gi_probe_is_interior, RID) \
	OP2(Q, ST, M, void, gi_probe_set_compress, RID, bool) \
	OP1(R, ST, K, bool, gi_probe_is_compressed, RID) \
	/* lightmap captures */ \
	OP0(P, ST, M, RID, lightmap_capture_create) \
	OP2(Q, ST, M, void, lightmap_capture_set_bounds, RID, const AABB &) \
	OP1(R, ST, K, AABB, lightmap_capture_get_bounds, RID) \
	OP2(Q, ST, M, void, lightmap_capture_set_octree, RID, const PoolVector<uint8_t> &) \
	OP2(Q, ST, M, void, lightmap_capture_set_octree_cell_transform, RID, const Transform &) \
	OP1(R, ST, K, Transform, lightmap_capture_get_octree_cell_transform, RID) \
	OP2(Q, ST, M, void, lightmap_capture_set_octree_cell_subdiv, RID, int) \
	OP1(R, ST, K, int, lightmap_capture_get_octree_cell_subdiv, RID) \
	OP1(R, ST, K, PoolVector<uint8_t>, lightmap_capture_get_octree, RID) \
	OP2(Q, ST, M, void, lightmap_capture_set_energy, RID, float) \
	OP1(R, ST, K, float, lightmap_capture_get_energy, RID) \
	/* particles */ \
	OP0(P, ST, M, RID, particles_create) \
	OP2(Q, ST, M, void, particles_set_emitting, RID, bool) \
	OP1(R, ST, M, bool, particles_get_emitting, RID) \
	OP2(Q, ST, M, void, particles_set_amount, RID, int) \
	OP2(Q, ST, M, void, particles_set_lifetime, RID, float) \
	OP2(Q, ST, M, void, particles_set_one_shot, RID, bool) \
	OP2(Q, ST, M, void, particles_set_pre_process_time, RID, float) \
	OP2(Q, ST, M, void, particles_set_explosiveness_ratio, RID, float) \
	OP2(Q, ST, M, void, particles_set_randomness_ratio, RID, float) \
	OP2(Q, ST, M, void, particles_set_custom_aabb, RID, const AABB &) \
	OP2(Q, ST, M, void, particles_set_speed_scale, RID, float) \
	OP2(Q, ST, M, void, particles_set_use_local_coordinates, RID, bool) \
	OP2(Q, ST, M, void, particles_set_process_material, RID, RID) \
	OP2(Q, ST, M, void, particles_set_fixed_fps, RID, int) \
	OP2(Q, ST, M, void, particles_set_fractional_delta, RID, bool) \
	OP1(R, ST, M, bool, particles_is_inactive, RID) \
	OP1(Q, ST, M, void, particles_request_process, RID) \
	OP1(Q, ST, M, void, particles_restart, RID) \
	OP2(Q, ST, M, void, particles_set_draw_order, RID, ParticlesDrawOrder) \
	OP2(Q, ST, M, void, particles_set_draw_passes, RID, int) \
	OP3(Q, ST, M, void, particles_set_draw_pass_mesh, RID, int, RID) \
	OP1(R, ST, M, AABB, particles_get_current_aabb, RID) \
	OP2(Q, ST, M, void, particles_set_emission_transform, RID, const Transform &) \
	/* cameras */ \
	OP0(P, SC, M, RID, camera_create) \
	OP4(Q, SC, M, void, camera_set_perspective, RID, float, float, float) \
	OP4(Q, SC, M, void, camera_set_orthogonal, RID, float, float, float) \
	OP5(Q, SC, M, void, camera_set_frustum, RID, float, Vector2, float, float) \
	OP2(Q, SC, M, void, camera_set_transform, RID, const Transform &) \
	OP2(Q, SC, M, void, camera_set_cull_mask, RID, uint32_t) \
	OP2(Q, SC, M, void, camera_set_environment, RID, RID) \
	OP2(Q, SC, M, void, camera_set_use_vertical_aspect, RID, bool) \
	/* viewports */ \
	OP0(P, VP, M, RID, viewport_create) \
	OP2(Q, VP, M, void, viewport_set_use_arvr, RID, bool) \
	OP3(Q, VP, M, void, viewport_set_size, RID, int, int) \
	OP2(Q, VP, M, void, viewport_set_active, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_parent_viewport, RID, RID) \
	OP3(Qd, VP, M, void, viewport_attach_to_screen, RID, const Rect2 &, int) \
	OP2(Q, VP, M, void, viewport_set_render_direct_to_screen, RID, bool) \
	OP1(Q, VP, M, void, viewport_detach, RID) \
	OP2(Q, VP, M, void, viewport_set_update_mode, RID, ViewportUpdateMode) \
	OP2(Q, VP, M, void, viewport_set_vflip, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_clear_mode, RID, ViewportClearMode) \
	OP1(R, VP, K, RID, viewport_get_texture, RID) \
	OP2(Q, VP, M, void, viewport_set_hide_scenario, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_hide_canvas, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_disable_environment, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_disable_3d, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_keep_3d_linear, RID, bool) \
	OP2(Q, VP, M, void, viewport_attach_camera, RID, RID) \
	OP2(Q, VP, M, void, viewport_set_scenario, RID, RID) \
	OP2(Q, VP, M, void, viewport_attach_canvas, RID, RID) \
	OP2(Q, VP, M, void, viewport_remove_canvas, RID, RID) \
	OP3(Q, VP, M, void, viewport_set_canvas_transform, RID, RID, const Transform2D &) \
	OP2(Q, VP, M, void, viewport_set_transparent_background, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_global_canvas_transform, RID, const Transform2D &) \
	OP4(Q, VP, M, void, viewport_set_canvas_stacking, RID, RID, int, int) \
	OP2(Q, VP, M, void, viewport_set_shadow_atlas_size, RID, int) \
	OP3(Q, VP, M, void, viewport_set_shadow_atlas_quadrant_subdivision, RID, int, int) \
	OP2(Q, VP, M, void, viewport_set_msaa, RID, ViewportMSAA) \
	OP2(Q, VP, M, void, viewport_set_use_fxaa, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_hdr, RID, bool) \
	OP2(Q, VP, M, void, viewport_set_usage, RID, ViewportUsage) \
	OP2(D, VP, M, int, viewport_get_render_info, RID, ViewportRenderInfo) \
	OP2(Q, VP, M, void, viewport_set_debug_draw, RID, ViewportDebugDraw) \
	/* environments */ \
	OP0(P, SR, M, RID, environment_create) \
	OP2(Q, SR, M, void, environment_set_background, RID, EnvironmentBG) \
	OP2(Q, SR, M, void, environment_set_sky, RID, RID) \
	OP2(Q, SR, M, void, environment_set_sky_custom_fov, RID, float) \
	OP2(Q, SR, M, void, environment_set_sky_orientation, RID, const Basis &) \
	OP2(Q, SR, M, void, environment_set_bg_color, RID, const Color &) \
	OP2(Q, SR, M, void, environment_set_bg_energy, RID, float) \
	OP2(Q, SR, M, void, environment_set_canvas_max_layer, RID, int) \
	OP4(Qd, SR, M, void, environment_set_ambient_light, RID, const Color &, float, float) \
	OP2(Q, SR, M, void, environment_set_camera_feed_id, RID, int) \
	OP6(Q, SR, M, void, environment_set_dof_blur_near, RID, bool, float, float, float, EnvironmentDOFBlurQuality) \
	OP6(Q, SR, M, void, environment_set_dof_blur_far, RID, bool, float, float, float, EnvironmentDOFBlurQuality) \
	OP11(Q, SR, M, void, environment_set_glow, RID, bool, int, float, float, float, EnvironmentGlowBlendMode, float, float, float, bool) \
	OP9(Q, SR, M, void, environment_set_tonemap, RID, EnvironmentToneMapper, float, float, bool, float, float, float, float) \
	OP6(Q, SR, M, void, environment_set_adjustment, RID, bool, float, float, float, RID) \
	OP7(Q, SR, M, void, environment_set_ssr, RID, bool, int, float, float, float, bool) \
	OP13(Q, SR, M, void, environment_set_ssao, RID, bool, float, float, float, float, float, float, float, const Color &, EnvironmentSSAOQuality, EnvironmentSSAOBlur, float) \
	OP5(Q, SR, M, void, environment_set_fog, RID, bool, const Color &, const Color &, float) \
	OP7(Q, SR, M, void, environment_set_fog_depth, RID, bool, float, float, float, bool, float) \
	OP5(Q, SR, M, void, environment_set_fog_height, RID, bool, float, float, float) \
	/* scenarios */ \
	OP0(P, SC, M, RID, scenario_create) \
	OP2(Q, SC, M, void, scenario_set_debug, RID, ScenarioDebugMode) \
	OP2(Q, SC, M, void, scenario_set_environment, RID, RID) \
	OP3(Q, SC, M, void, scenario_set_reflection_atlas_size, RID, int, int) \
	OP2(Q, SC, M, void, scenario_set_fallback_environment, RID, RID) \
	/* instances */ \
	OP2(N, I, M, RID, instance_create2, RID, RID) \
	OP0(P, SC, M, RID, instance_create) \
	OP2(Q, SC, M, void, instance_set_base, RID, RID) \
	OP2(Q, SC, M, void, instance_set_scenario, RID, RID) \
	OP2(Q, SC, M, void, instance_set_layer_mask, RID, uint32_t) \
	OP2(Q, SC, M, void, instance_set_transform, RID, const Transform &) \
	OP2(Q, SC, M, void, instance_attach_object_instance_id, RID, ObjectID) \
	OP3(Q, SC, M, void, instance_set_blend_shape_weight, RID, int, float) \
	OP3(Q, SC, M, void, instance_set_surface_material, RID, int, RID) \
	OP2(Q, SC, M, void, instance_set_visible, RID, bool) \
	OP3(Q, SC, M, void, instance_set_use_lightmap, RID, RID, RID) \
	OP2(Q, SC, M, void, instance_set_custom_aabb, RID, AABB) \
	OP2(Q, SC, M, void, instance_attach_skeleton, RID, RID) \
	OP2(Q, SC, M, void, instance_set_exterior, RID, bool) \
	OP2(Q, SC, M, void, instance_set_extra_visibility_margin, RID, float) \
	OP2(Rd, SC, K, Vector<ObjectID>, instances_cull_aabb, const AABB &, RID) \
	OP3(Rd, SC, K, Vector<ObjectID>, instances_cull_ray, const Vector3 &, const Vector3 &, RID) \
	OP2(Rd, SC, K, Vector<ObjectID>, instances_cull_convex, const Vector<Plane> &, RID) \
	OP3(Q, SC, M, void, instance_geometry_set_flag, RID, InstanceFlags, bool) \
	OP2(Q, SC, M, void, instance_geometry_set_cast_shadows_setting, RID, ShadowCastingSetting) \
	OP2(Q, SC, M, void, instance_geometry_set_material_override, RID, RID) \
	OP5(Q, SC, M, void, instance_geometry_set_draw_range, RID, float, float, float, float) \
	OP2(Q, SC, M, void, instance_geometry_set_as_instance_lod, RID, RID) \
	/* canvases */ \
	OP0(P, CV, M, RID, canvas_create) \
	OP3(Q, CV, M, void, canvas_set_item_mirroring, RID, RID, const Point2 &) \
	OP2(Q, CV, M, void, canvas_set_modulate, RID, const Color &) \
	OP3(Q, CV, M, void, canvas_set_parent, RID, RID, float) \
	OP1(Q, F, M, void, canvas_set_disable_scale, bool) \
	/* canvas items */ \
	OP0(P, CV, M, RID, canvas_item_create) \
	OP2(Q, CV, M, void, canvas_item_set_parent, RID, RID) \
	OP2(Q, CV, M, void, canvas_item_set_visible, RID, bool) \
	OP2(Q, CV, M, void, canvas_item_set_light_mask, RID, int) \
	OP2(Q, CV, M, void, canvas_item_set_update_when_visible, RID, bool) \
	OP2(Q, CV, M, void, canvas_item_set_transform, RID, const Transform2D &) \
	OP2(Q, CV, M, void, canvas_item_set_clip, RID, bool) \
	OP2(Q, CV, M, void, canvas_item_set_distance_field_mode, RID, bool) \
	OP3(Qd, CV, M, void, canvas_item_set_custom_rect, RID, bool, const Rect2 &) \
	OP2(Q, CV, M, void, canvas_item_set_modulate, RID, const Color &) \
	OP2(Q, CV, M, void, canvas_item_set_self_modulate, RID, const Color &) \
	OP2(Q, CV, M, void, canvas_item_set_draw_behind_parent, RID, bool) \
	OP6(Qd, CV, M, void, canvas_item_add_line, RID, const Point2 &, const Point2 &, const Color &, float, bool) \
	OP5(Qd, CV, M, void, canvas_item_add_polyline, RID, const Vector<Point2> &, const Vector<Color> &, float, bool) \
	OP5(Qd, CV, M, void, canvas_item_add_multiline, RID, const Vector<Point2> &, const Vector<Color> &, float, bool) \
	OP3(Q, CV, M, void, canvas_item_add_rect, RID, const Rect2 &, const Color &) \
	OP4(Q, CV, M, void, canvas_item_add_circle, RID, const Point2 &, float, const Color &) \
	OP7(Qd, CV, M, void, canvas_item_add_texture_rect, RID, const Rect2 &, RID, bool, const Color &, bool, RID) \
	OP8(Qd, CV, M, void, canvas_item_add_texture_rect_region, RID, const Rect2 &, RID, const Rect2 &, const Color &, bool, RID, bool) \
	OP11(Qd, CV, M, void, canvas_item_add_nine_patch, RID, const Rect2 &, const Rect2 &, RID, const Vector2 &, const Vector2 &, NinePatchAxisMode, NinePatchAxisMode, bool, const Color &, RID) \
	OP7(Qd, CV, M, void, canvas_item_add_primitive, RID, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, RID, float, RID) \
	OP7(Qd, CV, M, void, canvas_item_add_polygon, RID, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, RID, RID, bool) \
	OP12(Qd, CV, M, void, canvas_item_add_triangle_array, RID, const Vector<int> &, const Vector<Point2> &, const Vector<Color> &, const Vector<Point2> &, const Vector<int> &, const Vector<float> &, RID, int, RID, bool, bool) \
	OP6(Qd, CV, M, void, canvas_item_add_mesh, RID, const RID &, const Transform2D &, const Color &, RID, RID) \
	OP4(Qd, CV, M, void, canvas_item_add_multimesh, RID, RID, RID, RID) \
	OP4(Q, CV, M, void, canvas_item_add_particles, RID, RID, RID, RID) \
	OP2(Q, CV, M, void, canvas_item_add_set_transform, RID, const Transform2D &) \
	OP2(Q, CV, M, void, canvas_item_add_clip_ignore, RID, bool) \
	OP2(Q, CV, M, void, canvas_item_set_sort_children_by_y, RID, bool) \
	OP2(Q, CV, M, void, canvas_item_set_z_index, RID, int) \
	OP2(Q, CV, M, void, canvas_item_set_z_as_relative_to_parent, RID, bool) \
	OP3(Q, CV, M, void, canvas_item_set_copy_to_backbuffer, RID, bool, const Rect2 &) \
	OP2(Q, CV, M, void, canvas_item_attach_skeleton, RID, RID) \
	OP1(Q, CV, M, void, canvas_item_clear, RID) \
	OP2(Q, CV, M, void, canvas_item_set_draw_index, RID, int) \
	OP2(Q, CV, M, void, canvas_item_set_material, RID, RID) \
	OP2(Q, CV, M, void, canvas_item_set_use_parent_material, RID, bool) \
	/* canvas lights */ \
	OP0(R, CV, M, RID, canvas_light_create) \
	OP2(Q, CV, M, void, canvas_light_attach_to_canvas, RID, RID) \
	OP2(Q, CV, M, void, canvas_light_set_enabled, RID, bool) \
	OP2(Q, CV, M, void, canvas_light_set_scale, RID, float) \
	OP2(Q, CV, M, void, canvas_light_set_transform, RID, const Transform2D &) \
	OP2(Q, CV, M, void, canvas_light_set_texture, RID, RID) \
	OP2(Q, CV, M, void, canvas_light_set_texture_offset, RID, const Vector2 &) \
	OP2(Q, CV, M, void, canvas_light_set_color, RID, const Color &) \
	OP2(Q, CV, M, void, canvas_light_set_height, RID, float) \
	OP2(Q, CV, M, void, canvas_light_set_energy, RID, float) \
	OP3(Q, CV, M, void, canvas_light_set_z_range, RID, int, int) \
	OP3(Q, CV, M, void, canvas_light_set_layer_range, RID, int, int) \
	OP2(Q, CV, M, void, canvas_light_set_item_cull_mask, RID, int) \
	OP2(Q, CV, M, void, canvas_light_set_item_shadow_cull_mask, RID, int) \
	OP2(Q, CV, M, void, canvas_light_set_mode, RID, CanvasLightMode) \
	OP2(Q, CV, M, void, canvas_light_set_shadow_enabled, RID, bool) \
	OP2(Q, CV, M, void, canvas_light_set_shadow_buffer_size, RID, int) \
	OP2(Q, CV, M, void, canvas_light_set_shadow_gradient_length, RID, float) \
	OP2(Q, CV, M, void, canvas_light_set_shadow_filter, RID, CanvasLightShadowFilter) \
	OP2(Q, CV, M, void, canvas_light_set_shadow_color, RID, const Color &) \
	OP2(Q, CV, M, void, canvas_light_set_shadow_smooth, RID, float) \
	/* canvas light occluders */ \
	OP0(P, CV, M, RID, canvas_light_occluder_create) \
	OP2(Q, CV, M, void, canvas_light_occluder_attach_to_canvas, RID, RID) \
	OP2(Q, CV, M, void, canvas_light_occluder_set_enabled, RID, bool) \
	OP2(Q, CV, M, void, canvas_light_occluder_set_polygon, RID, RID) \
	OP2(Q, CV, M, void, canvas_light_occluder_set_transform, RID, const Transform2D &) \
	OP2(Q, CV, M, void, canvas_light_occluder_set_light_mask, RID, int) \
	/* canvas occluder polygons */ \
	OP0(P, CV, M, RID, canvas_occluder_polygon_create) \
	OP3(Q, CV, M, void, canvas_occluder_polygon_set_shape, RID, const PoolVector<Vector2> &, bool) \
	OP2(Q, CV, M, void, canvas_occluder_polygon_set_shape_as_lines, RID, const PoolVector<Vector2> &) \
	OP2(Q, CV, M, void, canvas_occluder_polygon_set_cull_mode, RID, CanvasOccluderPolygonCullMode) \
	/* global */ \
	OP4(Q, F, M, void, black_bars_set_margins, int, int, int, int) \
	OP4(Q, F, M, void, black_bars_set_images, RID, RID, RID, RID) \
	OP1(Q, F, M, void, free, RID) \
	OP3(H, F, M, void, request_frame_drawn_callback, Object *, const StringName &, const Variant &) \
	/* frame */ \
	OP2(Hd, F, M, void, draw, bool, double) \
	OP0(H, F, M, void, sync) \
	OP0(R, F, K, bool, has_changed) \
	OP0(H, F, M, void, init) \
	OP0(H, F, M, void, finish) \
	/* status, built-in resources, settings */ \
	OP1(D, F, M, int, get_render_info, RenderInfo) \
	OP0(D, F, K, String, get_video_adapter_name) \
	OP0(D, F, K, String, get_video_adapter_vendor) \
	OP0(R, F, M, RID, get_test_cube) \
	OP0(N, I, M, RID, get_test_texture) \
	OP0(N, I, M, RID, get_white_texture) \
	OP3(N, I, M, RID, make_sphere_mesh, int, int, float) \
	OP2(N, I, M, void, mesh_add_surface_from_mesh_data, RID, const Geometry::MeshData &) \
	OP2(N, I, M, void, mesh_add_surface_from_planes, RID, const PoolVector<Plane> &) \
	OP4(Qd, F, M, void, set_boot_image, const Ref<Image> &, const Color &, bool, bool) \
	OP1(Q, F, M, void, set_default_clear_color, const Color &) \
	OP1(Q, F, M, void, set_shader_time_scale, float) \
	/* features and display */ \
	OP1(D, F, K, bool, has_feature, Features) \
	OP1(D, F, K, bool, has_os_feature, const String &) \
	OP1(Q, F, M, void, set_debug_generate_wireframes, bool) \
	OP1(Q, F, M, void, call_set_use_vsync, bool) \
	OP0(D, F, K, bool, is_low_end)

// Each row becomes the consumer's
// QV_RS_X(family, target, constness, result, name, (parameters), (arguments), (types))
// with the parameters named p1, p2 ...; the consumer defines QV_RS_X, uses
// QV_RS_OPS and undefines QV_RS_X again.
#define OP0(f, t, c, R, n) QV_RS_X(f, t, c, R, n, (), (), ())
// The three lists come from the same type. The row OP1(Q, ST, M, void, mesh_clear, RID) becomes
// QV_RS_X(Q, ST, M, void, mesh_clear, (RID p1), (p1), (RID)). The parentheses make each list a
// single macro argument, so QV_RS_X receives eight arguments whatever the number of parameters,
// and one definition with eight parameters serves the whole table. OP0 keeps that shape by passing
// three empty pairs of parentheses, so a consumer that writes the name followed by the parameter
// list still gets a valid declaration with nothing between the parentheses.
#define OP1(f, t, c, R, n, T1) QV_RS_X(f, t, c, R, n, (T1 p1), (p1), (T1))
// The parameter name is appended after the type, so a type must be one that a name can simply
// follow. References and pointers fit: shader_get_param_list gives (RID p1, List<PropertyInfo> *
// p2). An array type or a raw function pointer type would not, since its name belongs in the
// middle, and it needs a typedef first. The letter R is used twice without conflict: in a row of
// family R, that letter arrives as the argument for f, and substituted arguments are not searched
// again for this macro's own parameter names, so it is not replaced by the result type.
#define OP2(f, t, c, R, n, T1, T2) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2), (p1, p2), (T1, T2))
// The preprocessor splits a row at every comma that is not inside round brackets, and angle
// brackets give no protection. Nested templates such as Vector<PoolVector<uint8_t>> pass through
// because they contain no comma, but a template with two arguments would be cut in half. In an OP3
// row that makes nine arguments where eight are expected, and the expansion fails to compile. Such
// a type has to be given an alias without a comma before it can stand in a row. The result column
// is bound by the same rule as the parameter types.
#define OP3(f, t, c, R, n, T1, T2, T3) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3), (p1, p2, p3), (T1, T2, T3))
// The digit in the macro name must equal the number of types in the row, because these macros are
// not variadic: OP4 takes the five leading columns plus four types, nine arguments in all. Adding
// or removing a parameter therefore means changing the digit as well as the type list. For
// example, camera_set_perspective has RID and three floats and uses OP4; with one more float it
// would have to become an OP5 row. A mismatch is reported by the compiler at the place where the
// table is expanded, not at the row itself.
#define OP4(f, t, c, R, n, T1, T2, T3, T4) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4), (p1, p2, p3, p4), (T1, T2, T3, T4))
// None of the columns is stringized or pasted here, so the preprocessor expands each argument
// fully before handing it to QV_RS_X. The short codes such as Q, ST, K and M must therefore not be
// defined as object-like macros where the table is expanded. If some header defined M as 1, the
// constness column of camera_set_frustum would arrive as 1, and QV_RS_CONST would build the
// unknown name QV_RS_CONST_1. The same holds for the type names and operation names, which are
// also ordinary tokens at this point.
#define OP5(f, t, c, R, n, T1, T2, T3, T4, T5) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5), (p1, p2, p3, p4, p5), (T1, T2, T3, T4, T5))
// Parameter names are positional and carry no meaning, so the table can't show which value is
// which. In environment_set_dof_blur_near, p3, p4 and p5 are all floats between the bool p2 and
// the quality p6; a caller or an implementation that swaps two of them still compiles. The order
// has to be checked against the code that carries out the operation. The second list repeats
// exactly the names declared in the first, which is what lets a generated body forward its own
// parameters by writing the target's function name followed by that list.
#define OP6(f, t, c, R, n, T1, T2, T3, T4, T5, T6) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6), (p1, p2, p3, p4, p5, p6), (T1, T2, T3, T4, T5, T6))
// A default value has no place in a row, because the name is added after the type: a last column
// written as bool = false would expand to bool = false p7, which is not a valid parameter. This is
// why rows with defaults carry a trailing d and leave the interface's declaration to be written by
// hand. That declaration must be kept in step with the row, for texture_allocate all seven types
// in the same order. A consumer that selects code by pasting the family letter sees Q and Qd as
// different names and needs a case for both.
#define OP7(f, t, c, R, n, T1, T2, T3, T4, T5, T6, T7) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7), (p1, p2, p3, p4, p5, p6, p7), (T1, T2, T3, T4, T5, T6, T7))
// The type list keeps references and const exactly as the row writes them. For
// canvas_item_add_texture_rect_region it is (RID, const Rect2 &, RID, const Rect2 &, const Color
// &, bool, RID, bool). Code that only forwards a call at once can use these types directly. Code
// that keeps the arguments until later must store values instead, with the reference removed,
// since a reference to a caller's temporary is dangling once the call has returned. Types passed
// by pointer need the same thought, as copying the pointer does not prolong the life of what it
// points to.
#define OP8(f, t, c, R, n, T1, T2, T3, T4, T5, T6, T7, T8) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7, T8 p8), (p1, p2, p3, p4, p5, p6, p7, p8), (T1, T2, T3, T4, T5, T6, T7, T8))
// The result column has to agree with the family. The queued rows, environment_set_tonemap among
// them, have void, since a call that returns before its work is done has no value to give back.
// Rows of family R and D name a real type, W rows are void and deliver through a pointer
// parameter, and the P rows take no parameters and return a RID. A consumer may rely on this, for
// example by declaring a variable of the result type only for R, because a variable of type void
// does not compile. Changing an operation's result from void to a value therefore means changing
// its family too.
#define OP9(f, t, c, R, n, T1, T2, T3, T4, T5, T6, T7, T8, T9) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7, T8 p8, T9 p9), (p1, p2, p3, p4, p5, p6, p7, p8, p9), (T1, T2, T3, T4, T5, T6, T7, T8, T9))
// Long runs of the same type make these rows easy to miscount. In texture_set_data_partial the RID
// is p1, the image is p2 and the eight ints are p3 to p10, so dropping one int leaves nine types
// and the row no longer fits this macro. In mesh_add_surface the list at p9 is a vector of byte
// arrays and p10 a vector of boxes; its closing >> is a single token to the preprocessor and is
// accepted as two closing brackets from C++11 on.
#define OP10(f, t, c, R, n, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7, T8 p8, T9 p9, T10 p10), (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10), (T1, T2, T3, T4, T5, T6, T7, T8, T9, T10))
// Enum types such as EnvironmentGlowBlendMode and NinePatchAxisMode are written without a class
// name, so the table must be expanded where these names can be found. If they are members of a
// class, that means inside the class or one derived from it. Generating definitions outside the
// class needs care: names in the parameter list are looked up in the class once its qualified
// function name has been read, but a result type in front of that name is not. A row such as
// texture_get_type, which returns TextureType, would then need the result qualified or moved to a
// trailing position.
#define OP11(f, t, c, R, n, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7, T8 p8, T9 p9, T10 p10, T11 p11), (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11), (T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11))
// These macros stand below the table that uses them, and this works because a macro body is only
// examined when it is expanded. What counts is that OP0 to OP13 are defined at the point of use,
// so they must not be undefined at the end of this header. The short names thus stay visible in
// whatever includes it, and another macro called OP12 with a different body would clash. By
// contrast, QV_RS_X has to be undefined between uses, because giving it a second, different body
// without that is a redefinition.
#define OP12(f, t, c, R, n, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7, T8 p8, T9 p9, T10 p10, T11 p11, T12 p12), (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12), (T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12))
// This is the longest form, needed by environment_set_ssao: RID p1, bool p2, seven floats p3 to
// p9, the colour p10, two enums p11 and p12, and a last float p13. With the five leading columns
// the macro takes eighteen arguments and still hands eight to QV_RS_X. An operation with more
// parameters needs an OP14 here first, with the new position added to all three lists; if one list
// lacked it, declarations and calls built from the same row would differ in length. Without the
// macro, OP14 stays in the output as an unknown name and the table does not compile.
#define OP13(f, t, c, R, n, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13) QV_RS_X(f, t, c, R, n, (T1 p1, T2 p2, T3 p3, T4 p4, T5 p5, T6 p6, T7 p7, T8 p8, T9 p9, T10 p10, T11 p11, T12 p12, T13 p13), (p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13), (T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13))

// Constness columns as qualifiers.
#define QV_RS_CONST_K const
#define QV_RS_CONST_M
// Pastes the constness letter onto a prefix, so K gives QV_RS_CONST_K, which expands to const, and
// M gives QV_RS_CONST_M, which expands to nothing. Any other letter leaves an unknown identifier
// behind and stops the build. The result belongs after the parameter list of a member function. It
// must come from the row for both a virtual function and its overrides, since const is part of the
// signature and a version that differs does not override. The operation's name is no guide:
// particles_get_emitting is marked M, while texture_get_flags is marked K.
#define QV_RS_CONST(c) QV_RS_CONST_##c

#endif // QV_REDORU_REZIZE_OPS_H
