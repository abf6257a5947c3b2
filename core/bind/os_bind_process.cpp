// _OS: processes, the environment, the command line, thread names, feature
// tags, memory counters, resource listings and native video, all forwarded
// to the platform object.

#include "core/bind/os_bind.h"

#include "core/base/thread.h"
#include "core/classes/image.h"
#include "core/object/class_db.h"
#include "core/object/resource.h"
#include "core/os/os.h"
#include "core/string/print_string.h"
#include "core/templates/map.h"
#include "core/templates/sort_array.h"

static OS *os() {
	return OS::get_singleton();
}

String _OS::get_executable_path() const {
	return os()->get_executable_path();
}

int _OS::execute(const String &p_path, const PoolVector<String> &p_arguments, bool p_blocking, Array p_output, bool p_read_stderr) {
	// Each argument reaches the program as one argument of its own: the
	// platform quotes every word it hands to the shell.
	List<String> args;
	for (int i = 0; i < p_arguments.size(); i++) {
		args.push_back(p_arguments[i]);
	}
	OS::ProcessID pid = -2;
	int exit_code = 0;
	String pipe;
	const Error err = os()->execute(p_path, args, p_blocking, &pid, &pipe, &exit_code, p_read_stderr);
	// The caller's array always ends up holding just the output.
	p_output.clear();
	p_output.push_back(pipe);
	if (err != OK) {
		return -1;
	}
	return p_blocking ? exit_code : (int)pid;
}

Error _OS::kill(int64_t p_pid) {
	return os()->kill(p_pid);
}

Error _OS::shell_open(const String &p_uri) {
	// The desktop's opener knows nothing of the engine's own roots.
	static const char *const engine_roots[] = { "res://", "user://" };
	for (const char *root : engine_roots) {
		if (p_uri.begins_with(root)) {
			WARN_PRINT(String("Attempting to open an URL with the \"") + root + "\" protocol. Use `ProjectSettings.globalize_path()` to convert a Quoven-specific path to a system path before opening it with `OS.shell_open()`.");
			break;
		}
	}
	return os()->shell_open(p_uri);
}

int _OS::get_process_id() const {
	return os()->get_process_id();
}

String _OS::get_environment(const String &p_var) const {
	return os()->get_environment(p_var);
}

bool _OS::has_environment(const String &p_var) const {
	return os()->has_environment(p_var);
}

PoolVector<String> _OS::get_cmdline_args() {
	const List<String> args = os()->get_cmdline_args();
	PoolVector<String> out;
	for (const List<String>::Element *E = args.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

Error _OS::set_thread_name(const String &p_name) {
	return Thread::set_name(p_name);
}

String _OS::get_unique_id() const {
	return os()->get_unique_id();
}

void _OS::dump_memory_to_file(const String &p_file) {
	os()->dump_memory_to_file(p_file.utf8().get_data());
}

void _OS::dump_resources_to_file(const String &p_file) {
	os()->dump_resources_to_file(p_file.utf8().get_data());
}

void _OS::print_resources_in_use(bool p_short) {
	os()->print_resources_in_use(p_short);
}

void _OS::print_all_resources(const String &p_to_file) {
	os()->print_all_resources(p_to_file);
}

namespace {

// One cached texture in the listing by size.
struct OsListedTexture {
	String path;
	ObjectID id = 0;
	Size2 size;
	int bytes = 0; // the base level in its format, without mipmaps

	// Larger first; equal sizes by instance id.
	bool operator<(const OsListedTexture &p_other) const {
		return bytes != p_other.bytes ? bytes > p_other.bytes : id < p_other.id;
	}
};
} // namespace
DECLARE_RELOCATABLE(OsListedTexture) // a String handle and plain values

void _OS::print_all_textures_by_size() {
	List<Ref<Resource>> cached;
	ResourceCache::get_cached_resources(&cached);
	Vector<OsListedTexture> textures;
	for (const List<Ref<Resource>>::Element *E = cached.front(); E; E = E->next()) {
		Resource *res = E->get().ptr();
		// Empty for a resource being freed on another thread.
		if (!res || !ClassDB::is_parent_class(res->get_class_name(), "ImageTexture")) {
			continue;
		}
		OsListedTexture use;
		use.path = res->get_path();
		use.id = res->get_instance_id();
		use.size = res->call("get_size");
		const int format = res->call("get_format");
		int mipmaps = 0;
		if (format >= 0 && format < Image::FORMAT_MAX) {
			use.bytes = Image::_get_dst_image_size(use.size.width, use.size.height, (Image::Format)format, mipmaps, 0);
		}
		textures.push_back(use);
	}
	SortArray<OsListedTexture> sorter;
	sorter.sort(textures.ptrw(), textures.size());

	uint64_t total = 0;
	for (int i = 0; i < textures.size(); i++) {
		const OsListedTexture &use = textures[i];
		total += use.bytes;
		print_line(use.path + " (" + itos(use.id) + ") " + itos(use.size.width) + "x" + itos(use.size.height) + ": " + String::humanize_size(use.bytes));
	}
	print_line("Total: " + String::humanize_size(total) + " in " + itos(textures.size()) + " textures");
}

void _OS::print_resources_by_type(const PoolVector<String> &p_types) {
	List<Ref<Resource>> cached;
	ResourceCache::get_cached_resources(&cached);
	Map<String, int> counts; // by each resource's own class
	for (const List<Ref<Resource>>::Element *E = cached.front(); E; E = E->next()) {
		if (E->get().is_null()) {
			continue; // being freed on another thread
		}
		const StringName cls = E->get()->get_class_name();
		for (int i = 0; i < p_types.size(); i++) {
			if (ClassDB::is_parent_class(cls, p_types[i])) {
				counts[cls]++;
				break;
			}
		}
	}
	for (const Map<String, int>::Element *E = counts.front(); E; E = E->next()) {
		print_line(E->key() + ": " + itos(E->value()));
	}
}

uint64_t _OS::get_static_memory_usage() const {
	return os()->get_static_memory_usage();
}

uint64_t _OS::get_static_memory_peak_usage() const {
	return os()->get_static_memory_peak_usage();
}

uint64_t _OS::get_dynamic_memory_usage() const {
	return os()->get_dynamic_memory_usage();
}

Error _OS::native_video_play(const String &p_path, float p_volume, const String &p_audio_track, const String &p_subtitle_track) {
	return os()->native_video_play(p_path, p_volume, p_audio_track, p_subtitle_track);
}

bool _OS::native_video_is_playing() {
	return os()->native_video_is_playing();
}

void _OS::native_video_pause() {
	os()->native_video_pause();
}

void _OS::native_video_unpause() {
	os()->native_video_unpause();
}

void _OS::native_video_stop() {
	os()->native_video_stop();
}
