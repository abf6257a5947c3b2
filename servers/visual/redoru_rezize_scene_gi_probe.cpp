// GI probes: the set-up of a probe's working copy from its baked data, the
// frame's step that decides what to relight and uploads finished levels,
// and the bake thread.

#include "servers/visual/redoru_rezize_scene.h"

#include "core/base/os_core.h"
#include "core/string/ustring.h"
#include "servers/visual/redoru_rezize_globals.h"

// Compared exactly, with no tolerance, because the answer decides both whether a bake is started
// and which lights that bake takes out and puts back. A field that _bake_gi_probe_light reads but
// this leaves out could change without a relight, and the leaves would keep the old share.
bool RedoruRezizeScene::InstanceGIProbeData::LightCache::operator==(const LightCache &p_other) const {
	return type == p_other.type && transform == p_other.transform && color == p_other.color && energy == p_other.energy &&
			radius == p_other.radius && attenuation == p_other.attenuation && spot_angle == p_other.spot_angle &&
			spot_attenuation == p_other.spot_attenuation && visible == p_other.visible;
}

// ---- set-up ----

String RedoruRezizeScene::_gi_probe_data_problem(const PoolVector<int> &p_data) {
	// The header may be read only once the array is known to be long enough for it, so this test
	// comes before the cast.
	if (p_data.size() < GI_PROBE_HEADER_INTS) {
		// The texts start with a verb because _setup_gi_probe puts "GI probe data " in front of
		// them.
		return "is shorter than its header";
	}
	PoolVector<int>::Read r = p_data.read();
	const GIProbeDataHeader *header = reinterpret_cast<const GIProbeDataHeader *>(r.ptr());
	// Later code shifts by the level count and sizes level_cell_lists with it, and the leaves are
	// the cells at level cell_subdiv - 1, so at least one level is needed.
	if (header->cell_subdiv < 1 || header->cell_subdiv > GI_PROBE_MAX_SUBDIV) {
		return vformat("has %d levels (1 to %d are possible)", int64_t(header->cell_subdiv), GI_PROBE_MAX_SUBDIV);
	}
	const uint32_t sizes[3] = { header->width, header->height, header->depth };
	for (int i = 0; i < 3; i++) {
		if (sizes[i] < 1) {
			return vformat("has a size of %d x %d x %d, which holds no cell", int64_t(sizes[0]), int64_t(sizes[1]), int64_t(sizes[2]));
		}
	}
	if (uint64_t(sizes[0]) * sizes[1] * sizes[2] > GI_PROBE_MAX_TEXELS) {
		return vformat("is too large: %d x %d x %d cells", int64_t(sizes[0]), int64_t(sizes[1]), int64_t(sizes[2]));
	}
	// Fewer ints than the cells would be read past their end; more are
	// left unread.
	if (header->cell_count < 1 || uint64_t(p_data.size()) < GI_PROBE_HEADER_INTS + uint64_t(header->cell_count) * GI_PROBE_CELL_INTS) {
		return vformat("holds %d ints, which is not the size of %d cells", int64_t(p_data.size()), int64_t(header->cell_count));
	}
	return String();
}

