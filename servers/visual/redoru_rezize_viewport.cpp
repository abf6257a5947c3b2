/*
 * Keeps the viewports and draws the active ones each time draw_viewports is called. The setters
 * mostly store state on a viewport looked up by RID or pass it to its render target, and drawing
 * reads it later. draw_viewports first sorts the active list so that nested viewports precede the
 * ones they show in, skips those not due, and runs _draw_viewport on the rest, once per eye for
 * ARVR output. _draw_viewport fits the 3D scene between the canvases by layer and builds the light
 * lists the canvases share. The eye being drawn travels through members, so drawing cannot be
 * nested.
 */
#include "servers/visual/redoru_rezize_viewport.h"
#include "servers/arvr_server.h"

#include "servers/visual/rasterizer.h"
#include "servers/visual/redoru_rezize_canvas.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_scene.h"

// ---- drawing ----

void RedoruRezizeViewport::_sort_active_viewports() {
	// The placed marks and the steps of the walk are indexes into active_viewports, so that list
	// must stay untouched until the new order is copied back at the end.
	const uint32_t count = active_viewports.size();
	draw_order.clear();
	draw_order_placed.resize(count);
	for (uint32_t i = 0; i < count; i++) {
		draw_order_placed[i] = 0;
	}
	// Only the size counts: a rectangle with a position but no size is off screen.
	auto on_screen = [this](uint32_t p_index) {
		return active_viewports[p_index]->viewport_to_screen_rect.size != Size2();
	};
	// Whether p_ancestor is on p_index's chain of parents within its group.
	// Bounded by the number of viewports, so a cycle of parents ends too.
	auto is_ancestor = [&](uint32_t p_ancestor, uint32_t p_index) {
		// A parent in the other group is treated as not found and ends the chain, since the groups
		// are ordered separately.
		const bool group = on_screen(p_index);
		uint32_t at = p_index;
		for (uint32_t steps = 0; steps < count; steps++) {
			const RID parent = active_viewports[at]->parent;
			uint32_t found = count;
			for (uint32_t i = 0; i < count && parent.is_valid(); i++) {
				if (active_viewports[i]->self == parent && on_screen(i) == group) {
					found = i;
					break;
				}
			}
			if (found == count) {
				return false;
			}
			if (found == p_ancestor) {
				return true;
			}
			at = found;
		}
		return false;
	};
	// Group 0 holds the viewports off screen and group 1 those on screen, so the first are drawn
	// before the second.
	for (int group = 0; group < 2; group++) {
		for (uint32_t start = 0; start < count; start++) {
			if (draw_order_placed[start] || int(on_screen(start)) != group) {
				continue;
			}
			// Depth first from each viewport in list order, placing a
			// viewport after its children of the same group (in list order,
			// and theirs before them). A viewport is marked when the walk
			// reaches it, so a cycle of parents ends; a child that is also
			// an ancestor (a cycle) is not pulled ahead, so a cycle keeps
			// its order from frame to frame instead of turning each frame.
			draw_order_placed[start] = 1;
			draw_order_walk.clear();
			// With A, B and C all off screen, B a child of A and C a child of B, the walk goes
			// down A, B, C and places them as C, B, A.
			draw_order_walk.push_back({ start, 0 });
			while (!draw_order_walk.empty()) {
				ViewportDrawStep &step = draw_order_walk[draw_order_walk.size() - 1];
				const RID self = active_viewports[step.index]->self;
				uint32_t child = step.next_child;
				while (child < count && (draw_order_placed[child] || int(on_screen(child)) != group || active_viewports[child]->parent != self || is_ancestor(child, step.index))) {
					child++;
				}
				if (child < count) {
					// The position is saved before the push, because the push may move the array
					// that step refers into. When the walk comes back to this viewport it resumes
					// after this child.
					step.next_child = child + 1;
					draw_order_placed[child] = 1;
					draw_order_walk.push_back({ child, 0 });
				} else {
					draw_order.push_back(active_viewports[step.index]);
					draw_order_walk.resize(draw_order_walk.size() - 1);
				}
			}
		}
	}
	// Each viewport was placed exactly once, so draw_order has count entries. The next frame's
	// sort starts from this order.
	for (uint32_t i = 0; i < count; i++) {
		active_viewports.write[i] = draw_order[i];
	}
}

