// StreamPeer's typed wire encodings, through the in-memory StreamPeerBuffer,
// and the buffer's own position and copy rules.

#include "core/io/stream_peer.h"
#include "tests/support/error_capture.h"

#include "core/variant/variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace QV_TEST_UNIT {

namespace {

std::vector<uint8_t> bytes_of(const Ref<StreamPeerBuffer> &p_buf) {
	PoolVector<uint8_t> data = p_buf->get_data_array();
	std::vector<uint8_t> out;
	for (int i = 0; i < data.size(); i++) {
		out.push_back(data[i]);
	}
	return out;
}

Ref<StreamPeerBuffer> buffer_of(const std::vector<uint8_t> &p_bytes) {
	Ref<StreamPeerBuffer> buf;
	buf.instance();
	PoolVector<uint8_t> data;
	for (uint8_t b : p_bytes) {
		data.push_back(b);
	}
	buf->set_data_array(data);
	return buf;
}

} // namespace

TEST(StreamPeer, TypedWritesInBothByteOrders) {
	Ref<StreamPeerBuffer> le;
	le.instance();
	le->put_32(0x01020304);
	le->put_8(-1);
	le->put_string("AB");
	String e_acute;
	e_acute.parse_utf8("\xc3\xa9");
	le->put_utf8_string(e_acute);
	EXPECT_EQ(bytes_of(le), (std::vector<uint8_t>{ 4, 3, 2, 1, 0xff, 2, 0, 0, 0, 'A', 'B', 2, 0, 0, 0, 0xc3, 0xa9 }));

	Ref<StreamPeerBuffer> be;
	be.instance();
	be->set_big_endian(true);
	be->put_32(0x01020304);
	be->put_u16(0xABCD);
	be->put_double(1.0);
	EXPECT_EQ(bytes_of(be), (std::vector<uint8_t>{ 1, 2, 3, 4, 0xab, 0xcd, 0x3f, 0xf0, 0, 0, 0, 0, 0, 0 }));
	be->seek(0);
	EXPECT_EQ(be->get_32(), 0x01020304);
	EXPECT_EQ(be->get_u16(), 0xABCD);
	EXPECT_EQ(be->get_double(), 1.0);
}

TEST(StreamPeer, ReadsWidenAndStopAtEmbeddedZero) {
	Ref<StreamPeerBuffer> ff = buffer_of(std::vector<uint8_t>(8, 0xff));
	EXPECT_EQ(ff->get_u32(), 0xffffffffu);
	ff->seek(0);
	EXPECT_EQ(ff->get_32(), -1);
	ff->seek(0);
	EXPECT_EQ(int64_t(ff->get_u64()), -1);

	Ref<StreamPeerBuffer> s = buffer_of({ 3, 0, 0, 0, 'a', 0, 'b', 9 });
	EXPECT_EQ(s->get_string(), "a");
	EXPECT_EQ(s->get_position(), 7); // all three payload bytes consumed
}

