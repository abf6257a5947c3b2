/*
 * Fits a cubic grid around the bake bounds, turns materials into colour tables, passes mesh
 * triangles on to be plotted and then consolidates the cells. begin_bake has to succeed first,
 * since it creates the root cell at index 0 that the plotting and both tree walks start from.
 * plot_mesh adds to the cells through _plot_face, so leaves hold sums until _fixup_plot works up
 * from the bottom and turns them into averages. Once bake_light has been filled, the same pass
 * also gathers light and emission into the parents.
 */
#include "scene/3d/voxel_light_baker.h"

#include "core/classes/image.h"
#include "core/math/math_funcs.h"
#include "scene/resources/spatial_material.h"
#include "scene/resources/texture.h"

#include <cmath>

Error VoxelLightBaker::begin_bake(int p_subdiv, const AABB &p_bounds) {
	// The old state goes before the checks, so a refused bake leaves no cells behind, and
	// plot_mesh and finish_plot recognise that by the empty vector.
	cells.resize(0);
	bake_light.resize(0);
	material_caches.clear();
	level_count = 0;
	leaf_count = 0;
	// A zero-size axis would make the fitting loop below halve forever, and
	// more than MAX_LEVELS levels overflow the grid size.
	ERR_FAIL_COND_V_MSG(p_subdiv < 1 || p_subdiv > MAX_LEVELS, ERR_INVALID_PARAMETER, "The subdivision must be 1 to " + itos(MAX_LEVELS) + ", not " + itos(p_subdiv) + ".");
	for (int i = 0; i < 3; i++) {
		const real_t s = p_bounds.size[i];
		// Written as !(s > 0) so that a NaN size is refused too; s <= 0 would let it through.
		ERR_FAIL_COND_V_MSG(!(s > 0) || !std::isfinite(s) || !std::isfinite(p_bounds.position[i]), ERR_INVALID_PARAMETER, "The bake bounds must be finite with a positive size on every axis.");
	}

	plot_bounds = p_bounds;
	level_count = p_subdiv;
	cells.resize(1);
	cells.write[0] = Cell();

	cube_bounds = p_bounds;
	int longest = 0;
	for (int i = 1; i < 3; i++) {
		if (p_bounds.size[i] > p_bounds.size[longest]) {
			longest = i;
		}
	}
	// The longest axis uses the full grid width. A shorter axis halves its columns while its size
	// still fits into half the span. With 4 levels and bounds of 8 x 3 x 1, x gets 8 columns, y
	// gets 4 (3 fits into 4 but not into 2) and z gets 1.
	axis_cells[longest] = 1 << (p_subdiv - 1);
	const real_t longest_size = p_bounds.size[longest];
	for (int i = 0; i < 3; i++) {
		if (i == longest) {
			continue;
		}
		axis_cells[i] = axis_cells[longest];
		real_t s = longest_size;
		// Stops at one column: halved on, a very thin axis would reach 0
		// cells, every octant would fall outside the grid and the bake would
		// plot nothing at all.
		while (p_bounds.size[i] <= s * 0.5f && axis_cells[i] > 1) {
			s *= 0.5f;
			axis_cells[i] >>= 1;
		}
		// Padding the short axes keeps octants cubic. The position stays put, so the padding lies
		// on the upper side only, and plot_bounds keeps the unpadded box.
		cube_bounds.size[i] = longest_size;
	}

	const real_t cells_on_longest = real_t(axis_cells[longest]);
	Transform to_bounds;
	to_bounds.basis.scale(Vector3(longest_size, longest_size, longest_size));
	to_bounds.origin = cube_bounds.position;
	Transform to_grid;
	to_grid.basis.scale(Vector3(cells_on_longest, cells_on_longest, cells_on_longest));
	// Applied right to left: first into the unit cube, then up to grid size. With a longest side
	// of 10 starting at x = 2 and 8 cells, x = 7 becomes 0.5 and then 4, and cell_size is 1.25.
	to_cell_xform = to_grid * to_bounds.affine_inverse();
	cell_size = longest_size / cells_on_longest;
	return OK;
}

// ---- materials ----

