#include "core/io/marshalls.h"

#include "core/object/class_db.h"
#include "core/object/resource.h"
#include "core/variant/variant_types.h"

#include <climits>

void EncodedObjectAsID::_bind_methods() {
	ClassDB::bind_method("set_object_id", &EncodedObjectAsID::set_object_id);
	ClassDB::bind_method("get_object_id", &EncodedObjectAsID::get_object_id);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "object_id"), "set_object_id", "get_object_id");
}

// The checks of the helpers below belong to the two entry points: their
// reports name the entry point, as a caller reading the log expects.
#define REPORT_FAIL_COND_V(m_function, m_cond, m_retval)                                                                       \
	do {                                                                                                                      \
		if (unlikely(m_cond)) {                                                                                               \
			_err_print_error(m_function, __FILE__, __LINE__, "Condition \"" QV_STR(m_cond) "\" is true. Returned: " QV_STR(m_retval)); \
			return m_retval;                                                                                                  \
		}                                                                                                                     \
	} while (0)
#define DECODE_FAIL_COND_V(m_cond, m_retval) REPORT_FAIL_COND_V("decode_variant", m_cond, m_retval)
#define ENCODE_FAIL_COND_V(m_cond, m_retval) REPORT_FAIL_COND_V("encode_variant", m_cond, m_retval)

namespace {

// Floats in the payload of each math type, indexed by type number (0: not a math type).
const int MATH_FLOATS[Variant::VARIANT_MAX] = {
	0, 0, 0, 0, 0, // NIL .. STRING
	2, 4, 3, 6, 4, 4, 6, 9, 12, 4, // VECTOR2 .. COLOR
};

// The decoder's report for a math payload shorter than its type needs.
const char *const MATH_SHORT_TEXT[13] = {
	nullptr, nullptr,
	"Condition \"len < 4 * 2\" is true. Returned: ERR_INVALID_DATA",
	"Condition \"len < 4 * 3\" is true. Returned: ERR_INVALID_DATA",
	"Condition \"len < 4 * 4\" is true. Returned: ERR_INVALID_DATA",
	nullptr,
	"Condition \"len < 4 * 6\" is true. Returned: ERR_INVALID_DATA",
	nullptr, nullptr,
	"Condition \"len < 4 * 9\" is true. Returned: ERR_INVALID_DATA",
	nullptr, nullptr,
	"Condition \"len < 4 * 12\" is true. Returned: ERR_INVALID_DATA",
};

// The fields of a math value in payload order.
int math_to_floats(const Variant &p_v, float r_f[12]) {
	switch (p_v.get_type()) {
		case Variant::VECTOR2: {
			Vector2 v = p_v;
			r_f[0] = v.x;
			r_f[1] = v.y;
		} break;
		case Variant::RECT2: {
			Rect2 r = p_v;
			float f[4] = { r.position.x, r.position.y, r.size.x, r.size.y };
			memcpy(r_f, f, sizeof(f));
		} break;
		case Variant::VECTOR3: {
			Vector3 v = p_v;
			float f[3] = { v.x, v.y, v.z };
			memcpy(r_f, f, sizeof(f));
		} break;
		case Variant::TRANSFORM2D: {
			Transform2D t = p_v;
			for (int i = 0; i < 3; i++) {
				r_f[i * 2] = t.elements[i].x;
				r_f[i * 2 + 1] = t.elements[i].y;
			}
		} break;
		case Variant::PLANE: {
			Plane p = p_v;
			float f[4] = { p.normal.x, p.normal.y, p.normal.z, p.d };
			memcpy(r_f, f, sizeof(f));
		} break;
		case Variant::QUAT: {
			Quat q = p_v;
			float f[4] = { q.x, q.y, q.z, q.w };
			memcpy(r_f, f, sizeof(f));
		} break;
		case Variant::AABB: {
			::AABB a = p_v;
			float f[6] = { a.position.x, a.position.y, a.position.z, a.size.x, a.size.y, a.size.z };
			memcpy(r_f, f, sizeof(f));
		} break;
		case Variant::BASIS:
		case Variant::TRANSFORM: {
			Transform t = p_v.get_type() == Variant::BASIS ? Transform(Basis(p_v), Vector3()) : Transform(p_v);
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					r_f[i * 3 + j] = t.basis.elements[i][j];
				}
			}
			r_f[9] = t.origin.x;
			r_f[10] = t.origin.y;
			r_f[11] = t.origin.z;
		} break;
		case Variant::COLOR: {
			Color c = p_v;
			float f[4] = { c.r, c.g, c.b, c.a };
			memcpy(r_f, f, sizeof(f));
		} break;
		default:
			return 0;
	}
	return MATH_FLOATS[p_v.get_type()];
}

