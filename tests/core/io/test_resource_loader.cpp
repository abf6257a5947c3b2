// The load road: the loader table and its walk, localised paths, the cache
// (a hit asks no loader), the refusal of a load the thread is already
// performing, loads past the cache, interactive loads and their map entry,
// the three remaps, and the defaults of the loader interfaces. Loaders here
// are fakes that record what they are asked.

#include "core/config/translation_server.h"
#include "core/io/resource_loader.h"
#include "core/templates/pool_vector.h"
#include "tests/core/io/resource_test_support.h"
#include "tests/support/error_capture.h"
#include "core/variant/variant_parser.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

class FakeLoader : public ResourceFormatLoader {
public:
	std::vector<std::string> extensions = { "fake" };
	std::vector<std::string> types; // handled types (none: the default answer)
	bool gives = true; // false: every load fails with fail_error
	Error fail_error = ERR_FILE_CORRUPT;
	std::string dependency;
	std::function<RES(const String &)> on_load;
	std::vector<std::pair<std::string, std::string>> calls; // (path, original path)

	void get_recognized_extensions(List<String> *p_extensions) const override {
		for (const std::string &e : extensions) {
			p_extensions->push_back(e.c_str());
		}
	}
	bool handles_type(const String &p_type) const override {
		for (const std::string &t : types) {
			if (p_type == t.c_str()) {
				return true;
			}
		}
		return false;
	}
	RES load(const String &p_path, const String &p_original_path, Error *r_error) override {
		calls.push_back({ text(p_path), text(p_original_path) });
		if (on_load) {
			return on_load(p_path);
		}
		if (!gives) {
			if (r_error) {
				*r_error = fail_error;
			}
			return RES();
		}
		if (r_error) {
			*r_error = OK;
		}
		return holding_path(p_path);
	}
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) override {
		p_dependencies->push_back(dependency.c_str());
	}
	static RES holding_path(const String &p_path) {
		Ref<TValueRes> r;
		r.instance();
		r->value = p_path;
		return r;
	}
};

// A fake loader in the table for the scope.
struct Registered {
	Ref<FakeLoader> loader;
	explicit Registered(bool p_front = true) :
			loader(memnew(FakeLoader)) {
		ResourceLoader::add_resource_format_loader(loader, p_front);
	}
	FakeLoader *operator->() const { return loader.ptr(); }
	~Registered() { ResourceLoader::remove_resource_format_loader(loader); }
};

std::vector<std::string> table_identities(const std::vector<Ref<FakeLoader>> &p_known) {
	std::vector<std::string> out;
	for (int i = 0; i < ResourceLoader::get_resource_format_loader_count(); i++) {
		Ref<ResourceFormatLoader> l = ResourceLoader::get_resource_format_loader(i);
		for (size_t k = 0; k < p_known.size(); k++) {
			if (l == p_known[k]) {
				out.push_back(std::string(1, char('A' + k)));
			}
		}
	}
	return out;
}

class LoadRoad : public ResourceFiles {};

