/*
 * Checks that a data folder has one lock holder at a time, that the lock ends with its object, and
 * that its file names the holding process.
 */
#include <unistd.h>

#include <fstream>

#include "StorageTestSupport.h"
#include "platform/storage/DataFolderLock.h"

using namespace ludo;
using DataFolderLockTest = ludo::testing::StorageTest;

TEST_F(DataFolderLockTest, OneHolderPerFolderUntilItIsReleased) {
  const auto other = folder() / "other";
  std::filesystem::create_directories(other);
  {
    DataFolderLock first(folder());
    ASSERT_TRUE(first.held());
    // The rival here is in the same process, so a lock that only kept out other processes would
    // fail.
    EXPECT_EQ(DataFolderLock(folder()).state(), DataFolderLock::State::HeldByOther);
    EXPECT_TRUE(DataFolderLock(other).held()) << "another folder is another game's";
    std::ifstream pid(first.file());
    int owner = 0;
    pid >> owner;
    EXPECT_EQ(owner, getpid());
  }
  EXPECT_TRUE(DataFolderLock(folder()).held()) << "released with its holder";
  DataFolderLock missing(folder() / "no" / "such" / "folder");
  EXPECT_EQ(missing.state(), DataFolderLock::State::Unavailable);
  EXPECT_FALSE(missing.error().empty());
}