// Walks the tree depth first from the root, giving each cell reached its starting energy, its
// position within its own level and a place in that level's list. The position arguments are in
// leaf units. False means the data are not a proper tree; the arrays are then half filled and the
// caller has to drop them.
bool RedoruRezizeScene::_gi_probe_fill_local_data(int p_idx, int p_level, int p_x, int p_y, int p_z, const GIProbeDataCell *p_cells, const GIProbeDataHeader *p_header, InstanceGIProbeData::LocalData *p_local_data, Vector<uint32_t> *p_level_cell_lists, uint8_t *r_visited) {
	// Entering a cell once at most bounds the walk by the cell count and keeps a leaf from being
	// listed, and so lit, twice.
	if (r_visited[p_idx]) {
		return false; // shared or cyclic children: not a tree
	}
	r_visited[p_idx] = 1;
	const int cell_subdiv = p_header->cell_subdiv;
	const GIProbeDataCell &cell = p_cells[p_idx];
	InstanceGIProbeData::LocalData &local = p_local_data[p_idx];

	if (p_level == cell_subdiv - 1) {
		// Leaves start from their own emission.
		const uint32_t emission = cell.emission;
		// The lowest byte is an intensity from 0 to 8 that scales the three colour bytes above it.
		// A colour byte of 255 at intensity 255 gives 1.0 * 8.0 * 1024 = 8192, which fits the
		// 16-bit energy; a colour byte of 128 gives 4112.
		const float intensity = (emission & 0xFF) / 255.0 * 8.0;
		for (int c = 0; c < 3; c++) {
			const float channel = ((emission >> (24 - 8 * c)) & 0xFF) / 255.0;
			local.energy[c] = uint16_t(int(channel * intensity * 1024.0));
		}
	} else {
		// Cells above the leaves need no start value of their own: _bake_gi_downscale_light
		// overwrites them from their children in each bake.
		local.energy[0] = local.energy[1] = local.energy[2] = 0;
		// Half the side of this cell, in leaves. With 4 levels the grid is 8 leaves wide, so the
		// root's half is 4 and child 5 (binary 101) starts at x + 4, z + 4. gi_march picks
		// children by the same bits, so the two must stay in step.
		const int half = (1 << (cell_subdiv - 1)) >> (p_level + 1);
		for (int c = 0; c < 8; c++) {
			const uint32_t child = cell.children[c];
			if (child == 0xFFFFFFFF) {
				continue;
			}
			// Checked before the call, since the child number indexes r_visited and the cell
			// arrays straight away.
			if (child >= p_header->cell_count) {
				return false;
			}
			const int x = p_x + (c & 1 ? half : 0);
			const int y = p_y + (c & 2 ? half : 0);
			const int z = p_z + (c & 4 ? half : 0);
			if (!_gi_probe_fill_local_data(child, p_level + 1, x, y, z, p_cells, p_header, p_local_data, p_level_cell_lists, r_visited)) {
				return false;
			}
		}
	}

	// Turns leaf units into cells of this level, which are also the texels of the matching texture
	// level. With 4 levels, a level 1 cell starting at x = 4 is shifted by 2 and gets position 1;
	// leaves are not shifted.
	const int shift = cell_subdiv - 1 - p_level;
	local.pos[0] = p_x >> shift;
	local.pos[1] = p_y >> shift;
	local.pos[2] = p_z >> shift;
	p_level_cell_lists[p_level].push_back(p_idx);
	return true;
}

namespace {

// The DXT5 alpha half of one block: both ends and the 3-bit codes of the 16 texels.
void gi_probe_block_alpha(RedoruRezizeScene::InstanceGIProbeData::CompBlockS3TC &r_block, const RedoruRezizeScene::GIProbeDataCell *p_cells, const RedoruRezizeScene::InstanceGIProbeData::LocalData *p_local_data) {
	uint8_t grid[16] = {};
	int max_alpha = 0;
	int min_alpha = 255;
	for (uint32_t s = 0; s < r_block.source_count; s++) {
		const uint32_t cell = r_block.sources[s];
		const int alpha = (p_cells[cell].level_alpha >> 8) & 0xFF;
		const uint16_t *pos = p_local_data[cell].pos;
		grid[(pos[0] & 3) + 4 * (pos[1] & 3)] = alpha;
		max_alpha = MAX(max_alpha, alpha);
		min_alpha = MIN(min_alpha, alpha);
	}
	// Texels no cell covers are clear, so a partial block reaches down to 0.
	if (r_block.source_count < 16) {
		min_alpha = 0;
	}

	uint64_t codes = 0;
	if (min_alpha != max_alpha) {
		for (int k = 0; k < 16; k++) {
			// Rounds the alpha to one of eight even steps, t = 0 at the minimum and 7 at the
			// maximum. DXT5 gives code 0 to the first end, 1 to the second and 2 to 7 to the steps
			// going down between them, hence 8 - t. With ends 200 and 0, an alpha of 100 gives t =
			// 4 and code 4, which decodes to about 114.
			int t = int((grid[k] - min_alpha) * 7.0 / (max_alpha - min_alpha) + 0.5);
			t = CLAMP(t, 0, 7); // a full block with a texel left uncovered lies below min
			const uint64_t code = t == 7 ? 0 : (t == 0 ? 1 : 8 - t);
			codes |= code << (3 * k);
		}
	}
	// The larger end goes first because that order selects the eight-step palette in DXT5. When
	// both ends are equal the codes stay 0, which means the first end.
	r_block.alpha[0] = max_alpha;
	r_block.alpha[1] = min_alpha;
	// Sixteen codes of 3 bits fill 48 bits, stored as six bytes with the lowest first.
	for (int b = 0; b < 6; b++) {
		r_block.alpha[2 + b] = (codes >> (8 * b)) & 0xFF;
	}
}

} // namespace

