// The download page of a 1 To 1 "Url" import: the address, the file it is
// saved to (proposed from the address), "Save File" and "Stop", and the
// download's progress. The download runs on a worker thread; its monitor
// reports to the page as queued calls.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "ui/wizard/DataConvertController.h"

class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace lw {

class TTaskRunner;

class TOpenUrlUIPackage : public TUIPackage {
public:
    const char* ClassName() const override { return "TOpenUrlUIPackage"; }
    void Bind(QObject* owner) override;
    QLineEdit* edtUrl = nullptr;
    QLineEdit* edtSaveTo = nullptr;
    QPushButton* btnSaveFile = nullptr;
    QPushButton* btnStopSave = nullptr;
    QProgressBar* pbDownload = nullptr;
    QLabel* lblDownloadPercent = nullptr;
    QLabel* lblDownloadMessage = nullptr;
    QLabel* lblDownloadNotify = nullptr;
    QPlainTextEdit* memDownloaded = nullptr;  // optional: the downloaded file's first lines
};

class TOpenUrlView : public TDataConvertView {
public:
    // sourceType gives the proposed file's extension ("Rdf" -> "rdf").
    TOpenUrlView(TOpenUrlUIPackage& package, const std::string& sourceType);
    ~TOpenUrlView() override;
    // "Please enter URL." / "Please enter \"Save To\" filename.".
    bool CheckInput();
    // Starts the download (nothing while one runs).
    void Download();
    bool IsDownloading() const;
    // Next: the input check; an existing file not yet completely fetched is
    // downloaded again; a missing one answers "File <name> not exists.".
    bool Validate() override;
    // A saved session's address and file.
    void Preset(const QString& url, const QString& file);
    QString Url() const;
    QString SaveTo() const;

private:
    TOpenUrlUIPackage& p_;
    std::string extension_;
    TTaskRunner* runner_;
    std::shared_ptr<void> download_;
    bool complete_ = false;
};

}  // namespace lw
