// Output files appear whole or not at all, and a failed run leaves the old one.
#include "output/OutputFile.h"

#include "model/Texts.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using dyadform::OutBuffer;
using dyadform::OutputFile;

// Gives each test an empty directory of its own. The tests look at everything in it, not just at
// the file they asked for, so a temporary file left behind is noticed.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this must be an array that can be changed,
    // not a pointer to a literal.
    char pattern[] = "/tmp/dyadform-out-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the files go first. The names were collected
    // beforehand, and nothing is removed while the directory is being read.
    for (const std::string& name : entries()) std::remove((dir + "/" + name).c_str());
    rmdir(dir.c_str());
  }
  // The names come in whatever order the system gives them, so tests that expect several files
  // compare their number and not the list.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    return names;
  }
  static std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The flush pushes the text out of the buffer and into the output before the caller commits. A
  // failed ASSERT here returns from this helper only; the calling test runs on, marked as failed.
  static void put(OutputFile& file, const std::string& text) {
    OutBuffer out(file.sink());
    out.put(text);
    ASSERT_TRUE(out.flush());
  }
  std::string dir;
};

TEST_F(OutputFileTest, AppearsOnlyOnCommit) {
  std::string path = dir + "/g.graphml";
  OutputFile file;
  std::string message;
  ASSERT_TRUE(file.open(path, message)) << message;
  put(file, "<graphml/>\n");
  EXPECT_NE(access(path.c_str(), F_OK), 0);  // only the temporary so far
  // The single entry is the temporary, which shows that it is made in the directory of its target.
  EXPECT_EQ(entries().size(), 1u);
  ASSERT_TRUE(file.commit(message)) << message;
  EXPECT_EQ(contents(path), "<graphml/>\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"g.graphml"});
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  // The mask can be read only by setting it, so it is put to zero and restored at once. A mask of
  // 022 makes the expected mode 0644.
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
}

TEST_F(OutputFileTest, DiscardOrDestructionLeavesTheOldFile) {
  std::string path = dir + "/keep.csv";
  { std::ofstream(path) << "old"; }
  // An unusual mode, which neither a new file under a common mask (0644) nor a private temporary
  // (0600) would have by chance.
  chmod(path.c_str(), 0604);
  {
    OutputFile file;
    std::string message;
    ASSERT_TRUE(file.open(path, message)) << message;
    put(file, "new and partial");
  }  // never committed
  EXPECT_EQ(contents(path), "old");
  EXPECT_EQ(entries(), std::vector<std::string>{"keep.csv"});
  OutputFile file;
  std::string message;
  ASSERT_TRUE(file.open(path, message));
  put(file, "new");
  ASSERT_TRUE(file.commit(message));
  EXPECT_EQ(contents(path), "new");
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0604u);  // the replaced file's mode is kept
}

TEST_F(OutputFileTest, RefusesWhatCannotBeWritten) {
  std::string message;
  // Both refusals come from open, before any text is written, and neither may leave a temporary
  // behind.
  OutputFile missing;
  EXPECT_FALSE(missing.open(dir + "/no/such/x.csv", message));
  EXPECT_NE(message.find("cannot create a file in " + dir + "/no/such"), std::string::npos) << message;
  OutputFile directory;
  EXPECT_FALSE(directory.open(dir, message));
  EXPECT_NE(message.find("is a directory"), std::string::npos) << message;
  EXPECT_TRUE(entries().empty());
}

TEST_F(OutputFileTest, ARegularFileWithoutItsOwnersWriteBitIsKept) {
  // Refused whoever runs the test, root included: the rename would replace it anyway.
  const std::string path = dir + "/kept.csv";
  { std::ofstream(path) << "old"; }
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  std::string message;
  OutputFile refused;
  EXPECT_FALSE(refused.open(path, message));
  EXPECT_EQ(message, path +
                         ": is read-only (its owner may not write it); make it writable (chmod u+w) or name "
                         "another file");
  // Made read-only while the run worked: the commit refuses it too.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  OutputFile late;
  ASSERT_TRUE(late.open(path, message)) << message;
  put(late, "new");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(late.commit(message));
  EXPECT_NE(message.find("is read-only"), std::string::npos) << message;
  EXPECT_EQ(contents(path), "old");
  // The refused output still exists at this point, so the failed commit itself has removed the
  // temporary, not the destructor.
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.csv"});
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

// Whether a process waits for an exclusive lock of `folder`, as /proc/locks shows it.
bool someoneWaitsToLock(const std::string& folder) {
  struct stat status;
  if (stat(folder.c_str(), &status) != 0) return false;
  std::ifstream locks("/proc/locks");
  // The colon and the blank enclose the whole inode number: for 12 the text ":12 " does not match
  // an entry for 112.
  const std::string inode = ":" + std::to_string(status.st_ino) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("-> FLOCK") != std::string::npos && line.find(inode) != std::string::npos) return true;
  return false;
}

