#include "servers/physics_2d/step_2d_sw.h"

#include "core/os/os.h"

static uint64_t _ticks() {
	return OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
}

// Depth first: a body's constraints in order, and through each one the
// bodies beyond it, before the body's next constraint. Static and kinematic
// bodies join no island and the walk does not go on through them. A partner
// in another space joins, so that a joint pulling on a sleeping body there
// wakes it, and so does one in no space (a joint may hold one never put in
// a space, or out of it for a while): one that may not sleep keeps its
// island awake. The walk keeps its own stack, so a pile of thousands of
// bodies does not recurse.
void Step2DSW::_populate_island(Body2DSW *p_body, Body2DSW **p_island, Constraint2DSW **p_constraint_island) {
	island_stack.clear();
	const auto enter = [&](Body2DSW *p_entered) {
		p_entered->set_island_next(*p_island);
		p_entered->set_island_step(_step);
		*p_island = p_entered;
		island_stack.push_back({ p_entered, p_entered->get_constraint_map().front(), -1 });
	};
	enter(p_body);
	while (island_stack.size()) {
		IslandFrame &f = island_stack[island_stack.size() - 1];
		if (!f.constraint) {
			island_stack.resize(island_stack.size() - 1);
			continue;
		}
		Constraint2DSW *c = const_cast<Constraint2DSW *>(f.constraint->key());
		if (f.next_body < 0) {
			if (c->get_island_step() == _step) {
				f.constraint = f.constraint->next(); // already in the island
				continue;
			}
			c->set_island_step(_step);
			c->set_island_next(*p_constraint_island);
			*p_constraint_island = c;
			f.next_body = 0;
		}
		Body2DSW *other = nullptr;
		while (f.next_body < c->get_body_count()) {
			const int i = f.next_body++;
			if (i == f.constraint->value()) {
				continue;
			}
			Body2DSW *candidate = c->get_body_ptr()[i];
			if (candidate && candidate->get_island_step() != _step &&
					(candidate->get_mode() == Physics2DServer::BODY_MODE_RIGID || candidate->get_mode() == Physics2DServer::BODY_MODE_CHARACTER)) {
				other = candidate;
				break;
			}
		}
		if (!other) {
			f.constraint = f.constraint->next();
			f.next_body = -1;
			continue;
		}
		enter(other); // f is not used past this point: the stack may grow
	}
}

Constraint2DSW *Step2DSW::_setup_island(Constraint2DSW *p_island, real_t p_delta) {
	// Constraints with nothing to solve this step leave the island; the
	// others keep their order.
	Constraint2DSW *head = nullptr;
	Constraint2DSW *tail = nullptr;
	Constraint2DSW *next = nullptr;
	for (Constraint2DSW *ci = p_island; ci; ci = next) {
		next = ci->get_island_next();
		if (!ci->setup(p_delta)) {
			continue;
		}
		ci->set_island_next(nullptr);
		if (tail) {
			tail->set_island_next(ci);
		} else {
			head = ci;
		}
		tail = ci;
	}
	return head;
}

void Step2DSW::_solve_island(Constraint2DSW *p_island, int p_iterations, real_t p_delta) {
	for (int i = 0; i < p_iterations; i++) {
		Constraint2DSW *ci = p_island;
		while (ci) {
			ci->solve(p_delta);
			ci = ci->get_island_next();
		}
	}
}

void Step2DSW::_check_suspend(const Space2DSW *p_space, Body2DSW *p_island, real_t p_delta) {
	// Every rigid body's rest time is brought up to date, even once the
	// island is known to stay awake; an awake character keeps it awake.
	// The thresholds are those of the space being stepped, whatever space
	// a member is in: a member may be in none.
	bool can_sleep = true;
	for (Body2DSW *b = p_island; b; b = b->get_island_next()) {
		switch (b->get_mode()) {
			case Physics2DServer::BODY_MODE_CHARACTER:
				if (b->is_active()) {
					can_sleep = false;
				}
				break;
			case Physics2DServer::BODY_MODE_RIGID:
				if (!b->sleep_test(p_space, p_delta)) {
					can_sleep = false;
				}
				break;
			default:
				break;
		}
	}

	// Put all to sleep or wake up everyone.
	for (Body2DSW *b = p_island; b; b = b->get_island_next()) {
		if (b->get_mode() == Physics2DServer::BODY_MODE_STATIC || b->get_mode() == Physics2DServer::BODY_MODE_KINEMATIC) {
			continue;
		}
		if (b->is_active() == can_sleep) {
			b->set_active(!can_sleep);
		}
	}
}

