// The product of two basis blades by rewriting them as sums of vector sequences, on doubles: the
// entries of the product tables of metrics the expansion of blade_table.cpp does not hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace GeometricAlgebra {

struct BladeTerm;

// e_a e_b over n vectors (bit i: vector i, in name order) with inner products gram[i * n + j] =
// v_i . v_j, symmetric or not, as the rewriting gives it:
//  - a blade as vector sequences: q ^ R = q R - q . R on its first vector q, with
//    q . (r_0 ^ ... ^ r_m) = sum over k of (-1)^k (q . r_k) times the blade without r_k;
//  - a product of sequences as their concatenation, in which the first vector that meets an equal one
//    past vectors v with q . v = 0 only cancels with it: q w_1 .. w_m q = (-1)^m (q . q) w_1 .. w_m,
//    and a null q makes the sequence 0; repeated until nothing cancels;
//  - a sequence back as blades: p R = p . R + p ^ (R - <R>_0), the scalar part s of R giving s p.
// The terms (blade, number) come in any order, none with the number 0; false when the work budget
// stops the work (out is then incomplete).
bool RewrittenProduct(const std::vector<double>& gram, std::size_t n, std::uint64_t a, std::uint64_t b,
                      std::vector<BladeTerm>& out);

// The reverse of e_a the same way: its vector sequences reversed, each back as blades; false when
// the work budget stops the work.
bool RewrittenReverse(const std::vector<double>& gram, std::size_t n, std::uint64_t a,
                      std::vector<BladeTerm>& out);

}  // namespace GeometricAlgebra