TEST(StreamPeer, HostileLengthPrefixesAreRefused) {
	ErrorCapture capture;
	Ref<StreamPeerBuffer> neg = buffer_of({ 0xff, 0xff, 0xff, 0xff });
	EXPECT_EQ(neg->get_string(), "");
	EXPECT_EQ(capture.last(), "Condition \"p_bytes < 0\" is true. Returned: String()");
	neg->seek(0);
	EXPECT_EQ(neg->get_utf8_string(), "");
	EXPECT_EQ(capture.last(), "Condition \"p_bytes < 0\" is true. Returned: String()");
	neg->seek(0);
	// A negative length fails the buffer's sizing, reported by it first.
	capture.clear();
	EXPECT_EQ(neg->get_var(), Variant());
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(capture.last(), "Condition \"err != OK\" is true. Returned: Variant()");
	// A 1 GiB prefix over 4 bytes: the 4 bytes are read (into a buffer that
	// grows only as bytes arrive), then the short read fails.
	const struct {
		const char *call;
		std::function<bool(StreamPeerBuffer *)> empty;
		const char *report;
	} reads[] = {
		{ "get_var", [](StreamPeerBuffer *p) { return p->get_var() == Variant(); }, "Condition \"err != OK\" is true. Returned: Variant()" },
		{ "get_string", [](StreamPeerBuffer *p) { return p->get_string().empty(); }, "Condition \"err != OK\" is true. Returned: String()" },
		{ "get_utf8_string", [](StreamPeerBuffer *p) { return p->get_utf8_string().empty(); }, "Condition \"err != OK\" is true. Returned: String()" },
	};
	for (const auto &r : reads) {
		Ref<StreamPeerBuffer> huge = buffer_of({ 0, 0, 0, 0x40, 1, 2, 3, 4 });
		capture.clear();
		EXPECT_TRUE(r.empty(huge.ptr())) << r.call;
		EXPECT_EQ(capture.count(), 1u) << r.call;
		EXPECT_EQ(capture.last(), r.report) << r.call;
		EXPECT_EQ(huge->get_position(), 8) << r.call;
	}
}

TEST(StreamPeer, VariantsTravelAndObjectsNeedConsent) {
	Ref<StreamPeerBuffer> buf;
	buf.instance();
	Array a;
	a.push_back(7);
	a.push_back("seven");
	buf->put_var(a);
	Ref<StreamPeerBuffer> other;
	other.instance();
	buf->put_var(Variant(other.ptr()), true);
	buf->seek(0);
	EXPECT_EQ(buf->get_var(), Variant(a));
	ErrorCapture capture;
	EXPECT_EQ(buf->get_var(false), Variant());
	EXPECT_TRUE(capture.count() >= 1);
}

// A byte from 0x80 up reads as the character of that code, so Latin-1 text
// comes back as it was written. Widened with its sign it was a negative code
// unit: no character, and gone from the text's UTF-8 form.
TEST(StreamPeer, StringBytesAboveAsciiReadBackAsTheirCharacters) {
	String text;
	for (int c : { int('a'), 0x80, 0xe9, 0xff }) {
		text += String::chr(c);
	}
	Ref<StreamPeerBuffer> buf;
	buf.instance();
	buf->put_string(text);
	EXPECT_EQ(bytes_of(buf), (std::vector<uint8_t>{ 4, 0, 0, 0, 'a', 0x80, 0xe9, 0xff }));
	const struct {
		int count;
		const char *utf8;
	} reads[] = {
		{ -1, "a\xc2\x80\xc3\xa9\xc3\xbf" },
		{ 2, "a\xc2\x80" },
	};
	for (const auto &r : reads) {
		SCOPED_TRACE(r.count);
		buf->seek(r.count < 0 ? 0 : 4);
		const String back = buf->get_string(r.count);
		EXPECT_EQ(std::string(back.utf8().get_data()), r.utf8);
		if (r.count < 0) {
			EXPECT_EQ(back, text);
		}
	}
}

