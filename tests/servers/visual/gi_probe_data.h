#ifndef QV_TEST_GI_PROBE_DATA_H
#define QV_TEST_GI_PROBE_DATA_H

// GIProbeDataBuilder: GI probe data as the baker writes them, from a list
// of leaf cells: the octree above them is made complete (every cell whose
// cube holds a leaf), cells in pre-order with the root first.

#include "core/templates/pool_vector.h"

#include <cstdint>
#include <vector>

struct GIProbeDataBuilder {
	struct Leaf {
		int x, y, z;
		uint32_t albedo = 0xFFFFFF; // 0x00RRGGBB
		uint32_t emission = 0; // 0xRRGGBBII
		uint32_t normal = 0x80FF80; // up
		int alpha = 255;
	};

	int subdiv = 3; // levels
	int width = 4, height = 4, depth = 4;
	std::vector<Leaf> leaves;
	int root_level = 0; // the level the root's record claims

	PoolVector<int> build() const {
		std::vector<uint32_t> cells;
		add(cells, 0, 0, 0, 0);
		std::vector<int> out = { 0, subdiv, width, height, depth, int(cells.size() / 12), int(leaves.size()), 0, 0, 0, 0, 0, 0, 0, 0, 0 };
		out.insert(out.end(), cells.begin(), cells.end());
		PoolVector<int> data;
		data.resize(int(out.size()));
		PoolVector<int>::Write w = data.write();
		for (size_t i = 0; i < out.size(); i++) {
			w[int(i)] = out[i];
		}
		return data;
	}

	// The energy a leaf starts with, per channel (1024 = 1.0).
	static int emission_energy(uint32_t p_emission, int p_channel) {
		const float intensity = (p_emission & 0xFF) / 255.0 * 8.0;
		const float channel = ((p_emission >> (24 - 8 * p_channel)) & 0xFF) / 255.0;
		return int(channel * intensity * 1024.0);
	}

private:
	const Leaf *leaf_at(int p_x, int p_y, int p_z) const {
		for (const Leaf &l : leaves) {
			if (l.x == p_x && l.y == p_y && l.z == p_z) {
				return &l;
			}
		}
		return nullptr;
	}
	bool holds(int p_x, int p_y, int p_z, int p_size) const {
		for (const Leaf &l : leaves) {
			if (l.x >= p_x && l.x < p_x + p_size && l.y >= p_y && l.y < p_y + p_size && l.z >= p_z && l.z < p_z + p_size) {
				return true;
			}
		}
		return false;
	}
	// Appends the cell at (x, y, z) of p_level and its subtree; its index.
	int add(std::vector<uint32_t> &r_cells, int p_level, int p_x, int p_y, int p_z) const {
		const int index = int(r_cells.size() / 12);
		r_cells.resize(r_cells.size() + 12, 0);
		for (int c = 0; c < 8; c++) {
			r_cells[index * 12 + c] = 0xFFFFFFFF;
		}
		const int size = (1 << (subdiv - 1)) >> p_level;
		if (p_level == subdiv - 1) {
			const Leaf *l = leaf_at(p_x, p_y, p_z);
			r_cells[index * 12 + 8] = l->albedo;
			r_cells[index * 12 + 9] = l->emission;
			r_cells[index * 12 + 10] = l->normal;
			r_cells[index * 12 + 11] = uint32_t(p_level) << 16 | uint32_t(l->alpha) << 8;
			return index;
		}
		r_cells[index * 12 + 11] = uint32_t(p_level == 0 ? root_level : p_level) << 16 | 0xFF00;
		const int half = size / 2;
		for (int c = 0; c < 8; c++) {
			const int x = p_x + (c & 1 ? half : 0);
			const int y = p_y + (c & 2 ? half : 0);
			const int z = p_z + (c & 4 ? half : 0);
			if (holds(x, y, z, half)) {
				const int child = add(r_cells, p_level + 1, x, y, z);
				r_cells[index * 12 + c] = uint32_t(child);
			}
		}
		return index;
	}
};

#endif // QV_TEST_GI_PROBE_DATA_H
