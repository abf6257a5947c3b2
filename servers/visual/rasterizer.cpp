#include "servers/visual/rasterizer.h"

#include "core/base/error_macros.h"
#include "core/base/memory.h"

Rasterizer *(*Rasterizer::_create_func)() = nullptr;
RasterizerStorage *RasterizerStorage::base_singleton = nullptr;

Rasterizer *Rasterizer::create() {
	// No driver gave its factory: calling the null pointer would crash.
	ERR_FAIL_NULL_V(_create_func, nullptr);
	return _create_func();
}

void RasterizerCanvas::Item::_arena_fill(ArenaBlock *p_block) {
	arena_block = p_block;
	arena_cursor = p_block->data();
	arena_end = p_block->data() + p_block->size;
}

void RasterizerCanvas::Item::_drop_retired() {
	while (retired) {
		OwningCommand *later = retired->next_owning;
		retired->~OwningCommand();
		retired = later;
	}
}

void *RasterizerCanvas::Item::_arena_alloc(uint32_t p_size) {
	p_size = (p_size + 7) & ~uint32_t(7);
	// Commands may now land anywhere ahead, on retired ones among them.
	_drop_retired();
	// The command goes in the next block after the one being filled that
	// holds it, else in a new one at the end. The block being filled is
	// kept, not searched for from the first: an item of many thousand
	// commands (a long text's glyphs) fills thousands of blocks, and a walk
	// per full block made recording it quadratic.
	ArenaBlock **link = &arena_block->next;
	while (*link && (*link)->size < p_size) {
		link = &(*link)->next;
	}
	if (!*link) {
		const uint32_t size = MAX(uint32_t(ARENA_BLOCK), p_size);
		ArenaBlock *block = static_cast<ArenaBlock *>(Memory::alloc_static(sizeof(ArenaBlock) + size));
		block->next = nullptr;
		block->size = size;
		*link = block;
	}
	_arena_fill(*link);
	void *mem = arena_cursor;
	arena_cursor += p_size;
	return mem;
}

void RasterizerCanvas::Item::clear() {
	// What the recording before did not reach goes now; this recording's
	// commands are retired in its order (the chain reversed).
	_drop_retired();
	while (last_owning) {
		OwningCommand *earlier = last_owning->next_owning;
		last_owning->next_owning = retired;
		retired = last_owning;
		last_owning = earlier;
	}
	commands.clear();
	_arena_fill(arena_first);
	clip = false;
	rect_dirty = true;
	final_clip_owner = nullptr;
	material_owner = nullptr;
	light_masked = false;
}

RasterizerCanvas::Item::Item() {
	arena_first = reinterpret_cast<ArenaBlock *>(arena_inline);
	arena_first->next = nullptr;
	arena_first->size = ARENA_INLINE;
	_arena_fill(arena_first);
}

RasterizerCanvas::Item::~Item() {
	clear();
	_drop_retired();
	for (ArenaBlock *block = arena_first->next; block;) {
		ArenaBlock *next = block->next;
		Memory::free_static(block);
		block = next;
	}
	if (copy_back_buffer) {
		memdelete(copy_back_buffer);
	}
}

namespace {

Rect2 bounds_of(const Vector<Point2> &p_points) {
	Rect2 r;
	for (int i = 0; i < p_points.size(); i++) {
		if (i == 0) {
			r.position = p_points[i];
		} else {
			r.expand_to(p_points[i]);
		}
	}
	return r;
}

Rect2 xy_of(const AABB &p_aabb) {
	return Rect2(p_aabb.position.x, p_aabb.position.y, p_aabb.size.x, p_aabb.size.y);
}

// The skeleton rect of a polygon whose bone and weight lists hold four
// entries per point: every bone's box of the points it weighs, placed by
// the bone. Bone indices outside the skeleton are skipped.
Rect2 skeleton_rect(const RasterizerCanvas::Item::CommandPolygon *p_polygon, RID p_skeleton) {
	RasterizerStorage *storage = RasterizerStorage::base_singleton;
	if (!storage) {
		return Rect2();
	}
	const int bone_count = storage->skeleton_get_bone_count(p_skeleton);
	if (bone_count <= 0) {
		return Rect2();
	}
	LocalVector<Rect2, uint32_t> bones;
	bones.resize(bone_count);
	for (int i = 0; i < bone_count; i++) {
		bones[i] = Rect2(0, 0, -1, -1);
	}
	const int point_count = p_polygon->points.size();
	const Point2 *points = p_polygon->points.ptr();
	const int *b = p_polygon->bones.ptr();
	const float *w = p_polygon->weights.ptr();
	for (int i = 0; i < point_count; i++) {
		for (int j = 0; j < 4; j++) {
			const int bone = b[i * 4 + j];
			if (w[i * 4 + j] == 0 || bone < 0 || bone >= bone_count) {
				continue;
			}
			Rect2 &r = bones[bone];
			if (r.size.x < 0) {
				r = Rect2(points[i], Vector2(0.00001, 0.00001));
			} else {
				r.expand_to(points[i]);
			}
		}
	}
	Rect2 result;
	for (int i = 0; i < bone_count; i++) {
		const Rect2 placed = storage->skeleton_bone_get_transform_2d(p_skeleton, i).xform(bones[i]);
		result = i == 0 ? placed : result.merge(placed);
	}
	return result;
}

} // namespace

