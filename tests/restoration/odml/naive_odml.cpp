/*
 * Filters row defects and row noise out of a frame, one pixel at a time. Process marks lines on
 * the unfiltered frame, repairs them and evens out the rows in the order that IsFirstP asks for,
 * and last may put clipped pixels back. Smoothing goes through CoefficientSums, whose windows are
 * read through At, which mirrors coordinates into the frame. With IsDual, even and odd columns
 * form two lattices, and windows with step_ keep to one of them. No state is kept between calls.
 */
#include "naive_odml.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace fpdcalib::test {

template <class Pixels>
auto& NaiveOdMl::At(Pixels& image, int y, int x, int slack) const {
  if (y < -(height_ / 2) || y >= height_ + height_ / 2 || x < -(width_ / 2) ||
      x >= width_ + width_ / 2 + slack) {
    throw std::out_of_range("beyond the margins");
  }
  // The edge row itself is not repeated: row -1 reads row 1, and row height_ reads row height_ -
  // 2.
  const int row = y < 0 ? -y : y < height_ ? y : 2 * height_ - 2 - y;
  int column = x;
  // The mirrored column keeps the parity of x, so a lattice never reads the other one: with
  // IsDual, -1 becomes 3 and -2 becomes 2. The test is for != 0 because -1 % 2 is -1 in C++.
  if (x < 0) column = p_.IsDual && x % 2 != 0 ? 2 - x : -x;
  if (x >= width_) column = p_.IsDual && x % 2 == 0 ? 2 * width_ - 4 - x : 2 * width_ - 2 - x;
  return image(row, column);
}

// Goes row by row from the left. RunningSums and Fill rely on this order, since they read results
// already written above or to the left.
template <class Visit>
void NaiveOdMl::ForEachPixel(Visit visit) const {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) visit(y, x);
  }
}

template <class Visit>
void NaiveOdMl::ForEachIn(Shape shape, int y, int x, Visit visit) const {
  // An even size reaches one place further down and right: 4 gives the offsets -1 to 2, 3 gives -1
  // to 1.
  for (int i = shape.rows / 2 - shape.rows + 1; i <= shape.rows / 2; ++i) {
    for (int j = shape.columns / 2 - shape.columns + 1; j <= shape.columns / 2; ++j) {
      visit(y + i, x + j * shape.step);
    }
  }
}

// Derives each sum from one already known, by exchanging the row or column that enters the window
// for the one that leaves. That fits odd sizes only, which is what Residual and Corrected ask for.
// With double, the order of the exchanges also decides the rounding.
template <class Sum, class T>
Image<Sum> NaiveOdMl::RunningSums(const Image<T>& image, Shape shape, bool squares) const {
  Image<Sum> sums(image.GetSize());
  ForEachPixel([&](int y, int x) {
    Sum sum = 0;
    const auto exchange = [&](Sum in, Sum out) {
      // The difference of two squares, in * in - out * out, as a product.
      sum = squares ? sum + (in + out) * (in - out) : sum + in - out;
    };
    if (shape.rows > 1 && y > 0) {
      sum = sums(y - 1, x);
      ForEachIn({1, shape.columns, shape.step}, y, x, [&](int, int c) {
        exchange(At(image, y + shape.rows / 2, c), At(image, y - shape.rows / 2 - 1, c));
      });
    } else if (shape.rows == 1 && x >= shape.step) {
      sum = sums(y, x - shape.step);
      const int reach = shape.columns / 2 * shape.step;
      exchange(At(image, y, x + reach), At(image, y, x - reach - shape.step));
    } else {
      ForEachIn(shape, y, x, [&](int r, int c) {
        const Sum value = At(image, r, c);
        sum += squares ? value * value : value;
      });
    }
    sums(y, x) = sum;
  });
  return sums;
}

