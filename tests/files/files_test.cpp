// Reading inputs only when they are regular files of bounded size, and
// writing outputs whole, over a regular file or nothing, or directly into
// a pipe or device.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/atomic_file.h"
#include "files/regular_input.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files;
        // what an earlier process with the same id left is removed first.
        dir = fs::temp_directory_path() / ("gloobix_files_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string p(const std::string& name) const { return (dir / name).string(); }
    void put(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, closed at the end of this statement, so the bytes can be read
        // back as soon as put returns.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // A file that cannot be opened reads as empty, so comparing it with expected bytes fails
    // rather than throws.
    std::string get(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool temp_left() const {
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.path().extension() == ".tmp") return true;
        return false;
    }
    fs::path dir;
};

TEST_F(FilesTest, ReadsOnlyRegularFilesUpToTheLimit) {
    put("ten", "0123456789");
    put("empty", "");
    fs::create_directory(dir / "d");
    // Nobody writes to this FIFO: an ordinary blocking open for reading would wait here for ever.
    ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    // The target is relative to the link's own directory, not to the working directory.
    fs::create_symlink("ten", dir / "to_ten");
    fs::create_symlink("nowhere", dir / "dangling");
    struct Case {
        std::string path;
        std::size_t limit;
        files::InputFault fault;
        const char* says;
    };
    // The limit is inclusive: ten bytes pass at 10 and fail at 9, and an empty file passes at 0.
    // Links are followed, and what they lead to decides.
    const Case cases[] = {
        {p("ten"), 10, files::InputFault::none, ""},
        {p("to_ten"), 10, files::InputFault::none, ""},
        {p("empty"), 0, files::InputFault::none, ""},
        {p("ten"), 9, files::InputFault::too_large, "larger than the limit of 9 bytes"},
        {p("d"), 100, files::InputFault::not_regular, "not a regular file but a directory"},
        {p("fifo"), 100, files::InputFault::not_regular, "not a regular file but a FIFO"},
        {"/dev/zero", 100, files::InputFault::not_regular, "not a regular file but a character device"},
        {p("zero"), 100, files::InputFault::not_regular, "not a regular file but a character device"},
        {p("dangling"), 100, files::InputFault::cannot_open, "No such file or directory"},
        {p("d/missing"), 100, files::InputFault::cannot_open, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " limit " + std::to_string(c.limit));
        const files::Input in = files::read_regular(c.path, c.limit);
        EXPECT_EQ(in.fault, c.fault);
        EXPECT_EQ(in.reason, c.says);
        if (c.fault == files::InputFault::none) {
            // The one readable case with limit 0 is the empty file, so the limit tells which bytes
            // to expect.
            EXPECT_EQ(in.bytes, c.limit == 0 ? "" : "0123456789");
        }
    }
}

// Each kind of thing an output name can stand for, and what is left there.
TEST_F(FilesTest, WritesWholeOverARegularFileOrNothingAndDirectlyIntoDevices) {
    put("old", "old bytes");
    ::chmod(p("old").c_str(), 0640);
    // This file is written only through its link, never by its own name.
    put("target", "old bytes");
    fs::create_symlink("target", dir / "to_target");
    fs::create_directory(dir / "d");
    fs::create_symlink("d", dir / "to_d");
    fs::create_symlink("nowhere", dir / "dangling");
    fs::create_symlink("/dev/null", dir / "to_null");
    // With no reader, a blocking open for writing would hang, so the writer has to report this
    // FIFO instead of waiting.
    ASSERT_EQ(::mkfifo(p("fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        files::OutputFault fault;
        const char* says;
    };
    // Names that stand for something unfit are refused; where the system itself fails the attempt,
    // the fault is write_failed. /dev/full accepts an open but answers writes with "no space
    // left".
    const Case cases[] = {
        {p("new"), files::OutputFault::none, ""},
        {p("old"), files::OutputFault::none, ""},
        {p("to_target"), files::OutputFault::none, ""},
        {p("to_null"), files::OutputFault::none, ""},
        {"/dev/null", files::OutputFault::none, ""},
        {p("d"), files::OutputFault::refused, "a directory"},
        {p("to_d"), files::OutputFault::refused, "a symbolic link to a directory"},
        {p("dangling"), files::OutputFault::refused, "a symbolic link to nothing"},
        {"", files::OutputFault::refused, "an empty name"},
        {p("fifo"), files::OutputFault::write_failed, "a FIFO that nobody reads"},
        {"/dev/full", files::OutputFault::write_failed, "No space left on device"},
        {p("missing/new"), files::OutputFault::write_failed, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const files::Written w = files::write_whole(c.path, "new bytes");
        EXPECT_EQ(w.fault, c.fault);
        EXPECT_EQ(w.reason, c.says);
    }
    EXPECT_EQ(get("new"), "new bytes");
    EXPECT_EQ(get("old"), "new bytes");
    // The mode 0640 set above outlives the new contents; a freshly created file would have had its
    // mode from the umask.
    EXPECT_EQ(fs::status(dir / "old").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(get("target"), "new bytes");
    // The bytes went to the target and the link is still a link: renaming a new file over the
    // link's name would have replaced it.
    EXPECT_TRUE(fs::is_symlink(dir / "to_target"));
    EXPECT_TRUE(fs::is_symlink(dir / "to_null"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_empty(dir / "d"));
    // Refusing the dangling link also means not creating the file it names.
    EXPECT_FALSE(fs::exists(dir / "nowhere"));
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_FALSE(temp_left());
}

// A pipe named through /proc, as /dev/stdout names one, gets the bytes.
TEST_F(FilesTest, APipeByNameIsWrittenDirectly) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The 16 bytes fit into the pipe's buffer, so the write can finish before anyone reads.
    const files::Written w = files::write_whole("/proc/self/fd/" + std::to_string(fds[1]), "through the pipe");
    ::close(fds[1]);
    EXPECT_TRUE(w.ok()) << w.reason;
    // Zeroed and larger than the message, so the bytes read below end in a null for the string
    // made of them.
    char buf[64] = {};
    EXPECT_EQ(::read(fds[0], buf, sizeof buf), 16);
    ::close(fds[0]);
    EXPECT_EQ(std::string(buf), "through the pipe");
}

// A write stopped part way (here by the file size limit) leaves the old
// file whole and no temporary file beside it.
TEST_F(FilesTest, AFailedWriteLeavesTheOldFileAsItWas) {
    put("out", "old bytes");
    // Writing past the limit raises SIGXFSZ, whose default action ends the process, so this call
    // must come before the limit is lowered.
    files::report_file_size_limit_as_error();
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit small = before;
    // Only the soft limit drops; the hard one stays, so the process may raise it again. Four bytes
    // are fewer than the 22 written.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const files::Written w = files::write_whole(p("out"), "longer than four bytes");
    // The limit holds for the whole process, a test log sent to a file included, so it is lifted
    // before anything is checked.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    // Later tests get the signal's default action back.
    std::signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(w.fault, files::OutputFault::write_failed);
    EXPECT_EQ(w.reason, "File too large");
    EXPECT_EQ(get("out"), "old bytes");
    EXPECT_FALSE(temp_left());
}

}  // namespace
