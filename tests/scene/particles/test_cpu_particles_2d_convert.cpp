// CPUParticles2D taking over a Particles2D: the node settings, the canvas
// material and every field of the particles material the conversion copies,
// what it leaves alone, and the sources it refuses.

#include "scene/particles/cpu_particles_2d.h"
#include "scene/particles/particles_2d.h"
#include "scene/resources/canvas_item_material.h"
#include "scene/resources/particles_material.h"
#include "scene/resources/texture_curve.h"
#include "scene/resources/texture_gradient.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/2d/canvas_2d_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

using CP = CPUParticles2D;
using PM = ParticlesMaterial;

// Fills a Particles2D and its material with recognisable values, has a CPUParticles2D convert from
// it and compares the result setting by setting. Each test gets a fresh source and target. Neither
// joins the tree, so the fixture frees both, before the canvas set-up under them is torn down. The
// 3D values of the material arrive as 2D ones, and its curve and gradient textures arrive as the
// bare curve or gradient inside them.
class ConvertFromParticlesTest : public Canvas2DFixture {
protected:
	Particles2D *source = nullptr;
	CP *target = nullptr;

	void SetUp() override {
		Canvas2DFixture::SetUp();
		source = memnew(Particles2D);
		target = memnew(CP);
	}
	void TearDown() override {
		memdelete(target);
		memdelete(source);
		Canvas2DFixture::TearDown();
	}
	// The material takes its curves wrapped in textures, while the CPU node holds the curve
	// itself. Wrapping a known curve lets a test check that the conversion hands over that very
	// object.
	static Ref<CurveTexture> curve_texture(const Ref<Curve> &p_curve) {
		Ref<CurveTexture> t;
		t.instance();
		t->set_curve(p_curve);
		return t;
	}
};

TEST_F(ConvertFromParticlesTest, CopiesTheNodeAndItsParticlesMaterial) {
	const Ref<SizedTexture> tex = texture(2, 2);
	Ref<CanvasItemMaterial> canvas_material;
	canvas_material.instance();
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
	source->set_draw_order(Particles2D::DRAW_ORDER_LIFETIME);
	source->set_texture(tex);
	source->set_normal_map(texture(2, 2)); // not copied
	source->set_material(canvas_material);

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
	// The z of 0.5 has no place in 2D and must be dropped: the target's direction is (0, -1). The
	// box extents and the gravity below lose their z in the same way.
	m->set_direction(Vector3(0, -1, 0.5));
	m->set_spread(12);
	m->set_color(Color(0.25, 0.5, 0.75, 1));
	m->set_color_ramp(ramp);
	m->set_flag(PM::FLAG_ALIGN_Y_TO_VELOCITY, true);
	m->set_flag(PM::FLAG_ROTATE_Y, true); // not copied
	m->set_emission_shape(PM::EMISSION_SHAPE_BOX);
	// Set although the shape is a box, to show that the radius is copied whatever the shape.
	m->set_emission_sphere_radius(3);
	m->set_emission_box_extents(Vector3(4, 5, 6));
	m->set_gravity(Vector3(1, 2, 3));
	m->set_lifetime_randomness(0.4f);
	// Every parameter gets its own value, 10 + k, and its own randomness, 0.05 * k, so two
	// parameters swapped in the conversion would show.
	for (int k = 0; k < PM::PARAM_MAX; k++) {
		m->set_param(PM::Parameter(k), 10.0f + k);
		m->set_param_randomness(PM::Parameter(k), 0.05f * k);
	}
	m->set_param_texture(PM::PARAM_SCALE, curve_texture(scale_curve));
	m->set_param_texture(PM::PARAM_DAMPING, curve_texture(Ref<Curve>(memnew(Curve)))); // untouched: gets the damping range
	m->set_param_texture(PM::PARAM_ANGLE, texture(2, 2)); // not a curve texture: ignored
	source->set_process_material(m);
	// Put on the target, not the source: the conversion does not touch emission points, so these
	// must still be there afterwards.
	const PoolVector<Vector2> points = Variant(varray(Vector2(1, 1)));
	target->set_emission_points(points);

	target->convert_from_particles(source);

	struct Case {
		const char *what;
		std::function<Variant()> got;
		Variant expected;
	};
	// The getters are lambdas, so they read the target only in the loop below. A value like 0.3
	// has no exact binary form, so it is written as the float 0.3f to compare equal; 2.5 and 0.5
	// are exact either way.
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
		{ "draw order", [&] { return int(target->get_draw_order()); }, int(CP::DRAW_ORDER_LIFETIME) },
		{ "texture", [&] { return target->get_texture(); }, tex },
		{ "no normal map", [&] { return target->get_normalmap().is_null(); }, true },
		{ "canvas material", [&] { return target->get_material(); }, canvas_material },
		{ "direction (x, y)", [&] { return target->get_direction(); }, Vector2(0, -1) },
		{ "spread", [&] { return target->get_spread(); }, 12.0 },
		{ "colour", [&] { return target->get_color(); }, Color(0.25, 0.5, 0.75, 1) },
		{ "colour ramp: the gradient", [&] { return target->get_color_ramp(); }, gradient },
		{ "align y", [&] { return target->get_particle_flag(CP::FLAG_ALIGN_Y_TO_VELOCITY); }, true },
		{ "rotate y", [&] { return target->get_particle_flag(CP::FLAG_ROTATE_Y); }, false },
		{ "emission shape: box as rectangle", [&] { return int(target->get_emission_shape()); }, int(CP::EMISSION_SHAPE_RECTANGLE) },
		{ "sphere radius", [&] { return target->get_emission_sphere_radius(); }, 3.0 },
		{ "rectangle extents", [&] { return target->get_emission_rect_extents(); }, Vector2(4, 5) },
		{ "gravity (x, y)", [&] { return target->get_gravity(); }, Vector2(1, 2) },
		{ "lifetime randomness", [&] { return target->get_lifetime_randomness(); }, 0.4f },
		{ "emission points kept", [&] { return target->get_emission_points(); }, points },
		{ "scale curve", [&] { return target->get_param_curve(CP::PARAM_SCALE); }, scale_curve },
		{ "no angle curve", [&] { return target->get_param_curve(CP::PARAM_ANGLE).is_null(); }, true },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.got(), c.expected) << c.what;
	}
	// The same number k names a parameter in both classes, so this check relies on the two
	// enumerations keeping the same order.
	for (int k = 0; k < CP::PARAM_MAX; k++) {
		EXPECT_EQ(target->get_param(CP::Parameter(k)), 10.0f + k) << k;
		EXPECT_EQ(target->get_param_randomness(CP::Parameter(k)), 0.05f * k) << k;
	}
	// The source's curve had no points. Being set on the target gave it two points at 1 and the
	// damping maximum of 100, as with any fresh curve.
	const Ref<Curve> damping = target->get_param_curve(CP::PARAM_DAMPING);
	ASSERT_TRUE(damping.is_valid());
	EXPECT_EQ(damping->get_point_count(), 2);
	EXPECT_EQ(damping->get_point_position(0), Vector2(0, 1));
	EXPECT_EQ(damping->get_point_position(1), Vector2(1, 1));
	EXPECT_EQ(damping->get_max_value(), 100.0f);
}