Variant math_from_floats(int p_type, const float *f) {
	switch (p_type) {
		case Variant::VECTOR2:
			return Vector2(f[0], f[1]);
		case Variant::RECT2:
			return Rect2(f[0], f[1], f[2], f[3]);
		case Variant::VECTOR3:
			return Vector3(f[0], f[1], f[2]);
		case Variant::TRANSFORM2D: {
			Transform2D t;
			for (int i = 0; i < 3; i++) {
				t.elements[i] = Vector2(f[i * 2], f[i * 2 + 1]);
			}
			return t;
		}
		case Variant::PLANE:
			return Plane(f[0], f[1], f[2], f[3]);
		case Variant::QUAT:
			return Quat(f[0], f[1], f[2], f[3]);
		case Variant::AABB:
			return ::AABB(Vector3(f[0], f[1], f[2]), Vector3(f[3], f[4], f[5]));
		case Variant::BASIS:
		case Variant::TRANSFORM: {
			Transform t;
			for (int i = 0; i < 3; i++) {
				for (int j = 0; j < 3; j++) {
					t.basis.elements[i][j] = f[i * 3 + j];
				}
			}
			if (p_type == Variant::BASIS) {
				return t.basis;
			}
			t.origin = Vector3(f[9], f[10], f[11]);
			return t;
		}
		default:
			return Color(f[0], f[1], f[2], f[3]);
	}
}

/* Encoder */

// Adds p_bytes to the running length; false when the total would leave the int range.
bool grow(int &r_len, int64_t p_bytes) {
	if (p_bytes < 0 || p_bytes > (int64_t)INT_MAX - 4 - r_len) {
		return false;
	}
	r_len += (int)p_bytes;
	return true;
}

// Where the writing pass puts the bytes: at is null while only measuring,
// end bounds the buffer the caller gave. A value that grew since it was
// measured (a getter returning more on each call) would run past end: its
// first write that does not fit marks the sink and ends the writing, the
// rest of the pass only measuring.
struct Sink {
	uint8_t *at;
	uint8_t *end;
	bool overrun;
};

// The place for the next p_count bytes, stepping past them; null while
// measuring or once they do not fit.
uint8_t *take(Sink &buf, int64_t p_count) {
	if (!buf.at) {
		return nullptr;
	}
	if (p_count > buf.end - buf.at) {
		buf.at = nullptr;
		buf.overrun = true;
		return nullptr;
	}
	uint8_t *at = buf.at;
	buf.at += p_count;
	return at;
}

void put_u32(Sink &buf, uint32_t p_value) {
	if (uint8_t *at = take(buf, 4)) {
		encode_uint32(p_value, at);
	}
}

void put_u64(Sink &buf, uint64_t p_value) {
	if (uint8_t *at = take(buf, 8)) {
		encode_uint64(p_value, at);
	}
}

void put_float(Sink &buf, float p_value) {
	if (uint8_t *at = take(buf, 4)) {
		encode_float(p_value, at);
	}
}

void put_bytes(Sink &buf, const void *p_src, int p_count) {
	if (uint8_t *at = take(buf, p_count)) {
		memcpy(at, p_src, p_count);
	}
}

// Zero bytes until the running length is a multiple of 4.
void pad_to_4(Sink &buf, int &r_len) {
	const int pad = (4 - r_len % 4) % 4;
	r_len += pad;
	if (uint8_t *at = take(buf, pad)) {
		memset(at, 0, pad);
	}
}

} // namespace

// The string form: UTF-8 byte count, the bytes, zero padding by the running
// length. False when the allocator refuses the bytes (the conversion
// reported it), where the empty text stood in for the string.
static bool _encode_string(const String &p_string, Sink &buf, int &r_len) {
	CharString utf8;
	if (!p_string.utf8_to(utf8)) {
		return false;
	}
	int n = utf8.length();
	if (!grow(r_len, 4 + (int64_t)n)) {
		return false;
	}
	put_u32(buf, n);
	put_bytes(buf, utf8.get_data(), n);
	pad_to_4(buf, r_len);
	return true;
}

static Error _encode_nested(const Variant &p_value, Sink &buf, int &r_len, bool p_full_objects, int p_depth);

