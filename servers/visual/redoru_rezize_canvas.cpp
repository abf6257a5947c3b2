/*
 * Keeps the 2D scene as canvases, trees of items, lights and occluders addressed by RID, and turns
 * one canvas into z-ordered item lists for the rasterizer. The setters mostly record state and
 * draw commands; the real work happens in render_canvas, which walks the trees, resolves
 * transform, colour, clip and material for the items it visits, and drops the drawable ones into
 * ZBuckets that _render_buckets then hands over in ascending z. The walk stores its results in the
 * items themselves, including the `next` link of the bucket lists, so an item can stand in one
 * pending list at a time and buckets must be flushed before the same item is walked again. Child
 * lists tolerate empty slots and stale order between frames; the walk compacts and sorts them
 * before use. Parents, children, lights, occluders and polygons point at each other, so attaching,
 * detaching and free() have to update both ends of a link.
 */
#include "servers/visual/redoru_rezize_canvas.h"

#include "core/math/math_funcs.h"
#include "core/math/triangulate.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "servers/visual/redoru_rezize_raster.h"

// ---- the pass ----

bool RedoruRezizeCanvas::ItemPtrSort::operator()(const Item *p_left, const Item *p_right) const {
	// Items whose y is nearly the same fall back to ysort_index, their order of collection, so
	// tiny float differences between siblings on one line do not make them swap from frame to
	// frame.
	if (Math::is_equal_approx(p_left->ysort_pos.y, p_right->ysort_pos.y)) {
		return p_left->ysort_index < p_right->ysort_index;
	}
	return p_left->ysort_pos.y < p_right->ysort_pos.y;
}

// Clears only the slots append() touched, which keeps the cost tied to the z range in use and not
// to Z_RANGE. Afterwards used_min is Z_RANGE and used_max is -1, an empty range over which the
// loops here and in _render_buckets run zero times.
void RedoruRezizeCanvas::ZBuckets::reset() {
	for (int i = used_min; i <= used_max; i++) {
		first[i] = nullptr;
		last[i] = nullptr;
	}
	used_min = Z_RANGE;
	used_max = -1;
}

// Adds to the tail of the intrusive list for that z, so items of equal z keep the order of the
// tree walk. p_z must lie within CANVAS_ITEM_Z_MIN and CANVAS_ITEM_Z_MAX, since it becomes an
// array index without a check; the lowest z lands in slot 0.
void RedoruRezizeCanvas::ZBuckets::append(Item *p_item, int p_z) {
	const int idx = p_z - RedoruRezize::CANVAS_ITEM_Z_MIN;
	if (last[idx]) {
		last[idx]->next = p_item;
	} else {
		first[idx] = p_item;
	}
	last[idx] = p_item;
	// The link may still hold a neighbour from an earlier pass. Without this the list would run on
	// into items that do not belong to it.
	p_item->next = nullptr;
	used_min = MIN(used_min, idx);
	used_max = MAX(used_max, idx);
}

namespace {

// A stable merge sort: siblings of equal draw index (or y) are drawn in the
// order they were added, however many there are. The engine's introsort
// keeps that order only up to 16 of them (its insertion sort); from 17 its
// partitions reverse equal runs, so adding one item would turn the drawing
// order of all the others around. The y-sort's comparator, which its
// tolerance keeps from being a strict weak order, only gives an odd order
// here too.
template <class T, class C>
void merge_sort(T *p_items, uint32_t p_count, LocalVector<T, uint32_t> &r_scratch, C p_less) {
	if (p_count < 2) {
		return;
	}
	// Short runs are sorted by insertion. An element moves left only past those it is strictly
	// less than, so equal ones do not overtake each other: draw indices 2, 1a, 1b become 1a, 1b,
	// 2.
	if (p_count <= 16) {
		for (uint32_t i = 1; i < p_count; i++) {
			T value = p_items[i];
			uint32_t j = i;
			while (j > 0 && p_less(value, p_items[j - 1])) {
				p_items[j] = p_items[j - 1];
				j--;
			}
			p_items[j] = value;
		}
		return;
	}
	// For 17 entries the halves are 8 and 9, both short enough for the insertion sort, and one
	// merge finishes the job.
	const uint32_t half = p_count / 2;
	merge_sort(p_items, half, r_scratch, p_less);
	merge_sort(p_items + half, p_count - half, r_scratch, p_less);
	// The scratch is sized only after both recursive calls are done with it. One buffer can thus
	// serve all levels, because no level needs its contents across a recursive call.
	r_scratch.resize(p_count);
	uint32_t a = 0, b = half, out = 0;
	while (a < half && b < p_count) {
		// The right half wins only when strictly less; on a tie the left entry goes first, which
		// is what makes the merge stable. Swapping the arguments or the branches would reverse
		// equal entries.
		r_scratch[out++] = p_less(p_items[b], p_items[a]) ? p_items[b++] : p_items[a++];
	}
	while (a < half) {
		r_scratch[out++] = p_items[a++];
	}
	while (b < p_count) {
		r_scratch[out++] = p_items[b++];
	}
	for (uint32_t i = 0; i < p_count; i++) {
		p_items[i] = r_scratch[i];
	}
}

// The item of an entry of an item's or a canvas's child list.
inline RedoruRezizeCanvas::Item *&entry_item(RedoruRezizeCanvas::Item *&p_entry) {
	// Returns a reference to the stored pointer, not a copy, because leave_slot writes null
	// through it. The two overloads let the slot templates below work on item lists and canvas
	// lists alike.
	return p_entry;
}
inline RedoruRezizeCanvas::Item *&entry_item(RedoruRezizeCanvas::Canvas::ChildItem &p_entry) {
	return p_entry.item;
}

// Every child's slot after the list was reordered.
template <class T>
void renumber_slots(Vector<T> &r_list) {
	// Expects a list without empty slots, as it dereferences each entry. close_holes compacts
	// before calling it, and the sorting callers close the holes first.
	T *entries = r_list.ptrw();
	for (int i = 0; i < r_list.size(); i++) {
		entry_item(entries[i])->slot_in_parent = i;
	}
}

// Closes the empty slots children that went left, the others keeping their order.
template <class T>
void close_holes(Vector<T> &r_list, int &r_holes) {
	// With no holes the list is left untouched, so calling this on each walk costs next to nothing
	// while the tree is unchanged.
	if (!r_holes) {
		return;
	}
	T *entries = r_list.ptrw();
	int kept = 0;
	for (int i = 0; i < r_list.size(); i++) {
		if (entry_item(entries[i])) {
			// `kept` never runs ahead of `i`, so compacting in place overwrites only entries
			// already read. A list of A, empty, B, empty becomes A, B with slots 0 and 1.
			entries[kept++] = entries[i];
		}
	}
	r_list.resize(kept);
	r_holes = 0;
	renumber_slots(r_list);
}

// Empties p_item's slot in a child list; the holes are closed at once when
// they are half the list, which keeps each leave O(1) over a run of them.
template <class T>
void leave_slot(Vector<T> &r_list, int &r_holes, RedoruRezizeCanvas::Item *p_item) {
	const int slot = p_item->slot_in_parent;
	ERR_FAIL_INDEX(slot, r_list.size());
	// The slot number is only a hint held by the child. If the entry there is some other item, the
	// two sides disagree, and clearing it would drop the wrong child.
	ERR_FAIL_COND(entry_item(r_list.write[slot]) != p_item);
	entry_item(r_list.write[slot]) = nullptr;
	p_item->slot_in_parent = -1;
	r_holes++;
	// The threshold is strictly more than half. In a list of four, the second hole leaves it alone
	// (4 > 4 is false) and the third compacts it (6 > 4); a single child leaving closes its hole
	// at once.
	if (r_holes * 2 > r_list.size()) {
		close_holes(r_list, r_holes);
	}
}

} // namespace

// Sorts by draw index and then rewrites the slots, since leave_slot and canvas_set_item_mirroring
// find a child through slot_in_parent. The list must have no holes when this is called.
void RedoruRezizeCanvas::_sort_children(Vector<Item *> &p_items) {
	merge_sort(p_items.ptrw(), uint32_t(p_items.size()), merge_scratch, ItemIndexSort());
	renumber_slots(p_items);
}

// Unlike _sort_children this does not renumber slots: the array is a flattened selection that may
// span several parents, and slot_in_parent must keep describing the real child lists.
void RedoruRezizeCanvas::_sort_by_y(LocalVector<Item *, uint32_t> &p_items) {
	merge_sort(p_items.ptr(), p_items.size(), merge_scratch, ItemPtrSort());
}

