// The memory of FLINT and GMP: their allocation functions (counted into the work budget, failing with
// std::bad_alloc inside a polynomial computation) and the scope of such a computation. Not FLINT's use.
#pragma once

#include <new>

namespace ScalarAlgebra {

// Counts the computations under way (the outermost one releases after a failure) and the releases
// under way (a destructor that clears a FLINT object), where a failed allocation cannot be thrown.
class PolynomialMemory {
  public:
    // Runs work(), which calls FLINT and owns every FLINT object it makes. Inside, FLINT's and GMP's
    // blocks come from malloc, are counted by their usable size into the work budget's live bytes as
    // operator new counts its own, and a block malloc refuses is std::bad_alloc, thrown through FLINT's
    // frames. The blocks FLINT made inside and its unwound frames never freed are then freed, once the
    // outermost work's own objects are gone and FLINT's caches are cleared; the exception goes on.
    // work() returns false when it could not finish for another reason (a limit).
    template <typename Work>
    static bool Run(Work&& work) {
        Enter();
        try {
            const bool result = work();
            Leave(false);
            return result;
        } catch (const std::bad_alloc&) {
            Leave(true);
            throw;
        } catch (...) {
            Leave(false);
            throw;
        }
    }

    // Held by the destructor of an owner of a FLINT object while it clears it: a block needed there
    // (FLINT's cache of integers may grow) cannot fail with an exception; a real failure aborts, as
    // FLINT's own allocation functions do.
    class Releasing {
      public:
        Releasing() { ++releasing_; }
        Releasing(const Releasing&) = delete;
        Releasing& operator=(const Releasing&) = delete;
        ~Releasing() { --releasing_; }
    };
    static bool IsReleasing() { return releasing_ > 0; }

    // True from the moment a block of FLINT or GMP failed until the outermost work has ended. FLINT is
    // C: a function the exception left may hold a block it had already handed to realloc, so the
    // owners of FLINT objects then leave them uncleared, and the outermost work frees every block
    // made inside at once.
    static bool Abandoned() { return abandoned_; }

    // For tests: the n-th block asked for where a failure can be thrown fails (0: none); and the
    // number of such blocks asked for since the last call of FailBlockAt.
    static void FailBlockAt(long n);
    static long BlocksAsked();
    // The blocks made inside computations and not yet freed (0 between computations, but for FLINT's
    // caches).
    static long BlocksHeld();

    // Called by the allocation functions as a failure is thrown.
    static void Abandon() { abandoned_ = true; }

  private:
    static void Enter();
    static void Leave(bool failed) noexcept;
    static int releasing_;
    static bool abandoned_;
};

}  // namespace ScalarAlgebra
