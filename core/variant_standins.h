#ifndef QV_VARIANT_STANDINS_H
#define QV_VARIANT_STANDINS_H

// Temporary stand-ins for the types Variant is built on whose real headers
// are not in this tree yet: each section is the least of its type that
// Variant, Array and Dictionary use, with the same names and layout (one
// pointer for String, NodePath, Vector and PoolVector; plain float structs
// for the math types). A section goes away as soon as the real header
// arrives; code includes this file only through core/variant.h,
// core/array.h and core/dictionary.h.

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/typedefs.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

//////////////////// hash functions

static _FORCE_INLINE_ uint32_t hash_djb2_one_32(uint32_t p_in, uint32_t p_prev = 5381) {
	return ((p_prev << 5) + p_prev) + p_in;
}

static _FORCE_INLINE_ uint32_t hash_djb2_buffer(const uint8_t *p_buff, int p_len, uint32_t p_prev = 5381) {
	uint32_t hash = p_prev;
	for (int i = 0; i < p_len; i++) {
		hash = ((hash << 5) + hash) + p_buff[i];
	}
	return hash;
}

static _FORCE_INLINE_ uint32_t hash_one_uint64(const uint64_t p_int) {
	uint64_t v = p_int;
	v = (~v) + (v << 18);
	v = v ^ (v >> 31);
	v = v * 21;
	v = v ^ (v >> 11);
	v = v + (v << 6);
	v = v ^ (v >> 22);
	return (uint32_t)v;
}

static _FORCE_INLINE_ uint32_t hash_djb2_one_float(double p_in, uint32_t p_prev = 5381) {
	uint64_t bits;
	if (p_in == 0.0) {
		bits = 0;
	} else if (p_in != p_in) {
		bits = 0x7FF8000000000000ULL;
	} else {
		memcpy(&bits, &p_in, sizeof(bits));
	}
	return ((p_prev << 5) + p_prev) + hash_one_uint64(bits);
}

//////////////////// shared count

// Atomic count that refuses to rise from zero.
struct StandinRefCount {
	std::atomic<uint32_t> count{ 1 };
	bool ref() {
		uint32_t c = count.load(std::memory_order_relaxed);
		while (c != 0) {
			if (count.compare_exchange_weak(c, c + 1, std::memory_order_acq_rel)) {
				return true;
			}
		}
		return false;
	}
	bool unref() { return count.fetch_sub(1, std::memory_order_acq_rel) == 1; }
	uint32_t get() const { return count.load(); }
};

//////////////////// Vector

template <class T>
class Vector {
	struct Block {
		StandinRefCount rc;
		int size = 0;
		T *data = nullptr;
	};
	Block *_p = nullptr;

	void _unref() {
		if (_p && _p->rc.unref()) {
			delete[] _p->data;
			delete _p;
		}
		_p = nullptr;
	}
	void _copy_on_write() {
		if (!_p || _p->rc.get() == 1) {
			return;
		}
		Block *n = new Block;
		n->size = _p->size;
		n->data = new T[_p->size];
		for (int i = 0; i < _p->size; i++) {
			n->data[i] = _p->data[i];
		}
		_unref();
		_p = n;
	}

public:
	int size() const { return _p ? _p->size : 0; }
	bool empty() const { return _p == nullptr; }
	const T *ptr() const { return _p ? _p->data : nullptr; }
	T *ptrw() {
		_copy_on_write();
		return _p ? _p->data : nullptr;
	}
	const T &operator[](int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		return _p->data[p_index];
	}
	const T &get(int p_index) const { return (*this)[p_index]; }
	void set(int p_index, const T &p_value) {
		CRASH_BAD_INDEX(p_index, size());
		T copy = p_value;
		ptrw()[p_index] = copy;
	}
	Error resize(int p_size) {
		ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
		if (p_size == size()) {
			return OK;
		}
		if (p_size == 0) {
			_unref();
			return OK;
		}
		Block *n = new Block;
		n->size = p_size;
		n->data = new T[p_size];
		for (int i = 0; i < p_size && i < size(); i++) {
			n->data[i] = _p->data[i];
		}
		_unref();
		_p = n;
		return OK;
	}
	bool push_back(const T &p_value) {
		T copy = p_value;
		resize(size() + 1);
		_p->data[size() - 1] = copy;
		return false;
	}
	Error insert(int p_pos, const T &p_value) {
		ERR_FAIL_INDEX_V(p_pos, size() + 1, ERR_INVALID_PARAMETER);
		T copy = p_value;
		resize(size() + 1);
		T *w = ptrw();
		for (int i = size() - 1; i > p_pos; i--) {
			w[i] = w[i - 1];
		}
		w[p_pos] = copy;
		return OK;
	}
	void remove(int p_index) {
		ERR_FAIL_INDEX(p_index, size());
		T *w = ptrw();
		for (int i = p_index; i < size() - 1; i++) {
			w[i] = w[i + 1];
		}
		resize(size() - 1);
	}
	void clear() { resize(0); }
	void operator=(const Vector &p_from) {
		if (p_from._p == _p) {
			return;
		}
		_unref();
		if (p_from._p && p_from._p->rc.ref()) {
			_p = p_from._p;
		}
	}
	Vector() {}
	Vector(const Vector &p_from) { *this = p_from; }
	~Vector() { _unref(); }
};

