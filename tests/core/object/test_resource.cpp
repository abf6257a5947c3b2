/*
 * Checks how resources claim paths in a global cache, how duplication decides between sharing and
 * copying, and how change notices and owners behave. TRes supplies one property of each kind that
 * duplicate treats differently and counts its path notices, while VetoingInstance keeps an object
 * alive at count 0. The cache outlives each test, so a path has to be given up, by an empty path
 * or by freeing its holder, before another test can rely on it being free.
 */
#include "core/os/os.h"
#include "core/object/resource.h"
#include "tests/core/object/object_test_classes.h"
#include "tests/support/bare_script_instance.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

std::string S(const String &p_str) {
	return p_str.utf8().get_data();
}

// A resource with a sub-resource, an array and an unshared sub-resource.
class TRes : public Resource {
	QVCLASS(TRes, Resource);

public:
	// Raised by the hook below, so a test can tell an accepted path change from a refused or
	// repeated one.
	int path_changes = 0;
	Ref<Resource> sub;
	Ref<Resource> unshared;
	Array list;

	void set_sub(const Ref<Resource> &p_sub) { sub = p_sub; }
	Ref<Resource> get_sub() const { return sub; }
	void set_unshared(const Ref<Resource> &p_sub) { unshared = p_sub; }
	Ref<Resource> get_unshared() const { return unshared; }
	void set_list(const Array &p_list) { list = p_list; }
	Array get_list() const { return list; }

protected:
	void _resource_path_changed() override { path_changes++; }
	static void _bind_methods() {
		ClassDB::bind_method("set_sub", &TRes::set_sub);
		ClassDB::bind_method("get_sub", &TRes::get_sub);
		ClassDB::bind_method("set_unshared", &TRes::set_unshared);
		ClassDB::bind_method("get_unshared", &TRes::get_unshared);
		ClassDB::bind_method("set_list", &TRes::set_list);
		ClassDB::bind_method("get_list", &TRes::get_list);
		// The setter and getter are given by name, so they are bound above before the properties
		// that mention them.
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
		// The extra usage flag is what makes even a shallow duplicate copy this sub-resource.
		// "sub" lacks it and is shared.
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "unshared", PROPERTY_HINT_RESOURCE_TYPE, "Resource", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_DUPLICATE_UNSHARED), "set_unshared", "get_unshared");
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "list"), "set_list", "get_list");
	}
};

// Keeps its object at a count of 0 when the last holder lets it go.
class VetoingInstance : public BareScriptInstance {
public:
	bool has_method(const StringName &) const override { return false; }
	Variant call(const StringName &, const Variant **, int, Variant::CallError &r_error) override {
		r_error.error = Variant::CallError::CALL_METHOD_NOT_FOUND;
		return Variant();
	}
	bool refcount_decremented() override { return false; }
};

class ResourceTest : public ::testing::Test {
protected:
	void SetUp() override {
		register_test_classes();
		ClassDB::register_class<TRes>();
	}
};

} // namespace

TEST_F(ResourceTest, PathCacheAndTakeOver) {
	Ref<TRes> a;
	a.instance();
	a->set_path("res://p.tres");
	EXPECT_EQ(ResourceCache::get("res://p.tres"), a.ptr());
	a->set_path("res://p.tres"); // unchanged: no notice
	EXPECT_EQ(a->path_changes, 1);

	Ref<TRes> b;
	b.instance();
	b->set_path("res://b.tres");
	ErrorCapture capture;
	b->set_path("res://p.tres");
	EXPECT_EQ(capture.last(), "Condition \"exists\" is true.");
	EXPECT_EQ(S(b->get_path()), ""); // a refused path has already let the old one go
	EXPECT_FALSE(ResourceCache::has("res://b.tres"));
	EXPECT_EQ(b->path_changes, 1); // no notice of the refused change
	EXPECT_EQ(ResourceCache::get("res://p.tres"), a.ptr());

	a->set_name("A");
	b->set_path("res://p.tres", true); // take over
	EXPECT_EQ(ResourceCache::get("res://p.tres"), b.ptr());
	// Losing the path costs the old holder its name "A" but not its path string. A resource can
	// therefore report a path whose cache entry belongs to another one.
	EXPECT_EQ(S(a->get_name()), "");
	EXPECT_EQ(S(a->get_path()), "res://p.tres");
	EXPECT_FALSE(ResourceCache::has("res://b.tres"));

	a.unref(); // freeing the old holder leaves the new holder's entry alone
	EXPECT_EQ(ResourceCache::get("res://p.tres"), b.ptr());
	// An empty path removes the entry, so the cache is not left holding it for later tests.
	b->set_path("");
	EXPECT_FALSE(ResourceCache::has("res://p.tres"));
}

