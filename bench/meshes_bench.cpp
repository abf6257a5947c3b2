// SurfaceTool's processing of a million-vertex surface (a 408 x 408 grid of
// quads given as separate triangles, every corner carrying a position, a
// texture coordinate and a normal) beside the same steps of the standard
// mesh libraries: index (merging equal vertices) beside meshoptimizer's
// vertex remap and assimp's JoinIdenticalVertices; flat normals beside
// assimp's GenNormals; tangents beside assimp's CalcTangentSpace. Assimp
// runs its steps on an in-memory scene handed over by an importer of ours,
// whose copying of the arrays is timed on its own and left out of the ratio.
// The tool's filling is not timed either.

#include "bench/support/bench_ratio.h"
#include "scene/resources/surface_tool.h"

#include <assimp/BaseImporter.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

const int GRID = 408; // 408 * 408 * 6 = 998,784 corners

struct Corner {
	float position[3];
	float uv[2];
	float normal[3];
};

// The corners, two triangles per quad, on a gently curved sheet.
const std::vector<Corner> &grid_corners() {
	static std::vector<Corner> corners;
	if (corners.empty()) {
		corners.reserve(size_t(GRID) * GRID * 6);
		for (int y = 0; y < GRID; y++) {
			for (int x = 0; x < GRID; x++) {
				const int cx[6] = { x, x + 1, x + 1, x, x + 1, x };
				const int cy[6] = { y, y, y + 1, y, y + 1, y + 1 };
				for (int k = 0; k < 6; k++) {
					Corner c;
					c.position[0] = float(cx[k]);
					c.position[1] = 0.01f * float((cx[k] * cx[k] + cy[k] * cy[k]) % 97);
					c.position[2] = float(cy[k]);
					c.uv[0] = float(cx[k]) / GRID;
					c.uv[1] = float(cy[k]) / GRID;
					c.normal[0] = 0;
					c.normal[1] = 1;
					c.normal[2] = 0;
					corners.push_back(c);
				}
			}
		}
	}
	return corners;
}

Ref<SurfaceTool> filled_tool() {
	Ref<SurfaceTool> st;
	st.instance();
	st->begin(Mesh::PRIMITIVE_TRIANGLES);
	for (const Corner &c : grid_corners()) {
		st->add_normal(Vector3(c.normal[0], c.normal[1], c.normal[2]));
		st->add_uv(Vector2(c.uv[0], c.uv[1]));
		st->add_vertex(Vector3(c.position[0], c.position[1], c.position[2]));
	}
	return st;
}

// Hands the grid to assimp as a scene of one triangle mesh, unindexed.
class GridImporter : public Assimp::BaseImporter {
	bool with_normals; // false: left for GenNormals to make

public:
	explicit GridImporter(bool p_with_normals) :
			with_normals(p_with_normals) {}

	bool CanRead(const std::string &p_file, Assimp::IOSystem *, bool) const override {
		return p_file.size() > 6 && p_file.compare(p_file.size() - 6, 6, ".qvgrd") == 0;
	}

protected:
	const aiImporterDesc *GetInfo() const override {
		static aiImporterDesc desc = { "in-memory grid", "", "", "", aiImporterFlags_SupportBinaryFlavour, 0, 0, 0, 0, "qvgrd" };
		return &desc;
	}
	void InternReadFile(const std::string &, aiScene *p_scene, Assimp::IOSystem *) override {
		const std::vector<Corner> &corners = grid_corners();
		const unsigned n = unsigned(corners.size());
		aiMesh *mesh = new aiMesh();
		mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
		mesh->mNumVertices = n;
		mesh->mVertices = new aiVector3D[n];
		mesh->mNormals = with_normals ? new aiVector3D[n] : nullptr;
		mesh->mTextureCoords[0] = new aiVector3D[n];
		mesh->mNumUVComponents[0] = 2;
		for (unsigned i = 0; i < n; i++) {
			const Corner &c = corners[i];
			mesh->mVertices[i] = aiVector3D(c.position[0], c.position[1], c.position[2]);
			if (with_normals) {
				mesh->mNormals[i] = aiVector3D(c.normal[0], c.normal[1], c.normal[2]);
			}
			mesh->mTextureCoords[0][i] = aiVector3D(c.uv[0], c.uv[1], 0);
		}
		mesh->mNumFaces = n / 3;
		mesh->mFaces = new aiFace[n / 3];
		for (unsigned f = 0; f < n / 3; f++) {
			mesh->mFaces[f].mNumIndices = 3;
			mesh->mFaces[f].mIndices = new unsigned[3]{ f * 3, f * 3 + 1, f * 3 + 2 };
		}
		p_scene->mNumMeshes = 1;
		p_scene->mMeshes = new aiMesh *[1]{ mesh };
		p_scene->mNumMaterials = 1;
		p_scene->mMaterials = new aiMaterial *[1]{ new aiMaterial() };
		p_scene->mRootNode = new aiNode();
		p_scene->mRootNode->mNumMeshes = 1;
		p_scene->mRootNode->mMeshes = new unsigned[1]{ 0 };
	}
};