// Fits a line a * p + b to each window, then sums a and b over the windows around each pixel.
// Frames are summed in int64_t, so without rounding.
template <class T>
std::pair<Plane, Plane> NaiveOdMl::CoefficientSums(const Image<T>& image, Shape shape,
                                                   double eps) const {
  using Sum = std::conditional_t<std::is_integral_v<T>, int64_t, double>;
  const Image<Sum> s1 = RunningSums<Sum>(image, shape, false);
  const Image<Sum> s2 = RunningSums<Sum>(image, shape, true);
  const int n = shape.rows * shape.columns;
  Plane a(image.GetSize());
  Plane b(image.GetSize());
  ForEachPixel([&](int y, int x) {
    // This is n * n times the variance, and e is eps on the same scale. So a nears 1 where the
    // detail far exceeds eps, and in a flat window a is 0 and b is the mean. A positive eps keeps
    // the divisor above zero there.
    const auto d = static_cast<double>(n * s2(y, x) - s1(y, x) * s1(y, x));
    const double e = eps * n * n;
    a(y, x) = d / (d + e);
    b(y, x) = e / (d + e) * static_cast<double>(s1(y, x)) / n;
  });
  return {RunningSums<double>(a, shape, false), RunningSums<double>(b, shape, false)};
}

template <class T>
Plane NaiveOdMl::Residual(const Image<T>& image, int hRadius, int vRadius, double eps) const {
  // A window of several rows takes every second column, whatever IsDual says; a single row takes
  // adjacent ones.
  const Shape shape{2 * vRadius + 1, 2 * hRadius + 1, vRadius == 0 ? 1 : 2};
  const auto sums = CoefficientSums(image, shape, eps);
  Plane residual(image.GetSize());
  ForEachPixel([&](int y, int x) {
    const double p = image(y, x);
    residual(y, x) = p - (p * sums.first(y, x) + sums.second(y, x)) / (shape.rows * shape.columns);
  });
  return residual;
}

// The template body is visible only here, so other sources can link just these two pixel types.
template Plane NaiveOdMl::Residual(const Frame&, int, int, double) const;
template Plane NaiveOdMl::Residual(const Plane&, int, int, double) const;

bool NaiveOdMl::AllSet(const Map& map, Shape shape, int y, int x) const {
  bool all = true;
  ForEachIn(shape, y, x, [&](int r, int c) { all &= At(map, r, c) != 0; });
  return all;
}

// Marks that fall in the margin land on their mirror image inside the frame. Without a mark
// nothing changes, but the reach is still checked by At.
void NaiveOdMl::Spread(Map& map, Shape shape, int y, int x, bool mark) const {
  ForEachIn(shape, y, x, [&](int r, int c) { At(map, r, c) |= mark ? 1 : 0; });
}

// Marks a whole run, gaps included, once at least PG of its places stand out from the rows above
// and below.
void NaiveOdMl::MarkSegments(const Plane& residual, int detection, Map& marks) const {
  Map standsOut(marks.GetSize());
  ForEachPixel([&](int y, int x) {
    standsOut(y, x) = 2 * std::abs(residual(y, x)) - std::abs(At(residual, y - 1, x)) -
                          std::abs(At(residual, y + 1, x)) >
                      p_.PT[detection];
  });
  const Shape run{1, p_.PF[detection] / step_ * step_, step_};
  const int slack = width_ % step_;  // An odd width has one more centre, outside the frame.
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_ + slack; ++x) {
      int count = 0;
      ForEachIn(run, y, x, [&](int, int c) { count += At(standsOut, y, c, slack); });
      if (count < p_.PG[detection]) continue;
      // Places left of the frame are dropped, while those past its right edge are mirrored back
      // in.
      ForEachIn(run, y, x, [&](int, int c) { At(marks, y, c, slack) |= c >= 0 ? 1 : 0; });
    }
  }
}

Map NaiveOdMl::DetectLines(const Frame& frame) const {
  const auto pass = [&](const auto& image, int i) {
    return Residual(image, p_.PA[i], p_.PB[i], p_.PK[i]);
  };
  Map lines(frame.GetSize());
  MarkSegments(pass(frame, 0), 0, lines);
  // The second search sees the frame with the first lines filled, so that they cannot hide weaker
  // ones beside them. Its marks join the same map.
  MarkSegments(pass(Fill(frame, lines), 1), 1, lines);
  if (p_.PP) return lines;

  Map stretches(frame.GetSize());
  MarkSegments(pass(pass(frame, 2), 3), 2, stretches);
  const Shape shape{p_.PPA, p_.PPB, 1};
  Map grown(frame.GetSize());
  // Has to finish before the next pass changes lines. Marks that also lie in stretches do not
  // grow.
  ForEachPixel([&](int y, int x) { Spread(grown, shape, y, x, lines(y, x) && !stretches(y, x)); });
  // Growing and then shrinking by the same offsets closes gaps: with PPB = 2, marks at columns 3
  // and 5 grow to 3 to 6, and column 4 is added.
  ForEachPixel([&](int y, int x) { lines(y, x) |= AllSet(grown, shape, y, x) ? 1 : 0; });
  return lines;
}