TEST_F(LoadRoad, TheLoaderTable) {
	ErrorCapture capture;
	std::vector<Ref<FakeLoader>> l;
	for (int i = 0; i < 4; i++) {
		l.push_back(memnew(FakeLoader));
	}
	ResourceLoader::add_resource_format_loader(l[0]);
	ResourceLoader::add_resource_format_loader(l[1]);
	ResourceLoader::add_resource_format_loader(l[2], true);
	EXPECT_EQ(table_identities(l), (std::vector<std::string>{ "C", "A", "B" }));
	ResourceLoader::add_resource_format_loader(l[3], true);
	EXPECT_EQ(table_identities(l), (std::vector<std::string>{ "D", "C", "A", "B" }));
	ResourceLoader::remove_resource_format_loader(l[2]);
	EXPECT_EQ(table_identities(l), (std::vector<std::string>{ "D", "A", "B" }));
	ResourceLoader::remove_resource_format_loader(l[2]);
	EXPECT_EQ(capture.last(), "Condition \"i >= loader_count\" is true.");
	ResourceLoader::add_resource_format_loader(Ref<ResourceFormatLoader>());
	EXPECT_EQ(capture.last(), "Condition \"p_format_loader.is_null()\" is true.");
	for (int i : { 0, 1, 3 }) {
		ResourceLoader::remove_resource_format_loader(l[i]);
	}

	// 64 slots; the 65th loader is refused.
	const int before = ResourceLoader::get_resource_format_loader_count();
	std::vector<Ref<FakeLoader>> filler;
	while (ResourceLoader::get_resource_format_loader_count() < 64) {
		filler.push_back(memnew(FakeLoader));
		ResourceLoader::add_resource_format_loader(filler.back());
	}
	capture.clear();
	ResourceLoader::add_resource_format_loader(l[0]);
	EXPECT_EQ(capture.last(), "Condition \"loader_count >= MAX_LOADERS\" is true.");
	EXPECT_EQ(ResourceLoader::get_resource_format_loader_count(), 64);
	for (const Ref<FakeLoader> &f : filler) {
		ResourceLoader::remove_resource_format_loader(f);
	}
	EXPECT_EQ(ResourceLoader::get_resource_format_loader_count(), before);
}

TEST_F(LoadRoad, TheWalkAsksTheRecognisingLoadersInOrder) {
	ErrorCapture capture;
	Registered second;
	Registered first; // in front of the other
	first->gives = false;
	Error err = OK;
	RES res = ResourceLoader::_load("res://a.fake", "", "", false, &err);
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(first->calls, (std::vector<std::pair<std::string, std::string>>{ { "res://a.fake", "res://a.fake" } }));
	EXPECT_EQ(second->calls.size(), 1u);

	// Recognised but not loaded, then not recognised at all.
	second->gives = false;
	res = ResourceLoader::_load("res://a.fake", "res://orig.fake", "", false, &err);
	EXPECT_TRUE(res.is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);
	EXPECT_EQ(first->calls.back().second, "res://orig.fake");
	EXPECT_EQ(capture.last(), "Condition \"found\" is true. Returned: RES()");
	err = ERR_BUSY;
	ResourceLoader::_load("res://a.unknown", "", "", false, &err);
	EXPECT_EQ(capture.last(), "Method failed. Returning: RES()");
	EXPECT_EQ(err, ERR_BUSY); // the walk never writes the error itself

	// A type hint narrows the extension test to the types a loader handles.
	first->gives = true;
	first->types = { "Special" };
	first->calls.clear();
	second->calls.clear();
	ResourceLoader::_load("res://a.FAKE", "", "Special", false, &err);
	EXPECT_EQ(first->calls.size(), 1u);
	ResourceLoader::_load("res://a.fake", "", "Other", false, &err);
	EXPECT_EQ(first->calls.size(), 1u);
	EXPECT_EQ(capture.last(), "Method failed. Returning: RES()");
}

TEST_F(LoadRoad, LocalPathsAreTheSettingsLocalisation) {
	// Plain "res://" paths skip the settings on the hot path: the answer must be the same.
	for (const char *path : { "res://a/b.res", "res://a//b.res", "res://./a.res", "res://a/./b", "res://a/../b", "res://../a",
				 "res://a/", "res://a/.", "res://a/..", "res://a\\b", "res://.hidden/.x", "res://...", "res://a..b/c.", "res://", "res:/a" }) {
		EXPECT_EQ(text(ResourceLoader::localize(path)), text(settings->localize_path(path))) << path;
	}
	EXPECT_EQ(text(ResourceLoader::localize("icon.png")), "res://icon.png");
}

