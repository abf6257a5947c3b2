// GI probes: the set-up from baked data (and the refusal of data that is
// not a tree or does not fit its header), relighting on the bake thread as
// lights come, change and go, the downscale, the texture levels in both
// forms, and removal while a bake runs.

#include "tests/servers/visual/gi_probe_data.h"
#include "tests/servers/visual/scene3d_fixture.h"
#include "tests/support/error_capture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class Scene3DGIProbes : public Scene3D {
protected:
	typedef RedoruRezizeScene::InstanceGIProbeData GIProbeData;
	typedef GIProbeDataBuilder::Leaf Leaf;

	// A probe over (-2, -2, -2)..(2, 2, 2), one cell a unit, energies as
	// they are, propagation 0.7 (the probe node's default).
	RID probe_base(const PoolVector<int> &p_data, bool p_compress = false) {
		RID base = server->gi_probe_create();
		server->gi_probe_set_bounds(base, AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4)));
		server->gi_probe_set_cell_size(base, 1);
		server->gi_probe_set_to_cell_xform(base, at(2, 2, 2));
		server->gi_probe_set_dynamic_range(base, 1);
		server->gi_probe_set_propagation(base, 0.7);
		server->gi_probe_set_compress(base, p_compress);
		server->gi_probe_set_dynamic_data(base, p_data);
		return base;
	}
	GIProbeData *gi(RID p_instance) { return data<GIProbeData>(p_instance); }
	// Two frames' probe steps, each followed by the end of what it queued:
	// a change made before is baked whether the first step still had a
	// finished bake to upload or not.
	void probe_frame(RID p_instance) {
		for (int i = 0; i < 2; i++) {
			flush();
			scene()->render_probes();
			scene()->_gi_probe_wait_for_bake(gi(p_instance));
		}
	}
	std::vector<int> energies(RID p_instance) {
		std::vector<int> out;
		PoolVector<GIProbeData::LocalData>::Read r = gi(p_instance)->local_data.read();
		for (int i = 0; i < gi(p_instance)->local_data.size(); i++) {
			for (int c = 0; c < 3; c++) {
				out.push_back(r[i].energy[c]);
			}
		}
		return out;
	}
	const RasterizerRecordingGIProbeData *texture(RID p_instance) { return storage().get_gi_probe_data(gi(p_instance)->texture); }
	static std::vector<Leaf> floor_leaves(int p_side, uint32_t p_emission) {
		std::vector<Leaf> out;
		for (int x = 0; x < p_side; x++) {
			for (int z = 0; z < p_side; z++) {
				Leaf l{ x, 0, z };
				l.emission = p_emission;
				out.push_back(l);
			}
		}
		return out;
	}
};

