#ifndef QV_RESOURCE_FORMAT_TEXT_H
#define QV_RESOURCE_FORMAT_TEXT_H

// The text scene (".tscn") and resource (".tres") format, version 2:
//
//   [qv_scene load_steps=N format=2]         or  [qv_resource type="Class" load_steps=N format=2]
//
//   [ext_resource path="res://a.png" type="Texture" id=1]
//
//   [sub_resource type="Class" id=1]
//   key = value
//
//   [resource]                 (resource files: the main resource's lines to the end)
//   key = value
//
//   [node name="Root" type="Node2D"]      (scene files: nodes, then connections and editables)
//   [node name="Child" type="Sprite" parent="." index="0" groups=[ "a", ]]
//   [connection signal="s" from="." to="Child" method="m" flags=3 binds= [ 1 ]]
//   [editable path="Child"]
//
// Values use the value text of VariantParser/VariantWriter; resources in
// values read "ExtResource( id )", "SubResource( id )", "Resource( \"path\" )"
// (one held inside an object value) or "null", and objects that are not
// resources "Object(Class, \"property\": value, ...)". A sub-resource gets
// the path "<file>::<id>" in the resource cache. Reader errors are reported
// as "<path>:<line> - Parse Error: <message>".
//
// A file is code (it names classes and may set "script"): one read from
// outside the game's own files ("res://") loads in safe mode: no "script"
// or "resource_path" property is set, its scene makes no connections, its
// object values are of reference-counted classes other than scripts, and
// its external references (by id or by path) must be "res://" or "user://"
// paths of a known resource extension, not of a script.
//
// The loader keeps its file open until it goes and reads it a block at a
// time as the parser asks: no copy of the whole file, so a file of any size
// loads, and a stepwise load holds only what it has read so far.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/templates/list.h"
#include "core/templates/map.h"
#include "core/templates/set.h"
#include "core/variant/variant_parser.h"
#include "core/variant/variant_recursion.h"

class FileAccess;
class PackedScene;

// The parser's stream over an open file, read a block at a time: through
// FileAccess one byte costs a call, and the format is read a byte at a time.
// A read that gives nothing (the end, or a failing file) ends the stream.
struct TextFileStream : public VariantParser::Stream {
	static const int BLOCK_SIZE = 65536;

	FileAccess *file = nullptr; // read, not owned
	uint8_t block[BLOCK_SIZE];
	int filled = 0; // bytes of the block read from the file
	int next = 0; // next byte of the block
	uint64_t block_start = 0; // the file offset of block[0]
	bool ended = false; // a read went past the end

	// Reads p_file from its current position on.
	void reset(FileAccess *p_file);
	CharType get_char() override;
	bool is_utf8() const override { return true; }
	bool is_eof() const override { return ended; }
	// Bytes consumed so far (a pushed-back character counts as unread).
	uint64_t consumed() const { return block_start + next - (pushed_back ? 1 : 0); }
};

class ResourceInteractiveLoaderText : public ResourceInteractiveLoader {
	QVCLASS(ResourceInteractiveLoaderText, ResourceInteractiveLoader);

	friend class ResourceFormatLoaderText;

	struct ExtResource {
		String path;
		String type;
	};

	bool translation_remapped = false; // marks a finished resource file's result
	String source_path; // the file's local path: base of relative paths and of "::" sub-resource paths
	String resource_path; // the path the result takes and that reports cite
	String parse_error_text; // the last parse error
	FileAccess *file = nullptr; // owned: open from open() until the loader goes
	TextFileStream stream; // reads file
	bool is_scene_file = false; // the heading was qv_scene
	bool scene_without_nodes = false; // a scene file that ends after its heading
	String header_type; // the qv_resource heading's type
	bool skip_resource_references = false; // references read as null (type and dependency queries)
	bool loads_nothing = false; // a dependency query: a path reference reads as null from the first tag on
	bool trusted = true; // the file is one of the game's own
	bool outside_bytes = false; // read from outside the game, whatever path it is cached under
	Map<int, ExtResource> external_resources; // by id
	int stage_count = 0; // the heading's load_steps; 0 when absent
	int stage = 0;
	VariantParser::Tag pending_tag; // read and not processed yet
	int line = 1;
	VariantParser::ResourceParser resource_parser;
	List<Ref<Resource>> loaded_resources; // kept alive (and cached) while the loader lives
	Error error = OK; // sticky
	Ref<Resource> resource; // the main resource, or the PackedScene

