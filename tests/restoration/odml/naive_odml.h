// The OD_ML filter in its plainest form, as the reference for the fast one: whole planes, one pixel
// at a time, no threads, and no code in common.
#pragma once

#include "base/image.h"
#include "config/odml_params.h"

namespace fpdcalib::test {

using Plane = Image<double>;

/// Every operation throws std::out_of_range when a window reaches beyond the mirrored margins.
class NaiveOdMl {
 public:
  /// `params` must have its defaults filled in.
  NaiveOdMl(Size size, const OdMlParams& params)
      : width_(size.width), height_(size.height), p_(params), step_(params.IsDual ? 2 : 1) {}

  Frame Process(Frame frame, bool finish) const;

  template <class T>
  Plane Residual(const Image<T>& image, int hRadius, int vRadius, double eps) const;

 private:
  struct Shape {
    int rows;
    int columns;
    int step;
  };

  template <class Pixels>
  auto& At(Pixels& image, int y, int x, int slack = 0) const;
  template <class Visit>
  void ForEachPixel(Visit visit) const;
  template <class Visit>
  void ForEachIn(Shape shape, int y, int x, Visit visit) const;
  template <class Sum, class T>
  Image<Sum> RunningSums(const Image<T>& image, Shape shape, bool squares) const;
  template <class T>
  std::pair<Plane, Plane> CoefficientSums(const Image<T>& image, Shape shape, double eps) const;

  bool AllSet(const Map& map, Shape shape, int y, int x) const;
  void Spread(Map& map, Shape shape, int y, int x, bool mark) const;
  void MarkSegments(const Plane& residual, int detection, Map& marks) const;
  Map DetectLines(const Frame& frame) const;
  Frame Fill(Frame frame, const Map& marks) const;
  void RepairLattice(Frame& frame, const Frame& filled, const Map& marks, int y, int x0) const;
  void Repair(Frame& frame, const Map& marks) const;
  Map DefectMask(const Frame& frame) const;
  Frame Corrected(Frame frame, const Plane& residual) const;
  void RemoveRowNoise(Frame& frame) const;
  uint16_t ClipValue(const Frame& frame) const;

  int width_;
  int height_;
  OdMlParams p_;
  int step_;
};

}  // namespace fpdcalib::test
