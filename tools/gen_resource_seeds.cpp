// Writes the seed corpora of the binary resource fuzz targets with the
// engine's own saver, so that no binary seed is kept in the tree: whole
// files (plain, compressed, big-endian, with sub-resources, external and
// relative references, every value kind, class names the reader does not
// know) and single encoded values.
//   gen_resource_seeds OUTPUT_FOLDER
// makes OUTPUT_FOLDER/resource_binary_fuzzer and .../resource_values_fuzzer.

#include "core/config/translation.h"
#include "core/io/file_access_memory.h"
#include "core/io/resource_format_binary.h"
#include "core/register_core_types.h"
#include "core/variant/variant_types.h"
#include "tests/support/test_os.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Every kind of value the format stores.
Array every_value() {
	Array a;
	a.push_back(Variant());
	a.push_back(true);
	a.push_back(-7);
	a.push_back((int64_t)1 << 40);
	a.push_back(0.5);
	a.push_back(0.1);
	a.push_back("text é");
	a.push_back(Vector2(1, 2));
	a.push_back(Rect2(1, 2, 3, 4));
	a.push_back(Vector3(1, 2, 3));
	a.push_back(Plane(1, 0, 0, 2));
	a.push_back(Quat(0, 0, 0, 1));
	a.push_back(AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)));
	a.push_back(Basis());
	a.push_back(Transform());
	a.push_back(Transform2D());
	a.push_back(Color(1, 0.5, 0.25, 1));
	a.push_back(NodePath("/root/a:b"));
	PoolByteArray bytes;
	PoolIntArray ints;
	PoolRealArray reals;
	PoolStringArray strings;
	PoolVector2Array v2;
	PoolVector3Array v3;
	PoolColorArray colors;
	for (int i = 0; i < 5; i++) {
		bytes.push_back(i);
		ints.push_back(i * 1000);
		reals.push_back(i / 3.0);
		strings.push_back(itos(i));
		v2.push_back(Vector2(i, -i));
		v3.push_back(Vector3(i, 0, 1));
		colors.push_back(Color(0, 0, 1, i / 5.0));
	}
	a.push_back(bytes);
	a.push_back(ints);
	a.push_back(reals);
	a.push_back(strings);
	a.push_back(v2);
	a.push_back(v3);
	a.push_back(colors);
	Dictionary d;
	d["key"] = "value";
	d[3] = Array();
	a.push_back(d);
	return a;
}

// Stand-ins under the names a reader may meet in a file: a class name the
// engine no longer has (its successor lives outside the core) and one that
// never existed. The reader makes neither with the core alone.
class FixedSpatialMaterial : public Resource {
	QVCLASS(FixedSpatialMaterial, Resource);
};

class NoSuchResourceClass : public Resource {
	QVCLASS(NoSuchResourceClass, Resource);
};

std::string root;

void save_file(const char *p_name, const RES &p_res, uint32_t p_flags = 0) {
	const String path = String((root + "/resource_binary_fuzzer/" + p_name).c_str());
	if (ResourceSaver::save(path, p_res, p_flags) != OK) {
		fprintf(stderr, "could not write %s\n", p_name);
	}
}

void save_value(const char *p_name, const Variant &p_value) {
	std::vector<uint8_t> buffer(1 << 16);
	FileAccessMemory f;
	f.open_custom(buffer.data(), (int)buffer.size());
	Set<RES> internal;
	Map<RES, int> external;
	Map<StringName, int> strings;
	strings["value"] = 0;
	ResourceFormatSaverBinaryInstance::write_variant(&f, p_value, internal, external, strings);
	FILE *out = fopen((root + "/resource_values_fuzzer/" + p_name).c_str(), "wb");
	if (out) {
		fwrite(buffer.data(), 1, f.get_position(), out);
		fclose(out);
	}
}

} // namespace

int main(int argc, char **argv) {
	if (argc != 2) {
		fprintf(stderr, "usage: gen_resource_seeds OUTPUT_FOLDER\n");
		return 2;
	}
	root = argv[1];
	mkdir(root.c_str(), 0755);
	mkdir((root + "/resource_binary_fuzzer").c_str(), 0755);
	mkdir((root + "/resource_values_fuzzer").c_str(), 0755);

	TestOS os;
	os.initialize_core();
	register_core_types();
	register_core_singletons();
	{
		Ref<Resource> ext;
		ext.instance();
		ext->set_path("res://elsewhere/ext.res");
		Ref<Resource> sub;
		sub.instance();
		sub->set_meta("leaf", 1);
		Ref<Resource> main;
		main.instance();
		main->set_name("seed");
		main->set_meta("values", every_value());
		Array refs;
		refs.push_back(sub);
		refs.push_back(sub);
		refs.push_back(ext);
		main->set_meta("refs", refs);

		save_file("plain.res", main);
		save_file("compressed.res", main, ResourceSaver::FLAG_COMPRESS);
		save_file("big_endian.res", main, ResourceSaver::FLAG_SAVE_BIG_ENDIAN);
		save_file("relative.res", main, ResourceSaver::FLAG_RELATIVE_PATHS);
		{
			// Built-in resources that hold each other: the saver cuts the
			// cycle and writes the reference that closed it as null.
			Ref<Resource> first;
			first.instance();
			Ref<Resource> second;
			second.instance();
			first->set_meta("next", second);
			second->set_meta("next", first);
			save_file("cycle.res", first);
			second->set_meta("next", Variant()); // freed with the rest
		}
		ClassDB::register_class<FixedSpatialMaterial>();
		ClassDB::register_class<NoSuchResourceClass>();
		{
			Ref<FixedSpatialMaterial> former;
			former.instance();
			former->set_meta("values", every_value());
			save_file("former_class_name.res", former);
			Ref<FixedSpatialMaterial> inner; // built in, under the unknown one
			inner.instance();
			Ref<NoSuchResourceClass> unknown;
			unknown.instance();
			unknown->set_meta("inner", inner);
			save_file("unknown_class.res", unknown);
		}
		Ref<PHashTranslation> tr;
		tr.instance();
		save_file("translation.translation", tr);

		const Array values = every_value();
		for (int i = 0; i < values.size(); i++) {
			save_value(("value_" + std::to_string(i)).c_str(), values[i]);
		}
		save_value("all", values);
	}
	unregister_core_types();
	os.finalize_core();
	return 0;
}