// Sorts the cells into 4x4 texel blocks once per set-up, so that a bake has only the colour halves
// to work out. It reads the positions from local_data and the level count from mipmaps_3d, so both
// must be filled beforehand.
void RedoruRezizeScene::_gi_probe_build_s3tc_blocks(InstanceGIProbeData *p_probe) {
	PoolVector<int>::Read r = p_probe->probe_data.read();
	const GIProbeDataHeader *header = reinterpret_cast<const GIProbeDataHeader *>(r.ptr());
	const GIProbeDataCell *cells = reinterpret_cast<const GIProbeDataCell *>(r.ptr() + GI_PROBE_HEADER_INTS);
	PoolVector<InstanceGIProbeData::LocalData>::Read local = p_probe->local_data.read();
	const int levels = p_probe->mipmaps_3d.size();

	Vector<Map<uint32_t, InstanceGIProbeData::CompBlockS3TC>> blocks;
	blocks.resize(levels);
	for (uint32_t i = 0; i < header->cell_count; i++) {
		const int level = int(cells[i].level_alpha >> 16);
		const int mip = int(header->cell_subdiv) - 1 - level;
		if (mip < 0 || mip >= levels) {
			continue;
		}
		const uint32_t bw = (header->width >> mip) >> 2;
		const uint32_t bh = (header->height >> mip) >> 2;
		const uint16_t *pos = local[i].pos;
		// Blocks are flat, 4x4 texels in one depth slice, so z is not divided. In a 16x16 level
		// (4x4 blocks a slice) the cell at 5, 9, 2 falls in block 1 + 2 * 4 + 2 * 16 = 41. The
		// bake writes it at byte 16 * 41.
		const uint32_t block = (pos[0] >> 2) + (pos[1] >> 2) * bw + pos[2] * bw * bh;
		Map<uint32_t, InstanceGIProbeData::CompBlockS3TC>::Element *E = blocks.write[mip].find(block);
		if (!E) {
			InstanceGIProbeData::CompBlockS3TC k;
			k.offset = block;
			k.source_count = 0;
			E = blocks.write[mip].insert(block, k);
		}
		InstanceGIProbeData::CompBlockS3TC &k = E->value();
		// A block has 16 texels, and gi_block_color keeps room for 16 colours, so further cells
		// are reported and dropped.
		if (k.source_count == 16) {
			_err_print_error("_setup_gi_probe", __FILE__, __LINE__, "Condition \"k.source_count == 16\" is true. Continuing.");
			continue;
		}
		k.sources[k.source_count++] = i;
	}

	p_probe->mipmaps_s3tc.resize(levels);
	for (int m = 0; m < levels; m++) {
		PoolVector<InstanceGIProbeData::CompBlockS3TC> &level = p_probe->mipmaps_s3tc.write[m];
		level.resize(blocks[m].size());
		PoolVector<InstanceGIProbeData::CompBlockS3TC>::Write w = level.write();
		int index = 0;
		for (const Map<uint32_t, InstanceGIProbeData::CompBlockS3TC>::Element *E = blocks[m].front(); E; E = E->next()) {
			InstanceGIProbeData::CompBlockS3TC k = E->value();
			// Alpha comes from the baked cells and no light changes it, so it is encoded here and
			// merely copied by each bake.
			gi_probe_block_alpha(k, cells, local.ptr());
			w[index++] = k;
		}
	}
}

