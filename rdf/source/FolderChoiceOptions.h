// The folder of an "N To 1" import (source type "RdfSet"): the folder,
// mask and subfolder switch saved in the session file, the scanned items,
// one item at a time handed to the RDF source options, and the moving of
// converted files to another folder after a run.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/SourceSetOptions.h"
#include "rdf/source/FolderScanner.h"

namespace lw {

class TFolderChoiceOptions : public TSourceSetChoiceOptions {
    LW_CLASS(TFolderChoiceOptions)
public:
    // "DataFolder", "Recursive", "Filter", "MoveFiles", "MoveToFolder",
    // "FileNameAsColumn", "WithoutExt"; "StaleClaimMinutes" when set.
    void SaveToFile(TIniFile& file, const std::string& section) override;
    // The seven keys ("Ext" when "Filter" is empty: "*." + value, or "*.*"
    // for an empty value or "all"; the two file-name switches false when
    // missing), then Refresh.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    // Folder, filter, subfolder and file-name column switches.
    bool IsEqual(const TDataConvertModel& other) const override;
    // What the choice imports, in words: "the *.nt files of /data/in (and
    // its subfolders), 12 files"; shown in the session's description.
    std::string Description() const override;
    // Scans the data folder; an empty data folder has no items.
    void Refresh() override;
    // The path after the data folder, leading separators removed; other paths as they are.
    std::string RelativeName(const std::string& path) const;
    // A name inside the data folder as a full path; full paths as they are.
    std::string FullPath(const std::string& name) const;
    std::string GetFirstFile() const override { return Scanner.FirstFile; }
    int ItemCount() const override { return Scanner.FileCount; }
    // The first non-empty file (an empty file has no sample to show).
    int SampleItemIndex() const override;
    // The file-name column switches and the i-th file go into the options
    // (a claimed file is read from its claim folder).
    void SelectItem(TSourceOptions& options, int index) override;
    // With MoveFiles on, several loaders may share the folder: a file is
    // claimed before it is read and, once converted, moved from its claim
    // to MoveToFolder (see FolderClaims.h).
    bool ClaimsItems() const override;
    // Stale claims (StaleClaimMinutes) go back; the folder is scanned again.
    void ReturnStaleClaims() override;
    bool ClaimItem(int index) override;
    void ReleaseItem(int index, bool converted) override;
    void EndClaims() override;
    // Parses the i-th file into the parsed-file cache (what reading it
    // for its turn then finds).
    void ReadAhead(int index) const override;
    // The i-th file's name within the data folder.
    std::string ItemName(int index) const override;
    // The i-th file's full path (where it lives, claimed or not).
    std::string ItemFile(int index) const override;
    int IndexOfItem(const std::string& name) const;
    const std::vector<std::string>& GetItemNames() const { return ItemNames; }
    const std::string& GetDataFolder() const { return DataFolder; }
    // The relative name without its extension.
    std::string ItemTitle(const std::string& path) const;
    // With MoveFiles on, moves each file into MoveToFolder under its own
    // name, creating the folder when missing. Never overwrites: a file whose
    // name is taken there goes under the first free "name.N.ext"
    // ("people-03.1.nt"), said in the log; every file not moved (a failed
    // move) is named in one IoError raised after the other files were moved.
    void MoveConvertedFiles(const std::vector<std::string>& files) override;

    std::string DataFolder;
    std::string Filter;
    bool Recursive = false;
    bool FileNameAsColumn = false;
    bool WithoutExt = false;
    bool MoveFiles = false;
    std::string MoveToFolder;
    // A claim older than this is stale whoever holds it (0: only claims of
    // processes of this machine that no longer run are).
    int StaleClaimMinutes = 0;
    std::vector<std::string> ItemNames;
    TFolderScanner Scanner;

private:
    std::mutex claimsLock_;
    std::map<int, std::string> claimed_;  // item -> its path in the claim folder
};

}  // namespace lw