TEST_F(Scene3DGIProbes, SetUpReadsTheCellsAndSizesTheTexture) {
	GIProbeDataBuilder b;
	b.leaves = { Leaf{ 0, 0, 0 }, Leaf{ 3, 3, 3 }, Leaf{ 3, 0, 1 } };
	b.leaves[0].emission = 0xFF000008; // red, intensity 8
	b.leaves[1].emission = 0x00FF0008;
	b.leaves[2].emission = 0xFFFFFFFF; // past what a texel holds
	RID i = place(probe_base(b.build()));
	probe_frame(i);
	scene()->render_probes(); // uploads the bake

	GIProbeData *probe = gi(i);
	ASSERT_FALSE(probe->invalid);
	ASSERT_EQ(probe->level_cell_lists.size(), 3);
	EXPECT_EQ(probe->level_cell_lists[0].size(), 1);
	EXPECT_EQ(probe->level_cell_lists[1].size(), 3);
	ASSERT_EQ(probe->level_cell_lists[2].size(), 3);
	// Leaves in the order the walk finishes them (child slots ascending), each at its place.
	{
		const int leaf_pos[3][3] = { { 0, 0, 0 }, { 3, 0, 1 }, { 3, 3, 3 } };
		const int level1_pos[3][3] = { { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 1 } };
		PoolVector<GIProbeData::LocalData>::Read local = probe->local_data.read();
		for (int k = 0; k < 3; k++) {
			for (int a = 0; a < 3; a++) {
				EXPECT_EQ(local[probe->level_cell_lists[2][k]].pos[a], leaf_pos[k][a]) << k;
				EXPECT_EQ(local[probe->level_cell_lists[1][k]].pos[a], level1_pos[k][a]) << k;
			}
		}
		const GIProbeData::LocalData &red = local[probe->level_cell_lists[2][0]];
		EXPECT_EQ(red.energy[0], 257) << "1 * (8 / 255 * 8) * 1024";
		EXPECT_EQ(red.energy[1], 0);

		// Mip levels 4, 2 and 1 cells a side, all uploaded.
		const RasterizerRecordingGIProbeData *tex = texture(i);
		ASSERT_NE(tex, nullptr);
		EXPECT_EQ(probe->mipmaps_3d.size(), 3);
		EXPECT_EQ(tex->updates, 3);
		PoolVector<uint8_t>::Read mip0 = tex->levels[0].read();
		EXPECT_EQ(mip0[0], 257 >> 2);
		EXPECT_EQ(mip0[3], 255) << "the leaf's alpha";
		const int white = 4 * ((1 * 4 + 0) * 4 + 3);
		EXPECT_EQ(mip0[white], 255) << "8192 / 1 saturates";
		// The cell above the red leaf averages it over 8 slots at propagation 0.7.
		PoolVector<uint8_t>::Read mip1 = tex->levels[1].read();
		const int above = int(257 / ((1 - 8) * 0.7 + 8) + 0.5);
		EXPECT_EQ(mip1[0], above >> 2);

		const RasterizerSceneRecording::GIProbeInstance *ri = renderer().gi_probe_instance_owner.get_or_null(probe->probe_instance);
		EXPECT_EQ(ri->data, probe->texture);
		EXPECT_EQ(ri->to_data, at(2, 2, 2));
		EXPECT_EQ(ri->bounds, Vector3(4, 4, 4));
	}

	// Moving the probe leaves its cell transform until its data change.
	const RasterizerSceneRecording::GIProbeInstance *ri = renderer().gi_probe_instance_owner.get_or_null(probe->probe_instance);
	server->instance_set_transform(i, at(1, 0, 0));
	probe_frame(i);
	EXPECT_EQ(ri->to_data, at(2, 2, 2));
	server->gi_probe_set_bounds(inst(i)->base, AABB(Vector3(-2, -2, -2), Vector3(4, 4, 4)));
	probe_frame(i);
	EXPECT_EQ(renderer().gi_probe_instance_owner.get_or_null(gi(i)->probe_instance)->to_data, at(1, 2, 2));
}

// A texel is its energy over the dynamic range: a negative range divides
// as the unsigned number it becomes and bakes the probe black, without a
// report; 0 would divide by zero (a trap) and is taken as 1, with one.
TEST_F(Scene3DGIProbes, TexelsAreTheEnergyOverTheDynamicRange) {
	GIProbeDataBuilder b;
	b.leaves = { Leaf{ 0, 0, 0 } };
	b.leaves[0].emission = 0xFF000008; // red, energy 257
	const struct {
		int range;
		int texel;
		bool reported;
	} cases[] = { { 1, 257 >> 2, false }, { 2, 128 >> 2, false }, { -5, 0, false }, { 0, 257 >> 2, true } };
	for (const auto &c : cases) {
		ErrorCapture errors;
		const RID base = probe_base(b.build());
		server->gi_probe_set_dynamic_range(base, c.range);
		const RID i = place(base);
		probe_frame(i);
		scene()->render_probes();
		ASSERT_NE(texture(i), nullptr) << c.range;
		EXPECT_EQ(texture(i)->levels[0].read()[0], c.texel) << c.range;
		EXPECT_EQ(errors.has("GI probe dynamic range 0 would divide every texel by zero: 1 is used."), c.reported) << c.range;
		EXPECT_EQ(errors.count(), c.reported ? 1u : 0u) << c.range;
	}
}

