// The built-in methods of the seven pool arrays: ten shared rows that read
// and edit the array in place (copy on write keeps other holders of the
// buffer unchanged), the byte array's text, hex and compression rows, and
// the string array's join.

#include "core/variant/variant_call.h"

#include "core/base/error_macros.h"

#include <cstring>

namespace {

// The compression service, installed by the layer that owns it.
VariantCompressionHooks compression_hooks;

template <class T>
QV_FORCE_INLINE PoolVector<T> &pool(Variant &p_self) {
	return _VariantCall::self<PoolVector<T>>(p_self);
}

// An element argument converted to the array's element type.
template <class T>
QV_FORCE_INLINE T element(const Variant &p_arg) {
	return p_arg.operator T();
}

// The bytes up to the first zero, one code unit each, read as unsigned: a
// byte from 0x80 up widened with its sign would be a negative code unit,
// which is no character (Latin-1 text read this way keeps its letters as
// code points 128 to 255).
String string_from_ascii(const PoolByteArray &p_bytes) {
	const int n = p_bytes.size();
	if (n == 0) {
		return String();
	}
	PoolByteArray::Read r = p_bytes.read();
	int len = 0;
	while (len < n && r[len] != 0) {
		len++;
	}
	String s;
	if (len == 0 || s.resize(len + 1) != OK) {
		return String();
	}
	CharType *w = s.ptrw();
	for (int i = 0; i < len; i++) {
		w[i] = (CharType)r[i];
	}
	w[len] = 0;
	return s;
}

String string_from_utf8(const PoolByteArray &p_bytes) {
	String s;
	const int n = p_bytes.size();
	if (n > 0) {
		s.parse_utf8((const char *)p_bytes.read().ptr(), n);
	}
	return s;
}

PoolByteArray compress(const PoolByteArray &p_bytes, int p_mode) {
	const int n = p_bytes.size();
	if (n == 0) {
		return PoolByteArray();
	}
	// The core registration installs the compression service; without it, refuse plainly.
	ERR_FAIL_COND_V_MSG(!compression_hooks.compress || !compression_hooks.get_max_compressed_buffer_size, PoolByteArray(), "No compression service is installed.");

	PoolByteArray out;
	const int max_size = compression_hooks.get_max_compressed_buffer_size(n, p_mode);
	// A mode the codecs do not know gives -1, which the resize refuses with
	// its report; the codec then reports the mode and gives nothing. A room
	// the allocator refused has nothing to write into.
	if (out.resize(max_size) != OK && max_size > 0) {
		return PoolByteArray();
	}
	int size = compression_hooks.compress(out.write().ptr(), p_bytes.read().ptr(), n, p_mode);
	out.resize(size < 0 ? 0 : size);
	return out;
}

PoolByteArray decompress(const PoolByteArray &p_bytes, int p_buffer_size, int p_mode) {
	// The core registration installs the compression service; without it, refuse plainly.
	ERR_FAIL_COND_V_MSG(!compression_hooks.decompress, PoolByteArray(), "No compression service is installed.");

	PoolByteArray out;
	if (out.resize(p_buffer_size) != OK) {
		return PoolByteArray(); // the allocator reported it
	}
	int size = compression_hooks.decompress(out.write().ptr(), p_buffer_size, p_bytes.read().ptr(), p_bytes.size(), p_mode);
	// A codec may answer more than it was given room for (FastLZ answers 16
	// for a short block): nothing past the size asked for is ever produced.
	out.resize(size < 0 ? 0 : MIN(size, p_buffer_size));
	return out;
}

// Copies p_len units of p_src (a String's text, terminator behind it) and
// returns the end of the copy. Most joined pieces are a few units long,
// where a call of memcpy costs more than the copy: up to 32 bytes go as two
// fixed-size moves that may overlap. Copying the terminator along lets
// every short length take such moves; whatever follows in the joined text
// (the next piece, or its own terminator) overwrites it.
QV_FORCE_INLINE CharType *put_units(CharType *p_dst, const CharType *p_src, int p_len) {
	if (p_len == 0) {
		return p_dst;
	}
	const size_t bytes = size_t(p_len + 1) * sizeof(CharType);
	char *d = (char *)p_dst;
	const char *s = (const char *)p_src;
	if (bytes >= 8 && bytes <= 16) {
		memcpy(d, s, 8);
		memcpy(d + bytes - 8, s + bytes - 8, 8);
	} else if (bytes > 16 && bytes <= 32) {
		memcpy(d, s, 16);
		memcpy(d + bytes - 16, s + bytes - 16, 16);
	} else {
		memcpy(d, s, p_len * sizeof(CharType));
	}
	return p_dst + p_len;
}

// Measured first and written into one allocation: appending piece by piece
// grew the text again and again, most of the time of a join of many short
// strings.
String join(const PoolStringArray &p_strings, const String &p_delimiter) {
	const int count = p_strings.size();
	if (count == 0) {
		return String();
	}
	PoolStringArray::Read r = p_strings.read();
	const String *pieces = r.ptr();
	const int delimiter_len = p_delimiter.length();
	int64_t total = int64_t(delimiter_len) * (count - 1);
	for (int i = 0; i < count; i++) {
		total += pieces[i].length();
	}
	// Cut to an int, a longer total would size the text too small and the
	// copies would run past it.
	ERR_FAIL_COND_V_MSG(total > INT32_MAX - 1, String(), "The joined text would be too long.");
	String ret;
	if (total == 0 || ret.resize(int(total) + 1) != OK) {
		return ret; // a failed resize was reported by it
	}
	CharType *dst = put_units(ret.ptrw(), pieces[0].ptr(), pieces[0].length());
	const CharType *delimiter = p_delimiter.ptr();
	for (int i = 1; i < count; i++) {
		dst = put_units(dst, delimiter, delimiter_len);
		dst = put_units(dst, pieces[i].ptr(), pieces[i].length());
	}
	*dst = 0;
	return ret;
}

} // namespace

