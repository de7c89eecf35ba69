// Every parsing case of JSONTestSuite, embedded as the value of an unknown member of a valid
// snapshot: y_ cases must decode, n_ cases must fail, i_ cases may go either way but must not
// crash. The unknown member must be well-formed JSON like the rest of the text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "snapshot/Snapshot.hpp"
#include "tests/snapshot/Fixture.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;

TEST(JsonTestSuite, CasesEmbeddedInUnknownMember) {
    const fs::path dir = ORVAX_JSON_TEST_SUITE_DIR;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 300u);

    const Snapshot expected = *decodeSnapshot(test::document().json());
    int accepted = 0, rejected = 0;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        const std::string text = test::document().plus("zz", test::readFile(file)).json();
        const auto s = decodeSnapshot(text);
        if (name.starts_with("y_")) {
            EXPECT_TRUE(s) << s.error().message();
            if (s) {
                EXPECT_EQ(*s, expected);
            }
        } else if (name.starts_with("n_")) {
            EXPECT_FALSE(s);
        }
        (s ? accepted : rejected)++;
    }
    EXPECT_EQ(accepted + rejected, static_cast<int>(files.size()));
}

}  // namespace
}  // namespace orvax
