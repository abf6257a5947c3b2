// Skeletons at work.
//  - Software skinning: a MeshInstance of 50,000 vertices, each moved by four
//    of 64 bones (position and normal, uncompressed), skinned again with the
//    bones as they are, beside a plain glm loop over the same records that
//    blends the four bone matrices and transforms the position and normal
//    into an output array. The engine's row includes reading the bones back
//    from the rendering server and handing the written buffer to it (the
//    recording driver copies it).
//  - FABRIK: straight chains of 4 and 10 unit bones bent towards a reachable
//    target until the tip is within 1e-3, the bones' overrides cleared before
//    each solve and the skeleton's update run after it, beside KDL's position solvers on the same chains (two
//    revolute joints, about z and x, per bone, starting straight): the
//    Levenberg-Marquardt solver weighted on position only (the pair that does
//    the same work), and the Newton-Raphson one over the pseudo-inverse
//    velocity solver, which must meet the goal's orientation as well.

#include "bench/support/bench_ratio.h"
#include "bench/support/bench_scene.h"
#include "core/object/message_queue.h"
#include "scene/3d/mesh_instance.h"
#include "scene/3d/skeleton.h"
#include "scene/animation/skeleton_ik.h"
#include "scene/main/viewport.h"

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <kdl/chain.hpp>
#include <kdl/chainfksolverpos_recursive.hpp>
#include <kdl/chainiksolverpos_lma.hpp>
#include <kdl/chainiksolverpos_nr.hpp>
#include <kdl/chainiksolvervel_pinv.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct SkinLcg {
	uint64_t state;
	explicit SkinLcg(uint64_t p_seed) :
			state(p_seed) {}
	float unit() {
		state = state * 6364136223846793005ULL + 1442695040888963407ULL;
		return float(state >> 40) / float(1 << 24);
	}
	int below(int p_n) { return int(unit() * float(p_n)) % p_n; }
};

const int SKIN_VERTICES = 50000;
const int SKIN_BONES = 64;

// The vertices, their bones and weights (summing to one), and the bones'
// poses, shared by both rows.
struct SkinData {
	std::vector<Vector3> positions;
	std::vector<Vector3> normals;
	std::vector<int> bones; // four a vertex
	std::vector<float> weights; // four a vertex
	std::vector<Transform> poses;

	SkinData() {
		SkinLcg rng(7);
		for (int v = 0; v < SKIN_VERTICES; v++) {
			positions.push_back(Vector3(rng.unit() * 4 - 2, rng.unit() * 4 - 2, rng.unit() * 4 - 2));
			normals.push_back(Vector3(rng.unit() - 0.5f, rng.unit() - 0.5f, rng.unit() - 0.5f).normalized());
			float w[4];
			float sum = 0;
			for (int k = 0; k < 4; k++) {
				bones.push_back(rng.below(SKIN_BONES));
				w[k] = 0.05f + rng.unit();
				sum += w[k];
			}
			for (int k = 0; k < 4; k++) {
				weights.push_back(w[k] / sum);
			}
		}
		for (int b = 0; b < SKIN_BONES; b++) {
			const Vector3 axis = Vector3(rng.unit() - 0.5f, rng.unit() - 0.5f, rng.unit() - 0.5f).normalized();
			poses.push_back(Transform(Basis(axis, rng.unit() * 3), Vector3(rng.unit(), rng.unit(), rng.unit())));
		}
	}
};

const SkinData &skin_data() {
	static SkinData d;
	return d;
}

template <class T>
PoolVector<T> pool_of(const std::vector<T> &p_values) {
	PoolVector<T> out;
	out.resize(int(p_values.size()));
	typename PoolVector<T>::Write w = out.write();
	for (size_t i = 0; i < p_values.size(); i++) {
		w[int(i)] = p_values[i];
	}
	return out;
}