TEST_F(ResourceTest, AnEntryAtCountZeroIsNoLongerCached) {
	// A resource nobody can hold any more gives no reference: a load of its
	// path must not find it, and its fresh copy takes the path.
	TRes *old = memnew(TRes);
	old->set_script_instance(memnew(VetoingInstance));
	{
		// The Ref takes over the initial count of 1. Leaving the block brings it to 0, where the
		// script instance refuses the deletion.
		Ref<TRes> held(old);
		held->set_path("res://dying.tres");
	}
	ASSERT_EQ(old->reference_get_count(), 0); // still alive, kept by its script
	EXPECT_FALSE(ResourceCache::has("res://dying.tres"));
	EXPECT_EQ(ResourceCache::get("res://dying.tres"), nullptr);
	Ref<TRes> fresh;
	fresh.instance();
	ErrorCapture capture;
	fresh->set_path("res://dying.tres");
	EXPECT_EQ(capture.count(), 0u);
	EXPECT_EQ(ResourceCache::get("res://dying.tres"), fresh.ptr());
	// The instance is detached first, then the object is deleted by hand, since no Ref is left to
	// do it.
	old->set_script_instance(nullptr);
	memdelete(old); // erases only an entry that is still its own
	EXPECT_EQ(ResourceCache::get("res://dying.tres"), fresh.ptr());
	fresh->set_path("");
}

TEST_F(ResourceTest, DuplicateSharesOrCopies) {
	Ref<TRes> src;
	src.instance();
	src->set_name("N");
	src->set_path("res://src.tres");
	Ref<Resource> sub;
	sub.instance();
	Ref<Resource> other;
	other.instance();
	src->sub = sub;
	src->unshared = other;
	Array inner;
	inner.push_back(1);
	Array outer;
	outer.push_back(inner);
	src->list = outer;

	Ref<TRes> shallow = src->duplicate();
	ASSERT_TRUE(shallow.is_valid());
	EXPECT_EQ(S(shallow->get_name()), "N");
	// The name is copied but the path is not, as the source still holds that cache entry.
	EXPECT_EQ(S(shallow->get_path()), "");
	EXPECT_EQ(shallow->sub, sub); // shared
	EXPECT_TRUE(shallow->unshared.is_valid());
	EXPECT_NE(shallow->unshared, other); // duplicated even when shallow
	// A shallow duplicate gets its own outer array, but the array nested in it is still the
	// source's. Changing the inner one would show in both.
	EXPECT_FALSE(shallow->list._shares(outer));
	EXPECT_TRUE(Array(shallow->list[0])._shares(inner));

	Ref<TRes> deep = src->duplicate(true);
	EXPECT_NE(deep->sub, sub);
	// A deep duplicate goes down into nested arrays as well as sub-resources.
	EXPECT_FALSE(Array(deep->list[0])._shares(inner));
}

TEST_F(ResourceTest, ChangedSignalAndOwners) {
	Ref<TRes> r;
	r.instance();
	TSink *sink = memnew(TSink);
	sink->tag = "c";
	r->connect("changed", sink, "record");
	hook_log().clear();
	r->emit_changed();
	EXPECT_EQ(hook_log(), (std::vector<std::string>{ "c()" }));

	TSink *gone = memnew(TSink);
	// The owner is deleted without being unregistered. The notice must skip the stale entry and
	// carry on, and the entry is still there when the resource is freed, which gives the second
	// message.
	r->register_owner(gone);
	memdelete(gone);
	ErrorCapture capture;
	r->notify_change_to_owners();
	EXPECT_EQ(capture.last(), "Condition \"!obj\" is true. Continuing.");
	memdelete(sink);
	r.unref();
	EXPECT_EQ(capture.last(), "Resource is still owned.");
}

TEST_F(ResourceTest, ExitListsResourcesStillCachedInVerboseMode) {
	Ref<TRes> left;
	left.instance();
	left->set_path("res://left.tres");
	// Verbosity is process-wide, so the old value is saved and put back for later tests.
	bool was_verbose = OS::get_singleton()->is_stdout_verbose();
	OS::get_singleton()->set_stdout_verbose(true);
	ErrorCapture capture(false);
	// The list of paths goes to standard output and the summary through the error handler, so each
	// needs its own capture.
	testing::internal::CaptureStdout();
	ResourceCache::clear();
	std::string out = testing::internal::GetCapturedStdout();
	OS::get_singleton()->set_stdout_verbose(was_verbose);
	ResourceCache::setup(); // later tests still use the cache
	left->set_path("");
	EXPECT_TRUE(capture.has("Resources still in use at exit (run with --verbose for details)."));
	EXPECT_NE(out.find("Resource still in use: res://left.tres (TRes)\n"), std::string::npos) << out;
}

} // namespace QV_TEST_UNIT
