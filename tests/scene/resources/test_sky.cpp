// The skies: the old class names that now create a panorama sky or an
// array mesh, what a panorama sky sends its server sky, and the procedural
// sky's panorama, its updates on the main thread and its worker.

#include "core/io/resource_saver.h"
#include "scene/resources/mesh.h"
#include "scene/resources/procedural_sky.h"
#include "scene/resources/sky.h"
#include "scene/resources/texture_image.h"
#include "tests/scene/resources/environment_fixture.h"

#include <condition_variable>
#include <mutex>

namespace QV_TEST_UNIT {

using SkyTest = EnvironmentFixture;

TEST_F(SkyTest, OldNamesCreateTheirReplacements) {
	struct Case {
		const char *name;
		const char *made;
	};
	const Case cases[] = { { "ImageSkyBox", "PanoramaSky" }, { "Mesh", "ArrayMesh" }, { "ArrayMesh", "ArrayMesh" }, { "PanoramaSky", "PanoramaSky" } };
	for (const Case &c : cases) {
		Object *obj = ClassDB::instance(c.name);
		ASSERT_TRUE(obj) << c.name;
		EXPECT_EQ(obj->get_class(), c.made);
		memdelete(obj);
	}
	EXPECT_FALSE(ClassDB::can_instance("Sky"));
}

TEST_F(SkyTest, ATextResourceNamingAnOldClassLoadsAsTheNewOne) {
	dir.write("old_sky.tres", "[qv_resource type=\"ImageSkyBox\" format=2]\n\n"
							  "[sub_resource type=\"Mesh\" id=1]\n\n"
							  "[resource]\nradiance_size = 4\nresource_name = \"old\"\n");
	Ref<Resource> res = ResourceLoader::load("res://old_sky.tres");
	ASSERT_TRUE(res.is_valid());
	Ref<PanoramaSky> sky = res;
	ASSERT_TRUE(sky.is_valid()) << res->get_class().utf8().get_data();
	EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_512);
	EXPECT_TRUE(sky->get_rid().is_valid());

	// A name that is neither a class nor an old name is still refused.
	ErrorCapture errors(true);
	dir.write("unknown.tres", "[qv_resource type=\"ImageSkyBox\" format=2]\n\n[sub_resource type=\"NoSuchSky\" id=1]\n");
	EXPECT_TRUE(ResourceLoader::load("res://unknown.tres").is_null());
	EXPECT_TRUE(reported(errors, "res://unknown.tres:3 - Parse Error: Can't create sub resource of type: NoSuchSky")) << errors.last();
}

TEST_F(SkyTest, RadianceSizeIsCheckedAndThePanoramaFollowsIt) {
	Ref<PanoramaSky> sky;
	sky.instance();
	const RID rid = sky->get_rid();
	EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_128);
	for (int bad : { 7, -1 }) {
		ErrorCapture errors(true);
		sky->set_radiance_size(bad);
		EXPECT_EQ(errors.errors.size(), 1u) << bad;
		EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_128);
	}
	sky->set_radiance_size(Sky::RADIANCE_SIZE_32);
	EXPECT_EQ(sky->get_radiance_size(), Sky::RADIANCE_SIZE_32);
	Ref<ImageTexture> tex;
	tex.instance();
	sky->set_panorama(tex);
	EXPECT_EQ(sky->get_panorama(), tex);
	sky->set_panorama(Ref<Texture>());
	EXPECT_TRUE(sky->get_panorama().is_null());
	EXPECT_EQ(sky->get_rid(), rid);
	EXPECT_EQ(Sky::radiance_edge(Sky::RADIANCE_SIZE_2048), 2048);
}