void BM_MeshInstance_SoftwareSkinning(benchmark::State &state) {
	const SkinData &d = skin_data();
	const char *force = "rendering/quality/skinning/force_software_skinning";
	BenchScene scene;
	ProjectSettings::get_singleton()->set(force, true);
	MeshInstance::_reset_software_skinning_decision();
	{
		Skeleton *sk = memnew(Skeleton);
		for (int b = 0; b < SKIN_BONES; b++) {
			sk->add_bone("b" + itos(b));
		}
		scene.tree->get_root()->add_child(sk);
		Array arrays;
		arrays.resize(Mesh::ARRAY_MAX);
		arrays[Mesh::ARRAY_VERTEX] = pool_of(d.positions);
		arrays[Mesh::ARRAY_NORMAL] = pool_of(d.normals);
		arrays[Mesh::ARRAY_BONES] = pool_of(d.bones);
		arrays[Mesh::ARRAY_WEIGHTS] = pool_of(d.weights);
		std::vector<int> indices;
		for (int t = 0; t + 2 < SKIN_VERTICES; t += 3) {
			indices.push_back(t);
			indices.push_back(t + 1);
			indices.push_back(t + 2);
		}
		arrays[Mesh::ARRAY_INDEX] = pool_of(indices);
		Ref<ArrayMesh> mesh;
		mesh.instance();
		mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, arrays, Array(), 0);
		MeshInstance *mi = memnew(MeshInstance);
		mi->set_mesh(mesh);
		sk->add_child(mi);
		for (int b = 0; b < SKIN_BONES; b++) {
			sk->set_bone_pose(b, d.poses[b]);
		}
		MessageQueue::get_singleton()->flush();
		if (!mi->_get_drawn_mesh().is_valid() || mi->_get_drawn_mesh() == mi->get_mesh()) {
			state.SkipWithError("the mesh is not skinned on the CPU");
		}
		for (auto _ : state) {
			mi->_update_skinning();
		}
		state.SetItemsProcessed(state.iterations() * SKIN_VERTICES);
	}
	ProjectSettings::get_singleton()->set(force, false);
	MeshInstance::_reset_software_skinning_decision();
}
BENCHMARK(BM_MeshInstance_SoftwareSkinning)->Unit(benchmark::kMicrosecond);

// The same records as the engine reads them: position, normal, 8-bit bones,
// float weights.
struct GlmSkinVertex {
	glm::vec3 position;
	glm::vec3 normal;
	uint8_t bones[4];
	float weights[4];
};

struct GlmSkinOut {
	glm::vec3 position;
	glm::vec3 normal;
};

void BM_Glm_SoftwareSkinning(benchmark::State &state) {
	const SkinData &d = skin_data();
	std::vector<GlmSkinVertex> in(SKIN_VERTICES);
	for (int v = 0; v < SKIN_VERTICES; v++) {
		GlmSkinVertex &g = in[v];
		g.position = glm::vec3(d.positions[v].x, d.positions[v].y, d.positions[v].z);
		g.normal = glm::vec3(d.normals[v].x, d.normals[v].y, d.normals[v].z);
		for (int k = 0; k < 4; k++) {
			g.bones[k] = uint8_t(d.bones[v * 4 + k]);
			g.weights[k] = d.weights[v * 4 + k];
		}
	}
	std::vector<glm::mat4> bones(SKIN_BONES);
	for (int b = 0; b < SKIN_BONES; b++) {
		const Transform &t = d.poses[b];
		glm::mat4 m(1.0f);
		for (int r = 0; r < 3; r++) {
			for (int c = 0; c < 3; c++) {
				m[c][r] = t.basis.elements[r][c];
			}
		}
		m[3] = glm::vec4(t.origin.x, t.origin.y, t.origin.z, 1);
		bones[b] = m;
	}
	std::vector<GlmSkinOut> out(SKIN_VERTICES);
	for (auto _ : state) {
		for (int v = 0; v < SKIN_VERTICES; v++) {
			const GlmSkinVertex &g = in[v];
			const glm::mat4 m = bones[g.bones[0]] * g.weights[0] + bones[g.bones[1]] * g.weights[1] +
					bones[g.bones[2]] * g.weights[2] + bones[g.bones[3]] * g.weights[3];
			out[v].position = glm::vec3(m * glm::vec4(g.position, 1));
			out[v].normal = glm::mat3(m) * g.normal;
		}
		benchmark::DoNotOptimize(out.data());
		benchmark::ClobberMemory();
	}
	state.SetItemsProcessed(state.iterations() * SKIN_VERTICES);
}
BENCHMARK(BM_Glm_SoftwareSkinning)->Unit(benchmark::kMicrosecond);

QV_BENCH_RATIO("BM_MeshInstance_SoftwareSkinning", "BM_Glm_SoftwareSkinning");

/* FABRIK */

