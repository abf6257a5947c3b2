// The property values of binary resource files: a u32 tag, then a payload
// the tag lays out. The tags are not Variant's type numbers. Reader and
// writer are not mirror images: the reader also takes an embedded image and
// an external reference by path, and an RID comes back as an int.

#include "core/io/resource_format_binary.h"

#include "core/classes/image.h"
#include "core/io/file_access.h"
#include "core/string/node_path.h"
#include "core/templates/pool_vector.h"
#include "core/variant/variant.h"
#include "core/variant/variant_types.h"

#include <cstring>
#include <type_traits>

enum {
	VARIANT_NIL = 1,
	VARIANT_BOOL = 2,
	VARIANT_INT = 3,
	VARIANT_REAL = 4,
	VARIANT_STRING = 5,
	VARIANT_VECTOR2 = 10,
	VARIANT_RECT2 = 11,
	VARIANT_VECTOR3 = 12,
	VARIANT_PLANE = 13,
	VARIANT_QUAT = 14,
	VARIANT_AABB = 15,
	VARIANT_MATRIX3 = 16,
	VARIANT_TRANSFORM = 17,
	VARIANT_MATRIX32 = 18,
	VARIANT_COLOR = 20,
	VARIANT_IMAGE = 21, // read only
	VARIANT_NODE_PATH = 22,
	VARIANT_RID = 23,
	VARIANT_OBJECT = 24,
	VARIANT_DICTIONARY = 26,
	VARIANT_ARRAY = 30,
	VARIANT_RAW_ARRAY = 31,
	VARIANT_INT_ARRAY = 32,
	VARIANT_REAL_ARRAY = 33,
	VARIANT_STRING_ARRAY = 34,
	VARIANT_VECTOR3_ARRAY = 35,
	VARIANT_COLOR_ARRAY = 36,
	VARIANT_VECTOR2_ARRAY = 37,
	VARIANT_INT64 = 40,
	VARIANT_DOUBLE = 41,

	IMAGE_ENCODING_EMPTY = 0,
	IMAGE_ENCODING_RAW = 1,
	IMAGE_ENCODING_LOSSLESS = 2,
	IMAGE_ENCODING_LOSSY = 3,

	OBJECT_EMPTY = 0,
	OBJECT_EXTERNAL_RESOURCE = 1, // read only
	OBJECT_INTERNAL_RESOURCE = 2,
	OBJECT_EXTERNAL_RESOURCE_INDEX = 3,
};

/* Reading */

static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Color) == 16 && sizeof(real_t) == 4, "pool arrays are read as blocks of 32-bit numbers");

// The math values are their reals in the order the format stores them:
// Vector2 x y; Rect2 position, size; Vector3 x y z; Plane normal, d; Quat
// x y z w; AABB position, size; Transform2D its three axes; Basis its rows;
// Transform its basis, then origin; Color r g b a. Each real goes through
// the accessor, so it follows the file's byte order.
template <class T>
static T _read_reals(FileAccess *p_f) {
	static_assert(std::is_trivially_copyable<T>::value && sizeof(T) % sizeof(real_t) == 0, "a value of reals only");
	real_t reals[sizeof(T) / sizeof(real_t)];
	for (real_t &r : reals) {
		r = p_f->get_real();
	}
	T value;
	memcpy(&value, reals, sizeof(T));
	return value;
}

template <class T>
static void _write_reals(FileAccess *p_f, uint32_t p_tag, const T &p_value) {
	static_assert(std::is_trivially_copyable<T>::value && sizeof(T) % sizeof(real_t) == 0, "a value of reals only");
	real_t reals[sizeof(T) / sizeof(real_t)];
	memcpy(reals, &p_value, sizeof(T));
	p_f->store_32(p_tag);
	for (real_t r : reals) {
		p_f->store_real(r);
	}
}

// The math values: (file tag, Variant type, C++ type), each its reals only.
#define QV_REALS_TYPES(m_do)                                  \
	m_do(VARIANT_VECTOR2, VECTOR2, Vector2)                   \
	m_do(VARIANT_RECT2, RECT2, Rect2)                         \
	m_do(VARIANT_VECTOR3, VECTOR3, Vector3)                   \
	m_do(VARIANT_PLANE, PLANE, Plane)                         \
	m_do(VARIANT_QUAT, QUAT, Quat)                            \
	m_do(VARIANT_AABB, AABB, AABB)                            \
	m_do(VARIANT_MATRIX32, TRANSFORM2D, Transform2D)          \
	m_do(VARIANT_MATRIX3, BASIS, Basis)                       \
	m_do(VARIANT_TRANSFORM, TRANSFORM, Transform)             \
	m_do(VARIANT_COLOR, COLOR, Color)
