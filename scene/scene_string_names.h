/*
 * Declares the table of shared scene names from two macro lists that pair a member name with its
 * text. Each list takes the macros to apply as arguments and is expanded twice: in the class,
 * where an entry becomes a member, and in the constructor, where the same entry becomes an
 * assignment. A name is thus added or removed on one line, and no member can be declared without
 * being filled. Code reaches the members through get_singleton, so create has to run before the
 * first use.
 */
#ifndef QV_SCENE_STRING_NAMES_H
#define QV_SCENE_STRING_NAMES_H

// SceneStringNames: the names scene code interns once (signals, script
// callbacks, properties, fixed paths), so no per-frame path builds or hashes
// a name. Made as the first step of the scene class registration, released
// last at clean-up; never written in between, so readers take no lock.
// Entries are named after the text they hold ("." is `dot`, ".." is
// `doubledot`, the node path ".." is `path_pp`).

#include "core/string/node_path.h"
#include "core/string/string_name.h"

// Every slot, in declared order: QV_SSN entries are interned from literals
// without copying, QV_SSN_COPY from copied text.
#define QV_SCENE_STRING_NAMES(QV_SSN, QV_SSN_COPY, QV_SSN_PATH, QV_SSN_MATERIALS) \
	QV_SSN(_estimate_cost, "_estimate_cost") \
	QV_SSN(_compute_cost, "_compute_cost") \
	QV_SSN(resized, "resized") \
	QV_SSN(dot, ".") \
	QV_SSN(doubledot, "..") \
	QV_SSN(draw, "draw") \
	QV_SSN(_update_callback, "_update_callback") \
	QV_SSN(_toplevel_raise_self, "_toplevel_raise_self") \
	QV_SSN(texture_changed, "texture_changed") \
	QV_SSN(hide, "hide") \
	QV_SSN(visibility_changed, "visibility_changed") \
	QV_SSN(input_event, "input_event") \
	QV_SSN(_input_event, "_input_event") \
	QV_SSN(gui_input, "gui_input") \
	QV_SSN(_gui_input, "_gui_input") \
	QV_SSN(item_rect_changed, "item_rect_changed") \
	QV_SSN(shader, "shader") \
	QV_SSN(shader_unshaded, "shader/unshaded") \
	QV_SSN(shading_mode, "shader/shading_mode") \
	QV_SSN(tree_entered, "tree_entered") \
	QV_SSN(tree_exiting, "tree_exiting") \
	QV_SSN(tree_exited, "tree_exited") \
	QV_SSN(ready, "ready") \
	QV_SSN(size_flags_changed, "size_flags_changed") \
	QV_SSN(minimum_size_changed, "minimum_size_changed") \
	QV_SSN(sleeping_state_changed, "sleeping_state_changed") \
	QV_SSN(idle, "idle") \
	QV_SSN(iteration, "iteration") \
	QV_SSN(update, "update") \
	QV_SSN(updated, "updated") \
	QV_SSN(line_separation, "line_separation") \
	QV_SSN(mouse_entered, "mouse_entered") \
	QV_SSN(mouse_exited, "mouse_exited") \
	QV_SSN(focus_entered, "focus_entered") \
	QV_SSN(focus_exited, "focus_exited") \
	QV_SSN(sort_children, "sort_children") \
	QV_SSN(finished, "finished") \
	QV_SSN(emission_finished, "emission_finished") \
	QV_SSN(animation_finished, "animation_finished") \
	QV_SSN(animation_changed, "animation_changed") \
	QV_SSN(animation_started, "animation_started") \
	QV_SSN(body_shape_entered, "body_shape_entered") \
	QV_SSN(body_entered, "body_entered") \
	QV_SSN(body_shape_exited, "body_shape_exited") \
	QV_SSN(body_exited, "body_exited") \
	QV_SSN(area_shape_entered, "area_shape_entered") \
	QV_SSN(area_shape_exited, "area_shape_exited") \
	QV_SSN(_body_inout, "_body_inout") \
	QV_SSN(_area_inout, "_area_inout") \
	QV_SSN(_get_gizmo_geometry, "_get_gizmo_geometry") \
	QV_SSN(_can_gizmo_scale, "_can_gizmo_scale") \
	QV_SSN(_physics_process, "_physics_process") \
	QV_SSN(_process, "_process") \
	QV_SSN(_enter_world, "_enter_world") \
	QV_SSN(_exit_world, "_exit_world") \
	QV_SSN(_enter_tree, "_enter_tree") \
	QV_SSN(_exit_tree, "_exit_tree") \
	QV_SSN(_draw, "_draw") \
	QV_SSN(_input, "_input") \
	QV_SSN(_ready, "_ready") \
	QV_SSN(_unhandled_input, "_unhandled_input") \
	QV_SSN(_unhandled_key_input, "_unhandled_key_input") \
	QV_SSN(_pressed, "_pressed") \
	QV_SSN(_toggled, "_toggled") \
	QV_SSN(_update_scroll, "_update_scroll") \
	QV_SSN(_update_xform, "_update_xform") \
	QV_SSN(_clips_input, "_clips_input") \
	QV_SSN(_proxgroup_add, "_proxgroup_add") \
	QV_SSN(_proxgroup_remove, "_proxgroup_remove") \
	QV_SSN(grouped, "grouped") \
	QV_SSN(ungrouped, "ungrouped") \
	QV_SSN(has_point, "has_point") \
	QV_SSN(get_drag_data, "get_drag_data") \
	QV_SSN(can_drop_data, "can_drop_data") \
	QV_SSN(drop_data, "drop_data") \
	QV_SSN(screen_entered, "screen_entered") \
	QV_SSN(screen_exited, "screen_exited") \
	QV_SSN(viewport_entered, "viewport_entered") \
	QV_SSN(viewport_exited, "viewport_exited") \
	QV_SSN(camera_entered, "camera_entered") \
	QV_SSN(camera_exited, "camera_exited") \
	QV_SSN(_body_enter_tree, "_body_enter_tree") \
	QV_SSN(_body_exit_tree, "_body_exit_tree") \
	QV_SSN(_area_enter_tree, "_area_enter_tree") \
	QV_SSN(_area_exit_tree, "_area_exit_tree") \
	QV_SSN(changed, "changed") \
	QV_SSN(_shader_changed, "_shader_changed") \
	QV_SSN(_spatial_editor_group, "_spatial_editor_group") \
	QV_SSN(_request_gizmo, "_request_gizmo") \
	QV_SSN(offset, "offset") \
	QV_SSN(unit_offset, "unit_offset") \
	QV_SSN(rotation_mode, "rotation_mode") \
	QV_SSN(rotate, "rotate") \
	QV_SSN(v_offset, "v_offset") \
	QV_SSN(h_offset, "h_offset") \
	QV_SSN(position, "position") \
	QV_SSN(rotation_degrees, "rotation_degrees") \
	QV_SSN(scale, "scale") \
	QV_SSN(_update_remote, "_update_remote") \
	QV_SSN(_update_pairs, "_update_pairs") \
	QV_SSN(area_entered, "area_entered") \
	QV_SSN(area_exited, "area_exited") \
	QV_SSN(_get_minimum_size, "_get_minimum_size") \
	QV_SSN(_im_update, "_im_update") \
	QV_SSN(_queue_update, "_queue_update") \
	QV_SSN(baked_light_changed, "baked_light_changed") \
	QV_SSN(_baked_light_changed, "_baked_light_changed") \
	QV_SSN(_mouse_enter, "_mouse_enter") \
	QV_SSN(_mouse_exit, "_mouse_exit") \
	QV_SSN(frame_changed, "frame_changed") \
	QV_SSN(playback_speed, "playback/speed") \
	QV_SSN(playback_active, "playback/active") \
	QV_SSN(autoplay, "autoplay") \
	QV_SSN(blend_times, "blend_times") \
	QV_SSN(speed, "speed") \
	QV_SSN_PATH(path_pp, "..") \
	QV_SSN(_default, "default") \
	QV_SSN(node_configuration_warning_changed, "node_configuration_warning_changed") \
	QV_SSN(output, "output") \
	QV_SSN_COPY(parameters_base_path, "parameters/") \
	QV_SSN_COPY(tracks_changed, "tracks_changed") \
	QV_SSN_MATERIALS(mesh_materials) \
	QV_SSN(_mesh_changed, "_mesh_changed")

