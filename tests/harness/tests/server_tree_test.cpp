// The server-tree helper: its packages are real ones (the package library
// reads them back), its manifest lines carry the real CRC-32 and size, its
// folder mirrors the request paths, and its faulty packages fail as intended.
#include <gtest/gtest.h>

#include "nqbundle.h"
#include "server_tree.h"

namespace {

using tess_test::ServerTree;

TEST(ServerTreeTest, PackagesReadBackAsTheirEntry) {
  ServerTree tree;
  tree.AddPackage("/PACK/a.ui", "a.exe", "alpha bytes");
  tree.AddFile("/engine.ui", "not a package");
  const std::string package = tree.folder() + "\\PACK\\a.ui";
  ASSERT_EQ(1, NqIsPackUI(package.c_str()));
  EXPECT_STREQ("a.exe", NqUnpackUI_FileName(package.c_str()));
  EXPECT_EQ(11u, NqUnpackUI_FileSize(package.c_str()));
  ASSERT_EQ(1, NqUnpackUI(package.c_str(), nullptr));
  EXPECT_EQ("alpha bytes", tess_test::ReadFileBytes(tree.folder() + "\\PACK\\a.exe"));
  EXPECT_EQ("not a package", tess_test::ReadFileBytes(tree.folder() + "\\engine.ui"));
  EXPECT_EQ("not a package", tree.Bytes("/engine.ui"));
}

TEST(ServerTreeTest, ManifestLinesCarryCrcAndSize) {
  // The CRC-32 of "123456789" is the check value CBF43926.
  EXPECT_EQ("CBF43926", tess_test::Crc32Text("123456789"));
  tess_test::ManifestBuilder manifest;
  manifest.Add("a.ui", "a.exe", "123456789", "1", "x", "0").AddLine("broken");
  EXPECT_EQ("[FILE]\r\na.ui=a.exe,CBF43926,1,x,0,0,9\r\nbroken\r\n", manifest.Text());
  ServerTree tree;
  tree.SetManifest(manifest);
  const std::string package = tree.folder() + "\\PACK\\tsman.ui";
  EXPECT_STREQ("tsman.cfg", NqUnpackUI_FileName(package.c_str()));
}

TEST(ServerTreeTest, FaultyPackagesFailAsIntended) {
  const std::string good = tess_test::MakePackage("b.dll", std::string(200, 'b'));
  tess_test::TempDir dir("faulty");
  const struct {
    const char* row;
    std::string bytes;
    int identified;
    const char* storedName;  // null: none
    bool unpacks;
  } cases[] = {
      {"good", good, 1, "b.dll", true},
      {"damaged", tess_test::Damaged(good), 1, "b.dll", false},
      {"other stored name", tess_test::WithStoredName(good, "c.dll"), 1, "c.dll", false},
      {"hostile stored name", tess_test::WithStoredName(good, "..\\evil.dll"), 1, "..\\evil.dll", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    const std::string path = dir.Join("p.ui");
    ASSERT_TRUE(tess_test::WriteFileBytes(path, c.bytes));
    EXPECT_EQ(c.identified, NqIsPackUI(path.c_str()));
    const char* name = NqUnpackUI_FileName(path.c_str());
    EXPECT_STREQ(c.storedName, name);
    EXPECT_EQ(c.unpacks, NqUnpackUI(path.c_str(), dir.Join("out").c_str()) == 1);
  }
}

}  // namespace