const double IK_TOLERANCE = 1e-3;

Vector3 ik_target(int p_bones) {
	return p_bones == 4 ? Vector3(2, 2, 0) : Vector3(3, 6, 2);
}

void BM_Fabrik_Chain(benchmark::State &state) {
	const int bones = int(state.range(0));
	BenchScene scene;
	Skeleton *sk = memnew(Skeleton);
	for (int i = 0; i <= bones; i++) {
		sk->add_bone("b" + itos(i));
		if (i > 0) {
			sk->set_bone_parent(i, i - 1);
			sk->set_bone_rest(i, Transform(Basis(), Vector3(0, 1, 0)));
		}
	}
	scene.tree->get_root()->add_child(sk);
	const Vector3 target = ik_target(bones);
	FabrikInverseKinematic::Task *task = FabrikInverseKinematic::build_task(sk, 0, bones, Transform(Basis(), target));
	task->max_iterations = 100;
	task->min_distance = IK_TOLERANCE;
	for (auto _ : state) {
		sk->clear_bones_global_pose_override();
		FabrikInverseKinematic::solve(task, 1.0, true, false, Vector3());
		benchmark::DoNotOptimize(sk->get_bone_global_pose(bones));
		// The skeleton's queued update, as the frame that follows runs it.
		MessageQueue::get_singleton()->flush();
	}
	const float miss = (sk->get_bone_global_pose(bones).origin - target).length();
	if (miss > 0.01f) {
		state.SkipWithError("the tip missed the target");
	}
	FabrikInverseKinematic::delete_task(task);
}
BENCHMARK(BM_Fabrik_Chain)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

// Two revolute joints a bone (about z, then x, with the unit bone after).
KDL::Chain kdl_chain(int p_bones) {
	KDL::Chain chain;
	for (int i = 0; i < p_bones; i++) {
		chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotZ), KDL::Frame()));
		chain.addSegment(KDL::Segment(KDL::Joint(KDL::Joint::RotX), KDL::Frame(KDL::Vector(0, 1, 0))));
	}
	return chain;
}

KDL::Frame kdl_target(int p_bones) {
	const Vector3 t = ik_target(p_bones);
	return KDL::Frame(KDL::Vector(t.x, t.y, t.z));
}

void BM_KdlLma_Chain(benchmark::State &state) {
	const int bones = int(state.range(0));
	const KDL::Chain chain = kdl_chain(bones);
	Eigen::Matrix<double, 6, 1> weights;
	weights << 1, 1, 1, 0, 0, 0;
	KDL::ChainIkSolverPos_LMA solver(chain, weights, IK_TOLERANCE, 500);
	const KDL::JntArray start(chain.getNrOfJoints());
	KDL::JntArray result(chain.getNrOfJoints());
	const KDL::Frame target = kdl_target(bones);
	int code = 0;
	for (auto _ : state) {
		code = solver.CartToJnt(start, target, result);
		benchmark::DoNotOptimize(result.data.data());
	}
	if (code < 0) {
		state.SkipWithError("the solver did not converge");
	}
}
BENCHMARK(BM_KdlLma_Chain)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_KdlNewtonRaphson_Chain(benchmark::State &state) {
	const int bones = int(state.range(0));
	const KDL::Chain chain = kdl_chain(bones);
	KDL::ChainFkSolverPos_recursive fk(chain);
	KDL::ChainIkSolverVel_pinv velocity(chain);
	KDL::ChainIkSolverPos_NR solver(chain, fk, velocity, 500, IK_TOLERANCE);
	const KDL::JntArray start(chain.getNrOfJoints());
	KDL::JntArray result(chain.getNrOfJoints());
	const KDL::Frame target = kdl_target(bones);
	int code = 0;
	for (auto _ : state) {
		code = solver.CartToJnt(start, target, result);
		benchmark::DoNotOptimize(result.data.data());
	}
	if (code < 0) {
		state.SkipWithError("the solver did not converge");
	}
}
BENCHMARK(BM_KdlNewtonRaphson_Chain)->Arg(4)->Arg(10)->Unit(benchmark::kMicrosecond);

QV_BENCH_RATIO("BM_Fabrik_Chain", "BM_KdlLma_Chain");
QV_BENCH_RATIO("BM_Fabrik_Chain", "BM_KdlNewtonRaphson_Chain");

} // namespace
