/*
 * Defines the C entry points through which a library works on the engine's pool arrays, one full
 * set for each of seven element types, stamped out by a single macro. An array entry turns the
 * caller's image pointer into the PoolVector behind it and calls the engine method, converting
 * elements on the way in and out. Direct access to the storage goes through heap-made accessor
 * objects, which hold a lock and a pin until the library destroys them. Arrays are built in
 * storage the caller supplies, so a new entry comes first and destroy comes last.
 */
#include "modules/qvnative/c_api/pool_array_entries.h"

#include "core/templates/pool_vector.h"
#include "modules/qvnative/c_api/c_images.h"

namespace {

// An accessor handed to a library. It also pins the array's record: a
// library may destroy its last array before the accessor, and a lock count
// left on a freed (and recycled) record would lock some other array. A pin
// is no sharer, so the array's own writes still reach the accessor. The
// lock itself is the engine accessor's.
template <class T, class A>
struct QVNPoolAccess {
	// Must stay declared before access: members are destroyed in reverse order, so the lock is
	// released first, while the pin still keeps the record alive. Swapping the two would let the
	// record go before its lock count is lowered.
	typename PoolVector<T>::Pin keep;
	A access;
};

// The library holds this object as an opaque read_access pointer and the entries cast it back, so
// the element type in the cast has to be the one the object was made with.
template <class T>
using QVNPoolRead = QVNPoolAccess<T, typename PoolVector<T>::Read>;
template <class T>
using QVNPoolWrite = QVNPoolAccess<T, typename PoolVector<T>::Write>;

// T has to be named at the call while C is deduced from the image pointer. The two overloads carry
// the image's constness over to the array, so an entry given a const image can't call the array's
// changing methods.
template <class T, class C>
PoolVector<T> &qvn_pool(C *p_self) {
	return *qvn_value<PoolVector<T>>(p_self);
}
template <class T, class C>
const PoolVector<T> &qvn_pool(const C *p_self) {
	return *qvn_value<PoolVector<T>>(p_self);
}

// Fills an array that is already constructed; the new_with_array entry builds an empty one in
// place and passes it here. Each Variant is converted on its own, so the source may hold mixed
// types.
template <class T>
void qvn_pool_from_array(PoolVector<T> *r_dest, const Array &p_array) {
	// Sizing once up front gives set a slot for each index below. An empty source leaves an empty
	// array.
	r_dest->resize(p_array.size());
	for (int i = 0; i < p_array.size(); i++) {
		r_dest->set(i, p_array[i].operator T());
	}
}

// get's index guard: the element read would be outside the storage.
template <class T>
bool qvn_pool_index_ok(const PoolVector<T> &p_pool, int p_idx) {
	// With three elements, 0 to 2 pass while -1 and 3 are refused. An empty array refuses every
	// index, since 0 >= 0.
	if (p_idx < 0 || p_idx >= p_pool.size()) {
		_err_print_index_error("operator[]", "core/pool_vector", __LINE__, p_idx, p_pool.size(), "p_index", "size()", "", true);
		// False makes the get entry answer with a default-constructed element, such as 0 for an
		// int, and leaves the storage unread.
		return false;
	}
	return true;
}

template <class T>
QVNPoolRead<T> *qvn_pool_read(const PoolVector<T> &p_pool) {
	// Heap-made because the library keeps it by pointer beyond this call; the matching
	// read_access_destroy entry frees it with memdelete.
	QVNPoolRead<T> *r = memnew(QVNPoolRead<T>);
	// Pinning before locking means the accessor at no moment holds a lock on a record it has not
	// pinned.
	r->keep = typename PoolVector<T>::Pin(p_pool);
	r->access = p_pool.read();
	return r;
}

template <class T>
QVNPoolWrite<T> *qvn_pool_write(PoolVector<T> &p_pool) {
	QVNPoolWrite<T> *w = memnew(QVNPoolWrite<T>);
	w->access = p_pool.write(); // unshares first
	// Taken after write() because unsharing can give the array a different record. A pin taken
	// earlier would hold the old record and leave the locked one without a pin.
	w->keep = typename PoolVector<T>::Pin(p_pool);
	return w;
}

// The copy gets its own pin and its own engine accessor, so source and copy can be destroyed in
// either order, each by its own destroy call.
template <class X>
X *qvn_access_copy(const X *p_source) {
	X *copy = memnew(X);
	copy->keep = p_source->keep;
	copy->access = p_source->access;
	return copy;
}

// Serves both accessor kinds. The target must already be a live accessor, since its old lock and
// pin are replaced here.
template <class X>
void qvn_access_assign(X *p_target, const X *p_other) {
	// This line has to come first: it lets go of the old record's lock while the target's old pin
	// still holds that record. The pin then moves to the new record, which p_other keeps pinned in
	// the meantime.
	p_target->access = p_other->access; // no count changes on the same record
	p_target->keep = p_other->keep;
}

} // namespace