TEST_F(SkyTest, APanoramaSkySendsItsTextureWithTheRadianceEdge) {
	Ref<PanoramaSky> sky;
	sky.instance();
	const RasterizerStorageRecording::Sky *server_sky = sky_record(sky->get_rid());
	ASSERT_TRUE(server_sky);
	Ref<ImageTexture> tex;
	tex.instance();
	start_log();
	// Without a panorama a new size only waits for one.
	sky->set_radiance_size(Sky::RADIANCE_SIZE_512);
	EXPECT_EQ(logged("sky_set_texture"), 0);
	struct Step {
		std::function<void()> action;
		RID texture;
		int edge;
	};
	const Step steps[] = {
		{ [&] { sky->set_panorama(tex); }, tex->get_rid(), 512 },
		{ [&] { sky->set_radiance_size(Sky::RADIANCE_SIZE_32); }, tex->get_rid(), 32 },
		{ [&] { sky->set_panorama(tex); }, tex->get_rid(), 32 }, // the same texture is sent again
		{ [&] { sky->set_panorama(Ref<Texture>()); }, RID(), 0 },
	};
	for (const Step &s : steps) {
		take_log();
		s.action();
		EXPECT_EQ(take_log(), std::vector<std::string>{ "sky_set_texture" });
		EXPECT_EQ(server_sky->panorama, s.texture);
		EXPECT_EQ(server_sky->radiance_size, s.edge);
	}
	const RID rid = sky->get_rid();
	sky.unref();
	EXPECT_FALSE(sky_record(rid));
}

// One pixel of a panorama as mantissas and exponent.
struct Rgbe {
	uint32_t r, g, b, e;
	bool operator==(const Rgbe &p_o) const { return r == p_o.r && g == p_o.g && b == p_o.b && e == p_o.e; }
	bool operator!=(const Rgbe &p_o) const { return !(*this == p_o); }
};

std::ostream &operator<<(std::ostream &p_out, const Rgbe &p_v) {
	return p_out << "(" << p_v.r << ", " << p_v.g << ", " << p_v.b << " e" << p_v.e << ")";
}

Rgbe unpack(uint32_t p_word) {
	return { p_word & 511, (p_word >> 9) & 511, (p_word >> 18) & 511, p_word >> 27 };
}

Rgbe pixel(const Ref<Image> &p_image, int p_x, int p_y) {
	const PoolVector<uint8_t> data = p_image->get_data();
	const int at = (p_y * p_image->get_width() + p_x) * 4;
	return unpack(uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24);
}

TEST_F(SkyTest, TheSharedExponentEncodingRoundsAndClamps) {
	struct Case {
		float r, g, b;
		Rgbe expected;
	};
	const Case cases[] = {
		{ 1, 1, 1, { 256, 256, 256, 16 } },
		{ 0.5, 0.25, 0, { 256, 128, 0, 15 } },
		{ 0, 0, 0, { 0, 0, 0, 0 } },
		{ 100000, 0, 0, { 511, 0, 0, 31 } },
		{ -3, NAN, 2, { 0, 0, 256, 17 } }, // what the format cannot hold counts as 0
		{ 1, 0.5f, NAN, { 256, 128, 0, 16 } }, // a NaN, even where it would be the largest
		{ NAN, NAN, NAN, { 0, 0, 0, 0 } },
		{ 511.9f / 512, 0, 0, { 256, 0, 0, 16 } }, // rounds up into the next exponent
	};
	for (const Case &c : cases) {
		EXPECT_EQ(unpack(ProceduralSky::encode_rgbe9995(c.r, c.g, c.b)), c.expected) << c.r << " " << c.g << " " << c.b;
	}
	EXPECT_EQ(ProceduralSky::encode_rgbe9995(0, 0, 0), 0u);
}