//////////////////// String

class Array;

// Text of 32-bit code units behind one pointer to an immutable shared block.
class String {
	struct Block {
		StandinRefCount rc;
		int length;
		CharType data[1];
	};
	Block *_p = nullptr;

	static Block *_alloc(int p_len) {
		void *mem = Memory::alloc_static(sizeof(Block) + sizeof(CharType) * p_len);
		Block *b = new (mem) Block;
		b->length = p_len;
		b->data[p_len] = 0;
		return b;
	}
	void _unref() {
		if (_p && _p->rc.unref()) {
			_p->~Block();
			Memory::free_static(_p);
		}
		_p = nullptr;
	}

public:
	int length() const { return _p ? _p->length : 0; }
	bool empty() const { return length() == 0; }
	CharType operator[](int p_index) const { return _p->data[p_index]; }
	const CharType *ptr() const { return _p ? _p->data : nullptr; }

	void operator=(const String &p_from) {
		if (p_from._p == _p) {
			return;
		}
		_unref();
		if (p_from._p && p_from._p->rc.ref()) {
			_p = p_from._p;
		}
	}
	String() {}
	String(const String &p_from) { *this = p_from; }
	String(const char *p_str) {
		int len = p_str ? (int)strlen(p_str) : 0;
		if (len) {
			_p = _alloc(len);
			for (int i = 0; i < len; i++) {
				_p->data[i] = (CharType)(int32_t)(int8_t)p_str[i];
			}
		}
	}
	String(const CharType *p_str, int p_len) {
		if (p_len > 0) {
			_p = _alloc(p_len);
			memcpy(_p->data, p_str, sizeof(CharType) * p_len);
		}
	}
	~String() { _unref(); }

	String operator+(const String &p_other) const {
		if (p_other.empty()) {
			return *this;
		}
		if (empty()) {
			return p_other;
		}
		String r;
		r._p = _alloc(length() + p_other.length());
		memcpy(r._p->data, ptr(), sizeof(CharType) * length());
		memcpy(r._p->data + length(), p_other.ptr(), sizeof(CharType) * p_other.length());
		return r;
	}
	String &operator+=(const String &p_other) {
		*this = *this + p_other;
		return *this;
	}
	bool operator==(const String &p_other) const {
		if (length() != p_other.length()) {
			return false;
		}
		for (int i = 0; i < length(); i++) {
			if ((*this)[i] != p_other[i]) {
				return false;
			}
		}
		return true;
	}
	bool operator!=(const String &p_other) const { return !(*this == p_other); }
	bool operator==(const char *p_str) const { return *this == String(p_str); }
	bool operator!=(const char *p_str) const { return !(*this == p_str); }
	bool operator<(const String &p_other) const {
		int n = MIN(length(), p_other.length());
		for (int i = 0; i < n; i++) {
			if ((*this)[i] != p_other[i]) {
				return (*this)[i] < p_other[i];
			}
		}
		return length() < p_other.length();
	}
	bool operator<=(const String &p_other) const { return !(p_other < *this); }

