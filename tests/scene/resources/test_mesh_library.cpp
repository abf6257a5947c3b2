// MeshLibrary: items by id, the flat shape lists, which setters tell the
// owners and which only emit "changed", the stored keys and a file trip.

#include "scene/resources/mesh_library.h"
#include "scene/resources/primitive_shapes_3d.h"
#include "servers/physics/physics_server_sw.h"
#include "tests/scene/resources/mesh_fixture.h"
#include "tests/scene/resources/text_fixture.h"

#include <functional>

namespace QV_TEST_UNIT {

namespace {

// Drives a MeshLibrary through its typed methods, its bound methods and its "item/<id>/<field>"
// keys, then saves and reloads it. A LibraryWatcher is attached both as owner and to the "changed"
// signal, so one log shows which notices a setter sends and in what order. The fixture registers
// the watcher class and keeps a physics server for the box shapes. Error texts are compared whole,
// including the fallback value each getter names.
Vector<int> triangle_012() {
	Vector<int> v;
	v.push_back(0);
	v.push_back(1);
	v.push_back(2);
	return v;
}

// Records "resource_changed" calls and "changed" signals in one order.
class LibraryWatcher : public Object {
	QVCLASS(LibraryWatcher, Object);

protected:
	static void _bind_methods() {
		// Both methods are bound under their names because connect() is given its target as a
		// string.
		ClassDB::bind_method("resource_changed", &LibraryWatcher::resource_changed);
		ClassDB::bind_method("_on_changed", &LibraryWatcher::_on_changed);
	}

public:
	std::string log;
	// Each notice adds a word and a space, which is why the expected strings end in a space.
	void resource_changed(const Ref<Resource> &p_resource) { log += "owner "; }
	void _on_changed() { log += "changed "; }
	// Hands over the log and empties it, so a check sees only the notices since the last one.
	std::string take() {
		const std::string out = log;
		log.clear();
		return out;
	}
};

class MeshLibraryTest : public TextSceneFixture {
protected:
	PhysicsServerSW *physics = nullptr;

