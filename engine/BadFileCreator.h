// The bad-row file of one convert item: records that fail to reach the
// destination are copied there as comma-separated UTF-8 lines with a
// byte-order mark and a header of the source's column names. The file is
// opened on the first bad record and removed at the end when nothing was
// written. A bad-row file that cannot be created or written stops the run
// (IoError with StopsRun set): a rejected row must never be lost silently.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/DataReader.h"
#include "engine/FileWriter.h"

namespace lw {

class TBadFileCreator {
public:
    TBadFileCreator();
    ~TBadFileCreator();
    TBadFileCreator(const TBadFileCreator&) = delete;
    TBadFileCreator& operator=(const TBadFileCreator&) = delete;

    // Takes the path, the header switch and the columns from the reader (not owned).
    void Setup(TDataReader* reader);
    // Clears the written flag.
    void StartCreate() { written_ = false; }
    // Copies the reader's current record to the file, opening it when needed.
    void WriteCurrentRecord();
    // Copies a record given as its values (one per source column).
    void WriteRecord(const std::vector<std::string>& values);
    // Appends the text as one line to the file, opening it when needed.
    void WriteText(const std::string& text);
    // Closes the file and removes the bad-row path when nothing was written.
    // Raises when the file cannot be completed on disk.
    void Finish();
    bool Written() const { return written_; }
    // The bad-row file path; after a failed creation next to the source, the
    // same name in the documents folder's "Loamwick" sub-folder.
    const std::string& FileName() const { return path_; }

private:
    void OpenIfNeeded();
    void Close();

    std::string path_;
    bool opened_ = false;
    bool written_ = false;
    TDataReader* reader_ = nullptr;
    std::unique_ptr<TTxtWriter> writer_;
    int columnCount_ = 0;
};

}  // namespace lw
