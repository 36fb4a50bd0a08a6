/*
 * Checks how calibration profiles are saved, listed, changed and deleted, and how the active one
 * yields the print factors. Two files work together: the settings name the active id, and the
 * profiles file supplies its factors. Reads are lenient, so the factor lookup answers with
 * defaults when either file is unusable. Writes are stricter: they refuse bad factors and bytes
 * that are not UTF-8, and keep an unparsable file aside before replacing it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "model/records.hpp"
#include "store/calibration.hpp"
#include "store/path_rules.hpp"
#include "store/settings.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;
using namespace vrl;
using namespace vrl::store;
using model::PrintOrientation;

namespace {

class CalibrationStore : public vrl::test::TempDataHome {
protected:
    std::string file() const { return app_dir_ + "/calibration_profiles.json"; }
    // Starts from default settings each time, so it resets every other setting and also replaces a
    // settings file that a test has damaged.
    void activate(std::optional<std::string> id) {
        model::AppSettings s = settings_default();
        s.active_calibration_profile_id = std::move(id);
        ASSERT_TRUE(save_settings(s).ok());
    }
};

// An empty id asks the store to assign one. The fixed date keeps the written file the same on each
// run and shows that a given date is not overwritten.
model::CalibrationProfile profile(const std::string& id, double fl, double fw) {
    model::CalibrationProfile p;
    p.id = id;
    p.name = "Leinwand " + id;
    p.factor_length = fl;
    p.factor_width = fw;
    p.created_at = "2024-01-02";
    return p;
}

TEST_F(CalibrationStore, NoFileYet) {
    auto l = list_calibration_profiles();
    ASSERT_TRUE(l.ok()) << l.error();
    EXPECT_TRUE(l->empty());
    EXPECT_EQ(active_calibration_factors(), CalibrationFactors{});
    EXPECT_FALSE(exists(file()));
    // Deleting an id that is not there succeeds, and still writes the file, here as an empty list.
    ASSERT_TRUE(delete_calibration_profile("x").ok());
    EXPECT_EQ(slurp(file()), "[]");
}

TEST_F(CalibrationStore, SavingFillsIdAndDateAndWritesTheGoldenForm) {
    auto a = save_calibration_profile(profile("", 1.0, 0.985));
    auto b = save_calibration_profile(profile("", 1.0, 1.0));
    ASSERT_TRUE(a.ok() && b.ok());
    for (const auto& p : {*a, *b}) {
        EXPECT_EQ(p.id.size(), 40u);
        EXPECT_EQ(p.id.rfind("cal-", 0), 0u);
        EXPECT_EQ(p.created_at, "2024-01-02");  // a given date stays
    }
    EXPECT_NE(a->id, b->id);
    model::CalibrationProfile undated = profile("", 1, 1);
    undated.created_at.clear();
    EXPECT_EQ(save_calibration_profile(undated)->created_at, local_date_today());

    // The profiles saved so far have random ids, which no golden file can match. Starting over
    // leaves just the two with fixed ids.
    fs::remove(file());
    model::CalibrationProfile full = profile("cal-1", 1.0213, 0.99);
    full.test_width_mm = 500;
    full.test_length_mm = 300;
    full.default_orientation = PrintOrientation::Crosswise;
    full.roll_width_mm = 1070;
    // Quotes and a line break make the golden comparison cover string escaping as well.
    full.notes = "Glanz \"matt\"\nzweite Zeile";
    ASSERT_TRUE(save_calibration_profile(full).ok());
    // This profile leaves its optional fields unset, so the golden file shows both the filled and
    // the unset form.
    ASSERT_TRUE(save_calibration_profile(profile("cal-2", 1, 2)).ok());
    EXPECT_EQ(slurp(file()), golden("calibration_profiles.json"));
    auto back = list_calibration_profiles();
    ASSERT_EQ(back->size(), 2u);
    EXPECT_EQ((*back)[0], full);
}

TEST_F(CalibrationStore, AliasesAreReadAndRewrittenUnderTheMainKeys) {
    // factorY feeds the length and factorX the width; testHeightMm is the test length and
    // rollWidth the roll width in mm.
    spit(file(), R"([{"id": "old", "name": "n", "factorY": 1.02, "factorX": 0.99, "testHeightMm": 300,
                      "rollWidth": 610, "defaultOrientation": "lengthwise"}])");
    auto l = list_calibration_profiles();
    ASSERT_EQ(l->size(), 1u);
    EXPECT_EQ((*l)[0].factor_length, 1.02);
    EXPECT_EQ((*l)[0].factor_width, 0.99);
    EXPECT_EQ((*l)[0].test_length_mm, 300u);
    EXPECT_EQ((*l)[0].roll_width_mm, std::optional<uint32_t>(610));
    // Clearing the orientation serves to trigger a rewrite: the whole list is read and written
    // back, which changes the key names on disk.
    ASSERT_TRUE(set_calibration_profile_orientation("old", std::nullopt).ok());
    std::string text = slurp(file());
    // The alias rollWidth is searched with its quotes because the main key rollWidthMm begins with
    // the same letters and would match a bare search.
    for (const char* alias : {"factorY", "factorX", "testHeightMm", "\"rollWidth\""})
        EXPECT_EQ(text.find(alias), std::string::npos) << alias;
    EXPECT_NE(text.find("\"rollWidthMm\": 610"), std::string::npos);
    // A cleared orientation is written as an explicit null, not left out.
    EXPECT_NE(text.find("\"defaultOrientation\": null"), std::string::npos);
}

TEST_F(CalibrationStore, ReplaceDeleteAndOrientation) {
    ASSERT_TRUE(save_calibration_profile(profile("a", 1, 1)).ok());
    ASSERT_TRUE(save_calibration_profile(profile("b", 1, 1)).ok());
    ASSERT_TRUE(save_calibration_profile(profile("c", 1, 1)).ok());
    // Saving under a known id replaces the entry where it stands: "b" stays at index 1 and the
    // list still has three entries.
    ASSERT_TRUE(save_calibration_profile(profile("b", 1.5, 1)).ok());
    auto l = list_calibration_profiles();
    ASSERT_EQ(l->size(), 3u);
    EXPECT_EQ((*l)[1].id, "b");
    EXPECT_EQ((*l)[1].factor_length, 1.5);

    auto set = set_calibration_profile_orientation("c", PrintOrientation::Crosswise);
    ASSERT_TRUE(set.ok());
    EXPECT_EQ(set->default_orientation, PrintOrientation::Crosswise);
    EXPECT_EQ(set->name, "Leinwand c");
    std::string before = slurp(file());
    auto missing = set_calibration_profile_orientation("zz", PrintOrientation::Lengthwise);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Profile 'zz' not found");
    // An unknown id is an error here, unlike in delete, and the file is left byte for byte as it
    // was.
    EXPECT_EQ(slurp(file()), before);
    EXPECT_FALSE(set_calibration_profile_orientation("c", std::nullopt)->default_orientation.has_value());

    ASSERT_TRUE(delete_calibration_profile("b").ok());
    l = list_calibration_profiles();
    ASSERT_EQ(l->size(), 2u);
    EXPECT_EQ((*l)[0].id, "a");
    EXPECT_EQ((*l)[1].id, "c");
}

TEST_F(CalibrationStore, TwoProfilesWithOneId) {
    // The store itself does not merge ids that a file holds twice. Lookup, orientation and save
    // act on the first match, while delete removes both.
    spit(file(), R"([{"id": "d", "name": "first", "factorLength": 1.1, "factorWidth": 1.2},
                     {"id": "d", "name": "second", "factorLength": 2, "factorWidth": 2}])");
    activate("d");
    EXPECT_EQ(active_calibration_factors(), (CalibrationFactors{1.1, 1.2, std::nullopt}));
    EXPECT_EQ(set_calibration_profile_orientation("d", PrintOrientation::Lengthwise)->name, "first");
    model::CalibrationProfile p = profile("d", 1.3, 1.3);
    ASSERT_TRUE(save_calibration_profile(p).ok());
    auto l = list_calibration_profiles();
    ASSERT_EQ(l->size(), 2u);
    // The save changed the first entry only; the second keeps its name and place.
    EXPECT_EQ((*l)[0].factor_length, 1.3);
    EXPECT_EQ((*l)[1].name, "second");
    ASSERT_TRUE(delete_calibration_profile("d").ok());
    EXPECT_TRUE(list_calibration_profiles()->empty());
}

TEST_F(CalibrationStore, TheLookup) {
    ASSERT_TRUE(save_calibration_profile(profile("cal-a", 1.02, 0.97)).ok());
    model::CalibrationProfile b = profile("cal-b", 0.9, 1.1);
    b.default_orientation = PrintOrientation::Crosswise;
    ASSERT_TRUE(save_calibration_profile(b).ok());

    struct Case {
        // No id, an empty id and an unknown id all lead to the default factors; the match is
        // case-sensitive.
        std::optional<std::string> active;
        CalibrationFactors want;
    } cases[] = {
        {std::nullopt, {}},
        {"", {}},
        {"cal-x", {}},
        {"CAL-A", {}},  // byte for byte
        {"cal-a", {1.02, 0.97, std::nullopt}},
        {"cal-b", {0.9, 1.1, PrintOrientation::Crosswise}},
    };
    for (const auto& c : cases) {
        activate(c.active);
        EXPECT_EQ(active_calibration_factors(), c.want) << c.active.value_or("(none)");
    }

    // Unreadable settings or profiles give the defaults, never an error.
    activate("cal-a");
    spit(app_dir_ + "/settings.json", "\xff");
    EXPECT_EQ(active_calibration_factors(), CalibrationFactors{});
    activate("cal-a");
    // The valid bytes are kept so that the last check can restore them after several damaged
    // versions.
    std::string good = slurp(file());
    spit(file(), "\xff");
    EXPECT_EQ(active_calibration_factors(), CalibrationFactors{});
    // One unreadable profile makes the whole file count as empty.
    spit(file(), R"([{"id": "cal-a", "name": "n", "factorLength": 1.5}])");
    EXPECT_EQ(active_calibration_factors(), CalibrationFactors{});
    EXPECT_TRUE(list_calibration_profiles()->empty());
    // A hand-edited factor that cannot scale a print is not used.
    spit(file(), R"([{"id": "cal-a", "name": "n", "factorLength": 0, "factorWidth": 1}])");
    EXPECT_EQ(active_calibration_factors(), CalibrationFactors{});
    // With the good file back and the settings untouched, the factors return. The defaults above
    // therefore came from the file contents and not from a lost active id.
    spit(file(), good);
    EXPECT_EQ(active_calibration_factors(), (CalibrationFactors{1.02, 0.97, std::nullopt}));
}

TEST_F(CalibrationStore, UnusableFactorsAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    // NaN needs a case of its own: every comparison with it is false, so a check such as `f <= 0`
    // alone would let it through. Infinity is greater than zero and needs a separate test too.
    for (auto [fl, fw] : std::vector<std::pair<double, double>>{
             {0, 1}, {1, 0}, {-1, 1}, {1, -0.5}, {std::nan(""), 1}, {1, inf}, {-inf, 1}}) {
        auto r = save_calibration_profile(profile("bad", fl, fw));
        ASSERT_FALSE(r.ok()) << fl << " " << fw;
        EXPECT_EQ(r.error(), "Calibration factors must be positive numbers");
    }
    // A refusal comes before anything is written, so not even an empty list appears on disk.
    EXPECT_FALSE(exists(file()));
    // Positive finite values far from 1 are accepted; 0.001 and 12.5 both pass.
    EXPECT_TRUE(save_calibration_profile(profile("ok", 1e-3, 12.5)).ok());
}

TEST_F(CalibrationStore, AnUnparsableFileIsKeptAsideBeforeItIsRewritten) {
    spit(file(), "[{\"id\": ");
    EXPECT_TRUE(list_calibration_profiles()->empty());
    // The unparsable file counts as an empty list, so the profile is not found and the call ends
    // without a rewrite. Listing and failed changes thus leave the damaged text in place.
    EXPECT_EQ(set_calibration_profile_orientation("x", std::nullopt).error(), "Profile 'x' not found");
    EXPECT_EQ(slurp(file()), "[{\"id\": ");
    // This is the first call that really writes, so the old text moves to .bad and the new list
    // holds the saved profile alone.
    ASSERT_TRUE(save_calibration_profile(profile("n", 1, 1)).ok());
    EXPECT_EQ(slurp(file() + ".bad"), "[{\"id\": ");
    EXPECT_EQ(list_calibration_profiles()->size(), 1u);

    // Bytes that are not UTF-8 fail at the reading step, before the replacement that would keep
    // them aside. The save stops with an error and the file stays.
    spit(file(), "\xff");
    auto r = save_calibration_profile(profile("m", 1, 1));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Read failed: stream did not contain valid UTF-8");
    EXPECT_EQ(slurp(file()), "\xff");
}

}  // namespace