	static Error _parse_sub_resource(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);
	static Error _parse_ext_resource(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);
	static Error _parse_path_resource(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);
	static bool _object_class_allowed(void *p_self, const String &p_class, String &r_err_str);
	Error _parse_sub_resources(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);
	Error _parse_ext_resources(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);
	Error _parse_path_resources(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);

	// Reports a parse error at the current line.
	void _printerr();
	// An ext_resource path as the loader reads it; empty with r_message set when refused.
	String _ext_path(const String &p_path, const String &p_base, String &r_message) const;
	// Whether a property may be set from this file.
	bool _may_set(const StringName &p_name) const;
	// Takes p_f as the loader's file (closing any earlier one) and reads from it.
	void _take_file(FileAccess *p_f);
	// Closes the file (the stream then reads nothing more).
	void _close_file();
	// Reads the next tag into pending_tag (with references resolved).
	Error _next_tag();

	Error _poll_ext_resource();
	Error _poll_sub_resource();
	Error _poll_main_resource();
	Error _poll_node_section();
	Error _finish_scene(const Ref<PackedScene> &p_scene);
	Ref<PackedScene> _parse_node_tag();
	Error _node_tag(Ref<PackedScene> &p_scene);

public:
	void set_local_path(const String &p_local_path) override { resource_path = p_local_path; }
	Ref<Resource> get_resource() override { return resource; }
	Error poll() override;
	int get_stage() const override { return stage; }
	int get_stage_count() const override { return stage_count; }
	void set_translation_remapped(bool p_remapped) override { translation_remapped = p_remapped; }

	// Reads the heading; the loader owns p_f from here and closes it when it goes.
	void open(FileAccess *p_f, bool p_skip_first_tag = false);
	// Sets the file's local path (trust, sub-resource paths, reports), then
	// opens; with p_outside_bytes the file reads in safe mode whatever its path.
	void open_as(FileAccess *p_f, const String &p_local_path, bool p_outside_bytes = false) {
		source_path = p_local_path;
		resource_path = p_local_path;
		outside_bytes = p_outside_bytes;
		open(p_f);
	}
	// These two own p_f from here, as open() does.
	String recognize(FileAccess *p_f);
	void get_dependencies(FileAccess *p_f, List<String> *p_dependencies, bool p_add_types);
	// Rewrites the ext_resource tags of a file whose heading open() read.
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map);
	String get_parse_error() const { return parse_error_text; }

	~ResourceInteractiveLoaderText();
};

class ResourceFormatLoaderText : public ResourceFormatLoader {
public:
	static ResourceFormatLoaderText *singleton;

	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;

	ResourceFormatLoaderText() { singleton = this; }
};

// One save: collects the resources to write, then writes the file.
class ResourceFormatSaverTextInstance {
	struct NonPersistentKey {
		Ref<Resource> base;
		StringName property;
		bool operator<(const NonPersistentKey &p_key) const { return base == p_key.base ? property < p_key.property : base < p_key.base; }
	};

	String local_path; // the target as a project path
	Ref<PackedScene> packed_scene; // the scene when a scene file is written
	bool takeover_paths = false;
	bool relative_paths = false;
	bool bundle_resources = false;
	bool skip_editor = false;
	Map<NonPersistentKey, RES> non_persistent_map;
	Set<RES> resource_set; // written inside the file
	Set<RES> walking; // on the discovery path now (a cycle of built-in resources)
	VariantTrail containers; // the arrays and dictionaries on the discovery path now
	List<RES> saved_resources; // the writing order; the main resource last
	Map<RES, int> external_resources; // ids of the resources written as references
	Map<RES, int> internal_resources; // ids of the sub-resources written so far

	void _find_resources(const Variant &p_variant, bool p_main = false);
	// The reference text of a resource met in a value (the value writer's
	// callback, with the instance as ud).
	static String _write_resources(void *ud, const RES &p_resource);

public:
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
};

class ResourceFormatSaverText : public ResourceFormatSaver {
public:
	static ResourceFormatSaverText *singleton;

	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override { return true; }
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverText() { singleton = this; }
};

#endif // QV_RESOURCE_FORMAT_TEXT_H