// Rebuilds everything a bake works on, so it must not run while the bake thread has the probe;
// _update_gi_probes calls it for a probe that is invalid or in the check stage. It ends with the
// probe either invalid or ready for a first bake with an empty light cache.
void RedoruRezizeScene::_setup_gi_probe(Instance *p_instance) {
	InstanceGIProbeData *probe = static_cast<InstanceGIProbeData *>(p_instance->base_data);
	const RID base = p_instance->base;

	if (probe->texture.is_valid()) {
		RSG::storage->free(probe->texture);
		probe->texture = RID();
	}

	probe->probe_data = RSG::storage->gi_probe_get_dynamic_data(base);
	if (probe->probe_data.size() == 0) {
		// Data emptied after a set-up: nothing is left to bake.
		probe->invalid = true;
		// Without the rejected mark, _update_gi_probes tries the set-up again each time it comes
		// to this probe, so data supplied later are picked up.
		probe->rejected = false;
		return;
	}

	const String problem = _gi_probe_data_problem(probe->probe_data);
	bool usable = problem.empty();
	if (usable) {
		PoolVector<int>::Read r = probe->probe_data.read();
		const GIProbeDataHeader *header = reinterpret_cast<const GIProbeDataHeader *>(r.ptr());
		const GIProbeDataCell *cells = reinterpret_cast<const GIProbeDataCell *>(r.ptr() + GI_PROBE_HEADER_INTS);
		probe->local_data.resize(header->cell_count);
		probe->level_cell_lists.resize(header->cell_subdiv);
		for (int i = 0; i < probe->level_cell_lists.size(); i++) {
			// The fill appends to these lists, so entries from an earlier set-up have to go first,
			// or leaves would be lit more than once.
			probe->level_cell_lists.write[i].resize(0);
		}
		Vector<uint8_t> visited;
		visited.resize(header->cell_count);
		memset(visited.ptrw(), 0, header->cell_count);
		PoolVector<InstanceGIProbeData::LocalData>::Write w = probe->local_data.write();
		usable = _gi_probe_fill_local_data(0, 0, 0, 0, 0, cells, header, w.ptr(), probe->level_cell_lists.ptrw(), visited.ptrw());
	}

	if (!usable) {
		// Reported once for these data; the probe waits for new ones.
		if (!probe->rejected) {
			ERR_PRINT(problem.empty() ? String("GI probe data refer to a cell twice or to a cell they do not hold.") : "GI probe data " + problem + ".");
		}
		probe->rejected = true;
		probe->invalid = true;
		// Together with the rejected mark, this version holds back further attempts until the
		// storage reports another one.
		probe->base_version = RSG::storage->gi_probe_get_version(base);
		probe->probe_data = PoolVector<int>();
		probe->local_data = PoolVector<InstanceGIProbeData::LocalData>();
		probe->level_cell_lists.resize(0);
		return;
	}

	PoolVector<int>::Read r = probe->probe_data.read();
	const GIProbeDataHeader *header = reinterpret_cast<const GIProbeDataHeader *>(r.ptr());

	probe->compression = RSG::storage->gi_probe_is_compressed(base) ? RSG::storage->gi_probe_get_dynamic_data_get_preferred_compression() : RasterizerStorage::GI_PROBE_UNCOMPRESSED;
	probe->texture = RSG::storage->gi_probe_dynamic_data_create(header->width, header->height, header->depth, probe->compression);

	probe->bake_dynamic_range = RSG::storage->gi_probe_get_dynamic_range(base);
	// Every texel's energy is divided by the range, as an unsigned integer
	// (a trap for 0) or a float (infinite colours for 0): a range of 0 is
	// taken as 1. A negative range divides as the large unsigned number it
	// becomes, or as a negative float, and bakes the probe black.
	if (probe->bake_dynamic_range == 0) {
		ERR_PRINT("GI probe dynamic range 0 would divide every texel by zero: 1 is used.");
		probe->bake_dynamic_range = 1;
	}

	probe->mipmaps_3d.resize(0);
	probe->propagate = RSG::storage->gi_probe_get_propagation(base);
	probe->grid_size[0] = header->width;
	probe->grid_size[1] = header->height;
	probe->grid_size[2] = header->depth;

	const bool s3tc = probe->compression == RasterizerStorage::GI_PROBE_S3TC;
	for (int m = 0; m < int(header->cell_subdiv); m++) {
		const int w = header->width >> m;
		const int h = header->height >> m;
		const int d = header->depth >> m;
		PoolVector<uint8_t> level;
		// DXT5 packs 16 texels into 16 bytes, one byte a texel, against four for plain texels.
		level.resize(w * h * d * (s3tc ? 1 : 4));
		if (level.size()) {
			PoolVector<uint8_t>::Write bytes = level.write();
			// Bakes write only where there are cells, so the texels between them keep this zero,
			// black and clear.
			memset(bytes.ptr(), 0, level.size());
		}
		probe->mipmaps_3d.push_back(level);
		// S3TC levels end at a 4-texel side (one block); plain ones at 1.
		if (MIN(MIN(w, h), d) <= (s3tc ? 4 : 1)) {
			break;
		}
	}

	probe->invalid = false;
	probe->rejected = false;
	probe->updating_stage.store(GI_STAGE_CHECK, std::memory_order_release);
	// The local data hold the emission alone again: every light goes back in.
	probe->light_cache.clear();

	// Read from right to left: world space to the probe's own space, then to cells. Light
	// transforms are multiplied by it before they reach the bake.
	probe->light_to_cell_xform = RSG::storage->gi_probe_get_to_cell_xform(base) * p_instance->transform.affine_inverse();
	RSG::scene_render->gi_probe_instance_set_light_data(probe->probe_instance, base, probe->texture);
	RSG::scene_render->gi_probe_instance_set_transform_to_data(probe->probe_instance, probe->light_to_cell_xform);
	const AABB bounds = RSG::storage->gi_probe_get_bounds(base);
	const float cell_size = RSG::storage->gi_probe_get_cell_size(base);
	RSG::scene_render->gi_probe_instance_set_bounds(probe->probe_instance, bounds.size / cell_size);

	probe->base_version = RSG::storage->gi_probe_get_version(base);

	if (s3tc) {
		_gi_probe_build_s3tc_blocks(probe);
	}
}