	uint32_t hash() const {
		uint32_t h = 5381;
		for (int i = 0; i < length(); i++) {
			h = ((h << 5) + h) + (*this)[i];
		}
		return h;
	}
	int find(const String &p_what, int p_from = 0) const {
		if (p_what.empty() || empty() || p_from < 0) {
			return -1;
		}
		for (int i = p_from; i + p_what.length() <= length(); i++) {
			bool ok = true;
			for (int j = 0; j < p_what.length(); j++) {
				if ((*this)[i + j] != p_what[j]) {
					ok = false;
					break;
				}
			}
			if (ok) {
				return i;
			}
		}
		return -1;
	}
	String substr(int p_from, int p_count) const {
		if (p_from < 0 || p_from >= length() || p_count <= 0) {
			return String();
		}
		if (p_from + p_count > length()) {
			p_count = length() - p_from;
		}
		return String(ptr() + p_from, p_count);
	}

	// printf-style formatting with the values of p_values (%s, %d and %% only
	// in this stand-in); on failure the reason, with *r_error set.
	String sprintf(const Array &p_values, bool *r_error) const;

	static String num(double p_num) {
		char buf[256];
		snprintf(buf, sizeof(buf), "%lf", p_num);
		buf[255] = 0;
		if (strchr(buf, '.')) {
			int l = (int)strlen(buf);
			while (l > 0 && buf[l - 1] == '0') {
				buf[--l] = 0;
			}
			if (l > 0 && buf[l - 1] == '.') {
				buf[--l] = 0;
			}
		}
		return String(buf);
	}
	int64_t to_int64() const {
		int64_t v = 0;
		int sign = 1;
		for (int i = 0; i < length(); i++) {
			CharType c = (*this)[i];
			if (c >= '0' && c <= '9') {
				v = v * 10 + (c - '0');
			} else if (c == '-' && v == 0) {
				sign = -sign;
			} else if (c == '.') {
				break;
			}
		}
		return v * sign;
	}
	int to_int() const {
		int64_t v = to_int64();
		return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : (int)v);
	}
	double to_double() const {
		char buf[128];
		int n = MIN(length(), 127);
		for (int i = 0; i < n; i++) {
			buf[i] = (char)(*this)[i];
		}
		buf[n] = 0;
		return atof(buf);
	}
};

inline String operator+(const char *p_a, const String &p_b) {
	return String(p_a) + p_b;
}

inline String itos(int64_t p_val) {
	char buf[32];
	snprintf(buf, sizeof(buf), "%lld", (long long)p_val);
	return String(buf);
}

//////////////////// StringName

// Not interned here: equality by text is enough for what Variant asks of it.
class StringName {
	String name;

public:
	StringName() {}
	StringName(const String &p_name) :
			name(p_name) {}
	StringName(const char *p_name) :
			name(p_name) {}
	operator String() const { return name; }
	bool operator==(const StringName &p_other) const { return name == p_other.name; }
	bool operator!=(const StringName &p_other) const { return name != p_other.name; }
	uint32_t hash() const { return name.empty() ? 0 : name.hash(); }
};

//////////////////// NodePath

class NodePath {
	struct Data {
		StandinRefCount rc;
		Vector<StringName> path;
		Vector<StringName> subpath;
		bool absolute = false;
	};
	Data *data = nullptr;

	void _unref() {
		if (data && data->rc.unref()) {
			delete data;
		}
		data = nullptr;
	}

public:
	bool is_empty() const { return data == nullptr; }
	bool is_absolute() const { return data && data->absolute; }
	int get_name_count() const { return data ? data->path.size() : 0; }
	StringName get_name(int p_idx) const { return data->path[p_idx]; }
	int get_subname_count() const { return data ? data->subpath.size() : 0; }