const Rect2 &RasterizerCanvas::Item::get_rect() const {
	if (custom_rect || (!rect_dirty && !update_when_visible)) {
		return rect;
	}
	if (commands.size() == 0) {
		rect = Rect2();
		rect_dirty = false;
		return rect;
	}
	RasterizerStorage *storage = RasterizerStorage::base_singleton;
	const Transform2D *pending = nullptr;
	bool found = false;
	for (uint32_t i = 0; i < commands.size(); i++) {
		const Command *c = commands[i];
		Rect2 r;
		switch (c->type) {
			case Command::TYPE_LINE: {
				const CommandLine *line = static_cast<const CommandLine *>(c);
				r.position = line->from;
				r.expand_to(line->to);
			} break;
			case Command::TYPE_POLYLINE: {
				const CommandPolyLine *pline = static_cast<const CommandPolyLine *>(c);
				r = bounds_of(pline->triangles.size() ? pline->triangles : pline->lines);
			} break;
			case Command::TYPE_RECT:
				r = static_cast<const CommandRect *>(c)->rect;
				break;
			case Command::TYPE_NINEPATCH:
				r = static_cast<const CommandNinePatch *>(c)->rect;
				break;
			case Command::TYPE_PRIMITIVE:
				// An empty point list measures as the empty rect.
				r = bounds_of(static_cast<const CommandPrimitive *>(c)->points);
				break;
			case Command::TYPE_POLYGON: {
				const CommandPolygon *polygon = static_cast<const CommandPolygon *>(c);
				r = bounds_of(polygon->points);
				// Without a bone and a weight list of four entries per point
				// (a polygon on a skinned item that names no bones) no bone
				// moves the points: the rect stays their box.
				const bool weighted = polygon->bones.size() == polygon->points.size() * 4 && polygon->weights.size() == polygon->bones.size();
				if (skeleton.is_valid() && storage && polygon->points.size() && weighted) {
					r = r.merge(skeleton_rect(polygon, skeleton));
				}
			} break;
			case Command::TYPE_MESH:
				if (storage) {
					r = xy_of(storage->mesh_get_aabb(static_cast<const CommandMesh *>(c)->mesh, RID()));
				}
				break;
			case Command::TYPE_MULTIMESH:
				if (storage) {
					r = xy_of(storage->multimesh_get_aabb(static_cast<const CommandMultiMesh *>(c)->multimesh));
				}
				break;
			case Command::TYPE_PARTICLES: {
				const CommandParticles *particles = static_cast<const CommandParticles *>(c);
				if (storage && particles->particles.is_valid()) {
					r = xy_of(storage->particles_get_aabb(particles->particles));
				}
			} break;
			case Command::TYPE_CIRCLE: {
				const CommandCircle *circle = static_cast<const CommandCircle *>(c);
				r.position = circle->pos - Vector2(circle->radius, circle->radius);
				r.size = Vector2(circle->radius * 2, circle->radius * 2);
			} break;
			case Command::TYPE_TRANSFORM:
				// Applies to the one command that follows.
				pending = &static_cast<const CommandTransform *>(c)->xform;
				continue;
			case Command::TYPE_CLIP_IGNORE:
				break;
		}
		if (pending) {
			r = pending->xform(r);
			pending = nullptr;
		}
		if (found) {
			rect = rect.merge(r);
		} else {
			rect = r;
			found = true;
		}
	}
	// Only transforms: nothing was measured, and the stored rect stands.
	rect_dirty = false;
	return rect;
}