// Flattens the visible children of a y-sorted item, and those of y-sorted items nested in it, into
// one list. With a null r_items it merely counts through r_index; with an array it also fills in
// the ysort fields. Both uses must visit the same children, because the count sizes the array.
// p_transform and p_modulate hold what has accumulated below the item that started the collection.
void RedoruRezizeCanvas::_collect_ysort_children(Item *p_canvas_item, Transform2D p_transform, Item *p_material_owner, const Color p_modulate, LocalVector<Item *, uint32_t> *r_items, int &r_index) {
	close_holes(p_canvas_item->child_items, p_canvas_item->child_holes);
	const int child_count = p_canvas_item->child_items.size();
	Item **children = p_canvas_item->child_items.ptrw();
	for (int i = 0; i < child_count; i++) {
		Item *child = children[i];
		// A hidden child takes its whole subtree out of the collection and lowers the count, which
		// is why canvas_item_set_visible invalidates the cached count.
		if (!child->visible) {
			continue;
		}
		if (r_items) {
			(*r_items)[r_index] = child;
			// Modulate and transform stop at the child's parent. The child's own values are left
			// out because _render_canvas_item multiplies them in when it visits the child;
			// including them here would apply them twice.
			child->ysort_modulate = p_modulate;
			child->ysort_xform = p_transform;
			// The child's origin, brought into the space of the item that started the collection,
			// so children of different parents compare fairly. With a nested parent moved to y 100
			// and its child at y -30, the child sorts at 70.
			child->ysort_pos = p_transform.xform(child->transform.elements[2]);
			child->material_owner = child->use_parent_material ? p_material_owner : nullptr;
			child->ysort_index = r_index;
		}
		// Counted before descending, so a nested sorter has a lower index than its own children
		// and comes before them when their y values tie.
		r_index++;
		if (child->sort_children_by_y) {
			_collect_ysort_children(child, p_transform * child->transform, child->use_parent_material ? p_material_owner : child, p_modulate * child->modulate, r_items, r_index);
		}
	}
}

// Walks one item and its subtree, computing final state and appending to r_buckets; nothing is
// drawn yet. The p_ arguments carry what is inherited from above: transform, colour, z, clipping
// item and material owner. Returning early drops the whole subtree, not just this item.
void RedoruRezizeCanvas::_render_canvas_item(Item *p_canvas_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, int p_z, ZBuckets &r_buckets, Item *p_canvas_clip, Item *p_material_owner) {
	Item *ci = p_canvas_item;
	if (!ci->visible) {
		return;
	}
	// Compaction has to come before sorting and iteration, as both dereference each entry of the
	// child list.
	close_holes(ci->child_items, ci->child_holes);
	if (ci->children_order_dirty) {
		_sort_children(ci->child_items);
		ci->children_order_dirty = false;
	}

	const Rect2 rect = ci->get_rect();
	const Transform2D xform = p_transform * ci->transform;
	const Rect2 global_rect = xform.xform(rect);

	// A null material_owner means the item uses its own material. An item that asks for its
	// parent's but has no owner above it falls into the second branch, and from there on becomes
	// the owner its children inherit.
	if (ci->use_parent_material && p_material_owner) {
		ci->material_owner = p_material_owner;
	} else {
		p_material_owner = ci;
		ci->material_owner = nullptr;
	}

	const Color modulate(ci->modulate.r * p_modulate.r, ci->modulate.g * p_modulate.g, ci->modulate.b * p_modulate.b, ci->modulate.a * p_modulate.a);
	// Alpha is inherited, so a subtree under an almost transparent item can be skipped as a whole:
	// 0.1 under 0.05 gives 0.005 and is dropped. self_modulate takes no part in this test, because
	// it does not pass to children, which may still be visible.
	if (double(modulate.a) < 0.007) {
		return;
	}

	Item **children = ci->child_items.ptrw();
	uint32_t child_count = ci->child_items.size();

	// Nested clips intersect, so a clipping item inside another can only narrow the area.
	// final_clip_owner ends up as the nearest clipping item, this one included, and is what the
	// children receive as p_canvas_clip.
	if (ci->clip) {
		if (p_canvas_clip) {
			ci->final_clip_rect = global_rect.clip(p_canvas_clip->final_clip_rect);
		} else {
			ci->final_clip_rect = global_rect;
		}
		ci->final_clip_owner = ci;
	} else {
		ci->final_clip_owner = p_canvas_clip;
	}

	// The y-sorted children live in a scratch array of this nesting level,
	// owned by the server and reused from frame to frame.
	const uint32_t depth = ysort_depth;
	if (ci->sort_children_by_y) {
		// -1 marks the count as unknown. Only the count is cached between frames; positions and
		// order are collected afresh on each walk, so moving a child needs no invalidation.
		if (ci->ysort_children_count == -1) {
			ci->ysort_children_count = 0;
			_collect_ysort_children(ci, Transform2D(), p_material_owner, Color(1, 1, 1, 1), nullptr, ci->ysort_children_count);
		}
		// The arrays are held by pointer, so growing ysort_scratch does not move an array that an
		// outer level is still iterating through `children`. One push is enough, since depth rises
		// by one at a time.
		if (ysort_scratch.size() <= depth) {
			ysort_scratch.push_back(memnew((LocalVector<Item *, uint32_t>)));
		}
		LocalVector<Item *, uint32_t> &scratch = *ysort_scratch[depth];
		// The size comes from the cached count while the fill below writes by its own running
		// index. Any change to which children are collected must therefore go through
		// _mark_ysort_dirty, or the two no longer match.
		scratch.resize(ci->ysort_children_count);
		int index = 0;
		_collect_ysort_children(ci, Transform2D(), p_material_owner, Color(1, 1, 1, 1), &scratch, index);
		_sort_by_y(scratch);
		children = scratch.ptr();
		child_count = scratch.size();
		// Raised before the children are walked, so a y-sorted item deeper down, reached through
		// an ordinary child, takes the next array instead of overwriting this one.
		ysort_depth++;
	}

	int z;
	if (ci->z_relative) {
		// The sum is clamped because it indexes the buckets: a chain of relative items adding up
		// past CANVAS_ITEM_Z_MAX stays at that maximum. The absolute value below needs no clamp,
		// having been range checked in canvas_item_set_z_index.
		z = CLAMP(p_z + ci->z_index, RedoruRezize::CANVAS_ITEM_Z_MIN, RedoruRezize::CANVAS_ITEM_Z_MAX);
	} else {
		z = ci->z_index;
	}

	// Pass 0 visits the children that draw behind, pass 1 first appends the item itself and then
	// visits the rest. Bucket order follows visiting order, so this gives behind, parent, front
	// among items of equal z; a different z still takes precedence.
	for (int pass = 0; pass < 2; pass++) {
		const bool behind = pass == 0;
		if (!behind) {
			if (ci->copy_back_buffer) {
				ci->copy_back_buffer->screen_rect = xform.xform(ci->copy_back_buffer->rect).clip(p_clip_rect);
			}
			if (ci->update_when_visible) {
				RedoruRezizeRaster::redraw_request();
			}
			// An item without commands, or wholly outside the clip rect, is not appended, except
			// when it has a back buffer copy to trigger. Its children are visited either way,
			// since they can reach beyond their parent's rect.
			if ((ci->commands.size() > 0 && p_clip_rect.intersects(global_rect, true)) || ci->copy_back_buffer) {
				ci->final_transform = xform;
				ci->final_modulate = Color(modulate.r * ci->self_modulate.r, modulate.g * ci->self_modulate.g, modulate.b * ci->self_modulate.b, modulate.a * ci->self_modulate.a);
				// Both fields feed _light_mask_canvas_items: the rect is tested against the
				// lights, and the flag must start false each time because that method only ever
				// sets it.
				ci->global_rect_cache = global_rect;
				ci->light_masked = false;
				r_buckets.append(ci, z);
			}
		}
		for (uint32_t i = 0; i < child_count; i++) {
			Item *child = children[i];
			if (child->draw_behind_parent != behind) {
				continue;
			}
			if (ci->sort_children_by_y) {
				// A nested y-sorted item's own commands are not drawn: its
				// children arrive through the collection.
				if (child->sort_children_by_y) {
					continue;
				}
				// The full transform is this item's, then ysort_xform for the sorters in between,
				// then the child's own, applied in the call. Modulate is chained the same way. The
				// material owner comes from the collection, because the child's real parent may be
				// a nested sorter and not this item.
				_render_canvas_item(child, xform * child->ysort_xform, p_clip_rect, modulate * child->ysort_modulate, z, r_buckets, static_cast<Item *>(ci->final_clip_owner), static_cast<Item *>(child->material_owner));
			} else {
				_render_canvas_item(child, xform, p_clip_rect, modulate, z, r_buckets, static_cast<Item *>(ci->final_clip_owner), p_material_owner);
			}
		}
	}

	if (ci->sort_children_by_y) {
		// Gives the scratch array back for the next sibling. The early returns above all come
		// before the increment, so the counter stays balanced.
		ysort_depth = depth;
	}
}

