/*
 * Checks the random ids by their shape and spread, and the recogniser on fixed text. The first
 * test relies on is_uuid_text, whose own rules the last test pins, while the middle one compares
 * many draws by position.
 */
#include "base/uuid.h"

#include <gtest/gtest.h>

#include <set>

using namespace tumbleby;

TEST(Uuid, IsCanonicalVersionFourText) {
    for (int i = 0; i < 200; ++i) {
        const std::string id = new_uuid_v4();
        // Has to hold before the text is indexed. Position 14 is the version digit and 19 the
        // variant digit, whose two leading bits are fixed, which leaves 8, 9, a or b.
        ASSERT_TRUE(is_uuid_text(id)) << id;
        EXPECT_EQ(id[14], '4') << id;
        EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    }
}

TEST(Uuid, EveryRandomBitVaries) {
    // With 122 random bits, 1000 draws never collide, and each of the 30 free hex digits takes
    // more than one value.
    std::set<std::string> seen;
    std::string first = new_uuid_v4();
    std::vector<bool> varied(36, false);
    for (int i = 0; i < 1000; ++i) {
        const std::string id = new_uuid_v4();
        seen.insert(id);
        // A position counts as varied once one draw differs there from the first id.
        for (size_t k = 0; k < id.size(); ++k) varied[k] = varied[k] || id[k] != first[k];
    }
    EXPECT_EQ(seen.size(), 1000u);
    for (size_t k = 0; k < 36; ++k) {
        // The four dashes and the version digit stay put. Position 19 still has four possible
        // values, so it is expected to vary.
        const bool fixed = k == 8 || k == 13 || k == 14 || k == 18 || k == 23;
        EXPECT_EQ(varied[k], !fixed) << "position " << k;
    }
}

TEST(Uuid, RecognisesOnlyCanonicalText) {
    struct Case {
        const char* text;
        bool valid;
    };
    // The all-zero id passes, so the check is about form and does not ask for version 4. Capitals,
    // braces and missing dashes are refused.
    const Case cases[] = {
        {"3f2b8c1e-9a4d-4e6f-8b1a-2c3d4e5f6a7b", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"3F2B8C1E-9A4D-4E6F-8B1A-2C3D4E5F6A7B", false},
        {"3f2b8c1e9a4d4e6f8b1a2c3d4e5f6a7b", false},
        {"{3f2b8c1e-9a4d-4e6f-8b1a-2c3d4e5f6a7b}", false},
        {"3f2b8c1e-9a4d-4e6f-8b1a-2c3d4e5f6a7", false},
        {"3f2b8c1e-9a4d-4e6f-8b1a_2c3d4e5f6a7b", false},
        {"3f2b8c1g-9a4d-4e6f-8b1a-2c3d4e5f6a7b", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_uuid_text(c.text), c.valid) << c.text;
}