// Data from a file that is not what the baker writes is refused with a
// report, once, and nothing reads it; good data later are taken.
TEST_F(Scene3DGIProbes, DataThatIsNoProbeIsRefusedOnce) {
	GIProbeDataBuilder b;
	b.leaves = { Leaf{ 0, 0, 0 }, Leaf{ 3, 3, 3 } };
	const PoolVector<int> good = b.build();
	auto edited = [&](std::function<void(PoolVector<int>::Write &)> p_edit, int p_resize = 0) {
		PoolVector<int> d = good;
		d.resize(d.size() + p_resize);
		PoolVector<int>::Write w = d.write();
		p_edit(w);
		return d;
	};
	auto nothing = [](PoolVector<int>::Write &) {};
	struct Case {
		const char *name;
		PoolVector<int> data;
		const char *report;
	};
	const Case cases[] = {
		{ "shorter than a header", edited(nothing, -(good.size() - 5)), "is shorter than its header" },
		{ "no levels", edited([](PoolVector<int>::Write &w) { w[1] = 0; }), "has 0 levels" },
		{ "too many levels", edited([](PoolVector<int>::Write &w) { w[1] = 17; }), "has 17 levels" },
		{ "a cell short", edited(nothing, -1), "which is not the size of" },
		{ "a child it does not hold", edited([](PoolVector<int>::Write &w) { w[16] = 999; }), "to a cell they do not hold" },
		{ "a child shared", edited([](PoolVector<int>::Write &w) { w[16 + 1] = w[16]; }), "refer to a cell twice" },
		{ "a cycle", edited([](PoolVector<int>::Write &w) { w[16 + 12] = 0; }), "refer to a cell twice" },
	};
	for (const Case &c : cases) {
		RID base = probe_base(c.data);
		RID i = place(base);
		ErrorCapture errors;
		probe_frame(i);
		probe_frame(i);
		ASSERT_EQ(errors.count(), 1u) << c.name;
		EXPECT_NE(errors.last().find(c.report), std::string::npos) << c.name << ": " << errors.last();
		EXPECT_TRUE(gi(i)->invalid) << c.name;
		EXPECT_FALSE(gi(i)->texture.is_valid()) << c.name;

		server->gi_probe_set_dynamic_data(base, good);
		probe_frame(i);
		EXPECT_FALSE(gi(i)->invalid) << c.name;
		EXPECT_EQ(errors.count(), 1u) << c.name;
		server->free(i);
	}

	// A size above what the levels reach, and ints after the cells, are
	// taken: every cell still lies inside the levels, and the cells read
	// are those the header counts.
	const Case taken[] = {
		{ "larger than its levels", edited([](PoolVector<int>::Write &w) { w[2] = 5; }), "" },
		{ "ints after its cells", edited(nothing, 12), "" },
	};
	for (const Case &c : taken) {
		for (const bool compress : { false, true }) {
			RID base = probe_base(c.data, compress);
			RID i = place(base);
			ErrorCapture errors;
			probe_frame(i);
			EXPECT_EQ(errors.count(), 0u) << c.name << ": " << errors.last();
			EXPECT_FALSE(gi(i)->invalid) << c.name;
			EXPECT_TRUE(gi(i)->texture.is_valid()) << c.name;
			server->free(i);
		}
	}

	// Empty data is no error: the probe waits for some.
	ErrorCapture errors;
	RID base = probe_base(good);
	RID i = place(base);
	probe_frame(i);
	server->gi_probe_set_dynamic_data(base, PoolVector<int>());
	probe_frame(i);
	probe_frame(i);
	EXPECT_EQ(errors.count(), 0u);
	EXPECT_TRUE(gi(i)->invalid) << "emptied data leave nothing to bake";
	EXPECT_EQ(gi(i)->updating_stage.load(), int(RedoruRezizeScene::GI_STAGE_CHECK));
}