TEST_F(LoadRoad, TheCacheAnswersByTheLocalPath) {
	Registered loader;
	Error err = FAILED;
	RES a = ResourceLoader::load("a.fake", "", false, &err);
	ASSERT_TRUE(a.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(text(a->get_path()), "res://a.fake");
	EXPECT_EQ(loader->calls.size(), 1u);

	// A hit asks no loader, whatever the type hint; the error is OK.
	err = FAILED;
	RES again = ResourceLoader::load("res://a.fake", "Unrelated", false, &err);
	EXPECT_EQ(again.ptr(), a.ptr());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(loader->calls.size(), 1u);
	// An absolute path inside the project is the same resource.
	EXPECT_EQ(ResourceLoader::load(dir.str("a.fake")).ptr(), a.ptr());

	// Past the cache: a new resource each time, cached nowhere.
	RES n1 = ResourceLoader::load("res://a.fake", "", true);
	RES n2 = ResourceLoader::load("res://a.fake", "", true);
	EXPECT_NE(n1.ptr(), a.ptr());
	EXPECT_NE(n1.ptr(), n2.ptr());
	EXPECT_EQ(ResourceCache::get("res://a.fake"), a.ptr());

	// Once the last holder lets go, the path loads anew.
	a = Ref<Resource>();
	again = Ref<Resource>();
	EXPECT_FALSE(ResourceCache::has("res://a.fake"));
	EXPECT_TRUE(ResourceLoader::load("res://a.fake").is_valid());
	EXPECT_EQ(loader->calls.size(), 4u);
}

// Runs on_free from its destructor, where its count is already 0 but its
// cache entry is still there (Resource's own destructor erases it after):
// what a thread loading the path meets while another frees the last holder.
class TReleasedRes : public Resource {
	QVCLASS(TReleasedRes, Resource);

public:
	std::function<void()> on_free;
	~TReleasedRes() override {
		if (on_free) {
			on_free();
		}
	}
};

TEST_F(LoadRoad, ALoadMeetingTheReleaseOfItsPathCachesTheNewResource) {
	ClassDB::register_class<TReleasedRes>();
	Registered loader;
	loader->on_load = [](const String &) { return RES(memnew(TReleasedRes)); };
	Ref<TReleasedRes> first = ResourceLoader::load("res://r.fake");
	ASSERT_TRUE(first.is_valid());
	loader->on_load = nullptr;

	ErrorCapture capture;
	bool exists = true;
	Resource *raw = nullptr;
	RES second;
	first->on_free = [&]() {
		exists = ResourceLoader::exists("res://r.fake"); // no file: only the cache could answer
		raw = ResourceCache::get("res://r.fake");
		second = ResourceLoader::load("res://r.fake");
	};
	first = Ref<TReleasedRes>();

	EXPECT_FALSE(exists);
	EXPECT_EQ(raw, nullptr);
	ASSERT_TRUE(second.is_valid());
	EXPECT_EQ(capture.count(), 0u) << capture.last();
	EXPECT_EQ(text(second->get_path()), "res://r.fake");
	// The freed resource's destructor left the new entry alone: the next load is a hit.
	EXPECT_EQ(ResourceCache::get("res://r.fake"), second.ptr());
	EXPECT_EQ(ResourceLoader::load("res://r.fake").ptr(), second.ptr());
	EXPECT_EQ(loader->calls.size(), 2u);
}

TEST_F(LoadRoad, ALoadOfItselfOnTheSameThreadIsRefused) {
	ErrorCapture capture;
	Registered loader;
	RES inner;
	Error inner_error = OK;
	loader->on_load = [&](const String &p_path) {
		inner = ResourceLoader::load("res://self.fake", "", false, &inner_error);
		return FakeLoader::holding_path(p_path);
	};
	RES outer = ResourceLoader::load("res://self.fake");
	EXPECT_TRUE(outer.is_valid());
	EXPECT_TRUE(inner.is_null());
	EXPECT_EQ(inner_error, ERR_CANT_OPEN);
	EXPECT_TRUE(capture.has("Condition \"!success\" is true. Returned: RES()"));
	// The outer load's entry is gone: a fresh load of another path works.
	loader->on_load = nullptr;
	EXPECT_TRUE(ResourceLoader::load("res://other.fake").is_valid());
}

TEST_F(LoadRoad, AnInteractiveLoaderHoldsItsEntryUntilItGoes) {
	ErrorCapture capture;
	Registered loader;
	Ref<ResourceInteractiveLoader> ril = ResourceLoader::load_interactive("res://i.fake");
	ASSERT_TRUE(ril.is_valid());
	// The one-stage loader says what it is, as the staged ones do.
	EXPECT_EQ(String(ril->get_class()), "ResourceInteractiveLoaderDefault");
	EXPECT_TRUE(ril->is_class("ResourceInteractiveLoader"));
	EXPECT_EQ(ril->get_stage(), 1);
	EXPECT_EQ(ril->get_stage_count(), 1);
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ril->wait(), ERR_FILE_EOF);
	RES res = ril->get_resource();
	ASSERT_TRUE(res.is_valid());
	EXPECT_TRUE(ResourceLoader::load("res://i.fake", "", false).is_null());
	EXPECT_TRUE(capture.has("Condition \"!success\" is true. Returned: RES()"));

	ril = Ref<ResourceInteractiveLoader>();
	res->set_path("res://i.fake");
	EXPECT_EQ(ResourceLoader::load("res://i.fake").ptr(), res.ptr());

	// A cached path gives a one-stage loader holding the cached resource.
	ril = ResourceLoader::load_interactive("res://i.fake");
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(ril->get_resource().ptr(), res.ptr());
}