// Combines the viewport's global transform, that of the parent canvas if the parent is shown in
// this viewport too, and the canvas's own. The parent's scale counts only in that case; without
// such a parent it stays 1.
Transform2D RedoruRezizeViewport::_canvas_get_transform(Viewport *p_viewport, CanvasBase *p_canvas, Viewport::CanvasData *p_canvas_data, const Vector2 &p_vp_size) {
	Transform2D xf = p_viewport->global_transform;
	float scale = 1.0;
	RedoruRezizeCanvas::Canvas *canvas = static_cast<RedoruRezizeCanvas::Canvas *>(p_canvas);
	if (p_viewport->canvas_map.has(canvas->parent)) {
		xf = xf * p_viewport->canvas_map[canvas->parent].transform;
		scale = canvas->parent_scale;
	}
	xf = xf * p_canvas_data->transform;
	if (scale != 1.0 && !RSG::canvas->disable_scale) {
		// Scales about the middle of the viewport: move the middle to the origin, scale, move
		// back. With a size of 200 by 100 and a scale of 0.5, the point (0, 0) goes to (-100,
		// -50), then (-50, -25), then (50, 25), while the middle (100, 50) stays where it is.
		const Vector2 pivot = p_vp_size * 0.5;
		Transform2D xfpivot;
		xfpivot.set_origin(pivot);
		Transform2D xfscale;
		xfscale.scale(Vector2(scale, scale));
		xf = xfpivot.affine_inverse() * xf;
		xf = xfscale * xf;
		xf = xfpivot * xf;
	}
	return xf;
}

// The interface is set only while _draw_arvr_viewport draws an eye; otherwise the camera is
// rendered without one. The size is right in both cases, as that method has stored the interface's
// size in the viewport by then.
void RedoruRezizeViewport::_draw_3d(Viewport *p_viewport) {
	const Size2 size(p_viewport->width, p_viewport->height);
	if (drawing_arvr_interface.is_valid()) {
		RSG::scene->render_camera(drawing_arvr_interface, drawing_arvr_eye, p_viewport->camera, p_viewport->scenario, size, p_viewport->shadow_atlas);
		return;
	}
	RSG::scene->render_camera(p_viewport->camera, p_viewport->scenario, size, p_viewport->shadow_atlas);
}

