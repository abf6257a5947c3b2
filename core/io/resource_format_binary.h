#ifndef QV_RESOURCE_FORMAT_BINARY_H
#define QV_RESOURCE_FORMAT_BINARY_H

// The binary resource format: one main resource with the sub-resources it
// owns, referring by path to resources of other files. Plain files begin
// "RSRC"; "RSCC" files hold the same stream, from its fifth byte on, in a
// block-compressed container (core/io/file_access_compressed.h).
//
//   "RSRC" | big-endian flag u32 (always little-endian; every later number
//   follows it) | real64 flag u32 (written 0, ignored) | major u32 (3) |
//   minor u32 (2) | format version u32 (3) | main type: text |
//   metadata offset u64 | 14 reserved u32 | string count S, S texts |
//   external count E, E x (type: text, path: text) |
//   internal count I, I x (path: text, offset u64) | the I resource blocks
//   (class: text, property count, count x (name word, value)) | "RSRC"
//
// A text is a u32 byte count that counts a terminating zero byte, then the
// UTF-8 bytes and the zero. A name word with bit 31 set carries an inline
// text of that many bytes; otherwise it indexes the string table. Internal
// entries list every sub-resource ("local://N") before whatever refers to
// it, the main resource last; offsets are positions in the (decompressed)
// stream, so in "RSCC" files they count from the big-endian flag. Values
// are tagged (the PROP_* tags below); see parse_variant and write_variant.
//
// Reading is bounded by the bytes the file holds: every count, length and
// index is checked before anything is sized or read by it, and values nest
// at most MAX_NESTING deep (each level is a call: a crafted file nesting
// deeper would overflow the reader's stack); a file that breaks a bound is
// ERR_FILE_CORRUPT. A file read from outside the game's own files is
// loaded in safe mode (ResourceLoader::is_path_trusted): no "script" or
// "resource_path" property is set from it, and each resource made is told
// so before its properties (Resource::set_read_in_safe_mode); one that
// makes a script or refers to one (VariantParser::names_script) is
// ERR_FILE_CORRUPT, as a text resource from outside is. Only classes
// derived from Resource are ever made.
//
// Saving writes a temporary file beside the target and renames it over
// the target only once everything was written; on failure the temporary
// file is removed and the target keeps its old content. Renaming
// dependencies does the same with "<path>.depren".
//
// These classes have no class names of their own: they report those of
// their bases.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/templates/set.h"
#include "core/variant/variant_recursion.h"

class FileAccess;

// An entry of the external table: a resource stored in a file of its own.
struct ResourceBinaryExtResource {
	String path;
	String type; // may be empty
};
DECLARE_RELOCATABLE(ResourceBinaryExtResource)

// An entry of the internal table: a resource stored in this file.
struct ResourceBinaryIntResource {
	String path; // "local://N", or a resource path of its own
	uint64_t offset = 0; // of its block in the (decompressed) stream
};
DECLARE_RELOCATABLE(ResourceBinaryIntResource)

class ResourceInteractiveLoaderBinary : public ResourceInteractiveLoader {
public:
	// Deepest nesting of arrays and dictionaries a file may hold.
	static const int MAX_NESTING = 256;

	typedef ResourceBinaryExtResource ExtResource;
	typedef ResourceBinaryIntResource IntResource;

private:
	bool remapped_for_translation = false; // passed to the main resource when it is complete
	bool trusted = true; // false: safe mode (no script, no path from the file)
	String file_path; // the localized path of the file
	String resource_path; // the main resource's path; prefix of the sub-resources' paths
	String main_type; // class name from the header
	Ref<Resource> main_resource; // set by the last stage
	uint32_t format_version = 0;
	FileAccess *file = nullptr; // owned; after open of an "RSCC" file, the container over the plain file
	uint64_t file_length = 0; // bytes of the (decompressed) stream: the bound of every read
	uint64_t metadata_offset = 0; // kept, not used
	Vector<char> text_buffer; // reused for every text; only grows
	List<Ref<Resource>> loaded_resources; // dependencies and resources made, alive until the loader goes
	Vector<StringName> string_table;
	Vector<ExtResource> external_resources;
	Vector<IntResource> internal_resources;
	Map<String, String> dependency_remaps; // stored external path to the one to load (renaming only)
	Error error = OK; // sticky result of the load
	int stage = 0; // stages done
	bool broken = false; // a read ran past the data or broke a bound