TEST_F(SkyTest, TheFirstPanoramaIsMadeAtTheFirstFlushAndAttached) {
	start_log();
	Ref<ProceduralSky> sky;
	sky.instance();
	EXPECT_EQ(logged("sky_set_texture"), 0); // queued, not made yet
	MessageQueue::get_singleton()->flush();
	const RasterizerStorageRecording::Sky *server_sky = sky_record(sky->get_rid());
	ASSERT_TRUE(server_sky);
	const RasterizerStorageRecording::Texture *tex = texture_record(server_sky->panorama);
	ASSERT_TRUE(tex);
	EXPECT_EQ(server_sky->radiance_size, 128);
	EXPECT_EQ(tex->width, 1024);
	EXPECT_EQ(tex->height, 512);
	EXPECT_EQ(tex->depth, 0);
	EXPECT_EQ(tex->format, Image::FORMAT_RGBE9995);
	EXPECT_EQ(tex->flags, 6u);
	const Ref<Image> image = tex->image;
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBE9995);
	EXPECT_FALSE(image->has_mipmaps());
	// Straight up the linear top colour, straight down the linear bottom.
	for (int x : { 0, 511, 1023 }) {
		EXPECT_EQ(pixel(image, x, 0), (Rgbe{ 193, 344, 450, 15 })) << x;
		EXPECT_EQ(pixel(image, x, 511), (Rgbe{ 174, 233, 302, 11 })) << x;
	}
	// The sun, 35 degrees up toward -Z (the first column), is white.
	EXPECT_EQ(pixel(image, 0, 156), (Rgbe{ 256, 256, 256, 16 }));
	EXPECT_EQ(pixel(image, 1023, 156), (Rgbe{ 256, 256, 256, 16 }));
	// Behind the viewer (the middle column) the sky is not.
	EXPECT_NE(pixel(image, 512, 156), (Rgbe{ 256, 256, 256, 16 }));
	// A new radiance size re-attaches the same texture.
	take_log();
	sky->set_radiance_size(Sky::RADIANCE_SIZE_256);
	EXPECT_EQ(take_log(), std::vector<std::string>{ "sky_set_texture" });
	EXPECT_EQ(server_sky->radiance_size, 256);
	// While an update is queued it waits for that update instead.
	sky->set_sky_energy(2);
	sky->set_radiance_size(Sky::RADIANCE_SIZE_64);
	EXPECT_EQ(logged("sky_set_texture"), 0);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(SkyTest, TheParametersShapeThePanorama) {
	// Small panoramas straight from the generator; pixels of the sky half.
	struct Case {
		const char *what;
		std::function<void(ProceduralSky::Params &)> set;
		std::function<void(const Ref<Image> &)> check;
	};
	const Rgbe white{ 256, 256, 256, 16 };
	const Case cases[] = {
		{ "a flat sky curve gives the horizon colour everywhere above",
				[](ProceduralSky::Params &p) { p.sky_curve = 0; p.sun_energy = 0; p.sun_angle_max = 0; p.sun_angle_min = 0; },
				[](const Ref<Image> &img) { EXPECT_EQ(pixel(img, 100, 0), pixel(img, 100, 60)); EXPECT_EQ(pixel(img, 0, 0), pixel(img, 200, 40)); } },
		{ "a dark sun draws a black disc",
				[](ProceduralSky::Params &p) { p.sun_energy = 0; p.sun_latitude = 45; p.sun_angle_min = 10; },
				[](const Ref<Image> &img) { EXPECT_EQ(pixel(img, 0, 31), (Rgbe{ 0, 0, 0, 0 })); } },
		{ "a disc as wide as its glow has a hard edge",
				[](ProceduralSky::Params &p) { p.sun_latitude = 45; p.sun_angle_min = 10; p.sun_angle_max = 10; },
				[white](const Ref<Image> &img) {
					EXPECT_EQ(pixel(img, 0, 31), white);
					// About 11 degrees off: the plain sky, as with the sun down.
					ProceduralSky::Params down;
					down.texture_size = ProceduralSky::TEXTURE_SIZE_256;
					down.sun_latitude = -90;
					down.sun_angle_min = 10;
					down.sun_angle_max = 10;
					EXPECT_EQ(pixel(img, 0, 24), pixel(ProceduralSky::generate_image(down), 0, 24));
				} },
		{ "a NaN channel of the sky colour is black, the other channels keep their values",
				[](ProceduralSky::Params &p) { p.sky_top_color = Color(0.5, 0.25, NAN); p.sun_energy = 0; p.sun_angle_max = 0; p.sun_angle_min = 0; },
				[](const Ref<Image> &img) {
					ProceduralSky::Params zero;
					zero.texture_size = ProceduralSky::TEXTURE_SIZE_256;
					zero.sky_top_color = Color(0.5, 0.25, 0);
					zero.sun_energy = 0;
					zero.sun_angle_max = 0;
					zero.sun_angle_min = 0;
					const Ref<Image> reference = ProceduralSky::generate_image(zero);
					for (int x : { 0, 100, 255 }) {
						EXPECT_EQ(pixel(img, x, 0), pixel(reference, x, 0)) << x; // straight up: the top colour
					}
				} },
		{ "the ground takes its energy, the sun is not drawn on it",
				[](ProceduralSky::Params &p) { p.ground_energy = 0; p.sun_latitude = -45; p.sun_angle_min = 30; },
				[](const Ref<Image> &img) { EXPECT_EQ(pixel(img, 0, 95), (Rgbe{ 0, 0, 0, 0 })); EXPECT_EQ(pixel(img, 0, 127), (Rgbe{ 0, 0, 0, 0 })); } },
	};
	for (const Case &c : cases) {
		ProceduralSky::Params p;
		p.texture_size = ProceduralSky::TEXTURE_SIZE_256;
		c.set(p);
		const Ref<Image> img = ProceduralSky::generate_image(p);
		ASSERT_EQ(img->get_width(), 256) << c.what;
		ASSERT_EQ(img->get_height(), 128) << c.what;
		SCOPED_TRACE(c.what);
		c.check(img);
	}
}