// Draws into the render target the caller has made current. The order is clear, 3D, light lists,
// shadow maps and then canvases from the lowest key up, with the 3D moved in among the canvases if
// the environment uses them as its background.
void RedoruRezizeViewport::_draw_viewport(Viewport *p_viewport) {
	bool scenario_draw_canvas_bg = false;
	int scenario_canvas_max_layer = 0;
	// With the canvases hidden or the environment disabled, the background flag stays false and
	// the 3D is drawn straight away.
	if (!p_viewport->hide_canvas && !p_viewport->disable_environment) {
		const RID environment = RSG::scene->scenario_get_environment(p_viewport->scenario);
		if (environment.is_valid() && RSG::scene_render->is_environment(environment)) {
			scenario_draw_canvas_bg = RSG::scene_render->environment_get_background(environment) == RedoruRezize::ENV_BG_CANVAS;
			scenario_canvas_max_layer = RSG::scene_render->environment_get_canvas_max_layer(environment);
		}
	}

	// Asking the owner, instead of testing the RID, also rules out a camera that has been freed
	// since it was attached.
	const bool can_draw_3d = !p_viewport->disable_3d && !p_viewport->disable_3d_by_usage && RSG::scene->camera_owner.owns(p_viewport->camera);

	if (p_viewport->clear_mode != RedoruRezize::VIEWPORT_CLEAR_NEVER) {
		RSG::rasterizer->clear_render_target(p_viewport->transparent_bg ? Color(0, 0, 0, 0) : clear_color);
		// The single clear is used up here, and later frames draw over what the target holds.
		if (p_viewport->clear_mode == RedoruRezize::VIEWPORT_CLEAR_ONLY_NEXT_FRAME) {
			p_viewport->clear_mode = RedoruRezize::VIEWPORT_CLEAR_NEVER;
		}
	}

	// With a canvas background the 3D waits, because the lower canvases have to be in the target
	// before it.
	if (!scenario_draw_canvas_bg && can_draw_3d) {
		_draw_3d(p_viewport);
	}
	const bool drawn_3d_first = !scenario_draw_canvas_bg && can_draw_3d;

	if (p_viewport->hide_canvas) {
		return;
	}

	drawn_canvases.clear();
	const Rect2 clip_rect(0, 0, p_viewport->width, p_viewport->height);
	// Three lists threaded through the lights themselves. Each has its own next pointer, so one
	// light can be in all three. The pointers hold for this draw only, as the next viewport links
	// the same lights anew.
	RasterizerCanvas::Light *lights = nullptr;
	RasterizerCanvas::Light *lights_with_shadow = nullptr;
	RasterizerCanvas::Light *lights_with_mask = nullptr;
	Rect2 shadow_rect;
	int light_count = 0;

	for (Map<RID, Viewport::CanvasData, RIDIdLess>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
		RedoruRezizeCanvas::Canvas *canvas = static_cast<RedoruRezizeCanvas::Canvas *>(E->value().canvas);
		const Transform2D xf = _canvas_get_transform(p_viewport, canvas, &E->value(), clip_rect.size);

		for (Set<RasterizerCanvas::Light *, RedoruRezizeCanvas::ByIdLess<RasterizerCanvas::Light>>::Element *F = canvas->lights.front(); F; F = F->next()) {
			RasterizerCanvas::Light *cl = F->get();
			if (!cl->enabled || !cl->texture.is_valid()) {
				continue;
			}
			// The rectangle is centred on the light's origin and then shifted by the texture
			// offset. A texture of 64 by 64 at scale 2 gives a square of 128 starting at (-64,
			// -64).
			const Size2 tsize = RSG::storage->texture_size_with_proxy(cl->texture) * cl->scale;
			cl->rect_cache = Rect2(-tsize / 2 + cl->texture_offset, tsize);
			cl->xform_cache = xf * cl->xform;
			// Only lights that touch the viewport are linked, so the others cost no shadow map and
			// reach no canvas.
			if (clip_rect.intersects_transformed(cl->xform_cache, cl->rect_cache)) {
				cl->filter_next_ptr = lights;
				lights = cl;
				cl->texture_cache = nullptr;
				// This takes the unit square onto the light's rectangle, so the inverse below
				// takes a point in the viewport to 0 to 1 across the light. For the 128 square
				// with its origin at (100, 100), the point (36, 100) becomes (0, 0.5).
				Transform2D scale;
				scale.scale(cl->rect_cache.size);
				scale.elements[2] = cl->rect_cache.position;
				cl->light_shader_xform = (cl->xform_cache * scale).affine_inverse();
				cl->light_shader_pos = cl->xform_cache[2];
				if (cl->shadow_buffer.is_valid()) {
					cl->shadows_next_ptr = lights_with_shadow;
					// The first rectangle is taken as it is. Merging it with the empty starting
					// one would stretch the area to the viewport's origin.
					if (lights_with_shadow == nullptr) {
						shadow_rect = cl->xform_cache.xform(cl->rect_cache);
					} else {
						shadow_rect = shadow_rect.merge(cl->xform_cache.xform(cl->rect_cache));
					}
					lights_with_shadow = cl;
					// The full diagonal of the rectangle, about 181 for a square of 128.
					cl->radius_cache = cl->rect_cache.size.length();
				}
				if (cl->mode == RedoruRezize::CANVAS_LIGHT_MODE_MASK) {
					cl->mask_next_ptr = lights_with_mask;
					lights_with_mask = cl;
				}
				light_count++;
			}
			// Sent for lights outside the viewport too. Those with a shadow are sent once more
			// after their map is drawn.
			RSG::canvas_render->light_internal_update(cl->light_internal, cl);
		}
		// Sorted as it fills (a viewport shows a handful of canvases).
		const DrawnCanvas drawn = { Viewport::CanvasKey(E->key(), E->value().layer, E->value().sublayer), &E->value() };
		// The new entry moves down past each greater key. With layers 0 and 5 in place and 2
		// arriving, 5 shifts up by one and 2 lands between them. The entries point into
		// canvas_map, so that map must not lose entries during the draw.
		uint32_t at = drawn_canvases.size();
		drawn_canvases.push_back(drawn);
		while (at > 0 && drawn.key < drawn_canvases[at - 1].key) {
			drawn_canvases[at] = drawn_canvases[at - 1];
			at--;
		}
		drawn_canvases[at] = drawn;
	}

	// The occluders are gathered once, from all the canvases of the viewport, and each light with
	// a shadow gets the same list. A light is thus also shadowed by occluders on canvases other
	// than its own.
	if (lights_with_shadow) {
		RasterizerCanvas::LightOccluderInstance *occluders = nullptr;
		for (Map<RID, Viewport::CanvasData, RIDIdLess>::Element *E = p_viewport->canvas_map.front(); E; E = E->next()) {
			RedoruRezizeCanvas::Canvas *canvas = static_cast<RedoruRezizeCanvas::Canvas *>(E->value().canvas);
			const Transform2D xf = _canvas_get_transform(p_viewport, canvas, &E->value(), clip_rect.size);
			for (Set<RasterizerCanvas::LightOccluderInstance *, RedoruRezizeCanvas::ByIdLess<RasterizerCanvas::LightOccluderInstance>>::Element *F = canvas->occluders.front(); F; F = F->next()) {
				RasterizerCanvas::LightOccluderInstance *occluder = F->get();
				if (!occluder->enabled) {
					continue;
				}
				occluder->xform_cache = xf * occluder->xform;
				// The area is the union of all the lights with shadows, so an occluder kept here
				// need not touch each of them.
				if (shadow_rect.intersects_transformed(occluder->xform_cache, occluder->aabb_cache)) {
					occluder->next = occluders;
					occluders = occluder;
				}
			}
		}
		for (RasterizerCanvas::Light *light = lights_with_shadow; light; light = light->shadows_next_ptr) {
			// Both distances follow from the radius: for 181 they are 0.181 and 199.1. The call
			// also fills shadow_matrix_cache.
			RSG::canvas_render->canvas_light_shadow_buffer_update(light->shadow_buffer, light->xform_cache.affine_inverse(), light->item_shadow_mask, light->radius_cache / 1000.0f, float(light->radius_cache * 1.1), occluders, &light->shadow_matrix_cache);
			// The light's values carry the projection just made: sent before
			// it, the first frame (and any change of radius) would sample
			// the map through the previous one, and a new light would cast
			// no shadow in its first frame.
			RSG::canvas_render->light_internal_update(light->light_internal, light);
		}
	}

	// The shadow maps went to buffers of their own, so the viewport's target is brought back
	// before any canvas is drawn. The argument tells whether the 3D is already in it.
	RSG::rasterizer->restore_render_target(drawn_3d_first);

	// The list is sorted, so if its first canvas lies above the maximum layer, none belongs behind
	// the 3D, which then comes first. With a maximum of 0 this happens when the lowest canvas is
	// on layer 1.
	if (scenario_draw_canvas_bg && drawn_canvases.size() && drawn_canvases[0].key.get_layer() > scenario_canvas_max_layer) {
		if (can_draw_3d) {
			_draw_3d(p_viewport);
		} else {
			RSG::scene->render_empty_scene(p_viewport->scenario, p_viewport->shadow_atlas);
		}
		// Cleared so that the 3D is not drawn a second time in or after the loop.
		scenario_draw_canvas_bg = false;
	}

	for (uint32_t i = 0; i < drawn_canvases.size(); i++) {
		Viewport::CanvasData *data = drawn_canvases[i].data;
		RedoruRezizeCanvas::Canvas *canvas = static_cast<RedoruRezizeCanvas::Canvas *>(data->canvas);
		const Transform2D xform = _canvas_get_transform(p_viewport, canvas, data, clip_rect.size);
		// This list is rebuilt through next_ptr for each canvas, so it is good only for the
		// render_canvas call below. Both ends of the range count: a light from layer 0 to 2
		// reaches canvases on 0, 1 and 2. The mask lights are passed without this filter.
		RasterizerCanvas::Light *canvas_lights = nullptr;
		for (RasterizerCanvas::Light *ptr = lights; ptr; ptr = ptr->filter_next_ptr) {
			if (data->layer >= ptr->layer_min && data->layer <= ptr->layer_max) {
				ptr->next_ptr = canvas_lights;
				canvas_lights = ptr;
			}
		}
		RSG::canvas->render_canvas(canvas, xform, canvas_lights, lights_with_mask, clip_rect, data->layer);

		// The 3D goes in right after the canvas that reaches the maximum layer. With a maximum of
		// 2 and canvases on layers 0, 2 and 5, it is drawn over 0 and 2 and under 5.
		if (scenario_draw_canvas_bg && drawn_canvases[i].key.get_layer() >= scenario_canvas_max_layer) {
			if (can_draw_3d) {
				_draw_3d(p_viewport);
			} else {
				RSG::scene->render_empty_scene(p_viewport->scenario, p_viewport->shadow_atlas);
			}
			scenario_draw_canvas_bg = false;
		}
	}

	// No canvas reached the maximum layer, or there was none at all, so the 3D comes last.
	if (scenario_draw_canvas_bg) {
		if (can_draw_3d) {
			_draw_3d(p_viewport);
		} else {
			RSG::scene->render_empty_scene(p_viewport->scenario, p_viewport->shadow_atlas);
		}
	}
	(void)light_count;
}

