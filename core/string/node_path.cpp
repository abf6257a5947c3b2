#include "core/string/node_path.h"

#include <atomic>
#include <mutex>

struct NodePath::Data {
	SafeRefCount refcount; // paths pointing here; 1 when made
	Vector<StringName> path; // node names, in order
	Vector<StringName> subpath; // subnames, in order
	StringName concatenated_subpath; // the subnames joined by ":", once concat_once has run
	std::once_flag concat_once; // fills concatenated_subpath once, whichever thread asks first
	bool absolute = false; // the text began with "/"
	bool has_slashes = false; // a "/" was seen in the names part (not read here)
	std::atomic<bool> hash_cache_valid{ false }; // hash_cache holds the current hash
	std::atomic<uint32_t> hash_cache{ 0 }; // valid only while the flag is set
};

// The names' texts with p_separator between consecutive ones.
static String _join(const Vector<StringName> &p_names, const char *p_separator) {
	String joined;
	const StringName *names = p_names.ptr();
	for (int i = 0; i < p_names.size(); i++) {
		if (i > 0) {
			joined += p_separator;
		}
		joined += String(names[i]);
	}
	return joined;
}

void NodePath::_update_hash_cache() const {
	uint32_t h = data->absolute ? 1 : 0;
	const int pc = data->path.size();
	const StringName *sn = data->path.ptr();
	for (int i = 0; i < pc; i++) {
		h = h ^ sn[i].hash();
	}
	const int spc = data->subpath.size();
	const StringName *ssn = data->subpath.ptr();
	for (int i = 0; i < spc; i++) {
		h = h ^ ssn[i].hash();
	}
	// Threads that race here store the same value; the flag is published after it.
	data->hash_cache.store(h, std::memory_order_relaxed);
	data->hash_cache_valid.store(true, std::memory_order_release);
}

uint32_t NodePath::hash() const {
	if (!data) {
		return 0;
	}
	if (!data->hash_cache_valid.load(std::memory_order_acquire)) {
		_update_hash_cache();
	}
	return data->hash_cache.load(std::memory_order_relaxed);
}

void NodePath::unref() {
	if (data && data->refcount.unref()) {
		memdelete(data);
	}
	data = nullptr;
}

NodePath::~NodePath() {
	unref();
}

bool NodePath::is_absolute() const {
	return data && data->absolute;
}

bool NodePath::is_empty() const {
	return !data;
}

int NodePath::get_name_count() const {
	return data ? data->path.size() : 0;
}

StringName NodePath::get_name(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	ERR_FAIL_INDEX_V(p_idx, data->path.size(), StringName());
	return data->path[p_idx];
}

int NodePath::get_subname_count() const {
	return data ? data->subpath.size() : 0;
}

StringName NodePath::get_subname(int p_idx) const {
	ERR_FAIL_COND_V(!data, StringName());
	ERR_FAIL_INDEX_V(p_idx, data->subpath.size(), StringName());
	return data->subpath[p_idx];
}

Vector<StringName> NodePath::get_subnames() const {
	if (data) {
		return data->subpath;
	}
	return Vector<StringName>();
}

StringName NodePath::get_concatenated_subnames() const {
	ERR_FAIL_COND_V(!data, StringName());

	if (data->subpath.empty()) {
		return StringName(); // nothing to cache
	}
	std::call_once(data->concat_once, [this] {
		data->concatenated_subpath = _join(data->subpath, ":");
	});
	return data->concatenated_subpath;
}

/* Text, equality, assignment */

NodePath::operator String() const {
	if (!data) {
		return String();
	}

	String ret;
	if (data->absolute) {
		ret = "/";
	}
	ret += _join(data->path, "/");

	for (int i = 0; i < data->subpath.size(); i++) {
		ret += ":";
		ret += String(data->subpath[i]);
	}

	return ret;
}

bool NodePath::operator==(const NodePath &p_path) const {
	if (data == p_path.data) {
		return true;
	}
	if (!data || !p_path.data) {
		return false;
	}
	if (data->absolute != p_path.data->absolute) {
		return false;
	}
	const int path_size = data->path.size();
	if (path_size != p_path.data->path.size()) {
		return false;
	}
	const int subpath_size = data->subpath.size();
	if (subpath_size != p_path.data->subpath.size()) {
		return false;
	}

	const StringName *l_path_ptr = data->path.ptr();
	const StringName *r_path_ptr = p_path.data->path.ptr();
	for (int i = 0; i < path_size; i++) {
		if (l_path_ptr[i] != r_path_ptr[i]) {
			return false;
		}
	}

	const StringName *l_subpath_ptr = data->subpath.ptr();
	const StringName *r_subpath_ptr = p_path.data->subpath.ptr();
	for (int i = 0; i < subpath_size; i++) {
		if (l_subpath_ptr[i] != r_subpath_ptr[i]) {
			return false;
		}
	}

	return true;
}

