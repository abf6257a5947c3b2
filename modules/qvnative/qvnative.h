#ifndef QV_NATIVE_QVNATIVE_H
#define QV_NATIVE_QVNATIVE_H

// QVNative: one native library in use. It opens the file its description
// chooses for this platform, hands the library the C function tables through
// <prefix>qvnative_init, looks further symbols up, runs library procedures
// through named call types, and at the end calls <prefix>qvnative_terminate
// and closes the file. Descriptions marked load-once share one opened
// library per path text among all objects (QVNativeLibrary::loaded_libraries).
//
// A library is native code run with the game's rights, so a description read
// from a file is followed only when that file lies in the game's data
// (res://): one from anywhere else, user:// included, is outside data and
// must not steer the loader to a library.

#include "core/object/reference.h"
#include "modules/qvnative/qvnative_library.h"

class QVNative : public Reference {
	QVCLASS(QVNative, Reference);

	Ref<QVNativeLibrary> library; // set once
	void *library_handle = nullptr; // the opened library, null when none
	bool initialized = false; // from a successful initialize until terminate

	// Whether library_handle still names an open library (see the source).
	bool _handle_still_open();

protected:
	static void _bind_methods();

public:
	static const char *init_symbol;
	static const char *terminate_symbol;

	void set_library(Ref<QVNativeLibrary> p_library);
	Ref<QVNativeLibrary> get_library() const { return library; }
	bool is_initialized() const { return initialized; }

	bool initialize();
	bool terminate();

	Variant call_native(StringName p_calling_type, StringName p_procedure_name, Array p_arguments = Array());
	Error get_symbol(StringName p_procedure_name, void *&r_handle, bool p_optional = true) const;

	// Whether a description may open its library: made by the game's code
	// (no path) or read from one of the game's own files.
	static bool is_description_trusted(const Ref<QVNativeLibrary> &p_library);
	// The loader's handle of the library whose memory holds p_address, or
	// null when no library opened by name holds it.
	static void *library_holding(const void *p_address);
	// Holds the library whose memory holds p_address open, as an opening of
	// its own, until release_library; null (nothing held) when no library
	// opened by name holds it.
	static void *hold_library(const void *p_address);
	// Closes one opening of a library; when that unloads it, the decoder
	// records and call types it registered are forgotten.
	static void release_library(void *p_handle);

	QVNative();
	~QVNative();
};

#endif // QV_NATIVE_QVNATIVE_H