// Draws the viewport once for each eye, or once in all if the interface is not stereo. The
// interface's size replaces the width and height stored in the viewport and stays there
// afterwards.
void RedoruRezizeViewport::_draw_arvr_viewport(Viewport *p_viewport, const Ref<ARVRInterface> &p_interface) {
	const Size2 size = p_interface->get_render_targetsize();
	p_viewport->width = int(size.x);
	p_viewport->height = int(size.y);
	RSG::storage->render_target_set_size(p_viewport->render_target, p_viewport->width, p_viewport->height);

	static const ARVRInterface::Eyes stereo_eyes[] = { ARVRInterface::EYE_LEFT, ARVRInterface::EYE_RIGHT };
	static const ARVRInterface::Eyes mono_eye[] = { ARVRInterface::EYE_MONO };
	const bool stereo = p_interface->is_stereo();
	const ARVRInterface::Eyes *eyes = stereo ? stereo_eyes : mono_eye;
	for (int i = 0; i < (stereo ? 2 : 1); i++) {
		// The eyes are drawn without the viewport's debug mode and leave its
		// render counts as the last plain draw left them.
		RSG::storage->render_target_set_external_texture(p_viewport->render_target, p_interface->get_external_texture_for_eye(eyes[i]));
		RSG::rasterizer->set_current_render_target(p_viewport->render_target);
		// Set only for the length of _draw_viewport, where _draw_3d reads it. If it stayed set,
		// the plain viewports drawn later would be rendered for this eye.
		drawing_arvr_interface = p_interface;
		drawing_arvr_eye = eyes[i];
		_draw_viewport(p_viewport);
		drawing_arvr_interface.unref();
		p_interface->commit_for_eye(eyes[i], p_viewport->render_target, p_viewport->viewport_to_screen_rect);
	}
	// Marked once after the last eye, not once for each.
	if (ARVRServer::get_singleton()) {
		ARVRServer::get_singleton()->_mark_commit();
	}
}

