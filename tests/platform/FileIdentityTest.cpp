// Which file a path names: every alias of one file is that file, two files are two.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/FileIdentity.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Checks which paths platform::SameFile and platform::IdentifyFile take for one and the same file.
// The fixture fills a temporary folder with two files and a subfolder, and the tests build other
// spellings and links from there, mostly through At. They go from files that exist, through names
// with nothing behind them yet, to names relative to the current folder.
class FileIdentity : public ::testing::Test {
  protected:
    FileIdentity() {
        fs::create_directory(dir / "sub");
        // Both files hold the same bytes, so a comparison by contents would wrongly make them one
        // file.
        std::ofstream(dir / "x.txt") << "rows\n";
        std::ofstream(dir / "y.txt") << "rows\n";
    }
    std::string At(const std::string& name) const { return (dir / name).string(); }

    // Members are set up before the constructor's body runs, so the folder is there when the body
    // fills it.
    test_files::TempDir dir{"identity"};
};

TEST_F(FileIdentity, EveryNameOfAnExistingFileIsThatFile) {
    std::error_code error;
    // With an error_code a refused link does not throw: only the check that needs it is skipped.
    fs::create_hard_link(dir / "x.txt", dir / "hard.txt", error);
    const bool hardLink = !error;
    // The target of a symbolic link counts from the link's own folder, so plain x.txt is enough.
    fs::create_symlink("x.txt", dir / "soft.txt", error);
    const bool softLink = !error;
    const std::string x = At("x.txt");
    EXPECT_TRUE(platform::SameFile(x, At("sub/../x.txt")));
    EXPECT_TRUE(platform::SameFile(x, At("./sub/.//../x.txt")));
    EXPECT_TRUE(platform::SameFile(x, fs::absolute(dir / "x.txt").string()));
    if (hardLink) {
        EXPECT_TRUE(platform::SameFile(x, At("hard.txt")));
    }
    if (softLink) {
        EXPECT_TRUE(platform::SameFile(x, At("soft.txt")));
    }
    EXPECT_FALSE(platform::SameFile(x, At("y.txt")));
    EXPECT_FALSE(platform::SameFile(x, At("sub")));
    EXPECT_TRUE(platform::IdentifyFile(x).exists);
}

TEST_F(FileIdentity, AFileNotThereYetIsWhereItWouldBeCreated) {
    const std::string name = At("new.txt");
    EXPECT_FALSE(platform::IdentifyFile(name).exists);
    EXPECT_TRUE(platform::SameFile(name, At("sub/../new.txt")));
    EXPECT_TRUE(platform::SameFile(name, At("sub/./.././new.txt")));
    // The same last name in another folder is another file, even while neither exists.
    EXPECT_FALSE(platform::SameFile(name, At("sub/new.txt")));
    EXPECT_FALSE(platform::SameFile(name, At("x.txt")));
    std::error_code error;
    // A link that leads nowhere yet creates its file where it leads.
    fs::create_symlink("sub/later.txt", dir / "dangling", error);
    if (!error) {
        EXPECT_TRUE(platform::SameFile(At("dangling"), At("sub/later.txt")));
    }
    // A folder reached through a link is the folder itself.
    fs::create_directory_symlink("sub", dir / "via", error);
    if (!error) {
        EXPECT_TRUE(platform::SameFile(At("via/new.txt"), At("sub/new.txt")));
        // via leads to sub, whose parent is the test's folder, so going up from it ends at new.txt
        // there.
        EXPECT_TRUE(platform::SameFile(At("via/../new.txt"), At("new.txt")));
    }
}

TEST_F(FileIdentity, ARelativeNameIsTakenFromTheCurrentFolder) {
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so both answers are stored and checked only
    // after the old folder is back.
    fs::current_path(dir.Path());
    const bool same = platform::SameFile("x.txt", At("x.txt"));
    const bool sameNew = platform::SameFile("sub/../new.txt", At("new.txt"));
    fs::current_path(before);
    EXPECT_TRUE(same);
    EXPECT_TRUE(sameNew);
}

}  // namespace
