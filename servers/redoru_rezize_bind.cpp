// The script binding of the rendering server: its methods (in the order
// scripts list them), the one property, the integer constants and the frame
// signals, with the adapters for what scripts cannot hold directly.

#include "servers/redoru_rezize.h"

#include "core/object/class_db.h"
#include "core/variant/dictionary.h"

// Flattens the usage list into an Array with one Dictionary per texture, in the list's order,
// because TextureInfo is a plain C++ struct that a Variant cannot hold. The string keys are what
// scripts read, so renaming one breaks callers without a compile error. With no textures the list
// stays empty and so does the Array.
Array RedoruRezize::_texture_debug_usage_bind() {
	List<TextureInfo> list;
	texture_debug_usage(&list);
	Array arr;
	// front() is null for an empty list, so the loop body is then skipped.
	for (const List<TextureInfo>::Element *E = list.front(); E; E = E->next()) {
		const TextureInfo &info = E->get();
		// The Dictionary has to be created anew on each pass. Dictionaries are shared by
		// reference, so one declared outside the loop would make every Array entry show the values
		// of the last texture.
		Dictionary dict;
		dict["texture"] = info.texture;
		dict["width"] = info.width;
		dict["height"] = info.height;
		dict["depth"] = info.depth;
		// The enum is stored as a plain integer, since Variant has no type for a C++ enum.
		dict["format"] = int(info.format);
		dict["bytes"] = info.bytes;
		dict["path"] = info.path;
		arr.push_back(dict);
	}
	return arr;
}

// The server fills a List of PropertyInfo, which has no Variant form, and convert_property_list()
// turns each entry into a Dictionary. The list lives only for this call, so the script receives a
// snapshot that does not follow later changes to the shader.
Array RedoruRezize::_shader_get_param_list_bind(RID p_shader) const {
	List<PropertyInfo> list;
	shader_get_param_list(p_shader, &list);
	return convert_property_list(&list);
}

// Copies the boxes into an untyped Array, as there is no packed array type for AABB. Order is
// kept, so the script's index i is the index i of the server's Vector: three boxes give elements
// 0, 1 and 2, and an empty Vector gives an empty Array.
Array RedoruRezize::_mesh_surface_get_skeleton_aabb_bind(RID p_mesh, int p_surface) const {
	const Vector<AABB> boxes = mesh_surface_get_skeleton_aabb(p_mesh, p_surface);
	Array arr;
	for (int i = 0; i < boxes.size(); i++) {
		arr.push_back(boxes[i]);
	}
	return arr;
}

// Shared last step of the three cull adapters below: turns object ids into script integers, one
// for one and in the same order. Scripts get numbers and not objects, so holding the result keeps
// nothing alive; instance_from_id() leads from a number back to its object.
static Array to_array(const Vector<ObjectID> &p_ids) {
	Array arr;
	// The size is set up front because the loop assigns by index, and assigning to an element of a
	// still empty Array would be out of range.
	arr.resize(p_ids.size());
	for (int i = 0; i < p_ids.size(); i++) {
		// A script integer is a signed 64-bit value, so the cast states the exact type Variant
		// stores and keeps the full width of the id. An id of 1234 arrives as the integer 1234; a
		// narrower cast could make two ids look the same.
		arr[i] = int64_t(p_ids[i]);
	}
	return arr;
}

// Needed only for the return type: the arguments pass through untouched, and to_array() converts
// the Vector of ids. The default for p_scenario is not declared here but at the bind_method()
// call, so it applies to script calls.
Array RedoruRezize::_instances_cull_aabb_bind(const AABB &p_aabb, RID p_scenario) const {
	return to_array(instances_cull_aabb(p_aabb, p_scenario));
}

// Same shape as the box query above, with both end points handed on as given; nothing is
// normalized or reordered here.
Array RedoruRezize::_instances_cull_ray_bind(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) const {
	return to_array(instances_cull_ray(p_from, p_to, p_scenario));
}

// The only cull adapter that also has to convert its input. Scripts pass the volume as an untyped
// Array, which is rebuilt as a Vector of Plane before the query runs. An empty Array passes the
// loop untouched, and the query is then made with no planes at all.
Array RedoruRezize::_instances_cull_convex_bind(const Array &p_convex, RID p_scenario) const {
	Vector<Plane> planes;
	for (int i = 0; i < p_convex.size(); ++i) {
		Variant v = p_convex[i];
		// One element of the wrong type rejects the whole call with an error message and an empty
		// Array. For [Plane, Plane, Vector3] the loop stops at i = 2 and the query is never made.
		// Without the check, the conversion below would quietly turn the Vector3 into a default
		// Plane and the query would use a volume nobody asked for. The empty result looks the same
		// as a query that found nothing, so only the message tells the two apart.
		ERR_FAIL_COND_V(v.get_type() != Variant::PLANE, Array());
		// The Variant converts implicitly to Plane here, which relies on the type check just
		// above.
		planes.push_back(v);
	}
	return to_array(instances_cull_convex(planes, p_scenario));
}

// One method bound under the operation's own name.
#define BIND(m_name, ...) ClassDB::bind_method(#m_name, &RedoruRezize::m_name, ##__VA_ARGS__)