// A viewport set to update once is switched to disabled only after it has been drawn. One that is
// skipped, for instance because its size is zero, keeps its request for a later frame.
void RedoruRezizeViewport::draw_viewports(const Ref<ARVRInterface> &p_arvr_interface) {
	// Off-screen viewports first, and each before the viewports it shows in.
	_sort_active_viewports();

	for (int i = 0; i < active_viewports.size(); i++) {
		Viewport *vp = active_viewports[i];
		if (vp->update_mode == RedoruRezize::VIEWPORT_UPDATE_DISABLED) {
			continue;
		}
		ERR_CONTINUE(!vp->render_target.is_valid());

		// A viewport with a screen rectangle is due in any mode but disabled. Without one, the
		// "when visible" mode depends on whether its target has been used since the mark was last
		// cleared.
		bool visible = vp->viewport_to_screen_rect != Rect2() || vp->update_mode == RedoruRezize::VIEWPORT_UPDATE_ALWAYS || vp->update_mode == RedoruRezize::VIEWPORT_UPDATE_ONCE || (vp->update_mode == RedoruRezize::VIEWPORT_UPDATE_WHEN_VISIBLE && RSG::storage->render_target_was_used(vp->render_target));
		// An empty viewport has nothing to draw; one that is a single pixel
		// wide or high is drawn too: skipping it would leave its target
		// showing stale pixels, or for a new target ones never written (GL
		// leaves them undefined), for good and without a word, a plainly
		// wrong picture for a one-pixel strip such as a colour ramp.
		visible = visible && vp->width > 0 && vp->height > 0;
		if (!visible) {
			continue;
		}

		// The mark is cleared only after the test above has read it. From here on it records new
		// uses, so a "when visible" viewport off screen stops being drawn once nothing uses its
		// texture.
		RSG::storage->render_target_clear_used(vp->render_target);
		if (vp->use_arvr && p_arvr_interface.is_valid()) {
			// The interface puts the eyes on the screen itself.
			_draw_arvr_viewport(vp, p_arvr_interface);
			if (vp->update_mode == RedoruRezize::VIEWPORT_UPDATE_ONCE) {
				vp->update_mode = RedoruRezize::VIEWPORT_UPDATE_DISABLED;
			}
			RSG::scene_render->set_debug_draw_mode(RedoruRezize::VIEWPORT_DEBUG_DRAW_DISABLED);
			continue;
		}
		// An earlier draw for an eye may have left an external texture on this target; 0 takes it
		// off again.
		RSG::storage->render_target_set_external_texture(vp->render_target, 0);
		RSG::rasterizer->set_current_render_target(vp->render_target);
		RSG::scene_render->set_debug_draw_mode(vp->debug_draw);
		RSG::storage->render_info_begin_capture();

		_draw_viewport(vp);

		RSG::storage->render_info_end_capture();
		// The counts are copied into the viewport, because the next capture belongs to another
		// one. viewport_get_render_info reads this copy.
		for (int j = 0; j < RedoruRezize::VIEWPORT_RENDER_INFO_MAX; j++) {
			vp->render_info[j] = RSG::storage->get_captured_render_info(RedoruRezize::RenderInfo(j));
		}

		// On a low-end rasterizer a viewport that renders directly to the screen needs no copy. On
		// others that setting is ignored here and the target is copied as usual.
		if (vp->viewport_to_screen_rect != Rect2() && (!vp->viewport_render_direct_to_screen || !RSG::rasterizer->is_low_end())) {
			RSG::rasterizer->set_current_render_target(RID());
			RSG::rasterizer->blit_render_target_to_screen(vp->render_target, vp->viewport_to_screen_rect, vp->viewport_to_screen);
		}

		if (vp->update_mode == RedoruRezize::VIEWPORT_UPDATE_ONCE) {
			vp->update_mode = RedoruRezize::VIEWPORT_UPDATE_DISABLED;
		}
		// Reset so that one viewport's debug mode does not carry over to whatever is rendered
		// next.
		RSG::scene_render->set_debug_draw_mode(RedoruRezize::VIEWPORT_DEBUG_DRAW_DISABLED);
	}
}

// ---- operations ----

RID RedoruRezizeViewport::viewport_create() {
	Viewport *viewport = viewport_owner.create();
	RID rid = viewport_owner.make_rid(viewport);
	// The viewport keeps its own RID so that the sort can match it against the parent RID of
	// others.
	viewport->self = rid;
	// The render target and the shadow atlas belong to the viewport and are released in free.
	viewport->render_target = RSG::storage->render_target_create();
	viewport->shadow_atlas = RSG::scene_render->shadow_atlas_create();
	return rid;
}

// Declares viewport from the parameter p_viewport and returns if the RID is unknown. It therefore
// fits only functions that return nothing and name the parameter that way.
#define GET_VIEWPORT_OR_FAIL                                         \
	Viewport *viewport = viewport_owner.get_or_null(p_viewport); \
	ERR_FAIL_COND(!viewport)

