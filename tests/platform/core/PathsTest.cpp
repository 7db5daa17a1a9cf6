/*
 * Checks the path helpers, from pure text work such as splitting, joining and vetting names to
 * calls that create, rename or remove things on disk. Disk tests work inside a temporary folder of
 * their own. Several tests change state that belongs to the whole process: the environment and the
 * current folder are put back afterwards, and the change of user is made in a forked child because
 * it could not be undone.
 */
#include "platform/core/Paths.h"

#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

TEST(Paths, SplittingAcceptsBothSeparators) {
    struct Case {
        const char* path;
        const char* name;
        const char* title;
        const char* folder;
        const char* ext;
    };
    // Only a dot in the last component, and not at its start, begins an extension, so "a.b/run1"
    // and ".hidden" have none. The folder loses its closing separator, except for the root, where
    // "/" is all there is.
    const Case cases[] = {
        {"C:\\data\\fires\\ash.lcp", "ash.lcp", "ash", "C:\\data\\fires", ".lcp"},
        {"/home/u/runs/a.b/run1", "run1", "run1", "/home/u/runs/a.b", ""},
        {"mixed\\dir/sub\\grid.asc", "grid.asc", "grid", "mixed\\dir/sub", ".asc"},
        {"/top.qnl", "top.qnl", "top", "/", ".qnl"},
        {"plain.tar.gz", "plain.tar.gz", "plain.tar", "", ".gz"},
        {"dir/.hidden", ".hidden", ".hidden", "dir", ""},
        {"dir/", "", "", "dir", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileNameFromPath(c.path), c.name);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetFolder(c.path), c.folder);
        EXPECT_EQ(GetExtension(c.path), c.ext);
    }
    EXPECT_EQ(NormalizeStoredPath("C:\\a\\b/c.wxs"), "C:/a/b/c.wxs");
}

TEST(Paths, ExtensionsAndJoining) {
    EXPECT_EQ(ReplaceExtension("/a/b.lcp", ".prj"), "/a/b.prj");
    // The new extension may come without its dot, which is then added; an empty one just strips
    // the last extension.
    EXPECT_EQ(ReplaceExtension("/a/b.lcp", "tif"), "/a/b.tif");
    EXPECT_EQ(ReplaceExtension("/a.d/b", ".prj"), "/a.d/b.prj");
    EXPECT_EQ(ReplaceExtension("b.aux.xml", ""), "b.aux");
    // Case is ignored and the dot is optional, but the whole extension of the file itself must
    // match: "lcpx" fails, and so does a folder named "x.lcp".
    EXPECT_TRUE(HasExtension("x/LAND.LCP", ".lcp"));
    EXPECT_TRUE(HasExtension("x/land.lcp", "LCP"));
    EXPECT_FALSE(HasExtension("x/land.lcpx", "lcp"));
    EXPECT_FALSE(HasExtension("x.lcp/land", "lcp"));
    EXPECT_EQ(JoinPath("/tmp/", "a.qnb"), "/tmp/a.qnb");
    // Exactly one slash joins the parts, so a second part that starts with one is still placed
    // under the folder. An empty folder adds none.
    EXPECT_EQ(JoinPath("/tmp", "/a.qnb"), "/tmp/a.qnb");
    EXPECT_EQ(JoinPath("", "a.qnb"), "a.qnb");
}

