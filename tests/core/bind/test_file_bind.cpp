// The File object scripts create: the guard on every operation that needs
// an open file, byte order of typed values, the stored-value record and its
// refusal of lengths the file cannot hold, text and CSV records, and the
// encrypted and compressed containers.

#include "core/bind/file_bind.h"
#include "core/io/marshalls.h"
#include "core/io/file_access.h"
#include "core/object/class_db.h"
#include "tests/support/error_capture.h"
#include "tests/support/string_text.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <functional>

namespace QV_TEST_UNIT {

namespace {

// Appends byte by byte, so zero bytes are kept and the result can be compared with a literal of
// known length.
std::string bytes_of(const PoolVector<uint8_t> &p_bytes) {
	std::string out;
	for (int i = 0; i < p_bytes.size(); i++) {
		out += (char)p_bytes[i];
	}
	return out;
}

// Fills the key with consecutive values from p_fill: key_of(32) holds 7 to 38 and key_of(32, 9)
// holds 9 to 40, so the two differ at every position while having the same length.
Vector<uint8_t> key_of(int p_size, uint8_t p_fill = 7) {
	Vector<uint8_t> key;
	for (int i = 0; i < p_size; i++) {
		key.push_back(p_fill + i);
	}
	return key;
}

Ref<_File> file() {
	return Ref<_File>(memnew(_File));
}

} // namespace

TEST(FileBind, ClosedFileGuards) {
	Ref<_File> f = file();
	ErrorCapture errors;
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->get_error(), ERR_UNCONFIGURED);
	EXPECT_EQ(errors.count(), 0u); // get_error and close need no file
	f->close();

	const struct {
		// Runs one call on the closed object and tells whether it gave its fallback value. Calls
		// without a result just return true, and for them only the report counts.
		std::function<bool()> run;
		const char *report;
	} cases[] = {
		{ [&] { return f->get_8() == 0; }, "Condition \"!f\" is true. Returned: 0" },
		{ [&] { return f->get_len() == 0; }, "Condition \"!f\" is true. Returned: 0" },
		{ [&] { return f->get_path() == ""; }, "Condition \"!f\" is true. Returned: \"\"" },
		{ [&] { return f->get_pascal_string() == ""; }, "Condition \"!f\" is true. Returned: \"\"" },
		{ [&] { return !f->eof_reached(); }, "Condition \"!f\" is true. Returned: false" },
		{ [&] { return f->get_line() == ""; }, "Condition \"!f\" is true. Returned: String()" },
		{ [&] { return f->get_as_text() == ""; }, "Condition \"!f\" is true. Returned: String()" },
		{ [&] { return f->get_csv_line().size() == 0; }, "Condition \"!f\" is true. Returned: Vector<String>()" },
		{ [&] { return f->get_buffer(4).size() == 0; }, "Condition \"!f\" is true. Returned: data" },
		{ [&] { return f->get_var().get_type() == Variant::NIL; }, "Condition \"!f\" is true. Returned: Variant()" },
		{ [&] { f->store_8(1); return true; }, "Condition \"!f\" is true." },
		{ [&] { f->store_var(1); return true; }, "Condition \"!f\" is true." },
		{ [&] { f->seek(0); return true; }, "Condition \"!f\" is true." },
	};
	for (const auto &c : cases) {
		// Cleared before the call, so a guard that reports nothing cannot pass on the report of
		// the previous case.
		errors.clear();
		EXPECT_TRUE(c.run()) << c.report;
		EXPECT_EQ(errors.last(), c.report);
	}
}

