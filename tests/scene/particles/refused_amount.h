#ifndef QV_TEST_REFUSED_AMOUNT_H
#define QV_TEST_REFUSED_AMOUNT_H

// Asks a CPU particles node (2D or 3D) for four times its amount while the
// buffer it last handed over is held, as the server holds it, and the pool
// arrays' record table is full, so the copy its buffer needs is refused:
// the node must report it and keep its amount, its buffer's size and every
// byte of its pool.

#include "tests/support/error_capture.h"
#include "tests/support/pool_record_filler.h"

#include <cstdint>
#include <string>
#include <vector>

template <class N>
std::vector<uint8_t> particle_pool_bytes(const N *p_node) {
	const auto pool = p_node->get_particles();
	const uint8_t *bytes = reinterpret_cast<const uint8_t *>(pool.read().ptr());
	return std::vector<uint8_t>(bytes, bytes + pool.size() * sizeof(pool[0]));
}

template <class N, class Buffer>
void expect_refused_amount_keeps_the_pool(N *p_node, Buffer (N::*p_buffer)() const, ErrorCapture &r_errors) {
	const int amount = p_node->get_amount();
	const int buffer_size = (p_node->*p_buffer)().size();
	const std::vector<uint8_t> pool = particle_pool_bytes(p_node);
	{
		const Buffer handed = (p_node->*p_buffer)();
		PoolRecordFiller filler;
		r_errors.clear();
		p_node->set_amount(amount * 4);
	}
	ASSERT_FALSE(r_errors.errors.empty());
	EXPECT_EQ(r_errors.errors.back().message,
			"Out of memory for " + std::to_string(amount * 4) + " particles; the amount stays " + std::to_string(amount) + ".");
	EXPECT_EQ(p_node->get_amount(), amount);
	EXPECT_EQ((p_node->*p_buffer)().size(), buffer_size);
	EXPECT_EQ(particle_pool_bytes(p_node), pool);
}

#endif // QV_TEST_REFUSED_AMOUNT_H