TEST(Paths, MemberNamesStayInsideTheirFolder) {
    // Both separators count on every platform, since stored names may come from Windows. A ".." is
    // refused as a whole component, even where it would stay inside as in "sub/..", while
    // "a..b.txt" is an ordinary name. Drive letters and leading separators are refused too.
    const std::pair<const char*, bool> cases[] = {
        {"grid.asc", true},
        {"sub/dir\\grid.asc", true},
        {"a..b.txt", true},
        {"./x", true},
        {"", false},
        {"..", false},
        {"../etc/passwd", false},
        {"sub/../../x", false},
        {"sub\\..\\..\\x", false},
        {"sub/..", false},
        {"/etc/passwd", false},
        {"\\\\server\\share\\x", false},
        {"C:\\Windows\\x", false},
        {"C:x", false},
        {"\\x", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(IsSafeMemberName(name), safe) << name;
    EXPECT_TRUE(IsSafeFileName("Run 1.kmz"));
    EXPECT_FALSE(IsSafeFileName("a/b"));
    EXPECT_FALSE(IsSafeFileName("a\\b"));
    EXPECT_FALSE(IsSafeFileName("."));
    // The explicit length keeps the zero byte in the string. C file calls would stop there and
    // open "a" instead.
    EXPECT_FALSE(IsSafeFileName(std::string("a\0b", 3)));
    EXPECT_EQ(JoinMemberPath("/tmp/x", "runs\\log.txt"), "/tmp/x/runs/log.txt");
    // An unsafe member gives an empty path, so callers must check for that before opening
    // anything.
    EXPECT_EQ(JoinMemberPath("/tmp/x", "..\\log.txt"), "");
}

TEST(Paths, ProgramAndDataFolders) {
    std::string program = ProgramFolder();
    EXPECT_TRUE(FolderExists(program));
    // The running test program has this name, which shows that the folder is really the one
    // holding the executable.
    EXPECT_TRUE(FileExists(program + "/platform_core_tests"));
    std::string parent = GetFolder(program);
    // The data folder is a sibling of the program's folder, as with bin and share under one
    // prefix.
    EXPECT_EQ(DataFolder(), parent + "/share/quenlor6");
}

TEST(Paths, ApplicationAndTemporaryFoldersFollowXdgAndAreCreated) {
    testing_core::TempDir dir;
    // The pointers are kept only to tell unset from empty later on; the text is copied below
    // because setenv may invalidate it.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const char* oldCache = std::getenv("XDG_CACHE_HOME");
    const char* oldHome = std::getenv("HOME");
    std::string savedConfig = oldConfig ? oldConfig : "", savedCache = oldCache ? oldCache : "",
                savedHome = oldHome ? oldHome : "";

    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
    // Asking for a folder also creates it, with its missing parents, as the checks below show.
    EXPECT_EQ(ApplicationFolder("quenlor6"), dir / "config/quenlor6");
    EXPECT_EQ(TemporaryFolder("quenlor6"), dir / "cache/quenlor6");
    EXPECT_TRUE(FolderExists(dir / "config/quenlor6"));
    EXPECT_TRUE(FolderExists(dir / "cache/quenlor6"));
    struct stat info {};
    ASSERT_EQ(0, ::stat((dir / "cache/quenlor6").c_str(), &info));
    EXPECT_EQ(0700u, info.st_mode & 0777u); // the work files' folder is the user's alone

    // Unset or relative values fall back to the home folder.
    unsetenv("XDG_CONFIG_HOME");
    // The XDG rules require absolute paths, so a relative value is treated as if it were unset.
    setenv("XDG_CACHE_HOME", "relative/cache", 1);
    setenv("HOME", (dir / "home").c_str(), 1);
    EXPECT_EQ(ApplicationFolder("Terrafetch"), dir / "home/.config/Terrafetch");
    EXPECT_EQ(TemporaryFolder("quenlor6"), dir / "home/.cache/quenlor6");
    EXPECT_TRUE(FolderExists(dir / "home/.config/Terrafetch"));

    // The saved text is empty for a variable that was unset as well as for one set to nothing, so
    // the old pointer decides between unsetenv and setenv.
    auto restore = [](const char* name, const char* old, const std::string& saved) {
        if (old)
            setenv(name, saved.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("XDG_CONFIG_HOME", oldConfig, savedConfig);
    restore("XDG_CACHE_HOME", oldCache, savedCache);
    restore("HOME", oldHome, savedHome);
}

// A user with no home (no HOME, no password-database entry) gets a folder of the process's own
// rather than a fixed one under /tmp that any other user could make first.
TEST(Paths, WithoutAHomeTheFoldersArePrivateToTheProcess) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a user the password database does not know";
    testing_core::TempDir dir;
    ::chmod(dir.Path().c_str(), 0777);
    // The child gives up root for good, group first because it could no longer change the group
    // after switching user. The parent stays root for the later tests.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves only through _exit, so exit handlers and the destructor of dir run in the
    // parent alone.
    if (child == 0) {
        // Exit codes tell the parent which check failed.
        if (::setgid(54321) != 0 || ::setuid(54321) != 0)
            ::_exit(10);
        ::unsetenv("HOME");
        ::unsetenv("XDG_CACHE_HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("TMPDIR", dir.Path().c_str(), 1);
        const std::string cache = TemporaryFolder("quenlor6");
        const std::string config = ApplicationFolder("quenlor6");
        struct stat info {};
        // The folder must sit directly in TMPDIR and not under a ".cache" made from an empty home
        // path.
        if (cache.empty() || cache.find("/.cache") != std::string::npos || GetFolder(cache) != dir.Path())
            ::_exit(11);
        if (::stat(cache.c_str(), &info) != 0 || (info.st_mode & 0777) != 0700 || info.st_uid != 54321)
            ::_exit(12);
        // A second call has to return the same folder, or files written earlier in the run would
        // be lost from view.
        if (TemporaryFolder("quenlor6") != cache || config.empty() || GetFolder(config) != dir.Path())
            ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // This fails if the child was killed by a signal, in which case its exit code would mean
    // nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "10 no user switch, 11 not private, 12 not 0700, 13 not kept";
}

TEST(Paths, FileHelpers) {
    testing_core::TempDir dir;
    std::string file = dir / "a.txt";
    testing_core::WriteBytes(file, "12345");
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FolderExists(file));
    EXPECT_EQ(GetFileSize(file), 5);
    // -1 marks a missing file, so it cannot be taken for an empty one of size 0.
    EXPECT_EQ(GetFileSize(dir / "none"), -1);
    EXPECT_TRUE(CreateFolders(dir / "x/y/z"));
    EXPECT_FALSE(FileExists(dir / "x/y/z"));
    EXPECT_FALSE(RemoveFile(dir / "x/y/z")); // never a folder
    EXPECT_TRUE(RenameFile(file, dir / "x/b.txt"));
    EXPECT_FALSE(PathExists(file));
    EXPECT_TRUE(RemoveFile(dir / "x/b.txt"));
    // Success means that the file is absent afterwards, so removing it twice is no error.
    EXPECT_TRUE(RemoveFile(dir / "x/b.txt")); // already gone counts as removed
    EXPECT_TRUE(RemoveFolderTree(dir / "x"));
    EXPECT_FALSE(PathExists(dir / "x"));
}

// A path named on the command line is kept whole and without "." or "..": the project saved from
// it names the file so, and opens after the folder it passed through is gone. A ".." leads where
// the system takes it: through a link, to the parent of the link's target.
TEST(Paths, AbsolutePathDropsDotsAsTheSystemFollowsThem) {
    testing_core::TempDir dir;
    // The temporary folder may itself be reached through a link, while the current folder is
    // reported with links resolved, so the expected paths must start from the resolved form.
    const std::string root = std::filesystem::canonical(dir.Path()).string();
    std::filesystem::create_directories(root + "/x");
    std::filesystem::create_directories(root + "/deep/set");
    // The target lies two levels down so that the readings differ: "link/.." is root/deep when the
    // link is followed, but would be root if the text were merely cut.
    std::filesystem::create_directory_symlink(root + "/deep/set", root + "/link");
    struct Case {
        std::string given;
        std::string expected;
    };
    // A link that no ".." follows stays in the path, as in "link/a.lcp". A folder that does not
    // exist cannot be followed, so "gone/.." is dropped as text, and an empty path stays empty.
    const Case cases[] = {
        {"./x/../sample.lcp", root + "/sample.lcp"}, {"data/./a.lcp", root + "/data/a.lcp"},
        {"x/../x/./../x/a.lcp", root + "/x/a.lcp"},  {root + "/x/../sample.lcp", root + "/sample.lcp"},
        {"link/../a.lcp", root + "/deep/a.lcp"},     {"link/a.lcp", root + "/link/a.lcp"},
        {"gone/../a.lcp", root + "/a.lcp"},          {"", ""},
    };
    const std::string before = std::filesystem::current_path().string();
    // Relative cases resolve against the current folder, which the whole process shares.
    ASSERT_EQ(::chdir(root.c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(AbsolutePath(c.given), c.expected);
    }
    // Goes back before dir is destroyed, so later tests do not start in a folder that may be gone.
    ASSERT_EQ(::chdir(before.c_str()), 0);
}
