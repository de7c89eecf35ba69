/*
 * Checks readDocument on regular files in a scratch directory: whole contents are returned byte
 * for byte, the 16 MiB limit holds, an endless device stops at that limit, and error messages name
 * the path and the system's reason. A file holding the encoded sample must also decode back to the
 * sample.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "snapshot/Snapshot.hpp"
#include "snapshot/SnapshotFile.hpp"
#include "tests/snapshot/Fixture.hpp"
#include "tests/support/TempDir.hpp"

namespace orvax {
namespace {

namespace fs = std::filesystem;

class ReadDocument : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) const { return scratch.write(name, bytes); }

    test::TempDir scratch;
    // This binds to scratch's path, which works because scratch is declared, and so constructed,
    // first.
    const fs::path& dir = scratch.path();
};

TEST_F(ReadDocument, ReadsWholeFile) {
    // The embedded NUL and 200000 trailing spaces show the read stops neither at a NUL nor at any
    // single buffer's size.
    const std::string bytes = std::string("{\"a\":\0}", 7) + std::string(200000, ' ');
    const auto text = readDocument(write("doc.json", bytes));
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(*text, bytes);
    // value_or("x") tells an empty success apart from a failure.
    EXPECT_EQ(readDocument(write("empty.json", "")).value_or("x"), "");
}

TEST_F(ReadDocument, SizeLimit) {
    // Exactly maxDocumentBytes is accepted, while one byte more fails with the exact size,
    // 16777217.
    EXPECT_EQ(readDocument(write("max.json", std::string(maxDocumentBytes, ' '))).value_or("").size(),
              maxDocumentBytes);
    const auto big = readDocument(write("big.json", std::string(maxDocumentBytes + 1, ' ')));
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "file too large (16777217 bytes; the limit is 16 MiB)");
}

TEST_F(ReadDocument, EndlessDeviceStopsAtTheLimit) {
    if (!fs::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    // A device needs streamsToo. Its size is unknown, so the message says "more than" the limit
    // once reading passes it.
    const auto r = readDocument("/dev/zero", FileKinds::streamsToo);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), "file too large (more than 16777216 bytes; the limit is 16 MiB)");
}

TEST_F(ReadDocument, UnreadablePathsSayWhy) {
    const auto missing = readDocument(dir / "absent.json");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "cannot open " + (dir / "absent.json").string() + ": No such file or directory");
    const auto directory = readDocument(dir);
    ASSERT_FALSE(directory);
    EXPECT_EQ(directory.error(), "cannot read " + dir.string() + ": Is a directory");
}

TEST_F(ReadDocument, FileOfTheSampleDecodes) {
    const auto text = readDocument(write("snapshot.json", encodeSnapshot(Snapshot::preview()).value()));
    ASSERT_TRUE(text) << text.error();
    EXPECT_EQ(decodeSnapshot(*text), Snapshot::preview());
}

}  // namespace
}  // namespace orvax