// The scene tree's own names (group names, pass methods, its signals),
// kept beside the shared ones so that the passes build no name per frame.
#define QV_SCENE_TREE_NAMES(QV_SSN) \
	QV_SSN(idle_process, "idle_process") \
	QV_SSN(physics_process, "physics_process") \
	QV_SSN(idle_process_internal, "idle_process_internal") \
	QV_SSN(physics_process_internal, "physics_process_internal") \
	QV_SSN(_viewports, "_viewports") \
	QV_SSN(update_worlds, "update_worlds") \
	QV_SSN(_vp_input, "_vp_input") \
	QV_SSN(_vp_unhandled_input, "_vp_unhandled_input") \
	QV_SSN(_vp_input_text, "_vp_input_text") \
	QV_SSN(physics_frame, "physics_frame") \
	QV_SSN(idle_frame, "idle_frame") \
	QV_SSN(screen_resized, "screen_resized") \
	QV_SSN(tree_changed, "tree_changed") \
	QV_SSN(node_added, "node_added") \
	QV_SSN(node_removed, "node_removed") \
	QV_SSN(node_renamed, "node_renamed") \
	QV_SSN(renamed, "renamed") \
	QV_SSN(timeout, "timeout") \
	QV_SSN(size_changed, "size_changed") \
	QV_SSN(_change_scene, "_change_scene") \
	QV_SSN(input, "input")