// Flags the items touched by at least one masked light: layer and z ranges include both ends, the
// masks must share a bit, and the rects must overlap. It relies on global_rect_cache, so it runs
// after the walk and before the list is rendered.
void RedoruRezizeCanvas::_light_mask_canvas_items(int p_z, Item *p_canvas_item, RasterizerCanvas::Light *p_masked_lights, int p_canvas_layer_id) {
	for (RasterizerCanvas::Item *ci = p_canvas_item; ci; ci = ci->next) {
		for (RasterizerCanvas::Light *light = p_masked_lights; light; light = light->mask_next_ptr) {
			if (p_canvas_layer_id >= light->layer_min && p_canvas_layer_id <= light->layer_max && (ci->light_mask & light->item_mask) && p_z >= light->z_min && p_z <= light->z_max && ci->global_rect_cache.intersects_transformed(light->xform_cache, light->rect_cache)) {
				ci->light_masked = true;
			}
		}
	}
}

// Passes each non-empty bucket to the renderer from lowest to highest z, all inside one begin/end
// pair, which is issued even when the buckets are empty.
void RedoruRezizeCanvas::_render_buckets(ZBuckets &p_buckets, const Color &p_modulate, RasterizerCanvas::Light *p_lights, const Transform2D &p_transform, RasterizerCanvas::Light *p_masked_lights, int p_canvas_layer_id) {
	RSG::canvas_render->canvas_render_items_begin(p_modulate, p_lights, p_transform);
	for (int i = p_buckets.used_min; i <= p_buckets.used_max; i++) {
		if (!p_buckets.first[i]) {
			continue;
		}
		// Undoes the offset applied in ZBuckets::append, because lights and renderer work with
		// real z values.
		const int z = i + RedoruRezize::CANVAS_ITEM_Z_MIN;
		if (p_masked_lights) {
			_light_mask_canvas_items(z, p_buckets.first[i], p_masked_lights, p_canvas_layer_id);
		}
		RSG::canvas_render->canvas_render_items(p_buckets.first[i], z, p_modulate, p_lights, p_transform);
	}
	RSG::canvas_render->canvas_render_items_end();
}

// Walks and renders one tree completely before returning. Mirrored copies go through the same
// items again, and each walk overwrites their `next` link and final_transform, so two copies
// cannot wait in buckets together. The walk starts from white, as the canvas modulate goes to the
// renderer separately.
void RedoruRezizeCanvas::_render_canvas_item_tree(Item *p_canvas_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, RasterizerCanvas::Light *p_lights) {
	mirror_buckets.reset();
	_render_canvas_item(p_canvas_item, p_transform, p_clip_rect, Color(1, 1, 1, 1), 0, mirror_buckets, nullptr, nullptr);
	_render_buckets(mirror_buckets, p_modulate, p_lights, p_transform, nullptr, 0);
	// Leaves no item pointers in the buckets after drawing; an item may be freed before the next
	// frame.
	mirror_buckets.reset();
}

// Draws one canvas. Without mirroring, all top-level items share one set of buckets, so z orders
// across the whole canvas. As soon as one item is mirrored, each tree and each copy is rendered on
// its own, and z only orders items within a tree.
void RedoruRezizeCanvas::render_canvas(Canvas *p_canvas, const Transform2D &p_transform, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights, const Rect2 &p_clip_rect, int p_canvas_layer_id) {
	// Opened before the walk on both roads: the storage queries that
	// measure the items (the boxes of mesh commands) fall inside the
	// canvas's pass, as every other call of it does.
	RSG::canvas_render->canvas_begin();
	close_holes(p_canvas->child_items, p_canvas->child_holes);
	if (p_canvas->children_order_dirty) {
		Canvas::ChildItem *items = p_canvas->child_items.ptrw();
		// A scratch of its own is needed because the entries are ChildItem values, not pointers as
		// in merge_scratch. Sorting whole entries keeps each mirror setting with its item.
		LocalVector<Canvas::ChildItem, uint32_t> scratch;
		merge_sort(items, uint32_t(p_canvas->child_items.size()), scratch, [](const Canvas::ChildItem &a, const Canvas::ChildItem &b) { return a.item->draw_index < b.item->draw_index; });
		renumber_slots(p_canvas->child_items);
		p_canvas->children_order_dirty = false;
	}

	const int count = p_canvas->child_items.size();
	const Canvas::ChildItem *ci = p_canvas->child_items.ptr();
	bool has_mirror = false;
	for (int i = 0; i < count; i++) {
		if (ci[i].mirror.x || ci[i].mirror.y) {
			has_mirror = true;
			break;
		}
	}

	if (!has_mirror) {
		plain_buckets.reset();
		for (int i = 0; i < count; i++) {
			_render_canvas_item(ci[i].item, p_transform, p_clip_rect, Color(1, 1, 1, 1), 0, plain_buckets, nullptr, nullptr);
		}
		_render_buckets(plain_buckets, p_canvas->modulate, p_lights, p_transform, p_masked_lights, p_canvas_layer_id);
		plain_buckets.reset();
	} else {
		for (int i = 0; i < count; i++) {
			const Point2 mirror = ci[i].mirror;
			_render_canvas_item_tree(ci[i].item, p_transform, p_clip_rect, p_canvas->modulate, p_lights);
			// Each nonzero axis adds a shifted copy, and both together add the diagonal one. A
			// mirror of (200, 0) draws the tree at x 0 and 200; (200, 100) draws four copies, the
			// last shifted by both. The shift is multiplied on the right, so it is measured in
			// canvas units.
			if (mirror.x) {
				_render_canvas_item_tree(ci[i].item, p_transform * Transform2D(0, Vector2(mirror.x, 0)), p_clip_rect, p_canvas->modulate, p_lights);
			}
			if (mirror.y) {
				_render_canvas_item_tree(ci[i].item, p_transform * Transform2D(0, Vector2(0, mirror.y)), p_clip_rect, p_canvas->modulate, p_lights);
			}
			if (mirror.x && mirror.y) {
				_render_canvas_item_tree(ci[i].item, p_transform * Transform2D(0, mirror), p_clip_rect, p_canvas->modulate, p_lights);
			}
		}
	}
	RSG::canvas_render->canvas_end();
}

// ---- canvases ----

RID RedoruRezizeCanvas::canvas_create() {
	Canvas *canvas = canvas_owner.create();
	return canvas_owner.make_rid(canvas);
}

// The setting lives in the canvas's child entry, not in the item. It can be set only while the
// item hangs directly under this canvas, and does not follow the item to a new parent.
void RedoruRezizeCanvas::canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) {
	Canvas *canvas = canvas_owner.get_or_null(p_canvas);
	ERR_FAIL_COND(!canvas);
	Item *canvas_item = canvas_item_owner.get_or_null(p_item);
	ERR_FAIL_COND(!canvas_item);
	const int idx = canvas_item->parent == p_canvas ? canvas_item->slot_in_parent : -1;
	ERR_FAIL_COND(idx == -1);
	canvas->child_items.write[idx].mirror = p_mirroring;
}

void RedoruRezizeCanvas::canvas_set_modulate(RID p_canvas, const Color &p_color) {
	Canvas *canvas = canvas_owner.get_or_null(p_canvas);
	ERR_FAIL_COND(!canvas);
	canvas->modulate = p_color;
}

void RedoruRezizeCanvas::canvas_set_disable_scale(bool p_disable) {
	disable_scale = p_disable;
}

void RedoruRezizeCanvas::canvas_set_parent(RID p_canvas, RID p_parent, float p_scale) {
	Canvas *canvas = canvas_owner.get_or_null(p_canvas);
	ERR_FAIL_COND(!canvas);
	canvas->parent = p_parent;
	canvas->parent_scale = p_scale;
}

// ---- canvas items ----

RID RedoruRezizeCanvas::canvas_item_create() {
	Item *canvas_item = canvas_item_owner.create();
	return canvas_item_owner.make_rid(canvas_item);
}

// Forgets the cached child counts that may include p_item: its own, and those of the unbroken
// chain of y-sorted items above it. It stops at the first parent that does not sort, since no
// collection reaches down through one. With C in B in A, both sorting, hiding C resets all three.
void RedoruRezizeCanvas::_mark_ysort_dirty(Item *p_item) {
	Item *item = p_item;
	// The walk is bounded by the item count, so a damaged tree cannot hang it.
	uint32_t steps = canvas_item_owner.get_rid_count();
	while (item && steps--) {
		item->ysort_children_count = -1;
		Item *parent = canvas_item_owner.get_or_null(item->parent);
		if (!parent || !parent->sort_children_by_y) {
			break;
		}
		item = parent;
	}
}

