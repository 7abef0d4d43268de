// What every file source has: the local file, an optional address to
// download it from when a session is loaded, and the switches of the extra
// "FileName" column that folder items get.
#pragma once

#include <string>

#include "engine/SourceOptions.h"

namespace lw {

class TFileSourceOptions : public TSourceOptions {
    LW_CLASS(TFileSourceOptions)
public:
    // The source options' keys, then "SourceFile" and "SourceUrl".
    void SaveToFile(TIniFile& file, const std::string& section) override;
    // The source options' keys, "SourceFile" (else the old "DataFile") and
    // "SourceUrl"; then, with an address, downloads the file when the
    // program runs from the command line or the file does not exist.
    void LoadFromFile(const TIniFile& file, const std::string& section) override;
    bool IsEqual(const TDataConvertModel& other) const override;
    // Gives the reader the file-name column switches.
    void ConfigReader() override;
    // File sources keep their selection.
    void ValidateSelection() override {}
    // The address when set, else the file (where it lives).
    std::string SourceDesc() const override {
        return !SourceUrl.empty() ? SourceUrl : HomeFile.empty() ? SourceFile : HomeFile;
    }

    bool IsFileSource() const override { return true; }
    std::string ItemFileName() const override;
    void SetItem(const std::string& path) override {
        SetSourceFile(path);
        HomeFile.clear();
    }
    void SetItemHome(const std::string& home) override { HomeFile = home; }
    // "url" (any case) sets the address.
    void SetParam(const std::string& name, const std::string& value) override;
    // "url" gives the address, "datafile" the file, anything else "".
    std::string GetParam(const std::string& name) const override;
    std::string GetSourceFile() const override { return SourceFile; }
    std::string SourceName() const override { return SourceUrl.empty() ? SourceFile : SourceUrl; }
    void SetFileNameColumn(bool add, bool stripExtension) override {
        AddFileNameColumn = add;
        StripFileNameExtension = stripExtension;
    }

    // The file; the item name and the offered table name become its title.
    void SetSourceFile(const std::string& path);
    // Downloads SourceUrl into SourceFile, logging on "cmdline"; raises
    // "Download exception: " + the failure's text.
    void DownloadSourceFile();

    std::string SourceFile;
    std::string SourceUrl;
    // Where the file lives when it is read from elsewhere; empty otherwise.
    std::string HomeFile;
    bool AddFileNameColumn = false;
    bool StripFileNameExtension = false;
};

}  // namespace lw
