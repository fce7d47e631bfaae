/*
 * Loads small ini texts through CalibConfig and compares the resulting values, for the rules that
 * go beyond one key filling one field: the choice of the child section, the caching of files,
 * presets, and keys that depend on other keys. The fixture holds one temporary folder and one
 * config. Read writes "calib.ini" and loads it into a fresh state; a test may then change files or
 * switches and call Load again. Cached texts survive SetDefaults but not Reset, so the order of
 * these calls decides whether a changed file is seen.
 */
#include "config/calib_config.h"

#include <gtest/gtest.h>

#include <array>

#include "support/temp_folder.h"

namespace fpdcalib::test {
namespace {

class Configuration : public testing::Test {
 protected:
  // A null `child` leaves the choice of the child section to the switches in the config.
  bool Load(const char* child = nullptr) {
    return config_.Load(folder_.Path(L"calib.ini"), folder_.Path(L"gr.ini"), child);
  }

  /// Starts from the defaults and reads `text`, with "b_subproduct6" as the child section.
  void Read(const std::string& text) {
    folder_.Write(L"calib.ini", text);
    // Both calls are needed: SetDefaults restores the values but keeps the cached texts, and Reset
    // drops the texts but keeps values such as Cfg_Base.
    config_.SetDefaults({});
    config_.Reset();
    config_.childSubProduct6 = true;
    // A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
    ASSERT_TRUE(Load());
  }

