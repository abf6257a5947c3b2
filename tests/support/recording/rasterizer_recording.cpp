/*
 * Turns renderer calls into short log lines and keeps environment settings as argument arrays
 * keyed by operation name. The setters generated in the header reach _store through
 * RasterizerEnvironmentRecorder, and the environment getters read the same groups back. Counting
 * and storing go on with the log off; only the text depends on it.
 */
#include "tests/support/recording/rasterizer_recording.h"

#include "core/string/ustring.h"

#include <cstring>

// ---- 2D ----

RID RasterizerCanvasRecording::light_internal_create() {
	return light_internals.make_rid(light_internals.create());
}

void RasterizerCanvasRecording::light_internal_update(RID p_rid, Light *p_light) {
	// Testing enabled here, not just in add, avoids formatting a String that would be dropped.
	if (log && log->enabled) {
		log->add(vformat("light_internal_update %d", int(p_light->get_id())));
	}
}

void RasterizerCanvasRecording::light_internal_free(RID p_rid) {
	light_internals.free(p_rid);
}

void RasterizerCanvasRecording::canvas_begin() {
	if (log) {
		log->add("canvas_begin");
	}
}

void RasterizerCanvasRecording::canvas_end() {
	if (log) {
		log->add("canvas_end");
	}
}

void RasterizerCanvasRecording::canvas_render_items_begin(const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	if (log) {
		log->add("items_begin");
	}
}

void RasterizerCanvasRecording::canvas_render_items_end() {
	if (log) {
		log->add("items_end");
	}
}

void RasterizerCanvasRecording::canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light, const Transform2D &p_base_transform) {
	for (Item *item = p_item_list; item; item = item->next) {
		// Counted per item, log or no log: a list of three at z 2 adds 3 here and, when logging,
		// gives three "z 2 item" lines.
		rendered_items++;
		if (items_counter) {
			(*items_counter)++;
		}
		if (log && log->enabled) {
			log->add(vformat("z %d item %d", p_z, int(item->get_id())));
		}
	}
}

void RasterizerCanvasRecording::canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {
	if (log && log->enabled) {
		int count = 0;
		for (LightOccluderInstance *o = p_occluders; o; o = o->next) {
			count++;
		}
		log->add(vformat("shadow_update occluders %d", count));
	}
}

void RasterizerCanvasRecording::draw_window_margins(int *p_margins, RID *p_margin_textures) {
	if (log && log->enabled) {
		// Reads four ints, so p_margins must hold that many when the log is enabled.
		log->add(vformat("margins %d %d %d %d", p_margins[0], p_margins[1], p_margins[2], p_margins[3]));
	}
}

// ---- 3D ----

RID RasterizerSceneRecording::environment_create() {
	if (log) {
		log->add("environment_create");
	}
	return environment_owner.make_rid(environment_owner.create());
}

void RasterizerEnvironmentRecorder::_store(RID p_env, const Array &p_values) {
	// Logged before the handle is checked, so a call with an unknown environment leaves a line but
	// stores nothing.
	if (scene->log) {
		scene->log->add(operation);
	}
	RasterizerSceneRecording::Environment *env = scene->environment_owner.get_or_null(p_env);
	ERR_FAIL_COND(!env);
	// Replaces the whole group, so only the latest call's arguments remain.
	env->groups[operation] = p_values;
}

Array RasterizerSceneRecording::environment_get_group(RID p_env, const String &p_operation) const {
	const Environment *env = environment_owner.get_or_null(p_env);
	// An unknown handle and a group never sent both give an empty Array, without an error report.
	const Map<String, Array>::Element *E = env ? env->groups.find(p_operation) : nullptr;
	return E ? E->value() : Array();
}

RedoruRezize::EnvironmentBG RasterizerSceneRecording::environment_get_background(RID p_env) {
	// ENV_BG_MAX marks a handle that is not an environment, apart from the clear colour given when
	// no background was sent.
	ERR_FAIL_COND_V(!environment_owner.owns(p_env), RedoruRezize::ENV_BG_MAX);
	const Array group = environment_get_group(p_env, "environment_set_background");
	return group.empty() ? RedoruRezize::ENV_BG_CLEAR_COLOR : RedoruRezize::EnvironmentBG(int(group[0]));
}

int RasterizerSceneRecording::environment_get_canvas_max_layer(RID p_env) {
	ERR_FAIL_COND_V(!environment_owner.owns(p_env), 0);
	// The key must match the setter's name exactly, as the header's macro stores it.
	const Array group = environment_get_group(p_env, "environment_set_canvas_max_layer");
	return group.empty() ? 0 : int(group[0]);
}
