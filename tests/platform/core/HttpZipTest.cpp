/*
 * Checks URL splitting, percent encoding and the ways an HTTP request can fail, then takes a zip
 * archive through its life on disk. The HTTP cases need no server, since they cover requests that
 * are refused, cancelled or unable to write their target. The zip test creates an archive, reopens
 * it to rename an entry and reopens it again to read, so each stage depends on what the one before
 * it closed to disk.
 */
#include "platform/core/Http.h"
#include "platform/core/Zip.h"

#include "TempDir.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Http, SplitUrlAndPercentEncode) {
    // Scheme and host come back in lower case, a missing https port becomes 443, and an IPv6 host
    // loses its brackets. The path always starts with a slash, so a bare "?q=1" turns into
    // "/?q=1".
    const struct {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
    } cases[] = {{"https://Svc.Example/a/b?f=json", "https", "svc.example", 443, "/a/b?f=json"},
                 {"HTTP://127.0.0.1:8080", "http", "127.0.0.1", 8080, "/"},
                 {"https://[::1]:9443/x", "https", "::1", 9443, "/x"},
                 {"https://h.example?q=1", "https", "h.example", 443, "/?q=1"}};
    for (const auto& c : cases) {
        UrlParts parts;
        ASSERT_TRUE(SplitUrl(c.url, parts)) << c.url;
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.path, c.path);
    }
    UrlParts parts;
    // User names in the URL are refused, and so is a port that is not a number or exceeds 65535.
    for (const char* bad :
         {"no-scheme", "https://", "https://user:pw@h/x", "https://h:99999/", "https://h:x/"})
        EXPECT_FALSE(SplitUrl(bad, parts)) << bad;
    // The slash is encoded too, so this suits a single path segment or query value, not a whole
    // path.
    EXPECT_EQ(PercentEncode("a b/c?d%e~_.-"), "a%20b%2Fc%3Fd%25e~_.-");
}

TEST(Http, RefusesPlainHttpAndUnreachableHosts) {
    Http http;
    const HttpResponse plain = http.Get("http://127.0.0.1:9/");
    // A refused scheme leaves status at 0, so callers can tell it from an answer by a server.
    EXPECT_FALSE(plain.transferred);
    EXPECT_FALSE(plain.IsSuccess());
    EXPECT_EQ(plain.status, 0);
    // Port 9 (discard) is closed on a test machine: the connection is refused, not hung.
    const HttpResponse refused = http.Get("https://127.0.0.1:9/");
    EXPECT_FALSE(refused.transferred);
    EXPECT_FALSE(refused.error.empty());
    // A cancel test that is already true stops before anything is sent.
    http.SetCancelTest([] { return true; });
    EXPECT_FALSE(http.Get("https://127.0.0.1:9/").IsSuccess());
    // A download into a folder that does not exist reports the write fault.
    testing_core::TempDir dir;
    // Nothing listens at this address, yet writeFailed is expected, so the write fault must show
    // without a successful transfer.
    EXPECT_TRUE(Http().Download("https://127.0.0.1:9/", dir / "missing/x.zip").writeFailed);
}

TEST(Zip, CreateReadRenameAndRejectNonZip) {
    testing_core::TempDir dir;
    const std::string path = dir / "a.zip";
    {
        // The inner scopes end each archive object before the next one opens the same path.
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Create));
        ASSERT_TRUE(zip.AddEntry("one.txt", std::string("first")));
        ASSERT_TRUE(zip.AddEntry("dir/two.txt", std::string("second")));
        ASSERT_TRUE(zip.Close());
    }
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Modify));
        ASSERT_EQ(zip.EntryCount(), 2);
        // Entry names stay unique: entry 0 cannot take the name that entry 1 holds.
        EXPECT_FALSE(zip.RenameEntry(0, "dir/two.txt")); // taken
        EXPECT_TRUE(zip.RenameEntry(1, "two.txt"));
        ASSERT_TRUE(zip.Close());
    }
    ZipArchive zip;
    ASSERT_TRUE(zip.Open(path, ZipArchive::Mode::Read));
    // Renaming keeps the entry's index, so "two.txt" is still entry 1 and its data is unchanged.
    EXPECT_EQ(zip.EntryName(1), "two.txt");
    EXPECT_EQ(zip.FindEntry("one.txt"), 0);
    std::vector<uint8_t> data;
    ASSERT_TRUE(zip.ReadEntry(1, data));
    EXPECT_EQ(std::string(data.begin(), data.end()), "second");
    // The third argument is a size limit in bytes; "second" has 6, so a limit of 3 makes the read
    // fail.
    EXPECT_FALSE(zip.ReadEntry(1, data, 3)); // larger than allowed
    EXPECT_FALSE(zip.ReadEntry(7, data));

    testing_core::WriteBytes(dir / "page.zip", "<html>not a zip</html>");
    ZipArchive bad;
    // Modify mode must refuse a file that is no archive instead of treating it as an empty one.
    EXPECT_FALSE(bad.Open(dir / "page.zip", ZipArchive::Mode::Modify));
    EXPECT_FALSE(bad.LastError().empty());
    EXPECT_FALSE(bad.Open(dir / "missing.zip", ZipArchive::Mode::Read));
}
