/*
 * Computes the one-sided probability as a reduced fraction of 128-bit integers. The binomials come
 * from a shared table built on first use, and the result stays an integer pair until a caller asks
 * for a double. Oversized tables are turned away before a coefficient is looked up, because
 * Binomial checks its row number.
 */
#include "identification/fisher.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/base/abandon.h"

namespace dorvesta {
namespace {

using U128 = unsigned __int128;

// Pascal's triangle up to row kMaxFisherCells: additions only, exact.
const std::array<std::array<U128, kMaxFisherCells + 1>, kMaxFisherCells + 1>& Pascal() {
  static const auto table = [] {
    std::array<std::array<U128, kMaxFisherCells + 1>, kMaxFisherCells + 1> rows{};
    for (int n = 0; n <= kMaxFisherCells; ++n) {
      rows[n][0] = 1;
      // Needs row n - 1 complete; row 0 never enters this loop, so n - 1 is not negative.
      for (int k = 1; k <= n; ++k) rows[n][k] = rows[n - 1][k - 1] + (k < n ? rows[n - 1][k] : 0);
    }
    return rows;
  }();
  return table;
}

U128 Gcd(U128 a, U128 b) {
  while (b != 0) a = std::exchange(b, a % b);
  return a;
}

std::string Decimal(U128 value) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  } while (value != 0);
  return digits;
}

}  // namespace

U128 Binomial(int n, int k) {
  CHECK(n >= 0 && n <= kMaxFisherCells);
  if (k < 0 || k > n) return 0;
  return Pascal()[n][k];
}

std::optional<Fraction> OneSidedFisher(int a, int b, int c, int d) {
  CHECK(a >= 0 && b >= 0 && c >= 0 && d >= 0);
  const int total = a + b + c + d;
  if (total > kMaxFisherCells) return std::nullopt;
  const int positive = a + b;  // antigen-positive cells
  const int reactive = a + c;
  U128 sum = 0;
  // Each k is a table at least as extreme as the observed one: a = 2, b = 1, c = 1, d = 2 sums 9 +
  // 1 over 20, which Gcd 10 reduces to 1/2.
  for (int k = a; k <= std::min(positive, reactive); ++k) {
    sum += Binomial(positive, k) * Binomial(total - positive, reactive - k);
  }
  const U128 den = Binomial(total, reactive);
  const U128 divisor = Gcd(sum, den);
  return Fraction{sum / divisor, den / divisor};
}

// Equality counts: 1/20 passes for k = 20.
bool AtMostOneIn(const Fraction& p, unsigned k) { return static_cast<U128>(k) * p.num <= p.den; }

std::string FractionText(const Fraction& p) { return Decimal(p.num) + "/" + Decimal(p.den); }

// Converts before dividing, since integer division would give 0 for p below 1.
double FractionValue(const Fraction& p) {
  return static_cast<double>(p.num) / static_cast<double>(p.den);
}

}  // namespace dorvesta