TEST_F(LoadRoad, ExistsAndDependencies) {
	Registered a;
	Registered b;
	a->dependency = "res://from_a";
	b->dependency = "res://from_b";
	List<String> deps;
	ResourceLoader::get_dependencies("res://d.fake", &deps);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(text(deps.front()->get()), "res://from_b");
	EXPECT_EQ(text(deps.back()->get()), "res://from_a");

	put("there.fake", "x");
	EXPECT_TRUE(ResourceLoader::exists("res://there.fake"));
	EXPECT_FALSE(ResourceLoader::exists("res://absent.fake"));
	RES held = ResourceLoader::load("res://absent2.fake"); // cached, no file
	EXPECT_TRUE(ResourceLoader::exists("res://absent2.fake"));
}

// Overrides neither load nor load_interactive: the two defaults must not call each other for ever.
class EmptyLoader : public ResourceFormatLoader {
public:
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("empty"); }
};

TEST_F(LoadRoad, PlainLoaderDefaults) {
	ErrorCapture capture;
	Ref<ResourceFormatLoader> plain = memnew(ResourceFormatLoader);
	List<String> exts;
	plain->get_recognized_extensions(&exts);
	EXPECT_EQ(exts.size(), 0);
	EXPECT_FALSE(plain->recognize_path("res://a.res"));
	EXPECT_FALSE(plain->handles_type("Resource"));
	EXPECT_EQ(plain->rename_dependencies("res://a", Map<String, String>()), OK);
	put("e.txt", "x");
	EXPECT_TRUE(plain->exists("res://e.txt"));

	Ref<EmptyLoader> empty = memnew(EmptyLoader);
	Error err = OK;
	EXPECT_TRUE(empty->load("res://x.empty", "res://x.empty", &err).is_null());
	EXPECT_EQ(err, ERR_UNAVAILABLE);
	// Extensions match without regard to case.
	EXPECT_TRUE(empty->recognize_path("res://A.EMPTY"));
	EXPECT_FALSE(empty->recognize_path("res://noextension"));
}