// Marked rows above are already replaced when a pixel is reached, so y - 1 can be used as it is.
// If a whole column is marked, its top value stays and is copied down.
Frame NaiveOdMl::Fill(Frame frame, const Map& marks) const {
  ForEachPixel([&](int y, int x) {
    if (!marks(y, x)) return;
    int good = y + 1;
    while (good < height_ && marks(good, x)) ++good;
    if (y == 0 && good < height_) frame(y, x) = frame(good, x);
    if (y > 0 && good < height_) frame(y, x) = (frame(y - 1, x) + frame(good, x) + 1) / 2;
    if (y > 0 && good == height_) frame(y, x) = frame(y - 1, x);
  });
  return frame;
}

void NaiveOdMl::RepairLattice(Frame& frame, const Frame& filled, const Map& marks, int y,
                              int x0) const {
  const int k = p_.PS;
  while (x0 < width_ && !marks(y, x0)) x0 += step_;
  // Also leaves when no mark was found. With fewer than k places from the first mark on, the
  // lattice stays as it is.
  if (x0 + step_ * (k - 1) >= width_) return;

  std::vector<int> offsets;
  for (int x = x0; x < width_; x += step_) {
    const int offset = frame(y, x) - (filled(y - 1, x) + filled(y + 1, x)) / 2;
    // The first k offsets count even without a mark; later unmarked places count as 0. All are
    // taken before the loop below changes the row.
    offsets.push_back(std::ssize(offsets) < k || marks(y, x) ? offset : 0);
  }
  for (int i = 0, x = x0; x < width_; ++i, x += step_) {
    if (!marks(y, x)) continue;
    // Too close to either end for a full median window, so the value from the neighbouring rows
    // has to do.
    if (i < k / 2 || x >= width_ - step_ * (k / 2)) {
      frame(y, x) = filled(y, x);
    } else {
      std::vector<int> window(offsets.begin() + (i - k / 2), offsets.begin() + (i - k / 2 + k));
      std::ranges::sort(window);
      frame(y, x) = std::clamp(frame(y, x) - window[k / 2], 0, 65535);
    }
  }
}

void NaiveOdMl::Repair(Frame& frame, const Map& marks) const {
  const Frame filled = Fill(frame, marks);
  ForEachPixel([&](int y, int x) {
    // These rows lack a neighbour on one side, so no offset can be measured.
    if (y == 0 || y == height_ - 1) {
      frame(y, x) = filled(y, x);
    } else if (x < step_) {
      RepairLattice(frame, filled, marks, y, x);
    }
  });
}

Map NaiveOdMl::DefectMask(const Frame& frame) const {
  const Plane residual = Residual(frame, p_.WPA, p_.WPB, p_.WPK);
  Map bright(frame.GetSize());
  Map dark(frame.GetSize());
  ForEachPixel([&](int y, int x) {
    bright(y, x) = residual(y, x) > p_.WPT;
    dark(y, x) = residual(y, x) < p_.WPT;
  });
  const Shape shape{p_.WPD, p_.WPC, step_};
  Map result(frame.GetSize());
  ForEachPixel([&](int y, int x) {
    // Keeps a mark only where the whole window fits into one side; bright and dark pixels do not
    // add up to a window.
    Spread(result, shape, y, x, AllSet(bright, shape, y, x) || AllSet(dark, shape, y, x));
  });
  if (p_.WPG) {
    const int top = p_.IsDual ? 0 : shape.rows / 2 - shape.rows + 1;
    const int left = p_.IsDual ? 0 : shape.columns / 2 - shape.columns + 1;
    Map dilated(frame.GetSize());
    // Since top and left are zero or negative, the centres run into the margins as well unless
    // IsDual is set.
    for (int y = top; y < height_ - top; ++y) {
      for (int x = left; x < width_ - left; ++x) Spread(dilated, shape, y, x, At(result, y, x));
    }
    ForEachPixel([&](int y, int x) { result(y, x) = AllSet(dilated, shape, y, x); });
  }
  const std::span flat = result.Pixels();
  // Joins pixels in pairs, 0 with 1 and 2 with 3, over the flat array, so in an odd width a pair
  // can span two rows. A last single pixel is left out.
  for (size_t i = 0; p_.WPF && i < flat.size() / 2 * 2; ++i) flat[i] |= flat[i ^ 1];
  return result;
}

