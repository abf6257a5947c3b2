// A grid map drawn by the GLES3 driver through a real scene tree and read
// back: the cells set cover their squares, the empty ones show the
// background, and a changed cell is drawn in the next frame.

#include "modules/gridmap/grid_map.h"
#include "modules/gridmap/register_types.h"
#include "scene/resources/mesh_library.h"
#include "scene/resources/primitive_meshes.h"
#include "tests/modules/csg/scene_pixels_fixture.h"

#include <set>
#include <utility>

namespace QV_TEST_UNIT {

class GridMapPixelsTest : public ScenePixelsFixture {
protected:
	GridMap *grid = nullptr;

	void SetUp() override {
		ScenePixelsFixture::SetUp();
		if (!server) {
			return;
		}
		if (!ClassDB::class_exists("GridMap")) {
			register_gridmap_types();
		}
		Ref<CubeMesh> cube;
		cube.instance();
		cube->set_size(Vector3(1, 1, 1));
		cube->set_material(flat(Color(1, 0.5, 0.25)));
		Ref<MeshLibrary> library;
		library.instance();
		library->create_item(0);
		library->set_item_mesh(0, cube);
		grid = add<GridMap>(root());
		grid->set_cell_size(Vector3(1, 1, 1));
		grid->set_mesh_library(library);
	}
	// The view shows cells -2..1 along x and y (z = -1, facing the camera):
	// each cell's centre is covered exactly when it is one of p_set.
	void expect_cells(const std::set<std::pair<int, int>> &p_set, const char *p_when) {
		for (int y = -2; y < 2; y++) {
			for (int x = -2; x < 2; x++) {
				// Set cells show their mesh's warm material.
				const char expected = p_set.count({ x, y }) > 0 ? 'W' : '.';
				EXPECT_EQ(seen(x + 0.5f, y + 0.5f), expected) << p_when << ": cell " << x << ", " << y;
			}
		}
	}
};

TEST_F(GridMapPixelsTest, SetCellsCoverTheirSquaresAndChangesRedraw) {
	// Not symmetric, so a flipped or mirrored view fails.
	const std::set<std::pair<int, int>> first = { { -2, -2 }, { -1, -2 }, { 0, 1 }, { 1, -1 } };
	for (const std::pair<int, int> &c : first) {
		grid->set_cell_item(c.first, c.second, -1, 0);
	}
	render();
	expect_cells(first, "first");

	grid->set_cell_item(-1, -2, -1, GridMap::INVALID_CELL_ITEM);
	grid->set_cell_item(-2, 1, -1, 0);
	render();
	expect_cells({ { -2, -2 }, { 0, 1 }, { 1, -1 }, { -2, 1 } }, "changed");

	grid->clear();
	render();
	expect_cells({}, "cleared");
}

} // namespace QV_TEST_UNIT
