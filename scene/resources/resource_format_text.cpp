// The text format's reader: the stepwise loader, the node section and the
// loader front. The writer is in resource_format_text_saver.cpp, the
// dependency queries in resource_format_text_deps.cpp.

#include "scene/resources/resource_format_text.h"

#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "scene/resources/packed_scene.h"

ResourceFormatLoaderText *ResourceFormatLoaderText::singleton = nullptr;

void TextFileStream::reset(FileAccess *p_file) {
	file = p_file;
	filled = 0;
	next = 0;
	block_start = p_file ? p_file->get_position() : 0;
	ended = false;
	pushed_back = 0;
	pending_word = String();
}

CharType TextFileStream::get_char() {
	if (next >= filled) {
		block_start += filled;
		next = 0;
		filled = ended || !file ? 0 : file->get_buffer(block, BLOCK_SIZE);
		if (filled <= 0) {
			filled = 0;
			ended = true;
			return 0;
		}
	}
	return block[next++];
}

/* Helpers */

void ResourceInteractiveLoaderText::_printerr() {
	ERR_PRINT(resource_path + ":" + itos(line) + " - Parse Error: " + parse_error_text);
}

// A file from outside the game (user://, a download) sets neither the
// script of what it makes (code that would run with the game's rights) nor
// its resource path: with a game file's path it would stand in the cache
// for that file, and be handed out to the game's later loads of it.
bool ResourceInteractiveLoaderText::_may_set(const StringName &p_name) const {
	if (trusted) {
		return true;
	}
	static const char *const guarded[] = { "script", "resource_path" };
	for (const char *name : guarded) {
		if (p_name == name) {
			WARN_PRINT("Property '" + String(p_name) + "' of '" + resource_path + "' is not set: the file is not one of the game's own.");
			return false;
		}
	}
	return true;
}

String ResourceInteractiveLoaderText::_ext_path(const String &p_path, const String &p_base, String &r_message) const {
	String path = p_path;
	if (path.find("://") == -1 && path.is_rel_path()) {
		path = ResourceLoader::localize_path(p_base.get_base_dir().plus_file(path));
	}
	// The game's own files may name any path, absolute file paths included;
	// one from outside the game only "res://" and "user://" ones. A ".."
	// that climbs above the root goes no further: the resource loader
	// localises the path, and the file layer refuses what still leaves it.
	const bool rooted = path.begins_with("res://") || path.begins_with("user://");
	bool allowed = trusted || rooted;
	if (allowed && !trusted) {
		// A file from outside the game names only resources the loaders know.
		List<String> extensions;
		ResourceLoader::get_recognized_extensions_for_type("", &extensions);
		const String ext = path.get_extension().to_lower();
		allowed = false;
		for (List<String>::Element *E = extensions.front(); E && !allowed; E = E->next()) {
			allowed = E->get() == ext;
		}
	}
	if (!allowed) {
		r_message = "External resource path not allowed: " + p_path;
		return String();
	}
	return path;
}

void ResourceInteractiveLoaderText::_take_file(FileAccess *p_f) {
	if (file != p_f) {
		_close_file();
		file = p_f;
	}
	stream.reset(file);
}

void ResourceInteractiveLoaderText::_close_file() {
	stream.file = nullptr;
	if (file) {
		memdelete(file);
		file = nullptr;
	}
}

ResourceInteractiveLoaderText::~ResourceInteractiveLoaderText() {
	_close_file();
}

Error ResourceInteractiveLoaderText::_next_tag() {
	return VariantParser::parse_tag(&stream, line, parse_error_text, pending_tag, &resource_parser);
}

/* Reference hooks */