void RedoruRezizeViewport::viewport_set_use_arvr(RID p_viewport, bool p_use_arvr) {
	GET_VIEWPORT_OR_FAIL;
	viewport->use_arvr = p_use_arvr;
}

void RedoruRezizeViewport::viewport_set_size(RID p_viewport, int p_width, int p_height) {
	ERR_FAIL_COND(p_width < 0 && p_height < 0);
	GET_VIEWPORT_OR_FAIL;
	viewport->width = p_width;
	viewport->height = p_height;
	RSG::storage->render_target_set_size(viewport->render_target, p_width, p_height);
}

// Activating twice is an error, which keeps the list free of duplicates; the sort relies on that.
// Deactivating a viewport that is not active does nothing, so free can call it without checking.
void RedoruRezizeViewport::viewport_set_active(RID p_viewport, bool p_active) {
	GET_VIEWPORT_OR_FAIL;
	if (p_active) {
		ERR_FAIL_COND(active_viewports.find(viewport) != -1);
		active_viewports.push_back(viewport);
	} else {
		const int found = active_viewports.find(viewport);
		if (found != -1) {
			active_viewports.remove(found);
		}
	}
}

void RedoruRezizeViewport::viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport) {
	GET_VIEWPORT_OR_FAIL;
	// Stored as a RID and looked up only while sorting, so the parent may be inactive or gone; it
	// then has no effect on the order.
	viewport->parent = p_parent_viewport;
}

void RedoruRezizeViewport::viewport_set_clear_mode(RID p_viewport, RedoruRezize::ViewportClearMode p_clear_mode) {
	GET_VIEWPORT_OR_FAIL;
	viewport->clear_mode = p_clear_mode;
}

// A rectangle with a size puts the viewport in the on-screen group, drawn after the others. When
// it renders directly to a low-end screen, the target must take the size and position of the
// rectangle, as no copy follows to place it.
void RedoruRezizeViewport::viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen) {
	GET_VIEWPORT_OR_FAIL;
	if (RSG::rasterizer->is_low_end() && viewport->viewport_render_direct_to_screen) {
		RSG::storage->render_target_set_size(viewport->render_target, int(p_rect.size.x), int(p_rect.size.y));
		RSG::storage->render_target_set_position(viewport->render_target, int(p_rect.position.x), int(p_rect.position.y));
	}
	viewport->viewport_to_screen_rect = p_rect;
	viewport->viewport_to_screen = p_screen;
}

void RedoruRezizeViewport::viewport_set_render_direct_to_screen(RID p_viewport, bool p_enable) {
	GET_VIEWPORT_OR_FAIL;
	if (p_enable == viewport->viewport_render_direct_to_screen) {
		return;
	}
	// Turning it off gives the target back its own size at position 0, since it may have been
	// fitted to the screen rectangle.
	if (!p_enable) {
		RSG::storage->render_target_set_position(viewport->render_target, 0, 0);
		RSG::storage->render_target_set_size(viewport->render_target, viewport->width, viewport->height);
	}
	RSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_FLAG_DIRECT_TO_SCREEN, p_enable);
	viewport->viewport_render_direct_to_screen = p_enable;
	// The viewport may have been attached before this was turned on, when
	// viewport_attach_to_screen left the target at its own size, so the fitting is made up for
	// here.
	if (RSG::rasterizer->is_low_end() && viewport->viewport_to_screen_rect != Rect2() && p_enable) {
		const Rect2 &r = viewport->viewport_to_screen_rect;
		RSG::storage->render_target_set_size(viewport->render_target, int(r.size.x), int(r.size.y));
		RSG::storage->render_target_set_position(viewport->render_target, int(r.position.x), int(r.position.y));
	}
}

// Undoes the fitting made by viewport_attach_to_screen. The direct rendering setting itself stays
// on, so a later attach fits the target again.
void RedoruRezizeViewport::viewport_detach(RID p_viewport) {
	GET_VIEWPORT_OR_FAIL;
	if (RSG::rasterizer->is_low_end() && viewport->viewport_render_direct_to_screen) {
		RSG::storage->render_target_set_position(viewport->render_target, 0, 0);
		RSG::storage->render_target_set_size(viewport->render_target, viewport->width, viewport->height);
	}
	viewport->viewport_to_screen_rect = Rect2();
	viewport->viewport_to_screen = 0;
}

void RedoruRezizeViewport::viewport_set_update_mode(RID p_viewport, RedoruRezize::ViewportUpdateMode p_mode) {
	GET_VIEWPORT_OR_FAIL;
	viewport->update_mode = p_mode;
}

void RedoruRezizeViewport::viewport_set_vflip(RID p_viewport, bool p_enable) {
	GET_VIEWPORT_OR_FAIL;
	RSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_FLAG_VFLIP, p_enable);
}