TEST(FileBind, OpeningFailuresLeaveTheObjectClosed) {
	TempDir dir;
	dir.write("there.txt", "x");
	Ref<_File> f = file();
	// A file is open before the failing call, so the check below shows that a failed open also
	// lets go of the earlier file.
	ASSERT_EQ(f->open(dir.str("there.txt"), _File::READ), OK);
	EXPECT_EQ(f->open(dir.str("missing.txt"), _File::READ), ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(f->is_open());
	// The cast passes a number that open refuses as a mode, even though the file itself exists.
	EXPECT_EQ(f->open(dir.str("there.txt"), (_File::ModeFlags)5), ERR_INVALID_PARAMETER);
	EXPECT_FALSE(f->is_open());
}

TEST(FileBind, TypedValuesFollowTheByteOrderSetting) {
	TempDir dir;
	// 258 is 0x0102, so its low byte 02 comes first without the swap and last with it. 300 is
	// 0x12c, of which store_8 keeps 2c, and 1.0f has the bit pattern 0x3f800000. The literals
	// carry explicit lengths because a zero byte would otherwise end them.
	const struct {
		bool swap;
		std::function<void(_File &)> write;
		std::string bytes;
	} cases[] = {
		{ false, [](_File &f) { f.store_16(258); }, std::string("\x02\x01", 2) },
		{ false, [](_File &f) { f.store_32(258); }, std::string("\x02\x01\x00\x00", 4) },
		{ true, [](_File &f) { f.store_16(258); }, std::string("\x01\x02", 2) },
		{ true, [](_File &f) { f.store_32(258); }, std::string("\x00\x00\x01\x02", 4) },
		{ false, [](_File &f) { f.store_64(1); }, std::string("\x01\0\0\0\0\0\0\0", 8) },
		{ true, [](_File &f) { f.store_64(1); }, std::string("\0\0\0\0\0\0\0\x01", 8) },
		{ false, [](_File &f) { f.callv("store_8", Array(Variant(varray(300)))); }, std::string("\x2c", 1) }, // cut to 8 bits
		{ false, [](_File &f) { f.store_float(1.0f); }, std::string("\x00\x00\x80\x3f", 4) },
		{ true, [](_File &f) { f.store_real(1.0f); }, std::string("\x3f\x80\x00\x00", 4) },
	};
	for (const auto &c : cases) {
		Ref<_File> f = file();
		f->set_endian_swap(c.swap); // set before opening: applies to the new file
		ASSERT_EQ(f->open(dir.str("typed.bin"), _File::WRITE), OK);
		c.write(*f);
		// The file has to be closed before its bytes are read back from disk, or buffered data
		// could be missing.
		f->close();
		EXPECT_EQ(dir.read("typed.bin"), c.bytes);
	}

	// Set while open: at once, for the next read.
	dir.write("mixed.bin", std::string("\x01\x02\x01\x02", 4));
	Ref<_File> f = file();
	ASSERT_EQ(f->open(dir.str("mixed.bin"), _File::READ), OK);
	// The same two bytes, 01 02, occur twice in the file: this read gives 0x0201, and the one
	// after the swap is switched on gives 0x0102.
	EXPECT_EQ(f->get_16(), 0x0201);
	f->set_endian_swap(true);
	EXPECT_EQ(f->get_16(), 0x0102);
	EXPECT_TRUE(f->get_endian_swap());
}

TEST(FileBind, StoredValues) {
	TempDir dir;
	Ref<_File> f = file();
	// Opened for both directions, so the records can be read back through the same object after a
	// seek to the start.
	ASSERT_EQ(f->open(dir.str("vars.bin"), _File::WRITE_READ), OK);
	f->store_var(1);
	// The Ref keeps the object alive to the end of the test, so its instance id can still be
	// compared with the stored one.
	Ref<Reference> object = memnew(Reference);
	f->store_var(object);
	// The second argument stores the object itself, where the call above stores only its id. The
	// reads below must follow the order of these four writes.
	f->store_var(object, true);
	f->store_var("after");
	const int64_t first_end = 4 + 8; // length, then an integer's 8 bytes
	f->seek(0);
	// Reads the first record's length field directly: 8 bytes of value, not counting the 4 of the
	// length. The seek afterwards is needed because get_var expects to start at that field.
	EXPECT_EQ(f->get_32(), 8u);
	f->seek(0);
	EXPECT_EQ(f->get_var(), Variant(1));
	EXPECT_EQ(f->get_position(), first_end);

	// By reference: an id; the whole object only when asked for.
	Ref<EncodedObjectAsID> id = f->get_var();
	ASSERT_TRUE(id.is_valid());
	EXPECT_EQ(id->get_object_id(), object->get_instance_id());
	{
		ErrorCapture errors;
		// get_var is called without asking for objects, so the record holding a whole one is
		// refused and gives null.
		EXPECT_EQ(f->get_var().get_type(), Variant::NIL);
		EXPECT_TRUE(errors.has("Condition \"err != OK\" is true. Returned: Variant()"));
	}
	// The refused record was still consumed: reading goes on at the next one and not in the middle
	// of the object's bytes.
	EXPECT_EQ(f->get_var(), Variant("after"));

	// At the end: a length of 0, which no value has.
	ErrorCapture errors;
	EXPECT_EQ(f->get_var().get_type(), Variant::NIL);
	EXPECT_TRUE(errors.has("Condition \"err != OK\" is true. Returned: Variant()"));
}

TEST(FileBind, LengthsFromTheFileNeverAllocateBeyondIt) {
	// A record claiming nearly 4 GiB in a 10-byte file, and a pascal string
	// claiming 2 GiB: refused without growing anything to that size.
	TempDir dir;
	// The length is read low byte first as 0xf0ffffff, or 4043309055, while only 6 bytes follow
	// it. The literal is split because the hex escape would otherwise take in the letters of
	// "abcdef".
	dir.write("lies.bin", std::string("\xff\xff\xff\xf0" "abcdef", 10));
	Ref<_File> f = file();
	ASSERT_EQ(f->open(dir.str("lies.bin"), _File::READ), OK);
	ErrorCapture errors;
	EXPECT_EQ(f->get_var().get_type(), Variant::NIL);
	// The report shows how the claim is caught: the bytes actually read are counted and compared
	// with the promised length.
	EXPECT_TRUE(errors.has("Condition \"(uint32_t)buff.size() != len\" is true. Returned: Variant()"));

	// The length field reads as 0x80000000, which is 2147483648 and one more than a signed 32-bit
	// number can hold; two bytes follow.
	dir.write("pascal.bin", std::string("\x00\x00\x00\x80xy", 6));
	ASSERT_EQ(f->open(dir.str("pascal.bin"), _File::READ), OK);
	EXPECT_EQ(f->get_pascal_string(), String());

	// A script asking for a huge buffer gets what the file has.
	f->seek(0);
	// Six bytes come back, the 4 of the length field and "xy", since the seek went to the very
	// start.
	EXPECT_EQ(f->get_buffer(0x7fffffff).size(), 6);
	EXPECT_TRUE(f->eof_reached());
}

TEST(FileBind, BuffersLinesAndText) {
	TempDir dir;
	// Eight bytes: a, CR, LF, b, zero, c, LF, d. The explicit length keeps what follows the zero
	// byte, and offset 5 is the letter c.
	dir.write("data.txt", std::string("a\r\nb\0c\nd", 8));
	Ref<_File> f = file();
	ASSERT_EQ(f->open(dir.str("data.txt"), _File::READ), OK);
	f->seek(5);
	EXPECT_EQ(bytes_of(f->get_buffer(10)), "c\nd"); // three bytes before the end
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_buffer(0).size(), 0);
	{
		ErrorCapture errors;
		EXPECT_EQ(f->get_buffer(-1).size(), 0);
		EXPECT_EQ(errors.last(), "Condition \"p_length < 0\" is true. Returned: data");
	}
	{
		// A negative position goes to the file as given: the system refuses
		// it, the position stays and nothing is reported.
		ErrorCapture errors;
		f->seek(3);
		f->seek(-1);
		EXPECT_EQ(f->get_position(), 3);
		EXPECT_EQ(errors.count(), 0u);
	}
	// Every line end, a zero byte too, becomes one line feed; the position stays.
	f->seek(2);
	// Although the position is 2, the text starts at the first byte. The helper text() shows a
	// line feed as <a>: CR LF gives one, the zero byte one and the last LF one.
	EXPECT_EQ(text(f->get_as_text()), "a<a>b<a>c<a>d");
	EXPECT_EQ(f->get_position(), 2);

	ASSERT_EQ(f->open(dir.str("out.txt"), _File::WRITE), OK);
	f->store_line("one");
	// An empty string, like the empty buffer below, must add no byte at all, not even a line end.
	f->store_string("");
	f->store_string("two");
	f->store_buffer(PoolVector<uint8_t>());
	String accented;
	// The literal is split before the last "a", which is a hex digit and would be read as part of
	// the escape.
	accented.parse_utf8("d\xc3\xad" "a");
	f->store_pascal_string(accented);
	f->close();
	// The length written ahead of a pascal string counts UTF-8 bytes and not characters: the three
	// letters take 4 bytes. In all that makes 4 + 3 + 4 + 4 = 15.
	EXPECT_EQ(dir.read("out.txt"), std::string("one\ntwo\x04\0\0\0d\xc3\xad" "a", 15));
	EXPECT_EQ(_File().get_md5(dir.str("out.txt")).length(), 32);
	// A missing file gives an empty string, whereas an empty file, checked next, has a digest like
	// any other.
	EXPECT_EQ(_File().get_md5(dir.str("nothing-here")), "");
	dir.write("empty", "");
	EXPECT_EQ(_File().get_md5(dir.str("empty")), "d41d8cd98f00b204e9800998ecf8427e");
	EXPECT_EQ(_File().get_sha256(dir.str("empty")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
	EXPECT_TRUE(_File().file_exists(dir.str("empty")));
	EXPECT_FALSE(_File().file_exists(dir.path().c_str())); // a folder is no file
	EXPECT_GT(_File().get_modified_time(dir.str("empty")), 0u);
}

TEST(FileBind, CsvRecords) {
	TempDir dir;
	Ref<_File> f = file();
	ASSERT_EQ(f->open(dir.str("t.csv"), _File::WRITE_READ), OK);
	// One field is plain, one contains the quote character and one the delimiter, so both reasons
	// for quoting occur in a single record.
	Vector<String> record;
	record.push_back("a");
	record.push_back("b\"c");
	record.push_back("d,e");
	Vector<String> multiline;
	// The break lies inside a field, so this one record covers two lines of the file and
	// get_csv_line must read on past the first.
	multiline.push_back("line\nbreak");
	multiline.push_back("x");
	f->store_csv_line(record);
	f->store_csv_line(multiline, ";");
	f->seek(0);
	EXPECT_EQ(Variant(f->get_csv_line()), Variant(record));
	EXPECT_EQ(Variant(f->get_csv_line(";")), Variant(multiline));
	f->close();
	// Only fields that need it are quoted, and a quote inside a field is doubled. With ";" as
	// delimiter the second record is separated by that character instead of a comma.
	EXPECT_EQ(dir.read("t.csv"), "a,\"b\"\"c\",\"d,e\"\n\"line\nbreak\";x\n");

	ASSERT_EQ(f->open(dir.str("t.csv"), _File::READ), OK);
	ErrorCapture errors;
	// A delimiter must be exactly one character, so the empty one is refused before anything is
	// read.
	EXPECT_EQ(f->get_csv_line("").size(), 0);
	EXPECT_EQ(errors.last(), "Condition \"p_delim.length() != 1\" is true. Returned: Vector<String>()");
}

TEST(FileBind, EncryptedFiles) {
	TempDir dir;
	const std::string path = dir.path("secret.bin");
	Ref<_File> f = file();
	ASSERT_EQ(f->open_encrypted(path.c_str(), _File::WRITE, key_of(32)), OK);
	f->store_var("hidden");
	f->store_32(77);
	f->close();
	// The container begins with a four-byte tag in plain form, while the stored text must not be
	// found anywhere in the file.
	EXPECT_EQ(dir.read("secret.bin").substr(0, 4), "QVEC");
	EXPECT_EQ(dir.read("secret.bin").find("hidden"), std::string::npos);

	ASSERT_EQ(f->open_encrypted(path.c_str(), _File::READ, key_of(32)), OK);
	EXPECT_EQ(f->get_var(), Variant("hidden"));
	EXPECT_EQ(f->get_32(), 77u);

	// A key of the wrong length is refused as a parameter. One of the right length but with other
	// contents, or from another password, is only noticed once the file's data fail to match,
	// hence the different error.
	const struct {
		std::function<Error()> open;
		Error err;
	} failures[] = {
		{ [&] { return f->open_encrypted(path.c_str(), _File::READ, key_of(16)); }, ERR_INVALID_PARAMETER },
		{ [&] { return f->open_encrypted(path.c_str(), _File::READ, key_of(32, 9)); }, ERR_FILE_CORRUPT },
		{ [&] { return f->open_encrypted_with_pass(path.c_str(), _File::READ, "guess"); }, ERR_FILE_CORRUPT },
		{ [&] { return f->open_encrypted(dir.str("nothing-here"), _File::READ, key_of(32)); }, ERR_FILE_NOT_FOUND },
	};
	for (const auto &c : failures) {
		ErrorCapture errors;
		EXPECT_EQ(c.open(), c.err);
		EXPECT_FALSE(f->is_open());
		// The reports name the failed check, never the secret that failed it.
		for (const CapturedError &e : errors.errors) {
			// The loop variable hides the helper text() within this block.
			for (const std::string &text : { e.error, e.message }) {
				EXPECT_EQ(text.find("guess"), std::string::npos) << text;
				// The wrong key starts with the bytes 9, 10, 11, 12; this is how they would look
				// in hex, and the next line looks for them as a decimal list.
				EXPECT_EQ(text.find("090a0b0c"), std::string::npos) << text;
				EXPECT_EQ(text.find("9, 10, 11"), std::string::npos) << text;
			}
		}
	}

	// Both ways at once would empty the file first: refused, file untouched.
	const std::string before = dir.read("secret.bin");
	{
		ErrorCapture errors;
		EXPECT_EQ(f->open_encrypted(path.c_str(), _File::WRITE_READ, key_of(32)), ERR_INVALID_PARAMETER);
	}
	// The whole contents are compared, so a file that was emptied or had its header rewritten
	// would fail here.
	EXPECT_EQ(dir.read("secret.bin"), before);

	ASSERT_EQ(f->open_encrypted_with_pass(dir.str("pass.bin"), _File::WRITE, "correct horse"), OK);
	f->store_line("by password");
	f->close();
	ASSERT_EQ(f->open_encrypted_with_pass(dir.str("pass.bin"), _File::READ, "correct horse"), OK);
	EXPECT_EQ(f->get_line(), "by password");
}

TEST(FileBind, CompressedFiles) {
	TempDir dir;
	// Covers every mode by its number, so the constants must stay consecutive. The number also
	// goes into the file name, and the checks after the loop count on "packed0" having been
	// written here.
	for (int mode = _File::COMPRESSION_FASTLZ; mode <= _File::COMPRESSION_GZIP; mode++) {
		const String path = dir.str("packed" + std::to_string(mode));
		Ref<_File> f = file();
		f->set_endian_swap(true); // not applied to the container
		ASSERT_EQ(f->open_compressed(path, _File::WRITE, (_File::CompressionMode)mode), OK);
		for (int i = 0; i < 3000; i++) {
			f->store_32(i);
		}
		f->close();
		EXPECT_EQ(dir.read("packed" + std::to_string(mode)).substr(0, 4), "QCPF") << mode;
		ASSERT_EQ(f->open_compressed(path, _File::READ, (_File::CompressionMode)mode), OK);
		// Positions count unpacked bytes: 3000 values of 4 bytes make 12000, and the last begins
		// at 11996. Seeking straight there also tests a jump over all the data before it.
		f->seek(4 * 2999);
		EXPECT_EQ(f->get_32(), 2999u) << mode; // little-endian despite the setting
	}
	Ref<_File> f = file();
	ErrorCapture errors;
	// A container is either read or written; a mode that asks for both is refused although the
	// file exists.
	EXPECT_EQ(f->open_compressed(dir.str("packed0"), _File::READ_WRITE), ERR_UNAVAILABLE);
	// The mode is passed on as given; a file read says its own.
	errors.clear();
	ASSERT_EQ(f->open_compressed(dir.str("packed0"), _File::READ, (_File::CompressionMode)9), OK);
	f->seek(4 * 2999);
	EXPECT_EQ(f->get_32(), 2999u);
	EXPECT_EQ(errors.count(), 0u);
	f->close();
	dir.write("plain", "not a container at all");
	// The file does not begin with the container's tag, so it is refused as unrecognized and the
	// object stays closed.
	EXPECT_EQ(f->open_compressed(dir.str("plain"), _File::READ), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(f->is_open());
}

TEST(FileBind, ScriptInterface) {
	List<MethodInfo> methods;
	ClassDB::get_method_list("_File", &methods, true);
	// The count has to change together with the set of bound methods, so a binding that gets lost
	// shows up here.
	EXPECT_EQ(methods.size(), 46);
	EXPECT_TRUE(ClassDB::has_method("_File", "open_encrypted_with_pass", true));
	// Scripts can store these constants as plain numbers, so the values themselves are checked and
	// not just the names.
	EXPECT_EQ(ClassDB::get_integer_constant("_File", "WRITE_READ"), 7);
	EXPECT_EQ(ClassDB::get_integer_constant("_File", "COMPRESSION_GZIP"), 3);
	Ref<_File> f = file();
	EXPECT_TRUE(ClassDB::set_property(f.ptr(), "endian_swap", true));
	EXPECT_TRUE(f->get_endian_swap());
}

} // namespace QV_TEST_UNIT
