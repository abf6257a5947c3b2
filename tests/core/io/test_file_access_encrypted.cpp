// The "QVEC" container: exact layout, keys and passwords, and headers that
// lie about their length.

#include "core/io/file_access_encrypted.h"
#include "core/io/marshalls.h"
#include "tests/support/allocation_cap.h"
#include "tests/support/error_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace QV_TEST_UNIT {

namespace {

// Builds 32 consecutive byte values from the seed, so keys made from different seeds differ in
// every byte: key_of(1) runs 1 to 32, key_of(2) runs 2 to 33.
Vector<uint8_t> key_of(uint8_t p_seed) {
	Vector<uint8_t> key;
	for (int i = 0; i < 32; i++) {
		key.push_back(p_seed + i);
	}
	return key;
}

// Leaves a sealed e.bin behind, replacing any earlier one. A failed ASSERT returns from this
// helper only, so the calling test would carry on.
void write_container(const TempDir &p_dir, const std::string &p_plain, const Vector<uint8_t> &p_key) {
	FileAccess *base = FileAccess::open(p_dir.str("e.bin"), FileAccess::WRITE);
	ASSERT_TRUE(base);
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	ASSERT_EQ(fae->open_and_parse(base, p_key, FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
	fae->store_buffer((const uint8_t *)p_plain.data(), p_plain.size());
	memdelete(fae); // deleting a writer writes the container
}

// After a successful open r_fae holds base. After a failed one base is still the caller's, so it
// is deleted here and r_fae must not keep a pointer to it.
Error open_reader(const TempDir &p_dir, FileAccessEncrypted &r_fae, const Vector<uint8_t> &p_key, const char *p_file = "e.bin") {
	FileAccess *base = FileAccess::open(p_dir.str(p_file), FileAccess::READ);
	Error err = r_fae.open_and_parse(base, p_key, FileAccessEncrypted::MODE_DECRYPT);
	if (err != OK) {
		memdelete(base);
	}
	return err;
}

} // namespace

TEST(FileAccessEncrypted, LayoutAndRoundTrip) {
	TempDir dir;
	struct Case {
		int plain;
		size_t file;
	};
	// The header takes 32 bytes: magic at 0, mode at 4, MD5 at 8 and content length at 24. The
	// cipher text is padded to a multiple of 16, so 17 bytes take 32 and the file is 64, while 16
	// bytes get no extra block and no content gets no cipher text.
	for (Case c : { Case{ 0, 32 }, Case{ 16, 48 }, Case{ 17, 64 } }) {
		std::string plain(c.plain, 'q');
		write_container(dir, plain, key_of(1));
		std::string file = dir.read("e.bin");
		ASSERT_EQ(file.size(), c.file);
		EXPECT_EQ(file.substr(0, 4), "QVEC");
		EXPECT_EQ(decode_uint32((const uint8_t *)file.data() + 4), 1u);
		EXPECT_EQ(decode_uint64((const uint8_t *)file.data() + 24), (uint64_t)c.plain);
		if (c.plain == 0) {
			// The explicit 16 is needed because the literal contains a zero byte, where a string
			// built without a length would end.
			EXPECT_EQ(file.substr(8, 16), std::string("\xd4\x1d\x8c\xd9\x8f\x00\xb2\x04\xe9\x80\x09\x98\xec\xf8\x42\x7e", 16));
		}

		FileAccessEncrypted fae;
		ASSERT_EQ(open_reader(dir, fae, key_of(1)), OK);
		EXPECT_EQ(fae.get_len(), (uint64_t)c.plain);
		std::string back(c.plain, 0);
		EXPECT_EQ(fae.get_buffer((uint8_t *)back.data(), c.plain), c.plain);
		EXPECT_EQ(back, plain);
		EXPECT_EQ(fae.get_8(), 0);
		EXPECT_TRUE(fae.eof_reached());
	}
}

TEST(FileAccessEncrypted, WrongKeyAndPasswords) {
	TempDir dir;
	write_container(dir, "secret settings", key_of(1));
	ErrorCapture capture;
	FileAccessEncrypted wrong;
	// The key is not checked against the header. A wrong one shows only when the MD5 of the
	// decrypted bytes differs from the stored one.
	EXPECT_EQ(open_reader(dir, wrong, key_of(2)), ERR_FILE_CORRUPT);
	EXPECT_TRUE(capture.has_from("open_and_parse", "Condition \"String::md5(hash) != String::md5(md5d)\" is true. Returned: ERR_FILE_CORRUPT")) << capture.last();
	// Reusing the same accessor also shows that the failed open left it closed; otherwise this
	// would return ERR_ALREADY_IN_USE.
	EXPECT_EQ(open_reader(dir, wrong, Vector<uint8_t>()), ERR_INVALID_PARAMETER);

	// A password keys the container with the hex text of its MD5.
	for (const char *pass : { "hunter2", "" }) {
		FileAccess *base = FileAccess::open(dir.str("e.bin"), FileAccess::WRITE);
		FileAccessEncrypted *w = memnew(FileAccessEncrypted);
		ASSERT_EQ(w->open_and_parse_password(base, pass, FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
		w->store_string("abc");
		memdelete(w);
		CharString hex = String(pass).md5_text().ascii();
		Vector<uint8_t> key;
		// The hex text has 32 characters, and each becomes one key byte. Opening with this raw key
		// instead of the password pins the derivation.
		for (int i = 0; i < 32; i++) {
			key.push_back(hex[i]);
		}
		FileAccessEncrypted r;
		ASSERT_EQ(open_reader(dir, r, key), OK) << pass;
		EXPECT_EQ(r.get_as_utf8_string(), "abc");
	}
}

TEST(FileAccessEncrypted, HeadersThatLie) {
	TempDir dir;
	write_container(dir, std::string(40, 'x'), key_of(3));
	std::string good = dir.read("e.bin");
	// Overwrites p_width bytes of a copy in little-endian order: 1000 at offset 24 becomes E8 03
	// and six zeros.
	auto patched = [&](int p_ofs, uint64_t p_value, int p_width) {
		std::string bad = good;
		for (int i = 0; i < p_width; i++) {
			bad[p_ofs + i] = (char)(p_value >> (8 * i));
		}
		return bad;
	};
	struct Case {
		const char *what;
		std::string bytes;
		Error error;
		const char *report;
	};
	// The good file is 80 bytes, 32 of header and 48 of cipher text for 40 of content. The
	// wrapping length plus 32 is 16 in 64-bit arithmetic, which would fit in the file, yet must be
	// refused. Cut to 76 bytes, the file still passes the length check (32 + 40 = 72) and fails
	// only when 44 of the 48 cipher bytes can be read.
	const Case cases[] = {
		{ "magic", patched(0, 0x12345678, 4), ERR_FILE_UNRECOGNIZED, "Condition \"magic != 0x43455651\" is true. Returned: ERR_FILE_UNRECOGNIZED" },
		{ "mode 0", patched(4, 0, 4), ERR_FILE_CORRUPT, "Condition \"mode == 0\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "mode 5", patched(4, 5, 4), ERR_FILE_CORRUPT, "Index mode = 5 is out of bounds (MODE_MAX = 2)." },
		{ "length past the file", patched(24, 1000, 8), ERR_FILE_CORRUPT, "Condition \"p_base->get_len() < base + length\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "length that wraps", patched(24, 0xFFFFFFFFFFFFFFF0ull, 8), ERR_FILE_CORRUPT, "Condition \"p_base->get_len() < base + length\" is true. Returned: ERR_FILE_CORRUPT" },
		{ "cipher cut short", good.substr(0, good.size() - 4), ERR_FILE_CORRUPT, "Condition \"blen != ds\" is true. Returned: ERR_FILE_CORRUPT" },
	};
	for (const Case &c : cases) {
		dir.write("bad.bin", c.bytes);
		ErrorCapture capture;
		FileAccessEncrypted fae;
		EXPECT_EQ(open_reader(dir, fae, key_of(3), "bad.bin"), c.error) << c.what;
		EXPECT_TRUE(capture.has_from("open_and_parse", c.report)) << c.what << ": " << capture.last();
		EXPECT_FALSE(fae.is_open());
	}
}

// Under an allocation cap, with little address space left: the buffer for
// 2 MiB of content is refused when a container is read and when one is
// sealed; neither reads nor copies into the buffer that was not given, and
// no container is written.
TEST(FileAccessEncrypted, BuffersTheAllocatorRefuses) {
	if (!in_allocation_capped_child("FileAccessEncrypted.BuffersTheAllocatorRefuses", 8)) {
		return;
	}
	TempDir dir;
	const std::string plain(2 << 20, 'p');
	write_container(dir, plain, key_of(1));
	{
		FileAccessEncrypted fae;
		ErrorCapture capture;
		Error err;
		{
			// The container was written before the room shrinks to 1 MiB, half of what its content
			// needs. The checks wait until this scope ends, since they may allocate too.
			AddressSpaceRoom room(1 << 20);
			err = open_reader(dir, fae, key_of(1));
		}
		EXPECT_EQ(err, ERR_OUT_OF_MEMORY);
		EXPECT_TRUE(capture.has("Condition \"data.resize(ds) != OK\" is true. Returned: ERR_OUT_OF_MEMORY"));
	}
	FileAccess *base = FileAccess::open(dir.str("w.bin"), FileAccess::WRITE);
	ASSERT_TRUE(base);
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	ASSERT_EQ(fae->open_and_parse(base, key_of(1), FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
	fae->store_buffer((const uint8_t *)plain.data(), plain.size());
	{
		ErrorCapture capture;
		{
			AddressSpaceRoom room(1 << 20);
			// Closing explicitly, rather than deleting, leaves the accessor alive to be asked for
			// its error.
			fae->close();
		}
		EXPECT_EQ(fae->get_error(), ERR_OUT_OF_MEMORY);
		EXPECT_TRUE(capture.has("Condition \"compressed.resize(len) != OK\" is true. Returned: ERR_OUT_OF_MEMORY"));
	}
	memdelete(fae);
	// Not even a header was written, neither by the failed close nor by the delete after it.
	EXPECT_EQ(dir.read("w.bin"), "");
	end_allocation_capped_body();
}

TEST(FileAccessEncrypted, PositionsAndWritesInMemory) {
	TempDir dir;
	write_container(dir, "0123456789", key_of(4));
	FileAccessEncrypted r;
	ASSERT_EQ(open_reader(dir, r, key_of(4)), OK);
	r.seek(1000);
	EXPECT_EQ(r.get_position(), 10u);
	r.seek_end(-3);
	EXPECT_EQ(r.get_position(), 7u);
	r.seek_end(-20); // taken as a huge unsigned position: clamped to the end
	EXPECT_EQ(r.get_position(), 10u);
	r.seek(5);
	uint8_t buf[8];
	// Only five of the ten bytes remain after position 5. The short read sets the error, and the
	// next seek clears it.
	EXPECT_EQ(r.get_buffer(buf, 8), 5);
	EXPECT_EQ(r.get_error(), ERR_FILE_EOF);
	r.seek(0);
	EXPECT_EQ(r.get_error(), OK);
	ErrorCapture capture;
	r.store_8(1);
	EXPECT_EQ(capture.last(), "Condition \"!writing\" is true.");
	// Declared after dir and so destroyed before it, which lets the destructor seal w.bin first.
	FileAccessEncrypted again;
	FileAccess *base = FileAccess::open(dir.str("w.bin"), FileAccess::WRITE);
	ASSERT_EQ(again.open_and_parse(base, key_of(4), FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
	// The refusal must leave base alone, because the accessor is still writing to it.
	EXPECT_EQ(again.open_and_parse(base, key_of(4), FileAccessEncrypted::MODE_DECRYPT), ERR_ALREADY_IN_USE);
	EXPECT_EQ(capture.last(), "Condition \"file != __null\" is true. Returned: ERR_ALREADY_IN_USE");
	again.seek(0);
	again.store_8('a');
	again.store_8('b');
	again.seek(0);
	again.store_8('z');
	// Storing after a seek back overwrites in place: the content is now "zb", neither cut to one
	// byte nor grown to three.
	EXPECT_EQ(again.get_len(), 2u);
	EXPECT_EQ(again.get_8(), 0);
	EXPECT_EQ(capture.last(), "Condition \"writing\" is true. Returned: 0");
}

} // namespace QV_TEST_UNIT