	void SetUp() override {
		TextSceneFixture::SetUp();
		physics = memnew(PhysicsServerSW);
		// SetUp runs for every test, while the class may still be registered from an earlier one.
		if (!ClassDB::class_exists("LibraryWatcher")) {
			ClassDB::register_class<LibraryWatcher>();
		}
	}
	void TearDown() override {
		memdelete(physics);
		TextSceneFixture::TearDown();
	}
};

// Builds argument lists for callv, where an argument can itself be an Array.
Array array_of(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

bool library_set(Object *p_object, const String &p_key, const Variant &p_value) {
	// Starts as false, so a set that never touches the flag counts as refused.
	bool valid = false;
	p_object->set(p_key, p_value, &valid);
	return valid;
}

} // namespace

TEST_F(MeshLibraryTest, ItemsShapesAndNotices) {
	Ref<MeshLibrary> lib;
	lib.instance();
	LibraryWatcher watcher;
	lib->register_owner(&watcher);
	lib->connect("changed", &watcher, "_on_changed");

	// Created out of order on purpose: the list below must still start with 0. Creating an item
	// sends no notice at all.
	lib->create_item(5);
	lib->create_item(0);
	EXPECT_EQ(watcher.take(), "");
	errors.clear();
	lib->create_item(5);
	lib->create_item(-1);
	EXPECT_EQ(errors.errors[0].error, "Condition \"item_map.has(p_item)\" is true.");
	EXPECT_EQ(errors.errors[1].error, "Condition \"p_item < 0\" is true.");
	// One past the highest id, 5 + 1, although 1 to 4 are free.
	EXPECT_EQ(lib->get_last_unused_item_id(), 6);
	EXPECT_EQ(lib->get_item_list().size(), 2);
	EXPECT_EQ(lib->get_item_list()[0], 0);

	lib->set_item_name(5, "wall");
	lib->set_item_name(0, "wall");
	// A name only emits "changed", once per call; a mesh, below, tells the owner first and then
	// emits.
	EXPECT_EQ(watcher.take(), "changed changed ");
	// Both items carry the name, and the lower id is the one found.
	EXPECT_EQ(lib->find_item_by_name("wall"), 0);
	EXPECT_EQ(lib->find_item_by_name("door"), -1);
	Ref<ArrayMesh> mesh;
	mesh.instance();
	lib->set_item_mesh(5, mesh);
	EXPECT_EQ(watcher.take(), "owner changed ");

	Ref<BoxShape> box;
	box.instance();
	Array odd;
	odd.push_back(box);
	odd.push_back(Transform());
	odd.push_back(box);
	errors.clear();
	// callv reaches the bound form, which takes one flat list of shape, transform, shape,
	// transform. Three entries cannot be paired, so the list is refused.
	lib->callv("set_item_shapes", array_of({ 5, odd }));
	EXPECT_EQ(errors.last(), "Condition \"p_shapes.size() & 1\" is true.");
	const Transform moved(Basis(), Vector3(1, 2, 3));
	Array pairs;
	pairs.push_back(Variant());
	pairs.push_back(Transform());
	pairs.push_back(box);
	pairs.push_back(moved);
	lib->callv("set_item_shapes", array_of({ 5, pairs }));
	const Array flat = lib->callv("get_item_shapes", array_of({ 5 }));
	// The pair whose shape is null is dropped together with its transform. What remains is the box
	// at 0 and its own transform at 1.
	ASSERT_EQ(flat.size(), 2);
	EXPECT_EQ(Transform(flat[1]), moved);

	// The single-shape key: taken, creating the item, never read.
	EXPECT_TRUE(library_set(lib.ptr(), "item/7/shape", box));
	EXPECT_EQ(lib->get_item_shapes(7).size(), 1);
	EXPECT_FALSE(library_set(lib.ptr(), "item/9/size", 1));
	// The item is created before the field name is looked at, so even a refused key leaves an item
	// behind.
	EXPECT_TRUE(lib->has_item(9));
	errors.clear();
	// Starts as true, so the false below has to come from get(). Unlike a set, reading an unknown
	// id creates nothing.
	bool valid = true;
	lib->get("item/4/name", &valid);
	EXPECT_FALSE(valid);
	EXPECT_EQ(errors.last(), "Condition \"!item_map.has(idx)\" is true. Returned: false");

	lib->remove_item(9);
	// Throws away the notices from the shape keys and the removal, so the next check covers the
	// two clear() calls alone.
	watcher.take();
	lib->clear();
	lib->clear();
	// The second clear() finds an empty library and still sends both notices.
	EXPECT_EQ(watcher.take(), "owner changed owner changed ");
	EXPECT_EQ(lib->get_last_unused_item_id(), 0);
	// The watcher is declared after the library and so is destroyed first; it has to be detached
	// before it goes out of scope.
	lib->unregister_owner(&watcher);
	lib->disconnect("changed", &watcher, "_on_changed");
}

TEST_F(MeshLibraryTest, EachGetterReportsAnUnknownIdWithWhatItReturns) {
	Ref<MeshLibrary> lib;
	lib.instance();
	struct Case {
		// Calls one getter with an id that was never created and tells whether the answer equals
		// the fallback its message names.
		std::function<bool()> answers_fallback;
		const char *message;
	};
	const Case cases[] = {
		{ [&] { return lib->get_item_name(3) == ""; }, "Condition \"!item_map.has(p_item)\" is true. Returned: \"\"" },
		{ [&] { return lib->get_item_mesh(3).is_null(); }, "Condition \"!item_map.has(p_item)\" is true. Returned: Ref<Mesh>()" },
		{ [&] { return lib->get_item_navmesh(3).is_null(); }, "Condition \"!item_map.has(p_item)\" is true. Returned: Ref<NavigationMesh>()" },
		{ [&] { return lib->get_item_navmesh_transform(3) == Transform(); }, "Condition \"!item_map.has(p_item)\" is true. Returned: Transform()" },
		{ [&] { return lib->get_item_shapes(3).empty(); }, "Condition \"!item_map.has(p_item)\" is true. Returned: Vector<ShapeData>()" },
		{ [&] { return lib->get_item_preview(3).is_null(); }, "Condition \"!item_map.has(p_item)\" is true. Returned: Ref<Texture>()" },
	};
	for (const Case &c : cases) {
		// Cleared for each case, so last() cannot pass on the message of the case before.
		errors.clear();
		EXPECT_TRUE(c.answers_fallback()) << c.message;
		EXPECT_EQ(errors.last(), c.message);
	}
}

TEST_F(MeshLibraryTest, StoredInIdOrderAndReloaded) {
	Ref<MeshLibrary> lib;
	lib.instance();
	// Id 2 comes first here, so the key order checked below shows sorting by id and not by
	// creation.
	lib->create_item(2);
	lib->create_item(1);
	lib->set_item_name(2, "two");
	lib->set_item_name(1, "one");
	Ref<ArrayMesh> mesh;
	mesh.instance();
	mesh->add_surface_from_arrays(Mesh::PRIMITIVE_TRIANGLES, mesh_arrays({ { Mesh::ARRAY_VERTEX, pool_of<Vector3>({ Vector3(), Vector3(1, 0, 0), Vector3(0, 1, 0) }) } }));
	lib->set_item_mesh(1, mesh);
	Ref<BoxShape> box;
	box.instance();
	Vector<MeshLibrary::ShapeData> shapes;
	MeshLibrary::ShapeData sd;
	sd.shape = box;
	sd.local_transform = Transform(Basis(), Vector3(0, 1, 0));
	shapes.push_back(sd);
	lib->set_item_shapes(2, shapes);
	lib->set_item_navmesh_transform(2, Transform(Basis(), Vector3(0, 0, 4)));
	Ref<NavigationMesh> walk;
	walk.instance();
	PoolVector<Vector3> corners;
	corners.push_back(Vector3(0, 0, 0));
	corners.push_back(Vector3(1, 0, 0));
	corners.push_back(Vector3(0, 0, 1));
	walk->set_vertices(corners);
	walk->add_polygon(triangle_012());
	lib->set_item_navmesh(1, walk);

	List<PropertyInfo> props;
	lib->get_property_list(&props);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		// Leaves out the properties that do not belong to items, such as those of the base
		// classes.
		if (String(E->get().name).begins_with("item/")) {
			names.push_back(String(E->get().name).utf8().get_data());
		}
	}
	// Two items with six keys each, which puts the first key of item 2 at index 6.
	ASSERT_EQ(names.size(), 12u);
	EXPECT_EQ(names[0], "item/1/name");
	EXPECT_EQ(names[6], "item/2/name");

