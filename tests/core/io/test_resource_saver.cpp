// The save road (the first saver that takes both the resource and the
// extension, the change-path flag), the saver table, and loaders and savers
// written as scripts: the defaults' script branch and their registration
// from global script classes.

#include "core/io/resource_saver.h"
#include "core/object/script_language.h"
#include "core/templates/pool_vector.h"
#include "tests/core/io/resource_test_support.h"
#include "tests/support/bare_script.h"
#include "tests/support/bare_script_instance.h"
#include "tests/support/error_capture.h"

#include <functional>
#include <map>

namespace QV_TEST_UNIT {

namespace {

// Takes any resource, so the extension alone decides whether it is asked to save. A test can
// change result between saves, which lets one registered saver succeed first and fail later.
class FakeSaver : public ResourceFormatSaver {
public:
	std::string extension = "fsav";
	Error result = OK;
	std::vector<std::string> saw; // the path each save was given, and the resource's path then

	// The record is written before the result is returned, so a failed save shows up too. The
	// resource's path is read during the call, which reveals whether the target path was already
	// set on it by then.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags) override {
		saw.push_back(text(p_path) + " " + text(p_resource->get_path()));
		return result;
	}
	bool recognize(const RES &p_resource) const override { return true; }
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override { p_extensions->push_back(extension.c_str()); }
};

// The saver table is static and outlives a test, so savers added here are taken out again when the
// scope ends, also when an assertion leaves the test early. By default a saver goes to the front,
// so the one added last is asked first.
struct SaverScope {
	std::vector<Ref<ResourceFormatSaver>> added;
	void add(const Ref<ResourceFormatSaver> &p_saver, bool p_front = true) {
		ResourceSaver::add_resource_format_saver(p_saver, p_front);
		added.push_back(p_saver);
	}
	~SaverScope() {
		for (const Ref<ResourceFormatSaver> &s : added) {
			ResourceSaver::remove_resource_format_saver(s);
		}
	}
};

class SaveRoad : public ResourceFiles {};

TEST_F(SaveRoad, TheFirstSaverOfTheResourceAndExtension) {
	SaverScope scope;
	Ref<FakeSaver> second = memnew(FakeSaver);
	Ref<FakeSaver> first = memnew(FakeSaver);
	scope.add(second);
	scope.add(first);
	Ref<TValueRes> r = holding(1);
	// A path unlike any save target, so the records below tell the resource's own path from the
	// target's.
	r->set_path("res://before.fsav");

	// The savers list "fsav" in lower case, so this also checks that extensions match regardless
	// of case. Without the change-path flag the resource still has its own path during the save.
	EXPECT_EQ(ResourceSaver::save("res://x.FSAV", r), OK);
	EXPECT_EQ(first->saw, std::vector<std::string>{ "res://x.FSAV res://before.fsav" });
	EXPECT_TRUE(second->saw.empty());

	// With the change-path flag the saver sees the target path, which the
	// resource gives back after a success ...
	EXPECT_EQ(ResourceSaver::save("res://y.fsav", r, ResourceSaver::FLAG_CHANGE_PATH), OK);
	EXPECT_EQ(first->saw.back(), "res://y.fsav res://y.fsav");
	EXPECT_EQ(text(r->get_path()), "res://before.fsav");
	// ... and keeps after a failure, which the next saver may still turn into a success.
	first->result = ERR_CANT_CREATE;
	EXPECT_EQ(ResourceSaver::save("res://z.fsav", r, ResourceSaver::FLAG_CHANGE_PATH), OK);
	EXPECT_EQ(second->saw.back(), "res://z.fsav res://z.fsav");
	second->result = ERR_FILE_CANT_WRITE;
	// Now both savers fail: first with ERR_CANT_CREATE, then second with ERR_FILE_CANT_WRITE. The
	// answer is the error of the last one asked.
	EXPECT_EQ(ResourceSaver::save("res://w.fsav", r, ResourceSaver::FLAG_CHANGE_PATH), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(text(r->get_path()), "res://w.fsav");

	// A saver for the resource but not the extension is never asked.
	first->saw.clear();
	EXPECT_EQ(ResourceSaver::save("res://v.other", holding(2)), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(first->saw.empty());

	List<String> extensions;
	ResourceSaver::get_recognized_extensions(r, &extensions);
	EXPECT_EQ(text(extensions.front()->get()), "fsav");
	EXPECT_GE(extensions.size(), 3); // both fakes, then the binary saver's "res"
}

TEST_F(SaveRoad, TheSaverTable) {
	ErrorCapture capture;
	Ref<FakeSaver> s = memnew(FakeSaver);
	// This saver was never added, so the search runs to the end of the table and reports that
	// instead of removing another entry.
	ResourceSaver::remove_resource_format_saver(s);
	EXPECT_EQ(capture.last(), "Condition \"i >= saver_count\" is true.");
	ResourceSaver::add_resource_format_saver(Ref<ResourceFormatSaver>());
	EXPECT_EQ(capture.last(), "Condition \"p_format_saver.is_null()\" is true.");

	// The built-in savers already hold some slots, so the loop goes by the table's count and not
	// by a fixed number of additions. The references are kept because removal needs the same
	// objects again.
	std::vector<Ref<FakeSaver>> filler;
	while (ResourceSaver::get_resource_format_saver_count() < 64) {
		filler.push_back(memnew(FakeSaver));
		ResourceSaver::add_resource_format_saver(filler.back());
	}
	// With 64 entries the table is full and this saver is refused, so only the fillers have to be
	// removed afterwards. Left in place, they would block additions in later tests.
	ResourceSaver::add_resource_format_saver(s);
	EXPECT_EQ(capture.last(), "Condition \"saver_count >= MAX_SAVERS\" is true.");
	for (const Ref<FakeSaver> &f : filler) {
		ResourceSaver::remove_resource_format_saver(f);
	}

	// A plain saver takes nothing.
	Ref<ResourceFormatSaver> plain = memnew(ResourceFormatSaver);
	EXPECT_FALSE(plain->recognize(holding(1)));
	EXPECT_EQ(plain->save("res://a", holding(1), 0), ERR_METHOD_NOT_FOUND);
}

/* Scripts */

typedef std::function<Variant(const Variant **, int)> ScriptMethod;
class TableScript;

// Answers has_method and call from the same table, so a method is reported exactly when it can be
// found. The table belongs to the script; the script reference held here keeps it alive as long as
// the instance.
class TableInstance : public BareScriptInstance {
public:
	Ref<Script> script;
	// Borrowed, and null until instance_create sets it. Both lookups dereference it unchecked, so
	// an instance must not be used before that.
	const std::map<std::string, ScriptMethod> *methods = nullptr;

	bool has_method(const StringName &p_method) const override { return methods->count(text(p_method)) > 0; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		auto m = methods->find(text(p_method));
		if (m == methods->end()) {
			r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
			return Variant();
		}
		// Set before the method runs. The argument count is passed on unchecked, so a method that
		// cares must test it itself.
		r_error.error = Variant::CallError::CALL_OK;
		return m->second(p_args, p_argcount);
	}
	Ref<Script> get_script() const override { return script; }
};

// A script whose methods are the lambdas in its table.
class TableScript : public BareScript {
	QVCLASS(TableScript, BareScript);

public:
	std::map<std::string, ScriptMethod> methods;
	// The native class the script claims to extend, which decides where it may be registered.
	// Tests that need a saver or an unsuitable script overwrite it before the script is used.
	StringName base = "ResourceFormatLoader";

	bool can_instance() const override { return true; }
	StringName get_instance_base_type() const override { return base; }
	ScriptInstance *instance_create(Object *) override {
		TableInstance *si = memnew(TableInstance);
		si->script = Ref<Script>(this);
		si->methods = &methods;
		return si;
	}
	bool has_method(const StringName &p_method) const override { return methods.count(text(p_method)) > 0; }
};

// Loads the scripts of the table by path, so add_custom_* can load them.
class ScriptFiles : public ResourceFormatLoader {
public:
	std::map<std::string, RES> files;
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("tscript"); }
	// A path without an entry gives a null resource; the missing script case in
	// WhatAddCustomRefuses relies on this.
	RES load(const String &p_path, const String &p_original_path, Error *r_error) override {
		auto f = files.find(text(p_path));
		return f == files.end() ? RES() : f->second;
	}
};

class ScriptFormats : public SaveRoad {
protected:
	Ref<ScriptFiles> script_files = memnew(ScriptFiles);

	void SetUp() override {
		SaveRoad::SetUp();
		ClassDB::register_class<TableScript>();
		ResourceLoader::add_resource_format_loader(script_files, true);
	}
	void TearDown() override {
		// Methods in the scripts may capture locals of the test body by reference, and those are
		// gone by now. The script formats therefore have to leave the static tables before
		// anything else loads or saves.
		ResourceLoader::unregister_script_loaders();
		ResourceSaver::unregister_script_savers();
		ResourceLoader::remove_resource_format_loader(script_files);
		ScriptServer::clear_global_classes();
		SaveRoad::TearDown();
	}

	// A loader script for ".tab" files whose "load" answers p_load.
	Ref<TableScript> tab_loader(const ScriptMethod &p_load) {
		Ref<TableScript> s = memnew(TableScript);
		s->methods["get_recognized_extensions"] = [](const Variant **, int) {
			PoolStringArray exts;
			exts.push_back("tab");
			return Variant(exts);
		};
		// With a null p_load the script still reports a "load" method, but there is nothing to
		// call. Tests that pass nullptr may register the script but must not load a ".tab" file.
		s->methods["load"] = p_load;
		return s;
	}
};

TEST_F(ScriptFormats, AScriptLoaderAnswersThroughTheDefaults) {
	ErrorCapture capture;
	Ref<TValueRes> made = holding(String("from script"));
	Ref<TableScript> s = tab_loader([&](const Variant **p_args, int p_argcount) {
		EXPECT_EQ(p_argcount, 2);
		if (String(*p_args[0]) == "res://bad.tab") {
			return Variant((int)ERR_FILE_CORRUPT);
		}
		return Variant(made);
	});
	script_files->files["res://l.tscript"] = s;
	ASSERT_TRUE(ResourceLoader::add_custom_resource_format_loader("res://l.tscript"));
	capture.clear();
	EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://l.tscript"));
	EXPECT_EQ(capture.count(), 0u); // already there: refused without a report

	// Starts as a failure, so the OK expected below must have been written by the load.
	Error err = FAILED;
	EXPECT_EQ(ResourceLoader::load("res://x.tab", "", false, &err).ptr(), made.ptr());
	EXPECT_EQ(err, OK);
	EXPECT_TRUE(ResourceLoader::load("res://bad.tab", "", false, &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CORRUPT);

	const int with_script = ResourceLoader::get_resource_format_loader_count();
	ResourceLoader::unregister_script_loaders();
	EXPECT_EQ(ResourceLoader::get_resource_format_loader_count(), with_script - 1);
	// The count alone could hide the removal of a wrong entry, so each remaining loader is checked
	// to have no script.
	for (int i = 0; i < ResourceLoader::get_resource_format_loader_count(); i++) {
		EXPECT_EQ(ResourceLoader::get_resource_format_loader(i)->get_script_instance(), nullptr);
	}
}

TEST_F(ScriptFormats, WhatAddCustomRefuses) {
	ErrorCapture capture;
	script_files->files["res://notscript.tscript"] = holding(1);
	Ref<TableScript> node_script = tab_loader(nullptr);
	node_script->base = "Object";
	script_files->files["res://object.tscript"] = node_script;

	// Each case gets one check further than the one before: nothing loads, then a resource that is
	// no script, then a script whose base is "Object".
	const struct {
		const char *path;
		const char *report;
	} cases[] = {
		{ "res://missing.tscript", "Condition \"res.is_null()\" is true. Returned: false" },
		{ "res://notscript.tscript", "Condition \"!res->is_class(\"Script\")\" is true. Returned: false" },
		{ "res://object.tscript", "Condition \"!valid_type\" is true. Returned: false" },
	};
	for (const auto &c : cases) {
		EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader(c.path)) << c.path;
		EXPECT_EQ(capture.last(), c.report) << c.path;
	}

	// A full table refuses the loader, and the answer says so.
	script_files->files["res://l.tscript"] = tab_loader(nullptr);
	std::vector<Ref<ResourceFormatLoader>> filler;
	while (ResourceLoader::get_resource_format_loader_count() < 64) {
		filler.push_back(memnew(ResourceFormatLoader));
		ResourceLoader::add_resource_format_loader(filler.back());
	}
	// This script would pass all the checks above, so only the full table can refuse it.
	EXPECT_FALSE(ResourceLoader::add_custom_resource_format_loader("res://l.tscript"));
	EXPECT_EQ(capture.last(), "Condition \"loader_count >= MAX_LOADERS\" is true.");
	for (const Ref<ResourceFormatLoader> &f : filler) {
		ResourceLoader::remove_resource_format_loader(f);
	}
}

TEST_F(ScriptFormats, GlobalClassesBecomeLoadersAndSavers) {
	script_files->files["res://l.tscript"] = tab_loader(nullptr);
	Ref<TableScript> saver = memnew(TableScript);
	saver->base = "ResourceFormatSaver";
	saver->methods["recognize"] = [](const Variant **, int) { return Variant(true); };
	saver->methods["get_recognized_extensions"] = [](const Variant **, int) {
		PoolStringArray exts;
		exts.push_back("stab");
		return Variant(exts);
	};
	std::vector<std::string> saved;
	saver->methods["save"] = [&](const Variant **p_args, int p_argcount) {
		saved.push_back(text(*p_args[0]) + " " + std::to_string((int)*p_args[2]));
		return Variant((int)OK);
	};
	script_files->files["res://s.tscript"] = saver;
	// This only lists the classes; the tables change at the register calls below. The second
	// argument, the base class, sorts them, so each table grows by one although two classes are
	// listed.
	ScriptServer::add_global_class("TabLoader", "ResourceFormatLoader", "Table", "res://l.tscript");
	ScriptServer::add_global_class("TabSaver", "ResourceFormatSaver", "Table", "res://s.tscript");

	// Taken before registering, so the old loader count is also the index of the first appended
	// loader.
	const int loaders = ResourceLoader::get_resource_format_loader_count();
	const int savers = ResourceSaver::get_resource_format_saver_count();
	ResourceLoader::register_script_loaders();
	ResourceSaver::register_script_savers();
	EXPECT_EQ(ResourceLoader::get_resource_format_loader_count(), loaders + 1);
	EXPECT_EQ(ResourceSaver::get_resource_format_saver_count(), savers + 1);
	// Appended: the built-in formats are asked first.
	EXPECT_NE(ResourceLoader::get_resource_format_loader(loaders)->get_script_instance(), nullptr);

	EXPECT_EQ(ResourceSaver::save("res://out.stab", holding(1), 5), OK);
	EXPECT_EQ(saved, std::vector<std::string>{ "res://out.stab 5" });
}

} // namespace

} // namespace QV_TEST_UNIT