	operator String() const {
		if (!data) {
			return String();
		}
		String ret = data->absolute ? String("/") : String();
		for (int i = 0; i < data->path.size(); i++) {
			if (i > 0) {
				ret += "/";
			}
			ret += String(data->path[i]);
		}
		for (int i = 0; i < data->subpath.size(); i++) {
			ret += ":";
			ret += String(data->subpath[i]);
		}
		return ret;
	}
	uint32_t hash() const { return data ? String(*this).hash() : 0; }
	bool operator==(const NodePath &p_other) const {
		if (data == p_other.data) {
			return true;
		}
		if (!data || !p_other.data) {
			return false;
		}
		return String(*this) == String(p_other) && data->absolute == p_other.data->absolute;
	}
	bool operator!=(const NodePath &p_other) const { return !(*this == p_other); }
	void operator=(const NodePath &p_from) {
		if (p_from.data == data) {
			return;
		}
		_unref();
		if (p_from.data && p_from.data->rc.ref()) {
			data = p_from.data;
		}
	}
	NodePath() {}
	NodePath(const NodePath &p_from) { *this = p_from; }
	NodePath(const String &p_path) {
		if (p_path.empty()) {
			return;
		}
		data = new Data;
		int from = 0;
		if (p_path[0] == '/') {
			data->absolute = true;
			from = 1;
		}
		bool sub = false;
		String cur;
		for (int i = from; i <= p_path.length(); i++) {
			CharType c = i < p_path.length() ? p_path[i] : 0;
			if (c == 0 || c == '/' || c == ':') {
				if (!cur.empty()) {
					(sub ? data->subpath : data->path).push_back(StringName(cur));
				}
				cur = String();
				if (c == ':') {
					sub = true;
				}
			} else {
				CharType cc = c;
				cur += String(&cc, 1);
			}
		}
	}
	~NodePath() { _unref(); }
};

//////////////////// PoolVector

// Pooled copy-on-write array: one pointer to an allocation record.
template <class T>
class PoolVector {
	struct Alloc {
		StandinRefCount rc;
		int size = 0;
		T *mem = nullptr;
	};
	Alloc *alloc = nullptr;

	void _unreference() {
		if (alloc && alloc->rc.unref()) {
			delete[] alloc->mem;
			delete alloc;
		}
		alloc = nullptr;
	}
	void _copy_on_write() {
		if (!alloc || alloc->rc.get() == 1) {
			return;
		}
		Alloc *n = new Alloc;
		n->size = alloc->size;
		n->mem = new T[n->size];
		for (int i = 0; i < n->size; i++) {
			n->mem[i] = alloc->mem[i];
		}
		_unreference();
		alloc = n;
	}

public:
	class Read {
		friend class PoolVector;
		const T *mem = nullptr;

	public:
		const T &operator[](int p_index) const { return mem[p_index]; }
		const T *ptr() const { return mem; }
	};
	class Write {
		friend class PoolVector;
		T *mem = nullptr;

	public:
		T &operator[](int p_index) const { return mem[p_index]; }
		T *ptr() const { return mem; }
	};