// Follows the parent links upwards from p_item, counting p_item itself as a match. A canvas RID
// finds nothing in canvas_item_owner, so the walk ends at the top of the tree; the step count
// bounds it as in _mark_ysort_dirty.
bool RedoruRezizeCanvas::_is_self_or_ancestor(const Item *p_ancestor, const Item *p_item) const {
	uint32_t steps = canvas_item_owner.get_rid_count() + 1;
	for (const Item *item = p_item; item && steps--; item = canvas_item_owner.get_or_null(item->parent)) {
		if (item == p_ancestor) {
			return true;
		}
	}
	return false;
}

// Unlinks the item from a canvas or a parent item and does nothing for one without a parent. The
// siblings' order is not marked dirty, as removing an entry does not change their relative order.
void RedoruRezizeCanvas::_detach_from_parent(Item *p_item) {
	if (!p_item->parent.is_valid()) {
		return;
	}
	if (Canvas *canvas = canvas_owner.get_or_null(p_item->parent)) {
		leave_slot(canvas->child_items, canvas->child_holes, p_item);
	} else if (Item *item_owner = canvas_item_owner.get_or_null(p_item->parent)) {
		leave_slot(item_owner->child_items, item_owner->child_holes, p_item);
		// Marking starts at the former parent, whose count included this item.
		if (item_owner->sort_children_by_y) {
			_mark_ysort_dirty(item_owner);
		}
	}
	p_item->parent = RID();
	// This pointer leads into the parent object, so it must not outlive the link: the parent could
	// be freed, and canvas_item_set_draw_index writes through it.
	p_item->parent_order_dirty = nullptr;
}

// Moves an item under a canvas or another item, or just detaches it when p_parent is an invalid
// RID. The cycle test comes before the detach, so a refused move leaves the item where it was.
void RedoruRezizeCanvas::canvas_item_set_parent(RID p_item, RID p_parent) {
	Item *canvas_item = canvas_item_owner.get_or_null(p_item);
	ERR_FAIL_COND(!canvas_item);
	// Drawing walks the tree recursively: an item may not hang below itself.
	Item *new_parent_item = canvas_item_owner.get_or_null(p_parent);
	ERR_FAIL_COND_MSG(new_parent_item && _is_self_or_ancestor(canvas_item, new_parent_item), "Can't make a canvas item a child of itself or of one of its descendants.");

	_detach_from_parent(canvas_item);

	if (!p_parent.is_valid()) {
		return;
	}
	if (Canvas *canvas = canvas_owner.get_or_null(p_parent)) {
		Canvas::ChildItem ci;
		ci.item = canvas_item;
		// Read before push_back, so it equals the index the new entry gets. Holes still count
		// towards size(), which keeps slot and position in step.
		canvas_item->slot_in_parent = canvas->child_items.size();
		canvas->child_items.push_back(ci);
		canvas->children_order_dirty = true;
		// Keeps the address of the parent's flag, so a later change of draw index can request a
		// sort without knowing whether the parent is a canvas or an item.
		canvas_item->parent_order_dirty = &canvas->children_order_dirty;
	} else if (new_parent_item) {
		canvas_item->slot_in_parent = new_parent_item->child_items.size();
		new_parent_item->child_items.push_back(canvas_item);
		new_parent_item->children_order_dirty = true;
		canvas_item->parent_order_dirty = &new_parent_item->children_order_dirty;
		if (new_parent_item->sort_children_by_y) {
			_mark_ysort_dirty(new_parent_item);
		}
	} else {
		// A valid RID that names neither a canvas nor an item ends here. The item has already left
		// its old parent and stays without one, as the assignment below is not reached.
		ERR_FAIL_MSG("Method failed.");
	}
	canvas_item->parent = p_parent;
}

// Declares canvas_item in the calling method and returns from that method when the RID names no
// item. It relies on the parameter being called p_item.
#define GET_ITEM_OR_FAIL                                          \
	Item *canvas_item = canvas_item_owner.get_or_null(p_item); \
	ERR_FAIL_COND(!canvas_item)

void RedoruRezizeCanvas::canvas_item_set_visible(RID p_item, bool p_visible) {
	GET_ITEM_OR_FAIL;
	canvas_item->visible = p_visible;
	// Visibility decides whether a y-sorted parent collects this item, so the cached counts above
	// it are no longer right.
	_mark_ysort_dirty(canvas_item);
}

void RedoruRezizeCanvas::canvas_item_set_light_mask(RID p_item, int p_mask) {
	GET_ITEM_OR_FAIL;
	canvas_item->light_mask = p_mask;
}

void RedoruRezizeCanvas::canvas_item_set_update_when_visible(RID p_item, bool p_update) {
	GET_ITEM_OR_FAIL;
	canvas_item->update_when_visible = p_update;
}

void RedoruRezizeCanvas::canvas_item_set_transform(RID p_item, const Transform2D &p_transform) {
	GET_ITEM_OR_FAIL;
	// No y-sort invalidation is needed: the collection reads positions again on each walk, and a
	// move does not change how many children there are.
	canvas_item->transform = p_transform;
}

void RedoruRezizeCanvas::canvas_item_set_clip(RID p_item, bool p_clip) {
	GET_ITEM_OR_FAIL;
	canvas_item->clip = p_clip;
}

void RedoruRezizeCanvas::canvas_item_set_distance_field_mode(RID p_item, bool p_enable) {
	GET_ITEM_OR_FAIL;
	canvas_item->distance_field = p_enable;
}

void RedoruRezizeCanvas::canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) {
	GET_ITEM_OR_FAIL;
	canvas_item->custom_rect = p_custom_rect;
	canvas_item->rect = p_rect;
}

void RedoruRezizeCanvas::canvas_item_set_modulate(RID p_item, const Color &p_color) {
	GET_ITEM_OR_FAIL;
	canvas_item->modulate = p_color;
}

void RedoruRezizeCanvas::canvas_item_set_self_modulate(RID p_item, const Color &p_color) {
	GET_ITEM_OR_FAIL;
	canvas_item->self_modulate = p_color;
}

void RedoruRezizeCanvas::canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) {
	GET_ITEM_OR_FAIL;
	canvas_item->draw_behind_parent = p_enable;
}

void RedoruRezizeCanvas::canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased) {
	GET_ITEM_OR_FAIL;
	Item::CommandLine *line = canvas_item->alloc_command<Item::CommandLine>();
	line->color = p_color;
	line->from = p_from;
	line->to = p_to;
	line->width = p_width;
	line->antialiased = p_antialiased;
	// The new command can enlarge the item, so the measured rect is out of date. The walk uses
	// that rect for culling, clipping and light tests.
	canvas_item->rect_dirty = true;
}

namespace {

// The colour list of a thin line: one white when empty, the first colour
// when the count matches neither one nor the points.
Vector<Color> thin_line_colors(const Vector<Color> &p_colors, int p_point_count) {
	// Callers get either one colour for the whole line or exactly one per point. Three colours for
	// five points shrink to the first; one colour, or five for five, pass through unchanged.
	if (p_colors.size() == 0) {
		Vector<Color> white;
		white.push_back(Color(1, 1, 1, 1));
		return white;
	}
	if (p_colors.size() > 1 && p_colors.size() != p_point_count) {
		Vector<Color> first;
		first.push_back(p_colors[0]);
		return first;
	}
	return p_colors;
}

// A wide line's command whose arrays the allocator refused: no points.
void empty_polyline(RasterizerCanvas::Item::CommandPolyLine *p_pline) {
	p_pline->triangles.resize(0);
	p_pline->lines.resize(0);
	p_pline->triangle_colors.resize(0);
	p_pline->line_colors.resize(0);
}

} // namespace