// ---- the frame's step ----

namespace {

// The light as the bake sees it, in the probe's cell space.
RedoruRezizeScene::InstanceGIProbeData::LightCache gi_probe_light_cache(const RedoruRezizeScene::Instance *p_light, const Transform &p_to_cell) {
	RedoruRezizeScene::InstanceGIProbeData::LightCache cache;
	const RID base = p_light->base;
	cache.type = RSG::storage->light_get_type(base);
	cache.color = RSG::storage->light_get_color(base);
	cache.energy = RSG::storage->light_get_param(base, RedoruRezize::LIGHT_PARAM_ENERGY) * RSG::storage->light_get_param(base, RedoruRezize::LIGHT_PARAM_INDIRECT_ENERGY);
	// The range stays in the light's own units; the bake multiplies it by the length of the
	// transform's z axis. If that axis is 4 cells long, a range of 5 reaches 20 cells.
	cache.radius = RSG::storage->light_get_param(base, RedoruRezize::LIGHT_PARAM_RANGE);
	cache.attenuation = RSG::storage->light_get_param(base, RedoruRezize::LIGHT_PARAM_ATTENUATION);
	cache.spot_angle = RSG::storage->light_get_param(base, RedoruRezize::LIGHT_PARAM_SPOT_ANGLE);
	cache.spot_attenuation = RSG::storage->light_get_param(base, RedoruRezize::LIGHT_PARAM_SPOT_ATTENUATION);
	cache.transform = p_to_cell * p_light->transform;
	cache.visible = p_light->visible;
	return cache;
}

// Adds a light to the probe's gathered lights; true when it is new or changed.
bool gi_probe_gather_light(RedoruRezizeScene::InstanceGIProbeData *p_probe, const RedoruRezizeScene::Instance *p_light) {
	// A light left out here but still in light_cache is taken out of the leaves by the next bake.
	if (RSG::storage->light_get_bake_mode(p_light->base) == RedoruRezize::LIGHT_BAKE_DISABLED) {
		return false;
	}
	const RedoruRezizeScene::InstanceGIProbeData::LightCache cache = gi_probe_light_cache(p_light, p_probe->light_to_cell_xform);
	const Map<RID, RedoruRezizeScene::InstanceGIProbeData::LightCache>::Element *E = p_probe->light_cache.find(p_light->own_rid);
	// Stored even when unchanged, because this map becomes the new light_cache after a bake, and a
	// light missing from it counts as removed.
	p_probe->light_cache_changes[p_light->own_rid] = cache;
	return !E || E->value() != cache;
}

} // namespace