TEST_F(LoadRoad, TranslationRemapsPickTheLocale) {
	ErrorCapture capture;
	TranslationServer server;
	const struct {
		const char *locale;
		std::vector<const char *> entries;
		const char *expected;
	} cases[] = {
		{ "de_AT", { "res://a.png:de", "res://b.png:de_AT" }, "res://b.png" },
		{ "de_AT", { "res://a.png:de", "res://c.png:de" }, "res://a.png" },
		{ "fr", { "res://a.png:de", "res://b.png:de_AT" }, "res://img.png" },
		{ "de", { "no colon", "res://x:y.png: de " }, "res://x:y.png" },
	};
	for (const auto &c : cases) {
		server.set_locale(c.locale);
		Dictionary remaps;
		Array entries;
		for (const char *e : c.entries) {
			entries.push_back(e);
		}
		remaps["res://img.png"] = entries;
		settings->set_setting("locale/translation_remaps", remaps);
		ResourceLoader::read_translation_remaps();
		bool translated = false;
		EXPECT_EQ(text(ResourceLoader::_path_remap("res://img.png", &translated)), c.expected) << c.locale;
		EXPECT_TRUE(translated) << c.locale;
	}
	ResourceLoader::drop_translation_remaps();
	bool translated = true;
	EXPECT_EQ(text(ResourceLoader::_path_remap("res://img.png", &translated)), "res://img.png");
	EXPECT_FALSE(translated);
}

TEST_F(LoadRoad, PathRemapsAndRedirectFiles) {
	ErrorCapture capture;
	PoolStringArray pairs;
	pairs.push_back("res://old.fake");
	pairs.push_back("res://new.fake");
	settings->set_setting("path_remap/remapped_paths", pairs);
	ResourceLoader::load_path_remaps();
	EXPECT_EQ(text(ResourceLoader::_path_remap("res://old.fake")), "res://new.fake");
	// A remapped path looks for no redirect file, not even for the new path.
	put("old.fake.remap", "[remap]\npath=\"res://elsewhere.fake\"\n");
	put("new.fake.remap", "[remap]\npath=\"res://elsewhere.fake\"\n");
	EXPECT_EQ(text(ResourceLoader::_path_remap("res://old.fake")), "res://new.fake");
	ResourceLoader::drop_path_remaps();

	pairs.push_back("res://odd");
	settings->set_setting("path_remap/remapped_paths", pairs);
	ResourceLoader::load_path_remaps();
	EXPECT_EQ(capture.last(), "Condition \"rc & 1\" is true.");
	EXPECT_EQ(text(ResourceLoader::_path_remap("res://old.fake")), "res://elsewhere.fake");

	const struct {
		const char *what;
		const char *file;
		const char *expected;
	} cases[] = {
		{ "exported form", "[remap]\n\npath=\"res://s.qvc\"\n", "res://s.qvc" },
		{ "no tag", "; comment\npath=\"res://s.qvc\"\n", "res://s.qvc" },
		{ "two remap tags", "[remap]\n[remap]\npath=\"res://s.qvc\"\n", "res://s.qvc" },
		{ "another key first", "[remap]\ntype=\"Script\"\npath=\"res://s.qvc\"\n", "res://s.qs" },
		{ "another tag first", "[deps]\npath=\"res://s.qvc\"\n", "res://s.qs" },
		{ "empty path", "[remap]\npath=\"\"\n", "" },
		{ "parse error", "[remap]\npath=\"res://s.qvc\n", "res://s.qs" },
	};
	for (const auto &c : cases) {
		put("s.qs.remap", c.file);
		EXPECT_EQ(text(ResourceLoader::_path_remap("res://s.qs")), c.expected) << c.what;
	}
	EXPECT_TRUE(capture.has_from("_path_remap", "Parse error: res://s.qs.remap:2 error: Expected value, got ERROR.."));

	// The load caches under the path asked for; an empty remap fails it.
	Registered loader;
	put("s.qs.remap", "[remap]\npath=\"res://s.fake\"\n");
	RES res = ResourceLoader::load("res://s.qs");
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(text(res->get_path()), "res://s.qs");
	EXPECT_EQ(text(Ref<TValueRes>(res)->value), "res://s.fake");
	put("e.qs.remap", "[remap]\npath=\"\"\n");
	EXPECT_TRUE(ResourceLoader::load("res://e.qs").is_null());
	EXPECT_EQ(capture.last(), "Method failed. Returning: RES()");
}

