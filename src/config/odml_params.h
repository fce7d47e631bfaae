#pragma once

#include <array>
#include <cstdint>

namespace fpdcalib {

/// Settings of the OD_ML line-defect filter. Each field is the key "Cfg_Odml" + its name in section
/// "od-ml". A zero selects the module's own default where it has one.
struct OdMlParams {
  bool EnableP = false;                ///< Run the P stage: line and point detection, line repair.
  bool EnableW = false;                ///< Run the W stage: defect masks and masked correction.
  bool IsFirstP = false;               ///< With both stages, repair lines before the W stage.
  bool IsDual = false;                 ///< Even and odd columns are two interleaved lattices.
  bool EnableControlTrailing = false;  ///< The mask window is WPC2 x WPD2.
  bool EnableAutoProcessors = false;   ///< No effect.
  int32_t ProcessorNum = 0;            ///< No effect.

  // Saturation detection.
  std::array<uint16_t, 4> Pro{};  ///< Candidate values; a zero first element switches it off.
  uint8_t ProX = 0;               ///< Width of the block of equal pixels looked for.
  uint8_t ProY = 0;               ///< Its height.

  // P stage. Element i belongs to filter pass or detection i + 1.
  std::array<uint8_t, 4> PA{};   ///< Horizontal filter radius.
  std::array<uint8_t, 4> PB{};   ///< Vertical filter radius.
  std::array<uint32_t, 4> PK{};  ///< Filter regularisation, in squared pixel units.
  std::array<uint8_t, 4> PF{};   ///< Run length of the detection.
  std::array<uint8_t, 4> PG{};   ///< Minimum count of the detection.
  std::array<double, 4> PT{};    ///< Threshold of the detection.
  uint8_t PP = 0;                ///< Non-zero skips point detection.
  uint8_t PPA = 0;               ///< Rows of the point window.
  uint8_t PPB = 0;               ///< Columns of the point window.
  uint8_t PS = 0;                ///< Window of the line offset removal.

  // W stage.
  uint8_t WA = 0;    ///< Horizontal filter radius.
  uint8_t WB = 0;    ///< Vertical filter radius.
  uint8_t WC = 0;    ///< Radius of the correction pass.
  uint8_t WD = 0;    ///< No effect: the module sets it to 0.
  int32_t WK = 0;    ///< Regularisation of the filter pass.
  int32_t WL = 0;    ///< Regularisation of the correction pass.
  uint8_t WP = 0;    ///< Correction mode 0, 1 or 2; 2 also skips the masks.
  uint8_t WPA = 0;   ///< Horizontal radius of the mask filter.
  uint8_t WPB = 0;   ///< Vertical radius of the mask filter.
  int32_t WPK = 0;   ///< Regularisation of the mask filter.
  double WPT = 0;    ///< Threshold of the bright and dark masks.
  uint8_t WPC = 0;   ///< Width of the mask window.
  uint8_t WPD = 0;   ///< Height of the mask window.
  uint8_t WPC2 = 0;  ///< Its width with EnableControlTrailing.
  uint8_t WPD2 = 0;  ///< Its height with EnableControlTrailing.
  uint8_t WPF = 0;   ///< Non-zero runs the pair pass on the result mask.
  uint8_t WPG = 0;   ///< Non-zero closes the result mask.

  bool operator==(const OdMlParams&) const = default;
};

}  // namespace fpdcalib