TEST_F(Scene3DGIProbes, LightsComeAndGoExactly) {
	GIProbeDataBuilder b;
	b.leaves = floor_leaves(4, 0x40404010);
	RID i = place(probe_base(b.build()));
	probe_frame(i);
	const std::vector<int> dark = energies(i);

	RID light_base = omni(4);
	RID light = place(light_base, at(0, -0.5, 0));
	probe_frame(i);
	const std::vector<int> lit = energies(i);
	ASSERT_NE(lit, dark);

	struct Step {
		const char *name;
		std::function<void()> change;
		const std::vector<int> *expected;
	};
	const Step steps[] = {
		{ "hidden", [&]() { server->instance_set_visible(light, false); }, &dark },
		{ "shown again", [&]() { server->instance_set_visible(light, true); }, &lit },
		{ "not baked", [&]() { server->light_set_bake_mode(light_base, RedoruRezize::LIGHT_BAKE_DISABLED); }, &dark },
		{ "baked again", [&]() { server->light_set_bake_mode(light_base, RedoruRezize::LIGHT_BAKE_INDIRECT); }, &lit },
		{ "freed", [&]() { server->free(light); }, &dark },
	};
	for (const Step &s : steps) {
		s.change();
		probe_frame(i);
		EXPECT_EQ(energies(i), *s.expected) << s.name;
	}

	// A frame without changes bakes and uploads nothing.
	scene()->render_probes();
	const int uploads = texture(i)->updates;
	probe_frame(i);
	scene()->render_probes();
	EXPECT_EQ(texture(i)->updates, uploads);
}

TEST_F(Scene3DGIProbes, PropagationAloneRebakes) {
	GIProbeDataBuilder b;
	b.subdiv = 2;
	b.width = b.height = b.depth = 2;
	b.leaves = { Leaf{ 0, 0, 0 }, Leaf{ 1, 1, 1 } };
	b.leaves[0].emission = 0xFF000008; // 257 red
	b.leaves[1].emission = 0xFF000010; // 514
	RID base = probe_base(b.build());
	RID i = place(base);
	struct Case {
		float propagation;
		int root;
	};
	const Case cases[] = {
		{ 0, int(771 / 8.0 + 0.5) }, // missing children count as black
		{ 1, int(771 / 2.0 + 0.5) }, // the mean of the two
	};
	for (const Case &c : cases) {
		server->gi_probe_set_propagation(base, c.propagation);
		probe_frame(i);
		EXPECT_EQ(energies(i)[0], c.root) << c.propagation;
	}
}

// Light injection on its own, with a sun shining straight down (+y is its
// third axis) on a column of two cells and on one that faces away.
TEST_F(Scene3DGIProbes, ASunLightsTheFirstCellItMeets) {
	GIProbeDataBuilder b;
	b.leaves = { Leaf{ 1, 3, 1 }, Leaf{ 1, 2, 1 }, Leaf{ 2, 0, 2 } };
	b.leaves[2].normal = 0x800080; // down
	RID i = place(probe_base(b.build()));
	probe_frame(i);
	GIProbeData *probe = gi(i);

	GIProbeData::LightCache sun;
	sun.type = RedoruRezize::LIGHT_DIRECTIONAL;
	sun.color = Color(1, 0.5, 0);
	sun.transform.basis.set(Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3(0, 1, 0));
	GIProbeData::LightCache dead = sun;
	dead.transform.basis.set(Vector3(1, 0, 0), Vector3(0, 0, -1), Vector3());

	PoolVector<int>::Read r = probe->probe_data.read();
	const auto *header = reinterpret_cast<const RedoruRezizeScene::GIProbeDataHeader *>(r.ptr());
	const auto *cells = reinterpret_cast<const RedoruRezizeScene::GIProbeDataCell *>(r.ptr() + 16);
	const Vector<uint32_t> &leaves = probe->level_cell_lists[2];
	PoolVector<GIProbeData::LocalData>::Write w = probe->local_data.write();
	auto leaf = [&](int p_x, int p_y, int p_z) -> GIProbeData::LocalData & {
		for (int k = 0; k < leaves.size(); k++) {
			GIProbeData::LocalData &l = w[leaves[k]];
			if (l.pos[0] == p_x && l.pos[1] == p_y && l.pos[2] == p_z) {
				return l;
			}
		}
		return w[0];
	};
	RedoruRezizeScene::_bake_gi_probe_light(header, cells, w.ptr(), leaves.ptr(), leaves.size(), dead, 1);
	EXPECT_EQ(leaf(1, 3, 1).energy[0], 0) << "a sun without direction lights nothing";

	RedoruRezizeScene::_bake_gi_probe_light(header, cells, w.ptr(), leaves.ptr(), leaves.size(), sun, 1);
	EXPECT_EQ(leaf(1, 3, 1).energy[0], 1024) << "white albedo, full light, facing it";
	EXPECT_EQ(leaf(1, 3, 1).energy[1], 512);
	EXPECT_EQ(leaf(1, 2, 1).energy[0], 0) << "in the shadow of the cell above";
	EXPECT_EQ(leaf(2, 0, 2).energy[0], 0) << "facing away";

	RedoruRezizeScene::_bake_gi_probe_light(header, cells, w.ptr(), leaves.ptr(), leaves.size(), sun, -1);
	EXPECT_EQ(leaf(1, 3, 1).energy[0], 0) << "taken out as it went in";
}

