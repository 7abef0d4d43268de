/*
 * Saves and loads a file source's local path and optional download address in a session section,
 * fetches the file on load when needed, and compares, configures and names the source from those
 * two fields. SetSourceFile is the one place that keeps ItemName and OfferedTableName in step with
 * the file's title, and LoadFromFile resolves the path against the session file before it decides
 * whether to download. A failed download is caught inside the downloader's scope and raised again
 * as one Error after "End download" is logged.
 */
#include "rdf/source/FileSourceOptions.h"

#include "base/Error.h"
#include "base/Log.h"
#include "base/Paths.h"
#include "base/StrUtil.h"
#include "engine/FileReader.h"
#include "engine/RunContext.h"
#include "rdf/source/FileDownloader.h"

namespace lw {

void TFileSourceOptions::SaveToFile(TIniFile& file, const std::string& section) {
    TSourceOptions::SaveToFile(file, section);
    file.WriteString(section, "SourceFile", SourceFile);
    file.WriteString(section, "SourceUrl", SourceUrl);
}

void TFileSourceOptions::LoadFromFile(const TIniFile& file, const std::string& section) {
    TSourceOptions::LoadFromFile(file, section);
    SetSourceFile(file.ReadString(section, "SourceFile"));
    // Older sessions keep the path under "DataFile"; it is read only when "SourceFile" is empty.
    if (SourceFile.empty()) SetSourceFile(file.ReadString(section, "DataFile"));
    // A session replayed from another folder (cron) still finds a source
    // file named relative to the session file.
    SetSourceFile(ResolveBeside(SourceFile, file.FileName()));
    SourceUrl = file.ReadString(section, "SourceUrl");
    // From the command line the file is downloaded on every load, even when it already exists;
    // otherwise only a missing file is fetched.
    if (!SourceUrl.empty() && (TRunContext::IsCommandLine() || !FileExists(SourceFile))) DownloadSourceFile();
}

void TFileSourceOptions::DownloadSourceFile() {
    TLogger& log = TLog::GetLogger("cmdline");
    log.Info("Start download");
    log.Info("From " + SourceUrl);
    log.Info("To " + SourceFile);
    std::string failure;
    {
        // The braces end the downloader's life, so its destructor runs before "End download" is
        // logged and the failure is raised again.
        TFileDownloader downloader;
        try {
            downloader.Download(SourceUrl, SourceFile);
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    log.Info("End download");
    if (!failure.empty()) throw Error("Download exception: " + failure);
}

bool TFileSourceOptions::IsEqual(const TDataConvertModel& other) const {
    const auto* o = SameClass(*this, other);
    if (!o) return false;
    // Only a one-to-one set compares the source itself: the address decides when one is set,
    // otherwise the file. Every set type then compares the selection.
    if (SetType == "SetType1To1") {
        if (!SourceUrl.empty()) {
            if (SourceUrl != o->SourceUrl) return false;
        } else if (SourceFile != o->SourceFile) {
            return false;
        }
    }
    return SameSelection(*o);
}

void TFileSourceOptions::ConfigReader() {
    if (auto* reader = dynamic_cast<TFileReader*>(Reader())) {
        reader->SetAddFileNameColumn(AddFileNameColumn);
        reader->SetStripFileNameExtension(StripFileNameExtension);
        reader->SetHomeName(HomeFile);
    }
}

std::string TFileSourceOptions::ItemFileName() const { return ExtractFileName(SourceFile); }

void TFileSourceOptions::SetParam(const std::string& name, const std::string& value) {
    // Names other than "url" are ignored.
    if (LowerCase(name) == "url") SourceUrl = value;
}

std::string TFileSourceOptions::GetParam(const std::string& name) const {
    std::string lower = LowerCase(name);
    if (lower == "url") return SourceUrl;
    if (lower == "datafile") return SourceFile;
    return {};
}

void TFileSourceOptions::SetSourceFile(const std::string& path) {
    SourceFile = path;
    // For "/data/people.nt" the title is "people": the folder is dropped, then the extension.
    std::string title = ChangeFileExt(ExtractFileName(path), "");
    ItemName = title;
    OfferedTableName = title;
}

}  // namespace lw