TEST_F(OutputFileTest, APairIsReplacedAsOneStepAgainstAnotherRun) {
  if (!std::ifstream("/proc/locks")) GTEST_SKIP() << "no /proc/locks to see another run wait";
  const std::string edges = dir + "/edges.csv";
  const std::string nodes = dir + "/nodes.csv";
  { std::ofstream(edges) << "old edges"; }
  { std::ofstream(nodes) << "old nodes"; }
  OutputFile first[2], second[2];
  std::string message;
  // The arrays decay to pointers inside the pairs, so the loop opens and fills the outputs
  // declared above, not copies.
  for (auto [pair, run] : {std::pair{first, "first"}, std::pair{second, "second"}}) {
    ASSERT_TRUE(pair[0].open(edges, message) && pair[1].open(nodes, message)) << message;
    put(pair[0], std::string(run) + " edges");
    put(pair[1], std::string(run) + " nodes");
  }
  // Between the first run's two renames, the second run commits the same pair: it must
  // wait until the first is done, not put its pair in place around the first's.
  std::atomic<bool> secondDone{false};
  // These two need no atomic because they are read only after the join; secondDone is polled while
  // the thread runs and does.
  bool secondCommitted = false;
  std::string secondMessage;
  std::thread secondRun;
  // The wait ends when the second run is seen waiting for the lock, or when it has finished.
  // Without the second condition, a commit that took no lock would leave this loop spinning for
  // ever.
  auto betweenTheRenames = [&](std::size_t index) {
    if (index != 1) return;
    secondRun = std::thread([&] {
      secondCommitted = dyadform::commitOutputs({&second[0], &second[1]}, secondMessage);
      secondDone = true;
    });
    while (!secondDone && !someoneWaitsToLock(dir)) std::this_thread::yield();
  };
  ASSERT_TRUE(dyadform::commitOutputs({&first[0], &first[1]}, message, betweenTheRenames)) << message;
  secondRun.join();
  EXPECT_TRUE(secondCommitted) << secondMessage;
  // Had the second run slipped in between, the first run's last rename would follow it and leave
  // "second edges, first nodes".
  EXPECT_EQ(contents(edges) + ", " + contents(nodes), "second edges, second nodes");
  EXPECT_EQ(entries().size(), 2u);
}

TEST(OutBufferTest, KeepsTheFirstWriteError) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  // Writing to a pipe without a reader raises SIGPIPE, which would end the test program; ignored,
  // it lets the write fail with EPIPE.
  signal(SIGPIPE, SIG_IGN);
  dyadform::DescriptorSink sink(fds[1], "pipe");
  // With room for four bytes, the longer text below cannot simply wait in the buffer.
  OutBuffer out(sink, 4);
  out.put("more than four bytes");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), EPIPE);
  close(fds[1]);
}

TEST(OutBufferTest, TakesEmptyTextsThatPointNowhere) {
  // An empty cell of a column with no bytes yet is a view of no bytes at all.
  dyadform::StringSink sink;
  OutBuffer out(sink, 4);
  out.put("ab");
  dyadform::Texts cells;
  // A default string_view has a null pointer and length zero, and the cell made from it is passed
  // on like any other text.
  cells.append(std::string_view());
  out.put(cells.cell(0));
  out.put(std::string_view());
  out.put("cd");
  ASSERT_TRUE(out.flush());
  EXPECT_EQ(sink.text, "abcd");
}

}  // namespace