#define QV_READ_REALS_CASE(m_tag, m_variant, m_type) \
	case m_tag:                                      \
		r_v = _read_reals<m_type>(file);             \
		break;
#define QV_WRITE_REALS_CASE(m_tag, m_variant, m_type)          \
	case Variant::m_variant:                                   \
		_write_reals<m_type>(f, m_tag, p_property);            \
		break;

// Reads p_count elements in one block straight into a pool array (the
// caller checked that the file holds them). A big-endian file stores each
// 32-bit number swapped, as the writer wrote it. ERR_OUT_OF_MEMORY, with
// nothing read, when the allocator refuses the block (the array reported it).
template <class T>
static Error _read_pool_block(FileAccess *p_f, PoolVector<T> &r_array, uint32_t p_count) {
	if (r_array.resize(p_count) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	if (!p_count) {
		return OK;
	}
	typename PoolVector<T>::Write w = r_array.write();
	uint8_t *bytes = (uint8_t *)w.ptr();
	const uint64_t len = (uint64_t)p_count * sizeof(T);
	uint64_t done = 0;
	while (done < len) {
		const int chunk = (int)MIN(len - done, (uint64_t)(1 << 30));
		const int got = p_f->get_buffer(bytes + done, chunk);
		if (got != chunk) {
			// A damaged container: the rest reads as zero, as reads past the end do.
			memset(bytes + done + MAX(got, 0), 0, len - done - MAX(got, 0));
			break;
		}
		done += chunk;
	}
	if (sizeof(T) > 1 && p_f->get_endian_swap()) {
		uint32_t *words = (uint32_t *)bytes;
		for (uint64_t i = 0; i < len / 4; i++) {
			words[i] = BSWAP32(words[i]);
		}
	}
	return OK;
}

static void _skip_padding(FileAccess *p_f, uint32_t p_len) {
	const uint32_t extra = (4 - (p_len % 4)) % 4;
	for (uint32_t i = 0; i < extra; i++) {
		p_f->get_8();
	}
}

// A count, then that many elements in one block (bytes padded to a word).
template <class T>
Error ResourceInteractiveLoaderBinary::_parse_pool(Variant &r_v) {
	QV_REPORTS_AS("parse_variant"); // a step of reading one value
	const uint32_t len = file->get_32();
	if (!_fits(len, sizeof(T))) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	PoolVector<T> array;
	if (_read_pool_block(file, array, len) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	if (sizeof(T) == 1) {
		_skip_padding(file, len);
	}
	if (broken || file->get_error() == ERR_FILE_CORRUPT) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	r_v = array;
	return OK;
}

Error ResourceInteractiveLoaderBinary::parse_variant(Variant &r_v) {
	return _parse_value(r_v, 0);
}

Error ResourceInteractiveLoaderBinary::_parse_image(Variant &r_v) {
	QV_REPORTS_AS("parse_variant"); // a step of reading one value
	const uint32_t encoding = file->get_32();
	if (encoding == IMAGE_ENCODING_EMPTY) {
		r_v = Ref<Image>();
		return OK;
	}

	if (encoding == IMAGE_ENCODING_RAW) {
		const uint32_t width = file->get_32();
		const uint32_t height = file->get_32();
		const bool mipmaps = file->get_32();
		const uint32_t format = file->get_32();
		if (format >> 24) {
			ERR_PRINT("Format version for encoded binary image is too new.");
			return ERR_PARSE_ERROR;
		}
		const uint32_t datalen = file->get_32();
		if (!_fits(datalen, 1)) {
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
		PoolVector<uint8_t> imgdata;
		if (_read_pool_block(file, imgdata, datalen) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		_skip_padding(file, datalen);
		Ref<Image> image;
		image.instance();
		image->create(int(width), int(height), mipmaps, (Image::Format)format, imgdata);
		r_v = image;
		return OK;
	}

	// Packed bytes, decoded by the codec that installed its unpacker.
	const uint32_t datalen = file->get_32();
	if (!_fits(datalen, 1)) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	PoolVector<uint8_t> data;
	if (_read_pool_block(file, data, datalen) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	_skip_padding(file, datalen);
	Ref<Image> image;
	if (encoding == IMAGE_ENCODING_LOSSY && Image::lossy_unpacker) {
		image = Image::lossy_unpacker(data);
	} else if (encoding == IMAGE_ENCODING_LOSSLESS && Image::lossless_unpacker) {
		image = Image::lossless_unpacker(data);
	}
	r_v = image;
	return OK;
}

Error ResourceInteractiveLoaderBinary::_parse_object(Variant &r_v) {
	QV_REPORTS_AS("parse_variant"); // a step of reading one value
	const uint32_t kind = file->get_32();
	switch (kind) {
		case OBJECT_EMPTY:
			return OK; // a null reference leaves the value as it was
		case OBJECT_EXTERNAL_RESOURCE: {
			const String exttype = get_unicode_string();
			String path = get_unicode_string();
			if (broken) {
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			}
			path = _resolve_external(path);
			const Map<String, String>::Element *remapped = dependency_remaps.find(path);
			if (remapped) {
				path = remapped->value();
			}
			if (!trusted && ResourceLoader::refers_to_script(path, exttype)) {
				return _refuse("A file from outside the game refers to a script: " + path);
			}
			RES res = ResourceLoader::load(path, exttype);
			if (res.is_null()) {
				WARN_PRINT("Couldn't load resource: " + path);
			}
			r_v = res;
			return OK;
		}
		case OBJECT_INTERNAL_RESOURCE: {
			const uint32_t index = file->get_32();
			const String path = resource_path + "::" + itos(index);
			// Made by an earlier stage of this load: the cache answers.
			RES res = ResourceLoader::load(path);
			if (res.is_null()) {
				WARN_PRINT("Couldn't load resource: " + path);
			}
			r_v = res;
			return OK;
		}
		case OBJECT_EXTERNAL_RESOURCE_INDEX: {
			const int erindex = (int)file->get_32();
			if (erindex < 0 || erindex >= external_resources.size()) {
				WARN_PRINT("Broken external resource! (index out of size)");
				r_v = Variant();
				return OK;
			}
			const String exttype = external_resources[erindex].type;
			String path = _resolve_external(external_resources[erindex].path);
			// The stage loaded the renamed path: the value must find the same
			// one, or an old file saved again by renaming would lose it.
			const Map<String, String>::Element *remapped = dependency_remaps.find(external_resources[erindex].path);
			if (remapped) {
				path = remapped->value();
			}
			RES res = ResourceLoader::load(path, exttype);
			if (res.is_null()) {
				WARN_PRINT("Couldn't load resource: " + path);
			}
			r_v = res;
			return OK;
		}
		default: {
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
	}
}

Error ResourceInteractiveLoaderBinary::_parse_value(Variant &r_v, int p_depth) {
	QV_REPORTS_AS("parse_variant"); // a step of reading one value
	// Each level of nesting is a call: a crafted file nesting deeper would
	// overflow the stack.
	if (p_depth > MAX_NESTING) {
		broken = true;
		ERR_FAIL_V_MSG(ERR_FILE_CORRUPT, "Values of '" + file_path + "' nest too deep.");
	}

	const uint32_t type = file->get_32();
	switch (type) {
		case VARIANT_NIL: {
			r_v = Variant();
		} break;
		case VARIANT_BOOL: {
			r_v = bool(file->get_32());
		} break;
		case VARIANT_INT: {
			r_v = (int64_t)(int32_t)file->get_32();
		} break;
		case VARIANT_INT64: {
			r_v = (int64_t)file->get_64();
		} break;
		case VARIANT_REAL: {
			r_v = (double)file->get_real();
		} break;
		case VARIANT_DOUBLE: {
			r_v = file->get_double();
		} break;
		case VARIANT_STRING: {
			r_v = get_unicode_string();
		} break;
			QV_REALS_TYPES(QV_READ_REALS_CASE)
		case VARIANT_IMAGE: {
			return _parse_image(r_v);
		}
		case VARIANT_NODE_PATH: {
			const int name_count = file->get_16();
			uint32_t subname_count = file->get_16();
			const bool absolute = subname_count & 0x8000;
			subname_count &= 0x7FFF;
			if (format_version < 3) {
				subname_count++;
			}
			if (!_fits(name_count + subname_count, 4)) {
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			}
			Vector<StringName> names;
			Vector<StringName> subnames;
			for (int i = 0; i < name_count; i++) {
				names.push_back(_get_string());
			}
			for (uint32_t i = 0; i < subname_count; i++) {
				subnames.push_back(_get_string());
			}
			if (broken) {
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			}
			r_v = NodePath(names, subnames, absolute);
		} break;
		case VARIANT_RID: {
			r_v = (int64_t)file->get_32();
		} break;
		case VARIANT_OBJECT: {
			return _parse_object(r_v);
		}
		case VARIANT_DICTIONARY: {
			const uint32_t len = file->get_32() & 0x7FFFFFFF;
			if (!_fits(len, 8)) {
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			}
			Dictionary d;
			for (uint32_t i = 0; i < len; i++) {
				Variant key;
				Error err = _parse_value(key, p_depth + 1);
				ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
				Variant value;
				err = _parse_value(value, p_depth + 1);
				ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
				d[key] = value;
			}
			r_v = d;
		} break;
		case VARIANT_ARRAY: {
			const uint32_t len = file->get_32() & 0x7FFFFFFF;
			if (!_fits(len, 4)) {
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			}
			Array a;
			if (a.resize(len) != OK) {
				return ERR_OUT_OF_MEMORY; // refused, and reported, by the array
			}
			for (uint32_t i = 0; i < len; i++) {
				Variant val;
				Error err = _parse_value(val, p_depth + 1);
				ERR_FAIL_COND_V(err, ERR_FILE_CORRUPT);
				a[i] = val;
			}
			r_v = a;
		} break;
		case VARIANT_RAW_ARRAY:
			return _parse_pool<uint8_t>(r_v);
		case VARIANT_INT_ARRAY:
			return _parse_pool<int>(r_v);
		case VARIANT_REAL_ARRAY:
			return _parse_pool<real_t>(r_v);
		case VARIANT_STRING_ARRAY: {
			const uint32_t len = file->get_32();
			if (!_fits(len, 4)) {
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			}
			PoolVector<String> array;
			if (array.resize(len) != OK) {
				return ERR_OUT_OF_MEMORY; // refused, and reported, by the array
			}
			{
				PoolVector<String>::Write w = array.write();
				for (uint32_t i = 0; i < len && !broken; i++) {
					w[i] = get_unicode_string();
				}
			}
			if (broken) {
				ERR_FAIL_V(ERR_FILE_CORRUPT);
			}
			r_v = array;
		} break;
		case VARIANT_VECTOR2_ARRAY:
			return _parse_pool<Vector2>(r_v);
		case VARIANT_VECTOR3_ARRAY:
			return _parse_pool<Vector3>(r_v);
		case VARIANT_COLOR_ARRAY:
			return _parse_pool<Color>(r_v);
		default: {
			ERR_FAIL_V(ERR_FILE_CORRUPT);
		}
	}
	// A compressed file stops delivering at a damaged block: without this
	// the rest would read as zeros and the load answer OK.
	if (broken || file->get_error() == ERR_FILE_CORRUPT) {
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	return OK;
}

/* Writing */

bool ResourceFormatSaverBinaryInstance::save_unicode_string(FileAccess *f, const String &p_string, bool p_bit_on_len) {
	CharString utf8;
	if (!p_string.utf8_to(utf8)) {
		return false; // refused, and reported, by the conversion: the empty text in its place lost it
	}
	if (p_bit_on_len) {
		f->store_32((utf8.length() + 1) | 0x80000000);
	} else {
		f->store_32(utf8.length() + 1);
	}
	f->store_buffer((const uint8_t *)utf8.get_data(), utf8.length() + 1);
	return true;
}

// Each element through the accessor's number writer, so it follows the file's byte order.
template <class T, int N>
static void _write_pool_reals(FileAccess *f, uint32_t p_tag, const PoolVector<T> &p_array) {
	f->store_32(p_tag);
	const int len = p_array.size();
	f->store_32(len);
	typename PoolVector<T>::Read r = p_array.read();
	const real_t *reals = (const real_t *)r.ptr();
	for (int i = 0; i < len * N; i++) {
		f->store_real(reals[i]);
	}
}

Error ResourceFormatSaverBinaryInstance::write_variant(FileAccess *f, const Variant &p_property, Set<RES> &resource_set, Map<RES, int> &external_resources, Map<StringName, int> &string_map) {
	// No deeper than the loader takes back: a file nested deeper would be
	// written whole and then refused whole when loaded, losing the resource.
	VariantTrail containers;
	containers.max_depth = ResourceInteractiveLoaderBinary::MAX_NESTING;
	return _write_variant(f, p_property, resource_set, external_resources, string_map, containers);
}

namespace {

// The report due when a container is not written (the save fails): one
// for a container met again inside itself, and one per value for the
// depth; empty when none is due.
String _cut_report(const VariantRecursionGuard &p_guard, const VariantTrail &p_trail, const char *p_cycle_message) {
	if (!p_guard.is_too_deep()) {
		return p_cycle_message;
	}
	if (p_guard.is_first_too_deep()) {
		return "Values nested more than " + itos(p_trail.max_depth) + " deep cannot be written; the save fails.";
	}
	return String();
}

} // namespace

Error ResourceFormatSaverBinaryInstance::_write_variant(FileAccess *f, const Variant &p_property, Set<RES> &resource_set, Map<RES, int> &external_resources, Map<StringName, int> &string_map, VariantTrail &r_containers) {
	QV_REPORTS_AS("write_variant"); // a step of writing one value
	switch (p_property.get_type()) {
		case Variant::NIL: {
			f->store_32(VARIANT_NIL);
		} break;
		case Variant::BOOL: {
			f->store_32(VARIANT_BOOL);
			f->store_32(p_property.operator bool() ? 1 : 0);
		} break;
		case Variant::INT: {
			const int64_t val = p_property;
			if (val > 0x7FFFFFFF || val < -(int64_t)0x80000000) {
				f->store_32(VARIANT_INT64);
				f->store_64(val);
			} else {
				f->store_32(VARIANT_INT);
				f->store_32((uint32_t)(int32_t)val);
			}
		} break;
		case Variant::REAL: {
			const double d = p_property;
			const float fd = (float)d;
			if ((double)fd != d) { // also every NaN
				f->store_32(VARIANT_DOUBLE);
				f->store_double(d);
			} else {
				f->store_32(VARIANT_REAL);
				f->store_real(fd);
			}
		} break;
		case Variant::STRING: {
			f->store_32(VARIANT_STRING);
			return save_unicode_string(f, p_property) ? OK : ERR_OUT_OF_MEMORY;
		} break;
			QV_REALS_TYPES(QV_WRITE_REALS_CASE)
		case Variant::NODE_PATH: {
			f->store_32(VARIANT_NODE_PATH);
			const NodePath np = p_property;
			f->store_16(np.get_name_count());
			uint16_t snc = np.get_subname_count();
			if (np.is_absolute()) {
				snc |= 0x8000;
			}
			f->store_16(snc);
			for (int i = 0; i < np.get_name_count() + np.get_subname_count(); i++) {
				const StringName name = i < np.get_name_count() ? np.get_name(i) : np.get_subname(i - np.get_name_count());
				const Map<StringName, int>::Element *E = string_map.find(name);
				if (E) {
					f->store_32(E->value());
				} else if (!save_unicode_string(f, name, true)) {
					return ERR_OUT_OF_MEMORY;
				}
			}
		} break;
		case Variant::_RID: {
			f->store_32(VARIANT_RID);
			WARN_PRINT("Can't save RIDs.");
			const RID val = p_property;
			f->store_32(val.get_id());
		} break;
		case Variant::OBJECT: {
			f->store_32(VARIANT_OBJECT);
			const RES res = p_property;
			if (res.is_null()) {
				f->store_32(OBJECT_EMPTY);
				return OK;
			}
			if (res->get_path().length() && res->get_path().find("::") == -1) {
				const Map<RES, int>::Element *E = external_resources.find(res);
				if (E) {
					f->store_32(OBJECT_EXTERNAL_RESOURCE_INDEX);
					f->store_32(E->value());
				} else {
					f->store_32(OBJECT_EMPTY); // the resource being saved itself
				}
				return OK;
			}
			if (!resource_set.has(res)) {
				f->store_32(OBJECT_EMPTY);
				_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed.");
				return OK; // a null reference: the value is written
			}
			f->store_32(OBJECT_INTERNAL_RESOURCE);
			f->store_32(res->get_subindex());
		} break;
		case Variant::DICTIONARY: {
			const Dictionary d = p_property;
			const VariantRecursionGuard guard(r_containers, d._get_identity(), false);
			if (!guard.ok()) {
				const String report = _cut_report(guard, r_containers, "A dictionary that contains itself cannot be written; the save fails.");
				if (!report.empty()) {
					ERR_PRINT(report);
				}
				return ERR_INVALID_DATA;
			}
			f->store_32(VARIANT_DICTIONARY);
			// Every entry as stored, as many as the count says: a key changed
			// after it went in is found by no lookup and ends a walk by next(),
			// which left the file short of entries it announced.
			const Array keys = d.keys();
			const Array values = d.values();
			// Lists the allocator refused (reported there) fail the save: the
			// dictionary was written empty, or its values read past their end.
			if (keys.size() != d.size() || values.size() != d.size()) {
				return ERR_OUT_OF_MEMORY;
			}
			f->store_32(uint32_t(keys.size()));
			for (int i = 0; i < keys.size(); i++) {
				Error err = _write_variant(f, keys[i], resource_set, external_resources, string_map, r_containers);
				if (err == OK) {
					err = _write_variant(f, values[i], resource_set, external_resources, string_map, r_containers);
				}
				if (err != OK) {
					return err;
				}
			}
		} break;
		case Variant::ARRAY: {
			const Array a = p_property;
			const VariantRecursionGuard guard(r_containers, a._get_identity(), false);
			if (!guard.ok()) {
				const String report = _cut_report(guard, r_containers, "An array that contains itself cannot be written; the save fails.");
				if (!report.empty()) {
					ERR_PRINT(report);
				}
				return ERR_INVALID_DATA;
			}
			f->store_32(VARIANT_ARRAY);
			f->store_32(uint32_t(a.size()));
			for (int i = 0; i < a.size(); i++) {
				const Error err = _write_variant(f, a[i], resource_set, external_resources, string_map, r_containers);
				if (err != OK) {
					return err;
				}
			}
		} break;
		case Variant::POOL_BYTE_ARRAY: {
			f->store_32(VARIANT_RAW_ARRAY);
			const PoolVector<uint8_t> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			if (len > 0) {
				// An empty array has no storage to point at, and the file
				// refuses a null block with a report: no bytes, no write.
				PoolVector<uint8_t>::Read r = arr.read();
				f->store_buffer(r.ptr(), len);
			}
			for (int i = 0; i < (4 - (len % 4)) % 4; i++) {
				f->store_8(0);
			}
		} break;
		case Variant::POOL_INT_ARRAY: {
			f->store_32(VARIANT_INT_ARRAY);
			const PoolVector<int> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			PoolVector<int>::Read r = arr.read();
			for (int i = 0; i < len; i++) {
				f->store_32(r[i]);
			}
		} break;
		case Variant::POOL_REAL_ARRAY: {
			_write_pool_reals<real_t, 1>(f, VARIANT_REAL_ARRAY, p_property);
		} break;
		case Variant::POOL_STRING_ARRAY: {
			f->store_32(VARIANT_STRING_ARRAY);
			const PoolVector<String> arr = p_property;
			const int len = arr.size();
			f->store_32(len);
			PoolVector<String>::Read r = arr.read();
			for (int i = 0; i < len; i++) {
				if (!save_unicode_string(f, r[i])) {
					return ERR_OUT_OF_MEMORY;
				}
			}
		} break;
		case Variant::POOL_VECTOR3_ARRAY: {
			_write_pool_reals<Vector3, 3>(f, VARIANT_VECTOR3_ARRAY, p_property);
		} break;
		case Variant::POOL_VECTOR2_ARRAY: {
			_write_pool_reals<Vector2, 2>(f, VARIANT_VECTOR2_ARRAY, p_property);
		} break;
		case Variant::POOL_COLOR_ARRAY: {
			_write_pool_reals<Color, 4>(f, VARIANT_COLOR_ARRAY, p_property);
		} break;
		default: {
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method failed.", "Invalid variant.");
			return OK;
		}
	}
	return OK;
}
