/*
 * Checks least-squares fitting on its own and in a calculator that fits a line over integration
 * time to each pixel. The fixture adds frame sums, starts the calculator, waits until it has
 * finished and then compares the lines. Frames have to be added before the start, and they stay in
 * place until they are cleared.
 */
#include <gmock/gmock.h>

#include <thread>
#include <vector>

#include "correction/statistics/poly_fit.h"
#include "correction/statistics/pre_offset_factors.h"
#include "support/fake_system.h"
#include "support/frames.h"

namespace fpdcalib::test {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pointwise;
using Doubles = std::vector<double>;

Doubles CoefficientsOf(const CPolyFit& fit) {
  return {fit.Coefficients().begin(), fit.Coefficients().end()};
}

TEST(PolyFit, FindsTheLeastSquaresPolynomial) {
  // Coefficients run from the constant term upwards: 5 - x - x^2 + x^3 is -5 at x = -2.
  const struct {
    Doubles x, y, coefficients;
  } cases[] = {
      {{-2, -1, 0, 1, 3}, {-5, 4, 5, 4, 20}, {5, -1, -1, 1}},
      {{0, 1, 2, 3}, {0, 1, 4, 9}, {0, 0, 1}},
      {{0, 1, 2, 3}, {0, 1, 4, 9}, {-1, 3}},
      {{0, 1, 2, 3}, {0, 1, 4, 9}, {3.5}},
  };
  CPolyFit fit;
  for (const auto& c : cases) {
    const int degree = static_cast<int>(c.coefficients.size()) - 1;
    fit.Fit(c.x, c.y, degree);
    const Doubles fromDoubles = CoefficientsOf(fit);
    EXPECT_THAT(fromDoubles, Pointwise(DoubleNear(1e-12), c.coefficients));
    fit.FitFloat(std::vector<float>(c.x.begin(), c.x.end()),
                 std::vector<float>(c.y.begin(), c.y.end()), degree);
    EXPECT_EQ(CoefficientsOf(fit), fromDoubles);
  }
}

TEST(PolyFit, PivotsOnTheLargestMagnitude) {
  // The pivot has to be -1, the larger in magnitude though not in value. Eliminating with 1e-20
  // would round the first unknown to 0 instead of 1.
  Doubles matrix = {1e-20, 1, -1, 1};
  Doubles rightSide = {2, 1};
  Doubles solution(2);
  CPolyFit::SolveLinearSystem(matrix, solution, rightSide);
  EXPECT_THAT(solution, ElementsAre(1, 2));
}

class PreOffsetFactors : public testing::Test {
 protected:
  static constexpr Size kSize{3, 6};

  /// Four frames that average to `level` plus the pixel's index, and three quarters of a count.
  AuxiliaryResult Add(uint32_t integrationMs, int level, uint32_t frameCount = 4) {
    const auto sums =
        MakeImage<uint32_t>(kSize, [&](int y, int x) { return 4 * (level + 3 * y + x) + 3; });
    return calculator_.AddFrame(integrationMs, frameCount, sums.Pixels());
  }

  void ExpectLine(double slope, double intercept) {
    ASSERT_EQ(calculator_.Start(), AuxiliaryResult::Ok);
    while (!calculator_.IsFinished()) std::this_thread::yield();
    ASSERT_EQ(calculator_.Result().size(), kSize.Area());
    for (const auto& factors : calculator_.Result()) {
      EXPECT_EQ(factors.quadratic, 0);
      EXPECT_FLOAT_EQ(factors.slope, slope);
      // The level rises by one from pixel to pixel, and so does the intercept. The expected values
      // leave no room for the extra 0.75, so the average must be cut to a whole count.
      EXPECT_FLOAT_EQ(factors.intercept, intercept++);
    }
  }

  CPreOffsetFacCaculator calculator_{kSize};
};

TEST_F(PreOffsetFactors, FitsALineThroughEveryPixel) {
  ASSERT_EQ(Add(10000, 100), AuxiliaryResult::Ok);
  ASSERT_EQ(Add(5000, 60), AuxiliaryResult::Ok);
  ASSERT_EQ(Add(2000, 30), AuxiliaryResult::Ok);
  // A sum of no frames is refused and must not add a fourth point to the line.
  EXPECT_EQ(Add(1000, 30, 0), AuxiliaryResult::Failed);
  ExpectLine(0.85 / 98, 1390.0 / 98);

  calculator_.ClearFrames();
  ASSERT_EQ(Add(100, 10), AuxiliaryResult::Ok);
  ASSERT_EQ(Add(200, 12), AuxiliaryResult::Ok);
  ExpectLine(0.02, 8);
}

TEST_F(PreOffsetFactors, CanStartAgainAfterAThreadWasRefused) {
  ASSERT_EQ(Add(100, 10), AuxiliaryResult::Ok);
  ASSERT_EQ(Add(200, 12), AuxiliaryResult::Ok);
  {
    FakeSystem system;
    system.threadsLeft = 2;
    EXPECT_EQ(calculator_.Start(), AuxiliaryResult::ThreadStartFailed);
    // A failed start must still count as finished, or a caller that polls would wait forever.
    EXPECT_TRUE(calculator_.IsFinished());
  }
  ExpectLine(0.02, 8);
}

}  // namespace
}  // namespace fpdcalib::test