Frame NaiveOdMl::Corrected(Frame frame, const Plane& residual) const {
  const int n = 2 * p_.WC + 1;
  const auto sums = CoefficientSums(residual, {1, n, step_}, p_.WL);
  ForEachPixel([&](int y, int x) {
    // Adding 0.5 makes the cast round to nearest. The limits come first, as casting a double
    // outside the range of uint16_t is undefined.
    const double v =
        frame(y, x) + 0.5 - sums.first(y, x) * residual(y, x) / n - sums.second(y, x) / n;
    frame(y, x) = v < 1e-7 ? 0 : v > 65534.9999999 ? 65535 : static_cast<uint16_t>(v);
  });
  return frame;
}

void NaiveOdMl::RemoveRowNoise(Frame& frame) const {
  const Map mask = p_.WP == 2 ? Map(frame.GetSize()) : DefectMask(frame);
  const Plane residual = Residual(frame, p_.WA, p_.WB, p_.WK);
  Plane masked = residual;
  // Masked pixels count as 0, so a defect does not pull the estimate for its row.
  ForEachPixel([&](int y, int x) { masked(y, x) = mask(y, x) ? 0 : residual(y, x); });
  const Frame withoutMask = Corrected(frame, residual);
  frame = Corrected(frame, masked);
  ForEachPixel([&](int y, int x) {
    if (p_.WP == 1 && mask(y, x)) frame(y, x) = withoutMask(y, x);
  });
}

uint16_t NaiveOdMl::ClipValue(const Frame& frame) const {
  // A single candidate is returned without looking at the frame, and a first value of 0 means no
  // clipping.
  if (p_.Pro[0] == 0 || p_.Pro[1] == 0) return p_.Pro[0];
  const int rows = std::max<int>(p_.ProY, 1);
  const int columns = p_.ProX > 1 ? p_.ProX : rows > 1 ? 1 : 4;
  const std::span flat = frame.Pixels();
  for (int i = 0; i < (height_ - rows + 1) * width_ - columns + 1; ++i) {
    const uint16_t v = flat[i];
    // A zero in Pro[2] ends the list, and the test of v keeps black pixels from matching an empty
    // Pro[3].
    bool matches =
        v == p_.Pro[0] || v == p_.Pro[1] || (v && p_.Pro[2] && (v == p_.Pro[2] || v == p_.Pro[3]));
    for (int j = 0; j < rows * columns; ++j) {
      matches &= flat[i + j / columns * width_ + j % columns] == v;
    }
    if (matches) return v;
  }
  return 0;
}

Frame NaiveOdMl::Process(Frame frame, bool finish) const {
  if (!p_.EnableP && !p_.EnableW) return frame;
  const Frame input = frame;
  const Map lines = p_.EnableP ? DetectLines(frame) : Map(frame.GetSize());
  if (p_.IsFirstP) Repair(frame, lines);
  if (p_.EnableW) RemoveRowNoise(frame);
  if (!p_.IsFirstP) Repair(frame, lines);

  const uint16_t clip = finish ? ClipValue(input) : 0;
  ForEachPixel([&](int y, int x) {
    // Pixels that came in clipped would otherwise keep whatever the filter made of them.
    if (clip != 0 && (input(y, x) >= clip || frame(y, x) > clip)) frame(y, x) = clip;
  });
  return frame;
}

}  // namespace fpdcalib::test
