// CPUParticles taking over a GPU Particles node: the node settings and the
// first pass's mesh, every field of the particles material the conversion
// copies, what it leaves alone, and the sources it refuses.

#include "scene/3d/cpu_particles.h"
#include "scene/3d/particles.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/primitive_meshes.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/3d/spatial_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

using CP = CPUParticles;
using PM = ParticlesMaterial;

// Holds one GPU node to read from and one CPU node to write to. Neither is added to the tree, so
// nothing else owns them and TearDown has to free both.
class ConvertFromGPUParticlesTest : public SpatialFixture {
protected:
	Particles *source = nullptr;
	CP *target = nullptr;

	void SetUp() override {
		SpatialFixture::SetUp();
		source = memnew(Particles);
		target = memnew(CP);
	}
	// Undoes SetUp in reverse: the nodes go first, while what the base fixture set up still
	// stands.
	void TearDown() override {
		memdelete(target);
		memdelete(source);
		SpatialFixture::TearDown();
	}
	// The particles material takes a curve wrapped in a texture, while the CPU node holds the bare
	// Curve. Wrapping it here lets a case check that the conversion takes the curve back out.
	static Ref<CurveTexture> curve_texture(const Ref<Curve> &p_curve) {
		Ref<CurveTexture> t;
		t.instance();
		t->set_curve(p_curve);
		return t;
	}
};

} // namespace

TEST_F(ConvertFromGPUParticlesTest, CopiesTheNodeTheFirstMeshAndTheParticlesMaterial) {
	// Two separate mesh objects, so the mesh case can tell the first pass from the second.
	Ref<CubeMesh> first, second;
	first.instance();
	second.instance();
	source->set_emitting(false);
	source->set_amount(20);
	source->set_lifetime(2.5f);
	source->set_one_shot(true);
	source->set_pre_process_time(0.5f);
	source->set_explosiveness_ratio(0.3f);
	source->set_randomness_ratio(0.2f);
	source->set_use_local_coordinates(false);
	source->set_fixed_fps(24);
	source->set_fractional_delta(false);
	source->set_speed_scale(1.5f);
	source->set_draw_order(Particles::DRAW_ORDER_VIEW_DEPTH);
	// Three passes but only two meshes: the target has room for one mesh, and the case below
	// expects the one from pass 0.
	source->set_draw_passes(3);
	source->set_draw_pass_mesh(0, first);
	source->set_draw_pass_mesh(1, second);

	Ref<Gradient> gradient;
	gradient.instance();
	Ref<GradientTexture> ramp;
	ramp.instance();
	ramp->set_gradient(gradient);
	Ref<Curve> scale_curve;
	scale_curve.instance();
	scale_curve->add_point(Vector2(0, 0.5));
	Ref<PM> m;
	m.instance();
	m->set_direction(Vector3(0, -1, 0.5));
	m->set_spread(12);
	m->set_flatness(0.75f);
	m->set_color(Color(0.25, 0.5, 0.75, 1));
	m->set_color_ramp(ramp);
	m->set_flag(PM::FLAG_ALIGN_Y_TO_VELOCITY, true);
	m->set_flag(PM::FLAG_ROTATE_Y, true);
	// The shape is set without any point textures. The target must take the shape and still hold 0
	// emission points.
	m->set_emission_shape(PM::EMISSION_SHAPE_DIRECTED_POINTS);
	m->set_emission_sphere_radius(3);
	m->set_emission_box_extents(Vector3(4, 5, 6));
	m->set_gravity(Vector3(1, 2, 3));
	m->set_lifetime_randomness(0.4f);
	// Each parameter gets numbers of its own, so a mixed-up pair shows. For k = 2 the value is 12
	// and the randomness 0.1. The check further down reads them back by the same index through the
	// CPU node's enum, so the two enums must number their parameters alike.
	for (int k = 0; k < PM::PARAM_MAX; k++) {
		m->set_param(PM::Parameter(k), 10.0f + k);
		m->set_param_randomness(PM::Parameter(k), 0.05f * k);
	}
	// Scale is the one parameter given a curve texture. The others have none, which the angle case
	// below relies on.
	m->set_param_texture(PM::PARAM_SCALE, curve_texture(scale_curve));
	source->set_process_material(m);
	Ref<Curve> own_angle_curve;
	own_angle_curve.instance();
	// Set on the target before the conversion. The material has no angle texture, so this curve
	// must survive: a missing texture means "leave it", not "clear it".
	target->set_param_curve(CP::PARAM_ANGLE, own_angle_curve);

	// Twice gives what once gives.
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		// The second round converts onto a target that already holds the results, so anything that
		// piles up or toggles would fail there.
		target->convert_from_particles(source);
		// `got` is a function, so the getter runs in the checking loop. Variant lets one table
		// hold flags, numbers, vectors and references.
		struct Case {
			const char *what;
			std::function<Variant()> got;
			Variant expected;
		};
		// Literals such as 2.5 and 0.5 are the same number in float and double. 0.3 is not, so
		// values like it keep the f suffix; otherwise the widened float from the getter would
		// differ from the expected double. The enum cases compare as int, because the GPU and CPU
		// nodes have separate enum types.
		const Case cases[] = {
			{ "emitting (the server's answer)", [&] { return target->is_emitting(); }, false },
			{ "amount", [&] { return target->get_amount(); }, 20 },
			{ "lifetime", [&] { return target->get_lifetime(); }, 2.5 },
			{ "one shot", [&] { return target->get_one_shot(); }, true },
			{ "pre-process", [&] { return target->get_pre_process_time(); }, 0.5 },
			{ "explosiveness", [&] { return target->get_explosiveness_ratio(); }, 0.3f },
			{ "randomness", [&] { return target->get_randomness_ratio(); }, 0.2f },
			{ "local coordinates", [&] { return target->get_use_local_coordinates(); }, false },
			{ "fixed rate", [&] { return target->get_fixed_fps(); }, 24 },
			{ "fractional delta", [&] { return target->get_fractional_delta(); }, false },
			{ "speed", [&] { return target->get_speed_scale(); }, 1.5 },
			{ "draw order", [&] { return int(target->get_draw_order()); }, int(CP::DRAW_ORDER_VIEW_DEPTH) },
			{ "the first pass's mesh", [&] { return target->get_mesh(); }, first },
			{ "direction", [&] { return target->get_direction(); }, Vector3(0, -1, 0.5) },
			{ "spread", [&] { return target->get_spread(); }, 12.0 },
			{ "flatness", [&] { return target->get_flatness(); }, 0.75 },
			{ "colour", [&] { return target->get_color(); }, Color(0.25, 0.5, 0.75, 1) },
			{ "colour ramp: the gradient", [&] { return target->get_color_ramp(); }, gradient },
			{ "align y", [&] { return target->get_particle_flag(CP::FLAG_ALIGN_Y_TO_VELOCITY); }, true },
			{ "rotate y", [&] { return target->get_particle_flag(CP::FLAG_ROTATE_Y); }, true },
			{ "disable z", [&] { return target->get_particle_flag(CP::FLAG_DISABLE_Z); }, false },
			{ "emission shape", [&] { return int(target->get_emission_shape()); }, int(CP::EMISSION_SHAPE_DIRECTED_POINTS) },
			{ "no emission points taken", [&] { return target->get_emission_points().size(); }, 0 },
			{ "sphere radius", [&] { return target->get_emission_sphere_radius(); }, 3.0 },
			{ "box extents", [&] { return target->get_emission_box_extents(); }, Vector3(4, 5, 6) },
			{ "gravity", [&] { return target->get_gravity(); }, Vector3(1, 2, 3) },
			{ "lifetime randomness", [&] { return target->get_lifetime_randomness(); }, 0.4f },
			{ "scale curve", [&] { return target->get_param_curve(CP::PARAM_SCALE); }, scale_curve },
			{ "own angle curve kept", [&] { return target->get_param_curve(CP::PARAM_ANGLE); }, own_angle_curve },
		};
		for (const Case &c : cases) {
			EXPECT_EQ(c.got(), c.expected) << c.what;
		}
		for (int k = 0; k < CP::PARAM_MAX; k++) {
			// Exact comparison works here, as both sides come from the same float expression.
			EXPECT_EQ(target->get_param(CP::Parameter(k)), 10.0f + k) << k;
			EXPECT_EQ(target->get_param_randomness(CP::Parameter(k)), 0.05f * k) << k;
		}
	}
}