Vector<Color> VoxelLightBaker::_get_bake_texture(Ref<Image> p_image, const Color &p_color_mul, const Color &p_color_add) {
	// Each texel becomes colour * p_color_mul + p_color_add, unclamped, with alpha taken from the
	// image alone. Without an image the whole table is p_color_add, alpha included, so callers
	// pass a plain colour as the add term.
	Vector<Color> out;
	out.resize(texture_size * texture_size);
	Color *w = out.ptrw();
	if (p_image.is_null() || p_image->empty()) {
		for (int i = 0; i < out.size(); i++) {
			w[i] = p_color_add;
		}
		return out;
	}
	// The material's own image stays as it is.
	Ref<Image> image = p_image->duplicate();
	// Pixel conversion and resizing need uncompressed data, so this comes first. If decoding
	// fails, the format and size check below catches it before any byte is read.
	if (image->is_compressed()) {
		image->decompress();
	}
	image->convert(Image::FORMAT_RGBA8);
	image->resize(texture_size, texture_size, Image::INTERPOLATE_CUBIC);
	const PoolVector<uint8_t> data = image->get_data();
	if (image->get_format() != Image::FORMAT_RGBA8 || data.size() < texture_size * texture_size * 4) {
		// An image that could not be decoded gives what no image gives.
		for (int i = 0; i < out.size(); i++) {
			w[i] = p_color_add;
		}
		return out;
	}
	PoolVector<uint8_t>::Read r = data.read();
	for (int i = 0; i < out.size(); i++) {
		const uint8_t *px = r.ptr() + i * 4;
		w[i] = Color(px[0] / 255.0f * p_color_mul.r + p_color_add.r,
				px[1] / 255.0f * p_color_mul.g + p_color_add.g,
				px[2] / 255.0f * p_color_mul.b + p_color_add.b,
				px[3] / 255.0f);
	}
	return out;
}

static Ref<Image> voxel_texture_image(const Ref<SpatialMaterial> &p_material, SpatialMaterial::TextureParam p_param) {
	const Ref<Texture> tex = p_material->get_texture(p_param);
	return tex.is_valid() ? tex->get_data() : Ref<Image>();
}

VoxelLightBaker::MaterialCache VoxelLightBaker::_get_material_cache(const Ref<Material> &p_material) {
	// The table is built once per material and kept until the next begin_bake, so later edits to a
	// material do not show in a running bake. A null material is a valid key as well, shared by
	// all surfaces without one.
	const Map<Ref<Material>, MaterialCache>::Element *found = material_caches.find(p_material);
	if (found) {
		return found->value();
	}
	MaterialCache mc;
	// A material of another type gives an invalid reference here, just as null does, and bakes as
	// plain white without emission.
	const Ref<SpatialMaterial> mat = p_material;
	if (mat.is_valid()) {
		// A set texture decides even when it holds no image data: such a
		// texture bakes black, not the material's colour.
		if (mat->get_texture(SpatialMaterial::TEXTURE_ALBEDO).is_valid()) {
			const Ref<Image> albedo_image = voxel_texture_image(mat, SpatialMaterial::TEXTURE_ALBEDO);
			mc.albedo = _get_bake_texture(albedo_image, mat->get_albedo(), Color(0, 0, 0, 1));
		} else {
			mc.albedo = _get_bake_texture(Ref<Image>(), Color(1, 1, 1, 1), mat->get_albedo());
		}
		const Ref<Image> emission_image = voxel_texture_image(mat, SpatialMaterial::TEXTURE_EMISSION);
		const float e_energy = mat->get_emission_energy();
		const Color e = mat->get_emission() * e_energy;
		// With a texel of 0.5, an emission of 0.2 and an energy of 2, adding gives 0.5 * 2 + 0.4 =
		// 1.4 and multiplying gives 0.5 * 0.4 = 0.2. Without an image, adding leaves the emission
		// colour and multiplying leaves black.
		if (mat->get_emission_operator() == SpatialMaterial::EMISSION_OP_ADD) {
			mc.emission = _get_bake_texture(emission_image, Color(1, 1, 1, 1) * e_energy, e);
		} else {
			mc.emission = _get_bake_texture(emission_image, e, Color(0, 0, 0, 1));
		}
	} else {
		mc.albedo = _get_bake_texture(Ref<Image>(), Color(0, 0, 0, 1), Color(1, 1, 1, 1));
		mc.emission = _get_bake_texture(Ref<Image>(), Color(0, 0, 0, 1), Color(0, 0, 0, 1));
	}
	material_caches.insert(p_material, mc);
	return mc;
}

