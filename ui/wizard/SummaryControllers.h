// The summary page's controllers: the rows to convert ("All" or "Part" with
// a count and rows to skip) and the miscellaneous options (the error budget
// and the log file).
#pragma once

#include <QString>

#include "ui/wizard/DataConvertController.h"

namespace lw {

class TConvertMiscUIPackage;
class TConvertRowsSelectUIPackage;

class TConvertRowsSelectView : public TDataConvertView {
public:
    explicit TConvertRowsSelectView(TConvertRowsSelectUIPackage& package);
    // The count and skip boxes show for "Part" (any choice but the first).
    void ShowPartControls();

private:
    TConvertRowsSelectUIPackage& p_;
};

class TConvertRowsSelectController : public TDataConvertController {
public:
    const char* ClassName() const override { return "TConvertRowsSelectController"; }
    void InitUI() override;
    void SaveToOptions() override;
    void LoadToView() override;
};

class TConvertMiscView : public TDataConvertView {
public:
    explicit TConvertMiscView(TConvertMiscUIPackage& package);
    // "<application data>/Loamwick/" + yyyymmdd + ".log".
    static QString DefaultLogFile();
    // Opens the file for appending (creating it and its folder when
    // missing, never emptying it); a failure shows "Can not create log file
    // ..." and keeps the name, so the user corrects what they typed.
    bool TestLogFile(const QString& file);
    // The log file the user chose can be written (an empty name: no log).
    bool Validate() override;

private:
    TConvertMiscUIPackage& p_;
    QString tested_;  // the name tried last
};

class TConvertMiscController : public TDataConvertController {
public:
    const char* ClassName() const override { return "TConvertMiscController"; }
    void InitUI() override;
    void SaveToOptions() override;
    void LoadToView() override;
};

}  // namespace lw