// Records a connected line. Up to width 1 the points are stored as they are; wider lines become a
// triangle strip with two vertices per point, plus an outline around it when antialiased.
void RedoruRezizeCanvas::canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(p_points.size() < 2);
	GET_ITEM_OR_FAIL;
	Item::CommandPolyLine *pline = canvas_item->alloc_command<Item::CommandPolyLine>();
	pline->antialiased = p_antialiased;
	pline->multiline = false;

	if (p_width <= 1) {
		pline->lines = p_points;
		pline->line_colors = thin_line_colors(p_colors, p_points.size());
	} else {
		const int pc = p_points.size();
		// Twice the points, in up to four arrays: when the allocator refuses
		// one (reported there) the command is left empty and draws nothing,
		// where the strip was written through the null pointers it left.
		if (pline->triangles.resize(pc * 2) != OK || (p_antialiased && pline->lines.resize(pc * 2) != OK)) {
			empty_polyline(pline);
			canvas_item->rect_dirty = true;
			return;
		}
		// The colour arrays end up with one entry or with one per vertex. The pointers taken below
		// are null in the single-colour case, and the loop then skips the per-vertex writes.
		if (p_colors.size() == 0) {
			pline->triangle_colors.push_back(Color(1, 1, 1, 1));
			if (p_antialiased) {
				pline->line_colors.push_back(Color(1, 1, 1, 1));
			}
		} else if (p_colors.size() == 1) {
			pline->triangle_colors = p_colors;
			pline->line_colors = p_colors;
		} else if (p_colors.size() != pc) {
			pline->triangle_colors.push_back(p_colors[0]);
			pline->line_colors.push_back(p_colors[0]);
		} else if (pline->triangle_colors.resize(pline->triangles.size()) != OK || pline->line_colors.resize(pline->lines.size()) != OK) {
			empty_polyline(pline);
			canvas_item->rect_dirty = true;
			return;
		}

		Vector2 prev_t;
		Point2 *triangles = pline->triangles.ptrw();
		Point2 *lines = pline->lines.ptrw();
		Color *triangle_colors = pline->triangle_colors.size() > 1 ? pline->triangle_colors.ptrw() : nullptr;
		Color *line_colors = pline->line_colors.size() > 1 ? pline->line_colors.ptrw() : nullptr;
		const Point2 *points = p_points.ptr();
		for (int i = 0; i < pc; i++) {
			Vector2 t;
			// The last point starts no segment, so it reuses the direction of the one before.
			if (i == pc - 1) {
				t = prev_t;
			} else {
				t = (points[i + 1] - points[i]).normalized();
				// Turns the segment direction by a right angle: (1, 0) becomes (0, -1).
				t = Vector2(t.y, -t.x);
				// The first point has no segment before it, so its own normal stands in and the
				// average below is simply that normal.
				if (i == 0) {
					prev_t = t;
				}
			}
			// The normals of the two adjoining segments are averaged and scaled to half the width.
			// From (0, 0) to (10, 0) with width 4 the offset is (0, -2), giving strip vertices (0,
			// -2), (0, 2), (10, -2), (10, 2). A repeated point yields a zero normal for its empty
			// segment, and the neighbouring one decides alone.
			const Vector2 tangent = ((t + prev_t).normalized()) * p_width * 0.5;
			if (p_antialiased) {
				lines[i] = points[i] + tangent;
				// One side is written forwards and the other backwards, so the outline runs around
				// the strip: with three points, one side fills 0, 1, 2 and the other 5, 4, 3.
				// Vertex colours follow the same mirrored index.
				lines[pc * 2 - i - 1] = points[i] - tangent;
				if (line_colors) {
					line_colors[i] = p_colors[i];
					line_colors[pc * 2 - i - 1] = p_colors[i];
				}
			}
			// The strip alternates between the two sides, so each point's pair sits at 2i and 2i +
			// 1.
			triangles[i * 2 + 0] = points[i] + tangent;
			triangles[i * 2 + 1] = points[i] - tangent;
			if (triangle_colors) {
				triangle_colors[i * 2 + 0] = p_colors[i];
				triangle_colors[i * 2 + 1] = p_colors[i];
			}
			prev_t = t;
		}
	}
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(p_points.size() < 2);
	GET_ITEM_OR_FAIL;
	Item::CommandPolyLine *pline = canvas_item->alloc_command<Item::CommandPolyLine>();
	pline->antialiased = false;
	// Shares its command type with canvas_item_add_polyline; this flag tells the two apart. The
	// points go into `lines` unchanged, and no triangles are built.
	pline->multiline = true;
	pline->lines = p_points;
	pline->line_colors = thin_line_colors(p_colors, p_points.size());
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) {
	GET_ITEM_OR_FAIL;
	Item::CommandRect *rect = canvas_item->alloc_command<Item::CommandRect>();
	rect->modulate = p_color;
	rect->rect = p_rect;
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) {
	GET_ITEM_OR_FAIL;
	Item::CommandCircle *circle = canvas_item->alloc_command<Item::CommandCircle>();
	circle->color = p_color;
	circle->pos = p_pos;
	circle->radius = p_radius;
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) {
	GET_ITEM_OR_FAIL;
	Item::CommandRect *rect = canvas_item->alloc_command<Item::CommandRect>();
	rect->modulate = p_modulate;
	rect->rect = p_rect;
	rect->flags = 0;
	if (p_tile) {
		rect->flags |= Item::FLAG_TILE | Item::FLAG_REGION;
		// The source is as large as the drawn rect, taken as absolute values because a negative
		// size below only means a flip. A rect of size (-64, 32) gets a 64 by 32 source, the
		// horizontal flip flag, and a stored width of 64.
		rect->source = Rect2(0, 0, Math::abs(p_rect.size.width), Math::abs(p_rect.size.height));
	}
	if (p_rect.size.x < 0) {
		rect->flags |= Item::FLAG_FLIP_H;
		rect->rect.size.x = -rect->rect.size.x;
	}
	if (p_rect.size.y < 0) {
		rect->flags |= Item::FLAG_FLIP_V;
		rect->rect.size.y = -rect->rect.size.y;
	}
	if (p_transpose) {
		rect->flags |= Item::FLAG_TRANSPOSE;
		// Done after the flips, so the flags were chosen from the axes as the caller gave them and
		// the swapped sizes are already positive.
		SWAP(rect->rect.size.x, rect->rect.size.y);
	}
	rect->texture = p_texture;
	rect->normal_map = p_normal_map;
	canvas_item->rect_dirty = true;
}

// A negative size on either rect flips along that axis (on both, the flips
// cancel); the command keeps the sizes positive.
static void _unflip_region(RasterizerCanvas::Item::CommandRect *p_rect) {
	// The rect's sign is handled first and sets the flag; the source's sign then toggles it, so
	// the order matters. Widths of -16 and -8 set and clear the horizontal flag, leaving 16 and 8;
	// with only the source negative the flag ends up set.
	const uint8_t flips[2] = { RasterizerCanvas::Item::FLAG_FLIP_H, RasterizerCanvas::Item::FLAG_FLIP_V };
	for (int axis = 0; axis < 2; axis++) {
		if (p_rect->rect.size[axis] < 0) {
			p_rect->flags |= flips[axis];
			p_rect->rect.size[axis] = -p_rect->rect.size[axis];
		}
		if (p_rect->source.size[axis] < 0) {
			p_rect->flags ^= flips[axis];
			p_rect->source.size[axis] = -p_rect->source.size[axis];
		}
	}
}

// A region command, untransposed.
static QV_FORCE_INLINE void _set_region(RasterizerCanvas::Item::CommandRect *p_command, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, RID p_normal_map, bool p_clip_uv) {
	p_command->modulate = p_modulate;
	p_command->rect = p_rect;
	p_command->texture = p_texture;
	p_command->normal_map = p_normal_map;
	p_command->source = p_src_rect;
	// Assigned, not combined with what was there, so callers that want more flags must add them
	// after this call.
	p_command->flags = RasterizerCanvas::Item::FLAG_REGION | (p_clip_uv ? RasterizerCanvas::Item::FLAG_CLIP_UV : 0);
	// Text records one of these per glyph, never flipped: the flips are
	// worked out apart.
	if (unlikely(p_rect.size.x < 0 || p_rect.size.y < 0 || p_src_rect.size.x < 0 || p_src_rect.size.y < 0)) {
		_unflip_region(p_command);
	}
}

void RedoruRezizeCanvas::canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) {
	GET_ITEM_OR_FAIL;
	Item::CommandRect *rect = canvas_item->alloc_command<Item::CommandRect>();
	_set_region(rect, p_rect, p_texture, p_src_rect, p_modulate, p_normal_map, p_clip_uv);
	// Has to follow _set_region, which overwrites the flags and makes the sizes positive before
	// they are swapped.
	if (p_transpose) {
		rect->flags |= Item::FLAG_TRANSPOSE;
		SWAP(rect->rect.size.x, rect->rect.size.y);
	}
	canvas_item->rect_dirty = true;
}