TEST_F(LoadRoad, AChangeOfLocaleReloadsWhatARemapChose) {
	TranslationServer server;
	server.set_locale("en");
	for (const char *name : { "img", "de" }) {
		ASSERT_EQ(ResourceSaver::save(String("res://") + name + ".res", holding(name)), OK);
	}
	Dictionary remaps;
	Array entries;
	entries.push_back("res://de.res:de");
	remaps["res://img.res"] = entries;
	settings->set_setting("locale/translation_remaps", remaps);
	ResourceLoader::read_translation_remaps();

	Ref<TValueRes> img = ResourceLoader::load("res://img.res");
	ASSERT_TRUE(img.is_valid());
	EXPECT_EQ(text(img->value), "img");
	EXPECT_TRUE(img->is_translation_remapped());
	img->set_as_translation_remapped(true); // twice: still one entry

	server.set_locale("de");
	EXPECT_EQ(text(img->value), "de");
	EXPECT_EQ(text(img->get_path()), "res://img.res");
	ResourceLoader::drop_translation_remaps();
	EXPECT_FALSE(img->is_translation_remapped());
}

TEST_F(LoadRoad, ReloadFromFileTakesTheStoredValues) {
	ASSERT_EQ(ResourceSaver::save("res://r.res", holding(1)), OK);
	Ref<TValueRes> r = ResourceLoader::load("res://r.res");
	ASSERT_EQ(ResourceSaver::save("res://r.res", holding(2)), OK);
	r->reload_from_file();
	EXPECT_EQ((int)r->value, 2);
	EXPECT_EQ(text(r->get_path()), "res://r.res");

	// A resource inside another file reloads nothing.
	Ref<TValueRes> inside = holding(3);
	inside->set_path("res://r.res::5");
	inside->reload_from_file();
	EXPECT_EQ((int)inside->value, 3);
}

TEST_F(LoadRoad, LocalToSceneCopies) {
	Ref<TValueRes> local = holding(1);
	local->set_local_to_scene(true);
	Ref<TValueRes> shared = holding(2);
	Ref<TValueRes> owner = holding(shared);
	owner->sub = local;
	owner->transient = local;

	Map<Ref<Resource>, Ref<Resource>> remap;
	Ref<TValueRes> copy = owner->duplicate_for_local_scene(nullptr, remap);
	ASSERT_TRUE(copy.is_valid());
	EXPECT_NE(copy->sub.ptr(), local.ptr());
	EXPECT_EQ(copy->sub.ptr(), copy->transient.ptr()); // one copy per scene
	EXPECT_EQ(Ref<TValueRes>(copy->value).ptr(), shared.ptr());
	EXPECT_EQ(remap.size(), 1);

	Map<Ref<Resource>, Ref<Resource>> in_place;
	owner->configure_for_local_scene(nullptr, in_place);
	ASSERT_EQ(in_place.size(), 1);
	EXPECT_EQ(in_place.front()->value().ptr(), local.ptr());
}

} // namespace


namespace {

TEST_F(LoadRoad, ValueTextLoadsResourcesByPathWhenAllowed) {
	ASSERT_EQ(ResourceSaver::save("res://t.res", holding(String("from text"))), OK);
	VariantParser::ResourceParser trusting;
	trusting.allow_resource_loading = true;
	VariantParser::StreamString ss;
	ss.text = "Resource(\"res://t.res\")";
	Variant v;
	String err;
	int line = 0;
	ASSERT_EQ(VariantParser::parse(&ss, v, err, line, &trusting), OK) << text(err);
	Ref<TValueRes> r = v;
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(text(r->value), "from text");
	EXPECT_EQ(text(r->get_path()), "res://t.res");
}

} // namespace

} // namespace QV_TEST_UNIT