// Each probe goes round three stages: check, baking, upload. This step owns the probe in check and
// upload, the bake in between. The release stores and acquire loads of updating_stage make what
// one side wrote visible to the other, so the probe's arrays need no lock of their own.
void RedoruRezizeScene::_update_gi_probes() {
	SelfList<InstanceGIProbeData> *element = gi_probe_update_list.first();
	while (element) {
		SelfList<InstanceGIProbeData> *next = element->next();
		InstanceGIProbeData *probe = element->self();
		Instance *inst = probe->owner;
		const RID base = inst->base;
		bool force = false;

		const uint32_t version = RSG::storage->gi_probe_get_version(base);
		const bool retry = probe->invalid && !(probe->rejected && probe->base_version == version);
		// New data are taken up only in the check stage, since set-up replaces arrays that a
		// running bake is reading and writing.
		if (retry || (probe->updating_stage.load(std::memory_order_acquire) == GI_STAGE_CHECK && probe->base_version != version)) {
			_setup_gi_probe(inst);
			force = true;
		}
		if (probe->invalid) {
			element = next;
			continue;
		}

		// The propagation is read by a running bake, so it changes between
		// bakes only; a change made meanwhile is seen once the bake is in.
		if (probe->updating_stage.load(std::memory_order_acquire) == GI_STAGE_CHECK) {
			const float propagate = RSG::storage->gi_probe_get_propagation(base);
			if (propagate != probe->propagate) {
				force = true;
				probe->propagate = propagate;
			}

			probe->light_cache_changes.clear();
			bool changed = false;
			if (inst->scenario) {
				for (List<Instance *>::Element *L = inst->scenario->directional_lights.front(); L; L = L->next()) {
					// The call stands before the "or" on purpose: the other way round, the first
					// changed light would stop the rest from being gathered, and the bake would
					// remove them.
					changed = gi_probe_gather_light(probe, L->get()) || changed;
				}
			}
			for (Set<Instance *>::Element *L = probe->lights.front(); L; L = L->next()) {
				changed = gi_probe_gather_light(probe, L->get()) || changed;
			}

			// The sizes catch a light that only went away, which no gathered light reports. If one
			// goes as another comes, the sizes match, but the newcomer counts as changed.
			if (changed || force || probe->light_cache.size() != probe->light_cache_changes.size()) {
				probe_bake_mutex->lock();
				// Set before the probe is queued: set afterwards, it could overwrite the upload
				// stage of a bake that had already finished.
				probe->updating_stage.store(GI_STAGE_BAKING, std::memory_order_release);
				if (probe_bake_thread) {
					probe_bake_list.push_back(inst);
				}
				probe_bake_mutex->unlock();
				if (probe_bake_thread) {
					probe_bake_sem->post();
				} else {
					// Baked on the spot, the probe is in the upload stage on return, and the test
					// below uploads it in the same pass.
					_bake_gi_probe(inst); // no thread to hand it to
				}
			}
		}

		if (probe->updating_stage.load(std::memory_order_acquire) == GI_STAGE_UPLOAD) {
			for (int m = 0; m < probe->mipmaps_3d.size(); m++) {
				PoolVector<uint8_t>::Read bytes = probe->mipmaps_3d[m].read();
				RSG::storage->gi_probe_dynamic_data_update(probe->texture, 0, probe->grid_size[2] >> m, m, bytes.ptr());
			}
			// Lights that changed during the bake are noticed at the next check, which compares
			// them with the cache the bake left behind.
			probe->updating_stage.store(GI_STAGE_CHECK, std::memory_order_release);
		}
		element = next;
	}
}

// ---- the bake thread ----

void RedoruRezizeScene::_gi_probe_bake_threads(void *p_self) {
	RedoruRezizeScene *self = static_cast<RedoruRezizeScene *>(p_self);
	while (true) {
		self->probe_bake_sem->wait();
		// Tested right after waking, so ending the thread takes a post as well as the flag. Probes
		// still queued at that point are not baked.
		if (self->probe_bake_thread_exit) {
			break;
		}
		Instance *to_bake = nullptr;
		self->probe_bake_mutex->lock();
		if (!self->probe_bake_list.empty()) {
			to_bake = self->probe_bake_list.front()->get();
			self->probe_bake_list.erase(self->probe_bake_list.front());
		}
		self->probe_bake_mutex->unlock();
		// Baked with the mutex released, so the frame can go on queueing probes meanwhile. A
		// wake-up that finds the list empty just goes back to waiting.
		if (to_bake) {
			self->_bake_gi_probe(to_bake);
		}
	}
}

// Blocks the caller until the bake thread is done with this probe. It first waits for the whole
// queue to drain, other probes included, then for this probe to leave the baking stage, because a
// probe is taken off the list before its bake begins. Without a thread, bakes run inside
// _update_gi_probes and there is nothing to wait for.
void RedoruRezizeScene::_gi_probe_wait_for_bake(InstanceGIProbeData *p_probe) {
	if (!p_probe || !probe_bake_thread) {
		return;
	}
	while (true) {
		probe_bake_mutex->lock();
		const bool queued = !probe_bake_list.empty();
		probe_bake_mutex->unlock();
		if (!queued) {
			break;
		}
		OSCore::get_singleton()->delay_usec(1);
	}
	while (p_probe->updating_stage.load(std::memory_order_acquire) == GI_STAGE_BAKING) {
		OSCore::get_singleton()->delay_usec(1);
	}
}
