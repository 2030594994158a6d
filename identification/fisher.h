// The exact one-sided probability of an antibody identification (Fisher's
// exact test on the 2 x 2 table of antigen and reaction), in integers.
//
//                 antigen +   antigen 0
//   reactive          a           c
//   non-reactive      b           d
//
// With the margins fixed, p is the chance that at least `a` of the
// antigen-positive cells are among the reactive ones:
//   p = sum over k = a .. min(a + b, a + c) of
//       C(a + b, k) * C(c + d, a + c - k) / C(N, a + c),   N = a + b + c + d.
// With b = c = 0 this is 1 / C(a + d, a): 3 + 3 gives 1/20.
#ifndef DORVESTA_IDENTIFICATION_FISHER_H_
#define DORVESTA_IDENTIFICATION_FISHER_H_

#include <optional>
#include <string>

namespace dorvesta {

// Every binomial coefficient up to C(120, 60), about 9.7e34, and every sum of
// products of the formula above (at most C(N, a + c)) fit in 128 bits.
inline constexpr int kMaxFisherCells = 120;

struct Fraction {
  unsigned __int128 num = 0;
  unsigned __int128 den = 1;
  friend bool operator==(const Fraction&, const Fraction&) = default;
};

// p in lowest terms; "1/1" for a = 0 and for a table without cells. Nothing
// when the table has more than kMaxFisherCells cells. REQUIRES: counts >= 0.
std::optional<Fraction> OneSidedFisher(int a, int b, int c, int d);

// p <= 1/k, compared exactly: k * num <= den.
bool AtMostOneIn(const Fraction& p, unsigned k);

// "num/den".
std::string FractionText(const Fraction& p);
double FractionValue(const Fraction& p);

// C(n, k) for 0 <= n <= kMaxFisherCells; 0 when k < 0 or k > n.
unsigned __int128 Binomial(int n, int k);

}  // namespace dorvesta

#endif  // DORVESTA_IDENTIFICATION_FISHER_H_