// Records p_count region commands with a single item lookup and one rect invalidation for the
// whole run. p_glyphs must hold at least p_count entries; a count of zero adds no commands.
void RedoruRezizeCanvas::canvas_item_add_glyph_run(RID p_item, RID p_texture, const RedoruRezize::GlyphRect *p_glyphs, int p_count, const Color &p_modulate) {
	Item *canvas_item = canvas_item_owner.get_or_null(p_item);
	if (unlikely(!canvas_item)) {
		// A run stands for its region calls, reports included: each glyph
		// reports as the region call does, so text drawn either way shows
		// the same reports for an item that is gone.
		for (int i = 0; i < p_count; i++) {
			canvas_item_add_texture_rect_region(p_item, p_glyphs[i].rect, p_texture, p_glyphs[i].source, p_modulate, false, RID(), false);
		}
		return;
	}
	for (int i = 0; i < p_count; i++) {
		_set_region(canvas_item->alloc_command<Item::CommandRect>(), p_glyphs[i].rect, p_texture, p_glyphs[i].source, p_modulate, RID(), false);
	}
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, RedoruRezize::NinePatchAxisMode p_x_axis_mode, RedoruRezize::NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) {
	GET_ITEM_OR_FAIL;
	Item::CommandNinePatch *style = canvas_item->alloc_command<Item::CommandNinePatch>();
	style->texture = p_texture;
	style->normal_map = p_normal_map;
	style->rect = p_rect;
	style->source = p_source;
	style->draw_center = p_draw_center;
	style->color = p_modulate;
	// The margins are stored in the order left, top, right, bottom.
	style->margin[0] = p_topleft.x;
	style->margin[1] = p_topleft.y;
	style->margin[2] = p_bottomright.x;
	style->margin[3] = p_bottomright.y;
	style->axis_x = p_x_axis_mode;
	style->axis_y = p_y_axis_mode;
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) {
	GET_ITEM_OR_FAIL;
	// The lists are kept as given: the renderers paint with the first
	// colour when there are fewer than the points, use the uvs only when
	// there is one per point, and skip (with a report) a primitive with no
	// point; it measures as the empty rect.
	Item::CommandPrimitive *prim = canvas_item->alloc_command<Item::CommandPrimitive>();
	prim->texture = p_texture;
	prim->normal_map = p_normal_map;
	prim->points = p_points;
	prim->uvs = p_uvs;
	prim->colors = p_colors;
	prim->width = p_width;
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) {
	GET_ITEM_OR_FAIL;
	Vector<int> indices;
	// A failed triangulation may have left some triangles behind: they are
	// dropped, so an outline that cannot be filled draws nothing.
	if (!Triangulate::triangulate(p_points, indices)) {
		indices = Vector<int>();
	}
	// Checked before a command is allocated, so an outline that cannot be triangulated leaves the
	// item's command list as it was.
	ERR_FAIL_COND(indices.empty());
	Item::CommandPolygon *polygon = canvas_item->alloc_command<Item::CommandPolygon>();
	polygon->texture = p_texture;
	polygon->normal_map = p_normal_map;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->indices = indices;
	// Counts indices, not triangles: a four-point outline gives two triangles and a count of 6.
	polygon->count = indices.size();
	polygon->antialiased = p_antialiased;
	polygon->antialiasing_use_indices = false;
	canvas_item->rect_dirty = true;
}

// Records ready-made triangles, indexed or not. All the size checks come before the allocation, so
// refused input adds no command to the item.
void RedoruRezizeCanvas::canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Vector<int> &p_bones, const Vector<float> &p_weights, RID p_texture, int p_count, RID p_normal_map, bool p_antialiased, bool p_antialiasing_use_indices) {
	GET_ITEM_OR_FAIL;
	const int vertex_count = p_points.size();
	ERR_FAIL_COND(vertex_count == 0);
	// Colours may be absent, a single one for all, or one per vertex; uvs must be absent or one
	// per vertex.
	ERR_FAIL_COND(!p_colors.empty() && p_colors.size() != vertex_count && p_colors.size() != 1);
	ERR_FAIL_COND(!p_uvs.empty() && p_uvs.size() != vertex_count);
	// Bones and weights come in fours: a mesh of 3 vertices needs 12 of each, or none.
	ERR_FAIL_COND(!p_bones.empty() && p_bones.size() != vertex_count * 4);
	ERR_FAIL_COND(!p_weights.empty() && p_weights.size() != vertex_count * 4);
	const Vector<int> &indices = p_indices;
	// Without indices, each three consecutive points form a triangle, so the number of points must
	// divide by three; otherwise the number of indices must.
	if (indices.empty()) {
		ERR_FAIL_COND(vertex_count % 3 != 0);
	} else {
		ERR_FAIL_COND(indices.size() % 3 != 0);
	}
	// Index values and the count are stored as given: the renderers leave
	// out each triangle that names a point the command lacks and read no
	// corner past its lists. The count is figured in 64 bits and kept
	// within int: three times an argument beyond a third of the int range
	// would overflow.
	const int64_t asked = p_count == -1 ? int64_t(indices.empty() ? vertex_count : indices.size()) : int64_t(p_count) * 3;
	// p_count is given in triangles and stored in corners: 2 becomes 6, and -1 takes the whole
	// list. A request of 1000000000 would need 3000000000 corners and is held at 2147483647.
	const int count = int(CLAMP(asked, int64_t(INT32_MIN), int64_t(INT32_MAX)));

	// Every field is set below: a polygon drawn again from the same lists
	// (a style box's cached mesh) assigns each list to itself.
	Item::CommandPolygon *polygon = canvas_item->alloc_polygon_reusing();
	polygon->texture = p_texture;
	polygon->normal_map = p_normal_map;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->bones = p_bones;
	polygon->weights = p_weights;
	polygon->indices = p_indices;
	polygon->count = count;
	polygon->antialiased = p_antialiased;
	polygon->antialiasing_use_indices = p_antialiasing_use_indices;
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) {
	GET_ITEM_OR_FAIL;
	Item::CommandTransform *tr = canvas_item->alloc_command<Item::CommandTransform>();
	tr->xform = p_transform;
}

void RedoruRezizeCanvas::canvas_item_add_mesh(RID p_item, const RID &p_mesh, const Transform2D &p_transform, const Color &p_modulate, RID p_texture, RID p_normal_map) {
	GET_ITEM_OR_FAIL;
	Item::CommandMesh *m = canvas_item->alloc_command<Item::CommandMesh>();
	m->mesh = p_mesh;
	m->texture = p_texture;
	m->normal_map = p_normal_map;
	m->transform = p_transform;
	m->modulate = p_modulate;
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map) {
	GET_ITEM_OR_FAIL;
	Item::CommandParticles *part = canvas_item->alloc_command<Item::CommandParticles>();
	part->particles = p_particles;
	part->texture = p_texture;
	part->normal_map = p_normal_map;
	// Particles drawn on a canvas are processed like visible ones.
	RSG::storage->particles_request_process(p_particles);
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_texture, RID p_normal_map) {
	GET_ITEM_OR_FAIL;
	Item::CommandMultiMesh *mm = canvas_item->alloc_command<Item::CommandMultiMesh>();
	mm->multimesh = p_mesh;
	mm->texture = p_texture;
	mm->normal_map = p_normal_map;
	canvas_item->rect_dirty = true;
}

void RedoruRezizeCanvas::canvas_item_add_clip_ignore(RID p_item, bool p_ignore) {
	GET_ITEM_OR_FAIL;
	Item::CommandClipIgnore *ci = canvas_item->alloc_command<Item::CommandClipIgnore>();
	ci->ignore = p_ignore;
}

void RedoruRezizeCanvas::canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) {
	GET_ITEM_OR_FAIL;
	canvas_item->sort_children_by_y = p_enable;
	// The flag changes what the item's sorting ancestors collect as well as its own list, so the
	// marking climbs from here.
	_mark_ysort_dirty(canvas_item);
}

void RedoruRezizeCanvas::canvas_item_set_z_index(RID p_item, int p_z) {
	// This limit is what lets _render_canvas_item use a non-relative z as a bucket index without
	// clamping it.
	ERR_FAIL_COND(p_z < RedoruRezize::CANVAS_ITEM_Z_MIN || p_z > RedoruRezize::CANVAS_ITEM_Z_MAX);
	GET_ITEM_OR_FAIL;
	canvas_item->z_index = p_z;
}

void RedoruRezizeCanvas::canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) {
	GET_ITEM_OR_FAIL;
	canvas_item->z_relative = p_enable;
}

void RedoruRezizeCanvas::canvas_item_attach_skeleton(RID p_item, RID p_skeleton) {
	GET_ITEM_OR_FAIL;
	canvas_item->skeleton = p_skeleton;
}

void RedoruRezizeCanvas::canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) {
	GET_ITEM_OR_FAIL;
	// The item owns this struct. It is created or deleted only when the state really changes;
	// enabling again just updates the existing one below.
	if (bool(canvas_item->copy_back_buffer != nullptr) != p_enable) {
		if (p_enable) {
			canvas_item->copy_back_buffer = memnew(RasterizerCanvas::CopyBackBuffer);
		} else {
			memdelete(canvas_item->copy_back_buffer);
			canvas_item->copy_back_buffer = nullptr;
		}
	}
	if (p_enable) {
		canvas_item->copy_back_buffer->rect = p_rect;
		// A default Rect2 stands for the full area, not for an empty copy.
		canvas_item->copy_back_buffer->full = p_rect == Rect2();
	}
}

void RedoruRezizeCanvas::canvas_item_clear(RID p_item) {
	GET_ITEM_OR_FAIL;
	canvas_item->clear();
}

void RedoruRezizeCanvas::canvas_item_set_draw_index(RID p_item, int p_index) {
	GET_ITEM_OR_FAIL;
	canvas_item->draw_index = p_index;
	// Null while the item has no parent; attaching sets the parent's flag anyway. Sorting waits
	// until the next walk, so changing many indices costs one sort.
	if (canvas_item->parent_order_dirty) {
		*canvas_item->parent_order_dirty = true;
	}
}