	// Bytes left after the current position.
	uint64_t _remaining() const;
	// False (and broken set) when p_count items of at least p_size bytes cannot fit.
	bool _fits(uint64_t p_count, uint64_t p_size);
	// One text; empty (and broken set) when it runs past the data.
	String get_unicode_string();
	// One name word: an inline text or a string-table index; empty when bad.
	StringName _get_string();
	// Whether a stored property may be set from this file.
	bool _may_set(const StringName &p_name) const;
	// Fails the load of a file from outside the game, reporting p_why.
	Error _refuse(const String &p_why);
	Error _parse_value(Variant &r_v, int p_depth);
	template <class T>
	Error _parse_pool(Variant &r_v);
	Error _parse_image(Variant &r_v);
	Error _parse_object(Variant &r_v);
	// A stored external path made absolute against the file's folder.
	String _resolve_external(const String &p_path) const;
	// The stage of internal resource p_index (the main one last).
	Error _load_internal(int p_index);

public:
	// Reads the header and the tables of the open file p_f (owned from here),
	// read from p_path and named p_local_path; a failure shows in get_error.
	void open(FileAccess *p_f, const String &p_path, const String &p_local_path);

	// Reads one value at the current position into r_v (left alone for a
	// null reference); OK, ERR_FILE_CORRUPT or ERR_PARSE_ERROR.
	Error parse_variant(Variant &r_v);

	void set_local_path(const String &p_local_path) override { resource_path = p_local_path; }
	Ref<Resource> get_resource() override { return main_resource; }
	Error poll() override;
	int get_stage() const override { return stage; }
	int get_stage_count() const override { return external_resources.size() + internal_resources.size(); }
	void set_translation_remapped(bool p_remapped) override { remapped_for_translation = p_remapped; }

	void set_remaps(const Map<String, String> &p_remaps) { dependency_remaps = p_remaps; }
	// The external table (after open).
	const Vector<ExtResource> &get_external_resources() const { return external_resources; }
	Error get_error() const { return error; }

	~ResourceInteractiveLoaderBinary() override;
};

class ResourceFormatLoaderBinary : public ResourceFormatLoader {
public:
	Ref<ResourceInteractiveLoader> load_interactive(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const override;
	// The extension test of the base, without building the sorted lists.
	bool recognize_path(const String &p_path, const String &p_for_type = String()) const override;
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override;
	void get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types = false) override;
	// Rewrites the file's external paths through p_map (old to new).
	Error rename_dependencies(const String &p_path, const Map<String, String> &p_map) override;
};

// One save: collects what goes where, then writes the file in one pass.
class ResourceFormatSaverBinaryInstance {
	struct NonPersistentKey {
		RES base;
		StringName property;
		bool operator<(const NonPersistentKey &p_key) const { return base == p_key.base ? property < p_key.property : base < p_key.base; }
	};
	struct SavedProperty {
		int name_idx;
		Variant value;
	};
	struct ResourceData {
		String type;
		List<SavedProperty> properties;
	};

	String base_dir;
	String target_path; // localized
	bool relative_paths = false;
	bool bundle_resources = false;
	bool skip_editor = false;
	bool big_endian = false;
	bool takeover_paths = false; // sub-resources take "<path>::N" (res:// targets only)
	Set<RES> resource_set; // resources whose data goes into this file
	Set<RES> walking; // on the discovery path now (a cycle of built-in resources)
	VariantTrail containers; // the arrays and dictionaries on the discovery path now
	List<RES> saved_resources; // the same, in collection order (owners after what they own)
	Map<NonPersistentKey, RES> non_persistent_map;
	Map<StringName, int> string_map;
	Vector<StringName> strings;
	Map<RES, int> external_resources; // stored elsewhere, by index of the external table

	void _find_resources(const Variant &p_variant, bool p_main = false);
	static Error _write_variant(FileAccess *f, const Variant &p_property, Set<RES> &resource_set, Map<RES, int> &external_resources, Map<StringName, int> &string_map, VariantTrail &r_containers);
	int get_string_index(const String &p_string);
	// Writes every field of the file to f (plain or compressed); an error
	// when the accessor reports one.
	Error _write(FileAccess *f, const String &p_path, const RES &p_resource, uint32_t p_flags);

public:
	enum {
		FORMAT_VERSION = 3,
		FORMAT_VERSION_CAN_RENAME_DEPS = 1,
	};

	// Writes one value with its tag; a resource neither external nor
	// collected is written as a null reference (reported). ERR_INVALID_DATA
	// for an array or dictionary met again inside itself, or nested deeper
	// than the loader takes back (reported); ERR_OUT_OF_MEMORY when the
	// allocator refused a text's bytes or a dictionary's entries (reported
	// there). On an error the value is not whole in the file.
	static Error write_variant(FileAccess *f, const Variant &p_property, Set<RES> &resource_set, Map<RES, int> &external_resources, Map<StringName, int> &string_map);
	// Length and UTF-8 bytes with their 0; false, with nothing stored, when
	// the allocator refused the bytes (the conversion reported it).
	static bool save_unicode_string(FileAccess *f, const String &p_string, bool p_bit_on_len = false);

	// p_path is localized.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0);
};

class ResourceFormatSaverBinary : public ResourceFormatSaver {
public:
	static ResourceFormatSaverBinary *singleton; // the first made; cleared when it goes

	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override { return true; }
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;

	ResourceFormatSaverBinary();
	~ResourceFormatSaverBinary() override;
};

#endif // QV_RESOURCE_FORMAT_BINARY_H
