/*
 * Holds a folder import's settings, scans the folder into indexed items and hands one item at a
 * time to the source options. Item indexes are positions in Scanner.Files, so every Refresh
 * (including the one after stale claims return) renumbers them. When MoveFiles is on and a data
 * folder is set, a file is claimed through TFolderClaims before it is read. ClaimItem records the
 * claim path in claimed_ under claimsLock_, SelectItem reads from that path, and ReleaseItem
 * removes the entry and then either moves the claimed file to MoveToFolder or returns it to the
 * data folder.
 */
#include "rdf/source/FolderChoiceOptions.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/StrUtil.h"
#include "rdf/RdfFileStruct.h"
#include "rdf/source/FolderClaims.h"

namespace lw {

namespace fs = std::filesystem;

namespace {
// Strips every leading '/' or '\\', for example "//a/b.nt" becomes "a/b.nt".
std::string WithoutLeadingSeparators(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == '/' || s[i] == '\\')) ++i;
    return s.substr(i);
}
std::string WithSeparator(const std::string& folder) {
    // Appends "/" unless the folder already ends with one; "" becomes "/", and a trailing
    // backslash still gets "/" added.
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}
}  // namespace

void TFolderChoiceOptions::SaveToFile(TIniFile& file, const std::string& section) {
    file.WriteString(section, "DataFolder", DataFolder);
    file.WriteBool(section, "Recursive", Recursive);
    file.WriteString(section, "Filter", Filter);
    file.WriteBool(section, "MoveFiles", MoveFiles);
    file.WriteString(section, "MoveToFolder", MoveToFolder);
    file.WriteBool(section, "FileNameAsColumn", FileNameAsColumn);
    file.WriteBool(section, "WithoutExt", WithoutExt);
    // Zero is the default, so the key is written only when it is set.
    if (StaleClaimMinutes > 0) file.WriteInteger(section, "StaleClaimMinutes", StaleClaimMinutes);
}

void TFolderChoiceOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    // A relative folder is resolved against the session file's location.
    DataFolder = ResolveBeside(file.ReadString(section, "DataFolder"), file.FileName());
    Recursive = file.ReadBool(section, "Recursive", false);
    Filter = file.ReadString(section, "Filter");
    if (Filter.empty()) {
        std::string ext = file.ReadString(section, "Ext");
        // For example, Ext "nt" gives "*.nt", while an empty Ext or "all" in any case gives "*.*".
        Filter = ext.empty() || SameText(ext, "all") ? "*.*" : "*." + ext;
    }
    MoveFiles = file.ReadBool(section, "MoveFiles", false);
    MoveToFolder = ResolveBeside(file.ReadString(section, "MoveToFolder"), file.FileName(), true);
    // Absent in older sessions: no file-name column, as they ran then.
    FileNameAsColumn = file.ReadBool(section, "FileNameAsColumn", false);
    // WithoutExt can only be true when the file-name column is on.
    WithoutExt = FileNameAsColumn && file.ReadBool(section, "WithoutExt", false);
    // Defaults to 0 and is kept within 0 to 1000000.
    StaleClaimMinutes = static_cast<int>(file.ReadIntegerInRange(section, "StaleClaimMinutes", 0, 0, 1000000));
    // Rescans so the items match the settings just loaded.
    Refresh();
}

bool TFolderChoiceOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && DataFolder == o->DataFolder && Filter == o->Filter && Recursive == o->Recursive &&
           FileNameAsColumn == o->FileNameAsColumn && WithoutExt == o->WithoutExt;
}

void TFolderChoiceOptions::Refresh() {
    // Clearing first means an empty folder setting leaves no old items behind.
    Scanner.Reset();
    ItemNames.clear();
    // An empty folder setting would otherwise name the file system's root.
    if (Trim(DataFolder).empty()) return;
    Scanner.SetFolder(WithSeparator(DataFolder));
    Scanner.SetFilter(Filter);
    Scanner.SetRecursive(Recursive);
    Scanner.Scan();
    // ItemNames follows the order of Scanner.Files, so an index means the same item in both.
    for (const auto& f : Scanner.Files) ItemNames.push_back(RelativeName(f));
}

std::string TFolderChoiceOptions::RelativeName(const std::string& path) const {
    if (DataFolder.empty()) return path;
    // The folder is matched anywhere in the path, not only at the start. For example, folder "/in"
    // and path "/in/a.nt" give "/a.nt", which becomes "a.nt".
    size_t pos = path.find(DataFolder);
    if (pos == std::string::npos) return path;
    return WithoutLeadingSeparators(path.substr(pos + DataFolder.size()));
}

std::string TFolderChoiceOptions::FullPath(const std::string& name) const {
    // A name that already contains the data folder is taken to be a full path.
    if (!DataFolder.empty() && name.find(DataFolder) != std::string::npos) return name;
    return WithSeparator(DataFolder) + WithoutLeadingSeparators(name);
}

void TFolderChoiceOptions::SelectItem(TSourceOptions& options, int index) {
    options.SetFileNameColumn(FileNameAsColumn, WithoutExt);
    // at() throws std::out_of_range for an index outside the scanned files.
    const std::string path = FullPath(Scanner.Files.at(index));
    auto claimed = claimed_.find(index);
    if (claimed == claimed_.end()) {
        options.SetItem(path);
    } else {
        // Read from the claim folder; named (and its bad rows kept) where it lives.
        options.SetItem(claimed->second);
        options.SetItemHome(path);
    }
}

bool TFolderChoiceOptions::ClaimsItems() const { return MoveFiles && !Trim(DataFolder).empty(); }