// Without a particles material (none, or a shader material) only the node
// settings come; the mesh of an empty first pass clears the CPU node's.
TEST_F(ConvertFromGPUParticlesTest, OtherProcessMaterialsLeaveTheMaterialFieldsAlone) {
	Ref<ShaderMaterial> shader_material;
	shader_material.instance();
	Ref<ImageTexture> plain;
	plain.instance();
	Ref<PM> plain_ramp;
	plain_ramp.instance();
	plain_ramp->set_color_ramp(plain); // not a gradient texture
	const Ref<Material> materials[] = { Ref<Material>(), shader_material };
	for (const Ref<Material> &m : materials) {
		// A new node for each material, so the second pass cannot succeed on values the first one
		// left behind.
		CP *other = memnew(CP);
		Ref<CubeMesh> mesh;
		mesh.instance();
		// Gives the node a mesh to lose: the source in this test never gets one, so a null mesh
		// afterwards shows that it was cleared.
		other->set_mesh(mesh);
		other->set_param(CP::PARAM_ANGLE, 33);
		other->set_spread(7);
		source->set_process_material(m);
		source->set_amount(3);
		other->convert_from_particles(source);
		EXPECT_EQ(other->get_amount(), 3);
		EXPECT_TRUE(other->get_mesh().is_null());
		EXPECT_EQ(other->get_param(CP::PARAM_ANGLE), 33.0f);
		EXPECT_EQ(other->get_spread(), 7.0f);
		memdelete(other);
	}
	Ref<Gradient> kept;
	kept.instance();
	// The ramp in the material is a texture that holds no gradient, so the target has to keep this
	// one while still taking the other fields, such as gravity.
	target->set_color_ramp(kept);
	source->set_process_material(plain_ramp);
	target->convert_from_particles(source);
	EXPECT_EQ(target->get_color_ramp(), kept);
	EXPECT_EQ(target->get_gravity(), plain_ramp->get_gravity());
}

TEST_F(ConvertFromGPUParticlesTest, RefusesWhatIsNotAParticlesNode) {
	Node *plain = memnew(Node);
	CP *cpu = memnew(CP);
	// A node of another class, the CPU class itself, and null. The casts give the list a single
	// element type.
	for (Node *bad : { plain, static_cast<Node *>(cpu), static_cast<Node *>(nullptr) }) {
		// Cleared for each source, so the message read below belongs to this call.
		errors.clear();
		target->convert_from_particles(bad);
		EXPECT_EQ(errors.last(), "Condition \"!particles\" is true.");
	}
	// A refused source changes nothing: the target still has the amount it was created with.
	EXPECT_EQ(target->get_amount(), 8);
	memdelete(cpu);
	memdelete(plain);
}

} // namespace QV_TEST_UNIT