// ---- meshes ----

void VoxelLightBaker::plot_mesh(const Transform &p_xform, Ref<Mesh> &p_mesh, const Vector<Ref<Material>> &p_materials, const Ref<Material> &p_override_material) {
	// Plotting indexes the root cell: before a begun bake there is none.
	ERR_FAIL_COND_MSG(cells.empty(), "The bake was not begun, or its bounds were refused.");
	ERR_FAIL_COND(p_mesh.is_null());
	// The overlap test uses the requested box, not the padded cube, so a triangle lying wholly in
	// the padding is dropped.
	const Vector3 plot_center = plot_bounds.position + plot_bounds.size * 0.5f;
	const Vector3 plot_half = plot_bounds.size * 0.5f;

	for (int i = 0; i < p_mesh->get_surface_count(); i++) {
		if (p_mesh->surface_get_primitive_type(i) != Mesh::PRIMITIVE_TRIANGLES) {
			continue;
		}
		Ref<Material> src_material;
		// The override wins, then the caller's entry for this surface, then the mesh's own
		// material. A null entry in p_materials falls through to the mesh.
		if (p_override_material.is_valid()) {
			src_material = p_override_material;
		} else if (i < p_materials.size() && p_materials[i].is_valid()) {
			src_material = p_materials[i];
		} else {
			src_material = p_mesh->surface_get_material(i);
		}
		const MaterialCache material = _get_material_cache(src_material);

		const Array a = p_mesh->surface_get_arrays(i);
		if (a.size() < Mesh::ARRAY_MAX) {
			continue;
		}
		const PoolVector<Vector3> vertices = a[Mesh::ARRAY_VERTEX];
		const PoolVector<Vector3> normals = a[Mesh::ARRAY_NORMAL];
		const PoolVector<Vector2> uvs = a[Mesh::ARRAY_TEX_UV];
		const PoolVector<int> indices = a[Mesh::ARRAY_INDEX];
		const int vc = vertices.size();
		// Normals and UVs count only when they match the vertices one to one.
		const bool has_normals = normals.size() == vc;
		const bool has_uvs = uvs.size() == vc;
		const bool indexed = indices.size() > 0;
		// Integer division drops an incomplete last triangle: 8 indices make 2 faces.
		const int face_count = indexed ? indices.size() / 3 : vc / 3;
		PoolVector<Vector3>::Read vr = vertices.read();
		PoolVector<Vector3>::Read nr = normals.read();
		PoolVector<Vector2>::Read ur = uvs.read();
		PoolVector<int>::Read ir = indices.read();

		for (int j = 0; j < face_count; j++) {
			Vector3 vtxs[3];
			Vector3 nrms[3];
			Vector2 uvss[3];
			bool valid = true;
			for (int k = 0; k < 3; k++) {
				const int idx = indexed ? ir[j * 3 + k] : j * 3 + k;
				if (idx < 0 || idx >= vc) {
					valid = false; // an index past the vertices plots nothing
					break;
				}
				vtxs[k] = p_xform.xform(vr[idx]);
				// Only the basis is applied, because a normal is a direction and must not pick up
				// the translation.
				nrms[k] = has_normals ? p_xform.basis.xform(nr[idx]) : Vector3();
				uvss[k] = has_uvs ? ur[idx] : Vector2();
			}
			if (valid && fast_tri_box_overlap(plot_center, plot_half, vtxs)) {
				// The descent starts from cube_bounds, since cell positions are counted in the
				// padded cube.
				_plot_face(0, 0, 0, 0, 0, vtxs, nrms, uvss, material, cube_bounds);
			}
		}
	}
	// Remembered so that _debug_mesh can skip children whose index is at or past this count.
	plotted_cell_count = cells.size();
}

// ---- consolidation ----

void VoxelLightBaker::finish_plot() {
	if (cells.empty()) {
		return;
	}
	// _fixup_plot only counts upwards, so a second pass would double the number without this
	// reset.
	leaf_count = 0;
	_fixup_plot(0, 0);
}

