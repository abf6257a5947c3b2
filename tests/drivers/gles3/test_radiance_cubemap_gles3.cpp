// Radiance cube maps filtered from a cube map: six levels of halving size
// whose roughness grows from a copy of the source to a wide blur, read
// back from the GPU; and the sources that cannot be filtered.

#include "tests/drivers/gles3/gl_test_context.h"

#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Cube faces in layer order (-X, +X, -Y, +Y, -Z, +Z).
const GLenum radiance_faces[6] = { GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z };

struct FaceRead {
	int size = 0;
	float mean = 0; // of red over the face
	float centre = 0; // red of the middle texel
};

FaceRead read_face(GLuint p_cube, int p_face, int p_level) {
	const GLFunctions &gl = GLLoader::gl;
	gl.ActiveTexture(GL_TEXTURE0);
	gl.BindTexture(GL_TEXTURE_CUBE_MAP, p_cube);
	FaceRead r;
	gl.GetTexLevelParameteriv(radiance_faces[p_face], p_level, GL_TEXTURE_WIDTH, &r.size);
	if (r.size <= 0) {
		return r;
	}
	std::vector<float> rgba(size_t(r.size) * r.size * 4);
	gl.GetTexImage(radiance_faces[p_face], p_level, GL_RGBA, GL_FLOAT, rgba.data());
	double sum = 0;
	for (size_t i = 0; i < rgba.size(); i += 4) {
		sum += rgba[i];
	}
	r.mean = float(sum / (r.size * r.size));
	r.centre = rgba[(size_t(r.size / 2) * r.size + r.size / 2) * 4];
	return r;
}

} // namespace

class GLRadianceCubemapTest : public GLDriverTest {
protected:
	// A cube map of side p_size, white on the faces in p_lit (bit = layer), black elsewhere.
	RID cube_source(int p_size, int p_lit) {
		const RID cube = storage->texture_create();
		storage->texture_allocate(cube, p_size, p_size, 0, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_CUBEMAP, RedoruRezize::TEXTURE_FLAG_FILTER);
		for (int layer = 0; layer < 6; layer++) {
			const uint8_t v = (p_lit >> layer) & 1 ? 255 : 0;
			PoolVector<uint8_t> bytes;
			bytes.resize(p_size * p_size * 4);
			PoolVector<uint8_t>::Write w = bytes.write();
			for (int i = 0; i < p_size * p_size; i++) {
				w[i * 4 + 0] = v;
				w[i * 4 + 1] = v;
				w[i * 4 + 2] = v;
				w[i * 4 + 3] = 255;
			}
			w = PoolVector<uint8_t>::Write();
			Ref<Image> image;
			image.instance();
			image->create(p_size, p_size, false, Image::FORMAT_RGBA8, bytes);
			storage->texture_set_data(cube, image, layer);
		}
		return cube;
	}
};

TEST_F(GLRadianceCubemapTest, OneBrightFaceSpreadsOverItsNeighboursLevelByLevel) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID source = cube_source(16, 1 << 1); // +X lit
	const RID radiance = storage->texture_create_radiance_cubemap(source, -1);
	ASSERT_TRUE(radiance.is_valid());
	EXPECT_EQ(storage->texture_get_type(radiance), RedoruRezize::TEXTURE_TYPE_CUBEMAP);
	EXPECT_EQ(storage->texture_get_width(radiance), 16u);
	EXPECT_EQ(storage->texture_get_height(radiance), 16u);
	const RasterizerStorageGLES3::Texture *record = storage->texture_owner.get_or_null(radiance);
	ASSERT_NE(record->tex_id, 0u);
	EXPECT_EQ(record->format, Image::FORMAT_RGBAH);
	const GLuint cube = record->tex_id;

	const int sizes[6] = { 16, 8, 4, 2, 1, 1 };
	float last_lit = 2, last_side = -1;
	for (int level = 0; level < 6; level++) {
		const FaceRead lit = read_face(cube, 1, level);
		const FaceRead opposite = read_face(cube, 0, level);
		float side = 0; // mean of the four faces bordering +X
		for (int face = 2; face < 6; face++) {
			const FaceRead f = read_face(cube, face, level);
			EXPECT_EQ(f.size, sizes[level]) << "level " << level << " face " << face;
			side += f.mean / 4;
		}
		EXPECT_EQ(lit.size, sizes[level]) << "level " << level;
		if (sizes[level] == 1 && sizes[level - 1] > 1) {
			// A one-texel face holds its centre only, no mean: compared with
			// the other one-texel levels from here on.
			last_lit = 2;
			last_side = -1;
		}
		// Light only flows away from the bright face as roughness grows,
		// and never reaches the face straight opposite.
		EXPECT_LE(lit.mean, last_lit + 0.01f) << "level " << level;
		EXPECT_GE(side, last_side - 0.01f) << "level " << level;
		EXPECT_LT(opposite.centre, 0.02f) << "level " << level;
		if (level == 0) {
			// Roughness 0 is the source itself.
			EXPECT_NEAR(lit.mean, 1.0f, 0.01f);
			EXPECT_NEAR(side, 0.0f, 0.01f);
		}
		last_lit = lit.mean;
		last_side = side;
	}
	EXPECT_LT(last_lit, 0.9f);
	EXPECT_GT(last_side, 0.05f);
	storage->free(radiance);
	storage->free(source);
}