// m_name goes into the function names and m_t is the engine's element type. m_arg is how an
// element arrives and m_ret how it leaves, with m_in and m_out converting between them and m_t.
// The ptr entries cast m_t storage straight to m_ret, so both types need the same size and layout,
// not merely a conversion. Those pointers are good while the accessor lives. destroy ends the
// array but does not free the caller's storage, and each access_destroy has to match the
// accessor's kind, read or write.
#define QVN_POOL_ARRAY_ENTRIES(m_name, m_t, m_arg, m_ret, m_in, m_out)                                                 \
	void quoven_pool_##m_name##_array_new(quoven_pool_##m_name##_array *r_dest) {                                       \
		memnew_placement(r_dest, PoolVector<m_t>);                                                                       \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_new_copy(quoven_pool_##m_name##_array *r_dest, const quoven_pool_##m_name##_array *p_src) { \
		memnew_placement(r_dest, PoolVector<m_t>(qvn_pool<m_t>(p_src)));                                                 \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_new_with_array(quoven_pool_##m_name##_array *r_dest, const quoven_array *p_a) {   \
		qvn_pool_from_array(memnew_placement(r_dest, PoolVector<m_t>), *qvn_value<Array>(p_a));                          \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_append(quoven_pool_##m_name##_array *p_self, m_arg p_data) {                      \
		qvn_pool<m_t>(p_self).push_back(m_in(p_data));                                                                   \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_append_array(quoven_pool_##m_name##_array *p_self, const quoven_pool_##m_name##_array *p_array) { \
		qvn_pool<m_t>(p_self).append_array(qvn_pool<m_t>(p_array));                                                      \
	}                                                                                                                    \
	quoven_error quoven_pool_##m_name##_array_insert(quoven_pool_##m_name##_array *p_self, const quoven_int p_idx, m_arg p_data) { \
		return (quoven_error)qvn_pool<m_t>(p_self).insert(p_idx, m_in(p_data));                                          \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_invert(quoven_pool_##m_name##_array *p_self) {                                    \
		qvn_pool<m_t>(p_self).invert();                                                                                  \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_push_back(quoven_pool_##m_name##_array *p_self, m_arg p_data) {                   \
		qvn_pool<m_t>(p_self).push_back(m_in(p_data));                                                                   \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_remove(quoven_pool_##m_name##_array *p_self, const quoven_int p_idx) {            \
		qvn_pool<m_t>(p_self).remove(p_idx);                                                                             \
	}                                                                                                                    \
	quoven_error quoven_pool_##m_name##_array_resize(quoven_pool_##m_name##_array *p_self, const quoven_int p_size) {   \
		return (quoven_error)qvn_pool<m_t>(p_self).resize(p_size);                                                       \
	}                                                                                                                    \
	quoven_pool_##m_name##_array_read_access *quoven_pool_##m_name##_array_read(const quoven_pool_##m_name##_array *p_self) { \
		return qvn_pool_read(qvn_pool<m_t>(p_self));                                                                     \
	}                                                                                                                    \
	quoven_pool_##m_name##_array_write_access *quoven_pool_##m_name##_array_write(quoven_pool_##m_name##_array *p_self) { \
		return qvn_pool_write(qvn_pool<m_t>(p_self));                                                                    \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_set(quoven_pool_##m_name##_array *p_self, const quoven_int p_idx, m_arg p_data) { \
		qvn_pool<m_t>(p_self).set(p_idx, m_in(p_data));                                                                  \
	}                                                                                                                    \
	m_ret quoven_pool_##m_name##_array_get(const quoven_pool_##m_name##_array *p_self, const quoven_int p_idx) {        \
		const PoolVector<m_t> &pool = qvn_pool<m_t>(p_self);                                                             \
		return m_out(qvn_pool_index_ok(pool, p_idx) ? pool[p_idx] : m_t());                                              \
	}                                                                                                                    \
	quoven_int quoven_pool_##m_name##_array_size(const quoven_pool_##m_name##_array *p_self) {                          \
		return qvn_pool<m_t>(p_self).size();                                                                             \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_destroy(quoven_pool_##m_name##_array *p_self) {                                   \
		qvn_pool<m_t>(p_self).~PoolVector<m_t>();                                                                        \
	}                                                                                                                    \
	quoven_bool quoven_pool_##m_name##_array_empty(const quoven_pool_##m_name##_array *p_self) {                        \
		return qvn_pool<m_t>(p_self).size() == 0;                                                                        \
	}                                                                                                                    \
	quoven_pool_##m_name##_array_read_access *quoven_pool_##m_name##_array_read_access_copy(const quoven_pool_##m_name##_array_read_access *p_read) { \
		return qvn_access_copy(reinterpret_cast<const QVNPoolRead<m_t> *>(p_read));                                      \
	}                                                                                                                    \
	const m_ret *quoven_pool_##m_name##_array_read_access_ptr(const quoven_pool_##m_name##_array_read_access *p_read) { \
		return reinterpret_cast<const m_ret *>(reinterpret_cast<const QVNPoolRead<m_t> *>(p_read)->access.ptr());       \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_read_access_operator_assign(quoven_pool_##m_name##_array_read_access *p_read, quoven_pool_##m_name##_array_read_access *p_other) { \
		qvn_access_assign(reinterpret_cast<QVNPoolRead<m_t> *>(p_read), reinterpret_cast<const QVNPoolRead<m_t> *>(p_other)); \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_read_access_destroy(quoven_pool_##m_name##_array_read_access *p_read) {           \
		memdelete(reinterpret_cast<QVNPoolRead<m_t> *>(p_read));                                                        \
	}                                                                                                                    \
	quoven_pool_##m_name##_array_write_access *quoven_pool_##m_name##_array_write_access_copy(const quoven_pool_##m_name##_array_write_access *p_write) { \
		return qvn_access_copy(reinterpret_cast<const QVNPoolWrite<m_t> *>(p_write));                                    \
	}                                                                                                                    \
	m_ret *quoven_pool_##m_name##_array_write_access_ptr(const quoven_pool_##m_name##_array_write_access *p_write) {    \
		return reinterpret_cast<m_ret *>(reinterpret_cast<const QVNPoolWrite<m_t> *>(p_write)->access.ptr());           \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_write_access_operator_assign(quoven_pool_##m_name##_array_write_access *p_write, quoven_pool_##m_name##_array_write_access *p_other) { \
		qvn_access_assign(reinterpret_cast<QVNPoolWrite<m_t> *>(p_write), reinterpret_cast<const QVNPoolWrite<m_t> *>(p_other)); \
	}                                                                                                                    \
	void quoven_pool_##m_name##_array_write_access_destroy(quoven_pool_##m_name##_array_write_access *p_write) {        \
		memdelete(reinterpret_cast<QVNPoolWrite<m_t> *>(p_write));                                                       \
	}