void RedoruRezizeCanvas::canvas_item_set_material(RID p_item, RID p_material) {
	GET_ITEM_OR_FAIL;
	canvas_item->material = p_material;
}

void RedoruRezizeCanvas::canvas_item_set_use_parent_material(RID p_item, bool p_enable) {
	GET_ITEM_OR_FAIL;
	// Nothing needs invalidating, since material_owner is worked out again on each walk.
	canvas_item->use_parent_material = p_enable;
}

#undef GET_ITEM_OR_FAIL

// ---- lights ----

RID RedoruRezizeCanvas::canvas_light_create() {
	RasterizerCanvas::Light *clight = canvas_light_owner.create();
	// The renderer's own data for the light is made together with it and released in free(), so
	// the two live equally long.
	clight->light_internal = RSG::canvas_render->light_internal_create();
	return canvas_light_owner.make_rid(clight);
}

// Moves a light to another canvas, or detaches it when p_canvas names none. The old canvas is
// looked up through clight->canvas, so the erase must come before that field is overwritten.
void RedoruRezizeCanvas::canvas_light_attach_to_canvas(RID p_light, RID p_canvas) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get_or_null(p_light);
	ERR_FAIL_COND(!clight);
	if (Canvas *old = canvas_owner.get_or_null(clight->canvas)) {
		old->lights.erase(clight);
	}
	Canvas *canvas = canvas_owner.get_or_null(p_canvas);
	clight->canvas = canvas ? p_canvas : RID();
	if (canvas) {
		canvas->lights.insert(clight);
	}
}

// The counterpart of GET_ITEM_OR_FAIL for lights: it declares clight, returns on an unknown RID,
// and expects a parameter called p_light.
#define GET_LIGHT_OR_FAIL                                                      \
	RasterizerCanvas::Light *clight = canvas_light_owner.get_or_null(p_light); \
	ERR_FAIL_COND(!clight)

void RedoruRezizeCanvas::canvas_light_set_enabled(RID p_light, bool p_enabled) {
	GET_LIGHT_OR_FAIL;
	clight->enabled = p_enabled;
}
void RedoruRezizeCanvas::canvas_light_set_scale(RID p_light, float p_scale) {
	GET_LIGHT_OR_FAIL;
	clight->scale = p_scale;
}
void RedoruRezizeCanvas::canvas_light_set_transform(RID p_light, const Transform2D &p_transform) {
	GET_LIGHT_OR_FAIL;
	clight->xform = p_transform;
}
void RedoruRezizeCanvas::canvas_light_set_texture(RID p_light, RID p_texture) {
	GET_LIGHT_OR_FAIL;
	clight->texture = p_texture;
}
void RedoruRezizeCanvas::canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) {
	GET_LIGHT_OR_FAIL;
	clight->texture_offset = p_offset;
}
void RedoruRezizeCanvas::canvas_light_set_color(RID p_light, const Color &p_color) {
	GET_LIGHT_OR_FAIL;
	clight->color = p_color;
}
void RedoruRezizeCanvas::canvas_light_set_height(RID p_light, float p_height) {
	GET_LIGHT_OR_FAIL;
	clight->height = p_height;
}
void RedoruRezizeCanvas::canvas_light_set_energy(RID p_light, float p_energy) {
	GET_LIGHT_OR_FAIL;
	clight->energy = p_energy;
}
void RedoruRezizeCanvas::canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) {
	GET_LIGHT_OR_FAIL;
	// Both ends are inclusive in _light_mask_canvas_items, so equal values select a single z.
	clight->z_min = p_min_z;
	clight->z_max = p_max_z;
}
void RedoruRezizeCanvas::canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) {
	GET_LIGHT_OR_FAIL;
	clight->layer_min = p_min_layer;
	clight->layer_max = p_max_layer;
}
void RedoruRezizeCanvas::canvas_light_set_item_cull_mask(RID p_light, int p_mask) {
	GET_LIGHT_OR_FAIL;
	clight->item_mask = p_mask;
}
void RedoruRezizeCanvas::canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) {
	GET_LIGHT_OR_FAIL;
	clight->item_shadow_mask = p_mask;
}
void RedoruRezizeCanvas::canvas_light_set_mode(RID p_light, RedoruRezize::CanvasLightMode p_mode) {
	GET_LIGHT_OR_FAIL;
	clight->mode = p_mode;
}

void RedoruRezizeCanvas::canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) {
	GET_LIGHT_OR_FAIL;
	// Whether the shadow buffer exists is itself the on/off state, so asking for the state already
	// in force neither creates a second buffer nor frees one twice.
	if (clight->shadow_buffer.is_valid() == p_enabled) {
		return;
	}
	if (p_enabled) {
		clight->shadow_buffer = RSG::storage->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	} else {
		RSG::storage->free(clight->shadow_buffer);
		clight->shadow_buffer = RID();
	}
}

void RedoruRezizeCanvas::canvas_light_set_shadow_buffer_size(RID p_light, int p_size) {
	ERR_FAIL_COND(p_size < 32 || p_size > 16384);
	GET_LIGHT_OR_FAIL;
	// Rounded up to a power of two, so 1000 becomes 1024. The result stays within the limit
	// checked above because 16384 is itself a power of two. Comparing after rounding means that
	// going from 1000 to 1020 does not rebuild the buffer.
	const int new_size = int(next_power_of_2(uint32_t(p_size)));
	if (new_size == clight->shadow_buffer_size) {
		return;
	}
	clight->shadow_buffer_size = new_size;
	// With shadows off only the size is remembered, and canvas_light_set_shadow_enabled uses it
	// later. With shadows on, the old buffer is released and replaced at once.
	if (clight->shadow_buffer.is_valid()) {
		RSG::storage->free(clight->shadow_buffer);
		clight->shadow_buffer = RSG::storage->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	}
}

void RedoruRezizeCanvas::canvas_light_set_shadow_gradient_length(RID p_light, float p_length) {
	ERR_FAIL_COND(p_length < 0);
	GET_LIGHT_OR_FAIL;
	clight->shadow_gradient_length = p_length;
}
void RedoruRezizeCanvas::canvas_light_set_shadow_filter(RID p_light, RedoruRezize::CanvasLightShadowFilter p_filter) {
	GET_LIGHT_OR_FAIL;
	clight->shadow_filter = p_filter;
}
void RedoruRezizeCanvas::canvas_light_set_shadow_color(RID p_light, const Color &p_color) {
	GET_LIGHT_OR_FAIL;
	clight->shadow_color = p_color;
}
void RedoruRezizeCanvas::canvas_light_set_shadow_smooth(RID p_light, float p_smooth) {
	GET_LIGHT_OR_FAIL;
	clight->shadow_smooth = p_smooth;
}

#undef GET_LIGHT_OR_FAIL

// ---- occluders ----

RID RedoruRezizeCanvas::canvas_light_occluder_create() {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.create();
	return canvas_light_occluder_owner.make_rid(occluder);
}

// Works like canvas_light_attach_to_canvas: the old canvas forgets the occluder before its RID is
// overwritten, and an unknown canvas leaves it detached.
void RedoruRezizeCanvas::canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get_or_null(p_occluder);
	ERR_FAIL_COND(!occluder);
	if (Canvas *old = canvas_owner.get_or_null(occluder->canvas)) {
		old->occluders.erase(occluder);
	}
	Canvas *canvas = canvas_owner.get_or_null(p_canvas);
	occluder->canvas = canvas ? p_canvas : RID();
	if (canvas) {
		canvas->occluders.insert(occluder);
	}
}

void RedoruRezizeCanvas::canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get_or_null(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->enabled = p_enabled;
}

// Links an occluder to a shared polygon and copies the polygon's buffer handle, bounds and cull
// mode into it. Being listed in `owners` is what keeps those copies current, as the polygon's
// setters push later changes to each owner.
void RedoruRezizeCanvas::canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get_or_null(p_occluder);
	ERR_FAIL_COND(!occluder);
	if (LightOccluderPolygon *old = canvas_light_occluder_polygon_owner.get_or_null(occluder->polygon)) {
		old->owners.erase(occluder);
	}
	// Only a live polygon is taken; any other handle leaves the occluder without one.
	LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get_or_null(p_polygon);
	occluder->polygon = occluder_poly ? p_polygon : RID();
	occluder->polygon_buffer = RID();
	if (occluder_poly) {
		occluder_poly->owners.insert(occluder);
		occluder->polygon_buffer = occluder_poly->occluder;
		occluder->aabb_cache = occluder_poly->aabb;
		occluder->cull_cache = occluder_poly->cull_mode;
	}
}

void RedoruRezizeCanvas::canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get_or_null(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->xform = p_xform;
}