	for (const char *path : { "res://tiles.tres", "res://tiles.res" }) {
		ASSERT_EQ(ResourceSaver::save(path, lib), OK);
		const Ref<MeshLibrary> back = ResourceLoader::load(path, "", true);
		ASSERT_TRUE(back.is_valid()) << path;
		EXPECT_EQ(back->get_item_name(2), "two");
		ASSERT_TRUE(back->get_item_mesh(1).is_valid());
		EXPECT_EQ(back->get_item_mesh(1)->get_surface_count(), 1);
		ASSERT_EQ(back->get_item_shapes(2).size(), 1);
		EXPECT_EQ(back->get_item_shapes(2)[0].local_transform.origin, Vector3(0, 1, 0));
		EXPECT_EQ(back->get_item_navmesh_transform(2).origin, Vector3(0, 0, 4));
		// Item 2 was given a navmesh transform but no navmesh, and the two must stay independent
		// through the file.
		EXPECT_TRUE(back->get_item_navmesh(2).is_null());
		ASSERT_TRUE(back->get_item_navmesh(1).is_valid()) << path;
		EXPECT_EQ(back->get_item_navmesh(1)->get_vertices().size(), 3);
		EXPECT_EQ(back->get_item_navmesh(1)->get_polygon(0).size(), 3);
		// The last index of the triangle 0, 1, 2, so the order of the corners survived as well.
		EXPECT_EQ(back->get_item_navmesh(1)->get_polygon(0)[2], 2);
	}
	EXPECT_EQ(lib->get_base_extension(), "meshlib");
}

} // namespace QV_TEST_UNIT