namespace {

Error encode_object(const Variant &p_variant, Sink &buf, int &r_len, bool p_full_objects, int p_depth) {
	if (!p_full_objects) {
		if (buf.at) {
			ObjectID id = p_variant.get_object_instance_id();
			put_u64(buf, id && ObjectDB::get_instance(id) ? id : 0);
		}
		r_len += 8;
		return OK;
	}
	Object *obj = p_variant;
	if (!obj || p_variant.is_invalid_object()) {
		put_u32(buf, 0);
		r_len += 4;
		return OK;
	}
	ENCODE_FAIL_COND_V(!_encode_string(obj->get_class(), buf, r_len), ERR_OUT_OF_MEMORY);

	List<PropertyInfo> props;
	obj->get_property_list(&props);
	uint32_t stored = 0;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		stored += (E->get().usage & PROPERTY_USAGE_STORAGE) ? 1 : 0;
	}
	put_u32(buf, stored);
	r_len += 4;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		ENCODE_FAIL_COND_V(!_encode_string(E->get().name, buf, r_len), ERR_OUT_OF_MEMORY);
		// Nested objects always travel whole inside a whole object.
		Error err = _encode_nested(obj->get(E->get().name), buf, r_len, true, p_depth + 1);
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

Error encode_dictionary(const Dictionary &d, Sink &buf, int &r_len, bool p_full_objects, int p_depth) {
	put_u32(buf, (uint32_t)d.size());
	r_len += 4;
	List<Variant> keys;
	d.get_key_list(&keys);
	// A list the allocator cut short (reported) would write fewer entries than the count says.
	ENCODE_FAIL_COND_V(keys.size() != d.size(), ERR_OUT_OF_MEMORY);
	for (const List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		const Variant *value = d.getptr(E->get());
		// A container key changed in place no longer hashes to its slot.
		Variant key = value ? E->get() : Variant("[Deleted Object]");
		Error err = _encode_nested(key, buf, r_len, p_full_objects, p_depth + 1);
		if (err == OK) {
			err = _encode_nested(value ? *value : Variant(), buf, r_len, p_full_objects, p_depth + 1);
		}
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

Error encode_array(const Array &a, Sink &buf, int &r_len, bool p_full_objects, int p_depth) {
	put_u32(buf, (uint32_t)a.size());
	r_len += 4;
	for (int i = 0; i < a.size(); i++) {
		Error err = _encode_nested(a[i], buf, r_len, p_full_objects, p_depth + 1);
		if (err != OK) {
			return err;
		}
	}
	return OK;
}

// Pooled arrays of 32-bit fields: ints, reals and the float vectors and colours.
template <class T>
bool encode_pool_fields(const PoolVector<T> &p_array, int p_fields, Sink &buf, int &r_len) {
	int count = p_array.size();
	if (!grow(r_len, 4 + (int64_t)count * 4 * p_fields)) {
		return false;
	}
	put_u32(buf, count);
	uint8_t *at = count ? take(buf, (int64_t)count * 4 * p_fields) : nullptr;
	if (at) {
		typename PoolVector<T>::Read r = p_array.read();
		const uint8_t *src = (const uint8_t *)r.ptr();
		for (int64_t i = 0; i < (int64_t)count * p_fields; i++) {
			uint32_t field;
			memcpy(&field, src + i * 4, 4);
			encode_uint32(field, at + i * 4);
		}
	}
	return true;
}

bool encode_pool_strings(const PoolVector<String> &p_array, Sink &buf, int &r_len) {
	int count = p_array.size();
	if (!grow(r_len, 4)) {
		return false;
	}
	put_u32(buf, count);
	PoolVector<String>::Read r = p_array.read();
	for (int i = 0; i < count; i++) {
		// The element form counts its terminating zero byte.
		CharString utf8;
		if (!r[i].utf8_to(utf8)) {
			return false; // refused, and reported, by the conversion
		}
		int n = utf8.length() + 1;
		if (!grow(r_len, 4 + (int64_t)n)) {
			return false;
		}
		put_u32(buf, n);
		put_bytes(buf, utf8.get_data() ? utf8.get_data() : "", n);
		pad_to_4(buf, r_len);
	}
	return true;
}

bool encode_pool_bytes(const PoolVector<uint8_t> &p_array, Sink &buf, int &r_len) {
	int count = p_array.size();
	if (!grow(r_len, 4 + (int64_t)count)) {
		return false;
	}
	put_u32(buf, count);
	if (count) {
		PoolVector<uint8_t>::Read r = p_array.read();
		put_bytes(buf, r.ptr(), count);
	}
	pad_to_4(buf, r_len);
	return true;
}

bool encode_node_path(const NodePath &np, Sink &buf, int &r_len) {
	int names = np.get_name_count();
	int subnames = np.get_subname_count();
	put_u32(buf, (uint32_t)names | 0x80000000);
	put_u32(buf, subnames);
	put_u32(buf, np.is_absolute() ? 1 : 0);
	r_len += 12;
	for (int i = 0; i < names + subnames; i++) {
		String s = i < names ? String(np.get_name(i)) : String(np.get_subname(i - names));
		if (!_encode_string(s, buf, r_len)) {
			return false;
		}
	}
	return true;
}

// Writes the payload of the types that hold no other values.
bool encode_flat(const Variant &p_variant, Sink &buf, int &r_len) {
	float fields[12];
	int nfields = math_to_floats(p_variant, fields);
	if (nfields) {
		for (int i = 0; i < nfields; i++) {
			put_float(buf, fields[i]);
		}
		r_len += nfields * 4;
		return true;
	}
	switch (p_variant.get_type()) {
		case Variant::STRING:
			return _encode_string(p_variant, buf, r_len);
		case Variant::NODE_PATH:
			return encode_node_path(p_variant, buf, r_len);
		case Variant::POOL_BYTE_ARRAY:
			return encode_pool_bytes(p_variant, buf, r_len);
		case Variant::POOL_INT_ARRAY:
			return encode_pool_fields(PoolVector<int>(p_variant), 1, buf, r_len);
		case Variant::POOL_REAL_ARRAY:
			return encode_pool_fields(PoolVector<real_t>(p_variant), 1, buf, r_len);
		case Variant::POOL_STRING_ARRAY:
			return encode_pool_strings(p_variant, buf, r_len);
		case Variant::POOL_VECTOR2_ARRAY:
			return encode_pool_fields(PoolVector<Vector2>(p_variant), 2, buf, r_len);
		case Variant::POOL_VECTOR3_ARRAY:
			return encode_pool_fields(PoolVector<Vector3>(p_variant), 3, buf, r_len);
		case Variant::POOL_COLOR_ARRAY:
			return encode_pool_fields(PoolVector<Color>(p_variant), 4, buf, r_len);
		default:
			return true; // NIL and RID: no payload
	}
}

} // namespace

static Error _encode_variant(const Variant &p_variant, Sink &buf, int &r_len, bool p_full_objects, int p_depth) {
	r_len = 0;
	// A container that holds itself would recurse until the stack overflows.
	ENCODE_FAIL_COND_V(p_depth > ENCODED_VARIANT_MAX_DEPTH, ERR_INVALID_DATA);

	uint32_t flags = 0;
	switch (p_variant.get_type()) {
		case Variant::INT: {
			int64_t val = p_variant;
			flags = (val > INT32_MAX || val < INT32_MIN) ? ENCODE_FLAG_64 : 0;
		} break;
		case Variant::REAL: {
			double d = p_variant;
			flags = ((double)(float)d != d) ? ENCODE_FLAG_64 : 0; // NaN too
		} break;
		case Variant::OBJECT: {
			flags = p_full_objects ? 0 : ENCODE_FLAG_OBJECT_AS_ID;
		} break;
		default: {
		}
	}
	put_u32(buf, (uint32_t)p_variant.get_type() | flags);
	r_len += 4;

	switch (p_variant.get_type()) {
		case Variant::BOOL: {
			put_u32(buf, bool(p_variant) ? 1 : 0);
			r_len += 4;
		} break;
		case Variant::INT: {
			int64_t val = p_variant;
			if (flags) {
				put_u64(buf, (uint64_t)val);
				r_len += 8;
			} else {
				put_u32(buf, (uint32_t)(int32_t)val);
				r_len += 4;
			}
		} break;
		case Variant::REAL: {
			double d = p_variant;
			if (flags) {
				if (uint8_t *at = take(buf, 8)) {
					encode_double(d, at);
				}
				r_len += 8;
			} else {
				put_float(buf, (float)d);
				r_len += 4;
			}
		} break;
		case Variant::OBJECT:
			return encode_object(p_variant, buf, r_len, p_full_objects, p_depth);
		case Variant::DICTIONARY:
			return encode_dictionary(p_variant, buf, r_len, p_full_objects, p_depth);
		case Variant::ARRAY:
			return encode_array(p_variant, buf, r_len, p_full_objects, p_depth);
		default: {
			if ((int)p_variant.get_type() >= Variant::VARIANT_MAX) {
				_err_print_error("encode_variant", __FILE__, __LINE__, "Method failed. Returning: ERR_BUG");
				return ERR_BUG;
			}
			ENCODE_FAIL_COND_V(!encode_flat(p_variant, buf, r_len), ERR_OUT_OF_MEMORY);
		}
	}
	return OK;
}

// Appends one nested value at buf (which it steps past) and advances r_len past it.
static Error _encode_nested(const Variant &p_value, Sink &buf, int &r_len, bool p_full_objects, int p_depth) {
	int len;
	Error err = _encode_variant(p_value, buf, len, p_full_objects, p_depth);
	if (err != OK) {
		return err;
	}
	ENCODE_FAIL_COND_V(len % 4, ERR_BUG);
	ENCODE_FAIL_COND_V(!grow(r_len, len), ERR_OUT_OF_MEMORY);
	return OK;
}

Error encode_variant(const Variant &p_variant, uint8_t *r_buffer, int &r_len, bool p_full_objects) {
	// The writing pass gets the measured length: its buffer holds that many
	// bytes and its caller takes that many as the value.
	const int measured = r_len;
	Sink buf = { r_buffer, r_buffer ? r_buffer + MAX(measured, 0) : nullptr, false };
	const Error err = _encode_variant(p_variant, buf, r_len, p_full_objects, 0);
	if (r_buffer && (buf.overrun || (err == OK && r_len != measured))) {
		_err_print_error("encode_variant", __FILE__, __LINE__, "Condition \"r_len != measured\" is true. Returned: ERR_INVALID_DATA", "The value changed between measuring and writing (a getter that returns more, or less, on each call): it no longer fits the buffer given and is not written whole.");
		return ERR_INVALID_DATA;
	}
	return err;
}

/* Decoder */

// Reads the string form, stepping past its bytes and padding.
static Error _decode_string(const uint8_t *&buf, int &len, int *r_len, String &r_string) {
	ERR_FAIL_COND_V(len < 4, ERR_INVALID_DATA);

	int32_t strlen = (int32_t)decode_uint32(buf);
	int32_t pad = 0;

	// Padding (if any)
	if (strlen % 4) {
		pad = 4 - strlen % 4;
	}

	buf += 4;
	len -= 4;

	// Ensure buffer is big enough
	ERR_FAIL_COND_V(((int32_t)pad) < 0 || ((int32_t)strlen) < 0 || ((int32_t)strlen) > 0x7fffffff - ((int32_t)pad), ERR_FILE_EOF);
	ERR_FAIL_COND_V(strlen < 0 || strlen + pad > len, ERR_FILE_EOF);

	String str;
	ERR_FAIL_COND_V(str.parse_utf8((const char *)buf, strlen), ERR_INVALID_DATA);
	r_string = str;

	// Add padding
	strlen += pad;

	// Update buffer pos, left data count, and return size
	buf += strlen;
	len -= strlen;
	if (r_len) {
		(*r_len) += 4 + strlen;
	}
	return OK;
}

static Error _decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, int p_depth);

namespace {

// Each reader takes the bytes after the header (buf, len), adds what it
// consumes to used and fills r_value only when the whole payload was read.

Error decode_node_path(Variant &r_value, const uint8_t *buf, int len, int &used) {
	DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	uint32_t strlen = decode_uint32(buf);
	if (!(strlen & 0x80000000)) {
		_err_print_error("decode_variant", __FILE__, __LINE__, "Method failed. Returning: ERR_INVALID_DATA");
		return ERR_INVALID_DATA; // the old form, no longer read
	}
	DECODE_FAIL_COND_V(len < 12, ERR_INVALID_DATA);
	uint32_t namecount = strlen & 0x7FFFFFFF;
	uint32_t subnamecount = decode_uint32(buf + 4);
	uint32_t flags = decode_uint32(buf + 8);
	if (flags & 2) {
		subnamecount++;
	}
	buf += 12;
	len -= 12;
	used += 12;

	// Every name takes at least 4 bytes, so the counts cannot outgrow the input
	// before a string read fails; the vectors grow as names arrive.
	Vector<StringName> names;
	Vector<StringName> subnames;
	uint64_t total = (uint64_t)namecount + subnamecount;
	for (uint64_t i = 0; i < total; i++) {
		String str;
		Error err = _decode_string(buf, len, &used, str);
		if (err) {
			return err;
		}
		if (i < namecount) {
			names.push_back(str);
		} else {
			subnames.push_back(str);
		}
	}
	r_value = NodePath(names, subnames, flags & 1);
	return OK;
}

Error decode_object(Variant &r_value, uint32_t header, const uint8_t *buf, int len, int &used, bool p_allow_objects, int p_depth) {
	if (header & ENCODE_FLAG_OBJECT_AS_ID) {
		DECODE_FAIL_COND_V(len < 8, ERR_INVALID_DATA);
		ObjectID val = decode_uint64(buf);
		used += 8;
		if (val == 0) {
			r_value = (Object *)nullptr;
		} else {
			Ref<EncodedObjectAsID> obj_as_id;
			obj_as_id.instance();
			obj_as_id->set_object_id(val);
			r_value = obj_as_id;
		}
		return OK;
	}

	DECODE_FAIL_COND_V(!p_allow_objects, ERR_UNAUTHORIZED);
	String str;
	Error err = _decode_string(buf, len, &used, str);
	if (err) {
		return err;
	}
	if (str.empty()) {
		r_value = (Object *)nullptr;
		return OK;
	}
	Object *obj = ClassDB::instance(str);
	DECODE_FAIL_COND_V(!obj, ERR_UNAVAILABLE);
	// A counted object is released by its Ref on every path; a plain one is
	// deleted here unless it is handed out.
	Ref<Reference> ref(Object::cast_to<Reference>(obj));
	struct PlainGuard {
		Object *obj;
		~PlainGuard() {
			if (obj) {
				memdelete(obj);
			}
		}
	} plain{ ref.is_valid() ? nullptr : obj };
	// Code never comes from data (see below), nor through a resource whose
	// stored form carries it: a packed scene's scripts and connections.
	Resource *res = Object::cast_to<Resource>(obj);
	if (res) {
		res->set_read_in_safe_mode(true);
	}

	DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	int32_t count = (int32_t)decode_uint32(buf);
	buf += 4;
	len -= 4;
	used += 4;
	for (int i = 0; i < count; i++) {
		err = _decode_string(buf, len, &used, str);
		if (err) {
			return err;
		}
		Variant value;
		int vlen;
		err = _decode_variant(value, buf, len, &vlen, true, p_depth + 1);
		if (err) {
			return err;
		}
		buf += vlen;
		len -= vlen;
		used += vlen;
		// Code never comes from data: bytes from outside (bytes2var with
		// objects allowed, a network peer) would otherwise attach a whole
		// script, its source compiled, as the object's code.
		if (str != "script") {
			obj->set(str, value);
		}
	}
	if (ref.is_valid()) {
		r_value = ref;
	} else {
		r_value = obj;
		plain.obj = nullptr;
	}
	return OK;
}

// Reads one element and steps past it.
Error decode_element(Variant &r_value, const uint8_t *&buf, int &len, int &used, bool p_allow_objects, int p_depth) {
	int vlen;
	Error err = _decode_variant(r_value, buf, len, &vlen, p_allow_objects, p_depth + 1);
	DECODE_FAIL_COND_V(err != OK, err);
	buf += vlen;
	len -= vlen;
	used += vlen;
	return OK;
}

Error decode_dictionary(Variant &r_value, const uint8_t *buf, int len, int &used, bool p_allow_objects, int p_depth) {
	DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	uint32_t count = decode_uint32(buf) & 0x7FFFFFFF;
	buf += 4;
	len -= 4;
	used += 4;
	Dictionary d;
	for (uint32_t i = 0; i < count; i++) {
		Variant key, value;
		Error err = decode_element(key, buf, len, used, p_allow_objects, p_depth);
		if (err == OK) {
			err = decode_element(value, buf, len, used, p_allow_objects, p_depth);
		}
		if (err != OK) {
			return err;
		}
		// An entry the allocator refused (reported) fails the decoding: the
		// dictionary would come back with entries missing. The size stays
		// the same for a key met again too; only then is it looked up.
		const int before = d.size();
		d[key] = value;
		DECODE_FAIL_COND_V(d.size() == before && !d.has(key), ERR_OUT_OF_MEMORY);
	}
	r_value = d;
	return OK;
}

Error decode_array(Variant &r_value, const uint8_t *buf, int len, int &used, bool p_allow_objects, int p_depth) {
	DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	uint32_t count = decode_uint32(buf) & 0x7FFFFFFF;
	buf += 4;
	len -= 4;
	used += 4;
	Array varr;
	for (uint32_t i = 0; i < count; i++) {
		Variant v;
		Error err = decode_element(v, buf, len, used, p_allow_objects, p_depth);
		if (err != OK) {
			return err;
		}
		varr.push_back(v);
		DECODE_FAIL_COND_V(varr.size() != (int)i + 1, ERR_OUT_OF_MEMORY); // refused (reported): elements would be missing
	}
	r_value = varr;
	return OK;
}

Error decode_pool_bytes(Variant &r_value, const uint8_t *buf, int len, int &used) {
	DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	int32_t count = (int32_t)decode_uint32(buf);
	buf += 4;
	len -= 4;
	DECODE_FAIL_COND_V(count < 0 || count > len, ERR_INVALID_DATA);
	PoolVector<uint8_t> data;
	if (count) {
		DECODE_FAIL_COND_V(data.resize(count) != OK, ERR_OUT_OF_MEMORY);
		PoolVector<uint8_t>::Write w = data.write();
		memcpy(w.ptr(), buf, count);
	}
	// The padding counts even where the input ends before it.
	used += 4 + count + (count % 4 ? 4 - count % 4 : 0);
	r_value = data;
	return OK;
}

// The two count checks of each pooled array of 32-bit fields, by field count.
struct PoolFieldChecks {
	const char *overflow;
	const char *too_long;
};
const PoolFieldChecks POOL_FIELD_CHECKS[5] = {
	{},
	{ "Condition \"((int32_t)count) < 0 || ((int32_t)4) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4)\" is true. Returned: ERR_INVALID_DATA",
			"Condition \"count < 0 || count * 4 > len\" is true. Returned: ERR_INVALID_DATA" },
	{ "Condition \"((int32_t)count) < 0 || ((int32_t)4 * 2) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4 * 2)\" is true. Returned: ERR_INVALID_DATA",
			"Condition \"count < 0 || count * 4 * 2 > len\" is true. Returned: ERR_INVALID_DATA" },
	{ "Condition \"((int32_t)count) < 0 || ((int32_t)4 * 3) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4 * 3)\" is true. Returned: ERR_INVALID_DATA",
			"Condition \"count < 0 || count * 4 * 3 > len\" is true. Returned: ERR_INVALID_DATA" },
	{ "Condition \"((int32_t)count) < 0 || ((int32_t)4 * 4) <= 0 || ((int32_t)count) > 0x7fffffff / ((int32_t)4 * 4)\" is true. Returned: ERR_INVALID_DATA",
			"Condition \"count < 0 || count * 4 * 4 > len\" is true. Returned: ERR_INVALID_DATA" },
};

template <class T>
Error decode_pool_fields(Variant &r_value, int p_fields, const uint8_t *buf, int len, int &used) {
	DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	int32_t count = (int32_t)decode_uint32(buf);
	buf += 4;
	len -= 4;
	const PoolFieldChecks &checks = POOL_FIELD_CHECKS[p_fields];
	if (count < 0 || count > 0x7fffffff / (4 * p_fields)) {
		_err_print_error("decode_variant", __FILE__, __LINE__, checks.overflow);
		return ERR_INVALID_DATA;
	}
	int bytes = count * 4 * p_fields;
	if (bytes > len) {
		_err_print_error("decode_variant", __FILE__, __LINE__, checks.too_long);
		return ERR_INVALID_DATA;
	}
	PoolVector<T> data;
	if (count) {
		DECODE_FAIL_COND_V(data.resize(count) != OK, ERR_OUT_OF_MEMORY);
		typename PoolVector<T>::Write w = data.write();
		uint8_t *dst = (uint8_t *)w.ptr();
		for (int i = 0; i < count * p_fields; i++) {
			uint32_t field = decode_uint32(buf + i * 4);
			memcpy(dst + i * 4, &field, 4);
		}
	}
	used += 4 + bytes;
	r_value = data;
	return OK;
}

Error decode_pool_strings(Variant &r_value, const uint8_t *buf, int len, int &used) {
	DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	int32_t count = (int32_t)decode_uint32(buf);
	buf += 4;
	len -= 4;
	used += 4;
	// Collected first: the count is not trusted to size anything.
	Vector<String> strings;
	for (int32_t i = 0; i < count; i++) {
		String str;
		Error err = _decode_string(buf, len, &used, str);
		if (err) {
			return err;
		}
		strings.push_back(str);
	}
	PoolVector<String> data;
	if (strings.size()) {
		DECODE_FAIL_COND_V(data.resize(strings.size()) != OK, ERR_OUT_OF_MEMORY);
		PoolVector<String>::Write w = data.write();
		for (int i = 0; i < strings.size(); i++) {
			w[i] = strings[i];
		}
	}
	r_value = data;
	return OK;
}

Error decode_scalar(Variant &r_value, uint32_t header, const uint8_t *buf, int len, int &used) {
	bool wide = header & ENCODE_FLAG_64;
	switch (header & 0xFF) {
		case Variant::BOOL: {
			DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
			r_value = decode_uint32(buf) != 0;
			used += 4;
		} break;
		case Variant::INT: {
			if (wide) {
				DECODE_FAIL_COND_V(len < 8, ERR_INVALID_DATA);
				r_value = (int64_t)decode_uint64(buf);
				used += 8;
			} else {
				DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
				r_value = (int64_t)(int32_t)decode_uint32(buf);
				used += 4;
			}
		} break;
		case Variant::REAL: {
			if (wide) {
				DECODE_FAIL_COND_V(len < 8, ERR_INVALID_DATA);
				r_value = decode_double(buf);
				used += 8;
			} else {
				DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
				r_value = (double)decode_float(buf);
				used += 4;
			}
		} break;
		default: { // the math types
			int type = header & 0xFF;
			int nfields = MATH_FLOATS[type];
			if (len < 4 * nfields) {
				_err_print_error("decode_variant", __FILE__, __LINE__, MATH_SHORT_TEXT[nfields]);
				return ERR_INVALID_DATA;
			}
			float fields[12];
			for (int i = 0; i < nfields; i++) {
				fields[i] = decode_float(buf + i * 4);
			}
			r_value = math_from_floats(type, fields);
			used += 4 * nfields;
		}
	}
	return OK;
}

Error decode_payload(Variant &r_value, uint32_t header, const uint8_t *buf, int len, int &used, bool p_allow_objects, int p_depth) {
	switch (header & 0xFF) {
		case Variant::NIL:
		case Variant::_RID: // never transmitted: reads back empty
			r_value = (header & 0xFF) == Variant::NIL ? Variant() : Variant(RID());
			return OK;
		case Variant::STRING: {
			String str;
			Error err = _decode_string(buf, len, &used, str);
			if (err == OK) {
				r_value = str;
			}
			return err;
		}
		case Variant::NODE_PATH:
			return decode_node_path(r_value, buf, len, used);
		case Variant::OBJECT:
			return decode_object(r_value, header, buf, len, used, p_allow_objects, p_depth);
		case Variant::DICTIONARY:
			return decode_dictionary(r_value, buf, len, used, p_allow_objects, p_depth);
		case Variant::ARRAY:
			return decode_array(r_value, buf, len, used, p_allow_objects, p_depth);
		case Variant::POOL_BYTE_ARRAY:
			return decode_pool_bytes(r_value, buf, len, used);
		case Variant::POOL_INT_ARRAY:
			return decode_pool_fields<int>(r_value, 1, buf, len, used);
		case Variant::POOL_REAL_ARRAY:
			return decode_pool_fields<real_t>(r_value, 1, buf, len, used);
		case Variant::POOL_STRING_ARRAY:
			return decode_pool_strings(r_value, buf, len, used);
		case Variant::POOL_VECTOR2_ARRAY:
			return decode_pool_fields<Vector2>(r_value, 2, buf, len, used);
		case Variant::POOL_VECTOR3_ARRAY:
			return decode_pool_fields<Vector3>(r_value, 3, buf, len, used);
		case Variant::POOL_COLOR_ARRAY:
			return decode_pool_fields<Color>(r_value, 4, buf, len, used);
		default:
			return decode_scalar(r_value, header, buf, len, used);
	}
}

} // namespace

static Error _decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects, int p_depth) {
	const uint8_t *buf = p_buffer;
	int len = p_len;

	DECODE_FAIL_COND_V(len < 4, ERR_INVALID_DATA);
	uint32_t type = decode_uint32(buf);
	DECODE_FAIL_COND_V((type & 0xFF) >= Variant::VARIANT_MAX, ERR_INVALID_DATA);
	DECODE_FAIL_COND_V(p_depth > ENCODED_VARIANT_MAX_DEPTH, ERR_INVALID_DATA);
	buf += 4;
	len -= 4;
	int used = 4;
	if (r_len) {
		*r_len = used;
	}

	Variant value;
	Error err = decode_payload(value, type, buf, len, used, p_allow_objects, p_depth);
	if (err != OK) {
		return err;
	}
	r_variant = value;
	if (r_len) {
		*r_len = used;
	}
	return OK;
}

Error decode_variant(Variant &r_variant, const uint8_t *p_buffer, int p_len, int *r_len, bool p_allow_objects) {
	return _decode_variant(r_variant, p_buffer, p_len, r_len, p_allow_objects, 0);
}