// Scalars need no image, so the value passes through, and the ordinary C++ conversion applies
// where m_arg or m_ret differs from m_t.
#define QVN_POOL_SCALAR_IN(m_value) (m_value)
#define QVN_POOL_SCALAR_OUT(m_value) (m_value)

namespace {

// Element values across the boundary: scalars by value, the rest through
// the caller's image (copied in, a new image out).
template <class T, class C>
inline const T &qvn_pool_elem(const C *p_image) {
	// Gives a reference into the caller's image, with no copy made here. T is named and C deduced,
	// so qvn_pool_elem<String> can fill a macro slot like a plain function name.
	return *qvn_value<T>(p_image);
}

} // namespace

extern "C" {

// The macro bodies define plain functions, so they can sit inside extern "C"; the template helpers
// can't have C linkage and stand outside. For an int array of 4 and 7, get at index 1 returns 7,
// and at index 2 it reports and returns 0. For strings, a refused index gives an image of a
// default String, which the caller has to destroy like the others. A new element type needs one
// more line here and a C type of equal layout.
QVN_POOL_ARRAY_ENTRIES(byte, uint8_t, const uint8_t, uint8_t, QVN_POOL_SCALAR_IN, QVN_POOL_SCALAR_OUT)
QVN_POOL_ARRAY_ENTRIES(int, int, const quoven_int, quoven_int, QVN_POOL_SCALAR_IN, QVN_POOL_SCALAR_OUT)
QVN_POOL_ARRAY_ENTRIES(real, real_t, const quoven_real, quoven_real, QVN_POOL_SCALAR_IN, QVN_POOL_SCALAR_OUT)
QVN_POOL_ARRAY_ENTRIES(string, String, const quoven_string *, quoven_string, qvn_pool_elem<String>, qvn_image<quoven_string>)
QVN_POOL_ARRAY_ENTRIES(vector2, Vector2, const quoven_vector2 *, quoven_vector2, qvn_pool_elem<Vector2>, qvn_image<quoven_vector2>)
QVN_POOL_ARRAY_ENTRIES(vector3, Vector3, const quoven_vector3 *, quoven_vector3, qvn_pool_elem<Vector3>, qvn_image<quoven_vector3>)
QVN_POOL_ARRAY_ENTRIES(color, Color, const quoven_color *, quoven_color, qvn_pool_elem<Color>, qvn_image<quoven_color>)
}

#undef QVN_POOL_ARRAY_ENTRIES
#undef QVN_POOL_SCALAR_IN
#undef QVN_POOL_SCALAR_OUT
