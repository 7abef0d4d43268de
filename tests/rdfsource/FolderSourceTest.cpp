// The folder source: matching files, the first non-empty file, recursive
// order, the session keys with the old "Ext" key, item selection and the
// moving of converted files.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "rdf/source/ClassInit.h"
#include "rdf/source/FolderChoiceOptions.h"
#include "rdf/source/RdfSourceOptions.h"
#include "support/TestSupport.h"

namespace lw::test {
namespace {

// Each test gets a new temporary folder with a "data" folder inside it. "data" holds "sub/deeper",
// so recursive scans have two levels below the top.
class FolderSource : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs before each test, so the registration is in place before any options object in that
        // test is built or loaded.
        RegisterRdfSourceClasses();
        data = dir.File("data");
        // create_directories makes data, sub and deeper in one call, so Put can write into "sub/"
        // and "sub/deeper/" straight away.
        std::filesystem::create_directories(data + "/sub/deeper");
    }
    // The default content "x" makes the file non-empty. This matters because FirstFile passes over
    // empty files.
    void Put(const std::string& name, const std::string& text = "x") { WriteBytes(data + "/" + name, text); }
    // Every scan made through this helper also checks that FileCount agrees with the length of
    // Files. The folder is given with a trailing slash.
    std::vector<std::string> Scan(const std::string& filter, bool recursive) {
        TFolderScanner s;
        s.SetFolder(data + "/");
        s.SetFilter(filter);
        s.SetRecursive(recursive);
        s.Scan();
        // EXPECT rather than ASSERT, because gtest allows ASSERT_* only in functions that return
        // void.
        EXPECT_EQ(s.FileCount, static_cast<int>(s.Files.size()));
        return s.Files;
    }
    TempDir dir;
    std::string data;
};

// Matching is case-sensitive and covers the whole extension, so "*.ttl" keeps only a.ttl. With
// "*.*", 3 of the 4 files count, so ".DS_Store.ttl" is left out both times.
TEST_F(FolderSource, MatchesTheExtensionExactly) {
    Put("a.ttl");
    Put("b.TTL");
    Put("c.ttl2");
    Put(".DS_Store.ttl");
    EXPECT_EQ(Scan("*.ttl", false), std::vector<std::string>{data + "/a.ttl"});
    EXPECT_EQ(Scan("*.*", false).size(), 3u);
}

// Files lists the folder's own files first, in name order (a, b, z), and then goes down level by
// level (sub/c, then sub/deeper/d). FirstFile is b.nt because a.nt is empty.
TEST_F(FolderSource, FirstFileSkipsEmptyFilesAndSubfoldersComeAfter) {
    Put("a.nt", "");
    Put("b.nt");
    Put("sub/c.nt");
    Put("sub/deeper/d.nt");
    Put("z.nt");
    TFolderScanner s;
    s.SetFolder(data + "/");
    s.SetFilter("*.nt");
    s.SetRecursive(true);
    s.Scan();
    EXPECT_EQ(s.FirstFile, data + "/b.nt");
    EXPECT_EQ(s.Files, (std::vector<std::string>{data + "/a.nt", data + "/b.nt", data + "/z.nt", data + "/sub/c.nt",
                                                 data + "/sub/deeper/d.nt"}));
    // Without recursion only a, b and z count. The empty a.nt is among them: it is left out of
    // FirstFile only, not out of Files.
    EXPECT_TRUE(Scan("*.nt", false).size() == 3u);
    // A folder that does not exist scans to zero files and does not throw.
    TFolderScanner missing;
    missing.SetFolder(dir.File("nowhere/"));
    missing.SetFilter("*.*");
    missing.Scan();
    EXPECT_EQ(missing.FileCount, 0);
}