void set_variant_compression_hooks(const VariantCompressionHooks &p_hooks) {
	compression_hooks = p_hooks;
}

VariantCompressionHooks get_variant_compression_hooks() {
	return compression_hooks;
}

// A script's push_back or append: the array grows by one and the element is
// stored at the new index, the grow's result untested, so a refused grow
// leaves the array as it was, reported by resize and then by set.
template <class E>
static void _append_one(PoolVector<E> &r_array, const E &p_element) {
	const int index = r_array.size();
	r_array.resize(index + 1);
	r_array.set(index, p_element);
}

// The ten shared rows of a pool type holding elements of m_elem.
#define QV_POOL_THUNKS(m_type, m_elem)                                                                         \
	QV_THUNK(m_type, size) { r_ret = pool<m_elem>(p_self).size(); }                                            \
	QV_THUNK(m_type, empty) { r_ret = pool<m_elem>(p_self).size() == 0; }                                      \
	QV_THUNK(m_type, set) { pool<m_elem>(p_self).set(*p_args[0], element<m_elem>(*p_args[1])); }               \
	QV_THUNK(m_type, push_back) { _append_one(pool<m_elem>(p_self), element<m_elem>(*p_args[0])); }           \
	QV_THUNK(m_type, append) { _append_one(pool<m_elem>(p_self), element<m_elem>(*p_args[0])); }              \
	QV_THUNK(m_type, append_array) { pool<m_elem>(p_self).append_array(p_args[0]->operator m_type()); }        \
	QV_THUNK(m_type, remove) { pool<m_elem>(p_self).remove(*p_args[0]); }                                      \
	QV_THUNK(m_type, insert) { r_ret = (int)pool<m_elem>(p_self).insert(*p_args[0], element<m_elem>(*p_args[1])); } \
	QV_THUNK(m_type, resize) { pool<m_elem>(p_self).resize(*p_args[0]); }                                      \
	QV_THUNK(m_type, invert) { pool<m_elem>(p_self).invert(); }

QV_POOL_THUNKS(PoolByteArray, uint8_t)
QV_POOL_THUNKS(PoolIntArray, int)
QV_POOL_THUNKS(PoolRealArray, real_t)
QV_POOL_THUNKS(PoolStringArray, String)
QV_POOL_THUNKS(PoolVector2Array, Vector2)
QV_POOL_THUNKS(PoolVector3Array, Vector3)
QV_POOL_THUNKS(PoolColorArray, Color)

#undef QV_POOL_THUNKS

QV_THUNK(PoolByteArray, subarray) { r_ret = pool<uint8_t>(p_self).subarray(*p_args[0], *p_args[1]); }
QV_THUNK(PoolByteArray, get_string_from_ascii) { r_ret = string_from_ascii(pool<uint8_t>(p_self)); }
QV_THUNK(PoolByteArray, get_string_from_utf8) { r_ret = string_from_utf8(pool<uint8_t>(p_self)); }
QV_THUNK(PoolByteArray, hex_encode) {
	const PoolByteArray &bytes = pool<uint8_t>(p_self);
	r_ret = String::hex_encode_buffer(bytes.read().ptr(), bytes.size());
}
QV_THUNK(PoolByteArray, compress) { r_ret = compress(pool<uint8_t>(p_self), *p_args[0]); }
QV_THUNK(PoolByteArray, decompress) {
	const int buffer_size = *p_args[0];
	if (buffer_size <= 0) {
		r_ret = PoolByteArray();
		ERR_FAIL();
	}
	r_ret = decompress(pool<uint8_t>(p_self), buffer_size, *p_args[1]);
}

QV_THUNK(PoolStringArray, join) { r_ret = join(pool<String>(p_self), *p_args[0]); }
