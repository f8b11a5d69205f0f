// The round tool and the font builder under bad inputs and failing writes:
// each fault ends in one line naming the file and the reason, a status
// that says what kind of fault it was, and an output that is either
// complete or left as it was, never truncated.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Status -1 stays when the pipe cannot be opened or the outer shell does not exit normally.
struct ShellRun {
    int status = -1;
    std::string err;
};

// `script` under sh, its standard error (only) read back; a tool that
// blocks (on a FIFO, say) is stopped and shows as status 124.
ShellRun shell(const std::string& script) {
    ShellRun r;
    // The script is pasted between single quotes and so must contain none itself; the tables use
    // double quotes. 2>&1 joins standard error to the pipe that already takes standard output, so
    // `err` also shows anything a script prints there without redirecting it.
    FILE* p = popen(("timeout 30 sh -c '" + script + "' 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.err.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A file that cannot be opened reads as empty, so a missing output fails the comparison in check
// instead of throwing.
std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Being root is not enough, since a container may still refuse mounts, so a small tmpfs is really
// mounted and unmounted. The static keeps the answer, and the probe runs once per process.
bool can_mount() {
    static const bool yes = [] {
        if (::geteuid() != 0) return false;
        // The pid in the name keeps test processes that run side by side apart.
        const fs::path probe = fs::temp_directory_path() / ("gloobix_mount_probe_" + std::to_string(::getpid()));
        fs::create_directories(probe);
        const bool ok =
            shell("mount -t tmpfs -o size=16k tmpfs " + probe.string() + " 2>/dev/null && umount " + probe.string())
                .status == 0;
        fs::remove(probe);
        return ok;
    }();
    return yes;
}

enum class Output {
    absent,     // no file of that name
    old,        // the bytes "old\n" that the setup put there
    round,      // a whole round file
    font,       // a whole font file
    map,        // a whole text map
    untouched,  // not a plain file: checked through `keeps` only
};

// One fault: `setup` prepares the folder, `command` runs a tool, and the other fields say what
// must be seen afterwards. Paths are relative to the case's folder. The last two fields have
// defaults, so most entries leave them out.
struct Case {
    const char* what;
    const char* setup;    // sh, in a fresh folder
    const char* command;  // sh; $ROUND, $FONT, $MAP, $GLYPHS name the tools and good inputs
    // In the tables, 2 goes with a path of the wrong kind or a file over the size limit, and 1
    // with a read or write that fails otherwise or a font source that draws nothing.
    int status;
    const char* says;  // the whole of standard error
    const char* output;
    Output state;
    const char* keeps = "";  // a link that must still name the same place
    bool needs_mount = false;
};

class ToolFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gloobix_tool_faults_" + std::to_string(::getpid()));
        // Removes what an earlier process with the same pid may have left.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { clear(); }
    // Finds mount points below the folder in /proc/mounts, where spaces surround that field; xargs
    // -r runs no umount when there are none. A mount left in place would make remove_all fail on a
    // busy directory.
    void clear() {
        // Anything mounted inside goes before the folder does.
        shell("grep -o \" " + dir.string() + "/[^ ]*\" /proc/mounts | xargs -r umount 2>/dev/null");
        fs::remove_all(dir);
    }
    // Runs one case in a new, empty folder, so no case sees the files of the one before. The order
    // matters: setup, note the link's target, run the command, then compare.
    void check(const Case& c) {
        SCOPED_TRACE(c.what);
        clear();
        fs::create_directories(dir);
        // Setup and command run in separate shells, so each needs the cd and the variables again.
        // The assignments stand without a command of their own and therefore last for the rest of
        // that script.
        const std::string env = std::string("cd ") + dir.string() + " && ROUND=" + GLOOBIX_BUILD_DIR +
                                "/gloobix-round FONT=" + GLOOBIX_BUILD_DIR + "/gloobix-font MAP=" + GLOOBIX_SOURCE_DIR +
                                "/rounds/maze.txt GLYPHS=" + GLOOBIX_SOURCE_DIR + "/assets/font8x8.txt && ";
        const ShellRun setup = shell(env + c.setup);
        // A failed assertion leaves only this function, so the loops in the tests go on with the
        // next case.
        ASSERT_EQ(setup.status, 0) << setup.err;
        std::string link_before;
        // The target is kept as text and not followed, so this works for links that lead nowhere
        // too.
        if (*c.keeps) link_before = fs::read_symlink(dir / c.keeps).string();

        const ShellRun r = shell(env + c.command);
        EXPECT_EQ(r.status, c.status);
        // The comparison is exact, so a successful case, which expects no text, also proves that
        // the tool stayed silent.
        EXPECT_EQ(r.err, c.says);

        const fs::path out = dir / c.output;
        switch (c.state) {
            // symlink_status does not follow links, so even a dangling link at this name counts as
            // existing.
            case Output::absent: EXPECT_FALSE(fs::exists(fs::symlink_status(out))); break;
            case Output::old: EXPECT_EQ(read_all(out), "old\n"); break;
            case Output::round:
                // The exact size catches both a truncated file and leftover bytes; the next check
                // compares the 14 letters that open it.
                EXPECT_EQ(read_all(out).size(), 355u);
                EXPECT_EQ(read_all(out).substr(0, 14), "GLOOBROUNDDATA");
                break;
            case Output::font:
                // Two size bytes and 256 glyphs of 8 bytes make 2 + 256 * 8 = 2050.
                EXPECT_EQ(read_all(out).size(), 2050u);
                EXPECT_EQ(read_all(out).substr(0, 2), "\x08\x08");
                break;
            // The text is not compared as a whole: a line "map" shows that the map was begun, and
            // "end" as the last line that nothing was cut off.
            case Output::map: {
                const std::string text = read_all(out);
                EXPECT_NE(text.find("\nmap\n"), std::string::npos);
                EXPECT_TRUE(text.ends_with("\nend\n"));
                break;
            }
            case Output::untouched: break;
        }
        if (*c.keeps) {
            // A tool that renamed a finished file over the link would leave a plain file here; the
            // output has to go through the link to its target.
            EXPECT_TRUE(fs::is_symlink(dir / c.keeps));
            EXPECT_EQ(fs::read_symlink(dir / c.keeps).string(), link_before);
        }
        // No temporary file is left behind, whatever happened.
        for (const auto& e : fs::recursive_directory_iterator(dir)) EXPECT_NE(e.path().extension(), ".tmp");
    }
    fs::path dir;
};

// Some entries depend on exact numbers or shell rules. 1048577 bytes is 1 MiB plus one, and 65536
// zero bytes added to a 355-byte round exceed 64 KiB. In the full-disk setup head fails once the
// tmpfs is full, so `true` keeps the setup's status 0. Where a tool writes into a pipe, the status
// is that of cat, and the contents of m.txt are the real check. The output name "none" is a file
// that must not appear.
const Case kRoundCases[] = {
    {"input is a directory", "mkdir d", "$ROUND compile d out.dat", 2,
     "d: cannot be read: not a regular file but a directory\n", "out.dat", Output::absent},
    {"round file is a directory", "mkdir d", "$ROUND decompile d out.txt", 2,
     "d: cannot be read: not a regular file but a directory\n", "out.txt", Output::absent},
    {"round file is /dev/zero", "true", "$ROUND decompile /dev/zero out.txt", 2,
     "/dev/zero: cannot be read: not a regular file but a character device\n", "out.txt", Output::absent},
    {"input is a FIFO nobody writes", "mkfifo f", "$ROUND compile f out.dat", 2,
     "f: cannot be read: not a regular file but a FIFO\n", "out.dat", Output::absent},
    {"input is a dangling link", "ln -s nowhere l", "$ROUND compile l out.dat", 1,
     "l: cannot be read: No such file or directory\n", "out.dat", Output::absent},
    {"text map over 1 MiB", "head -c 1048577 /dev/zero | tr \"\\\\0\" \";\" >big.txt", "$ROUND compile big.txt out.dat",
     2, "big.txt: cannot be read: larger than the limit of 1 MiB\n", "out.dat", Output::absent},
    {"round file over 64 KiB", "$ROUND compile $MAP r.dat && head -c 65536 /dev/zero >>r.dat",
     "$ROUND decompile r.dat out.txt", 2, "r.dat: cannot be read: larger than the limit of 64 KiB\n", "out.txt",
     Output::absent},
    {"output is a directory", "mkdir out.dat", "$ROUND compile $MAP out.dat", 2,
     "out.dat: cannot be written: a directory\n", "out.dat", Output::untouched},
    {"output links to a directory", "mkdir d && ln -s d out.dat", "$ROUND compile $MAP out.dat", 2,
     "out.dat: cannot be written: a symbolic link to a directory\n", "d/out.dat", Output::absent, "out.dat"},
    {"output is a dangling link", "ln -s nowhere out.dat", "$ROUND compile $MAP out.dat", 2,
     "out.dat: cannot be written: a symbolic link to nothing\n", "nowhere", Output::absent, "out.dat"},
    {"output links to a device", "ln -s /dev/null out.dat", "$ROUND compile $MAP out.dat", 0, "", "out.dat",
     Output::untouched, "out.dat"},
    {"output links to an old round", "echo old >a.dat && ln -s a.dat out.dat", "$ROUND compile $MAP out.dat", 0, "",
     "a.dat", Output::round, "out.dat"},
    {"output is /dev/full", "true", "$ROUND compile $MAP /dev/full", 1,
     "/dev/full: cannot be written: No space left on device\n", "none", Output::absent},
    {"output is a FIFO nobody reads", "mkfifo out.dat", "$ROUND compile $MAP out.dat", 1,
     "out.dat: cannot be written: a FIFO that nobody reads\n", "out.dat", Output::untouched},
    {"output is a pipe by name", "$ROUND compile $MAP - | cat >r.dat",
     "$ROUND decompile r.dat /dev/stdout | cat >m.txt", 0, "", "m.txt", Output::map},
    {"standard output is full", "$ROUND compile $MAP r.dat", "$ROUND decompile r.dat - >/dev/full", 1,
     "standard output: cannot be written\n", "r.dat", Output::round},
    {"file size limit over an old round", "echo old >out.dat", "ulimit -f 0; $ROUND compile $MAP out.dat", 1,
     "out.dat: cannot be written: File too large\n", "out.dat", Output::old},
    {"file size limit, new text map", "$ROUND compile $MAP r.dat", "ulimit -f 0; $ROUND decompile r.dat out.txt", 1,
     "out.txt: cannot be written: File too large\n", "out.txt", Output::absent},
    {"full disk over an old round",
     "mkdir m && mount -t tmpfs -o size=8k tmpfs m && echo old >m/out.dat && (head -c 16384 /dev/zero >m/fill; true)",
     "$ROUND compile $MAP m/out.dat", 1, "m/out.dat: cannot be written: No space left on device\n", "m/out.dat",
     Output::old, "", true},
    {"read-only folder", "mkdir m && mount -t tmpfs -o ro,size=8k tmpfs m", "$ROUND compile $MAP m/out.dat", 1,
     "m/out.dat: cannot be written: Read-only file system\n", "m/out.dat", Output::absent, "", true},
};

// Messages about reading or writing start with the tool's name, while those about the source's
// content start with the file. `ulimit -f 2` allows 1024 or 2048 bytes, depending on the shell's
// unit; both are under the 2050 of a font, so the write fails after it has begun, and the old file
// must survive that.
const Case kFontCases[] = {
    {"source is a directory", "mkdir d", "$FONT d out.fnt", 2,
     "gloobix-font: d: cannot be read: not a regular file but a directory\n", "out.fnt", Output::absent},
    {"source is a FIFO nobody writes", "mkfifo f", "$FONT f out.fnt", 2,
     "gloobix-font: f: cannot be read: not a regular file but a FIFO\n", "out.fnt", Output::absent},
    {"source is empty", ": >s.txt", "$FONT s.txt out.fnt", 1, "s.txt: the source draws no glyph\n", "out.fnt",
     Output::absent},
    {"source holds only comments", "printf \"; nothing\\n\\n\" >s.txt", "$FONT s.txt out.fnt", 1,
     "s.txt: the source draws no glyph\n", "out.fnt", Output::absent},
    {"output links to a directory", "mkdir d && ln -s d out.fnt", "$FONT $GLYPHS out.fnt", 2,
     "gloobix-font: out.fnt: cannot be written: a symbolic link to a directory\n", "d/out.fnt", Output::absent,
     "out.fnt"},
    {"output is /dev/null", "true", "$FONT $GLYPHS /dev/null", 0, "", "none", Output::absent},
    {"file size limit over an old font", "echo old >out.fnt", "ulimit -f 2; $FONT $GLYPHS out.fnt", 1,
     "gloobix-font: out.fnt: cannot be written: File too large\n", "out.fnt", Output::old},
    {"over an old font", "echo old >out.fnt", "$FONT $GLYPHS out.fnt", 0, "", "out.fnt", Output::font},
};

TEST_F(ToolFaultsTest, RoundTool) {
    for (const Case& c : kRoundCases) {
        // Skips just this entry when mounting is impossible; GTEST_SKIP would end the whole test
        // and drop the remaining cases.
        if (c.needs_mount && !can_mount()) continue;
        check(c);
    }
}

TEST_F(ToolFaultsTest, FontBuilder) {
    // No entry of this table sets needs_mount, so nothing has to be filtered here.
    for (const Case& c : kFontCases) check(c);
}

// Without root a read-only folder is one without write permission.
TEST_F(ToolFaultsTest, FolderWithoutWritePermission) {
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder; the mounted read-only case stands in";
    // The folder m stays empty, so clear can delete it despite its mode: removing it takes write
    // permission on the parent only.
    check({"folder without write permission", "mkdir m && chmod 555 m", "$ROUND compile $MAP m/out.dat", 1,
           "m/out.dat: cannot be written: Permission denied\n", "m/out.dat", Output::absent});
}

}  // namespace