// Ext=ttl becomes "*.ttl", while "all" and an empty Ext both give "*.*". When both keys are
// present, Filter wins over Ext.
TEST_F(FolderSource, SessionKeysAndTheOldExtKey) {
    Put("a.ttl");
    Put("sub/b.ttl");
    std::string file = dir.File("s.rin");
    struct Case {
        std::string text;
        std::string filter;
    } cases[] = {{"Ext=ttl\n", "*.ttl"}, {"Ext=all\n", "*.*"}, {"Ext=\n", "*.*"}, {"Filter=*.nt\nExt=ttl\n", "*.nt"}};
    for (const auto& c : cases) {
        // Recursive=1 is what lets the Refresh below find sub/b.ttl.
        WriteBytes(file, "[Load]\nDataFolder=" + data + "\nRecursive=1\n" + c.text);
        TFolderChoiceOptions o;
        o.LoadFromFile(TIniFile(file), "Load");
        EXPECT_EQ(o.Filter, c.filter) << c.text;
    }
    // The file still holds the last case, whose filter is "*.nt", so the filter is set back to
    // "*.ttl" before Refresh scans again.
    TFolderChoiceOptions o;
    o.LoadFromFile(TIniFile(file), "Load");
    o.Filter = "*.ttl";
    o.Refresh();
    // Item names are relative to DataFolder and keep the scan order, top level first. That order
    // puts sub/b.ttl at index 1.
    EXPECT_EQ(o.GetItemNames(), (std::vector<std::string>{"a.ttl", "sub/b.ttl"}));
    // The title drops the DataFolder prefix and the extension: data/sub/b.ttl gives "sub/b".
    EXPECT_EQ(o.ItemTitle(data + "/sub/b.ttl"), "sub/b");
    EXPECT_EQ(o.IndexOfItem("sub/b.ttl"), 1);
    // FullPath joins DataFolder and the item path as given, with its leading slash.
    EXPECT_EQ(o.FullPath("/a.ttl"), data + "/a.ttl");

    std::string saved = dir.File("saved.rin");
    {
        TIniFile ini(saved);
        o.SaveToFile(ini, "Load");
    }
    // Only Filter is written, never the old Ext. MoveFiles, MoveToFolder and both file-name
    // switches are written even when they are off or empty.
    EXPECT_EQ(ReadBytes(saved), "[Load]\nDataFolder=" + data +
                                    "\nRecursive=1\nFilter=*.ttl\nMoveFiles=0\nMoveToFolder=\nFileNameAsColumn=0\nWithoutExt=0\n");

    // This object receives the selection made by SelectItem at the end of the test.
    TRdfSourceOptions source;
    o.FileNameAsColumn = true;
    o.WithoutExt = true;
    // The file-name switches survive a save and a load; a session without
    // them (older files) reads both as false.
    {
        TIniFile ini(saved);
        o.SaveToFile(ini, "Load");
    }
    TFolderChoiceOptions back;
    back.LoadFromFile(TIniFile(saved), "Load");
    EXPECT_TRUE(back.FileNameAsColumn);
    EXPECT_TRUE(back.WithoutExt);
    // IsEqual takes in the file-name switches: clearing one of them makes the two objects differ.
    EXPECT_TRUE(back.IsEqual(o));
    back.FileNameAsColumn = false;
    EXPECT_FALSE(back.IsEqual(o));
    // The first session file lacks both keys. Reading it resets WithoutExt from true to false
    // instead of keeping the earlier value.
    back.LoadFromFile(TIniFile(file), "Load");
    EXPECT_FALSE(back.FileNameAsColumn);
    EXPECT_FALSE(back.WithoutExt);
    // Index 1 is sub/b.ttl. The full path and both switches are passed on to the source, and the
    // offered table name is the bare file name "b".
    o.SelectItem(source, 1);
    EXPECT_EQ(source.SourceFile, data + "/sub/b.ttl");
    EXPECT_TRUE(source.AddFileNameColumn);
    EXPECT_TRUE(source.StripFileNameExtension);
    EXPECT_EQ(source.OfferedTableName, "b");
}

// Regression: a converted file whose name was taken in the done folder
// stayed in the data folder, to be read again the next night.
TEST_F(FolderSource, MovesOnlyTheGivenFilesAndNeverOverwritesTakingAFreeName) {
    Put("a.ttl", "a");
    Put("b.ttl", "b");
    Put("c.ttl", "c");
    std::string target = dir.File("done");
    std::filesystem::create_directories(target);
    // c.ttl and c.1.ttl are both taken, so the moved c.ttl gets the next free number, placed
    // before the extension: c.2.ttl.
    WriteBytes(target + "/c.ttl", "older c");
    WriteBytes(target + "/c.1.ttl", "older c 1");
    TFolderChoiceOptions o;
    o.MoveFiles = true;
    o.MoveToFolder = target;
    TMemoryLogAppender log;
    // Move messages go to the "cmdline" logger. A memory appender attached for this scope captures
    // them for the check below.
    ScopedAppender attach(TLog::GetLogger("cmdline"), log);
    // Only the listed files move. b.ttl matches too, but it stays.
    o.MoveConvertedFiles({data + "/a.ttl", data + "/c.ttl"});
    EXPECT_EQ(ReadBytes(target + "/a.ttl"), "a");
    EXPECT_FALSE(FileExists(data + "/a.ttl"));
    EXPECT_TRUE(FileExists(data + "/b.ttl"));
    EXPECT_EQ(ReadBytes(target + "/c.ttl"), "older c");
    EXPECT_EQ(ReadBytes(target + "/c.1.ttl"), "older c 1");
    EXPECT_EQ(ReadBytes(target + "/c.2.ttl"), "c");
    EXPECT_FALSE(FileExists(data + "/c.ttl"));
    // The log line names the source, the name it was given, and the name that was already taken.
    EXPECT_NE(log.GetText().find(data + "/c.ttl is moved to \"" + target + "/c.2.ttl\": \"" + target +
                                 "/c.ttl\" is there already."),
              std::string::npos)
        << log.GetText();
    // With MoveFiles off, the call moves nothing, even a file that is listed.
    o.MoveFiles = false;
    o.MoveConvertedFiles({data + "/b.ttl"});
    EXPECT_TRUE(FileExists(data + "/b.ttl"));
}

TEST_F(FolderSource, MoveFilesCreatesAMissingTargetFolder) {
    Put("a.ttl", "a");
    TFolderChoiceOptions o;
    o.MoveFiles = true;
    // Two folder levels are missing here, and both are created.
    o.MoveToFolder = dir.File("done/2024");
    o.MoveConvertedFiles({data + "/a.ttl"});
    EXPECT_EQ(ReadBytes(dir.File("done/2024/a.ttl")), "a");
    // A folder that cannot be made is a failure naming it.
    WriteBytes(dir.File("plain"), "a file, not a folder");
    // "plain" is an ordinary file, so "plain/sub" cannot be created. The move throws IoError and
    // leaves b.ttl where it was.
    Put("b.ttl", "b");
    o.MoveToFolder = dir.File("plain/sub");
    EXPECT_THROW(o.MoveConvertedFiles({data + "/b.ttl"}), IoError);
    EXPECT_TRUE(FileExists(data + "/b.ttl"));
}

}  // namespace
}  // namespace lw::test