// A default source with a default material gives the material's values
// (its gravity made 2D on assignment), and the curves stay empty.
TEST_F(ConvertFromParticlesTest, DefaultsAndMissingParts) {
	Ref<PM> m;
	m.instance();
	source->set_process_material(m);
	Ref<ImageTexture> plain;
	plain.instance();
	m->set_color_ramp(plain); // not a gradient texture: ignored
	// A ramp the target already has must survive, since the plain image texture on the source
	// offers no gradient to replace it.
	Ref<Gradient> kept;
	kept.instance();
	target->set_color_ramp(kept);
	target->convert_from_particles(source);
	EXPECT_TRUE(target->is_emitting());
	EXPECT_EQ(target->get_direction(), Vector2(m->get_direction().x, m->get_direction().y));
	EXPECT_EQ(target->get_spread(), m->get_spread());
	EXPECT_EQ(target->get_gravity(), Vector2(0, 98));
	EXPECT_EQ(target->get_color_ramp(), kept);
	// With no curve textures on the material, the values are copied and every curve on the target
	// stays null.
	for (int k = 0; k < CP::PARAM_MAX; k++) {
		EXPECT_EQ(target->get_param(CP::Parameter(k)), m->get_param(PM::Parameter(k))) << k;
		EXPECT_TRUE(target->get_param_curve(CP::Parameter(k)).is_null()) << k;
	}

	// Without a process material the node settings come, the parameters stay.
	CP *other = memnew(CP);
	// Both values differ from what a new node has, so an overwrite by the conversion would be
	// noticed.
	other->set_param(CP::PARAM_ANGLE, 33);
	other->set_spread(7);
	// With the material gone, the new amount of 3 is what shows that the node's own settings are
	// still copied.
	source->set_process_material(Ref<Material>());
	source->set_amount(3);
	other->convert_from_particles(source);
	EXPECT_EQ(other->get_amount(), 3);
	EXPECT_EQ(other->get_param(CP::PARAM_ANGLE), 33.0f);
	EXPECT_EQ(other->get_spread(), 7.0f);
	memdelete(other);
}

TEST_F(ConvertFromParticlesTest, RefusesWhatIsNotAParticles2D) {
	Node *plain = memnew(Node);
	// The two ways of not being a Particles2D: a node of another class and no node at all. Both
	// must end in the same error.
	for (Node *bad : { plain, static_cast<Node *>(nullptr) }) {
		// A new capture on each pass, so the first refusal's message cannot stand in for the
		// second.
		ErrorCapture errs;
		target->convert_from_particles(bad);
		EXPECT_TRUE(errs.has("Condition \"!particles\" is true."));
	}
	// The target still has its default amount, so the refusal came before anything was copied.
	EXPECT_EQ(target->get_amount(), 8);
	memdelete(plain);
}

} // namespace

} // namespace QV_TEST_UNIT
