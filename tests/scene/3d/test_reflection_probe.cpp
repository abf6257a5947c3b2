// Reflection probes: the settings a new probe starts with (the server's
// own, so none is sent), the one call each setter makes, the box setters'
// clamping of the capture point and their two calls, the local box, and
// the interior settings hidden from editors while the probe is no interior.

#include "scene/3d/reflection_probe.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/redoru_rezize_globals.h"
#include "tests/scene/3d/spatial_fixture.h"

#include <string>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

// Each test calls make() first, because probe stays null and id empty until then. The fixture owns
// the probe and frees it after the test.
class ReflectionProbeTest : public SpatialFixture {
protected:
	ReflectionProbe *probe = nullptr;
	std::string id;

	// Recording starts before the probe exists, so the creation call made while instancing it is
	// in the log. The id is the probe RID as the spy prints it, used to build the expected call
	// texts.
	void make() {
		record();
		probe = Object::cast_to<ReflectionProbe>(ClassDB::instance("ReflectionProbe"));
		ASSERT_TRUE(probe);
		id = spy_rid(probe->get_probe());
	}
	// The probe goes before the base fixture is torn down. A test that parents it has to detach it
	// again.
	void TearDown() override {
		if (probe) {
			memdelete(probe);
		}
		SpatialFixture::TearDown();
	}
	// Leaves out calls with other names, such as instance_set_base, which has to be counted on the
	// spy itself.
	std::vector<std::string> probe_calls() const { return spy->with("reflection_probe_"); }
};

void expect_vec(const Vector3 &p_got, const Vector3 &p_want, double p_tolerance = 1e-6) {
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(p_got[i], p_want[i], p_tolerance) << "axis " << i;
	}
}

} // namespace

TEST_F(ReflectionProbeTest, ANewProbeHoldsTheServersValuesAndSendsNone) {
	make();
	EXPECT_EQ(probe->get_update_mode(), ReflectionProbe::UPDATE_ONCE);
	EXPECT_EQ(probe->get_intensity(), 1.0f);
	EXPECT_EQ(probe->get_max_distance(), 0.0f);
	EXPECT_EQ(probe->get_extents(), Vector3(1, 1, 1));
	EXPECT_EQ(probe->get_origin_offset(), Vector3());
	EXPECT_FALSE(probe->is_box_projection_enabled());
	EXPECT_FALSE(probe->are_shadows_enabled());
	EXPECT_FALSE(probe->is_set_as_interior());
	EXPECT_EQ(probe->get_interior_ambient(), Color(0, 0, 0, 1));
	EXPECT_EQ(probe->get_interior_ambient_energy(), 1.0f);
	EXPECT_EQ(probe->get_interior_ambient_probe_contribution(), 0.0f);
	EXPECT_EQ(probe->get_cull_mask(), 1048575u);
	EXPECT_TRUE(probe->is_scale_disabled());
	// The whole list is compared, so a setter call sent during construction would fail here as an
	// extra entry.
	EXPECT_EQ(probe_calls(), std::vector<std::string>{ "reflection_probe_create()" });
	EXPECT_EQ(spy->count("instance_set_base(" + spy_rid(probe->get_instance()) + ", " + id + ")"), 1);
	// The base is the server's only: the node records none.
	EXPECT_FALSE(probe->get_base().is_valid());
	// Asks the server's storage, not the node: with no setter call sent, the two agree only if
	// their defaults do. 1048575 is 2^20 - 1, the twenty lowest bits set.
	EXPECT_EQ(RedoruRezizeGlobals::storage->reflection_probe_get_cull_mask(probe->get_probe()), 1048575u);
	EXPECT_EQ(probe->get_faces(0).size(), 0);
	EXPECT_EQ(int(ClassDB::get_integer_constant("ReflectionProbe", "UPDATE_ALWAYS")), 1);
}