// An unknown viewport gives an empty RID.
RID RedoruRezizeViewport::viewport_get_texture(RID p_viewport) const {
	const Viewport *viewport = viewport_owner.get_or_null(p_viewport);
	ERR_FAIL_COND_V(!viewport, RID());
	return RSG::storage->render_target_get_texture(viewport->render_target);
}

void RedoruRezizeViewport::viewport_set_hide_scenario(RID p_viewport, bool p_hide) {
	GET_VIEWPORT_OR_FAIL;
	viewport->hide_scenario = p_hide;
}
void RedoruRezizeViewport::viewport_set_hide_canvas(RID p_viewport, bool p_hide) {
	GET_VIEWPORT_OR_FAIL;
	viewport->hide_canvas = p_hide;
}
void RedoruRezizeViewport::viewport_set_disable_environment(RID p_viewport, bool p_disable) {
	GET_VIEWPORT_OR_FAIL;
	viewport->disable_environment = p_disable;
}
void RedoruRezizeViewport::viewport_set_disable_3d(RID p_viewport, bool p_disable) {
	GET_VIEWPORT_OR_FAIL;
	viewport->disable_3d = p_disable;
}
void RedoruRezizeViewport::viewport_set_keep_3d_linear(RID p_viewport, bool p_keep_3d_linear) {
	GET_VIEWPORT_OR_FAIL;
	viewport->keep_3d_linear = p_keep_3d_linear;
	RSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_FLAG_KEEP_3D_LINEAR, p_keep_3d_linear);
}
// Only the RID is stored. Whether the camera still exists is asked on each draw, so it may be
// freed while attached.
void RedoruRezizeViewport::viewport_attach_camera(RID p_viewport, RID p_camera) {
	GET_VIEWPORT_OR_FAIL;
	viewport->camera = p_camera;
}
void RedoruRezizeViewport::viewport_set_scenario(RID p_viewport, RID p_scenario) {
	GET_VIEWPORT_OR_FAIL;
	viewport->scenario = p_scenario;
}

// The link is kept on both sides: the canvas lists the viewport, and the viewport maps the canvas
// to its data. Attaching the same canvas twice is an error.
void RedoruRezizeViewport::viewport_attach_canvas(RID p_viewport, RID p_canvas) {
	GET_VIEWPORT_OR_FAIL;
	ERR_FAIL_COND(viewport->canvas_map.has(p_canvas));
	RedoruRezizeCanvas::Canvas *canvas = RSG::canvas->canvas_owner.get_or_null(p_canvas);
	ERR_FAIL_COND(!canvas);
	canvas->viewports.insert(p_viewport);
	// The lookup creates the entry, which is why the checks come before it. The canvas is kept as
	// a plain pointer for drawing, so the entry must go when the canvas is freed.
	Viewport::CanvasData &data = viewport->canvas_map[p_canvas];
	data.canvas = canvas;
	data.layer = 0;
	data.sublayer = 0;
}

// Needs a canvas that still exists, because both sides of the link are undone. free deals with
// entries whose canvas is gone by itself.
void RedoruRezizeViewport::viewport_remove_canvas(RID p_viewport, RID p_canvas) {
	GET_VIEWPORT_OR_FAIL;
	RedoruRezizeCanvas::Canvas *canvas = RSG::canvas->canvas_owner.get_or_null(p_canvas);
	ERR_FAIL_COND(!canvas);
	viewport->canvas_map.erase(p_canvas);
	canvas->viewports.erase(p_viewport);
}

void RedoruRezizeViewport::viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_offset) {
	GET_VIEWPORT_OR_FAIL;
	// Tested first because the lookup below would otherwise add an entry with no canvas behind it,
	// which drawing would then follow.
	ERR_FAIL_COND(!viewport->canvas_map.has(p_canvas));
	viewport->canvas_map[p_canvas].transform = p_offset;
}

// Used in two places: the target gets the flag, and the stored value makes _draw_viewport clear to
// zero alpha instead of the clear colour.
void RedoruRezizeViewport::viewport_set_transparent_background(RID p_viewport, bool p_enabled) {
	GET_VIEWPORT_OR_FAIL;
	RSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_FLAG_TRANSPARENT, p_enabled);
	viewport->transparent_bg = p_enabled;
}

void RedoruRezizeViewport::viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform) {
	GET_VIEWPORT_OR_FAIL;
	viewport->global_transform = p_transform;
}

// Takes effect at the next draw, which builds its sort keys from these values. The layer alone
// also decides which lights reach the canvas and where the 3D goes.
void RedoruRezizeViewport::viewport_set_canvas_stacking(RID p_viewport, RID p_canvas, int p_layer, int p_sublayer) {
	GET_VIEWPORT_OR_FAIL;
	ERR_FAIL_COND(!viewport->canvas_map.has(p_canvas));
	viewport->canvas_map[p_canvas].layer = p_layer;
	viewport->canvas_map[p_canvas].sublayer = p_sublayer;
}