	Read read() const {
		Read r;
		r.mem = alloc ? alloc->mem : nullptr;
		return r;
	}
	Write write() {
		_copy_on_write();
		Write w;
		w.mem = alloc ? alloc->mem : nullptr;
		return w;
	}
	int size() const { return alloc ? alloc->size : 0; }
	bool empty() const { return size() == 0; }
	T operator[](int p_index) const {
		CRASH_BAD_INDEX(p_index, size());
		return alloc->mem[p_index];
	}
	T get(int p_index) const { return (*this)[p_index]; }
	void set(int p_index, const T &p_val) {
		ERR_FAIL_INDEX(p_index, size());
		write()[p_index] = p_val;
	}
	Error resize(int p_size) {
		ERR_FAIL_COND_V(p_size < 0, ERR_INVALID_PARAMETER);
		if (p_size == size()) {
			return OK;
		}
		if (p_size == 0) {
			_unreference();
			return OK;
		}
		Alloc *n = new Alloc;
		n->size = p_size;
		n->mem = new T[p_size];
		for (int i = 0; i < p_size && i < size(); i++) {
			n->mem[i] = alloc->mem[i];
		}
		_unreference();
		alloc = n;
		return OK;
	}
	void push_back(const T &p_val) {
		T copy = p_val;
		resize(size() + 1);
		alloc->mem[size() - 1] = copy;
	}
	void append(const T &p_val) { push_back(p_val); }
	void append_array(const PoolVector<T> &p_arr) {
		PoolVector<T> other = p_arr;
		int base = size();
		resize(base + other.size());
		Write w = write();
		for (int i = 0; i < other.size(); i++) {
			w[base + i] = other[i];
		}
	}
	void operator=(const PoolVector &p_from) {
		if (p_from.alloc == alloc) {
			return;
		}
		_unreference();
		if (p_from.alloc && p_from.alloc->rc.ref()) {
			alloc = p_from.alloc;
		}
	}
	bool shares_with(const PoolVector &p_other) const { return alloc == p_other.alloc; }
	PoolVector() {}
	PoolVector(const PoolVector &p_from) { *this = p_from; }
	~PoolVector() { _unreference(); }
};

//////////////////// math value types

struct Vector2 {
	real_t x = 0, y = 0;
	Vector2() {}
	Vector2(real_t p_x, real_t p_y) :
			x(p_x), y(p_y) {}
	bool operator==(const Vector2 &p_v) const { return x == p_v.x && y == p_v.y; }
	bool operator!=(const Vector2 &p_v) const { return !(*this == p_v); }
	Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	Vector2 operator*(const Vector2 &p_v) const { return Vector2(x * p_v.x, y * p_v.y); }
	Vector2 operator/(const Vector2 &p_v) const { return Vector2(x / p_v.x, y / p_v.y); }
	Vector2 operator*(real_t p_s) const { return Vector2(x * p_s, y * p_s); }
	Vector2 operator/(real_t p_s) const { return Vector2(x / p_s, y / p_s); }
	Vector2 operator-() const { return Vector2(-x, -y); }
	operator String() const { return String::num(x) + ", " + String::num(y); }
};
inline Vector2 operator*(real_t p_s, const Vector2 &p_v) {
	return p_v * p_s;
}

struct Rect2 {
	Vector2 position, size;
	Rect2() {}
	Rect2(real_t p_x, real_t p_y, real_t p_w, real_t p_h) :
			position(p_x, p_y), size(p_w, p_h) {}
	bool operator==(const Rect2 &p_r) const { return position == p_r.position && size == p_r.size; }
	bool operator!=(const Rect2 &p_r) const { return !(*this == p_r); }
};

struct Vector3 {
	real_t x = 0, y = 0, z = 0;
	Vector3() {}
	Vector3(real_t p_x, real_t p_y, real_t p_z) :
			x(p_x), y(p_y), z(p_z) {}
	real_t &operator[](int p_axis) { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }
	const real_t &operator[](int p_axis) const { return p_axis == 0 ? x : (p_axis == 1 ? y : z); }
	bool operator==(const Vector3 &p_v) const { return x == p_v.x && y == p_v.y && z == p_v.z; }
	bool operator!=(const Vector3 &p_v) const { return !(*this == p_v); }
	Vector3 operator+(const Vector3 &p_v) const { return Vector3(x + p_v.x, y + p_v.y, z + p_v.z); }
	Vector3 operator-(const Vector3 &p_v) const { return Vector3(x - p_v.x, y - p_v.y, z - p_v.z); }
	Vector3 operator*(const Vector3 &p_v) const { return Vector3(x * p_v.x, y * p_v.y, z * p_v.z); }
	Vector3 operator/(const Vector3 &p_v) const { return Vector3(x / p_v.x, y / p_v.y, z / p_v.z); }
	Vector3 operator*(real_t p_s) const { return Vector3(x * p_s, y * p_s, z * p_s); }
	Vector3 operator/(real_t p_s) const { return Vector3(x / p_s, y / p_s, z / p_s); }
	Vector3 operator-() const { return Vector3(-x, -y, -z); }
	real_t dot(const Vector3 &p_v) const { return x * p_v.x + y * p_v.y + z * p_v.z; }
	Vector3 cross(const Vector3 &p_v) const { return Vector3(y * p_v.z - z * p_v.y, z * p_v.x - x * p_v.z, x * p_v.y - y * p_v.x); }
	operator String() const { return String::num(x) + ", " + String::num(y) + ", " + String::num(z); }
};
inline Vector3 operator*(real_t p_s, const Vector3 &p_v) {
	return p_v * p_s;
}

