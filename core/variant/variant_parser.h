#ifndef QV_VARIANT_PARSER_H
#define QV_VARIANT_PARSER_H

// VariantParser reads, and VariantWriter (core/variant/variant_writer.h)
// writes, the text notation of values used by text scenes and resources,
// configuration files, the text settings file, import and remap files and
// str2var/var2str. The reader takes its tokens, streams and token kinds
// from VariantTokenizer (core/variant/variant_tokenizer.h).
//
// The reader reports problems through an error text and a line counter
// passed by reference and prints nothing. It never crashes or hangs on bad
// input: nesting deeper than MAX_NESTING is an error. Two things are off
// unless the caller opts in through ResourceParser: creating objects of a
// named class (Object(...)), and loading a resource by path when no
// resolver is given (Resource("path")); a property named "script" (or
// "resource_path") is set from text only when the caller also says so. Keeps no state of its own.

#include "core/object/reference.h"
#include "core/object/resource.h"
#include "core/templates/map.h"
#include "core/variant/variant.h"
#include "core/variant/variant_tokenizer.h"
#include "core/variant/variant_writer.h"

class VariantParser : public VariantTokenizer {
public:
	// Deepest nesting of arrays, dictionaries and objects the reader accepts.
	static const int MAX_NESTING = 256;

	struct StreamFile; // a stream over a FileAccess: core/io/variant_parser_stream_file.h

	typedef Error (*ResolveResourceFunc)(void *p_self, Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str);
	// Whether an Object() of a class may be made; false with r_err_str set refuses it.
	typedef bool (*ObjectClassCheck)(void *p_self, const String &p_class, String &r_err_str);
	// Whether a Resource("path") may load; false with r_err_str set refuses it.
	typedef bool (*ResourcePathCheck)(void *p_self, const String &p_path, String &r_err_str);

	// The caller's resolvers of resource references, and its permissions.
	struct ResourceParser {
		void *user_data = nullptr;
		ResolveResourceFunc resource_func = nullptr; // "Resource(...)"
		ResolveResourceFunc ext_resource_func = nullptr; // "ExtResource(...)"
		ResolveResourceFunc sub_resource_func = nullptr; // "SubResource(...)"
		// Opt-ins for text from a trusted source only.
		bool allow_objects = false; // Object(Class, ...) creates instances
		// With allow_objects: of reference-counted classes only, which go
		// with the value; a plain object made from the text would have no owner.
		bool counted_objects_only = false;
		// With allow_objects: asked before each instance is made (null: no further check).
		ObjectClassCheck object_class_check = nullptr;
		// With allow_objects: the "script" and "resource_path" entries of an
		// Object() are assigned too. Only for text that already names any
		// class and script of its own accord (the game's own resource files);
		// otherwise they are dropped.
		bool allow_scripts = false;
		// With allow_objects: an Object() of a script class (makes_script)
		// reads as null, and nothing is made of what it holds; the rest of
		// the value reads on. For text that may not carry code at all: a
		// script held anywhere in a value (a scene's animation key that
		// calls set_script with it, say) would run once the value is used.
		bool drop_script_objects = false;
		bool allow_resource_loading = false; // Resource("path") loads without a resolver
		// With allow_resource_loading: asked before each path loads (null: no further check).
		ResourcePathCheck resource_path_check = nullptr;
	};

	// The key code of a key name, for the older input event form. The
	// key-name table lives in the input layer, which installs this at
	// registration; without it every name reads as 0.
	typedef uint32_t (*KeyCodeLookup)(const String &p_name);
	static void set_key_code_lookup(KeyCodeLookup p_lookup);

	// The resource at a path, for Resource("path") read without a resolver.
	// The loader lives above this layer and installs this at registration;
	// without it no path loads. Returns the loader it replaces.
	typedef Ref<Resource> (*ResourcePathLoader)(const String &p_path);
	static ResourcePathLoader set_resource_path_loader(ResourcePathLoader p_loader);

	// Whether a path is one of the game's own files (res://). The loader
	// lives above this layer and installs this at registration; without it
	// no path counts as the game's own.
	typedef bool (*GamePathTest)(const String &p_path);
	static void set_game_path_test(GamePathTest p_test);

	// The limits for text that may come from outside the game (a settings
	// file a player can edit, str2var's text from a peer): Object() of
	// counted classes only, with no "script" set and no script made, and
	// Resource("path") from the game's own files only. Every such reader
	// sets up through this.
	static void set_up_outside_text(ResourceParser &r_parser);

	// The class creating p_class by name makes: a former name makes the
	// class that replaced it.
	static StringName instanced_class(const String &p_class);
	// Whether a class name is a script's, whatever name the class goes by:
	// a Script or one of its subclasses, or any class named as one.
	static bool names_script(const String &p_class);
	// Whether creating p_class by name makes a script (names_script of the
	// name or of the class made). Text that may carry no code makes none.
	static bool makes_script(const String &p_class);

	// A bracketed tag: its name and its fields by name.
	struct Tag {
		String name;
		Map<String, Variant> fields;
	};

	// Reads one value whose first token is already in token.
	static Error parse_value(Token &token, Variant &value, Stream *p_stream, int &line, String &r_err_str, ResourceParser *p_res_parser = nullptr);
	// Reads one value from the stream; ERR_FILE_EOF when there is none.
	static Error parse(Stream *p_stream, Variant &r_ret, String &r_err_str, int &r_err_line, ResourceParser *p_res_parser = nullptr);

	// Reads a tag whose "[" token is already read.
	static Error _parse_tag(Token &token, Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);
	// Reads the next tag.
	static Error parse_tag(Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);
	// Reads the next tag (r_assign empty) or assignment (r_assign the key, r_value the value); ERR_FILE_EOF at the end.
	static Error parse_tag_assign_eof(Stream *p_stream, int &line, String &r_err_str, Tag &r_tag, String &r_assign, Variant &r_value, ResourceParser *p_res_parser = nullptr, bool p_simple_tag = false);
};

#endif // QV_VARIANT_PARSER_H