void NodePath::operator=(const NodePath &p_path) {
	if (this == &p_path) {
		return;
	}

	unref();

	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

NodePath::NodePath(const NodePath &p_path) {
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

/* Construction */

// p_len (>= 1) units of the path text as they are (a 0 unit stays inside).
static String _piece(const CharType *p_from, int p_len) {
	String piece;
	piece.copy_from_unchecked(p_from, p_len);
	return piece;
}

NodePath::NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute) {
	if (p_path.size() == 0 && p_subpath.size() == 0) {
		return;
	}

	data = memnew(Data);
	ERR_FAIL_NULL(data); // refused (reported): the path stays empty, not filled through null
	data->refcount.init();
	data->absolute = p_absolute;
	data->path = p_path;
	data->subpath = p_subpath;
	data->has_slashes = true;
}

NodePath::NodePath(const String &p_path) {
	if (p_path.length() == 0) {
		return;
	}

	const CharType *text = p_path.ptr();
	const int len = p_path.length();

	Vector<StringName> subpath;

	int names_end = len; // the names part runs up to the first ':'
	for (int i = 0; i < len; i++) {
		if (text[i] == ':') {
			names_end = i;
			break;
		}
	}

	if (names_end < len) {
		int from = names_end + 1;
		for (int i = from; i <= len; i++) {
			if (i == len || text[i] == ':') {
				if (i == from) {
					if (i == len) {
						break; // a trailing ':' is allowed
					}
					ERR_FAIL(); // an empty subname inside the text
				}
				subpath.push_back(StringName(_piece(&text[from], i - from)));
				from = i + 1;
			}
		}
	}

	const bool absolute = text[0] == '/';
	const int start = absolute ? 1 : 0;
	bool has_slashes = false;
	int slices = 0;
	bool in_name = false;
	for (int i = start; i < names_end; i++) {
		if (text[i] == '/') {
			has_slashes = true;
			in_name = false;
		} else if (!in_name) {
			in_name = true;
			slices++;
		}
	}

	if (slices == 0 && !absolute && subpath.size() == 0) {
		return;
	}

	// The names first: a list memory refuses (reported) leaves the path
	// empty rather than without its names.
	Vector<StringName> path;
	ERR_FAIL_COND(path.resize(slices) != OK);
	if (slices > 0) {
		StringName *names = path.ptrw();
		int slice = 0;
		int from = start;
		for (int i = start; i <= names_end; i++) {
			if (i == names_end || text[i] == '/') {
				if (i > from) {
					ERR_FAIL_INDEX(slice, slices);
					names[slice++] = StringName(_piece(&text[from], i - from));
				}
				from = i + 1;
			}
		}
	}

	data = memnew(Data);
	ERR_FAIL_NULL(data); // refused (reported): the path stays empty, not filled through null
	data->refcount.init();
	data->absolute = absolute;
	data->has_slashes = has_slashes;
	data->subpath = subpath;
	data->path = path;
}

/* Derived paths */

NodePath NodePath::rel_path_to(const NodePath &p_np) const {
	ERR_FAIL_COND_V(!is_absolute(), NodePath());
	ERR_FAIL_COND_V(!p_np.is_absolute(), NodePath());

	const int src_count = get_name_count();
	const int dst_count = p_np.get_name_count();
	const StringName *src = data->path.ptr();
	const StringName *dst = p_np.data->path.ptr();

	int common = 0;
	while (common < src_count && common < dst_count && src[common] == dst[common]) {
		common++;
	}

	Vector<StringName> relpath;
	const StringName up("..");
	for (int i = common; i < src_count; i++) {
		relpath.push_back(up);
	}
	for (int i = common; i < dst_count; i++) {
		relpath.push_back(dst[i]);
	}
	if (relpath.size() == 0) {
		relpath.push_back(".");
	}

	return NodePath(relpath, p_np.get_subnames(), false);
}

NodePath NodePath::get_as_property_path() const {
	if (!data || !data->path.size()) {
		return *this;
	}

	Vector<StringName> new_path;
	new_path.push_back(StringName(_join(data->path, "/")));
	const StringName *ssn = data->subpath.ptr();
	for (int i = 0; i < data->subpath.size(); i++) {
		new_path.push_back(ssn[i]);
	}

	return NodePath(Vector<StringName>(), new_path, false);
}

void NodePath::simplify() {
	if (!data) {
		return;
	}

	if (data->refcount.get() > 1) {
		// Other paths share the data: this one gets its own before any change.
		Data *own = memnew(Data);
		ERR_FAIL_NULL(own); // refused (reported): the shared data stays, not copied through null
		own->refcount.init();
		own->path = data->path;
		own->subpath = data->subpath;
		own->absolute = data->absolute;
		own->has_slashes = data->has_slashes;
		unref();
		data = own;
	}

	const StringName dot(".");
	const StringName dotdot("..");
	for (int i = 0; i < data->path.size(); i++) {
		if (data->path.size() == 1) {
			break;
		}
		if (data->path[i] == dot) {
			data->path.remove(i);
			i--;
		} else if (i > 0 && data->path[i] == dotdot && data->path[i - 1] != dot && data->path[i - 1] != dotdot) {
			// remove names i - 1 and i
			data->path.remove(i - 1);
			data->path.remove(i - 1);
			i -= 2;
			if (data->path.size() == 0) {
				data->path.push_back(dot);
				break;
			}
		}
	}
	data->hash_cache_valid.store(false, std::memory_order_release);
}

NodePath NodePath::simplified() const {
	NodePath np = *this;
	np.simplify();
	return np;
}