TEST_F(ReflectionProbeTest, EachPropertySetsItsFieldWithOneServerCall) {
	make();
	struct Case {
		const char *property;
		Variant value;
		const char *call;
	};
	// The rows run in order on one probe. Update mode 2 comes before 1, so that the storage ends
	// on the known mode checked after the loop.
	const Case cases[] = {
		{ "update_mode", 2, "reflection_probe_set_update_mode" }, // unknown to the server, sent as it is
		{ "update_mode", 1, "reflection_probe_set_update_mode" },
		{ "intensity", 0.5f, "reflection_probe_set_intensity" },
		{ "max_distance", 20000.0f, "reflection_probe_set_max_distance" },
		{ "box_projection", true, "reflection_probe_set_enable_box_projection" },
		{ "enable_shadows", true, "reflection_probe_set_enable_shadows" },
		{ "cull_mask", 5, "reflection_probe_set_cull_mask" },
		{ "interior_enable", true, "reflection_probe_set_as_interior" },
		{ "interior_ambient_color", Color(0.5f, 0.25f, 1, 0.5f), "reflection_probe_set_interior_ambient" },
		{ "interior_ambient_energy", 20.0f, "reflection_probe_set_interior_ambient_energy" },
		{ "interior_ambient_contrib", -1.0f, "reflection_probe_set_interior_ambient_probe_contribution" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.property);
		spy->clear();
		probe->set(c.property, c.value);
		// Out-of-hint values are kept as given.
		EXPECT_EQ(probe->get(c.property), c.value);
		const std::vector<std::string> calls = probe_calls();
		ASSERT_EQ(calls.size(), 1u);
		EXPECT_EQ(calls[0], std::string(c.call) + "(" + id + ", " + String(c.value).utf8().get_data() + ")");
		// The getter is checked against the unfiltered log: it has to answer without any server
		// call.
		spy->clear();
		probe->get(c.property);
		EXPECT_TRUE(spy->calls.empty());
	}
	EXPECT_EQ(RedoruRezizeGlobals::storage->reflection_probe_get_update_mode(probe->get_probe()), RedoruRezize::REFLECTION_PROBE_UPDATE_ALWAYS);
	EXPECT_TRUE(RedoruRezizeGlobals::storage->reflection_probe_renders_shadows(probe->get_probe()));
}

TEST_F(ReflectionProbeTest, TheBoxSettersKeepTheCapturePointInsideTheBox) {
	make();
	struct Step {
		bool extents;
		Vector3 value, want_extents, want_offset;
	};
	// Each step starts from the state the last one left. The offset is limited to the extent less
	// 0.01 on each axis: with extents of 1, (1, -3, 0) becomes (0.99, -0.99, 0). Shrinking x to
	// 0.5 pulls 0.99 down to 0.49, and growing it back to 1 leaves 0.49, as the earlier offset is
	// not restored.
	const Step steps[] = {
		{ false, Vector3(1, -3, 0), Vector3(1, 1, 1), Vector3(0.99f, -0.99f, 0) },
		// The float nearest 0.01 leaves a limit just below zero.
		{ true, Vector3(0.5f, 2, 0.001f), Vector3(0.5f, 2, 0.01f), Vector3(0.49f, -0.99f, -2.2e-10f) },
		{ true, Vector3(1, 1, 1), Vector3(1, 1, 1), Vector3(0.49f, -0.99f, -2.2e-10f) },
		{ false, Vector3(5, -5, 0.5f), Vector3(1, 1, 1), Vector3(0.99f, -0.99f, 0.5f) },
	};
	for (const Step &s : steps) {
		SCOPED_TRACE(String(s.value).utf8().get_data());
		spy->clear();
		if (s.extents) {
			probe->set_extents(s.value);
		} else {
			probe->set_origin_offset(s.value);
		}
		expect_vec(probe->get_extents(), s.want_extents);
		expect_vec(probe->get_origin_offset(), s.want_offset, 1e-6);
		// Either setter sends both values, extents first, even when one is unchanged. The expected
		// texts come from the getters, so the server must be given the clamped values, not the raw
		// arguments.
		const std::vector<std::string> calls = probe_calls();
		ASSERT_EQ(calls.size(), 2u);
		EXPECT_EQ(calls[0], "reflection_probe_set_extents(" + id + ", " + String(Variant(probe->get_extents())).utf8().get_data() + ")");
		EXPECT_EQ(calls[1], "reflection_probe_set_origin_offset(" + id + ", " + String(Variant(probe->get_origin_offset())).utf8().get_data() + ")");
	}
	EXPECT_NEAR(probe->get_origin_offset().z, 0.5f, 0);
	// The raised extent's limit itself, exactly.
	probe->set_extents(Vector3(1, 1, 0));
	// The extent 0 is raised to 0.01f, which as a double is slightly less than 0.01. The limit is
	// therefore about -2.2e-10, and the offset of 0.5 drops to it. Subtracting in float would give
	// 0 instead.
	EXPECT_EQ(probe->get_origin_offset().z, float(double(0.01f) - 0.01));
	EXPECT_LT(probe->get_origin_offset().z, 0);
	// An offset on its limit stays.
	probe->set_extents(Vector3(2, 2, 2));
	probe->set_origin_offset(Vector3(1.5f, 0, 0));
	// 1.51f less 0.01 is about 1.49999999, which rounds to 1.5 as a float, so the offset must come
	// out unchanged to the last bit.
	probe->set_extents(Vector3(1.51f, 2, 2));
	EXPECT_EQ(probe->get_origin_offset().x, 1.5f);
}