void RedoruRezizeCanvas::canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) {
	RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get_or_null(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->light_mask = p_mask;
}

RID RedoruRezizeCanvas::canvas_occluder_polygon_create() {
	LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.create();
	// The storage resource belongs to the polygon and keeps its handle for the polygon's whole
	// life, so occluders can hold a copy of it while shapes change; free() releases it.
	occluder_poly->occluder = RSG::storage->canvas_light_occluder_create();
	return canvas_light_occluder_polygon_owner.make_rid(occluder_poly);
}

// Turns an outline into separate segments, each with its own two end points, and passes them to
// canvas_occluder_polygon_set_shape_as_lines.
void RedoruRezizeCanvas::canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape, bool p_closed) {
	const LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get_or_null(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	const int lc = p_shape.size();
	// Too short to form an outline, so the points go on as they are: none empties the shape, two
	// make one segment, and a single one is refused there as an odd count.
	if (lc <= 2) {
		canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, p_shape);
		return;
	}
	PoolVector<Vector2> lines;
	// Four points give 4 segments and 8 entries when closed, 3 segments and 6 entries when open.
	const int segments = p_closed ? lc : lc - 1;
	// Lines the allocator refuses (reported there) leave the polygon as it
	// was; they were written through the null pointer the refusal left.
	if (lines.resize(segments * 2) != OK) {
		return;
	}
	{
		// The inner block ends the write and read access before the lines are handed on.
		PoolVector<Vector2>::Write w = lines.write();
		PoolVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < segments; i++) {
			w[i * 2 + 0] = r[i];
			// The modulo brings the last segment of a closed outline back to point 0. In an open
			// one i + 1 stays below lc, so it has no effect.
			w[i * 2 + 1] = r[(i + 1) % lc];
		}
	}
	canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, lines);
}

void RedoruRezizeCanvas::canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape) {
	LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get_or_null(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	// Points are taken in pairs, so an odd count is refused before anything is changed.
	ERR_FAIL_COND(p_shape.size() & 1);
	const int lc = p_shape.size();
	occluder_poly->aabb = Rect2();
	{
		PoolVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < lc; i++) {
			if (i == 0) {
				// The first point places the box. Growing it from the default Rect2 would always
				// include the origin, however far away the shape is.
				occluder_poly->aabb.position = r[i];
			} else {
				occluder_poly->aabb.expand_to(r[i]);
			}
		}
	}
	RSG::storage->canvas_light_occluder_set_polylines(occluder_poly->occluder, p_shape);
	// The occluders hold copies of the bounds, so each one has to be updated here. The buffer
	// handle has not changed and needs no refresh.
	for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = occluder_poly->owners.front(); E; E = E->next()) {
		E->get()->aabb_cache = occluder_poly->aabb;
	}
}

void RedoruRezizeCanvas::canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, RedoruRezize::CanvasOccluderPolygonCullMode p_mode) {
	LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get_or_null(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	occluder_poly->cull_mode = p_mode;
	// Pushes the mode to the occluders' copies, just as the bounds are pushed when the shape
	// changes.
	for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = occluder_poly->owners.front(); E; E = E->next()) {
		E->get()->cull_cache = p_mode;
	}
}

// ---- freeing ----

bool RedoruRezizeCanvas::free(RID p_rid) {
	// Looks the RID up among canvases, items, lights, occluders and polygons in turn, and cuts all
	// links to the object before releasing it. Returns false when none of them knows the RID, so
	// the caller can tell it was not handled here.
	if (Canvas *canvas = canvas_owner.get_or_null(p_rid)) {
		// Each round removes the front entry, which ends the loop. The viewport's canvas_map entry
		// goes too, otherwise the viewport would keep referring to a freed canvas.
		while (canvas->viewports.size()) {
			RedoruRezizeViewport::Viewport *vp = RSG::viewport->viewport_owner.get_or_null(canvas->viewports.front()->get());
			ERR_FAIL_COND_V(!vp, true);
			Map<RID, RedoruRezizeViewport::Viewport::CanvasData, RedoruRezizeViewport::RIDIdLess>::Element *E = vp->canvas_map.find(p_rid);
			ERR_FAIL_COND_V(!E, true);
			vp->canvas_map.erase(p_rid);
			canvas->viewports.erase(canvas->viewports.front());
		}
		for (int i = 0; i < canvas->child_items.size(); i++) {
			// Empty slots are possible, as holes are closed lazily. Children are orphaned, not
			// freed: they lose their parent and the pointer into its dirty flag, and can be
			// attached elsewhere later.
			if (Item *child = canvas->child_items[i].item) {
				child->parent = RID();
				child->parent_order_dirty = nullptr;
				child->slot_in_parent = -1;
			}
		}
		for (Set<RasterizerCanvas::Light *, ByIdLess<RasterizerCanvas::Light>>::Element *E = canvas->lights.front(); E; E = E->next()) {
			E->get()->canvas = RID();
		}
		for (Set<RasterizerCanvas::LightOccluderInstance *, ByIdLess<RasterizerCanvas::LightOccluderInstance>>::Element *E = canvas->occluders.front(); E; E = E->next()) {
			E->get()->canvas = RID();
		}
		canvas_owner.free(p_rid);
		return true;
	}
	if (Item *canvas_item = canvas_item_owner.get_or_null(p_rid)) {
		// Comes first because the parent still lists this item and may count it in its y-sort;
		// both are settled while the item is alive.
		_detach_from_parent(canvas_item);
		for (int i = 0; i < canvas_item->child_items.size(); i++) {
			if (Item *child = canvas_item->child_items[i]) {
				child->parent = RID();
				child->parent_order_dirty = nullptr;
				child->slot_in_parent = -1;
			}
		}
		canvas_item_owner.free(p_rid);
		return true;
	}
	if (RasterizerCanvas::Light *canvas_light = canvas_light_owner.get_or_null(p_rid)) {
		if (Canvas *canvas = canvas_owner.get_or_null(canvas_light->canvas)) {
			canvas->lights.erase(canvas_light);
		}
		// The light owns its shadow buffer and its renderer data, so both are released before the
		// light that holds their handles.
		if (canvas_light->shadow_buffer.is_valid()) {
			RSG::storage->free(canvas_light->shadow_buffer);
		}
		RSG::canvas_render->light_internal_free(canvas_light->light_internal);
		canvas_light_owner.free(p_rid);
		return true;
	}
	if (RasterizerCanvas::LightOccluderInstance *occluder = canvas_light_occluder_owner.get_or_null(p_rid)) {
		// Both the polygon and the canvas keep raw pointers to the occluder, so it must leave both
		// sets before it is released.
		if (LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get_or_null(occluder->polygon)) {
			occluder_poly->owners.erase(occluder);
		}
		if (Canvas *canvas = canvas_owner.get_or_null(occluder->canvas)) {
			canvas->occluders.erase(occluder);
		}
		canvas_light_occluder_owner.free(p_rid);
		return true;
	}
	if (LightOccluderPolygon *occluder_poly = canvas_light_occluder_polygon_owner.get_or_null(p_rid)) {
		RSG::storage->free(occluder_poly->occluder);
		// The occluders outlive their polygon. Their handle and their copy of the buffer are
		// cleared, so that they do not refer to the storage resource freed just above.
		while (occluder_poly->owners.size()) {
			RasterizerCanvas::LightOccluderInstance *occluder = occluder_poly->owners.front()->get();
			occluder->polygon = RID();
			occluder->polygon_buffer = RID();
			occluder_poly->owners.erase(occluder_poly->owners.front());
		}
		canvas_light_occluder_polygon_owner.free(p_rid);
		return true;
	}
	return false;
}

// Allocates the slot arrays of both bucket sets. The memory arrives uninitialised, and reset()
// only clears the range in use, so every slot has to be set to null once here for append() to
// recognise an empty one.
RedoruRezizeCanvas::RedoruRezizeCanvas() {
	for (ZBuckets *buckets : { &plain_buckets, &mirror_buckets }) {
		buckets->first = static_cast<Item **>(Memory::alloc_static(sizeof(Item *) * Z_RANGE));
		buckets->last = static_cast<Item **>(Memory::alloc_static(sizeof(Item *) * Z_RANGE));
		for (int i = 0; i < Z_RANGE; i++) {
			buckets->first[i] = nullptr;
			buckets->last[i] = nullptr;
		}
	}
}

RedoruRezizeCanvas::~RedoruRezizeCanvas() {
	for (ZBuckets *buckets : { &plain_buckets, &mirror_buckets }) {
		Memory::free_static(buckets->first);
		Memory::free_static(buckets->last);
	}
	// These arrays were created one per nesting level in _render_canvas_item and belong to this
	// object.
	for (uint32_t i = 0; i < ysort_scratch.size(); i++) {
		memdelete(ysort_scratch[i]);
	}
}