struct Transform2D {
	Vector2 elements[3] = { Vector2(1, 0), Vector2(0, 1), Vector2() };
	Transform2D() {}
	Transform2D(real_t xx, real_t xy, real_t yx, real_t yy, real_t ox, real_t oy) {
		elements[0] = Vector2(xx, xy);
		elements[1] = Vector2(yx, yy);
		elements[2] = Vector2(ox, oy);
	}
	bool operator==(const Transform2D &p_t) const { return elements[0] == p_t.elements[0] && elements[1] == p_t.elements[1] && elements[2] == p_t.elements[2]; }
	bool operator!=(const Transform2D &p_t) const { return !(*this == p_t); }
	Vector2 basis_xform(const Vector2 &p_v) const { return elements[0] * p_v.x + elements[1] * p_v.y; }
	Vector2 xform(const Vector2 &p_v) const { return basis_xform(p_v) + elements[2]; }
	void operator*=(const Transform2D &p_t) {
		elements[2] = xform(p_t.elements[2]);
		Vector2 x0 = basis_xform(p_t.elements[0]);
		Vector2 x1 = basis_xform(p_t.elements[1]);
		elements[0] = x0;
		elements[1] = x1;
	}
	Transform2D operator*(const Transform2D &p_t) const {
		Transform2D r = *this;
		r *= p_t;
		return r;
	}
};

struct Plane {
	Vector3 normal;
	real_t d = 0;
	Plane() {}
	Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c), d(p_d) {}
	bool operator==(const Plane &p_p) const { return normal == p_p.normal && d == p_p.d; }
	bool operator!=(const Plane &p_p) const { return !(*this == p_p); }
	Plane operator-() const { return Plane(-normal.x, -normal.y, -normal.z, -d); }
	operator String() const { return String(normal) + ", " + String::num(d); }
};

struct Quat {
	real_t x = 0, y = 0, z = 0, w = 1;
	Quat() {}
	Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	bool operator==(const Quat &p_q) const { return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w; }
	bool operator!=(const Quat &p_q) const { return !(*this == p_q); }
	Quat operator+(const Quat &p_q) const { return Quat(x + p_q.x, y + p_q.y, z + p_q.z, w + p_q.w); }
	Quat operator-(const Quat &p_q) const { return Quat(x - p_q.x, y - p_q.y, z - p_q.z, w - p_q.w); }
	Quat operator*(real_t p_s) const { return Quat(x * p_s, y * p_s, z * p_s, w * p_s); }
	Quat operator/(real_t p_s) const { return *this * (1.0f / p_s); }
	Quat operator-() const { return Quat(-x, -y, -z, -w); }
	Quat operator*(const Quat &q) const {
		return Quat(w * q.x + x * q.w + y * q.z - z * q.y,
				w * q.y + y * q.w + z * q.x - x * q.z,
				w * q.z + z * q.w + x * q.y - y * q.x,
				w * q.w - x * q.x - y * q.y - z * q.z);
	}
	Vector3 xform(const Vector3 &v) const {
		Vector3 u(x, y, z);
		Vector3 uv = u.cross(v);
		return v + ((uv * w) + u.cross(uv)) * ((real_t)2);
	}
};

struct AABB {
	Vector3 position, size;
	AABB() {}
	AABB(const Vector3 &p_pos, const Vector3 &p_size) :
			position(p_pos), size(p_size) {}
	bool operator==(const AABB &p_a) const { return position == p_a.position && size == p_a.size; }
	bool operator!=(const AABB &p_a) const { return !(*this == p_a); }
};