// The importer opens the name it is given: an empty file of that name.
const char *grid_file() {
	static char path[64] = "";
	if (!path[0]) {
		snprintf(path, sizeof(path), "/tmp/qv_bench_%d.qvgrd", int(getpid()));
		FILE *f = fopen(path, "w");
		if (f) {
			fclose(f);
		}
	}
	return path;
}

// Assimp's p_steps on the grid, the hand-over and the clean-up untimed.
void assimp_steps(benchmark::State &state, unsigned p_steps, bool p_with_normals) {
	for (auto _ : state) {
		state.PauseTiming();
		Assimp::Importer *importer = new Assimp::Importer();
		importer->RegisterLoader(new GridImporter(p_with_normals));
		const aiScene *scene = importer->ReadFile(grid_file(), 0);
		state.ResumeTiming();
		if (!scene || !importer->ApplyPostProcessing(p_steps)) {
			state.SkipWithError("assimp refused the grid");
		}
		state.PauseTiming();
		delete importer;
		state.ResumeTiming();
	}
}

void BM_SurfaceTool_Index1M(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		Ref<SurfaceTool> st = filled_tool();
		state.ResumeTiming();
		st->index();
		benchmark::DoNotOptimize(st->get_vertex_array().size());
		state.PauseTiming();
		st.unref();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_SurfaceTool_Index1M)->Unit(benchmark::kMillisecond);

void BM_Meshoptimizer_Index1M(benchmark::State &state) {
	const std::vector<Corner> &corners = grid_corners();
	std::vector<unsigned> remap(corners.size()), indices(corners.size());
	std::vector<Corner> vertices(corners.size());
	for (auto _ : state) {
		const size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, corners.size(), corners.data(), corners.size(), sizeof(Corner));
		meshopt_remapIndexBuffer(indices.data(), nullptr, corners.size(), remap.data());
		meshopt_remapVertexBuffer(vertices.data(), corners.data(), corners.size(), sizeof(Corner), remap.data());
		benchmark::DoNotOptimize(unique);
	}
}
BENCHMARK(BM_Meshoptimizer_Index1M)->Unit(benchmark::kMillisecond);

void BM_Assimp_JoinIdenticalVertices1M(benchmark::State &state) {
	assimp_steps(state, aiProcess_JoinIdenticalVertices, true);
}
BENCHMARK(BM_Assimp_JoinIdenticalVertices1M)->Unit(benchmark::kMillisecond);

void BM_SurfaceTool_Normals1M(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		Ref<SurfaceTool> st = filled_tool();
		state.ResumeTiming();
		st->generate_normals();
		state.PauseTiming();
		st.unref();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_SurfaceTool_Normals1M)->Unit(benchmark::kMillisecond);

void BM_Assimp_GenNormals1M(benchmark::State &state) {
	assimp_steps(state, aiProcess_GenNormals, false);
}
BENCHMARK(BM_Assimp_GenNormals1M)->Unit(benchmark::kMillisecond);

void BM_SurfaceTool_Tangents1M(benchmark::State &state) {
	for (auto _ : state) {
		state.PauseTiming();
		Ref<SurfaceTool> st = filled_tool();
		state.ResumeTiming();
		st->generate_tangents();
		state.PauseTiming();
		st.unref();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_SurfaceTool_Tangents1M)->Unit(benchmark::kMillisecond);

void BM_Assimp_CalcTangentSpace1M(benchmark::State &state) {
	assimp_steps(state, aiProcess_CalcTangentSpace, true);
}
BENCHMARK(BM_Assimp_CalcTangentSpace1M)->Unit(benchmark::kMillisecond);

} // namespace

QV_BENCH_RATIO("BM_SurfaceTool_Index1M", "BM_Meshoptimizer_Index1M");
QV_BENCH_RATIO("BM_SurfaceTool_Index1M", "BM_Assimp_JoinIdenticalVertices1M");
QV_BENCH_RATIO("BM_SurfaceTool_Normals1M", "BM_Assimp_GenNormals1M");
QV_BENCH_RATIO("BM_SurfaceTool_Tangents1M", "BM_Assimp_CalcTangentSpace1M");