void RedoruRezizeViewport::viewport_set_shadow_atlas_size(RID p_viewport, int p_size) {
	GET_VIEWPORT_OR_FAIL;
	viewport->shadow_atlas_size = p_size;
	RSG::scene_render->shadow_atlas_set_size(viewport->shadow_atlas, viewport->shadow_atlas_size);
}

void RedoruRezizeViewport::viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdiv) {
	GET_VIEWPORT_OR_FAIL;
	RSG::scene_render->shadow_atlas_set_quadrant_subdivision(viewport->shadow_atlas, p_quadrant, p_subdiv);
}

void RedoruRezizeViewport::viewport_set_msaa(RID p_viewport, RedoruRezize::ViewportMSAA p_msaa) {
	GET_VIEWPORT_OR_FAIL;
	// Kept only by the render target; the viewport holds no copy, and the same goes for FXAA and
	// HDR below.
	RSG::storage->render_target_set_msaa(viewport->render_target, p_msaa);
}

void RedoruRezizeViewport::viewport_set_use_fxaa(RID p_viewport, bool p_fxaa) {
	GET_VIEWPORT_OR_FAIL;
	RSG::storage->render_target_set_use_fxaa(viewport->render_target, p_fxaa);
}

void RedoruRezizeViewport::viewport_set_hdr(RID p_viewport, bool p_enabled) {
	GET_VIEWPORT_OR_FAIL;
	RSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_FLAG_HDR, p_enabled);
}

void RedoruRezizeViewport::viewport_set_usage(RID p_viewport, RedoruRezize::ViewportUsage p_usage) {
	GET_VIEWPORT_OR_FAIL;
	// Indexed by the usage, so the rows must stay in the order of the enum.
	static const struct {
		bool no_3d, no_3d_effects, no_sampling;
	} usage_flags[] = {
		{ true, true, false }, // 2D
		{ true, true, true }, // 2D without sampling
		{ false, false, false }, // 3D
		{ false, true, false }, // 3D without effects
	};
	// A usage without a name sets no flags: it would read past the table.
	if (int(p_usage) < 0 || int(p_usage) > RedoruRezize::VIEWPORT_USAGE_3D_NO_EFFECTS) {
		return;
	}
	const auto &f = usage_flags[p_usage];
	RSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_FLAG_NO_3D, f.no_3d);
	RSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_FLAG_NO_3D_EFFECTS, f.no_3d_effects);
	RSG::storage->render_target_set_flag(viewport->render_target, RasterizerStorage::RENDER_TARGET_FLAG_NO_SAMPLING, f.no_sampling);
	// Kept apart from disable_3d so that the usage and viewport_set_disable_3d do not overwrite
	// each other. The 3D is drawn only if both are false.
	viewport->disable_3d_by_usage = f.no_3d;
}

// Gives the counts of the last plain draw. An index out of range returns -1, and the result stays
// 0 if no record is read.
int RedoruRezizeViewport::viewport_get_render_info(RID p_viewport, RedoruRezize::ViewportRenderInfo p_info) {
	ERR_FAIL_INDEX_V(p_info, RedoruRezize::VIEWPORT_RENDER_INFO_MAX, -1); // negative ones too: the type holds any int
	int value = 0;
	// Any thread: the lookup and the read happen under the owner's lock.
	viewport_owner.with_record(p_viewport, [&](Viewport *p_record) { value = p_record->render_info[p_info]; });
	return value;
}

void RedoruRezizeViewport::viewport_set_debug_draw(RID p_viewport, RedoruRezize::ViewportDebugDraw p_draw) {
	GET_VIEWPORT_OR_FAIL;
	viewport->debug_draw = p_draw;
}

#undef GET_VIEWPORT_OR_FAIL

// Returns false if the RID is not a viewport's. The viewport's own RID is given up last, because
// viewport_remove_canvas and viewport_set_active still look it up.
bool RedoruRezizeViewport::free(RID p_rid) {
	Viewport *viewport = viewport_owner.get_or_null(p_rid);
	if (!viewport) {
		return false;
	}
	RSG::storage->free(viewport->render_target);
	RSG::scene_render->free(viewport->shadow_atlas);
	while (viewport->canvas_map.front()) {
		// Copied, since erasing the entry destroys the key it came from.
		const RID canvas = viewport->canvas_map.front()->key();
		// A canvas that is already gone has its entry dropped directly. viewport_remove_canvas
		// would fail on it and leave the entry in place, and this loop would never end.
		if (!RSG::canvas->canvas_owner.owns(canvas)) {
			viewport->canvas_map.erase(viewport->canvas_map.front());
			continue;
		}
		viewport_remove_canvas(p_rid, canvas);
	}
	viewport->scenario = RID();
	// Takes the viewport out of the active list before its record is freed, as that list holds
	// plain pointers.
	viewport_set_active(p_rid, false);
	viewport_owner.free(p_rid);
	return true;
}

RedoruRezizeViewport::~RedoruRezizeViewport() {
}