// Both lists expand into this one class, so a member name must be unique across the two of them.
// The members are public and not const; that they stay unchanged after construction is a
// convention for callers, not something the compiler checks.
class SceneStringNames {
	// Owns the table. create and free test and write this pointer without a lock, so they must not
	// run at the same time as each other or as a reader.
	static SceneStringNames *singleton;

	// Private, which leaves create as the way to make a table. The members are first
	// default-constructed and then assigned one by one in the body, in the order of the lists.
	SceneStringNames();

public:
	enum {
		// Sizes mesh_materials and bounds the loop that fills it, so changing the value keeps the
		// two in step. Valid indexes run from 0 to 31; the array itself checks nothing, so a
		// caller has to test its index before reading.
		MAX_MATERIALS = 32
	};

// The text is dropped here because only the constructor needs it: QV_SSN(dot, ".") becomes
// "StringName dot;" in the class and an assignment from "." in the constructor.
#define QV_SSN_DECLARE(m_member, m_text) StringName m_member;
// Used by the path_pp entry, whose type is NodePath, so that the path is parsed once at start-up
// and not at each use.
#define QV_SSN_DECLARE_PATH(m_member, m_text) NodePath m_member;
// Takes no text, since the constructor composes the text of each element from its index.
#define QV_SSN_DECLARE_ARRAY(m_member) StringName m_member[MAX_MATERIALS];
	// The same macro is passed for literal and for copied entries: both give a StringName member,
	// and the difference matters only when the constructor fills it.
	QV_SCENE_STRING_NAMES(QV_SSN_DECLARE, QV_SSN_DECLARE, QV_SSN_DECLARE_PATH, QV_SSN_DECLARE_ARRAY)
	QV_SCENE_TREE_NAMES(QV_SSN_DECLARE)
#undef QV_SSN_DECLARE
#undef QV_SSN_DECLARE_PATH
#undef QV_SSN_DECLARE_ARRAY

	// The record; null before create and after free.
	static SceneStringNames *get_singleton() { return singleton; }
	// A second call finds the pointer set and keeps the existing table, so references to its
	// members stay valid.
	static void create();
	// Does nothing when there is no table. Pointers fetched earlier through get_singleton dangle
	// after this call, so nothing may keep one across it; a fresh fetch gives null.
	static void free();
};

#endif // QV_SCENE_STRING_NAMES_H