void Step2DSW::step(Space2DSW *p_space, real_t p_delta, int p_iterations) {
	p_space->lock(); // can't access space during this
	p_space->setup(); // update inertias, etc

	// A step of no length (a time scale of 0) runs whole: the callbacks and
	// the moved areas' pairs still have their step, though nothing moves.
	// Whatever divides by the step guards that division itself.

	const SelfList<Body2DSW>::List *body_list = &p_space->get_active_body_list();

	// Integrate forces.
	uint64_t profile_begtime = _ticks();
	uint64_t profile_endtime = 0;

	const SelfList<Body2DSW> *b = body_list->first();
	int active_count = 0;
	while (b) {
		b->self()->integrate_forces(p_delta);
		b = b->next();
		active_count++;
	}
	p_space->set_active_objects(active_count);

	profile_endtime = _ticks();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_INTEGRATE_FORCES, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Generate islands.
	Body2DSW *island_list = nullptr;
	Constraint2DSW *constraint_island_list = nullptr;
	b = body_list->first();
	int island_count = 0;
	while (b) {
		Body2DSW *body = b->self();
		if (body->get_island_step() != _step) {
			Body2DSW *island = nullptr;
			Constraint2DSW *constraint_island = nullptr;
			_populate_island(body, &island, &constraint_island);

			island->set_island_list_next(island_list);
			island_list = island;

			if (constraint_island) {
				constraint_island->set_island_list_next(constraint_island_list);
				constraint_island_list = constraint_island;
				island_count++;
			}
		}
		b = b->next();
	}
	p_space->set_island_count(island_count);

	// Areas that moved re-check their pairs.
	SelfList<Area2DSW>::List &aml = p_space->get_moved_area_list();
	while (aml.first()) {
		for (const Set<Constraint2DSW *, ConstraintOrder>::Element *E = aml.first()->self()->get_constraints().front(); E; E = E->next()) {
			Constraint2DSW *c = E->get();
			if (c->get_island_step() == _step) {
				continue;
			}
			c->set_island_step(_step);
			c->set_island_next(nullptr);
			c->set_island_list_next(constraint_island_list);
			constraint_island_list = c;
		}
		aml.remove(aml.first());
	}

	profile_endtime = _ticks();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_GENERATE_ISLANDS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Setup constraints.
	Constraint2DSW *solve_list = nullptr;
	Constraint2DSW *solve_tail = nullptr;
	Constraint2DSW *next_island = nullptr;
	for (Constraint2DSW *ci = constraint_island_list; ci; ci = next_island) {
		next_island = ci->get_island_list_next();
		Constraint2DSW *head = _setup_island(ci, p_delta);
		if (!head) {
			continue;
		}
		head->set_island_list_next(nullptr);
		if (solve_tail) {
			solve_tail->set_island_list_next(head);
		} else {
			solve_list = head;
		}
		solve_tail = head;
	}

	profile_endtime = _ticks();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_SETUP_CONSTRAINTS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Solve constraints.
	Constraint2DSW *ci = solve_list;
	while (ci) {
		_solve_island(ci, p_iterations, p_delta);
		ci = ci->get_island_list_next();
	}

	profile_endtime = _ticks();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_SOLVE_CONSTRAINTS, profile_endtime - profile_begtime);
	profile_begtime = profile_endtime;

	// Integrate velocities.
	b = body_list->first();
	while (b) {
		const SelfList<Body2DSW> *n = b->next();
		b->self()->integrate_velocities(p_delta);
		b = n; // in case it shuts itself down
	}

	// Sleep / wake up.
	Body2DSW *bi = island_list;
	while (bi) {
		_check_suspend(p_space, bi, p_delta);
		bi = bi->get_island_list_next();
	}

	profile_endtime = _ticks();
	p_space->set_elapsed_time(Space2DSW::ELAPSED_TIME_INTEGRATE_VELOCITIES, profile_endtime - profile_begtime);

	p_space->unlock();
	_step++;
}