// Lets a test hold a worker at the start of its generation and learn when
// its image is queued.
class WorkerGate {
	std::mutex m;
	std::condition_variable cv;
	int started = 0, released = 0, queued = 0;

	static WorkerGate *current;
	static void _observe(ProceduralSky *, bool p_started) {
		WorkerGate *g = current;
		std::unique_lock<std::mutex> lock(g->m);
		if (p_started) {
			g->started++;
			g->cv.notify_all();
			g->cv.wait(lock, [g] { return g->released >= g->started; });
		} else {
			g->queued++;
			g->cv.notify_all();
		}
	}

public:
	WorkerGate() {
		current = this;
		ProceduralSky::generation_observer = _observe;
	}
	~WorkerGate() { ProceduralSky::generation_observer = nullptr; }
	// Blocks until the n-th generation has taken its parameters.
	void wait_started(int p_n) {
		std::unique_lock<std::mutex> lock(m);
		cv.wait(lock, [&] { return started >= p_n; });
	}
	void release() {
		std::lock_guard<std::mutex> lock(m);
		released++;
		cv.notify_all();
	}
	// Blocks until the n-th worker image is queued.
	void wait_queued(int p_n) {
		std::unique_lock<std::mutex> lock(m);
		cv.wait(lock, [&] { return queued >= p_n; });
	}
	int generations() {
		std::lock_guard<std::mutex> lock(m);
		return started;
	}
};

WorkerGate *WorkerGate::current = nullptr;

// A sky made, small, with its first panorama made on this thread.
Ref<ProceduralSky> small_sky() {
	Ref<ProceduralSky> sky;
	sky.instance();
	sky->set_texture_size(ProceduralSky::TEXTURE_SIZE_256);
	MessageQueue::get_singleton()->flush();
	return sky;
}