void VoxelLightBaker::_fixup_plot(int p_idx, int p_level) {
	// Leaf sums are divided by their total weight: an albedo sum of 0.3 with an alpha of 0.5 gives
	// 0.6. Setting alpha to 1 afterwards makes a repeated pass divide by 1, which matters because
	// lighting runs this pass before finish_plot does.
	if (p_level == level_count - 1) {
		leaf_count++;
		Cell &c = cells.write[p_idx];
		const float inv = c.alpha != 0 ? 1.0f / c.alpha : 0.0f;
		Vector3 n;
		for (int i = 0; i < 3; i++) {
			c.albedo[i] *= inv;
			c.emission[i] *= inv;
			n[i] = c.normal[i] * inv;
		}
		// Opposed normals, as on the two sides of a thin wall, nearly cancel. Normalising the tiny
		// rest would give an arbitrary direction, so the leaf gets a zero normal, which the lights
		// read as facing every way.
		n = n.length() < 0.01f ? Vector3() : n.normalized();
		for (int i = 0; i < 3; i++) {
			c.normal[i] = n[i];
		}
		c.alpha = 1.0f;
		return;
	}

	// Parents are cleared before summing so that a repeated pass does not add to its earlier
	// result. Their albedo and normal stay 0, and their emission is filled only when light exists.
	const bool lit = !bake_light.empty();
	for (int i = 0; i < 3; i++) {
		cells.write[p_idx].albedo[i] = 0;
		cells.write[p_idx].emission[i] = 0;
		cells.write[p_idx].normal[i] = 0;
	}
	if (lit) {
		Light &l = bake_light.write[p_idx];
		for (int j = 0; j < 6; j++) {
			for (int k = 0; k < 3; k++) {
				l.indirect[j][k] = 0;
			}
		}
	}
	float alpha_sum = 0;
	int count = 0;
	for (int i = 0; i < 8; i++) {
		const uint32_t child = cells[p_idx].children[i];
		if (child == NO_CHILD) {
			continue;
		}
		// The child must be finished first, as its alpha and light are read right below.
		_fixup_plot(child, p_level + 1);
		alpha_sum += cells[child].alpha;
		count++;
		if (lit) {
			Light &l = bake_light.write[p_idx];
			const Light &cl = bake_light[child];
			for (int j = 0; j < 6; j++) {
				for (int k = 0; k < 3; k++) {
					l.indirect[j][k] += cl.indirect[j][k];
				}
			}
			for (int k = 0; k < 3; k++) {
				cells.write[p_idx].emission[k] += cells[child].emission[k];
			}
		}
	}
	Cell &c = cells.write[p_idx];
	// Absent slots count as 0, so two leaf children give an alpha of 0.25.
	c.alpha = alpha_sum * 0.125f;
	// With 2 children and a propagation of 0.85 the divisor is -6 * 0.85 + 8 = 2.9. A propagation
	// of 0 divides by all 8 slots, and 1 by the children present, where a count of 0 would divide
	// by zero.
	if (lit && count > 0) {
		// Missing children weigh in with the propagation, so sparse cells glow less.
		const float div = float(count - 8) * propagation + 8.0f;
		Light &l = bake_light.write[p_idx];
		for (int j = 0; j < 6; j++) {
			for (int k = 0; k < 3; k++) {
				l.indirect[j][k] /= div;
			}
		}
		for (int k = 0; k < 3; k++) {
			c.emission[k] /= div;
		}
	}
}

uint32_t VoxelLightBaker::_find_cell_at_pos(const Cell *p_cells, int p_x, int p_y, int p_z) const {
	// Before a begun bake the grid size is 0, so every position is refused before p_cells is read.
	const int g = _grid_size();
	if (p_x < 0 || p_x >= g || p_y < 0 || p_y >= g || p_z < 0 || p_z >= g) {
		return NO_CHILD;
	}
	int ox = 0;
	int oy = 0;
	int oz = 0;
	int half = g / 2;
	uint32_t cell = 0;
	// Each level picks the octant by comparing with its middle. In a grid of 4, position (3, 0, 2)
	// takes slot 5 (upper x and z) and then slot 1. With a single level the loop does not run and
	// the root itself is the leaf.
	for (int level = 0; level < level_count - 1; level++) {
		int slot = 0;
		if (p_x >= ox + half) {
			slot |= 1;
			ox += half;
		}
		if (p_y >= oy + half) {
			slot |= 2;
			oy += half;
		}
		if (p_z >= oz + half) {
			slot |= 4;
			oz += half;
		}
		cell = p_cells[cell].children[slot];
		if (cell == NO_CHILD) {
			return NO_CHILD;
		}
		half >>= 1;
	}
	return cell;
}