// A probe stored as DXT5: one 4 x 4 block per z slice of its one level.
TEST_F(Scene3DGIProbes, CompressedProbesWriteDXT5Blocks) {
	storage().gi_probe_compression = RasterizerStorage::GI_PROBE_S3TC;
	GIProbeDataBuilder b;
	for (Leaf &l : floor_leaves(4, 0x80808010)) { // the z = 0 slice is full: y runs with the floor's z
		b.leaves.push_back(Leaf{ l.x, l.z, 0, l.albedo, l.emission, l.normal, 200 });
	}
	b.leaves.push_back(Leaf{ 1, 2, 1, 0xFFFFFF, 0xFF000010, 0x80FF80, 128 }); // alone in slice 1
	RID i = place(probe_base(b.build(), true));
	probe_frame(i);
	scene()->render_probes();
	ASSERT_EQ(gi(i)->compression, RasterizerStorage::GI_PROBE_S3TC);
	ASSERT_EQ(gi(i)->mipmaps_3d.size(), 1);
	ASSERT_EQ(texture(i)->levels[0].size(), 64);
	PoolVector<uint8_t>::Read block = texture(i)->levels[0].read();

	// Full and even: both alpha ends the same, every code 0.
	EXPECT_EQ(block[0], 200);
	EXPECT_EQ(block[1], 200);
	for (int k = 2; k < 8; k++) {
		EXPECT_EQ(block[k], 0) << k;
	}
	EXPECT_EQ(block[8] | block[9] << 8, block[10] | block[11] << 8) << "one colour";
	for (int k = 12; k < 16; k++) {
		EXPECT_EQ(block[k], 0) << k;
	}

	// One cell: alpha from 0 to its own, the rest clear and colour1 (black).
	const uint8_t *one = block.ptr() + 16;
	EXPECT_EQ(one[0], 128);
	EXPECT_EQ(one[1], 0);
	uint64_t alpha_codes = 0;
	for (int k = 0; k < 6; k++) {
		alpha_codes |= uint64_t(one[2 + k]) << (8 * k);
	}
	uint32_t color_codes = 0;
	for (int k = 0; k < 4; k++) {
		color_codes |= uint32_t(one[12 + k]) << (8 * k);
	}
	const int texel = 1 + 4 * 2;
	for (int k = 0; k < 16; k++) {
		EXPECT_EQ((alpha_codes >> (3 * k)) & 7, k == texel ? 0u : 1u) << k;
		EXPECT_EQ((color_codes >> (2 * k)) & 3, k == texel ? 0u : 1u) << k;
	}
	const int red = GIProbeDataBuilder::emission_energy(0xFF000010, 0);
	EXPECT_EQ(one[8] | one[9] << 8, int(red / 1024.0 * 31) << 11);
	EXPECT_EQ(one[10] | one[11] << 8, 0);
	for (int k = 32; k < 64; k++) {
		EXPECT_EQ(block[k], 0) << "slices without cells stay empty";
	}
}