Error ResourceInteractiveLoaderText::_parse_sub_resource(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str) {
	return static_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_sub_resources(p_stream, r_res, line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_ext_resource(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str) {
	return static_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_ext_resources(p_stream, r_res, line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_path_resource(void *p_self, VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str) {
	return static_cast<ResourceInteractiveLoaderText *>(p_self)->_parse_path_resources(p_stream, r_res, line, r_err_str);
}

// The class objects of p_class are saved as (what the saver declares them
// by); empty when it cannot be asked. A script is not made to be asked.
static String _save_class_of(const String &p_class) {
	if (!ClassDB::can_instance(p_class) || !ClassDB::is_parent_class(p_class, "Resource") || VariantParser::names_script(p_class)) {
		return String();
	}
	RES made = Object::cast_to<Resource>(ClassDB::instance(p_class));
	return made.is_valid() ? made->get_save_class() : String();
}

// The type hint an external resource loads under. The saver declares a
// resource by its save class, "Texture" for every texture, while a loader
// of one concrete kind (stream textures) takes only its own class as a
// hint, so a scene the saver wrote could not load its own references. When
// no loader takes the declared type for the path, the file's own type is
// used if the saver declares that type by the declared name; any other
// declared type stays and the load reports as before.
static String _ext_load_hint(const String &p_path, const String &p_declared) {
	const int count = ResourceLoader::get_resource_format_loader_count();
	for (int i = 0; i < count; i++) {
		if (ResourceLoader::get_resource_format_loader(i)->recognize_path(p_path, p_declared)) {
			return p_declared;
		}
	}
	for (int i = 0; i < count; i++) {
		Ref<ResourceFormatLoader> loader = ResourceLoader::get_resource_format_loader(i);
		if (!loader->recognize_path(p_path)) {
			continue;
		}
		const String own = loader->get_resource_type(p_path);
		if (!own.empty() && ClassDB::is_parent_class(own, p_declared) && _save_class_of(own) == p_declared) {
			return own;
		}
	}
	return p_declared;
}

// An object value of a file from outside the game is of a counted class (a
// plain object would have no owner), and not a script: scripts are code,
// which such a file may neither make nor load (VariantParser::names_script,
// the rule every reader of text that may carry no code keeps).
bool ResourceInteractiveLoaderText::_object_class_allowed(void *p_self, const String &p_class, String &r_err_str) {
	if (static_cast<ResourceInteractiveLoaderText *>(p_self)->trusted) {
		return true;
	}
	const StringName type = VariantParser::instanced_class(p_class);
	if (VariantParser::makes_script(p_class)) {
		r_err_str = "A file from outside the game makes a script: " + p_class;
		return false;
	}
	if (ClassDB::class_exists(type) && !ClassDB::is_parent_class(type, "Reference")) {
		r_err_str = "A file from outside the game makes an object that is not reference-counted: " + p_class;
		return false;
	}
	return true;
}

// Reads "N )" of a reference; the number in r_id.
static Error _reference_id(VariantParser::Stream *p_stream, int &line, String &r_err_str, int &r_id, VariantParser::Token &r_token) {
	VariantParser::get_token(p_stream, r_token, line, r_err_str);
	if (r_token.kind != VariantParser::TOKEN_NUMBER) {
		r_err_str = "Expected number (sub-resource index)";
		return ERR_PARSE_ERROR;
	}
	r_id = r_token.value;
	return OK;
}

static Error _reference_close(VariantParser::Stream *p_stream, int &line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, line, r_err_str);
	if (token.kind != VariantParser::TOKEN_PAREN_CLOSE) {
		r_err_str = "Expected ')'";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

Error ResourceInteractiveLoaderText::_parse_sub_resources(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str) {
	VariantParser::Token token;
	int id = 0;
	Error err = _reference_id(p_stream, line, r_err_str, id, token);
	if (err) {
		return err;
	}
	if (!skip_resource_references) {
		const String path = source_path + "::" + itos(id);
		r_res = ResourceCache::get_ref(path);
		if (r_res.is_null()) {
			r_err_str = "Can't load cached sub-resource: " + path;
			return ERR_PARSE_ERROR;
		}
	}
	return _reference_close(p_stream, line, r_err_str);
}

Error ResourceInteractiveLoaderText::_parse_ext_resources(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str) {
	VariantParser::Token token;
	int id = 0;
	Error err = _reference_id(p_stream, line, r_err_str, id, token);
	if (err) {
		return err;
	}
	if (!skip_resource_references) {
		const Map<int, ExtResource>::Element *E = external_resources.find(id);
		if (!E) {
			r_err_str = "Can't load cached ext-resource #" + itos(id);
			return ERR_PARSE_ERROR;
		}
		// The table holds the path as the tag was read (already checked).
		r_res = E->value().path.empty() ? RES() : ResourceLoader::load(E->value().path, E->value().type);
		if (r_res.is_null()) {
			// A warning: the reading goes on, the reference reads as null.
			WARN_PRINT("Couldn't load external resource: " + E->value().path);
		}
	}
	return _reference_close(p_stream, line, r_err_str);
}

// Resource("path"): the saver's reference to a resource held inside an
// object value. Read as an external reference is: relative to this file,
// under the same path rules, and not loaded by the dependency queries.
// The saver writes the path relative to the file when asked for relative
// paths; read from the project's root instead, a file saved in a folder
// would load another file of the same name, or none, in its place.
Error ResourceInteractiveLoaderText::_parse_path_resources(VariantParser::Stream *p_stream, Ref<Resource> &r_res, int &line, String &r_err_str) {
	VariantParser::Token token;
	VariantParser::get_token(p_stream, token, line, r_err_str);
	if (token.kind != VariantParser::TOKEN_STRING) {
		r_err_str = "Expected string as argument for Resource().";
		return ERR_PARSE_ERROR;
	}
	const String named = token.value;
	Error err = _reference_close(p_stream, line, r_err_str);
	if (err || skip_resource_references || loads_nothing) {
		return err;
	}
	const String path = _ext_path(named, source_path, r_err_str);
	if (path.empty()) {
		return ERR_FILE_CORRUPT;
	}
	if (!trusted && ResourceLoader::refers_to_script(path, String())) {
		r_err_str = "A file from outside the game refers to a script: " + path;
		return ERR_FILE_CORRUPT;
	}
	// A file naming itself, or a cycle of files, meets the loader's refusal
	// of a path this thread is loading already.
	r_res = ResourceLoader::load(path);
	if (r_res.is_null()) {
		r_err_str = "Can't load resource at path: '" + path + "'.";
		return ERR_PARSE_ERROR;
	}
	return OK;
}

/* Opening */

void ResourceInteractiveLoaderText::open(FileAccess *p_f, bool p_skip_first_tag) {
	error = OK;
	line = 1;
	is_scene_file = false;
	scene_without_nodes = false;
	stage = 0;
	trusted = !outside_bytes && ResourceLoader::is_path_trusted(source_path);
	_take_file(p_f);
	resource_parser.user_data = this;
	resource_parser.ext_resource_func = _parse_ext_resource;
	resource_parser.sub_resource_func = _parse_sub_resource;
	resource_parser.resource_func = _parse_path_resource;
	// The file reads back every value the saver writes: objects of any
	// class (a file of the game's own already names any class and script).
	// One from outside the game is held to what safe mode allows.
	resource_parser.allow_objects = true;
	resource_parser.object_class_check = _object_class_allowed;
	// Its objects' scripts too, as its sub-resources' are set (_may_set).
	resource_parser.allow_scripts = trusted;

	VariantParser::Tag tag;
	error = VariantParser::parse_tag(&stream, line, parse_error_text, tag);
	if (error == ERR_FILE_EOF) {
		// An empty file: the end of file would read as a finished load, and
		// the load would answer success with no resource.
		error = ERR_FILE_CORRUPT;
		parse_error_text = "Unexpected end of file";
	}
	if (error) {
		_printerr();
		return;
	}
	if (tag.fields.has("format") && int(tag.fields["format"]) > 2) {
		parse_error_text = "Saved with newer format version";
		_printerr();
		error = ERR_PARSE_ERROR;
		return;
	}
	if (tag.name == "qv_scene") {
		is_scene_file = true;
	} else if (tag.name == "qv_resource") {
		if (!tag.fields.has("type")) {
			parse_error_text = "Missing 'type' field in 'qv_resource' tag";
			_printerr();
			error = ERR_PARSE_ERROR;
			return;
		}
		header_type = tag.fields["type"];
	} else {
		parse_error_text = "Unrecognized file type: " + tag.name;
		_printerr();
		error = ERR_PARSE_ERROR;
		return;
	}
	stage_count = tag.fields.has("load_steps") ? int(tag.fields["load_steps"]) : 0;
	if (p_skip_first_tag) {
		return;
	}
	const Error next = _next_tag();
	if (next == ERR_FILE_EOF && is_scene_file) {
		// A scene of no nodes is written as its heading alone, and that save
		// answers OK: read as a corrupt file, a save reported as a success
		// would never load back.
		scene_without_nodes = true;
		return;
	}
	if (next != OK) {
		parse_error_text = "Unexpected end of file";
		_printerr();
		error = ERR_FILE_CORRUPT;
	}
}

/* Polling */

Error ResourceInteractiveLoaderText::poll() {
	if (error != OK) {
		return error;
	}
	if (scene_without_nodes) {
		Ref<PackedScene> packed_scene;
		packed_scene.instance();
		packed_scene->get_state()->set_safe_mode(!trusted);
		return _finish_scene(packed_scene);
	}
	const String &name = pending_tag.name;
	if (name == "ext_resource") {
		return _poll_ext_resource();
	}
	if (name == "sub_resource") {
		return _poll_sub_resource();
	}
	if (name == "resource") {
		return _poll_main_resource();
	}
	if (name == "node") {
		return _poll_node_section();
	}
	parse_error_text = "Unknown tag in file: " + name;
	_printerr();
	error = ERR_FILE_CORRUPT;
	return error;
}

Error ResourceInteractiveLoaderText::_poll_ext_resource() {
	static const char *const fields[] = { "path", "type", "id" };
	for (const char *f : fields) {
		if (!pending_tag.fields.has(f)) {
			error = ERR_FILE_CORRUPT;
			parse_error_text = String("Missing '") + f + "' in external resource tag";
			_printerr();
			return error;
		}
	}
	const int id = pending_tag.fields["id"];
	String message;
	const String path = _ext_path(pending_tag.fields["path"], source_path, message);
	const String declared = pending_tag.fields["type"];
	const String type = path.empty() ? declared : _ext_load_hint(path, declared);
	const bool script = !trusted && !path.empty() && (VariantParser::names_script(type) || ResourceLoader::refers_to_script(path, declared));
	if (path.empty() || script) {
		error = ERR_FILE_CORRUPT;
		parse_error_text = path.empty() ? message : "A file from outside the game refers to a script: " + path;
		_printerr();
		return error;
	}
	RES res = ResourceLoader::load(path, type);
	if (res.is_valid()) {
		loaded_resources.push_back(res);
	} else if (ResourceLoader::get_abort_on_missing_resources()) {
		error = ERR_FILE_CORRUPT;
		parse_error_text = "[ext_resource] referenced nonexistent resource at: " + path;
		_printerr();
		return error;
	}
	ExtResource er;
	er.path = path;
	er.type = type;
	external_resources[id] = er;

	error = _next_tag();
	if (error == ERR_FILE_EOF) {
		// A file that ends after an external resource holds no resource:
		// the end of file would read as a finished load answering success
		// with nothing loaded.
		error = ERR_FILE_CORRUPT;
		parse_error_text = "Unexpected end of file";
	}
	if (error) {
		_printerr();
	}
	stage++;
	return error;
}

// Creates an object of class p_type that is a Resource, and a script only
// when p_allow_script; r_message says why not.
static RES _create_resource(const String &p_type, bool p_allow_script, String &r_message) {
	// The checks below apply to the class actually made.
	const StringName type = VariantParser::instanced_class(p_type);
	if (!ClassDB::class_exists(type) || !ClassDB::can_instance(type)) {
		r_message = "Can't create sub resource of type: " + p_type;
		return RES();
	}
	// Checked by class before anything is made: no other object's
	// constructor runs on a file's say-so.
	if (!ClassDB::is_parent_class(type, "Resource")) {
		r_message = "Can't create sub resource of type, because not a resource: " + p_type;
		return RES();
	}
	if (!p_allow_script && VariantParser::names_script(type)) {
		r_message = "A file from outside the game makes a script: " + p_type;
		return RES();
	}
	Object *obj = ClassDB::instance(type);
	Resource *r = Object::cast_to<Resource>(obj);
	if (!r) {
		if (obj) {
			memdelete(obj);
		}
		r_message = "Can't create sub resource of type: " + p_type;
		return RES();
	}
	return RES(r);
}

Error ResourceInteractiveLoaderText::_poll_sub_resource() {
	if (!pending_tag.fields.has("type") || !pending_tag.fields.has("id")) {
		error = ERR_FILE_CORRUPT;
		parse_error_text = String("Missing '") + (pending_tag.fields.has("type") ? "id" : "type") + "' in sub-resource tag";
		_printerr();
		return error;
	}
	const String type = pending_tag.fields["type"];
	const int id = pending_tag.fields["id"];
	const String path = source_path + "::" + itos(id);

	RES res;
	if (!ResourceCache::has(path)) {
		res = _create_resource(type, trusted, parse_error_text);
		if (res.is_null()) {
			_printerr();
			error = ERR_FILE_CORRUPT;
			return error;
		}
		// Its path may be the game's name remapped to a file from outside.
		res->set_read_in_safe_mode(!trusted);
		loaded_resources.push_back(res);
	}
	stage++;

	while (true) {
		String assign;
		Variant value;
		error = VariantParser::parse_tag_assign_eof(&stream, line, parse_error_text, pending_tag, assign, value, &resource_parser);
		if (error) {
			if (error == ERR_FILE_EOF) {
				// The file ends before its main resource: a corrupt file,
				// not a finished load (which would hand out no resource
				// as a success).
				parse_error_text = "Premature end of file while parsing [sub_resource]";
				error = ERR_FILE_CORRUPT;
			}
			_printerr();
			return error;
		}
		if (assign.empty()) {
			// Cached only once whole, as the binary loader does: another
			// thread's load of this path answers from the cache without
			// waiting, and would be handed it with its later properties
			// unset, as a successful load. What comes after refers to it
			// by this path, and only from here on.
			if (res.is_valid()) {
				res->set_path(path);
			}
			return OK; // the next tag is pending
		}
		if (res.is_valid() && _may_set(assign)) {
			res->set(assign, value);
		}
	}
}

Error ResourceInteractiveLoaderText::_poll_main_resource() {
	if (is_scene_file) {
		parse_error_text = "found the 'resource' tag on a scene file!";
		_printerr();
		error = ERR_FILE_CORRUPT;
		return error;
	}
	resource = _create_resource(header_type, trusted, parse_error_text);
	if (resource.is_null()) {
		_printerr();
		error = ERR_FILE_CORRUPT;
		return error;
	}
	// Told before its properties: the path it gets may be none (read past
	// the cache) or the game's name remapped to a file from outside.
	resource->set_read_in_safe_mode(!trusted);
	stage++;
	while (true) {
		String assign;
		Variant value;
		error = VariantParser::parse_tag_assign_eof(&stream, line, parse_error_text, pending_tag, assign, value, &resource_parser);
		if (error == ERR_FILE_EOF) {
			if (!ResourceCache::has(resource_path)) {
				resource->set_path(resource_path);
			}
			resource->set_as_translation_remapped(translation_remapped);
			return error;
		}
		if (error) {
			_printerr();
			return error;
		}
		if (assign.empty()) {
			error = ERR_FILE_CORRUPT;
			parse_error_text = "Extra tag found when parsing main resource file";
			_printerr();
			return error;
		}
		if (_may_set(assign)) {
			resource->set(assign, value);
		}
	}
}

Error ResourceInteractiveLoaderText::_poll_node_section() {
	if (!is_scene_file) {
		parse_error_text = "found the 'node' tag on a resource file!";
		_printerr();
		error = ERR_FILE_CORRUPT;
		return error;
	}
	Ref<PackedScene> packed_scene = _parse_node_tag();
	if (packed_scene.is_null()) {
		return error;
	}
	return _finish_scene(packed_scene);
}

Error ResourceInteractiveLoaderText::_finish_scene(const Ref<PackedScene> &p_scene) {
	error = ERR_FILE_EOF;
	if (!ResourceCache::has(resource_path)) {
		p_scene->set_path(resource_path);
	}
	resource = p_scene;
	return error;
}

/* The node section */

Ref<PackedScene> ResourceInteractiveLoaderText::_parse_node_tag() {
	Ref<PackedScene> packed_scene;
	packed_scene.instance();
	packed_scene->get_state()->set_safe_mode(!trusted);
	while (true) {
		const Error err = _node_tag(packed_scene);
		if (err == ERR_FILE_EOF) {
			return packed_scene;
		}
		if (err) {
			error = err;
			return Ref<PackedScene>();
		}
	}
}

// Handles pending_tag and reads up to the next tag: OK with the next tag
// pending, ERR_FILE_EOF at the end of the file, another error (reported).
Error ResourceInteractiveLoaderText::_node_tag(Ref<PackedScene> &p_scene) {
	Ref<SceneState> state = p_scene->get_state();
	const Map<String, Variant> &fields = pending_tag.fields;

	if (pending_tag.name == "node") {
		int name = -1, parent = -1, owner = -1, type = SceneState::TYPE_FROM_INSTANCE, instance = -1, index = -1;
		if (fields.has("name")) {
			name = state->add_name(String(fields["name"]));
		}
		if (fields.has("parent")) {
			NodePath np = fields["parent"];
			if (np.get_name_count() > 0 && np.get_name(0) != StringName(".")) {
				Vector<StringName> names;
				names.push_back(".");
				for (int i = 0; i < np.get_name_count(); i++) {
					names.push_back(np.get_name(i));
				}
				// Only the "." goes in: the subnames and an absolute path's
				// root stay as the file gave them.
				np = NodePath(names, np.get_subnames(), np.is_absolute());
			}
			parent = state->add_node_path(np);
		}
		if (fields.has("type")) {
			type = state->add_name(String(fields["type"]));
		}
		if (fields.has("instance")) {
			instance = state->add_value(fields["instance"]);
			if (state->get_node_count() == 0 && parent == -1) {
				state->set_base_scene(instance);
				instance = -1;
			}
		}
		if (fields.has("instance_placeholder")) {
			const int path = state->add_value(String(fields["instance_placeholder"]));
			if (state->get_node_count() == 0) {
				parse_error_text = "Instance Placeholder can't be used for inheritance.";
				_printerr();
				return ERR_FILE_CORRUPT;
			}
			instance = path | SceneState::FLAG_PLACEHOLDER_INSTANCE;
		}
		if (fields.has("owner")) {
			const NodePath np = fields["owner"];
			owner = state->add_node_path(np);
		} else if (parent != -1 && !(type == SceneState::TYPE_FROM_INSTANCE && instance == -1)) {
			owner = 0; // the root
		}
		if (fields.has("index")) {
			index = fields["index"];
		}
		const int node = state->add_node(parent, owner, type, name, instance, index);
		if (fields.has("groups")) {
			const Array groups = fields["groups"];
			for (int i = 0; i < groups.size(); i++) {
				state->add_node_group(node, state->add_name(String(groups[i])));
			}
		}
		while (true) {
			String assign;
			Variant value;
			const Error err = VariantParser::parse_tag_assign_eof(&stream, line, parse_error_text, pending_tag, assign, value, &resource_parser);
			if (err == ERR_FILE_EOF) {
				return err;
			}
			if (err) {
				_printerr();
				return err;
			}
			if (assign.empty()) {
				return OK;
			}
			state->add_node_property(node, state->add_name(assign), state->add_value(value));
		}
	}

	if (pending_tag.name == "connection") {
		static const char *const required[] = { "from", "to", "signal", "method" };
		for (const char *f : required) {
			if (!fields.has(f)) {
				parse_error_text = String("missing '") + f + "' field from connection tag";
				_printerr();
				return ERR_FILE_CORRUPT;
			}
		}
		const NodePath from = fields["from"];
		const NodePath to = fields["to"];
		const int flags = fields.has("flags") ? int(fields["flags"]) : int(Object::CONNECT_PERSIST);
		const Array binds = fields.has("binds") ? Array(fields["binds"]) : Array();
		Vector<int> bind_ids;
		for (int i = 0; i < binds.size(); i++) {
			bind_ids.push_back(state->add_value(binds[i]));
		}
		state->add_connection(state->add_node_path(from.simplified()), state->add_node_path(to.simplified()), state->add_name(String(fields["signal"])), state->add_name(String(fields["method"])), flags, bind_ids);
	} else if (pending_tag.name == "editable") {
		if (!fields.has("path")) {
			parse_error_text = "missing 'path' field from editable tag";
			_printerr();
			return ERR_FILE_CORRUPT;
		}
		state->add_editable_instance(NodePath(fields["path"]).simplified());
	} else {
		_printerr();
		return ERR_FILE_CORRUPT;
	}
	const Error err = _next_tag();
	if (err && err != ERR_FILE_EOF) {
		_printerr();
	}
	return err;
}

/* The loader front */

Ref<ResourceInteractiveLoader> ResourceFormatLoaderText::load_interactive(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err = OK;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	ERR_FAIL_COND_V(err != OK, Ref<ResourceInteractiveLoader>());
	Ref<ResourceInteractiveLoaderText> ria;
	ria.instance();
	// The trust follows the bytes actually read, not the name they are
	// cached under; it is known before the first value is read. The loader
	// owns the file from here.
	ria->open_as(f, ResourceLoader::localize_path(p_original_path != "" ? p_original_path : p_path), !ResourceLoader::is_path_trusted(ResourceLoader::localize(p_path)));
	return ria;
}

void ResourceFormatLoaderText::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tscn");
	p_extensions->push_back("tres");
}

void ResourceFormatLoaderText::get_recognized_extensions_for_type(const String &p_type, List<String> *p_extensions) const {
	if (p_type == "") {
		get_recognized_extensions(p_extensions);
		return;
	}
	p_extensions->push_back(p_type == "PackedScene" ? "tscn" : "tres");
}