TEST_F(SkyTest, ChangesDuringAGenerationMakeOneMoreAndTheLastImageMatchesTheLastSettings) {
	Ref<ProceduralSky> sky = small_sky();
	const RasterizerStorageRecording::Sky *server_sky = sky_record(sky->get_rid());
	const RID texture = server_sky->panorama;
	WorkerGate gate;
	start_log();
	// Changes before a flush: one update, one generation, on the worker.
	sky->set_sky_energy(2);
	sky->set_sun_latitude(60);
	sky->set_ground_curve(0.5);
	MessageQueue::get_singleton()->flush();
	gate.wait_started(1);
	// Changed while the worker runs with the old values.
	sky->set_sky_top_color(Color(0.9, 0.1, 0.2));
	sky->set_sun_longitude(90);
	sky->set_texture_size(ProceduralSky::TEXTURE_SIZE_512);
	gate.release();
	gate.wait_queued(1);
	// The queue now holds the new update and the first image; the image is
	// uploaded but not attached, and one more generation starts.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(logged("sky_set_texture"), 0);
	EXPECT_EQ(texture_record(texture)->width, 256);
	gate.wait_started(2);
	gate.release();
	gate.wait_queued(2);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(gate.generations(), 2);
	EXPECT_EQ(logged("sky_set_texture"), 1);
	EXPECT_EQ(server_sky->panorama, texture);
	// The image attached is the one of the settings as they ended.
	ProceduralSky::Params last;
	last.sky_energy = 2;
	last.sun_latitude = 60;
	last.ground_curve = 0.5;
	last.sky_top_color = Color(0.9, 0.1, 0.2);
	last.sun_longitude = 90;
	last.texture_size = ProceduralSky::TEXTURE_SIZE_512;
	const Ref<Image> shown = texture_record(texture)->image;
	ASSERT_TRUE(shown.is_valid());
	EXPECT_EQ(shown->get_width(), 512);
	const PoolVector<uint8_t> want = ProceduralSky::generate_image(last)->get_data();
	const PoolVector<uint8_t> got = shown->get_data();
	ASSERT_EQ(got.size(), want.size());
	EXPECT_EQ(memcmp(got.read().ptr(), want.read().ptr(), got.size()), 0);
	// Nothing further is queued.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(gate.generations(), 2);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(SkyTest, ASkyFreedWhileItsWorkerRunsWaitsForIt) {
	Ref<ProceduralSky> sky = small_sky();
	const RID rid = sky->get_rid();
	WorkerGate gate;
	sky->set_sun_energy(3);
	MessageQueue::get_singleton()->flush();
	gate.wait_started(1);
	gate.release();
	sky.unref(); // joins the worker
	EXPECT_FALSE(sky_record(rid));
	gate.wait_queued(1);
	// The finished image's call finds no sky and is dropped.
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(SkyTest, TextureSizesOutsideTheTableAreRefused) {
	Ref<ProceduralSky> sky = small_sky();
	WorkerGate gate;
	for (int bad : { 5, -1 }) {
		errors.clear();
		sky->set_texture_size(ProceduralSky::TextureSize(bad));
		EXPECT_EQ(errors.last(), "Index p_size = " + std::to_string(bad) + " is out of bounds (TEXTURE_SIZE_MAX = 5).");
	}
	EXPECT_EQ(sky->get_texture_size(), ProceduralSky::TEXTURE_SIZE_256);
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(gate.generations(), 0); // nothing was queued
	// A null image has no size to hand over; any other is handed over as it
	// is, whatever its format, and attached.
	errors.clear();
	sky->_thread_done(Ref<Image>());
	EXPECT_EQ(errors.count(), 1u);
	Ref<Image> plain = memnew(Image);
	plain->create(8, 4, false, Image::FORMAT_RGBA8);
	errors.clear();
	start_log();
	sky->_thread_done(plain);
	const RasterizerStorageRecording::Texture *texture = texture_record(sky_record(sky->get_rid())->panorama);
	EXPECT_EQ(texture->width, 8);
	EXPECT_EQ(texture->format, Image::FORMAT_RGBE9995);
	EXPECT_EQ(texture->image, plain);
	EXPECT_EQ(logged("sky_set_texture"), 1);
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

TEST_F(SkyTest, SkiesRoundTripThroughBothResourceFormats) {
	Ref<ProceduralSky> sky;
	sky.instance();
	sky->set_texture_size(ProceduralSky::TEXTURE_SIZE_512);
	sky->set_radiance_size(Sky::RADIANCE_SIZE_64);
	sky->set_sky_top_color(Color(0.1, 0.2, 0.3, 0.5));
	sky->set_ground_curve(-1.5);
	sky->set_sun_angle_max(45);
	Ref<PanoramaSky> pano;
	pano.instance();
	Ref<Image> img = memnew(Image);
	img->create(2, 2, false, Image::FORMAT_RGBA8);
	Ref<ImageTexture> tex;
	tex.instance();
	tex->create_from_image(img, 0);
	pano->set_panorama(tex);
	pano->set_radiance_size(Sky::RADIANCE_SIZE_1024);
	for (const char *ext : { "tres", "res" }) {
		const String path = String("res://sky.") + ext;
		ASSERT_EQ(ResourceSaver::save(path, sky), OK);
		Ref<ProceduralSky> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << ext;
		const std::vector<String> stored = stored_properties(sky.ptr());
		for (const String &name : stored) {
			EXPECT_EQ(value_text(back->get(name)), value_text(sky->get(name))) << ext << " " << name.utf8().get_data();
		}
		EXPECT_EQ(stored.size(), 17u); // the radiance size and sixteen parameters
		const String pano_path = String("res://pano.") + ext;
		ASSERT_EQ(ResourceSaver::save(pano_path, pano), OK);
		Ref<PanoramaSky> pano_back = ResourceLoader::load(pano_path, "", true);
		ASSERT_TRUE(pano_back.is_valid()) << ext;
		EXPECT_EQ(pano_back->get_radiance_size(), Sky::RADIANCE_SIZE_1024);
		EXPECT_TRUE(pano_back->get_panorama().is_valid());
	}
	MessageQueue::get_singleton()->flush();
	EXPECT_EQ(errors.count(), 0u) << errors.last();
}

} // namespace QV_TEST_UNIT