void TFolderChoiceOptions::ReturnStaleClaims() {
    if (!ClaimsItems()) return;
    std::vector<std::string> returned = TFolderClaims(DataFolder).ReturnStale(StaleClaimMinutes);
    for (const auto& name : returned) TLog::GetLogger("cmdline").Info("Returned to the folder: " + name);
    // Rescans only when files came back, because only then has the folder's content changed.
    if (!returned.empty()) Refresh();
}

bool TFolderChoiceOptions::ClaimItem(int index) {
    if (!ClaimsItems()) return true;
    // An empty claim path means the claim was not obtained, and the item must not be read.
    std::string claimed = TFolderClaims(DataFolder).Claim(ItemName(index));
    if (claimed.empty()) return false;
    // The lock guards only the map, so several items can be claimed at the same time.
    std::lock_guard<std::mutex> lock(claimsLock_);
    claimed_[index] = claimed;
    return true;
}

void TFolderChoiceOptions::ReleaseItem(int index, bool converted) {
    std::string claimed;
    {
        std::lock_guard<std::mutex> lock(claimsLock_);
        auto it = claimed_.find(index);
        // Items that were never claimed, including every item when claims are off, have nothing to
        // move or return.
        if (it == claimed_.end()) return;
        claimed = it->second;
        claimed_.erase(it);
    }
    // A converted file goes from its claim to MoveToFolder; any other file goes back to the data
    // folder under its item name.
    if (converted)
        MoveConvertedFiles({claimed});
    else
        TFolderClaims(DataFolder).Return(claimed, ItemName(index));
}

void TFolderChoiceOptions::ReadAhead(int index) const {
    const std::string file = ItemFile(index);
    if (file.empty()) return;
    try {
        // The result is discarded: the call only fills the cache.
        TRdfFileStructCache::GetParsedFile(file);
    } catch (const std::exception&) {
        // Reported when the file's turn comes.
    }
}

void TFolderChoiceOptions::EndClaims() {
    if (ClaimsItems()) TFolderClaims(DataFolder).RemoveOwnClaimFolderWhenEmpty();
}

std::string TFolderChoiceOptions::ItemName(int index) const {
    // An index out of range gives "".
    if (index < 0 || index >= static_cast<int>(Scanner.Files.size())) return {};
    return WithoutLeadingSeparators(RelativeName(Scanner.Files[static_cast<size_t>(index)]));
}

std::string TFolderChoiceOptions::ItemFile(int index) const {
    if (index < 0 || index >= static_cast<int>(Scanner.Files.size())) return {};
    return FullPath(Scanner.Files[static_cast<size_t>(index)]);
}

int TFolderChoiceOptions::SampleItemIndex() const {
    for (size_t i = 0; i < Scanner.Files.size(); ++i)
        if (Scanner.Files[i] == Scanner.FirstFile) return static_cast<int>(i);
    return 0;
}

int TFolderChoiceOptions::IndexOfItem(const std::string& name) const {
    std::string full = FullPath(name);
    // The name is compared as a full path; the result is -1 when it is absent.
    for (size_t i = 0; i < Scanner.Files.size(); ++i)
        if (Scanner.Files[i] == full) return static_cast<int>(i);
    return -1;
}

std::string TFolderChoiceOptions::Description() const {
    if (DataFolder.empty()) return {};
    std::string mask = Filter.empty() ? std::string("*.*") : Filter;
    std::string text = "the " + mask + " files of " + DataFolder;
    if (Recursive) text += " (and its subfolders)";
    int count = ItemCount();
    // For example, a count of 1 gives ", 1 file" and a count of 12 gives ", 12 files".
    text += ", " + std::to_string(count) + (count == 1 ? " file" : " files");
    return text;
}

std::string TFolderChoiceOptions::ItemTitle(const std::string& path) const {
    return ChangeFileExt(WithoutLeadingSeparators(RelativeName(path)), "");
}

void TFolderChoiceOptions::MoveConvertedFiles(const std::vector<std::string>& files) {
    // Does nothing when moving is off or there are no files.
    if (!MoveFiles || files.empty()) return;
    std::vector<std::string> notMoved;
    // Folder problems are collected as a single line, so the run fails through the one IoError
    // below rather than straight away.
    if (Trim(MoveToFolder).empty()) {
        notMoved.push_back("no folder to move to is given (MoveToFolder)");
    } else if (!DirectoryExists(MoveToFolder) && !ForceDirectories(MoveToFolder)) {
        notMoved.push_back("cannot create the folder \"" + MoveToFolder + "\"");
    } else {
        for (const auto& file : files) {
            const std::string name = ExtractFileName(file);
            const std::string target = WithSeparator(MoveToFolder) + name;
            TLog::Global().Debug("Move file " + file + " to " + target);
            std::string moved;
            // moved receives the path the file actually went to, which differs from target when
            // that name was taken.
            std::error_code ec = MoveWithoutOverwriting(file, WithSeparator(MoveToFolder), name, moved);
            if (ec) {
                notMoved.push_back(file + ": " + ec.message());
            } else if (moved != target) {
                // Never overwrite (the file there may be one not yet
                // imported), and never leave this one to be read again.
                TLog::GetLogger("cmdline").Warn(file + " is moved to \"" + moved + "\": \"" + target +
                                                "\" is there already.");
            }
        }
    }
    // Returns only when every file was moved.
    if (notMoved.empty()) return;
    // The next run would import these files again: say so, and fail the run.
    std::string text = "Files not moved to \"" + MoveToFolder + "\":";
    for (const auto& line : notMoved) text += "\n" + line;
    throw IoError(text);
}

}  // namespace lw