TEST(StreamPeerBuffer, PositionSeekResizeAndCopies) {
	Ref<StreamPeerBuffer> buf;
	buf.instance();
	buf->put_32(5);
	EXPECT_EQ(buf->get_size(), 4);
	EXPECT_EQ(buf->get_position(), 4);
	uint8_t out[10];
	int got = -1;
	buf->seek(1);
	EXPECT_EQ(buf->get_partial_data(out, 10, got), OK);
	EXPECT_EQ(got, 3);
	buf->seek(1);
	EXPECT_EQ(buf->get_data(out, 10), ERR_INVALID_PARAMETER);
	EXPECT_EQ(buf->get_position(), 4);
	{
		ErrorCapture capture;
		buf->seek(5);
		buf->seek(-1);
		EXPECT_EQ(capture.count(), 2u);
		EXPECT_EQ(buf->get_position(), 4);
	}
	buf->resize(10);
	buf->seek(8);
	buf->resize(2);
	EXPECT_EQ(buf->get_available_bytes(), -6);
	buf->put_8(1);
	EXPECT_EQ(buf->get_size(), 9);

	PoolVector<uint8_t> mine;
	mine.push_back(1);
	buf->set_data_array(mine);
	buf->seek(1);
	buf->put_8(2);
	EXPECT_EQ(mine.size(), 1); // copy-on-write
	buf->set_big_endian(true);
	Ref<StreamPeerBuffer> dup = buf->duplicate();
	EXPECT_EQ(dup->get_position(), 0);
	EXPECT_FALSE(dup->is_big_endian_enabled());
	EXPECT_EQ(dup->get_size(), 2);
	buf->clear();
	EXPECT_EQ(buf->get_size(), 0);
	EXPECT_EQ(dup->get_size(), 2);
}

// Counts near the int range: position plus count wraps negative, and a
// check made on that sum let reads and writes run far past the array.
TEST(StreamPeerBuffer, CountsNearTheIntRangeStayInsideTheArray) {
	struct Case {
		int count;
		int received;
	};
	const Case cases[] = {
		{ INT32_MAX - 2, 3 }, // 3 + count is exactly 2^31
		{ INT32_MAX, 3 },
		{ 2, 2 },
		{ 3, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		Ref<StreamPeerBuffer> buf = buffer_of({ 1, 2, 3, 4, 5, 6 });
		buf->seek(3);
		uint8_t out[8] = {};
		int got = -1;
		EXPECT_EQ(buf->get_partial_data(out, c.count, got), OK);
		EXPECT_EQ(got, c.received);
		EXPECT_EQ(out[0], 4);
		EXPECT_EQ(out[c.received - 1], 3 + c.received);
		EXPECT_EQ(buf->get_position(), 3 + c.received);

		buf->seek(3);
		EXPECT_EQ(buf->get_data(out, c.count), c.count == c.received ? OK : ERR_INVALID_PARAMETER);
		EXPECT_EQ(buf->get_position(), 3 + c.received);
	}

	// A position left near the top of the range by a shrinking resize: a
	// write that would pass the range is refused and touches nothing.
	Ref<StreamPeerBuffer> buf;
	buf.instance();
	const int high = INT32_MAX - 10;
	buf->resize(high); // never touched, so never backed by memory
	buf->seek(high);
	buf->resize(0);
	uint8_t bytes[20] = {};
	ErrorCapture capture;
	EXPECT_EQ(buf->put_data(bytes, 20), ERR_OUT_OF_MEMORY);
	int sent = -1;
	EXPECT_EQ(buf->put_partial_data(bytes, 20, sent), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(sent, 0);
	EXPECT_EQ(capture.count(), 2u);
	EXPECT_EQ(buf->get_size(), 0);
	EXPECT_EQ(buf->get_position(), high);
}

TEST(StreamPeer, ScriptWrappersReportThroughArrays) {
	Ref<StreamPeerBuffer> buf;
	buf.instance();
	auto call1 = [&](const char *p_name, const Variant &p_arg) {
		Array args;
		args.push_back(p_arg);
		return buf->callv(p_name, args);
	};
	Variant r = call1("put_partial_data", PoolVector<uint8_t>());
	EXPECT_EQ(Array(r)[0], Variant(0));
	EXPECT_EQ(Array(r)[1], Variant(0));
	ErrorCapture capture;
	r = call1("get_data", -1);
	EXPECT_EQ(Array(r)[0], Variant(ERR_OUT_OF_MEMORY));
	buf->put_u8(9);
	buf->seek(0);
	r = call1("get_partial_data", 5);
	EXPECT_EQ(Array(r)[0], Variant(OK));
	EXPECT_EQ(PoolVector<uint8_t>(Array(r)[1]).size(), 1);
}

} // namespace QV_TEST_UNIT