struct Basis {
	Vector3 elements[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	Basis() {}
	Basis(real_t xx, real_t xy, real_t xz, real_t yx, real_t yy, real_t yz, real_t zx, real_t zy, real_t zz) {
		elements[0] = Vector3(xx, xy, xz);
		elements[1] = Vector3(yx, yy, yz);
		elements[2] = Vector3(zx, zy, zz);
	}
	const Vector3 &operator[](int p_row) const { return elements[p_row]; }
	Vector3 &operator[](int p_row) { return elements[p_row]; }
	bool operator==(const Basis &p_b) const { return elements[0] == p_b.elements[0] && elements[1] == p_b.elements[1] && elements[2] == p_b.elements[2]; }
	bool operator!=(const Basis &p_b) const { return !(*this == p_b); }
	Vector3 xform(const Vector3 &p_v) const { return Vector3(elements[0].dot(p_v), elements[1].dot(p_v), elements[2].dot(p_v)); }
	real_t tdotx(const Vector3 &v) const { return elements[0][0] * v[0] + elements[1][0] * v[1] + elements[2][0] * v[2]; }
	real_t tdoty(const Vector3 &v) const { return elements[0][1] * v[0] + elements[1][1] * v[1] + elements[2][1] * v[2]; }
	real_t tdotz(const Vector3 &v) const { return elements[0][2] * v[0] + elements[1][2] * v[1] + elements[2][2] * v[2]; }
	Basis operator*(const Basis &p_m) const {
		return Basis(p_m.tdotx(elements[0]), p_m.tdoty(elements[0]), p_m.tdotz(elements[0]),
				p_m.tdotx(elements[1]), p_m.tdoty(elements[1]), p_m.tdotz(elements[1]),
				p_m.tdotx(elements[2]), p_m.tdoty(elements[2]), p_m.tdotz(elements[2]));
	}
};

struct Transform {
	Basis basis;
	Vector3 origin;
	Transform() {}
	Transform(const Basis &p_basis, const Vector3 &p_origin) :
			basis(p_basis), origin(p_origin) {}
	bool operator==(const Transform &p_t) const { return basis == p_t.basis && origin == p_t.origin; }
	bool operator!=(const Transform &p_t) const { return !(*this == p_t); }
	Vector3 xform(const Vector3 &p_v) const { return basis.xform(p_v) + origin; }
	void operator*=(const Transform &p_t) {
		origin = xform(p_t.origin);
		basis = basis * p_t.basis;
	}
	Transform operator*(const Transform &p_t) const {
		Transform r = *this;
		r *= p_t;
		return r;
	}
};

struct Color {
	float r = 0, g = 0, b = 0, a = 1;
	Color() {}
	Color(float p_r, float p_g, float p_b, float p_a = 1) :
			r(p_r), g(p_g), b(p_b), a(p_a) {}
	bool operator==(const Color &p_c) const { return r == p_c.r && g == p_c.g && b == p_c.b && a == p_c.a; }
	bool operator!=(const Color &p_c) const { return !(*this == p_c); }
	Color operator+(const Color &p_c) const { return Color(r + p_c.r, g + p_c.g, b + p_c.b, a + p_c.a); }
	Color operator-(const Color &p_c) const { return Color(r - p_c.r, g - p_c.g, b - p_c.b, a - p_c.a); }
	Color operator*(const Color &p_c) const { return Color(r * p_c.r, g * p_c.g, b * p_c.b, a * p_c.a); }
	Color operator/(const Color &p_c) const { return Color(r / p_c.r, g / p_c.g, b / p_c.b, a / p_c.a); }
	Color operator*(real_t p_s) const { return Color(r * p_s, g * p_s, b * p_s, a * p_s); }
	Color operator/(real_t p_s) const { return Color(r / p_s, g / p_s, b / p_s, a / p_s); }
	Color operator-() const { return Color(1 - r, 1 - g, 1 - b, 1 - a); }
};

#endif // QV_VARIANT_STANDINS_H