TEST_F(ReflectionProbeTest, TheLocalBoxIsTheWholeProbeVolumeWhateverTheCapturePoint) {
	make();
	EXPECT_EQ(probe->get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	probe->set_origin_offset(Vector3(0.5f, 0, 0));
	EXPECT_EQ(probe->get_aabb(), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	// The box starts at minus the extents and is twice their size: (2, 3, 4) gives a corner at
	// (-2, -3, -4) and a size of (4, 6, 8).
	probe->set_extents(Vector3(2, 3, 4));
	EXPECT_EQ(probe->get_aabb(), AABB(Vector3(-2, -3, -4), Vector3(4, 6, 8)));
	// A scaled parent reaches neither the box nor the instance.
	Spatial *parent = spatial(root(), "Parent");
	parent->set_scale(Vector3(3, 3, 3));
	parent->add_child(probe);
	flush();
	EXPECT_EQ(probe->get_global_transform().basis, Basis());
	// Detached so that the parent no longer holds the node TearDown deletes.
	probe->get_parent()->remove_child(probe);
}

TEST_F(ReflectionProbeTest, InteriorSettingsAreHiddenFromEditorsUnlessInterior) {
	make();
	// Lists the properties anew on each call, since the usages depend on the current interior
	// flag. The outer loop runs over the names, so the result has their order, and a missing
	// property makes it shorter.
	const auto usages = [this]() {
		std::vector<uint32_t> out;
		List<PropertyInfo> list;
		probe->get_property_list(&list);
		for (const char *name : { "interior_enable", "interior_ambient_color", "interior_ambient_energy", "interior_ambient_contrib", "intensity" }) {
			for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
				if (E->get().name == name) {
					out.push_back(E->get().usage);
				}
			}
		}
		return out;
	};
	// Against 7, 0x100005 lacks the bit 2 and adds 0x100000. The switch itself and the unrelated
	// intensity keep 7 in both states.
	EXPECT_EQ(usages(), (std::vector<uint32_t>{ 7, 0x100005, 0x100005, 0x100005, 7 }));
	probe->set_as_interior(true);
	EXPECT_EQ(usages(), (std::vector<uint32_t>{ 7, 7, 7, 7, 7 }));
}

} // namespace QV_TEST_UNIT