TEST_F(Scene3DGIProbes, ABlockTakesSixteenCells) {
	storage().gi_probe_compression = RasterizerStorage::GI_PROBE_S3TC;
	GIProbeDataBuilder b;
	for (Leaf &l : floor_leaves(4, 0)) {
		b.leaves.push_back(Leaf{ l.x, l.z, 0 });
	}
	b.root_level = 2; // the root claims to be a leaf of the same block
	ErrorCapture errors;
	RID i = place(probe_base(b.build(), true));
	probe_frame(i);
	EXPECT_EQ(errors.last(), "Condition \"k.source_count == 16\" is true. Continuing.");
	EXPECT_EQ(errors.errors.back().function, "_setup_gi_probe");
	EXPECT_EQ(gi(i)->mipmaps_s3tc[0].read()[0].source_count, 16u);
}

// The header's size is what the block levels are made for: a cell past it
// (here in a slice the depth of 1 does not hold) still has its block in the
// table, without a report, but the bake writes only the blocks the level
// holds: the other would go past its end.
TEST_F(Scene3DGIProbes, ABlockPastTheHeadersSizeIsNotWritten) {
	storage().gi_probe_compression = RasterizerStorage::GI_PROBE_S3TC;
	GIProbeDataBuilder b;
	b.depth = 1;
	b.leaves = { Leaf{ 0, 0, 0 }, Leaf{ 0, 0, 3 } };
	ErrorCapture errors;
	RID i = place(probe_base(b.build(), true));
	probe_frame(i);
	scene()->render_probes();
	EXPECT_EQ(errors.count(), 0u) << errors.last();
	ASSERT_EQ(gi(i)->mipmaps_3d.size(), 1);
	EXPECT_EQ(gi(i)->mipmaps_3d[0].size(), 16);
	ASSERT_EQ(gi(i)->mipmaps_s3tc[0].size(), 2);
	EXPECT_EQ(gi(i)->mipmaps_s3tc[0].read()[1].offset, 3u);
	ASSERT_EQ(texture(i)->levels[0].size(), 16);
	EXPECT_EQ(texture(i)->levels[0].read()[0], 255) << "the cell inside is written";
}

// The bake thread holds a probe's data while it relights it: freeing the
// probe then waits, and so does shutting down with a bake still queued.
TEST_F(Scene3DGIProbes, RemovalWaitsForTheBake) {
	GIProbeDataBuilder b;
	b.subdiv = 6;
	b.width = b.height = b.depth = 32;
	b.leaves = floor_leaves(32, 0x40404010);
	const PoolVector<int> data = b.build();
	RID base = probe_base(data);
	server->gi_probe_set_bounds(base, AABB(Vector3(-16, -16, -16), Vector3(32, 32, 32)));
	server->gi_probe_set_to_cell_xform(base, at(16, 16, 16));
	for (int l = 0; l < 4; l++) {
		place(omni(12), at(-8 + 5 * l, -14, 3));
	}
	RID i = place(base);
	RID left = place(base);
	for (int round = 0; round < 3; round++) {
		flush();
		scene()->render_probes(); // queues both, or uploads what is done
		server->gi_probe_set_propagation(base, 0.1 * round); // another bake next time
	}
	server->free(i); // while its bake is queued, running or done: waited for either way
	EXPECT_EQ(inst(i), nullptr);
	scene()->probe_bake_mutex->lock();
	EXPECT_TRUE(scene()->probe_bake_list.empty()) << "the removal waited for the queue to drain";
	scene()->probe_bake_mutex->unlock();
	EXPECT_NE(inst(left), nullptr) << "left queued for the server's end";
}

} // namespace

} // namespace QV_TEST_UNIT
