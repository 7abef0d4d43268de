#include "rdf/source/FolderChoiceOptions.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/StrUtil.h"

namespace lw {

namespace fs = std::filesystem;

namespace {
std::string WithoutLeadingSeparators(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == '/' || s[i] == '\\')) ++i;
    return s.substr(i);
}
std::string WithSeparator(const std::string& folder) {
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
}

void TFolderChoiceOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    DataFolder = ResolveBeside(file.ReadString(section, "DataFolder"), file.FileName());
    Recursive = file.ReadBool(section, "Recursive", false);
    Filter = file.ReadString(section, "Filter");
    if (Filter.empty()) {
        std::string ext = file.ReadString(section, "Ext");
        Filter = ext.empty() || SameText(ext, "all") ? "*.*" : "*." + ext;
    }
    MoveFiles = file.ReadBool(section, "MoveFiles", false);
    MoveToFolder = ResolveBeside(file.ReadString(section, "MoveToFolder"), file.FileName(), true);
    // Absent in older sessions: no file-name column, as they ran then.
    FileNameAsColumn = file.ReadBool(section, "FileNameAsColumn", false);
    WithoutExt = FileNameAsColumn && file.ReadBool(section, "WithoutExt", false);
    Refresh();
}

bool TFolderChoiceOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    return o && DataFolder == o->DataFolder && Filter == o->Filter && Recursive == o->Recursive &&
           FileNameAsColumn == o->FileNameAsColumn && WithoutExt == o->WithoutExt;
}

void TFolderChoiceOptions::Refresh() {
    Scanner.Reset();
    ItemNames.clear();
    // An empty folder setting would otherwise name the file system's root.
    if (Trim(DataFolder).empty()) return;
    Scanner.SetFolder(WithSeparator(DataFolder));
    Scanner.SetFilter(Filter);
    Scanner.SetRecursive(Recursive);
    Scanner.Scan();
    for (const auto& f : Scanner.Files) ItemNames.push_back(RelativeName(f));
}

std::string TFolderChoiceOptions::RelativeName(const std::string& path) const {
    if (DataFolder.empty()) return path;
    size_t pos = path.find(DataFolder);
    if (pos == std::string::npos) return path;
    return WithoutLeadingSeparators(path.substr(pos + DataFolder.size()));
}

std::string TFolderChoiceOptions::FullPath(const std::string& name) const {
    if (!DataFolder.empty() && name.find(DataFolder) != std::string::npos) return name;
    return WithSeparator(DataFolder) + WithoutLeadingSeparators(name);
}

void TFolderChoiceOptions::SelectItem(TSourceOptions& options, int index) {
    options.SetFileNameColumn(FileNameAsColumn, WithoutExt);
    options.SetItem(FullPath(Scanner.Files.at(index)));
}

std::string TFolderChoiceOptions::ItemName(int index) const {
    if (index < 0 || index >= static_cast<int>(Scanner.Files.size())) return {};
    return WithoutLeadingSeparators(RelativeName(Scanner.Files[static_cast<size_t>(index)]));
}

namespace {

std::string UniqueTargetName(const std::string& name, int n) {
    if (n == 0) return name;
    // "people-03.nt" becomes "people-03.1.nt"; a compressed "a.nt.gz" "a.1.nt.gz".
    size_t dot = name.find('.', 1);
    if (dot == std::string::npos) return name + "." + std::to_string(n);
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

std::error_code MoveWithoutOverwriting(const std::string& file, const std::string& folder, const std::string& name,
                                       std::string& moved) {
    std::error_code ec;
    for (int n = 0; n < 10000; ++n) {
        moved = folder + UniqueTargetName(name, n);
        // A hard link is made only where no file is: no other program's
        // file is ever replaced, however the two race.
        if (::link(file.c_str(), moved.c_str()) == 0) {
            if (::unlink(file.c_str()) != 0) ec = std::error_code(errno, std::generic_category());
            return ec;
        }
        if (errno == EEXIST) continue;
        if (errno != EXDEV && errno != EPERM && errno != ENOTSUP) return std::error_code(errno, std::generic_category());
        // Another file system (or none with links): a copy that fails where a file is.
        ec.clear();
        if (fs::copy_file(file, moved, fs::copy_options::none, ec)) {
            fs::remove(file, ec);
            return ec;
        }
        if (ec == std::errc::file_exists) continue;
        return ec;
    }
    return std::make_error_code(std::errc::file_exists);
}

}  // namespace

int TFolderChoiceOptions::SampleItemIndex() const {
    for (size_t i = 0; i < Scanner.Files.size(); ++i)
        if (Scanner.Files[i] == Scanner.FirstFile) return static_cast<int>(i);
    return 0;
}

int TFolderChoiceOptions::IndexOfItem(const std::string& name) const {
    std::string full = FullPath(name);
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
    text += ", " + std::to_string(count) + (count == 1 ? " file" : " files");
    return text;
}

std::string TFolderChoiceOptions::ItemTitle(const std::string& path) const {
    return ChangeFileExt(WithoutLeadingSeparators(RelativeName(path)), "");
}

void TFolderChoiceOptions::MoveConvertedFiles(const std::vector<std::string>& files) {
    if (!MoveFiles || files.empty()) return;
    std::vector<std::string> notMoved;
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
    if (notMoved.empty()) return;
    // The next run would import these files again: say so, and fail the run.
    std::string text = "Files not moved to \"" + MoveToFolder + "\":";
    for (const auto& line : notMoved) text += "\n" + line;
    throw IoError(text);
}

}  // namespace lw