// The new cube map is left bound on unit 1, the active unit, where it was
// built, and the window's framebuffer bound again: callers set the units
// they draw with themselves.
TEST_F(GLRadianceCubemapTest, TheNewCubeStaysBoundOnUnitOne) {
	GL_TEST_REQUIRE_CONTEXT();
	const GLFunctions &gl = GLLoader::gl;
	const RID source = cube_source(4, 1);
	const RID radiance = storage->texture_create_radiance_cubemap(source, 4);
	ASSERT_TRUE(radiance.is_valid());
	GLint active = 0, cube = 0, framebuffer = -1;
	gl.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
	gl.GetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cube);
	gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
	EXPECT_EQ(active, GL_TEXTURE1);
	EXPECT_EQ(GLuint(cube), storage->texture_owner.get_or_null(radiance)->tex_id);
	EXPECT_EQ(GLuint(framebuffer), RasterizerStorageGLES3::system_fbo);
	storage->free(radiance);
	storage->free(source);
}

// Only a handle that names no texture and a texture that is no cube map
// are refused (a proxy is not followed). A cube map without storage, or a
// resolution of 0, still makes a record (GL says what it cannot fill).
TEST_F(GLRadianceCubemapTest, RefusesOnlyWhatIsNoCubeMap) {
	GL_TEST_REQUIRE_CONTEXT();
	const RID flat = make_texture(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
	const RID cube = cube_source(4, 1);
	const RID proxy = storage->texture_create();
	storage->texture_set_proxy(proxy, cube);
	const RID empty_cube = storage->texture_create();
	storage->texture_allocate(empty_cube, 4, 4, 1, Image::FORMAT_RGBA8, RedoruRezize::TEXTURE_TYPE_CUBEMAP, 0);
	const std::string not_cube = "Condition \"texture->type != RedoruRezize::TEXTURE_TYPE_CUBEMAP\" is true. Returned: RID()";
	const struct {
		const char *label;
		RID source;
		int resolution;
		std::string report; // empty: a record is made
	} cases[] = {
		{ "no texture", RID(), 8, "Condition \"!texture\" is true. Returned: RID()" },
		{ "2D texture", flat, 8, not_cube },
		{ "proxy of a cube map", proxy, 8, not_cube },
		{ "resolution 0", cube, 0, "" },
		{ "cube map without storage", empty_cube, 4, "" },
	};
	for (const auto &c : cases) {
		errors->clear();
		const RID made = storage->texture_create_radiance_cubemap(c.source, c.resolution);
		EXPECT_EQ(made.is_valid(), c.report.empty()) << c.label;
		if (!c.report.empty()) {
			EXPECT_TRUE(errors->has_from("texture_create_radiance_cubemap", c.report)) << c.label << ": " << errors->last();
			continue;
		}
		EXPECT_EQ(storage->texture_get_width(made), uint32_t(c.resolution)) << c.label;
		storage->free(made);
		// What GL refused to fill is GL's to say, not a fault of the test.
		while (GLLoader::gl.GetError() != GL_NO_ERROR) {
		}
		errors->clear();
	}
	storage->free(proxy);
	storage->free(empty_cube);
	storage->free(cube);
	storage->free(flat);
}

} // namespace QV_TEST_UNIT