  TempFolder folder_;
  CalibConfig config_;
};

TEST_F(Configuration, DefaultsDependOnTheDetector) {
  config_.SetDefaults({11, 0, {1, 2, 3, 4}, {5, 6, 7, 8}, true, true});
  EXPECT_EQ(config_.defKeyArea, (Rect{-1280, -320, -640, 320}));
  EXPECT_EQ(config_.gainKeyArea, config_.defKeyArea);
  EXPECT_EQ(config_.dummyRect, (Margins{1, 2, 3, 4}));
  EXPECT_EQ(config_.effectiveMargins, config_.dummyRect);
  EXPECT_EQ(config_.infoDummyRect, (Margins{5, 6, 7, 8}));
  // Both defect switches are the opposite of what SetDefaults({}) gives, which is off for the
  // coordinates and on for double bad lines.
  EXPECT_TRUE(config_.defectGenConfig.Cfg_EnableDefectDetailCoordinates);
  EXPECT_FALSE(config_.defectGenConfig.Cfg_EnableDoubleBadLineDefect);

  config_.SetDefaults({.productId = 58, .panelKind = 0});
  EXPECT_EQ(config_.gainKeyArea, (Rect{0, 0, 0, 0}));
  EXPECT_EQ(config_.Cfg_GhostIntervalTime, 300);
  EXPECT_EQ(config_.ghostCoefficients.main,
            (GhostCoefficients{0.619, -0.2326, 0.3639, -0.0357, 1.04}));
  config_.SetDefaults({.productId = 58, .panelKind = 3});
  EXPECT_EQ(config_.ghostCoefficients.main,
            (GhostCoefficients{0.7631, -0.0391, 0.2148, -0.0059, 1}));
}

TEST_F(Configuration, AChildSectionNeedsItsSwitchAndItsSelector) {
  // prepAcq2 shows in the name only without dynamic: all three together give "b_dynamic_gos", and
  // dynamic with prepAcq2 gives plain "b_dynamic".
  const struct {
    std::array<bool, 3> dynamicGosPrepAcq2;
    const char* name;
  } cases[] = {
      {{false, false, false}, nullptr},     {{true, true, true}, "b_dynamic_gos"},
      {{true, false, true}, "b_dynamic"},   {{false, true, true}, "b_gos_prepacq2"},
      {{false, false, true}, "b_prepacq2"}, {{false, true, false}, "b_gos"},
  };
  for (const auto& c : cases) {
    Read("[else]\nCfg_EnableChildDynamic=1\nCfg_EnableChildGos=1\nCfg_EnableChildPrepAcq2=1");
    config_.childDynamic = c.dynamicGosPrepAcq2[0];
    config_.childGos = c.dynamicGosPrepAcq2[1];
    config_.childPrepAcq2 = c.dynamicGosPrepAcq2[2];
    // childSubProduct6 goes before the other selectors and needs no switch in the file.
    EXPECT_STREQ(config_.GetChildSectionName(), "b_subproduct6");
    config_.childSubProduct6 = false;
    EXPECT_STREQ(config_.GetChildSectionName(), c.name);
  }
  // Reset turns off the switches that came from the file, so the selectors alone no longer yield a
  // name.
  config_.Reset();
  config_.childDynamic = config_.childGos = config_.childPrepAcq2 = true;
  EXPECT_EQ(config_.GetChildSectionName(), nullptr);
}

TEST_F(Configuration, AnExplicitChildDoesNotReachTheDefectKeys) {
  Read("[mine]\nCfg_Base=1\nCfg_DoseCount=2\n[b_subproduct6]\nCfg_Base=5\nCfg_DoseCount=6");
  config_.SetDefaults({});
  // This load uses the texts cached by Read. "mine" replaces the child section for ordinary keys,
  // so Cfg_Base is 1 and not 5, while the defect keys still follow childSubProduct6 and give 6,
  // not 2.
  ASSERT_TRUE(Load("mine"));
  EXPECT_EQ(config_.Cfg_Base, 1);
  EXPECT_EQ(config_.defectGenConfig.Cfg_DoseCount, 6);
}

TEST_F(Configuration, FilesAreReadOnceUntilAReset) {
  Read("[offset]\nCfg_Base=1");
  folder_.Write(L"calib.ini", "[gain]\nCfg_MaxGainPoints=3");
  config_.SetDefaults({});
  ASSERT_TRUE(Load());
  EXPECT_EQ(config_.Cfg_Base, 1);
  EXPECT_EQ(config_.Cfg_MaxGainPoints, 1);

  config_.Reset();
  EXPECT_EQ(config_.Cfg_Base, 1);
  config_.SetDefaults({});
  ASSERT_TRUE(Load());
  // The new text has no Cfg_Base, so the default of 100 stays.
  EXPECT_EQ(config_.Cfg_Base, 100);
  EXPECT_EQ(config_.Cfg_MaxGainPoints, 3);
}

TEST_F(Configuration, EnableUpdateIniReadsTheDiskAtEveryLoad) {
  Read("[else]\nCfg_EnableUpdateIni=1");
  // The new text no longer contains the switch; the value from the load before is what sends the
  // next Load to the disk.
  folder_.Write(L"calib.ini", "[offset]\nCfg_Base=2\n[defect]\nCfg_DoseCount=3");
  folder_.Write(L"gr.ini", "[std]\nCfg_GrBranch=4");
  ASSERT_TRUE(Load());
  EXPECT_EQ(config_.Cfg_Base, 2);
  EXPECT_EQ(config_.defectGenConfig.Cfg_DoseCount, 3);
  EXPECT_EQ(config_.grConfig.gridParams.Branch, 4);

  // A failed reload still applies the limits and reads "gr.ini".
  ASSERT_TRUE(RemoveFile(folder_.Path(L"calib.ini")));
  config_.SetDefaults({});
  // 0 is below the lower limit of both fields, so finding 1 afterwards proves that the limits were
  // applied.
  config_.Cfg_MaxGainPoints = config_.defectGenConfig.Cfg_DoseCount = 0;
  EXPECT_FALSE(Load());
  EXPECT_EQ(config_.Cfg_MaxGainPoints, 1);
  EXPECT_EQ(config_.defectGenConfig.Cfg_DoseCount, 1);
  EXPECT_EQ(config_.grConfig.gridParams.Branch, 4);
}

TEST_F(Configuration, NothingChangesWithoutCalibIni) {
  folder_.Write(L"gr.ini", "[std]\nCfg_GrBranch=4");
  config_.Cfg_MaxGainPoints = 0;
  // The copy takes only the CalibValues part of the config, which is also all that is compared
  // below.
  const CalibValues before = config_;
  EXPECT_FALSE(Load());
  EXPECT_TRUE(before == config_);
}

TEST_F(Configuration, TheGainMethodHasASecondKeyAndYieldsToAFixedValue) {
  Read("[gain]\nCfg_CalcGainValueByMedian=2");
  EXPECT_EQ(config_.Cfg_CalcGainValueMethod, 2);
  Read("[gain]\nCfg_CalcGainValueMethod=3\nCfg_CalcGainValueByMedian=2");
  EXPECT_EQ(config_.Cfg_CalcGainValueMethod, 3);
  // A fixed reference value forces method 0, even against a method set in the child section.
  Read("[gain]\nCfg_FixedGainReferenceVal=200\n[b_subproduct6]\nCfg_CalcGainValueMethod=3");
  EXPECT_EQ(config_.Cfg_CalcGainValueMethod, 0);
}

TEST_F(Configuration, OneClippingValueOverridesBoth) {
  Read("[clipping]\nCfg_ClippingValue=900\nCfg_ClippingPreValue=1\nCfg_ClippingPostValue=2");
  EXPECT_EQ(config_.Cfg_ClippingPreValue, 900);
  EXPECT_EQ(config_.Cfg_ClippingPostValue, 900);
}

TEST_F(Configuration, NonFullFieldKeysCountOnlyAllTogether) {
  const std::string seven =
      "[non-full-field]\nCfg_NFFDummyLeft=1\nCfg_NFFDummyTop=2\nCfg_NFFDummyRight=3\n"
      "Cfg_NFFDummyBottom=4\nCfg_NFFInfoDummyLeft=5\nCfg_NFFInfoDummyTop=6\n"
      "Cfg_NFFInfoDummyBottom=8\n";
  const std::string eight = seven + "Cfg_NFFInfoDummyRight=7\n";
  Read(eight);
  EXPECT_EQ(config_.dummyRect, (Margins{1, 2, 3, 4}));
  EXPECT_EQ(config_.infoDummyRect, (Margins{5, 6, 7, 8}));
  // Seven keys leave the margins at zero, and so do all eight once the full field is switched on.
  for (const std::string& text : {seven, eight + "[else]\nCfg_EnableFullField=1"}) {
    Read(text);
    EXPECT_EQ(config_.dummyRect, Margins{});
    EXPECT_EQ(config_.infoDummyRect, Margins{});
  }
}

TEST_F(Configuration, GhostMethodOnePresetsTheCoefficientsInEachPass) {
  Read("[ghost]\nCfg_GhostA=5\nCfg_GhostMethod=1\n[b_subproduct6]\nCfg_GhostD=0.5");
  // The preset of the child pass wipes out the 5 read from the main section, so A is -10.29. D is
  // read after that preset and stays 0.5.
  EXPECT_EQ(config_.ghostCoefficients.main, (GhostCoefficients{-10.29, -1.577, 0.7269, 0.5, 1.03}));
}

TEST_F(Configuration, OdMlKeysAreReadOnlyOnceTheFilterIsOn) {
  // The main pass runs while the filter is still off and skips Cfg_OdmlWA; the child pass turns it
  // on and reads Cfg_OdmlWB.
  Read("[od-ml]\nCfg_OdmlWA=1\n[b_subproduct6]\nCfg_EnableOdml=1\nCfg_OdmlWB=2");
  EXPECT_EQ(config_.odMlParams.WA, 0);
  EXPECT_EQ(config_.odMlParams.WB, 2);
}

TEST_F(Configuration, SaturationCandidatesDefaultToTheClippingValues) {
  // Without Cfg_OdmlPro_1 the clipping values take the front of the list and a zero follows them:
  // differing values give 15500, 13000, 0, equal ones give 10, 0. Entries behind that zero keep
  // what their keys say. 65546 becomes 10 because 16 bits hold only 65546 - 65536.
  const struct {
    const char* text;
    std::array<uint16_t, 4> candidates;
  } cases[] = {
      {"[clipping]\nCfg_ClippingPreValue=15500", {15500, 13000, 0, 4}},
      {"[clipping]\nCfg_ClippingValue=65546", {10, 0, 3, 4}},
      {"Cfg_OdmlPro_1=1", {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    Read(std::string("[od-ml]\nCfg_EnableOdml=1\n") +
         "Cfg_OdmlPro_2=2\nCfg_OdmlPro_3=3\nCfg_OdmlPro_4=4\n" + c.text);
    EXPECT_EQ(config_.odMlParams.Pro, c.candidates) << c.text;
  }
}

TEST_F(Configuration, TheChildPassLimitsGridBytesAsSignedValues) {
  folder_.Write(L"gr.ini", "[std]\nCfg_GrBranch=200");
  Read("[none]");
  // 200 is within the limits of -1 to 255, but as a signed byte it is 200 - 256 = -56, which the
  // child pass raises to -1. That pass needs no child section in "gr.ini" to do so.
  EXPECT_EQ(config_.grConfig.gridParams.Branch, -1);
}

}  // namespace
}  // namespace fpdcalib::test
