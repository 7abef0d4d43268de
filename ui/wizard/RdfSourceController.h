// The RDF source page: pick a file, see its first lines, choose the data
// mode and, in "Relational" mode, the class type, and see the first rows
// the conversion will produce. The file is parsed on a worker thread into
// the shared parse cache, so the conversion that follows reuses the parse.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "rdf/RdfFileStruct.h"
#include "ui/wizard/DataConvertController.h"

namespace lw {

class TRdfSourceOptions;
class TRdfSourceUIPackage;
class TTaskRunner;

// The preview grid: a model over the parsed file's preview rows. The first
// rows come at once; scrolling to the end asks the structure for more.
class TRdfPreviewModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void Reset(std::shared_ptr<TRdfFileStruct> fs, int firstRows);
    void Clear() { Reset(nullptr, 0); }
    // While a conversion reads the file, the preview asks for no more rows.
    void SetFrozen(bool frozen) { frozen_ = frozen; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    std::shared_ptr<TRdfFileStruct> fs_;
    std::vector<std::string> captions_;
    TRowList rows_;
    int limit_ = 0;
    bool frozen_ = false;
};

class TRdfSourceView : public TDataConvertView {
public:
    explicit TRdfSourceView(TRdfSourceUIPackage& package);
    ~TRdfSourceView() override;

    int PreviewRowLimit = 20;

    // Data mode "S-P-O", no classes, empty grid (events suspended).
    void ClearPage();
    // Starts parsing the edit's file on the worker thread; the page fills
    // when it is done. A missing file shows "Rdf File: "<name>" not exists.".
    void LoadFile();
    void SetFile(const QString& path);
    // Waits for a running parse (GUI events keep flowing); false when the
    // file could not be parsed.
    bool WaitLoaded();
    void ApplyDataMode();
    void ApplyClassType();
    // ApplyClassType for a file too big to have been read whole: on the worker.
    void ApplyClassTypeInBackground();
    void ShowPreview();
    // False (with "DataMode: ..." / "RdfClassType: ... not exists.") when
    // the value is not offered.
    bool SelectDataMode(const QString& mode);
    bool SelectClassType(const QString& classType);
    bool Validate() override;

    QString FileName() const;
    QString DataMode() const;
    // The chosen class; empty for "(all subjects)".
    QString ClassType() const;
    // Whether a class (or "(all subjects)") is chosen.
    bool HasClassType() const;
    bool IsLoaded() const;
    bool IsParsing() const;
    const QString& ParsedFile() const { return parsedFile_; }
    const std::shared_ptr<TRdfFileStruct>& FileStruct() const { return fileStruct_; }
    TRdfPreviewModel& PreviewModel() { return *previewModel_; }

private:
    void Parsed(std::shared_ptr<TRdfFileStruct> fs, const QString& excerpt, const QString& name);
    TRdfSourceUIPackage& p_;
    TTaskRunner* parser_;
    TRdfPreviewModel* previewModel_;
    std::shared_ptr<TRdfFileStruct> fileStruct_;
    QString parsedFile_;
    QString parseError_;
};

class TRdfSourceController : public TDataConvertController {
public:
    const char* ClassName() const override { return "TRdfSourceController"; }
    void InitUI() override;
    void SaveToOptions() override;
    void LoadToView() override;
    bool Validate() override;
    // The sample file of an N To 1 source.
    void ShowFile(const QString& path);
    TRdfSourceView* SourceView() const { return static_cast<TRdfSourceView*>(View()); }
    TRdfSourceOptions& Options() const;
};

}  // namespace lw