// Registers the class with ClassDB; it works on no instance and leaves its whole result in the
// class registry. BIND makes the script name from the C++ identifier, so renaming a method bound
// that way also renames it for scripts. Values after the name are defaults for the last
// parameters, matched from the right. The macro's ## drops the comma when there are none. Taking a
// method's address this way also needs the name to be free of overloads, or the pointer is
// ambiguous.
void RedoruRezize::_bind_methods() {
	// Two script names reach the same C++ method: force_sync here and sync two lines below. A
	// change to sync() therefore shows under both.
	ClassDB::bind_method("force_sync", &RedoruRezize::sync);
	// force_draw and draw share one adapter, and their defaults are written out twice. The two
	// lists have to be changed together, or the names would start to behave differently when
	// called without arguments.
	ClassDB::bind_method("force_draw", &RedoruRezize::_force_draw, true, 0.0);
	BIND(sync);
	ClassDB::bind_method("draw", &RedoruRezize::_force_draw, true, 0.0);

	BIND(texture_create);
	// Bound by hand because the target is an adapter whose C++ name differs from the script name,
	// which BIND cannot express. The same holds for the other direct bind_method() calls that
	// point at a _bind method.
	ClassDB::bind_method("texture_create_from_image", &RedoruRezize::_texture_create_from_image_bind, TEXTURE_FLAGS_DEFAULT);
	BIND(texture_allocate, TEXTURE_FLAGS_DEFAULT);
	// The value fills only the last parameter, for this call and the next two. All parameters
	// before it stay required for scripts.
	BIND(texture_set_data, 0);
	BIND(texture_set_data_partial, 0);
	BIND(texture_get_data, 0);
	BIND(texture_set_flags);
	BIND(texture_get_flags);
	BIND(texture_get_format);
	BIND(texture_get_type);
	BIND(texture_get_texid);
	BIND(texture_get_width);
	BIND(texture_get_height);
	BIND(texture_get_depth);
	BIND(texture_set_size_override);
	BIND(texture_set_path);
	BIND(texture_get_path);
	BIND(texture_set_shrink_all_x2_on_set_data);
	BIND(texture_bind);
	// Scripts call this without arguments and get the Array as a return value, while the C++
	// operation fills a list passed by pointer.
	ClassDB::bind_method("texture_debug_usage", &RedoruRezize::_texture_debug_usage_bind);
	BIND(textures_keep_original);

	BIND(sky_create);
	BIND(sky_set_texture);

	BIND(shader_create);
	BIND(shader_set_code);
	BIND(shader_get_code);
	ClassDB::bind_method("shader_get_param_list", &RedoruRezize::_shader_get_param_list_bind);
	BIND(shader_set_default_texture_param);
	BIND(shader_get_default_texture_param);

	BIND(material_create);
	BIND(material_set_shader);
	BIND(material_get_shader);
	BIND(material_set_param);
	BIND(material_get_param);
	BIND(material_get_param_default);
	BIND(material_set_render_priority);
	BIND(material_set_line_width);
	BIND(material_set_next_pass);

	BIND(mesh_create);
	BIND(mesh_surface_get_format_offset);
	BIND(mesh_surface_get_format_stride);
	// Two defaults fill the last two parameters in this order. Arguments are positional, so a
	// script that wants other compression flags must also pass the Array before them, even when it
	// is empty.
	BIND(mesh_add_surface_from_arrays, Array(), ARRAY_COMPRESS_DEFAULT);
	BIND(mesh_set_blend_shape_count);
	BIND(mesh_get_blend_shape_count);
	BIND(mesh_set_blend_shape_mode);
	BIND(mesh_get_blend_shape_mode);
	BIND(mesh_surface_update_region);
	BIND(mesh_surface_set_material);
	BIND(mesh_surface_get_material);
	BIND(mesh_surface_get_array_len);
	BIND(mesh_surface_get_array_index_len);
	BIND(mesh_surface_get_array);
	BIND(mesh_surface_get_index_array);
	BIND(mesh_surface_get_arrays);
	BIND(mesh_surface_get_blend_shape_arrays);
	BIND(mesh_surface_get_format);
	BIND(mesh_surface_get_primitive_type);
	BIND(mesh_surface_get_aabb);
	ClassDB::bind_method("mesh_surface_get_skeleton_aabb", &RedoruRezize::_mesh_surface_get_skeleton_aabb_bind);
	BIND(mesh_remove_surface);
	BIND(mesh_get_surface_count);
	BIND(mesh_set_custom_aabb);
	BIND(mesh_get_custom_aabb);
	BIND(mesh_clear);

	BIND(multimesh_create);
	// Leaving out the last argument means no custom data. The constant is also exposed further
	// down, so a script can name the default explicitly.
	BIND(multimesh_allocate, MULTIMESH_CUSTOM_DATA_NONE);
	BIND(multimesh_get_instance_count);
	BIND(multimesh_set_mesh);
	BIND(multimesh_instance_set_transform);
	BIND(multimesh_instance_set_transform_2d);
	BIND(multimesh_instance_set_color);
	BIND(multimesh_instance_set_custom_data);
	BIND(multimesh_get_mesh);
	BIND(multimesh_get_aabb);
	BIND(multimesh_instance_get_transform);
	BIND(multimesh_instance_get_transform_2d);
	BIND(multimesh_instance_get_color);
	BIND(multimesh_instance_get_custom_data);
	BIND(multimesh_set_visible_instances);
	BIND(multimesh_get_visible_instances);
	BIND(multimesh_set_as_bulk_array);

	BIND(immediate_create);
	// RID() is the null handle, so a script that leaves the argument out passes no resource at
	// all.
	BIND(immediate_begin, RID());
	BIND(immediate_vertex);
	BIND(immediate_vertex_2d);
	BIND(immediate_normal);
	BIND(immediate_tangent);
	BIND(immediate_color);
	BIND(immediate_uv);
	BIND(immediate_uv2);
	BIND(immediate_end);
	BIND(immediate_clear);
	BIND(immediate_set_material);
	BIND(immediate_get_material);

	BIND(skeleton_create);
	BIND(skeleton_allocate, false);
	BIND(skeleton_get_bone_count);
	BIND(skeleton_bone_set_transform);
	BIND(skeleton_bone_get_transform);
	BIND(skeleton_bone_set_transform_2d);
	BIND(skeleton_bone_get_transform_2d);

	BIND(directional_light_create);
	BIND(omni_light_create);
	BIND(spot_light_create);
	BIND(light_set_color);
	BIND(light_set_param);
	BIND(light_set_shadow);
	BIND(light_set_shadow_color);
	BIND(light_set_projector);
	BIND(light_set_negative);
	BIND(light_set_cull_mask);
	BIND(light_set_reverse_cull_face_mode);
	BIND(light_set_use_gi);
	BIND(light_set_bake_mode);
	BIND(light_omni_set_shadow_mode);
	BIND(light_omni_set_shadow_detail);
	BIND(light_directional_set_shadow_mode);
	BIND(light_directional_set_blend_splits);
	BIND(light_directional_set_shadow_depth_range_mode);

	BIND(reflection_probe_create);
	BIND(reflection_probe_set_update_mode);
	BIND(reflection_probe_set_intensity);
	BIND(reflection_probe_set_interior_ambient);
	BIND(reflection_probe_set_interior_ambient_energy);
	BIND(reflection_probe_set_interior_ambient_probe_contribution);
	BIND(reflection_probe_set_max_distance);
	BIND(reflection_probe_set_extents);
	BIND(reflection_probe_set_origin_offset);
	BIND(reflection_probe_set_as_interior);
	BIND(reflection_probe_set_enable_box_projection);
	BIND(reflection_probe_set_enable_shadows);
	BIND(reflection_probe_set_cull_mask);

	BIND(gi_probe_create);
	BIND(gi_probe_set_bounds);
	BIND(gi_probe_get_bounds);
	BIND(gi_probe_set_cell_size);
	BIND(gi_probe_get_cell_size);
	BIND(gi_probe_set_to_cell_xform);
	BIND(gi_probe_get_to_cell_xform);
	BIND(gi_probe_set_dynamic_data);
	BIND(gi_probe_get_dynamic_data);
	BIND(gi_probe_set_dynamic_range);
	BIND(gi_probe_get_dynamic_range);
	BIND(gi_probe_set_energy);
	BIND(gi_probe_get_energy);
	BIND(gi_probe_set_bias);
	BIND(gi_probe_get_bias);
	BIND(gi_probe_set_normal_bias);
	BIND(gi_probe_get_normal_bias);
	BIND(gi_probe_set_propagation);
	BIND(gi_probe_get_propagation);
	BIND(gi_probe_set_interior);
	BIND(gi_probe_is_interior);
	BIND(gi_probe_set_compress);
	BIND(gi_probe_is_compressed);

	BIND(lightmap_capture_create);
	BIND(lightmap_capture_set_bounds);
	BIND(lightmap_capture_get_bounds);
	BIND(lightmap_capture_set_octree);
	BIND(lightmap_capture_set_octree_cell_transform);
	BIND(lightmap_capture_get_octree_cell_transform);
	BIND(lightmap_capture_set_octree_cell_subdiv);
	BIND(lightmap_capture_get_octree_cell_subdiv);
	BIND(lightmap_capture_get_octree);
	BIND(lightmap_capture_set_energy);
	BIND(lightmap_capture_get_energy);

	BIND(particles_create);
	BIND(particles_set_emitting);
	BIND(particles_get_emitting);
	BIND(particles_set_amount);
	BIND(particles_set_lifetime);
	BIND(particles_set_one_shot);
	BIND(particles_set_pre_process_time);
	BIND(particles_set_explosiveness_ratio);
	BIND(particles_set_randomness_ratio);
	BIND(particles_set_custom_aabb);
	BIND(particles_set_speed_scale);
	BIND(particles_set_use_local_coordinates);
	BIND(particles_set_process_material);
	BIND(particles_set_fixed_fps);
	BIND(particles_set_fractional_delta);
	BIND(particles_is_inactive);
	BIND(particles_request_process);
	BIND(particles_restart);
	BIND(particles_set_draw_order);
	BIND(particles_set_draw_passes);
	BIND(particles_set_draw_pass_mesh);
	BIND(particles_get_current_aabb);
	BIND(particles_set_emission_transform);

	BIND(camera_create);
	BIND(camera_set_perspective);
	BIND(camera_set_orthogonal);
	BIND(camera_set_frustum);
	BIND(camera_set_transform);
	BIND(camera_set_cull_mask);
	BIND(camera_set_environment);
	BIND(camera_set_use_vertical_aspect);

	BIND(viewport_create);
	BIND(viewport_set_use_arvr);
	BIND(viewport_set_size);
	BIND(viewport_set_active);
	BIND(viewport_set_parent_viewport);
	// A script may give just the required arguments, the rectangle too, or both; it cannot give
	// the last value without the rectangle. An omitted rectangle arrives as an empty Rect2 with
	// zero position and size.
	BIND(viewport_attach_to_screen, Rect2(), 0);
	BIND(viewport_set_render_direct_to_screen);
	BIND(viewport_detach);
	BIND(viewport_set_update_mode);
	BIND(viewport_set_vflip);
	BIND(viewport_set_clear_mode);
	BIND(viewport_get_texture);
	BIND(viewport_set_hide_scenario);
	BIND(viewport_set_hide_canvas);
	BIND(viewport_set_disable_environment);
	BIND(viewport_set_disable_3d);
	BIND(viewport_attach_camera);
	BIND(viewport_set_scenario);
	BIND(viewport_attach_canvas);
	BIND(viewport_remove_canvas);
	BIND(viewport_set_canvas_transform);
	BIND(viewport_set_transparent_background);
	BIND(viewport_set_global_canvas_transform);
	BIND(viewport_set_canvas_stacking);
	BIND(viewport_set_shadow_atlas_size);
	BIND(viewport_set_shadow_atlas_quadrant_subdivision);
	BIND(viewport_set_msaa);
	BIND(viewport_set_use_fxaa);
	BIND(viewport_set_hdr);
	BIND(viewport_set_usage);
	BIND(viewport_get_render_info);
	BIND(viewport_set_debug_draw);

	BIND(environment_create);
	BIND(environment_set_background);
	BIND(environment_set_sky);
	BIND(environment_set_sky_custom_fov);
	BIND(environment_set_sky_orientation);
	BIND(environment_set_bg_color);
	BIND(environment_set_bg_energy);
	BIND(environment_set_canvas_max_layer);
	// The defaults line up with the end of the parameter list: 1.0 goes to the second to last
	// parameter and 0.0 to the last. Adding a parameter at the end of the C++ method would shift
	// both by one place unless a default is added here too.
	BIND(environment_set_ambient_light, 1.0, 0.0);
	BIND(environment_set_dof_blur_near);
	BIND(environment_set_dof_blur_far);
	BIND(environment_set_glow);
	BIND(environment_set_tonemap);
	BIND(environment_set_adjustment);
	BIND(environment_set_ssr);
	BIND(environment_set_ssao);
	BIND(environment_set_fog);
	BIND(environment_set_fog_depth);
	BIND(environment_set_fog_height);

	BIND(scenario_create);
	BIND(scenario_set_debug);
	BIND(scenario_set_environment);
	BIND(scenario_set_reflection_atlas_size);
	BIND(scenario_set_fallback_environment);

	BIND(instance_create2);
	BIND(instance_create);
	BIND(instance_set_base);
	BIND(instance_set_scenario);
	BIND(instance_set_layer_mask);
	BIND(instance_set_transform);
	BIND(instance_attach_object_instance_id);
	BIND(instance_set_blend_shape_weight);
	BIND(instance_set_surface_material);
	BIND(instance_set_visible);
	BIND(instance_set_use_lightmap);
	BIND(instance_set_custom_aabb);
	BIND(instance_attach_skeleton);
	BIND(instance_set_exterior);
	BIND(instance_set_extra_visibility_margin);
	BIND(instance_geometry_set_flag);
	BIND(instance_geometry_set_cast_shadows_setting);
	BIND(instance_geometry_set_material_override);
	BIND(instance_geometry_set_draw_range);
	BIND(instance_geometry_set_as_instance_lod);
	// The three cull queries go through the adapters above, since a Vector of ids cannot be
	// returned to scripts directly. An omitted scenario becomes a null RID, which the adapters
	// forward without checking it.
	ClassDB::bind_method("instances_cull_aabb", &RedoruRezize::_instances_cull_aabb_bind, RID());
	ClassDB::bind_method("instances_cull_ray", &RedoruRezize::_instances_cull_ray_bind, RID());
	ClassDB::bind_method("instances_cull_convex", &RedoruRezize::_instances_cull_convex_bind, RID());

	BIND(canvas_create);
	BIND(canvas_set_item_mirroring);
	BIND(canvas_set_modulate);

	BIND(canvas_item_create);
	BIND(canvas_item_set_parent);
	BIND(canvas_item_set_visible);
	BIND(canvas_item_set_light_mask);
	BIND(canvas_item_set_transform);
	BIND(canvas_item_set_clip);
	BIND(canvas_item_set_distance_field_mode);
	BIND(canvas_item_set_custom_rect, Rect2());
	BIND(canvas_item_set_modulate);
	BIND(canvas_item_set_self_modulate);
	BIND(canvas_item_set_draw_behind_parent);
	BIND(canvas_item_add_line, 1.0, false);
	BIND(canvas_item_add_polyline, 1.0, false);
	BIND(canvas_item_add_rect);
	BIND(canvas_item_add_circle);
	// Color(1, 1, 1) is opaque white, as the three-component constructor sets alpha to 1. Used as
	// a multiplier it leaves the texture's colors unchanged, so omitting it means no tint.
	BIND(canvas_item_add_texture_rect, false, Color(1, 1, 1), false, RID());
	// The defaults are not in the same places as in the call above: here the color is the first
	// optional argument, while there a boolean comes before it. Optional arguments copied from one
	// call to the other would land on the wrong parameters.
	BIND(canvas_item_add_texture_rect_region, Color(1, 1, 1), false, RID(), true);
	// The stretch mode is given twice because two separate parameters take it.
	BIND(canvas_item_add_nine_patch, NINE_PATCH_STRETCH, NINE_PATCH_STRETCH, true, Color(1, 1, 1), RID());
	BIND(canvas_item_add_primitive, 1.0, RID());
	BIND(canvas_item_add_polygon, PoolVector<Vector2>(), RID(), RID(), false);
	// Eight trailing defaults. The empty pools carry their element types, so an omitted argument
	// reaches the method as an empty array of the matching kind and not as a null Variant. Their
	// order has to follow the C++ parameter list exactly; to set the last flag, a script must
	// spell out the seven values before it.
	BIND(canvas_item_add_triangle_array, PoolVector<Vector2>(), PoolVector<int>(), PoolVector<real_t>(), RID(), -1, RID(), false, false);
	BIND(canvas_item_add_mesh, Transform2D(), Color(1, 1, 1), RID(), RID());
	BIND(canvas_item_add_multimesh, RID());
	BIND(canvas_item_add_particles);
	BIND(canvas_item_add_set_transform);
	BIND(canvas_item_add_clip_ignore);
	BIND(canvas_item_set_sort_children_by_y);
	BIND(canvas_item_set_z_index);
	BIND(canvas_item_set_z_as_relative_to_parent);
	BIND(canvas_item_set_copy_to_backbuffer);
	BIND(canvas_item_clear);
	BIND(canvas_item_set_draw_index);
	BIND(canvas_item_set_material);
	BIND(canvas_item_set_use_parent_material);

	BIND(canvas_light_create);
	BIND(canvas_light_attach_to_canvas);
	BIND(canvas_light_set_enabled);
	BIND(canvas_light_set_scale);
	BIND(canvas_light_set_transform);
	BIND(canvas_light_set_texture);
	BIND(canvas_light_set_texture_offset);
	BIND(canvas_light_set_color);
	BIND(canvas_light_set_height);
	BIND(canvas_light_set_energy);
	BIND(canvas_light_set_z_range);
	BIND(canvas_light_set_layer_range);
	BIND(canvas_light_set_item_cull_mask);
	BIND(canvas_light_set_item_shadow_cull_mask);
	BIND(canvas_light_set_mode);
	BIND(canvas_light_set_shadow_enabled);
	BIND(canvas_light_set_shadow_buffer_size);
	BIND(canvas_light_set_shadow_gradient_length);
	BIND(canvas_light_set_shadow_filter);
	BIND(canvas_light_set_shadow_color);
	BIND(canvas_light_set_shadow_smooth);

	BIND(canvas_light_occluder_create);
	BIND(canvas_light_occluder_attach_to_canvas);
	BIND(canvas_light_occluder_set_enabled);
	BIND(canvas_light_occluder_set_polygon);
	BIND(canvas_light_occluder_set_transform);
	BIND(canvas_light_occluder_set_light_mask);

	BIND(canvas_occluder_polygon_create);
	BIND(canvas_occluder_polygon_set_shape);
	BIND(canvas_occluder_polygon_set_shape_as_lines);
	BIND(canvas_occluder_polygon_set_cull_mode);

	BIND(black_bars_set_margins);
	BIND(black_bars_set_images);

	// Bound by hand under a different name because scripts already have free() on every Object,
	// where it deletes the object itself. Here the call releases a resource identified by its RID,
	// so the two must stay distinct.
	ClassDB::bind_method("free_rid", &RedoruRezize::free);

	BIND(request_frame_drawn_callback);
	BIND(has_changed);
	BIND(init);
	BIND(finish);
	BIND(get_render_info);
	BIND(get_video_adapter_name);
	BIND(get_video_adapter_vendor);

	BIND(make_sphere_mesh);
	BIND(get_test_cube);
	BIND(get_test_texture);
	BIND(get_white_texture);

	BIND(set_boot_image, true);
	BIND(set_default_clear_color);
	BIND(set_shader_time_scale);

	BIND(has_feature);
	BIND(has_os_feature);
	BIND(set_debug_generate_wireframes);

	// This pair doubles as the getter and setter of the property below, so both must remain bound
	// under exactly these names.
	BIND(is_render_loop_enabled);
	BIND(set_render_loop_enabled);

	// The setter's name comes first and the getter's second. They are strings resolved through
	// ClassDB when the property is added, so both bindings have to come earlier in this method,
	// and a misspelled name is not caught by the compiler.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "render_loop_enabled"), "set_render_loop_enabled", "is_render_loop_enabled");

	// BIND_CONSTANT uses the identifier both as the script name and as the source of the value, so
	// renaming an enumerator renames it for scripts. The values are registered as plain integers
	// of the class, without a link to the C++ enum they come from. A new enumerator stays
	// invisible to scripts until it gets its own line here.
	BIND_CONSTANT(NO_INDEX_ARRAY);
	BIND_CONSTANT(ARRAY_WEIGHTS_SIZE);
	BIND_CONSTANT(CANVAS_ITEM_Z_MIN);
	BIND_CONSTANT(CANVAS_ITEM_Z_MAX);
	BIND_CONSTANT(MAX_GLOW_LEVELS);
	BIND_CONSTANT(MAX_CURSORS);
	BIND_CONSTANT(MATERIAL_RENDER_PRIORITY_MIN);
	BIND_CONSTANT(MATERIAL_RENDER_PRIORITY_MAX);

	BIND_CONSTANT(CUBEMAP_LEFT);
	BIND_CONSTANT(CUBEMAP_RIGHT);
	BIND_CONSTANT(CUBEMAP_BOTTOM);
	BIND_CONSTANT(CUBEMAP_TOP);
	BIND_CONSTANT(CUBEMAP_FRONT);
	BIND_CONSTANT(CUBEMAP_BACK);

	BIND_CONSTANT(TEXTURE_TYPE_2D);
	BIND_CONSTANT(TEXTURE_TYPE_CUBEMAP);
	BIND_CONSTANT(TEXTURE_TYPE_2D_ARRAY);
	BIND_CONSTANT(TEXTURE_TYPE_3D);

	BIND_CONSTANT(TEXTURE_FLAG_MIPMAPS);
	BIND_CONSTANT(TEXTURE_FLAG_REPEAT);
	BIND_CONSTANT(TEXTURE_FLAG_FILTER);
	BIND_CONSTANT(TEXTURE_FLAG_ANISOTROPIC_FILTER);
	BIND_CONSTANT(TEXTURE_FLAG_CONVERT_TO_LINEAR);
	BIND_CONSTANT(TEXTURE_FLAG_MIRRORED_REPEAT);
	BIND_CONSTANT(TEXTURE_FLAG_USED_FOR_STREAMING);
	// The value texture_create_from_image and texture_allocate use when a script omits the flags.
	// Exposing it lets a script begin with the default and add or remove single flags.
	BIND_CONSTANT(TEXTURE_FLAGS_DEFAULT);

	BIND_CONSTANT(SHADER_SPATIAL);
	BIND_CONSTANT(SHADER_CANVAS_ITEM);
	BIND_CONSTANT(SHADER_PARTICLES);
	BIND_CONSTANT(SHADER_MAX);

	BIND_CONSTANT(ARRAY_VERTEX);
	BIND_CONSTANT(ARRAY_NORMAL);
	BIND_CONSTANT(ARRAY_TANGENT);
	BIND_CONSTANT(ARRAY_COLOR);
	BIND_CONSTANT(ARRAY_TEX_UV);
	BIND_CONSTANT(ARRAY_TEX_UV2);
	BIND_CONSTANT(ARRAY_BONES);
	BIND_CONSTANT(ARRAY_WEIGHTS);
	BIND_CONSTANT(ARRAY_INDEX);
	BIND_CONSTANT(ARRAY_MAX);

	BIND_CONSTANT(ARRAY_FORMAT_VERTEX);
	BIND_CONSTANT(ARRAY_FORMAT_NORMAL);
	BIND_CONSTANT(ARRAY_FORMAT_TANGENT);
	BIND_CONSTANT(ARRAY_FORMAT_COLOR);
	BIND_CONSTANT(ARRAY_FORMAT_TEX_UV);
	BIND_CONSTANT(ARRAY_FORMAT_TEX_UV2);
	BIND_CONSTANT(ARRAY_FORMAT_BONES);
	BIND_CONSTANT(ARRAY_FORMAT_WEIGHTS);
	BIND_CONSTANT(ARRAY_FORMAT_INDEX);
	BIND_CONSTANT(ARRAY_COMPRESS_VERTEX);
	BIND_CONSTANT(ARRAY_COMPRESS_NORMAL);
	BIND_CONSTANT(ARRAY_COMPRESS_TANGENT);
	BIND_CONSTANT(ARRAY_COMPRESS_COLOR);
	BIND_CONSTANT(ARRAY_COMPRESS_TEX_UV);
	BIND_CONSTANT(ARRAY_COMPRESS_TEX_UV2);
	BIND_CONSTANT(ARRAY_COMPRESS_BONES);
	BIND_CONSTANT(ARRAY_COMPRESS_WEIGHTS);
	BIND_CONSTANT(ARRAY_COMPRESS_INDEX);
	BIND_CONSTANT(ARRAY_FLAG_USE_2D_VERTICES);
	BIND_CONSTANT(ARRAY_FLAG_USE_16_BIT_BONES);
	// The same value that mesh_add_surface_from_arrays takes as its last default, so passing it
	// explicitly equals leaving it out.
	BIND_CONSTANT(ARRAY_COMPRESS_DEFAULT);

	BIND_CONSTANT(PRIMITIVE_POINTS);
	BIND_CONSTANT(PRIMITIVE_LINES);
	BIND_CONSTANT(PRIMITIVE_LINE_STRIP);
	BIND_CONSTANT(PRIMITIVE_LINE_LOOP);
	BIND_CONSTANT(PRIMITIVE_TRIANGLES);
	BIND_CONSTANT(PRIMITIVE_TRIANGLE_STRIP);
	BIND_CONSTANT(PRIMITIVE_TRIANGLE_FAN);
	BIND_CONSTANT(PRIMITIVE_MAX);

	BIND_CONSTANT(BLEND_SHAPE_MODE_NORMALIZED);
	BIND_CONSTANT(BLEND_SHAPE_MODE_RELATIVE);

	BIND_CONSTANT(LIGHT_DIRECTIONAL);
	BIND_CONSTANT(LIGHT_OMNI);
	BIND_CONSTANT(LIGHT_SPOT);

	BIND_CONSTANT(LIGHT_PARAM_ENERGY);
	BIND_CONSTANT(LIGHT_PARAM_SPECULAR);
	BIND_CONSTANT(LIGHT_PARAM_RANGE);
	BIND_CONSTANT(LIGHT_PARAM_ATTENUATION);
	BIND_CONSTANT(LIGHT_PARAM_SPOT_ANGLE);
	BIND_CONSTANT(LIGHT_PARAM_SPOT_ATTENUATION);
	BIND_CONSTANT(LIGHT_PARAM_CONTACT_SHADOW_SIZE);
	BIND_CONSTANT(LIGHT_PARAM_SHADOW_MAX_DISTANCE);
	BIND_CONSTANT(LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET);
	BIND_CONSTANT(LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET);
	BIND_CONSTANT(LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET);
	BIND_CONSTANT(LIGHT_PARAM_SHADOW_NORMAL_BIAS);
	BIND_CONSTANT(LIGHT_PARAM_SHADOW_BIAS);
	BIND_CONSTANT(LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE);
	BIND_CONSTANT(LIGHT_PARAM_MAX);

	BIND_CONSTANT(LIGHT_BAKE_DISABLED);
	BIND_CONSTANT(LIGHT_BAKE_INDIRECT);
	BIND_CONSTANT(LIGHT_BAKE_ALL);

	// Two groups stand together here, the shadow modes and the shadow details, each with its own
	// setter among the light_omni methods. As scripts see only integers, nothing in the names'
	// registration stops one from being passed for the other.
	BIND_CONSTANT(LIGHT_OMNI_SHADOW_DUAL_PARABOLOID);
	BIND_CONSTANT(LIGHT_OMNI_SHADOW_CUBE);
	BIND_CONSTANT(LIGHT_OMNI_SHADOW_DETAIL_VERTICAL);
	BIND_CONSTANT(LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL);

	// Again two groups: the first three go with light_directional_set_shadow_mode, the last two
	// with light_directional_set_shadow_depth_range_mode.
	BIND_CONSTANT(LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	BIND_CONSTANT(LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS);
	BIND_CONSTANT(LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS);
	BIND_CONSTANT(LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE);
	BIND_CONSTANT(LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED);

	BIND_CONSTANT(VIEWPORT_UPDATE_DISABLED);
	BIND_CONSTANT(VIEWPORT_UPDATE_ONCE);
	BIND_CONSTANT(VIEWPORT_UPDATE_WHEN_VISIBLE);
	BIND_CONSTANT(VIEWPORT_UPDATE_ALWAYS);

	BIND_CONSTANT(VIEWPORT_CLEAR_ALWAYS);
	BIND_CONSTANT(VIEWPORT_CLEAR_NEVER);
	BIND_CONSTANT(VIEWPORT_CLEAR_ONLY_NEXT_FRAME);

	BIND_CONSTANT(VIEWPORT_MSAA_DISABLED);
	BIND_CONSTANT(VIEWPORT_MSAA_2X);
	BIND_CONSTANT(VIEWPORT_MSAA_4X);
	BIND_CONSTANT(VIEWPORT_MSAA_8X);
	BIND_CONSTANT(VIEWPORT_MSAA_16X);
	BIND_CONSTANT(VIEWPORT_MSAA_EXT_2X);
	BIND_CONSTANT(VIEWPORT_MSAA_EXT_4X);

	BIND_CONSTANT(VIEWPORT_USAGE_2D);
	BIND_CONSTANT(VIEWPORT_USAGE_2D_NO_SAMPLING);
	BIND_CONSTANT(VIEWPORT_USAGE_3D);
	BIND_CONSTANT(VIEWPORT_USAGE_3D_NO_EFFECTS);

	// These select a counter for viewport_get_render_info. The INFO_ constants further down have
	// matching endings but belong to get_render_info, and the two sets should not be swapped: they
	// are separate enumerators, and only the INFO_ set has entries for memory use.
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_OBJECTS_IN_FRAME);
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_VERTICES_IN_FRAME);
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_MATERIAL_CHANGES_IN_FRAME);
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_SHADER_CHANGES_IN_FRAME);
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_SURFACE_CHANGES_IN_FRAME);
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_DRAW_CALLS_IN_FRAME);
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_2D_ITEMS_IN_FRAME);
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_2D_DRAW_CALLS_IN_FRAME);
	BIND_CONSTANT(VIEWPORT_RENDER_INFO_MAX);

	BIND_CONSTANT(VIEWPORT_DEBUG_DRAW_DISABLED);
	BIND_CONSTANT(VIEWPORT_DEBUG_DRAW_UNSHADED);
	BIND_CONSTANT(VIEWPORT_DEBUG_DRAW_OVERDRAW);
	BIND_CONSTANT(VIEWPORT_DEBUG_DRAW_WIREFRAME);

	BIND_CONSTANT(SCENARIO_DEBUG_DISABLED);
	BIND_CONSTANT(SCENARIO_DEBUG_WIREFRAME);
	BIND_CONSTANT(SCENARIO_DEBUG_OVERDRAW);
	BIND_CONSTANT(SCENARIO_DEBUG_SHADELESS);

	BIND_CONSTANT(INSTANCE_NONE);
	BIND_CONSTANT(INSTANCE_MESH);
	BIND_CONSTANT(INSTANCE_MULTIMESH);
	BIND_CONSTANT(INSTANCE_IMMEDIATE);
	BIND_CONSTANT(INSTANCE_PARTICLES);
	BIND_CONSTANT(INSTANCE_LIGHT);
	BIND_CONSTANT(INSTANCE_REFLECTION_PROBE);
	BIND_CONSTANT(INSTANCE_GI_PROBE);
	BIND_CONSTANT(INSTANCE_LIGHTMAP_CAPTURE);
	BIND_CONSTANT(INSTANCE_MAX);
	BIND_CONSTANT(INSTANCE_GEOMETRY_MASK);

	BIND_CONSTANT(INSTANCE_FLAG_USE_BAKED_LIGHT);
	BIND_CONSTANT(INSTANCE_FLAG_DRAW_NEXT_FRAME_IF_VISIBLE);
	BIND_CONSTANT(INSTANCE_FLAG_MAX);

	BIND_CONSTANT(SHADOW_CASTING_SETTING_OFF);
	BIND_CONSTANT(SHADOW_CASTING_SETTING_ON);
	BIND_CONSTANT(SHADOW_CASTING_SETTING_DOUBLE_SIDED);
	BIND_CONSTANT(SHADOW_CASTING_SETTING_SHADOWS_ONLY);

	// Stretch is the mode canvas_item_add_nine_patch uses for both of its mode arguments when a
	// script gives none.
	BIND_CONSTANT(NINE_PATCH_STRETCH);
	BIND_CONSTANT(NINE_PATCH_TILE);
	BIND_CONSTANT(NINE_PATCH_TILE_FIT);

	BIND_CONSTANT(CANVAS_LIGHT_MODE_ADD);
	BIND_CONSTANT(CANVAS_LIGHT_MODE_SUB);
	BIND_CONSTANT(CANVAS_LIGHT_MODE_MIX);
	BIND_CONSTANT(CANVAS_LIGHT_MODE_MASK);

	BIND_CONSTANT(CANVAS_LIGHT_FILTER_NONE);
	BIND_CONSTANT(CANVAS_LIGHT_FILTER_PCF3);
	BIND_CONSTANT(CANVAS_LIGHT_FILTER_PCF5);
	BIND_CONSTANT(CANVAS_LIGHT_FILTER_PCF7);
	BIND_CONSTANT(CANVAS_LIGHT_FILTER_PCF9);
	BIND_CONSTANT(CANVAS_LIGHT_FILTER_PCF13);

	BIND_CONSTANT(CANVAS_OCCLUDER_POLYGON_CULL_DISABLED);
	BIND_CONSTANT(CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	BIND_CONSTANT(CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE);

	BIND_CONSTANT(INFO_OBJECTS_IN_FRAME);
	BIND_CONSTANT(INFO_VERTICES_IN_FRAME);
	BIND_CONSTANT(INFO_MATERIAL_CHANGES_IN_FRAME);
	BIND_CONSTANT(INFO_SHADER_CHANGES_IN_FRAME);
	BIND_CONSTANT(INFO_SURFACE_CHANGES_IN_FRAME);
	BIND_CONSTANT(INFO_DRAW_CALLS_IN_FRAME);
	BIND_CONSTANT(INFO_2D_ITEMS_IN_FRAME);
	BIND_CONSTANT(INFO_2D_DRAW_CALLS_IN_FRAME);
	BIND_CONSTANT(INFO_USAGE_VIDEO_MEM_TOTAL);
	BIND_CONSTANT(INFO_VIDEO_MEM_USED);
	BIND_CONSTANT(INFO_TEXTURE_MEM_USED);
	BIND_CONSTANT(INFO_VERTEX_MEM_USED);

	BIND_CONSTANT(FEATURE_SHADERS);
	BIND_CONSTANT(FEATURE_MULTITHREADED);

	// Three groups in one run: transform format, color format and custom data format, the separate
	// choices made when a multimesh is allocated.
	BIND_CONSTANT(MULTIMESH_TRANSFORM_2D);
	BIND_CONSTANT(MULTIMESH_TRANSFORM_3D);
	BIND_CONSTANT(MULTIMESH_COLOR_NONE);
	BIND_CONSTANT(MULTIMESH_COLOR_8BIT);
	BIND_CONSTANT(MULTIMESH_COLOR_FLOAT);
	BIND_CONSTANT(MULTIMESH_CUSTOM_DATA_NONE);
	BIND_CONSTANT(MULTIMESH_CUSTOM_DATA_8BIT);
	BIND_CONSTANT(MULTIMESH_CUSTOM_DATA_FLOAT);

	BIND_CONSTANT(REFLECTION_PROBE_UPDATE_ONCE);
	BIND_CONSTANT(REFLECTION_PROBE_UPDATE_ALWAYS);

	BIND_CONSTANT(PARTICLES_DRAW_ORDER_INDEX);
	BIND_CONSTANT(PARTICLES_DRAW_ORDER_LIFETIME);
	BIND_CONSTANT(PARTICLES_DRAW_ORDER_VIEW_DEPTH);

	BIND_CONSTANT(ENV_BG_CLEAR_COLOR);
	BIND_CONSTANT(ENV_BG_COLOR);
	BIND_CONSTANT(ENV_BG_SKY);
	BIND_CONSTANT(ENV_BG_COLOR_SKY);
	BIND_CONSTANT(ENV_BG_CANVAS);
	BIND_CONSTANT(ENV_BG_KEEP);
	BIND_CONSTANT(ENV_BG_MAX);

	BIND_CONSTANT(ENV_DOF_BLUR_QUALITY_LOW);
	BIND_CONSTANT(ENV_DOF_BLUR_QUALITY_MEDIUM);
	BIND_CONSTANT(ENV_DOF_BLUR_QUALITY_HIGH);

	BIND_CONSTANT(GLOW_BLEND_MODE_ADDITIVE);
	BIND_CONSTANT(GLOW_BLEND_MODE_SCREEN);
	BIND_CONSTANT(GLOW_BLEND_MODE_SOFTLIGHT);
	BIND_CONSTANT(GLOW_BLEND_MODE_REPLACE);

	BIND_CONSTANT(ENV_TONE_MAPPER_LINEAR);
	BIND_CONSTANT(ENV_TONE_MAPPER_REINHARD);
	BIND_CONSTANT(ENV_TONE_MAPPER_FILMIC);
	BIND_CONSTANT(ENV_TONE_MAPPER_ACES);

	BIND_CONSTANT(ENV_SSAO_QUALITY_LOW);
	BIND_CONSTANT(ENV_SSAO_QUALITY_MEDIUM);
	BIND_CONSTANT(ENV_SSAO_QUALITY_HIGH);

	BIND_CONSTANT(ENV_SSAO_BLUR_DISABLED);
	BIND_CONSTANT(ENV_SSAO_BLUR_1x1);
	BIND_CONSTANT(ENV_SSAO_BLUR_2x2);
	BIND_CONSTANT(ENV_SSAO_BLUR_3x3);

	// The signals are declared with a name and no arguments, so connected script functions must
	// accept none. Declaring them only makes the names known for connecting; nothing in this
	// method emits them.
	ADD_SIGNAL(MethodInfo("frame_pre_draw"));
	ADD_SIGNAL(MethodInfo("frame_post_draw"));
}

#undef BIND
